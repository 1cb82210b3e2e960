// A TrueType font made in the test: the tables a download reads (head,
// hhea, maxp, hmtx, loca, glyf, and optionally cvt/fpgm/prep/name) around
// simple glyphs of given lengths and composites of given components, so a
// case can show a fault with a few bytes it states itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ttfont {

struct Glyph {
  std::uint32_t length = 12;           // outline bytes of a simple glyph (0: empty)
  std::vector<std::uint16_t> parts;    // components: a composite glyph
};

struct Font {
  std::vector<Glyph> glyphs{Glyph{}, Glyph{}, Glyph{}};
  std::uint16_t claimedGlyphs = 0;     // maxp numGlyphs; 0: the true count
  std::uint16_t hMetrics = 0;          // hhea numberOfHMetrics; 0: every glyph
  bool longLoca = false;
  bool withCvt = true;
  std::u16string fullName;             // platform-3 full name; empty: no name table
};

// The font file.
std::vector<std::uint8_t> Build(const Font& font);
// A collection of the fonts, in order.
std::vector<std::uint8_t> Collection(const std::vector<std::vector<std::uint8_t>>& members);

}  // namespace ttfont
