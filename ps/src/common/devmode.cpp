// The private DEVMODE part: defaults, the field table and its accessors,
// and the merge of two parts.
#include "devmode.h"

#include "pdvalue.h"
#include "ps_core.h"

#include <cstring>

namespace {

constexpr BYTE kSignature[4] = {'K', 'W', 'B', 'Z'};
constexpr BYTE kVersion[4] = {'0', '1', '4', '0'};

// Table offsets count bytes from the start of the part, so the part is addressed as bytes, not as
// a structure.
BYTE* At(OemPrivateDevmode* part, DWORD offset) { return reinterpret_cast<BYTE*>(part) + offset; }
const BYTE* At(const OemPrivateDevmode* part, DWORD offset) {
  return reinterpret_cast<const BYTE*>(part) + offset;
}

// The index-th option of a NUL-separated list, or null past its end.
const char* OptionAt(const char* options, int index) {
  // Each literal ends in an explicit NUL plus the compiler's own, and that empty entry stops the
  // walk. In "Auto\0Input\0", index 1 gives "Input" and index 2 gives null.
  const char* p = options;
  for (int i = 0; *p != 0; ++i) {
    if (i == index) {
      return p;
    }
    p += std::strlen(p) + 1;
  }
  return nullptr;
}

// The inverse of OptionAt: the position of an exact, case-sensitive match, which is the byte
// stored in the part, or -1 when the text is not in the list.
int OptionIndex(const char* options, const char* text) {
  int i = 0;
  for (const char* p = options; *p != 0; p += std::strlen(p) + 1, ++i) {
    if (std::strcmp(p, text) == 0) {
      return i;
    }
  }
  return -1;
}

// Copies the whole text or nothing. The size includes the terminator, so "Auto" needs 5 bytes; a
// shorter buffer is left untouched.
BOOL CopyKeyword(const char* text, LPSTR out, DWORD size) {
  const size_t length = std::strlen(text);
  if (out == nullptr || length >= size) {
    return FALSE;
  }
  std::memcpy(out, text, length + 1);
  return TRUE;
}

constexpr DWORD kFlags = offsetof(OemPrivateDevmode, flags);

// Names one signed byte of colorDensity: index 6, MagentaLow, lies at offset 208. These rows
// address the same twelve bytes that "$ColorDensity" moves as a block.
#define PS_DENSITY_ROW(name, index) \
  {"$ColorDensity_" name, DMTYPE_SBYTE, 202 + (index), 0, nullptr, 0, nullptr, nullptr}

// The columns follow DevmodeField: keyword, type, offset, length, options, mask, getter, setter.
// Literal offsets must agree with the packed structure. The order of an option list is the stored
// format: "None" in "$BannerSheet" is kept as byte 2, so reordering the texts would change the
// meaning of parts already saved.
const DevmodeField kFields[] = {
    {"$JobType", DMTYPE_KEYWORD, kFlags, 0, nullptr, 0, GetJobTypeKeyword, SetJobTypeKeyword},
    {"$ImageRotation", DMTYPE_KEYWORD, kFlags, 0, nullptr, 0, GetImageRotationKeyword,
     SetImageRotationKeyword},
    {"$SpecifyDocName", DMTYPE_KEYWORD, 38, 0, "Auto\0Input\0", 0, nullptr, nullptr},
    {"$BannerSheet", DMTYPE_KEYWORD, 176, 0, "UsePrinterSetting\0PrintStartPage\0None\0", 0,
     nullptr, nullptr},
    {"$BindMarginLocation", DMTYPE_KEYWORD, 180, 0,
     "None\0TopSef\0LeftSef\0RightSef\0BottomSef\0TopLef\0LeftLef\0RightLef\0BottomLef\0", 0,
     nullptr, nullptr},
    {"$MixSizedOrientation", DMTYPE_KEYWORD, 196, 0, "Portrait\0Landscape\0", 0, nullptr, nullptr},
    {"$UseDocumentMonitor", DMTYPE_BIT, kFlags, 0, nullptr, kFlagUseDocumentMonitor, nullptr,
     nullptr},
    {"$StapleNotificationForDocMon", DMTYPE_BIT, kFlags, 0, nullptr, kFlagStapleNotification,
     nullptr, nullptr},
    {"$IntUserSize", DMTYPE_BIT, kFlags, 0, nullptr, kFlagIntUserSize, nullptr, nullptr},
    {"$DisableFrameNup", DMTYPE_BIT, kFlags, 0, nullptr, kFlagDisableFrameNup, nullptr, nullptr},
    {"$SaddleMargin", DMTYPE_BIT, kFlags, 0, nullptr, kFlagSaddleMargin, nullptr, nullptr},
    {"$MixSizedStapleDocument", DMTYPE_BIT, kFlags, 0, nullptr, kFlagMixSizedStaple, nullptr,
     nullptr},
    {"$MixSizedPunchDocument", DMTYPE_BIT, kFlags, 0, nullptr, kFlagMixSizedPunch, nullptr,
     nullptr},
    {"$StartPrintTime", DMTYPE_UINT16, 90, 0, nullptr, 0, nullptr, nullptr},
    {"$IntUserPtWidth", DMTYPE_UINT32, 156, 0, nullptr, 0, nullptr, nullptr},
    {"$IntUserPtHeight", DMTYPE_UINT32, 160, 0, nullptr, 0, nullptr, nullptr},
    {"$BindMarginFrontWidth", DMTYPE_UINT32, 184, 0, nullptr, 0, nullptr, nullptr},
    {"$BindMarginBackWidth", DMTYPE_UINT32, 188, 0, nullptr, 0, nullptr, nullptr},
    {"$SaddleMarginWidth", DMTYPE_UINT32, 192, 0, nullptr, 0, nullptr, nullptr},
    {"$DocumentName", DMTYPE_WSTRING, 40, 50, nullptr, 0, nullptr, nullptr},
    {"$IntUserSizeName", DMTYPE_WSTRING, 92, 64, nullptr, 0, nullptr, nullptr},
    {"$GraphicsMode", DMTYPE_KEYWORD, 200, 0, "General\0Expert\0", 0, nullptr, nullptr},
    {"$ColorBalanceAdjustment", DMTYPE_BIT, kFlags, 0, nullptr, kFlagColorBalance, nullptr,
     nullptr},
    {"$ColorBalanceTarget", DMTYPE_KEYWORD, 201, 0, "Black\0Cyan\0Magenta\0Yellow\0", 0, nullptr,
     nullptr},
    {"$ColorDensity", DMTYPE_BYTES, 202, 12, nullptr, 0, nullptr, nullptr},
    PS_DENSITY_ROW("BlackLow", 0),
    PS_DENSITY_ROW("BlackMiddle", 1),
    PS_DENSITY_ROW("BlackHigh", 2),
    PS_DENSITY_ROW("CyanLow", 3),
    PS_DENSITY_ROW("CyanMiddle", 4),
    PS_DENSITY_ROW("CyanHigh", 5),
    PS_DENSITY_ROW("MagentaLow", 6),
    PS_DENSITY_ROW("MagentaMiddle", 7),
    PS_DENSITY_ROW("MagentaHigh", 8),
    PS_DENSITY_ROW("YellowLow", 9),
    PS_DENSITY_ROW("YellowMiddle", 10),
    PS_DENSITY_ROW("YellowHigh", 11),
};
#undef PS_DENSITY_ROW
constexpr int kFieldCount = static_cast<int>(sizeof(kFields) / sizeof(kFields[0]));
// Stops the build when a row is added or lost without this count being changed too.
static_assert(kFieldCount == 37);

}  // namespace

