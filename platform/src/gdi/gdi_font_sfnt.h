// The engine's own reading of font files (TrueType, OpenType and
// collections): the table directory of a face, its tables and its kerning
// pairs. Every offset and length comes from the file, so every read is
// checked against the bytes there are; a damaged file answers "nothing"
// (no face, no table, no pairs), never a read outside the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plat::gdi::sfnt {

using Bytes = std::span<const std::uint8_t>;

// A four-character table tag as the file stores it (first character in the
// high byte).
constexpr std::uint32_t Tag(const char (&t)[5]) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

struct TableRecord {
  std::uint32_t tag = 0;
  std::uint32_t offset = 0;  // from the start of the file
  std::uint32_t length = 0;
};

struct Directory {
  std::uint32_t version = 0;  // 0x00010000, 'true' or 'OTTO'
  std::vector<TableRecord> tables;
};

// Faces in the file: the member count of a collection ('ttcf'), 1 for a
// single sfnt face, 0 for anything else (a bare CFF font among them).
std::uint32_t FaceCount(Bytes file);

// The table directory of face `index`; only records whose table lies
// wholly inside the file are kept. Nothing for a bad index or header.
std::optional<Directory> ReadDirectory(Bytes file, std::uint32_t index);

// The bytes of a table of the directory; nothing when absent.
std::optional<Bytes> FindTable(Bytes file, const Directory& directory, std::uint32_t tag);

// Horizontal kerning pairs of a 'kern' table (version 0, format 0
// subtables of horizontal kerning that are not cross-stream or minimum
// values), in font units, by glyph index. Pairs past the table's end are
// dropped.
struct KernPair {
  std::uint16_t left = 0;
  std::uint16_t right = 0;
  std::int16_t value = 0;
};
std::vector<KernPair> ReadKernPairs(Bytes kern);

}  // namespace plat::gdi::sfnt
