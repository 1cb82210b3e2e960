// Device-font metric data from the text source's fields. The layout (byte
// positions of the metric data; offsets stored in it count from byte 6):
//   0 u16 version 1, 2 u32 size of the data
//   10 u16 resolution y, 12 u16 resolution x, 14 i16 ascent,
//   16 i16 descent line (descent + ascent - 1000),
//   18 i16 line spacing (descent line + line gap), 20 style, 21 underline,
//   22 strike-out, 23 u16 weight, 25 character set, 30 pitch and family
//   (pitch nibble 0 fixed, 1 variable), 31 i16 average width (0: computed),
//   33 i16 maximum width, 35 first code, 36 last code, 37 default code and
//   38 break code (both relative to the first), 45 u32 names, 59 u32
//   52-byte metric block, 63 u32 width table, 71 u32 kerning pairs,
//   79 u32 id text, 83 u16 extension area (range values, range arrays, and
//   the pair map of codes outside the width table).
#include "dddc_fontmetrics.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

namespace dddc {
namespace {

// Turns a YAML map of font fields into one little-endian byte buffer. Compile zero-fills a fixed
// part and writes scalar fields at absolute positions, then appends each variable-length table and
// writes its offset back into the fixed part. The helpers that read fields throw Bad on wrong
// input, and CompileFontMetrics turns that into a false return with the node and message. The
// total size goes in after the last append.
constexpr std::uint32_t kStart = 6;
// The fixed part ends with the u16 at 83, so the first appended table starts at byte 85 and its
// stored offset is 85 - 6 = 79.
constexpr std::uint32_t kHeader = 85;

struct Bad {
  YAML::Node node;
  std::string what;
};

[[noreturn]] void Throw(const YAML::Node& n, const std::string& what) { throw Bad{n, what}; }

// A missing key yields a null node, which Given rejects, so a key left out and a key with no value
// act alike.
YAML::Node Field(const YAML::Node& map, const char* key) {
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (it->first.as<std::string>() == key) return it->second;
  }
  return YAML::Node();
}

bool Given(const YAML::Node& n) { return n.IsDefined() && !n.IsNull(); }

// The fallback is returned without a range check, so callers must pass one that already fits lo to
// hi.
std::int64_t Number(const YAML::Node& n, std::int64_t lo, std::int64_t hi,
                    std::int64_t fallback = 0) {
  if (!Given(n)) return fallback;
  if (!n.IsScalar()) Throw(n, "a number is expected");
  std::int64_t v = 0;
  // A failed conversion is rethrown as Bad so that the caller still learns which node was wrong.
  try {
    v = n.as<std::int64_t>();
  } catch (const YAML::Exception&) {
    Throw(n, "a number is expected");
  }
  if (v < lo || v > hi) Throw(n, "number out of range");
  return v;
}

std::string Ansi(const YAML::Node& n) {
  if (!Given(n)) return {};
  const std::string text = n.Scalar();
  // The unsigned type makes bytes from 0x80 up compare as large values instead of negative ones.
  // Zero is refused because the texts are stored zero-terminated and would end early.
  for (unsigned char c : text) {
    if (c == 0 || c >= 0x80) Throw(n, "names and the id are plain ASCII");
  }
  return text;
}

struct Bytes {
  std::vector<std::uint8_t> b;
  // The Put methods overwrite bytes that already exist and never grow b, so the buffer must reach
  // past the position first.
  void Put8(std::uint32_t at, std::int64_t v) { b[at] = static_cast<std::uint8_t>(v); }
  void Put16(std::uint32_t at, std::int64_t v) {
    // Negative values keep their two's complement low bytes: -200 is stored as 38 FF.
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void Put32(std::uint32_t at, std::int64_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::uint32_t End() const { return static_cast<std::uint32_t>(b.size()); }
  // Appends and answers the offset as stored (from byte 6).
  std::uint32_t Append(const std::vector<std::uint8_t>& more) {
    // Taken before the insert, since the old end is where the new table begins.
    const std::uint32_t at = End();
    b.insert(b.end(), more.begin(), more.end());
    return at - kStart;
  }
};

void Add16(std::vector<std::uint8_t>& v, std::int64_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Add32(std::vector<std::uint8_t>& v, std::int64_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// Must hold each key that Compile looks up; a key missing here is rejected before its field is
// read.
const std::set<std::string> kKeys = {"face",           "family",         "id",
                                     "resolution",     "ascent",         "descent",
                                     "line_gap",       "style",          "underline",
                                     "strikeout",      "weight",         "charset",
                                     "pitch_family",   "average_width",  "max_width",
                                     "first",          "last",           "default",
                                     "break",          "lowest_ppem",    "cap_height",
                                     "x_height",       "strikeout_base", "italic_angle",
                                     "superscript",    "subscript",      "underscore_size",
                                     "strikeout_size", "widths",         "kerning",
                                     "ranges",         "pairs"};

// An optional table that is absent leaves its offset at the zero fill, a value no appended table
// can get because the smallest is 79.
std::vector<std::uint8_t> Compile(const YAML::Node& m) {
  // Checked up front so that a misspelled key is reported instead of silently giving its field the
  // fallback.
  for (auto it = m.begin(); it != m.end(); ++it) {
    if (!kKeys.count(it->first.as<std::string>()))
      Throw(it->first, "unknown font metric '" + it->first.as<std::string>() + "'");
  }
  Bytes d;
  d.b.assign(kHeader, 0);
  d.Put16(0, 1);
  const YAML::Node resolution = Field(m, "resolution");
  if (Given(resolution) && !(resolution.IsSequence() && resolution.size() == 2))
    Throw(resolution, "resolution is [x, y]");
  // The source order is x, y, but y is stored first. A null element also falls back to 600.
  d.Put16(12, Number(Given(resolution) ? resolution[0] : YAML::Node(), 0, 0xFFFF, 600));
  d.Put16(10, Number(Given(resolution) ? resolution[1] : YAML::Node(), 0, 0xFFFF, 600));
  const std::int64_t ascent = Number(Field(m, "ascent"), -2000, 2000);
  const std::int64_t descent = Number(Field(m, "descent"), -2000, 2000);
  // With ascent 900 and descent 250 this is 150, and a line gap of 50 makes the spacing 200. The
  // input limits keep both results within an i16.
  const std::int64_t descentLine = descent + ascent - 1000;
  d.Put16(14, ascent);
  d.Put16(16, descentLine);
  d.Put16(18, descentLine + Number(Field(m, "line_gap"), 0, 2000));
  d.Put8(20, Number(Field(m, "style"), 0, 255));
  d.Put8(21, Number(Field(m, "underline"), 0, 1));
  d.Put8(22, Number(Field(m, "strikeout"), 0, 1));
  d.Put16(23, Number(Field(m, "weight"), 0, 0xFFFF));
  d.Put8(25, Number(Field(m, "charset"), 0, 255));
  d.Put8(30, Number(Field(m, "pitch_family"), 0, 255));
  d.Put16(31, Number(Field(m, "average_width"), 0, 0x7FFF));
  d.Put16(33, Number(Field(m, "max_width"), 0, 0x7FFF));
  const std::int64_t first = Number(Field(m, "first"), 0, 255, 32);
  // Using first as the lower bound keeps the code range from being empty, which the relative codes
  // and the width count below rely on.
  const std::int64_t last = Number(Field(m, "last"), first, 255, 255);
  d.Put8(35, first);
  d.Put8(36, last);
  // With first 32, a default of 63 is stored as 31; an absent default is stored as 0.
  d.Put8(37, Number(Field(m, "default"), first, last, first) - first);
  d.Put8(38, Number(Field(m, "break"), first, last, first) - first);

  std::vector<std::uint8_t> names;
  // One offset serves both names, so the family is found only by passing the face's terminator. A
  // missing family still adds its zero byte.
  for (const char* key : {"face", "family"}) {
    const std::string name = Ansi(Field(m, key));
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
  }
  d.Put32(45, d.Append(names));
  const std::string id = Ansi(Field(m, "id"));
  if (!id.empty()) {
    // The digits are checked but stored as characters, not converted to bytes.
    if (id.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      Throw(Field(m, "id"), "the id is hexadecimal");
    std::vector<std::uint8_t> text(id.begin(), id.end());
    text.push_back(0);
    d.Put32(79, d.Append(text));
  }

  std::vector<std::uint8_t> block(52, 0);
  // Positions here count from the start of the block, not of the data, and an absent field writes
  // 0.
  auto put = [&](std::uint32_t at, const YAML::Node& n) {
    const std::int64_t v = Number(n, -0x8000, 0x7FFF);
    block[at] = static_cast<std::uint8_t>(v);
    block[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put(8, Field(m, "lowest_ppem"));
  put(14, Field(m, "cap_height"));
  put(16, Field(m, "x_height"));
  put(18, Field(m, "strikeout_base"));
  put(22, Field(m, "italic_angle"));
  // The two offsets sit side by side at 24 and 26, followed by the two sizes at 28 and 30, so each
  // pair is split.
  for (auto [key, offsetAt, sizeAt] :
       {std::tuple{"superscript", 24u, 28u}, {"subscript", 26u, 30u}}) {
    const YAML::Node pair = Field(m, key);
    if (!Given(pair)) continue;
    if (!(pair.IsSequence() && pair.size() == 2))
      Throw(pair, std::string(key) + " is [offset, size]");
    put(offsetAt, pair[0]);
    put(sizeAt, pair[1]);
  }
  put(34, Field(m, "underscore_size"));
  put(46, Field(m, "strikeout_size"));
  // Append copies the block, so each put has to come before it.
  d.Put32(59, d.Append(block));

  const YAML::Node widths = Field(m, "widths");
  if (Given(widths)) {
    // First 32 and last 126 need exactly 95 widths.
    if (!widths.IsSequence() || static_cast<std::int64_t>(widths.size()) != last - first + 1)
      Throw(widths, "one width for every code from first to last");
    std::vector<std::uint8_t> table;
    for (const auto& w : widths) Add16(table, Number(w, -0x8000, 0x7FFF));
    d.Put32(63, d.Append(table));
  }
  const YAML::Node kerning = Field(m, "kerning");
  if (Given(kerning)) {
    // The count is stored as a u16, hence the limit.
    if (!kerning.IsSequence() || kerning.size() > 0xFFFF) Throw(kerning, "kerning is a list");
    std::vector<std::uint8_t> table;
    Add16(table, static_cast<std::int64_t>(kerning.size()));
    for (const auto& k : kerning) {
      if (!(k.IsSequence() && k.size() == 3)) Throw(k, "a kerning pair is [code, code, amount]");
      // Each pair takes four bytes: [65, 86, -80] becomes 41 56 B0 FF. The list order is kept.
      table.push_back(static_cast<std::uint8_t>(Number(k[0], 0, 255)));
      table.push_back(static_cast<std::uint8_t>(Number(k[1], 0, 255)));
      Add16(table, Number(k[2], -0x8000, 0x7FFF));
    }
    d.Put32(71, d.Append(table));
  }
  const YAML::Node ranges = Field(m, "ranges");
  const YAML::Node pairs = Field(m, "pairs");
  // Either field alone brings in the whole area; the other one's table then has a count of 0.
  if (Given(ranges) || Given(pairs)) {
    // The extension area and its three tables (an empty range-array table).
    std::vector<std::uint8_t> values;
    if (Given(ranges) && !ranges.IsSequence()) Throw(ranges, "ranges is a list");
    Add16(values, Given(ranges) ? static_cast<std::int64_t>(ranges.size()) : 0);
    for (std::size_t i = 0; Given(ranges) && i < ranges.size(); ++i) {
      const YAML::Node r = ranges[i];
      if (!(r.IsSequence() && r.size() == 3)) Throw(r, "a range is [first, last, width]");
      Add16(values, Number(r[0], 0, 0xFFFF));
      // The range's own first code is the lower bound, so a reversed range is refused.
      Add16(values, Number(r[1], Number(r[0], 0, 0xFFFF), 0xFFFF));
      Add16(values, Number(r[2], 0, 0x7FFF));
    }
    // Sorts the pairs by code and merges duplicates, the later width winning: [8364, 500], [8226,
    // 350], [8364, 556] gives 8226: 350, then 8364: 556. The stored count is therefore taken from
    // this map, not from the list.
    std::map<std::int64_t, std::int64_t> sorted;
    if (Given(pairs) && !pairs.IsSequence()) Throw(pairs, "pairs is a list");
    for (std::size_t i = 0; Given(pairs) && i < pairs.size(); ++i) {
      const YAML::Node p = pairs[i];
      if (!(p.IsSequence() && p.size() == 2)) Throw(p, "a pair is [code, width]");
      sorted[Number(p[0], 0, 0xFFFF)] = Number(p[1], 0, 0x7FFF);
    }
    std::vector<std::uint8_t> map;
    Add16(map, static_cast<std::int64_t>(sorted.size()));
    for (auto [code, width] : sorted) {
      Add16(map, code);
      Add16(map, width);
    }
    std::vector<std::uint8_t> arrays;
    Add32(arrays, 0);
    Add16(arrays, 0);
    // The three tables go in before the area because the area stores their offsets.
    const std::uint32_t a = d.Append(values);
    const std::uint32_t b = d.Append(arrays);
    const std::uint32_t c = d.Append(map);
    std::vector<std::uint8_t> area;
    Add32(area, 0);
    Add16(area, 0);
    Add32(area, a);
    Add32(area, b);
    Add32(area, c);
    const std::uint32_t e = d.Append(area);
    // This offset has only 16 bits, unlike the u32 offsets of the other tables, and everything
    // appended earlier pushes it up.
    if (e > 0xFFFF) Throw(m, "the metric data is too large for its extension area");
    d.Put16(83, e);
  }
  // Has to follow the last append; the size covers the whole buffer, including the six leading
  // bytes.
  d.Put32(2, d.End());
  return d.b;
}

}  // namespace

// The map test comes first because Field walks key and value pairs. A face key without a value
// does not count.
bool IsFontMetricFields(const YAML::Node& metrics) {
  return metrics.IsMap() && Given(Field(metrics, "face"));
}

bool CompileFontMetrics(const YAML::Node& metrics, std::vector<std::uint8_t>& out,
                        YAML::Node& fault, std::string& error) {
  try {
    // Assigned only when Compile returns, so a bad field leaves out as it was; fault and error are
    // set only on failure.
    out = Compile(metrics);
    return true;
  } catch (const Bad& bad) {
    fault = bad.node;
    error = bad.what;
    return false;
  }
}

}  // namespace dddc