const DevmodeField* DevmodeFieldTable(int* count) {
  if (count != nullptr) {
    *count = kFieldCount;
  }
  return kFields;
}

// Compares exactly, including the leading "$" and the case. The row returned belongs to the static
// table, so it stays valid and the caller must not free it.
const DevmodeField* FindDevmodeField(LPCSTR keyword) {
  if (keyword == nullptr) {
    return nullptr;
  }
  for (const DevmodeField& row : kFields) {
    if (std::strcmp(row.keyword, keyword) == 0) {
      return &row;
    }
  }
  return nullptr;
}

BOOL GetPrivateDevmodeSize(DWORD* size) {
  if (size == nullptr) {
    return FALSE;
  }
  *size = kPrivateDevmodeSize;
  return TRUE;
}

BOOL InitPrivateDevmode(OemPrivateDevmode* part) {
  if (part == nullptr) {
    return FALSE;
  }
  // Zeroing also picks defaults: a zero option byte means the first text of its list, no job bit
  // means "Normal", and a clear rotation bit means "None". The header and the two default flags
  // must be written after it.
  std::memset(part, 0, sizeof(*part));
  part->size = kPrivateDevmodeSize;
  std::memcpy(part->signature, kSignature, 4);
  std::memcpy(part->version, kVersion, 4);
  part->flags = kFlagUseDocumentMonitor | kFlagDisableFrameNup;
  part->trayCode = 0;
  return TRUE;
}

