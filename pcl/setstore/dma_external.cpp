// The external index interface: settings by an index of their own for
// callers outside the driver, texts in the ANSI code page, and the secret
// settings, which can only be written and are stored scrambled.
#include "ddmid.h"
#include "dma_internal.h"
#include "scr_bytes.h"
#include "sst_table.h"
#include "usi_layout.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// Indices first..last name DDMIDs ddmid, ddmid + 1, ...
struct IndexRun {
  WORD first;
  WORD last;
  WORD ddmid;
};

// clang-format off
constexpr IndexRun kRuns[] = {
    {0x001, 0x019, 1},      {0x101, 0x120, 257},    {0x121, 0x122, 1832},   {0x123, 0x12F, 291},
    {0x130, 0x150, 304},    {0x151, 0x151, 1829},   {0x152, 0x15A, 338},    {0x15B, 0x15B, 1831},
    {0x15C, 0x15F, 348},    {0x160, 0x179, 352},    {0x17A, 0x17A, 1830},   {0x17B, 0x18F, 379},
    {0x190, 0x19E, 400},    {0x19F, 0x1B2, 1834},   {0x1B3, 0x1BF, 435},    {0x1001, 0x1008, 448},
    {0x1009, 0x100E, 458},  {0x1C1, 0x1F3, 1281},   {0x1F4, 0x1FC, 1335},   {0x201, 0x224, 1793},
    {0x225, 0x227, 1855},   {0x229, 0x246, 1861},   {0x301, 0x31F, 4097},   {0x321, 0x328, 4353},
    {0x381, 0x3A0, 4609},   {0x401, 0x401, 5121},   {0x402, 0x402, 1333},   {0x403, 0x403, 5123},
    {0x404, 0x404, 1332},   {0x405, 0x407, 5125},   {0x408, 0x408, 1334},   {0x409, 0x40C, 5129},
    {0x40D, 0x40D, 456},    {0x40E, 0x412, 5134},   {0x413, 0x414, 1859},   {0x415, 0x41E, 5141},
    {0x41F, 0x41F, 457},    {0x420, 0x426, 5152},   {0x42A, 0x436, 5162},   {0x438, 0x43C, 5176},
    {0x43F, 0x440, 5183},   {0x442, 0x443, 5186},   {0x501, 0x501, 8201},   {0x511, 0x512, 8202},
    {0x51B, 0x51E, 8204},   {0x51F, 0x528, 5889},   {0x529, 0x532, 5909},   {0x533, 0x53C, 5929},
    {0x53D, 0x587, 6145},   {0x588, 0x591, 6401},   {0x592, 0x595, 8208},   {0x596, 0x59F, 5899},
    {0x600, 0x609, 5919},   {0x60A, 0x613, 5939},
};
// clang-format on

// The secret settings: write-only, stored scrambled, with the most bytes of
// ANSI text (with its NUL) each takes.
struct Secret {
  WORD index;
  WORD ddmid;
  DWORD limit;
};
constexpr Secret kSecrets[] = {{0x9001, 5159, 13}, {0x9002, 5160, 13}, {0x9003, 5161, 13},
                               {0x9004, 5175, 13}, {0x9005, 1858, 21}, {0x9006, 5181, 13},
                               {0x9007, 5182, 13}, {0x9008, 5185, 13}};

// The 49 bytes of this setting are kept as they come.
constexpr WORD kRawField = 329;
constexpr DWORD kRawFieldBytes = 49;

// A setting found through an external index.
struct Target {
  WORD ddmid = 0;
  const Secret* secret = nullptr;
  WORD storageType = 0;
  WORD presentationType = 0;
  DWORD storageSize = 0;
  DWORD maxSize = 0;
  BYTE* address = nullptr;

  bool IsString() const { return storageType == VALTYPE_STRING; }
  bool IsFont() const { return storageType == VALTYPE_LOGFONT; }
};

// 1 with *target filled; -1 unknown index; -10 the setting is not in the
// context's buffers.
INT Resolve(DmaContext* context, DWORD index, Target* target) {
  const WORD low = LOWORD(index);
  WORD ddmid = 0;
  for (const Secret& secret : kSecrets) {
    if (secret.index == low) {
      ddmid = secret.ddmid;
      target->secret = &secret;
    }
  }
  for (const IndexRun& run : kRuns) {
    if (ddmid == 0 && low >= run.first && low <= run.last)
      ddmid = WORD(run.ddmid + (low - run.first));
  }
  if (ddmid == 0) return DMA_UNKNOWN_INDEX;
  if (context == nullptr) return DMA_FAILED;
  target->ddmid = ddmid;
  ULONGLONG offset = 0;
  WORD location = 0;
  if (sst_LookupValue(ddmid, &target->storageType, &target->presentationType, &target->storageSize,
                      &target->maxSize, context->settings, context->printerData, &target->address,
                      &offset, &location) != DMA_STATUS_OK ||
      target->address == nullptr) {
    return DMA_FAILED;
  }
  return DMA_OK;
}

