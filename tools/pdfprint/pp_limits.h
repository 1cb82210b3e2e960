// What the pages of a PDF may ask of a print: limits a printer job sensibly
// needs, checked before anything is printed, so that a small hostile file
// (an image claiming billions of pixels, a content stream inflating to
// gigabytes, forms drawing forms a billion times, a pattern of billions of
// cells) is refused with one line instead of holding the command for
// minutes.
//
// The check reads what each page draws without drawing it: its content, the
// forms, patterns, Type 3 glyphs and annotation appearances that content
// reaches, counting the operators each runs and the bytes each stream
// inflates to; and every function its resources and annotations hold,
// measured by how deep it nests. A form drawn a thousand times is read once and counted a
// thousand times, so the check takes about as long as reading the file's
// streams once, however much work a page would ask for.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class PDFDoc;

// Largest page side in points (200 inches, the largest page PDF writers
// make in default units).
inline constexpr double kMaxPagePoints = 14400;
// Most pixels of one image.
inline constexpr double kMaxImagePixels = 1 << 28;
// Most decoded bytes of the content one page reads: its streams and those
// of the forms, patterns, glyphs and appearances it draws, as often as it
// draws them.
inline constexpr double kMaxContentBytes = double{1 << 28};
// Most decoded bytes of the images one page draws (four of the largest
// RGB images).
inline constexpr double kMaxImageBytes = 4 * 3 * kMaxImagePixels;
// Most operators a page runs: forms, patterns (once a cell), glyphs and
// annotations included. A byte of text shown, and an operand past those
// an operator takes (the interpreter drops it with an error), count as
// one each.
inline constexpr long kMaxPageOperators = 20'000'000;
// Most vertices of the shading meshes a page draws.
inline constexpr double kMaxMeshVertices = 1 << 20;
// Deepest nesting of saved graphics states (a form, pattern cell, glyph or
// annotation saves one too).
inline constexpr int kMaxSaveDepth = 4096;
// Deepest nesting of drawings in drawings (forms, patterns, glyphs).
inline constexpr int kMaxNesting = 100;
// Deepest nesting of arrays and dictionaries in a content's operands (an
// inline image's dictionary too). Contents nest them a few deep; the
// interpreter's parser reads no deeper than 500, and past that splits a
// content into operators other than those counted here.
inline constexpr int kMaxOperandDepth = 100;
// Deepest nesting of a function: the functions of a stitching function
// within it, and the braces of a calculator function's program, counted
// together. The interpreter parses both by recursion; real functions nest
// a few deep.
inline constexpr int kMaxFunctionDepth = 100;
// Most objects the operands of one operator hold, everything in their
// arrays and dictionaries counted (an inline image's dictionary is one
// operand). The interpreter holds them all until the operator runs: a
// hundred megabytes of brackets are tens of millions of arrays held at
// once. PDF writers keep an array within 8191 elements.
inline constexpr long kMaxOperandObjects = 1 << 20;
// The pages printed together may ask this many pages' worth of each.
inline constexpr double kDocumentPages = 8;

// Checks the pages `pages` (1-based, in the order printed) of the document
// poppler opened as `doc` against the limits, each page alone and all of
// them together; empty when they keep to them, else one line: "page N is
// too large: <what>". `checking` (when given) is told each page's number
// before the page is read.
std::string pp_CheckPageLimits(PDFDoc* doc, const std::vector<int>& pages,
                               const std::function<void(int page)>& checking = {});
