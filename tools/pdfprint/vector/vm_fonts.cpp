#include "vm_fonts.h"

#include <algorithm>
#include <map>

namespace {

struct Reader {
  std::span<const std::uint8_t> b;
  bool Has(std::uint64_t at, std::uint64_t n) const { return at <= b.size() && n <= b.size() - at; }
  std::uint32_t U16(std::uint64_t at) const { return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]); }
  std::uint32_t U32(std::uint64_t at) const { return U16(at) << 16 | U16(at + 2); }
};

void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x >> 8));
  v.push_back(static_cast<std::uint8_t>(x));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x >> 16);
  Put16(v, x);
}

std::uint32_t Tag(const char* t) {
  return static_cast<std::uint32_t>(t[0]) << 24 | static_cast<std::uint32_t>(t[1]) << 16 |
         static_cast<std::uint32_t>(t[2]) << 8 | static_cast<std::uint32_t>(t[3]);
}

std::uint32_t Checksum(const std::vector<std::uint8_t>& t) {
  std::uint32_t sum = 0;
  for (size_t i = 0; i < t.size(); i += 4) {
    std::uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k) w = w << 8 | (i + k < t.size() ? t[i + k] : 0);
    sum += w;
  }
  return sum;
}

// A name table of family (1), subfamily (2), full name (4) and PostScript
// name (6), for Windows (UTF-16) and Macintosh (Roman).
std::vector<std::uint8_t> NameTable(const std::string& family) {
  const std::string style = "Regular";
  struct Record {
    std::uint32_t platform, encoding, language, id;
    std::string text;
  };
  std::vector<Record> records;
  for (std::uint32_t platform : {1u, 3u}) {
    const std::uint32_t encoding = platform == 3 ? 1 : 0;
    const std::uint32_t language = platform == 3 ? 0x409 : 0;
    records.push_back({platform, encoding, language, 1, family});
    records.push_back({platform, encoding, language, 2, style});
    records.push_back({platform, encoding, language, 4, family});
    records.push_back({platform, encoding, language, 6, family});
  }
  std::vector<std::uint8_t> strings;
  std::vector<std::uint8_t> t;
  Put16(t, 0);
  Put16(t, static_cast<std::uint32_t>(records.size()));
  Put16(t, static_cast<std::uint32_t>(6 + 12 * records.size()));
  for (const Record& r : records) {
    const size_t at = strings.size();
    for (char c : r.text) {
      if (r.platform == 3) strings.push_back(0);
      strings.push_back(static_cast<std::uint8_t>(c));
    }
    Put16(t, r.platform);
    Put16(t, r.encoding);
    Put16(t, r.language);
    Put16(t, r.id);
    Put16(t, static_cast<std::uint32_t>(strings.size() - at));
    Put16(t, static_cast<std::uint32_t>(at));
  }
  t.insert(t.end(), strings.begin(), strings.end());
  return t;
}

}  // namespace

std::optional<VmNamedFont> vm_NameTrueType(std::span<const std::uint8_t> file,
                                           const std::string& family) {
  const Reader f{file};
  if (!f.Has(0, 12)) return std::nullopt;
  std::uint64_t offset = 0;
  if (f.U32(0) == Tag("ttcf")) {
    if (!f.Has(12, 4)) return std::nullopt;
    offset = f.U32(12);
    if (!f.Has(offset, 12)) return std::nullopt;
  }
  const std::uint32_t version = f.U32(offset);
  if (version != 0x00010000 && version != Tag("true")) return std::nullopt;
  const std::uint32_t count = f.U16(offset + 4);
  if (!f.Has(offset + 12, std::uint64_t{count} * 16)) return std::nullopt;
  // Tables by tag (sorted, as the directory must be); a table past the
  // file's end is left out, a repeated tag keeps its first record.
  std::map<std::uint32_t, std::vector<std::uint8_t>> tables;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t r = offset + 12 + std::uint64_t{i} * 16;
    const std::uint32_t tag = f.U32(r), at = f.U32(r + 8), length = f.U32(r + 12);
    if (tag == Tag("name") || tables.count(tag) || !f.Has(at, length)) continue;
    tables[tag].assign(file.begin() + at, file.begin() + at + length);
  }
  const auto head = tables.find(Tag("head"));
  const auto maxp = tables.find(Tag("maxp"));
  const auto loca = tables.find(Tag("loca"));
  if (head == tables.end() || head->second.size() < 54 || maxp == tables.end() ||
      maxp->second.size() < 6 || loca == tables.end() || !tables.count(Tag("glyf")) ||
      !tables.count(Tag("hhea"))) {
    return std::nullopt;
  }
  const Reader h{head->second};
  const std::uint64_t entry = h.U16(50) != 0 ? 4 : 2;
  const std::uint64_t located = loca->second.size() / entry;
  VmNamedFont out;
  out.glyphs = static_cast<unsigned>(
      std::min<std::uint64_t>(Reader{maxp->second}.U16(4), located > 0 ? located - 1 : 0));
  tables[Tag("name")] = NameTable(family);
  // The file's checksum adjustment is not kept: it no longer holds.
  std::fill(head->second.begin() + 8, head->second.begin() + 12, 0);
  const std::uint32_t n = static_cast<std::uint32_t>(tables.size());
  std::uint32_t power = 1, log = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  std::vector<std::uint8_t>& o = out.file;
  Put32(o, 0x00010000);
  Put16(o, n);
  Put16(o, 16 * power);
  Put16(o, log);
  Put16(o, 16 * n - 16 * power);
  std::uint64_t at = 12 + 16 * std::uint64_t{n};
  for (const auto& [tag, data] : tables) {
    Put32(o, tag);
    Put32(o, Checksum(data));
    Put32(o, static_cast<std::uint32_t>(at));
    Put32(o, static_cast<std::uint32_t>(data.size()));
    at += (data.size() + 3) & ~std::uint64_t{3};
  }
  if (at > 0xFFFFFFFFu) return std::nullopt;
  for (const auto& [tag, data] : tables) {
    o.insert(o.end(), data.begin(), data.end());
    while (o.size() % 4) o.push_back(0);
  }
  return out;
}
