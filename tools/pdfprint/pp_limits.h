// What one page of a PDF may ask of a print: limits a printer job sensibly
// needs, checked before anything is printed, so that a small hostile file
// (an image claiming billions of pixels, a content stream inflating to
// gigabytes, saves nested without end) is refused with one line instead of
// holding the command for minutes.
#pragma once

#include <cstddef>
#include <string>

class PdfDocument;

// Largest page side in points (200 inches, the largest page PDF writers
// make in default units).
inline constexpr double kMaxPagePoints = 14400;
// Most pixels of one image.
inline constexpr double kMaxImagePixels = 1 << 28;
// Most decoded bytes of a page's content: its streams and those of the
// forms it draws.
inline constexpr std::size_t kMaxContentBytes = std::size_t{256} << 20;
// Most operators a page runs, forms and annotations included.
inline constexpr long kMaxPageOperators = 20'000'000;
// Deepest nesting of saved graphics states.
inline constexpr int kMaxSaveDepth = 4096;

// Checks page `index` (0-based) against the limits; empty when it keeps to
// them, else one line: "page N is too large: <what>".
std::string pp_CheckPageLimits(PdfDocument& pdf, int index);
