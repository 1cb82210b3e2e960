#include "tt_font_builder.h"

#include <map>

namespace ttfont {
namespace {

void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x >> 8));
  v.push_back(static_cast<std::uint8_t>(x));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x >> 16);
  Put16(v, x);
}
void Set16(std::vector<std::uint8_t>& v, size_t at, std::uint32_t x) {
  v[at] = static_cast<std::uint8_t>(x >> 8);
  v[at + 1] = static_cast<std::uint8_t>(x);
}

std::vector<std::uint8_t> Outline(const Glyph& g) {
  std::vector<std::uint8_t> o;
  if (g.parts.empty()) {
    if (g.length == 0) return o;
    o.assign(g.length, 0);
    Set16(o, 0, 1);  // one contour
    return o;
  }
  o.assign(10, 0);
  Set16(o, 0, 0xFFFF);  // numberOfContours -1
  for (size_t i = 0; i < g.parts.size(); ++i) {
    const bool more = i + 1 < g.parts.size();
    Put16(o, (more ? 0x0020 : 0) | 0x0001 | 0x0008);  // words, scale
    Put16(o, g.parts[i]);
    Put32(o, 0);  // two word arguments
    Put16(o, 0x4000);  // scale 1.0
  }
  return o;
}

}  // namespace

std::vector<std::uint8_t> Build(const Font& font) {
  std::map<std::string, std::vector<std::uint8_t>> t;
  const size_t n = font.glyphs.size();
  std::vector<std::uint8_t> glyf, loca;
  for (size_t i = 0; i <= n; ++i) {
    if (font.longLoca) Put32(loca, static_cast<std::uint32_t>(glyf.size()));
    else Put16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
    if (i == n) break;
    auto o = Outline(font.glyphs[i]);
    glyf.insert(glyf.end(), o.begin(), o.end());
    if (glyf.size() % 2) glyf.push_back(0);
  }
  t["glyf"] = glyf;
  t["loca"] = loca;
  std::vector<std::uint8_t> head(54, 0);
  Set16(head, 0, 1);
  Set16(head, 18, 1000);  // unitsPerEm
  Set16(head, 50, font.longLoca ? 1 : 0);
  t["head"] = head;
  const std::uint16_t metrics = font.hMetrics ? font.hMetrics : static_cast<std::uint16_t>(n);
  std::vector<std::uint8_t> hhea(36, 0);
  Set16(hhea, 0, 1);
  Set16(hhea, 34, metrics);
  t["hhea"] = hhea;
  std::vector<std::uint8_t> maxp(32, 0);
  Set16(maxp, 0, 1);
  Set16(maxp, 4, font.claimedGlyphs ? font.claimedGlyphs : static_cast<std::uint32_t>(n));
  t["maxp"] = maxp;
  std::vector<std::uint8_t> hmtx;
  for (size_t i = 0; i < n; ++i) {
    if (i < metrics) {
      Put16(hmtx, 500 + static_cast<std::uint32_t>(i));
      Put16(hmtx, 10);
    } else {
      Put16(hmtx, 20 + static_cast<std::uint32_t>(i));
    }
  }
  t["hmtx"] = hmtx;
  if (font.withCvt) t["cvt "] = {0, 1, 0, 2, 0, 3};
  t["fpgm"] = {0xB0, 0x00};
  t["prep"] = {0xB0, 0x01, 0x00};
  if (!font.fullName.empty()) {
    std::vector<std::uint8_t> name;
    Put16(name, 0);
    Put16(name, 1);
    Put16(name, 6 + 12);
    Put16(name, 3);
    Put16(name, 1);
    Put16(name, 0x409);
    Put16(name, 4);
    Put16(name, static_cast<std::uint32_t>(font.fullName.size() * 2));
    Put16(name, 0);
    for (char16_t c : font.fullName) Put16(name, c);
    t["name"] = name;
  }
  std::vector<std::uint8_t> file;
  Put32(file, 0x00010000);
  Put16(file, static_cast<std::uint32_t>(t.size()));
  Put16(file, 0);
  Put16(file, 0);
  Put16(file, 0);
  size_t offset = 12 + 16 * t.size();
  std::vector<std::uint8_t> data;
  for (const auto& [tag, bytes] : t) {
    for (char c : tag) file.push_back(static_cast<std::uint8_t>(c));
    Put32(file, 0);
    Put32(file, static_cast<std::uint32_t>(offset + data.size()));
    Put32(file, static_cast<std::uint32_t>(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
    while (data.size() % 4) data.push_back(0);
  }
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

std::vector<std::uint8_t> Collection(const std::vector<std::vector<std::uint8_t>>& members) {
  std::vector<std::uint8_t> file;
  Put32(file, 0x74746366);  // ttcf
  Put32(file, 0x00010000);
  Put32(file, static_cast<std::uint32_t>(members.size()));
  size_t offset = 12 + 4 * members.size();
  std::vector<size_t> starts;
  for (const auto& m : members) {
    starts.push_back(offset);
    offset += m.size();
  }
  for (size_t s : starts) Put32(file, static_cast<std::uint32_t>(s));
  for (size_t i = 0; i < members.size(); ++i) {
    // Each member's table offsets count from the collection's start.
    std::vector<std::uint8_t> m = members[i];
    const size_t tables = static_cast<size_t>(m[4] << 8 | m[5]);
    for (size_t k = 0; k < tables; ++k) {
      const size_t at = 12 + 16 * k + 8;
      std::uint32_t o = static_cast<std::uint32_t>(m[at] << 24 | m[at + 1] << 16 | m[at + 2] << 8 | m[at + 3]);
      o += static_cast<std::uint32_t>(starts[i]);
      m[at] = static_cast<std::uint8_t>(o >> 24);
      m[at + 1] = static_cast<std::uint8_t>(o >> 16);
      m[at + 2] = static_cast<std::uint8_t>(o >> 8);
      m[at + 3] = static_cast<std::uint8_t>(o);
    }
    file.insert(file.end(), m.begin(), m.end());
  }
  return file;
}

}  // namespace ttfont