// Reads the first 12 bytes, so a non-null pointer must have at least that many behind it. The
// signature and version have no terminator and are compared as four bytes each.
BOOL HasPrivateDevmodeHeader(const OemPrivateDevmode* part) {
  return part != nullptr && part->size == kPrivateDevmodeSize &&
         std::memcmp(part->signature, kSignature, 4) == 0 &&
         std::memcmp(part->version, kVersion, 4) == 0;
}

OemPrivateDevmode* FindPrivateDevmode(DEVMODEW* devmode) {
  if (devmode == nullptr || devmode->dmDriverExtra < kPrivateDevmodeSize ||
      devmode->dmDriverExtra == 0xFFFF) {
    return nullptr;
  }
  // The part is found from the end of the driver-extra area, so other data may precede it. With
  // dmSize 220 and dmDriverExtra 1000 the end is 1220 and the part starts at 892. The caller's
  // block must really be that long; the result points into it and is no copy.
  const DWORD end = DWORD{devmode->dmSize} + devmode->dmDriverExtra;
  auto* part = reinterpret_cast<OemPrivateDevmode*>(reinterpret_cast<BYTE*>(devmode) + end -
                                                    kPrivateDevmodeSize);
  return HasPrivateDevmodeHeader(part) ? part : nullptr;
}

DWORD GetFieldSize(const DevmodeField* row) {
  if (row == nullptr) {
    return 0;
  }
  // A length in the row wins over the type, which gives 50 bytes for "$DocumentName" and 12 for
  // "$ColorDensity". Keyword rows have none and yield 0, which the read and write functions refuse
  // as a raw copy.
  if (row->length != 0) {
    return row->length;
  }
  switch (row->type) {
    case DMTYPE_UBYTE:
    case DMTYPE_SBYTE:
      return 1;
    case DMTYPE_UINT16:
    case DMTYPE_INT16:
      return 2;
    case DMTYPE_BIT:
    case DMTYPE_UINT32:
    case DMTYPE_INT32:
      return 4;
    default:
      return 0;
  }
}

// Picks the first way that fits the row: its getter, its option list, its flag bit, then a raw
// copy. With a null buffer it reports the type alone and succeeds. The type is stored before the
// value is read, so it is set even when the read then fails.
BOOL ReadDevmodeField(const DevmodeField* row, const OemPrivateDevmode* part, int* type,
                      void* buffer, DWORD size) {
  if (row == nullptr || part == nullptr || type == nullptr) {
    return FALSE;
  }
  *type = row->type;
  if (buffer == nullptr) {
    return TRUE;
  }
  if (row->getter != nullptr) {
    return row->getter(part, static_cast<LPSTR>(buffer), size);
  }
  if (row->type == DMTYPE_KEYWORD && row->options != nullptr) {
    // The stored byte is the option's index. A byte past the end of the list gives null and the
    // read fails, so no text is made up for it.
    const char* option = OptionAt(row->options, *At(part, row->offset));
    return option != nullptr && CopyKeyword(option, static_cast<LPSTR>(buffer), size);
  }
  if (row->type == DMTYPE_BIT) {
    if (size < sizeof(DWORD)) {
      return FALSE;
    }
    // The result is the masked bit, not 1: "$MixSizedPunchDocument" reads as 0x1000 when set.
    // Callers should test for nonzero.
    const DWORD value = part->flags & row->mask;
    std::memcpy(buffer, &value, sizeof(value));
    return TRUE;
  }
  const DWORD field = GetFieldSize(row);
  // A buffer of exactly the field's length is refused; "$StartPrintTime", 2 bytes long, needs a
  // size of at least 3.
  if (field == 0 || field >= size) {
    return FALSE;
  }
  std::memcpy(buffer, At(part, row->offset), field);
  if (row->type == DMTYPE_WSTRING) {
    // A stored text may lack its terminator; the caller's copy never does.
    std::memset(static_cast<BYTE*>(buffer) + field - sizeof(WCHAR), 0, sizeof(WCHAR));
  }
  return TRUE;
}

