// Builders of font downloads and text for the reader's and the renderer's
// tests: the operators with their attributes (little-endian stream), the
// font headers and character data (big-endian, as the formats are).
#pragma once

#include "pxl_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace pxltest {

inline void Le16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Be16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
inline void Be32(Bytes& b, std::uint32_t v) {
  Be16(b, v >> 16);
  Be16(b, v & 0xFFFF);
}

// FontName as a ubyte array.
inline Bytes FontNameAttr(const std::string& name) {
  Bytes b = Hex("C8 C0");
  b.push_back(static_cast<std::uint8_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  return Cat({b, Hex("F8 A8")});
}

// A data block after a reading operator.
inline Bytes DataBlock(const Bytes& data) {
  Bytes b = Hex("FA");
  const std::uint32_t n = static_cast<std::uint32_t>(data.size());
  Le16(b, n & 0xFFFF);
  Le16(b, n >> 16);
  return Cat({b, data});
}

inline Bytes HeaderOps(const std::string& name, const Bytes& header) {
  Bytes read = Hex("C1");
  Le16(read, static_cast<unsigned>(header.size()));
  return Cat({FontNameAttr(name), Hex("C0 00 F8 A9 4F"), read, Hex("F8 A7 50"), DataBlock(header),
              Hex("51")});
}

inline Bytes CharOps(const std::string& name, const std::vector<std::pair<unsigned, Bytes>>& chars) {
  Bytes out = Cat({FontNameAttr(name), Hex("52")});
  for (const auto& [code, data] : chars) {
    Bytes read = Hex("C1");
    Le16(read, code);
    read = Cat({read, Hex("F8 A2 C1")});
    Le16(read, static_cast<unsigned>(data.size()));
    out = Cat({out, read, Hex("F8 A3 53"), DataBlock(data)});
  }
  return Cat({out, Hex("54")});
}

inline Bytes RemoveFontOp(const std::string& name) { return Cat({FontNameAttr(name), Hex("55")}); }

inline Bytes SetFontOp(const std::string& name, float size, unsigned symbolSet) {
  Bytes b = Hex("C5");
  std::uint32_t bits = 0;
  std::memcpy(&bits, &size, 4);
  Le16(b, bits & 0xFFFF);
  Le16(b, bits >> 16);
  Bytes set = Hex("C1");
  Le16(set, symbolSet);
  return Cat({FontNameAttr(name), b, Hex("F8 A6"), set, Hex("F8 AA 6F")});
}

inline Bytes CursorOp(int x, int y) {
  Bytes b = Hex("D3");
  Le16(b, static_cast<unsigned>(x) & 0xFFFF);
  Le16(b, static_cast<unsigned>(y) & 0xFFFF);
  return Cat({b, Hex("F8 4C 6B")});
}

// Text of uint16 codes, with x spacing when given.
inline Bytes TextOp(const std::vector<unsigned>& codes, const std::vector<int>& xSpacing = {}) {
  Bytes b = Hex("C9 C1");
  Le16(b, static_cast<unsigned>(codes.size()));
  for (unsigned c : codes) Le16(b, c);
  b = Cat({b, Hex("F8 AB")});
  if (!xSpacing.empty()) {
    Bytes x = Hex("CB C1");
    Le16(x, static_cast<unsigned>(xSpacing.size()));
    for (int s : xSpacing) Le16(x, static_cast<unsigned>(s) & 0xFFFF);
    b = Cat({b, x, Hex("F8 AF")});
  }
  return Cat({b, Hex("A8")});
}

// A bitmap font header (symbol set 309) at `dpi`.
inline Bytes BitmapHeader(unsigned characters = 1024, unsigned dpi = 600) {
  Bytes h = Hex("00 00 01 35 FE 00");
  Be16(h, characters);
  h = Cat({h, Text("BR"), Hex("00 00 00 04")});
  Be16(h, dpi);
  Be16(h, dpi);
  return Cat({h, Hex("FF FF 00 00 00 00")});
}

// A bitmap character: `rows` of (width + 7) / 8 bytes each.
inline Bytes BitmapChar(int left, int top, unsigned width, unsigned height, const Bytes& rows) {
  Bytes c = Hex("00 00");
  Be16(c, static_cast<unsigned>(left) & 0xFFFF);
  Be16(c, static_cast<unsigned>(top) & 0xFFFF);
  Be16(c, width);
  Be16(c, height);
  return Cat({c, rows});
}

// A TrueType font header: a GT segment with head (unitsPerEm 1000), hhea,
// hmtx (every glyph 600 wide) and maxp of `glyphs` glyphs; without
// `metrics`, cvt, head and maxp only (the printer takes class 1 characters).
inline Bytes TrueTypeHeader(unsigned glyphs = 4, unsigned characters = 1024, bool metrics = true) {
  std::vector<std::pair<std::string, Bytes>> tables;
  Bytes head(54, 0);
  head[1] = 1;
  head[18] = 1000 >> 8, head[19] = 1000 & 0xFF;
  Bytes hhea(36, 0);
  hhea[1] = 1;
  hhea[34] = static_cast<std::uint8_t>(glyphs >> 8), hhea[35] = static_cast<std::uint8_t>(glyphs);
  Bytes hmtx;
  for (unsigned i = 0; i < glyphs; ++i) {
    Be16(hmtx, 600);
    Be16(hmtx, 50);
  }
  Bytes maxp(6, 0);
  maxp[1] = 1;
  maxp[4] = static_cast<std::uint8_t>(glyphs >> 8), maxp[5] = static_cast<std::uint8_t>(glyphs);
  tables = {{"head", head}, {"hhea", hhea}, {"hmtx", hmtx}, {"maxp", maxp}};
  if (!metrics) tables = {{"cvt ", Bytes(4, 0)}, {"head", head}, {"maxp", maxp}};
  Bytes seg;
  Be32(seg, 0x00010000);
  Be16(seg, static_cast<unsigned>(tables.size()));
  Be16(seg, 64);
  Be16(seg, 2);
  Be16(seg, 0);
  std::uint32_t at = static_cast<std::uint32_t>(12 + 16 * tables.size());
  Bytes data;
  for (const auto& [tag, t] : tables) {
    seg.insert(seg.end(), tag.begin(), tag.end());
    Be32(seg, 0);
    Be32(seg, at + static_cast<std::uint32_t>(data.size()));
    Be32(seg, static_cast<std::uint32_t>(t.size()));
    data.insert(data.end(), t.begin(), t.end());
    while (data.size() % 4) data.push_back(0);
  }
  seg.insert(seg.end(), data.begin(), data.end());
  Bytes h = Hex("00 00 02 4E 01 00");
  Be16(h, characters);
  h = Cat({h, Text("GT")});
  Be32(h, static_cast<std::uint32_t>(seg.size()));
  return Cat({h, seg, Hex("FF FF 00 00 00 00")});
}

// A simple glyph outline: one closed contour through the given points
// (font units, on the curve).
inline Bytes Outline(const std::vector<std::pair<int, int>>& points) {
  int xMin = 1 << 20, yMin = 1 << 20, xMax = -(1 << 20), yMax = -(1 << 20);
  for (auto [x, y] : points) {
    xMin = std::min(xMin, x), yMin = std::min(yMin, y);
    xMax = std::max(xMax, x), yMax = std::max(yMax, y);
  }
  Bytes o;
  Be16(o, 1);
  for (int v : {xMin, yMin, xMax, yMax}) Be16(o, static_cast<unsigned>(v) & 0xFFFF);
  Be16(o, static_cast<unsigned>(points.size() - 1));
  Be16(o, 0);  // no instructions
  for (size_t i = 0; i < points.size(); ++i) o.push_back(0x01);  // on curve, 16-bit deltas
  int last = 0;
  for (auto [x, y] : points) {
    Be16(o, static_cast<unsigned>(x - last) & 0xFFFF);
    last = x;
  }
  last = 0;
  for (auto [x, y] : points) {
    Be16(o, static_cast<unsigned>(y - last) & 0xFFFF);
    last = y;
  }
  return o;
}

// TrueType character data of class 0.
inline Bytes TrueTypeChar(unsigned glyph, const Bytes& outline) {
  Bytes c = Hex("01 00");
  Be16(c, static_cast<unsigned>(outline.size() + 4));
  Be16(c, glyph);
  return Cat({c, outline});
}

}  // namespace pxltest
