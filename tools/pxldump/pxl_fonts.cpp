/*
 * Checks a font's header and its characters and fills in what the rest of a reader needs to know
 * about them. CheckFontHeader walks the segments up to the null segment and has CheckGt read the
 * TrueType tables. CheckCharacter then judges one character against the FontInfo this gave, so the
 * header must have passed first. An empty string means success; after any other answer the info
 * may be only partly filled.
 */
#include "pxl_fonts.h"

#include <algorithm>
#include <set>

namespace pxl {
namespace {

// A big-endian view of bytes whose readers do not check bounds: the caller must first prove the
// range with Has or a size test.
struct Be {
  std::span<const std::uint8_t> b;
  // Compares n with the bytes left instead of adding at and n, which could wrap. The first test
  // keeps the subtraction valid, and zero bytes at the very end are allowed.
  bool Has(std::uint64_t at, std::uint64_t n) const { return at <= b.size() && n <= b.size() - at; }
  unsigned U16(std::uint64_t at) const { return static_cast<unsigned>(b[at] << 8 | b[at + 1]); }
  int S16(std::uint64_t at) const { return static_cast<std::int16_t>(U16(at)); }
  std::uint32_t U32(std::uint64_t at) const { return U16(at) << 16 | U16(at + 2); }
};

// Takes the highest byte first, so 0x68656164 gives "head".
std::string TagText(std::uint32_t tag) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((tag >> shift) & 0xFF);
  return s;
}

// The GT segment: an sfnt directory whose offsets count from the segment's
// data, every table inside it; head and maxp present and long enough.
std::string CheckGt(std::span<const std::uint8_t> seg, FontInfo& info) {
  const Be s{seg};
  if (seg.size() < 92) return "GT segment of " + std::to_string(seg.size()) + " bytes (at least 92)";
  const unsigned n = s.U16(4);
  if (n < 3) return "GT segment with " + std::to_string(n) + " tables (at least 3)";
  // The directory starts with 12 bytes and has 16 for each table, so three tables need 60.
  if (!s.Has(12, std::uint64_t{n} * 16)) return "GT segment's table directory runs past it";
  for (unsigned i = 0; i < n; ++i) {
    const std::uint64_t r = 12 + std::uint64_t{i} * 16;
    // The word at r + 4 is the table's checksum, which is not checked.
    const std::uint32_t tag = s.U32(r), at = s.U32(r + 8), length = s.U32(r + 12);
    if (tag == 0 && at == 0 && length == 0) continue;  // an unused record
    if (length != 0 && !s.Has(at, length))
      return "GT table '" + TagText(tag) + "' lies outside the segment";
    if (info.tables.count(TagText(tag))) return "GT table '" + TagText(tag) + "' twice";
    // An empty table may carry an offset outside the segment, since the range test above passes it
    // by. Its offset is replaced by 0 because subspan must not start past the end.
    info.tables[TagText(tag)] = seg.subspan(length ? at : 0, length);
  }
  const auto head = info.tables.find("head");
  const auto maxp = info.tables.find("maxp");
  if (head == info.tables.end() || head->second.size() < 54) return "GT segment without a head table";
  if (maxp == info.tables.end() || maxp->second.size() < 6) return "GT segment without a maxp table";
  // The size tests above cover these reads: unitsPerEm at byte 18 of head and the glyph count at
  // byte 4 of maxp.
  info.unitsPerEm = Be{head->second}.U16(18);
  info.glyphs = Be{maxp->second}.U16(4);
  if (info.unitsPerEm < 16 || info.unitsPerEm > 16384)
    return "GT head's unitsPerEm " + std::to_string(info.unitsPerEm);
  const auto hhea = info.tables.find("hhea");
  const auto hmtx = info.tables.find("hmtx");
  // The two tables work only as a pair, since hhea tells how many metrics hmtx holds. Having
  // neither is accepted here, but CheckCharacter then refuses characters of class 0.
  if ((hhea != info.tables.end()) != (hmtx != info.tables.end()))
    return "GT segment with only one of hhea and hmtx";
  if (hhea != info.tables.end()) {
    if (hhea->second.size() < 36) return "GT hhea table of " + std::to_string(hhea->second.size()) + " bytes";
    const unsigned metrics = Be{hhea->second}.U16(34);
    // Each full metric takes 4 bytes, an advance and a bearing, so 10 metrics need at least 40.
    if (metrics == 0 || hmtx->second.size() < std::uint64_t{metrics} * 4)
      return "GT hmtx table shorter than hhea's " + std::to_string(metrics) + " metrics";
  }
  return "";
}

}  // namespace

