// Reading the tables of a font file with every offset checked (see
// gdi_font_sfnt.h).
#include "gdi/gdi_font_sfnt.h"

namespace plat::gdi::sfnt {
namespace {

// Big-endian reads that answer nothing past the end.
std::optional<std::uint16_t> U16(Bytes b, std::uint64_t at) {
  // The offset is 64-bit, so adding the width to a sum built from the file's 32-bit values cannot
  // wrap round and pass the check.
  if (at + 2 > b.size()) return std::nullopt;
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
std::optional<std::uint32_t> U32(Bytes b, std::uint64_t at) {
  if (at + 4 > b.size()) return std::nullopt;
  return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
         (std::uint32_t(b[at + 2]) << 8) | std::uint32_t(b[at + 3]);
}

bool IsSfntVersion(std::uint32_t v) {
  return v == 0x00010000 || v == Tag("true") || v == Tag("OTTO") || v == Tag("typ1");
}

// The largest collection and table count read; more is taken as damage.
constexpr std::uint32_t kMaxFaces = 4096;
constexpr std::uint32_t kMaxTables = 1024;

}  // namespace

std::uint32_t FaceCount(Bytes file) {
  const auto head = U32(file, 0);
  if (!head) return 0;
  if (*head == Tag("ttcf")) {
    const auto count = U32(file, 8);
    // A count of zero or above the limit makes the whole file faceless; it is not cut down to the
    // limit.
    if (!count || *count == 0 || *count > kMaxFaces) return 0;
    // Every member's offset must be there to read.
    if (12 + std::uint64_t(*count) * 4 > file.size()) return 0;
    return *count;
  }
  return IsSfntVersion(*head) ? 1 : 0;
}

std::optional<Directory> ReadDirectory(Bytes file, std::uint32_t index) {
  const std::uint32_t faces = FaceCount(file);
  if (index >= faces) return std::nullopt;
  std::uint64_t start = 0;
  // Reading without a check is sound here: an index below the face count means FaceCount already
  // read these four bytes.
  if (*U32(file, 0) == Tag("ttcf")) {
    const auto offset = U32(file, 12 + std::uint64_t(index) * 4);
    if (!offset) return std::nullopt;
    start = *offset;
  }
  const auto version = U32(file, start);
  const auto count = U16(file, start + 4);
  // A member offset that leads to another 'ttcf' header fails here too, so collections do not
  // nest.
  if (!version || !count || !IsSfntVersion(*version) || *count > kMaxTables) return std::nullopt;
  Directory directory;
  directory.version = *version;
  for (std::uint32_t i = 0; i < *count; ++i) {
    // Records of 16 bytes follow a 12-byte header: in a face at 0, record 2 starts at 44, its
    // offset field at 52 and its length at 56.
    const std::uint64_t at = start + 12 + std::uint64_t(i) * 16;
    const auto tag = U32(file, at);
    const auto offset = U32(file, at + 8);
    const auto length = U32(file, at + 12);
    if (!tag || !offset || !length) return std::nullopt;  // the directory is cut short
    // Summed in 64 bits so a huge offset cannot wrap. One bad record is dropped and the rest stay
    // usable.
    if (std::uint64_t(*offset) + *length > file.size()) continue;
    directory.tables.push_back({*tag, *offset, *length});
  }
  return directory;
}

std::optional<Bytes> FindTable(Bytes file, const Directory& directory, std::uint32_t tag) {
  for (const TableRecord& t : directory.tables) {
    // subspan checks nothing itself; it relies on ReadDirectory having checked the record against
    // these same bytes. The first of duplicate tags wins.
    if (t.tag == tag) return file.subspan(t.offset, t.length);
  }
  return std::nullopt;
}

std::vector<KernPair> ReadKernPairs(Bytes kern) {
  std::vector<KernPair> pairs;
  const auto version = U16(kern, 0);
  const auto tables = U16(kern, 2);
  if (!version || !tables || *version != 0) return pairs;
  std::uint64_t at = 4;
  for (std::uint32_t t = 0; t < *tables; ++t) {
    const auto length = U16(kern, at + 2);
    const auto coverage = U16(kern, at + 4);
    // A length below the 6-byte subtable header could not lead to a next subtable, so reading
    // stops and the pairs found so far are kept.
    if (!length || !coverage || *length < 6) break;
    // Format 0 (high byte), horizontal (bit 0), not minimum (bit 1) nor
    // cross-stream (bit 2).
    if ((*coverage >> 8) == 0 && (*coverage & 0x7) == 1) {
      const auto count = U16(kern, at + 6);
      for (std::uint32_t i = 0; count && i < *count; ++i) {
        const std::uint64_t p = at + 14 + std::uint64_t(i) * 6;
        const auto left = U16(kern, p);
        const auto right = U16(kern, p + 2);
        const auto value = U16(kern, p + 4);
        if (!left || !right || !value) break;
        // The value is signed: 0xFFCE becomes -50, which draws the pair closer.
        pairs.push_back({*left, *right, static_cast<std::int16_t>(*value)});
      }
    }
    at += *length;
  }
  return pairs;
}

}  // namespace plat::gdi::sfnt