// A text of ANSI bytes (at most bytes of them, ended by a NUL or not) into
// the string setting, cut to its field.
INT WriteAnsi(DmaContext* context, const Target& target, const char* text, DWORD bytes) {
  const DWORD units = target.maxSize / 2;
  if (units == 0) return DMA_FAILED;
  auto wide = std::make_unique<WCHAR[]>(units);
  const int length = int(strnlen(text, bytes));
  int converted = 0;
  if (length > 0) {
    converted = MultiByteToWideChar(CP_ACP, 0, text, length, wide.get(), int(units) - 1);
    if (converted <= 0) return DMA_FAILED;
  }
  wide[converted] = 0;
  const WCHAR* pointer = wide.get();
  return dma_SetValue(target.ddmid, context->settings, context->printerData, VALTYPE_STRING,
                      LONG((converted + 1) * sizeof(WCHAR)), &pointer) == DMA_STATUS_OK
             ? DMA_OK
             : DMA_FAILED;
}

// The scrambled form of a secret: XOR with the scrambler's key, base64.
INT WriteSecret(DmaContext* context, const Target& target, const char* text, DWORD size) {
  if (size > target.secret->limit) return DMA_TOO_LONG;
  const INT length = INT(strnlen(text, size));
  if (length == 0) return WriteAnsi(context, target, "", 1);
  BYTE key[4];
  scr_GetKey(key);
  auto scrambled = std::make_unique<BYTE[]>(length);
  INT produced = 0;
  if (scr_XorScramble(reinterpret_cast<const BYTE*>(text), length, scrambled.get(), &produced,
                      length) != SCR_OK) {
    return DMA_FAILED;
  }
  const INT capacity = (length + 2) / 3 * 4 + 1;
  auto encoded = std::make_unique<char[]>(capacity);
  std::fill(encoded.get(), encoded.get() + capacity, 0);
  if (scr_Base64Encode(scrambled.get(), length, encoded.get(), &produced, capacity - 1) != SCR_OK)
    return DMA_FAILED;
  return WriteAnsi(context, target, encoded.get(), DWORD(capacity));
}

bool ReadNumber(DmaContext* context, WORD ddmid, BYTE* out, DWORD size) {
  WORD type = 0;
  LONG valueSize = 0;
  BYTE slot[8] = {};
  if (dma_GetValue(ddmid, context->settings, context->printerData, &type, &valueSize, slot,
                   nullptr) != DMA_STATUS_OK) {
    return false;
  }
  std::memcpy(out, slot, std::min<DWORD>(size, sizeof slot));
  return true;
}

}  // namespace

VORN_EXPORT INT DMA_GetValue(DmaContext* context, DWORD index, DWORD* value) {
  Target target;
  if (const INT found = Resolve(context, index, &target); found != DMA_OK) return found;
  if (target.IsString()) return DMA_IS_STRING;
  if (target.IsFont()) return DMA_IS_FONT;
  if (value == nullptr) return DMA_FAILED;
  *value = 0;
  WORD type = 0;
  LONG size = 0;
  BYTE slot[8] = {};
  if (dma_GetValue(target.ddmid, context->settings, context->printerData, &type, &size, slot,
                   nullptr) != DMA_STATUS_OK) {
    return DMA_FAILED;
  }
  std::memcpy(value, slot, std::clamp<LONG>(size, 0, sizeof *value));
  return DMA_OK;
}

VORN_EXPORT INT DMA_SetValue(DmaContext* context, DWORD index, DWORD value) {
  Target target;
  if (const INT found = Resolve(context, index, &target); found != DMA_OK) return found;
  if (target.IsString()) return DMA_IS_STRING;
  if (target.IsFont()) return DMA_IS_FONT;
  BYTE bytes[8] = {};
  std::memcpy(bytes, &value, sizeof value);
  return dma_SetValue(target.ddmid, context->settings, context->printerData, target.storageType,
                      LONG(target.storageSize), bytes) == DMA_STATUS_OK
             ? DMA_OK
             : DMA_FAILED;
}