std::string CheckFontHeader(std::span<const std::uint8_t> header, FontInfo& info) {
  info = FontInfo{};
  const Be h{header};
  if (header.size() < 20) return "font header of " + std::to_string(header.size()) + " bytes (at least 20)";
  if (header[0] != 0) return "font header format " + std::to_string(header[0]);
  if (header[4] == 1) {
    info.kind = FontKind::TrueType;
  } else if (header[4] == 254) {
    info.kind = FontKind::Bitmap;
  } else {
    return "font scaling technology " + std::to_string(header[4]);
  }
  const unsigned orientation = header[1];
  // A bitmap font may have orientation 0 to 3, a TrueType font only 0.
  if (orientation > (info.kind == FontKind::Bitmap ? 3u : 0u))
    return "font orientation " + std::to_string(orientation);
  if (header[5] != 0) return "font variety " + std::to_string(header[5]);
  info.symbolSet = h.U16(2);
  info.characters = h.U16(6);
  std::set<std::string> seen;
  std::uint64_t at = 8;
  for (;;) {
    // Each segment opens with a two-byte id and a four-byte size, which does not count these six
    // bytes.
    if (!h.Has(at, 6)) return "font header ends without its null segment";
    const unsigned id = h.U16(at);
    const std::uint32_t size = h.U32(at + 2);
    if (id == 0xFFFF) {
      if (size != 0) return "null segment of size " + std::to_string(size);
      // The null segment must end the header exactly, so bytes after it are an error and not
      // padding.
      if (at + 6 != header.size())
        return std::to_string(header.size() - at - 6) + " bytes after the null segment";
      break;
    }
    // The id is read as two letters: 0x4754 is "GT".
    const std::string name{static_cast<char>(id >> 8), static_cast<char>(id & 0xFF)};
    // Must come before the subspan below, whose range has to lie inside the header.
    if (!h.Has(at + 6, size)) return "segment " + name + " runs past the header";
    const auto data = header.subspan(static_cast<std::size_t>(at + 6), size);
    const bool trueType = info.kind == FontKind::TrueType;
    const std::set<std::string> allowed =
        trueType ? std::set<std::string>{"GT", "GC", "VT", "VE", "VR", "CE", "VI", "CC"}
                 : std::set<std::string>{"BR", "VI", "CC"};
    // The kind of font decides which segments may appear; VI and CC are common to both. Those
    // without a branch below are checked only for their extent and for repetition.
    if (!allowed.count(name)) return "segment " + name + " in a " + (trueType ? "TrueType" : "bitmap") + " font";
    if (!seen.insert(name).second) return "segment " + name + " twice";
    if (name == "BR") {
      if (size != 4) return "BR segment of " + std::to_string(size) + " bytes";
      info.xResolution = Be{data}.U16(0);
      info.yResolution = Be{data}.U16(2);
      if (info.xResolution == 0 || info.yResolution == 0) return "BR segment with a resolution of 0";
    } else if (name == "GT") {
      const std::string wrong = CheckGt(data, info);
      if (!wrong.empty()) return wrong;
    } else if (name == "GC") {
      // Six bytes starting with a zero word, then entries of six bytes: a size of 18 holds two
      // entries, and 20 is refused.
      if (size < 6 || (size - 6) % 6 != 0 || Be{data}.U16(0) != 0) return "GC segment malformed";
    } else if (name == "VT") {
      // The segment is made of 4-byte entries, the last of which starts with FFFF. The size is
      // tested first because size - 4 would wrap for an empty segment.
      if (size % 4 != 0 || size < 4 || Be{data}.U16(size - 4) != 0xFFFF) return "VT segment malformed";
    } else if (name == "CC") {
      if (size != 8) return "CC segment of " + std::to_string(size) + " bytes";
    }
    // The sum is 64 bits wide, so a large size cannot wrap it, and it grows by at least 6 each
    // time, so the loop ends.
    at += 6 + std::uint64_t{size};
  }
  // Segments may come in any order, so a required one can be missed only after the walk is over.
  if (info.kind == FontKind::TrueType && !seen.count("GT")) return "TrueType font without a GT segment";
  if (info.kind == FontKind::Bitmap && !seen.count("BR")) return "bitmap font without a BR segment";
  return "";
}

