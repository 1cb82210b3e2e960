// The UserSettingInfo record: the user's own settings of the PrinterData
// block in a fixed 980-byte layout (version 3) of three sections, and where
// the fields of the two older versions lie. The per-user store of the PCL
// XL libraries and setstore's external interface build and take the same
// record from these rows.
#pragma once

#include "ddmid.h"
#include "setstore.h"

#include <cstdint>
#include <cstring>

namespace usi {

inline constexpr DWORD kSize = 980;
inline constexpr DWORD kV2Size = 556;
inline constexpr DWORD kV1Size = 484;
inline constexpr WORD kVersion = 3;
inline constexpr DWORD kNameOffset = 8;
inline constexpr DWORD kNameUnits = 32;
inline constexpr DWORD kSection2LengthAt = 72;
inline constexpr DWORD kSection3LengthAt = 428;
inline constexpr WORD kSection2Length = 354;
inline constexpr WORD kSection3Length = 548;
inline constexpr DWORD kSection2Offset = 74;
inline constexpr DWORD kSection3Offset = 432;

// One field: the setting, its value type, where it lies, its size.
struct Row {
  WORD ddmid;
  WORD type;
  WORD offset;
  WORD size;
};

inline constexpr Row kHeaderRows[] = {{DDMID_PRINTER_DATA_DRIVER_VERSION, VALTYPE_WORD, 2, 2},
                                      {DDMID_PRINTER_DATA_FORMAT, VALTYPE_WORD, 4, 2},
                                      {DDMID_MODEL_CODE, VALTYPE_WORD, 6, 2}};

inline constexpr Row kSection2Rows[] = {{5129, VALTYPE_STRING, 74, 50},
                                        {5130, VALTYPE_STRING, 124, 10},
                                        {5146, VALTYPE_WORD, 134, 2},
                                        {5147, VALTYPE_STRING, 136, 258},
                                        {5159, VALTYPE_STRING, 394, 34}};

// clang-format off
inline constexpr Row kSection3Rows[] = {
    {5150, VALTYPE_STRING, 432, 66}, {5148, VALTYPE_STRING, 498, 26}, {5161, VALTYPE_STRING, 524, 34},
    {5167, VALTYPE_STRING, 558, 66}, {5165, VALTYPE_BYTE, 624, 1},    {5169, VALTYPE_BOOL, 628, 4},
    {5171, VALTYPE_BOOL, 632, 4},    {5173, VALTYPE_BOOL, 636, 4},    {5178, VALTYPE_WORD, 640, 2},
    {5174, VALTYPE_STRING, 642, 66}, {5175, VALTYPE_STRING, 708, 34}, {5176, VALTYPE_STRING, 742, 66},
    {5180, VALTYPE_STRING, 808, 50}, {5182, VALTYPE_STRING, 858, 34}, {5183, VALTYPE_BYTE, 892, 1},
    {5184, VALTYPE_STRING, 894, 50}, {5185, VALTYPE_STRING, 944, 34}, {5186, VALTYPE_BYTE, 978, 1}};
// clang-format on

template <std::size_t N>
constexpr bool RowsFit(const Row (&rows)[N], DWORD begin, DWORD end) {
  for (const Row& row : rows) {
    if (row.offset < begin || row.offset + row.size > end) return false;
  }
  return true;
}
static_assert(RowsFit(kHeaderRows, 2, kNameOffset));
static_assert(RowsFit(kSection2Rows, kSection2Offset, kSection2Offset + kSection2Length));
static_assert(RowsFit(kSection3Rows, kSection3Offset, kSection3Offset + kSection3Length));

// Where the fields of a version-1 record go in version 3.
struct V1Field {
  WORD from;
  WORD to;
  WORD size;
};
inline constexpr V1Field kV1Fields[] = {{72, 432, 66},  {138, 498, 26}, {164, 74, 50},
                                        {214, 124, 10}, {224, 134, 2},  {226, 136, 258}};

inline WORD ReadWord(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
inline void PutWord(BYTE* p, WORD v) {
  p[0] = BYTE(v);
  p[1] = BYTE(v >> 8);
}

// Version and section lengths of a version-3 record.
inline void SetHeader(BYTE* record) {
  PutWord(record, kVersion);
  PutWord(record + kSection2LengthAt, kSection2Length);
  PutWord(record + kSection3LengthAt, kSection3Length);
}

// Converts a stored record of version 1, 2 or 3 (storedBytes of it) over
// what record (980 bytes) holds. false for another version or a record
// shorter than its version's layout, record then untouched.
inline bool Upgrade(const BYTE* stored, DWORD storedBytes, BYTE* record) {
  if (stored == nullptr || record == nullptr || storedBytes < 2) return false;
  switch (ReadWord(stored)) {
    case 3:
      if (storedBytes < kSize) return false;
      std::memcpy(record, stored, kSize);
      return true;
    case 2:
      if (storedBytes < kV2Size) return false;
      std::memcpy(record, stored, kV2Size);
      break;
    case 1:
      if (storedBytes < kV1Size) return false;
      for (const V1Field& field : kV1Fields)
        std::memcpy(record + field.to, stored + field.from, field.size);
      break;
    default:
      return false;
  }
  SetHeader(record);
  return true;
}

// Bytes of a stored record of the version it says it has; 0 for another.
inline DWORD SizeOfVersion(WORD version) {
  return version == 3 ? kSize : version == 2 ? kV2Size : version == 1 ? kV1Size : 0;
}

}  // namespace usi