VORN_EXPORT INT DMA_GetStringData(DmaContext* context, DWORD index, char* text, DWORD* size) {
  Target target;
  if (const INT found = Resolve(context, index, &target); found != DMA_OK) return found;
  if (target.IsFont()) return DMA_IS_FONT;
  if (!target.IsString()) return DMA_NOT_MATCHING;
  if (size == nullptr) return DMA_FAILED;
  const DWORD needed = target.secret != nullptr    ? target.secret->limit
                       : target.ddmid == kRawField ? kRawFieldBytes
                                                   : target.maxSize / 2;
  if (text == nullptr && *size == 0) {
    *size = needed;
    return DMA_BUFFER_SMALL;
  }
  // A secret is never handed back.
  if (target.secret != nullptr || text == nullptr) return DMA_FAILED;
  if (*size < needed) return DMA_BUFFER_SMALL;
  if (target.ddmid == kRawField) {
    std::memcpy(text, target.address, kRawFieldBytes);
    return DMA_OK;
  }
  // The stored text up to its NUL, never past its field.
  const auto* stored = reinterpret_cast<const WCHAR*>(target.address);
  DWORD units = 0;
  while (units < target.maxSize / 2 && stored[units] != 0) ++units;
  if (units == target.maxSize / 2 && units > 0) --units;
  int written = 0;
  if (units > 0) {
    written =
        WideCharToMultiByte(CP_ACP, 0, stored, int(units), text, int(needed) - 1, nullptr, nullptr);
    if (written <= 0) return DMA_FAILED;
  }
  text[written] = 0;
  return DMA_OK;
}

VORN_EXPORT INT DMA_SetStringData(DmaContext* context, DWORD index, const char* text, DWORD size) {
  Target target;
  if (const INT found = Resolve(context, index, &target); found != DMA_OK) return found;
  if (target.IsFont()) return DMA_IS_FONT;
  if (!target.IsString()) return DMA_NOT_MATCHING;
  if (text == nullptr) return DMA_FAILED;
  if (target.secret != nullptr) return WriteSecret(context, target, text, size);
  if (target.ddmid == kRawField) {
    if (size > kRawFieldBytes) return DMA_TOO_LONG;
    // Only the bytes the caller says it has; the rest of the field clears.
    std::memset(target.address, 0, kRawFieldBytes);
    std::memcpy(target.address, text, size);
    return DMA_OK;
  }
  if (size > target.maxSize / 2) return DMA_TOO_LONG;
  return WriteAnsi(context, target, text, size);
}

VORN_EXPORT INT DMA_GetLogFontData(DmaContext* context, DWORD index, LOGFONTA* font, DWORD* size) {
  Target target;
  if (const INT found = Resolve(context, index, &target); found != DMA_OK) return found;
  if (target.IsString()) return DMA_IS_STRING;
  if (!target.IsFont()) return DMA_NOT_MATCHING;
  if (size == nullptr) return DMA_FAILED;
  if (font == nullptr) {
    if (*size != 0) return DMA_FAILED;
    *size = DMA_LOGFONTA_SIZE;
    return DMA_BUFFER_SMALL;
  }
  if (*size < DMA_LOGFONTA_SIZE) return DMA_BUFFER_SMALL;
  LOGFONTW stored;
  std::memcpy(&stored, target.address, sizeof stored);
  LOGFONTA out{};
  out.lfHeight = stored.lfHeight;
  out.lfWidth = stored.lfWidth;
  out.lfEscapement = stored.lfEscapement;
  out.lfOrientation = stored.lfOrientation;
  out.lfWeight = stored.lfWeight;
  out.lfItalic = stored.lfItalic;
  out.lfUnderline = stored.lfUnderline;
  out.lfStrikeOut = stored.lfStrikeOut;
  out.lfCharSet = stored.lfCharSet;
  out.lfOutPrecision = stored.lfOutPrecision;
  out.lfClipPrecision = stored.lfClipPrecision;
  out.lfQuality = stored.lfQuality;
  out.lfPitchAndFamily = stored.lfPitchAndFamily;
  int units = 0;
  while (units < LF_FACESIZE - 1 && stored.lfFaceName[units] != 0) ++units;
  if (units > 0 && WideCharToMultiByte(CP_ACP, 0, stored.lfFaceName, units, out.lfFaceName,
                                       LF_FACESIZE - 1, nullptr, nullptr) <= 0) {
    return DMA_FAILED;
  }
  *font = out;
  return DMA_OK;
}

