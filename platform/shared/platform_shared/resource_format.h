// Layout of a compiled resource file (<module>.rsrc), shared by the resource
// compiler that writes it and the loader that reads it. All numbers are
// little-endian; tools/rescomp/README.md describes the format in full.
#pragma once

#include <cstdint>

namespace rsrc {

inline constexpr char kMagic[4] = {'V', 'R', 'S', 'C'};
inline constexpr std::uint16_t kVersion = 1;

// File header at offset 0.
inline constexpr std::uint32_t kHeaderSize = 24;
inline constexpr std::uint32_t kHeaderMagic = 0;         // 4 bytes "VRSC"
inline constexpr std::uint32_t kHeaderVersion = 4;       // u16
inline constexpr std::uint32_t kHeaderSizeField = 6;     // u16, kHeaderSize
inline constexpr std::uint32_t kHeaderEntryCount = 8;    // u32
inline constexpr std::uint32_t kHeaderEntryOffset = 12;  // u32, start of the entry table
inline constexpr std::uint32_t kHeaderNamesOffset = 16;  // u32, start of the name pool
inline constexpr std::uint32_t kHeaderNamesSize = 20;    // u32, bytes in the name pool

// One entry of the table per resource.
inline constexpr std::uint32_t kEntrySize = 16;
inline constexpr std::uint32_t kEntryType = 0;        // u32 key
inline constexpr std::uint32_t kEntryName = 4;        // u32 key
inline constexpr std::uint32_t kEntryDataOffset = 8;  // u32, from the start of the file
inline constexpr std::uint32_t kEntryDataSize = 12;   // u32

// A key is a numeric id (0..0xFFFF) or, with kNameFlag set, the byte offset
// of a name in the name pool: a u16 character count, then that many UTF-16
// characters, stored in upper case.
inline constexpr std::uint32_t kNameFlag = 0x80000000u;
inline constexpr std::uint32_t kMaxId = 0xFFFFu;

// Data blocks start at multiples of this, so that text and records inside
// them can be read in place.
inline constexpr std::uint32_t kDataAlign = 8;

// Strings live in blocks of 16 under type 6: string id N is entry N % 16 of
// block N / 16 + 1, each entry a u16 length and that many UTF-16 characters.
inline constexpr std::uint16_t kStringType = 6;
inline constexpr std::uint32_t kStringsPerBlock = 16;

}  // namespace rsrc