// Takes no size, so the caller must supply enough readable bytes: a terminated text for keywords,
// 4 bytes for a bit, and the full field otherwise, such as 50 bytes for "$DocumentName" even when
// the name is short. The row decides the format; the type argument is ignored.
BOOL WriteDevmodeField(const DevmodeField* row, OemPrivateDevmode* part, int /*type*/,
                       const void* value) {
  if (row == nullptr || part == nullptr || value == nullptr) {
    return FALSE;
  }
  if (row->setter != nullptr) {
    return row->setter(part, static_cast<LPCSTR>(value));
  }
  if (row->type == DMTYPE_KEYWORD && row->options != nullptr) {
    const int index = OptionIndex(row->options, static_cast<LPCSTR>(value));
    if (index < 0) {
      return FALSE;
    }
    *At(part, row->offset) = static_cast<BYTE>(index);
    return TRUE;
  }
  if (row->type == DMTYPE_BIT) {
    DWORD on = 0;
    std::memcpy(&on, value, sizeof(on));
    // Any nonzero value sets the bit, so the mask value that ReadDevmodeField returns can be
    // written back unchanged. The other flags in the shared word are kept.
    part->flags = on != 0 ? (part->flags | row->mask) : (part->flags & ~row->mask);
    return TRUE;
  }
  const DWORD field = GetFieldSize(row);
  if (field == 0) {
    return FALSE;
  }
  std::memcpy(At(part, row->offset), value, field);
  if (row->type == DMTYPE_WSTRING) {
    // A text as long as the field keeps its terminator.
    std::memset(At(part, row->offset) + field - sizeof(WCHAR), 0, sizeof(WCHAR));
  }
  return TRUE;
}

BOOL GetDevmodeField(const OemPrivateDevmode* part, LPCSTR keyword, int* type, void* buffer,
                     DWORD size) {
  if (part == nullptr || keyword == nullptr || type == nullptr) {
    return FALSE;
  }
  // The lookup gives null for an unknown keyword, and the call then fails with the type and the
  // buffer untouched.
  const DevmodeField* row = FindDevmodeField(keyword);
  return row != nullptr && ReadDevmodeField(row, part, type, buffer, size);
}

BOOL SetDevmodeField(OemPrivateDevmode* part, LPCSTR keyword, int type, const void* value) {
  if (part == nullptr || keyword == nullptr || value == nullptr) {
    return FALSE;
  }
  const DevmodeField* row = FindDevmodeField(keyword);
  return row != nullptr && WriteDevmodeField(row, part, type, value);
}

BOOL GetJobTypeKeyword(const OemPrivateDevmode* part, LPSTR out, DWORD size) {
  if (part == nullptr) {
    return FALSE;
  }
  // If several job bits are set, the order of these tests decides: Secure before Proof before
  // Delay.
  const char* keyword = (part->flags & kFlagSecureJob)    ? "Secure"
                        : (part->flags & kFlagProofJob)   ? "Proof"
                        : (part->flags & kFlagDelayedJob) ? "Delay"
                                                          : "Normal";
  return CopyKeyword(keyword, out, size);
}

BOOL SetJobTypeKeyword(OemPrivateDevmode* part, LPCSTR keyword) {
  if (part == nullptr || keyword == nullptr) {
    return FALSE;
  }
  DWORD bit = 0;
  if (std::strcmp(keyword, "Secure") == 0) {
    bit = kFlagSecureJob;
  } else if (std::strcmp(keyword, "Proof") == 0) {
    bit = kFlagProofJob;
  } else if (std::strcmp(keyword, "Delay") == 0) {
    bit = kFlagDelayedJob;
  } else if (std::strcmp(keyword, "Normal") != 0) {
    return FALSE;
  }
  // All three job bits are cleared before one is set, so a part written here holds at most one of
  // them. An unknown keyword has already returned and leaves the flags as they were.
  part->flags = (part->flags & ~(kFlagSecureJob | kFlagProofJob | kFlagDelayedJob)) | bit;
  return TRUE;
}

