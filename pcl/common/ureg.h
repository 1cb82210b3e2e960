// The per-user store of the PCL XL driver: one key per printer under the
// current user, named by the printer identifier (PrnId) that the driver
// creates once and keeps in printer data "PRNID", and the UserSettingInfo
// record of the settings that belong to each user.
//
// Key of a printer: HKEY_CURRENT_USER \ <per-user base path of the model>
// <32 upper-case hex digits of the PrnId> [\ <sub-key>]. Every operation
// opens the printer's description data for the base path and closes it.
#pragma once

#include <platform/win32.h>

#include "setstore.h"

inline constexpr DWORD UREG_ID_BYTES = 16;
// Room for a full key path: base path, 32 digits and a sub-key.
inline constexpr DWORD UREG_PATH_CHARS = 520;

// ---- MD5 (RFC 1321) -------------------------------------------------------

struct Md5Context {
  DWORD state[4];
  ULONGLONG count;  // bytes hashed so far
  BYTE block[64];
};
void ureg_Md5Init(Md5Context* context);
void ureg_Md5Update(Md5Context* context, const void* data, SIZE_T length);
void ureg_Md5Final(Md5Context* context, BYTE digest[16]);

// ---- Printer identifier and keys -----------------------------------------

// A new PrnId: MD5 of the current time (8 bytes, little-endian) and the
// printer's name in UTF-16 without its NUL. Stores nothing. 1 / 0.
BOOL ureg_CreatePrnId(HANDLE printer, BYTE id[UREG_ID_BYTES]);
// 1 when "PRNID" holds exactly 16 bytes and was read.
BOOL ureg_ReadPrnId(HANDLE printer, BYTE id[UREG_ID_BYTES]);
// 1 when "PRNID" exists afterwards: an existing value is never replaced;
// an empty one counts as missing.
BOOL ureg_WritePrnIdOnce(HANDLE printer, const BYTE id[UREG_ID_BYTES]);

// base, the 32 digits of id, then "\" and subKey when given, into path of
// pathChars characters. 0 when it does not fit.
BOOL ureg_BuildKeyPath(LPCWSTR base, const BYTE id[UREG_ID_BYTES], LPCWSTR subKey, LPWSTR path,
                       DWORD pathChars);

// Opens (creating when missing) the printer's key or its subKey. The PrnId
// is created and written through printer when the printer has none. 1 / 0.
BOOL ureg_OpenKey(HANDLE printer, LPCWSTR subKey, HKEY* key);
// Deletes subKey of the printer's key; 1 when deleted (a key that still has
// sub-keys is not).
BOOL ureg_DeleteKey(HANDLE printer, LPCWSTR subKey);
// Writes value name under the printer's key (or its subKey). 1 / 0.
BOOL ureg_SetValue(HANDLE printer, const void* data, DWORD size, DWORD type, LPCWSTR subKey,
                   LPCWSTR name);
// Reads value name into buffer. 0 read; 1 no PrnId, no key, or no value
// that fits the buffer; -1 the description data or its base path is not
// available. Never creates a PrnId. *read (optional) gets the bytes read.
INT ureg_QueryValue(HANDLE printer, void* buffer, DWORD size, LPCWSTR subKey, LPCWSTR name,
                    DWORD* read = nullptr);
// 1 when the printer has a PrnId and its key holds "UserSettingInfo".
BOOL ureg_HasUserSettingInfo(HANDLE printer);
// Full key paths (below HKEY_CURRENT_USER) of "Stamps" (which 0),
// "Stamps\Others" (which 1) and "Paper Margin"; 0 otherwise or when no PrnId
// can be had. path holds UREG_PATH_CHARS characters.
BOOL ureg_GetStampsKeyPath(HANDLE printer, LPWSTR path, INT which);
BOOL ureg_GetMarginKeyPath(HANDLE printer, LPWSTR path);

// Copies every value and, recursively, every sub-key of source into
// destination. 1 when everything was copied; 0 otherwise (what was copied
// stays).
BOOL ureg_CopyKeyTree(HKEY destination, HKEY source);

// ---- UserSettingInfo -------------------------------------------------------

inline constexpr DWORD USI_SIZE = 980;
inline constexpr DWORD USI_V2_SIZE = 556;
inline constexpr DWORD USI_V1_SIZE = 484;
inline constexpr WORD USI_VERSION = 3;
inline constexpr WORD USI_SECTION2_LENGTH = 354;
inline constexpr WORD USI_SECTION3_LENGTH = 548;
inline constexpr DWORD USI_SECTION2_OFFSET = 74;
inline constexpr DWORD USI_SECTION3_OFFSET = 432;
inline constexpr DWORD USI_NAME_OFFSET = 8;
inline constexpr DWORD USI_NAME_UNITS = 32;
inline constexpr DWORD USI_SCOPE_OFFSET = 978;  // setting 5186
inline constexpr DWORD USI_FLAG_OFFSET = 979;   // printer flag 4128 when last reconciled

struct UserSettingInfo {
  BYTE bytes[USI_SIZE];
};
static_assert(sizeof(UserSettingInfo) == USI_SIZE);

// Modes of load, save and apply.
enum UsiMode : INT {
  USI_WHOLE = 0,     // whole record, per user
  USI_SECTION3 = 1,  // the section-3 part
  USI_SECTION2 = 2,  // the section-2 part
  USI_PRINTER = 3,   // the printer's own copy in printer data
};

// Takes the user's record out of a PrinterData block. 1 when complete.
BOOL ureg_ExtractUserSettingInfo(HANDLE printer, PrinterData* printerData, UserSettingInfo* record);
// The default record. 1.
BOOL ureg_InitUserSettingInfo(HANDLE printer, UserSettingInfo* record);
// 1 when setting 5187 is 1, or 5187 is 0 and 5186 is 1; else 0.
BOOL ureg_TestScopeFlags(PrinterData* printerData);
// Converts a stored record of version 1, 2 or 3 (storedBytes read) over
// the defaults in *record. 1 converted, 0 unknown version or too short.
BOOL ureg_UpgradeUserSettingInfo(const BYTE* stored, DWORD storedBytes, UserSettingInfo* record);
// Stores the record for mode. 1 stored, 0 not.
BOOL ureg_SaveUserSettingInfo(HANDLE printer, const UserSettingInfo* record, INT mode);
// Loads the user's (or the printer's) record over the defaults. 1 / 0.
BOOL ureg_LoadUserSettingInfo(HANDLE printer, UserSettingInfo* record, INT mode);
// Writes the record's section 2 and/or 3 into the block. 1 all rows
// written, 0 otherwise (rows before the failing one stay written).
BOOL ureg_ApplyUserSettingInfo(HANDLE printer, PrinterData* printerData, UserSettingInfo* record,
                               INT mode);
