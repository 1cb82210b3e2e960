// The private part of the DEVMODE that both PostScript plug-ins keep: its
// layout, defaults, the table of "$" fields, merging and conversion of
// older versions.
#pragma once

#include <platform/win32.h>

#include <cstddef>

class PrinterDataValue;

inline constexpr DWORD kPrivateDevmodeSize = 328;

// The flag word's bits.
inline constexpr DWORD kFlagUseDocumentMonitor = 0x1;
inline constexpr DWORD kFlagStapleNotification = 0x2;
inline constexpr DWORD kFlagSecureJob = 0x4;
inline constexpr DWORD kFlagProofJob = 0x8;
inline constexpr DWORD kFlagIntUserSize = 0x10;
inline constexpr DWORD kFlagImageRotation = 0x20;
inline constexpr DWORD kFlagDelayedJob = 0x40;
inline constexpr DWORD kFlagDisableFrameNup = 0x200;
inline constexpr DWORD kFlagSaddleMargin = 0x400;
inline constexpr DWORD kFlagMixSizedStaple = 0x800;
inline constexpr DWORD kFlagMixSizedPunch = 0x1000;
inline constexpr DWORD kFlagColorBalance = 0x2000;

#pragma pack(push, 1)
struct OemPrivateDevmode {
  DWORD size;
  BYTE signature[4];  // 'K', 'W', 'B', 'Z'
  BYTE version[4];    // '0', '1', '4', '0'
  WORD prnType;
  BYTE reserved14[2];
  GUID printerGuid;
  DWORD flags;
  WORD trayCode;
  BYTE specifyDocName;
  BYTE reserved39;
  WCHAR documentName[25];
  WORD startPrintTime;
  WCHAR intUserSizeName[32];
  DWORD intUserPtWidth;
  DWORD intUserPtHeight;
  BYTE reserved164[12];
  BYTE bannerSheet;
  BYTE reserved177;
  WORD imageRotation;
  BYTE bindMarginLocation;
  BYTE reserved181[3];
  DWORD bindMarginFrontWidth;
  DWORD bindMarginBackWidth;
  DWORD saddleMarginWidth;
  BYTE mixSizedOrientation;
  BYTE reserved197[3];
  BYTE graphicsMode;
  BYTE colorBalanceTarget;
  signed char colorDensity[12];
  BYTE reserved214[114];
};
#pragma pack(pop)
static_assert(sizeof(OemPrivateDevmode) == kPrivateDevmodeSize);
static_assert(offsetof(OemPrivateDevmode, printerGuid) == 16 &&
              offsetof(OemPrivateDevmode, flags) == 32 &&
              offsetof(OemPrivateDevmode, documentName) == 40 &&
              offsetof(OemPrivateDevmode, startPrintTime) == 90 &&
              offsetof(OemPrivateDevmode, intUserSizeName) == 92 &&
              offsetof(OemPrivateDevmode, intUserPtWidth) == 156 &&
              offsetof(OemPrivateDevmode, bannerSheet) == 176 &&
              offsetof(OemPrivateDevmode, imageRotation) == 178 &&
              offsetof(OemPrivateDevmode, bindMarginFrontWidth) == 184 &&
              offsetof(OemPrivateDevmode, mixSizedOrientation) == 196 &&
              offsetof(OemPrivateDevmode, graphicsMode) == 200 &&
              offsetof(OemPrivateDevmode, colorDensity) == 202);

enum DmValueType : int {
  DMTYPE_BYTES = 1,
  DMTYPE_BIT = 2,
  DMTYPE_UBYTE = 3,
  DMTYPE_UINT16 = 4,
  DMTYPE_UINT32 = 5,
  DMTYPE_SBYTE = 6,
  DMTYPE_INT16 = 7,
  DMTYPE_INT32 = 8,
  DMTYPE_KEYWORD = 9,
  DMTYPE_WSTRING = 10,
};

struct DevmodeField;
using DevmodeFieldGetter = BOOL (*)(const OemPrivateDevmode* part, LPSTR out, DWORD size);
using DevmodeFieldSetter = BOOL (*)(OemPrivateDevmode* part, LPCSTR keyword);

struct DevmodeField {
  const char* keyword;
  int type;
  DWORD offset;
  DWORD length;         // 0: by type
  const char* options;  // NUL-separated, ended by an empty text
  DWORD mask;
  DevmodeFieldGetter getter;
  DevmodeFieldSetter setter;
};

// The 37 rows, in search order.
const DevmodeField* DevmodeFieldTable(int* count);
const DevmodeField* FindDevmodeField(LPCSTR keyword);

BOOL GetPrivateDevmodeSize(DWORD* size);
BOOL InitPrivateDevmode(OemPrivateDevmode* part);
// The part at the end of the driver-extra area, or null when there is none
// with the right size, signature and version.
OemPrivateDevmode* FindPrivateDevmode(DEVMODEW* devmode);
BOOL HasPrivateDevmodeHeader(const OemPrivateDevmode* part);

DWORD GetFieldSize(const DevmodeField* row);
BOOL ReadDevmodeField(const DevmodeField* row, const OemPrivateDevmode* part, int* type,
                      void* buffer, DWORD size);
BOOL WriteDevmodeField(const DevmodeField* row, OemPrivateDevmode* part, int type,
                       const void* value);
BOOL GetDevmodeField(const OemPrivateDevmode* part, LPCSTR keyword, int* type, void* buffer,
                     DWORD size);
BOOL SetDevmodeField(OemPrivateDevmode* part, LPCSTR keyword, int type, const void* value);

BOOL GetJobTypeKeyword(const OemPrivateDevmode* part, LPSTR out, DWORD size);
BOOL SetJobTypeKeyword(OemPrivateDevmode* part, LPCSTR keyword);
BOOL GetImageRotationKeyword(const OemPrivateDevmode* part, LPSTR out, DWORD size);
BOOL SetImageRotationKeyword(OemPrivateDevmode* part, LPCSTR keyword);

WORD GetPrinterType(const OemPrivateDevmode* part);
void SetPrinterType(OemPrivateDevmode* part, WORD type);
BOOL GetPrinterGuid(const OemPrivateDevmode* part, GUID* guid);
void SetPrinterGuid(OemPrivateDevmode* part, const GUID* guid);
WORD GetPrivateTrayCode(const OemPrivateDevmode* part);
void SetPrivateTrayCode(OemPrivateDevmode* part, WORD code);

LPCSTR GetDefaultSpecifyDocName(PrinterDataValue* values);
BOOL InitSpecifyDocName(PrinterDataValue* values, OemPrivateDevmode* part);

BOOL MergePrivateDevmode(OemPrivateDevmode* target, const OemPrivateDevmode* source, DWORD size);
// Converts any known version of `source` (size bytes readable) into the
// version `target`'s header names.
BOOL ConvertPrivateDevmode(OemPrivateDevmode* target, const void* source, DWORD size);

// A fresh private part for a printer: the defaults, the document-name
// choice of its printer data and the model's printer type, asked of the
// printer-function module by the PPD's product name. FALSE when the part
// cannot be initialised; an unknown product leaves the type 0.
BOOL InitPrinterPart(HANDLE printer, OemPrivateDevmode* part);