BOOL GetImageRotationKeyword(const OemPrivateDevmode* part, LPSTR out, DWORD size) {
  if (part == nullptr) {
    return FALSE;
  }
  if ((part->flags & kFlagImageRotation) == 0) {
    return CopyKeyword("None", out, size);
  }
  static const char* const kChoices[] = {"All", "PortOnly", "LandOnly"};
  // The field is a 16-bit number from the stored part, so it is checked before it indexes the
  // three choices.
  if (part->imageRotation > 2) {
    return FALSE;
  }
  return CopyKeyword(kChoices[part->imageRotation], out, size);
}

BOOL SetImageRotationKeyword(OemPrivateDevmode* part, LPCSTR keyword) {
  if (part == nullptr || keyword == nullptr) {
    return FALSE;
  }
  if (std::strcmp(keyword, "None") == 0) {
    // Only the flag is cleared; imageRotation keeps its old number, which the getter does not look
    // at while the flag is off.
    part->flags &= ~kFlagImageRotation;
    return TRUE;
  }
  // "All" is stored as 0, the same number a fresh part holds, so the flag set below is what tells
  // it from "None".
  WORD choice = 0;
  if (std::strcmp(keyword, "PortOnly") == 0) {
    choice = 1;
  } else if (std::strcmp(keyword, "LandOnly") == 0) {
    choice = 2;
  } else if (std::strcmp(keyword, "All") != 0) {
    PSLOG(LOG_ERROR, "Invalid Option Keyword.");
    return FALSE;
  }
  part->imageRotation = choice;
  part->flags |= kFlagImageRotation;
  return TRUE;
}

WORD GetPrinterType(const OemPrivateDevmode* part) {
  // A part without the expected header reports 0, the same value as a part whose type was not set.
  return HasPrivateDevmodeHeader(part) ? part->prnType : 0;
}
void SetPrinterType(OemPrivateDevmode* part, WORD type) {
  if (part != nullptr) {
    part->prnType = type;
  }
}
BOOL GetPrinterGuid(const OemPrivateDevmode* part, GUID* guid) {
  if (part == nullptr || guid == nullptr) {
    return FALSE;
  }
  *guid = part->printerGuid;
  return TRUE;
}
void SetPrinterGuid(OemPrivateDevmode* part, const GUID* guid) {
  if (part != nullptr && guid != nullptr) {
    part->printerGuid = *guid;
  }
}
WORD GetPrivateTrayCode(const OemPrivateDevmode* part) {
  return part != nullptr ? part->trayCode : 0;
}
void SetPrivateTrayCode(OemPrivateDevmode* part, WORD code) {
  if (part != nullptr) {
    part->trayCode = code;
  }
}

LPCSTR GetDefaultSpecifyDocName(PrinterDataValue* values) {
  // Without printer data the type counts as 0, which leads to "Input". The returned texts must
  // match the option list of "$SpecifyDocName", since InitSpecifyDocName writes them through the
  // table.
  const WORD type = values != nullptr ? values->GetSupportType(2) : 0;
  return (type == 2 || type == 5 || type == 6) ? "Auto" : "Input";
}

BOOL InitSpecifyDocName(PrinterDataValue* values, OemPrivateDevmode* part) {
  return SetDevmodeField(part, "$SpecifyDocName", DMTYPE_KEYWORD, GetDefaultSpecifyDocName(values));
}

BOOL MergePrivateDevmode(OemPrivateDevmode* target, const OemPrivateDevmode* source, DWORD size) {
  if (target == nullptr || source == nullptr || size < kPrivateDevmodeSize) {
    return FALSE;
  }
  // Values travel in the form the accessors use: keywords as text, bits as masked words, the rest
  // raw. A source field that cannot be read, such as an option byte outside its list, is skipped
  // and the target keeps its own. The 256-byte buffer exceeds the longest raw field, 64 bytes.
  for (const DevmodeField& row : kFields) {
    BYTE value[256] = {};
    int type = 0;
    if (ReadDevmodeField(&row, source, &type, value, sizeof(value))) {
      WriteDevmodeField(&row, target, type, value);
    }
  }
  // Unlike the table fields, the printer type and GUID are filled in only where the target still
  // holds zeros, so a target already tied to a printer keeps its identity. The tray code is taken
  // from the source in every case.
  if (target->prnType == 0) {
    target->prnType = source->prnType;
  }
  static const GUID kZero{};
  if (std::memcmp(&target->printerGuid, &kZero, sizeof(GUID)) == 0) {
    target->printerGuid = source->printerGuid;
  }
  target->trayCode = source->trayCode;
  return TRUE;
}