VORN_EXPORT INT DMA_SetLogFontData(DmaContext* context, DWORD index, const LOGFONTA* font,
                                   DWORD size) {
  Target target;
  if (const INT found = Resolve(context, index, &target); found != DMA_OK) return found;
  if (target.IsString()) return DMA_IS_STRING;
  if (!target.IsFont()) return DMA_NOT_MATCHING;
  if (font == nullptr) return DMA_FAILED;
  if (size > DMA_LOGFONTA_SIZE) return DMA_TOO_LONG;
  LOGFONTW stored{};
  stored.lfHeight = SHORT(font->lfHeight);
  stored.lfWidth = SHORT(font->lfWidth);
  stored.lfEscapement = SHORT(font->lfEscapement);
  stored.lfOrientation = SHORT(font->lfOrientation);
  stored.lfWeight = SHORT(font->lfWeight);
  stored.lfItalic = font->lfItalic;
  stored.lfUnderline = font->lfUnderline;
  stored.lfStrikeOut = font->lfStrikeOut;
  stored.lfCharSet = font->lfCharSet;
  stored.lfOutPrecision = font->lfOutPrecision;
  stored.lfClipPrecision = font->lfClipPrecision;
  stored.lfQuality = font->lfQuality;
  stored.lfPitchAndFamily = font->lfPitchAndFamily;
  const int length = int(strnlen(font->lfFaceName, LF_FACESIZE));
  if (length > 0 && MultiByteToWideChar(CP_ACP, 0, font->lfFaceName, length, stored.lfFaceName,
                                        LF_FACESIZE - 1) <= 0) {
    return DMA_FAILED;
  }
  std::memcpy(target.address, &stored, sizeof stored);
  return DMA_OK;
}

VORN_EXPORT INT DMA_GetUserSettingInfo(DmaContext* context, BYTE* record, DWORD* size) {
  if (size == nullptr) return DMA_FAILED;
  if (record == nullptr) {
    if (*size != 0) return DMA_FAILED;
    *size = DMA_USER_SETTING_INFO_SIZE;
    return DMA_BUFFER_SMALL;
  }
  if (*size < DMA_USER_SETTING_INFO_SIZE) return DMA_BUFFER_SMALL;
  if (context == nullptr || context->printerData == nullptr) return DMA_FAILED;
  std::memset(record, 0, usi::kSize);
  usi::SetHeader(record);
  const int nameLength = int(strnlen(context->name, sizeof context->name));
  if (nameLength > 0 && MultiByteToWideChar(CP_ACP, 0, context->name, nameLength,
                                            reinterpret_cast<WCHAR*>(record + usi::kNameOffset),
                                            int(usi::kNameUnits) - 1) <= 0) {
    return DMA_FAILED;
  }
  auto fill = [&](const auto& rows) {
    for (const usi::Row& row : rows) {
      if (row.type != VALTYPE_STRING) {
        if (!ReadNumber(context, row.ddmid, record + row.offset, row.size)) return false;
        continue;
      }
      Target field;
      field.ddmid = row.ddmid;
      ULONGLONG offset = 0;
      WORD location = 0;
      if (sst_LookupValue(row.ddmid, &field.storageType, &field.presentationType,
                          &field.storageSize, &field.maxSize, nullptr, context->printerData,
                          &field.address, &offset, &location) != DMA_STATUS_OK ||
          field.address == nullptr) {
        return false;
      }
      const DWORD bytes = std::min<DWORD>(row.size, field.maxSize);
      std::memcpy(record + row.offset, field.address, bytes);
      record[row.offset + row.size - 1] = 0;  // the text ends inside its row
      record[row.offset + row.size - 2] = 0;
    }
    return true;
  };
  if (!fill(usi::kHeaderRows) || !fill(usi::kSection2Rows) || !fill(usi::kSection3Rows))
    return DMA_FAILED;
  return DMA_OK;
}

VORN_EXPORT INT DMA_SetUserSettingInfo(DmaContext* context, const BYTE* record) {
  if (context == nullptr || record == nullptr || context->printerData == nullptr) return DMA_FAILED;
  const DWORD bytes = usi::SizeOfVersion(usi::ReadWord(record));
  auto converted = std::make_unique<BYTE[]>(usi::kSize);
  std::memset(converted.get(), 0, usi::kSize);
  if (bytes == 0 || !usi::Upgrade(record, bytes, converted.get())) return DMA_FAILED;
  auto write = [&](const auto& rows) {
    for (const usi::Row& row : rows) {
      const BYTE* field = converted.get() + row.offset;
      if (row.type == VALTYPE_STRING) {
        WCHAR text[130] = {};
        std::memcpy(text, field, row.size);
        text[row.size / 2 - 1] = 0;
        const WCHAR* pointer = text;
        DWORD units = 0;
        while (text[units] != 0) ++units;
        if (dma_SetValue(row.ddmid, nullptr, context->printerData, VALTYPE_STRING,
                         LONG((units + 1) * sizeof(WCHAR)), &pointer) != DMA_STATUS_OK) {
          return false;
        }
      } else if (dma_SetValue(row.ddmid, nullptr, context->printerData, row.type, row.size,
                              field) != DMA_STATUS_OK) {
        return false;
      }
    }
    return true;
  };
  return write(usi::kSection2Rows) && write(usi::kSection3Rows) ? DMA_OK : DMA_FAILED;
}
