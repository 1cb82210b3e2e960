// Downloaded fonts as the printer takes them: the font header (its
// segments, the TrueType tables of a GT segment) and each character's
// data, checked against the formats; the tables a renderer needs read out.
// Font header and character fields are big-endian.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace pxl {

enum class FontKind : std::uint8_t { TrueType, Bitmap };

// What a well-formed header says.
struct FontInfo {
  FontKind kind = FontKind::TrueType;
  unsigned characters = 0;
  unsigned symbolSet = 0;
  unsigned xResolution = 0, yResolution = 0;  // bitmap fonts
  unsigned glyphs = 0;                        // TrueType: maxp's numGlyphs
  unsigned unitsPerEm = 0;                    // TrueType: head's unitsPerEm
  // TrueType: the GT segment's tables by tag, inside the header checked.
  std::map<std::string, std::span<const std::uint8_t>> tables;
};

// Checks a whole header (the ReadFontHeader blocks joined); empty with
// `info` filled, or what is wrong.
std::string CheckFontHeader(std::span<const std::uint8_t> header, FontInfo& info);

// A character's data read by its format.
struct CharInfo {
  int format = 0;  // 0 bitmap, 1 TrueType
  int charClass = 0;
  // Bitmap: the glyph's place from the cursor (left, up) and its size;
  // rows of (width + 7) / 8 bytes follow at `bits`.
  int left = 0, top = 0;
  unsigned width = 0, height = 0;
  std::span<const std::uint8_t> bits;
  // TrueType: the glyph id and outline, and the metrics of class 1 and 2.
  unsigned glyph = 0;
  int bearing = 0;
  unsigned advance = 0;
  bool hasMetrics = false;
  std::span<const std::uint8_t> outline;
};

// Checks a character for a font of `font`; empty with `info` filled, or
// what is wrong.
std::string CheckCharacter(std::span<const std::uint8_t> data, const FontInfo& font,
                           CharInfo& info);

}  // namespace pxl