std::string CheckCharacter(std::span<const std::uint8_t> data, const FontInfo& font,
                           CharInfo& info) {
  info = CharInfo{};
  const Be c{data};
  if (data.size() < 2) return "character data of " + std::to_string(data.size()) + " bytes";
  info.format = data[0];
  info.charClass = data[1];
  // The kind of font, not the character's own format byte, selects the layout; the format must
  // then agree with it.
  if (font.kind == FontKind::Bitmap) {
    if (info.format != 0) return "character format " + std::to_string(info.format) + " in a bitmap font";
    if (info.charClass != 0) return "bitmap character class " + std::to_string(info.charClass);
    if (data.size() < 10) return "bitmap character of " + std::to_string(data.size()) + " bytes";
    info.left = c.S16(2);
    info.top = c.S16(4);
    info.width = c.U16(6);
    info.height = c.U16(8);
    if (info.left < -16384 || info.left > 16384 || info.top < -16384 || info.top > 16384)
      return "bitmap character offsets " + std::to_string(info.left) + "," + std::to_string(info.top);
    if (info.width < 1 || info.width > 16384 || info.height < 1 || info.height > 16384)
      return "bitmap character of " + std::to_string(info.width) + " x " + std::to_string(info.height);
    // Rows are padded to whole bytes: a width of 10 and a height of 3 need 10 + 3 * 2 = 16 bytes.
    // The size must match exactly, so a reader of the bits can rely on full rows.
    const std::uint64_t want = 10 + std::uint64_t{info.height} * ((info.width + 7) / 8);
    if (data.size() != want)
      return "bitmap character of " + std::to_string(data.size()) + " bytes, " + std::to_string(want) + " needed";
    info.bits = data.subspan(10);
    return "";
  }
  if (info.format != 1) return "character format " + std::to_string(info.format) + " in a TrueType font";
  if (info.charClass > 2) return "TrueType character class " + std::to_string(info.charClass);
  if (data.size() < 6) return "TrueType character of " + std::to_string(data.size()) + " bytes";
  // The size field counts everything after the first two bytes: a character of 30 bytes must say
  // 28.
  if (c.U16(2) != data.size() - 2)
    return "TrueType character's size field " + std::to_string(c.U16(2)) + " for " + std::to_string(data.size()) + " bytes";
  // The length of what precedes the outline depends on the class. The glyph number is the last two
  // bytes of it, at 4, 8 or 10, hence the read at head - 2 below.
  const std::size_t head = info.charClass == 0 ? 6 : info.charClass == 1 ? 10 : 12;
  if (data.size() < head) return "TrueType character of class " + std::to_string(info.charClass) + " cut short";
  // Classes 1 and 2 keep the bearing and advance in the same place; class 2 has two more bytes
  // before the glyph number, which are not read.
  if (info.charClass >= 1) {
    info.hasMetrics = true;
    info.bearing = c.S16(4);
    info.advance = c.U16(6);
  }
  // Class 0 carries no metrics: the printer takes them from the header.
  if (info.charClass == 0 && !font.tables.count("hmtx"))
    return "TrueType character of class 0 in a font without hmtx";
  info.glyph = c.U16(head - 2);
  info.outline = data.subspan(head);
  // Glyph numbers start at 0, so a font of 100 glyphs ends at 99.
  if (info.glyph >= font.glyphs)
    return "glyph " + std::to_string(info.glyph) + " past the font's " + std::to_string(font.glyphs) + " glyphs";
  // An empty outline is a glyph without marks, such as a space. Otherwise the 10 bytes of the
  // TrueType glyph header must be there.
  if (!info.outline.empty() && info.outline.size() < 10)
    return "glyph " + std::to_string(info.glyph) + "'s outline of " + std::to_string(info.outline.size()) + " bytes";
  return "";
}

}  // namespace pxl
