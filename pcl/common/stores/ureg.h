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

struct DescriptionDb;
struct MarginRecord;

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
// The same for a record ureg_LoadUserSettingInfo has just loaded (whole,
// successfully) through printer: the scope check takes it for the stored
// record instead of loading it again.
BOOL ureg_ApplyLoadedUserSettingInfo(HANDLE printer, PrinterData* printerData,
                                     UserSettingInfo* record, INT mode);

// ---- Saved sets -------------------------------------------------------------
//
// Saved sets of document settings in the user's per-printer key: each set
// a whole SettingsBuffer with a name, a comment, a flag and its own paper
// margins, under "Favorite\UserSel%02d"; "Favorite" "UserIndex" keeps their
// order. The model's description brings factory sets (preset list 36888).

// The caller's buffers of a set's name and comment, in characters with the
// NUL: names and comments that do not fit are refused when written, cut
// when taken from the description.
inline constexpr DWORD UREG_FAVORITE_NAME_CHARS = 33;
inline constexpr DWORD UREG_FAVORITE_COMMENT_CHARS = 256;

// Writes the given parts of set n (n from 1). When settings has setting 345
// at 1, its dmColor is set to 1 first (in the caller's buffer too). A name
// or comment too long for the buffers above is refused before anything is
// written. 1 when every given part was written, 0 at the first failure.
BOOL ureg_WriteFavorite(HANDLE printer, WORD n, SettingsBuffer* settings, LPCWSTR name,
                        LPCWSTR comment, const DWORD* flag);

// Reads the asked parts of set n: settings converted to the current format
// for this printer, name (UREG_FAVORITE_NAME_CHARS) and comment
// (UREG_FAVORITE_COMMENT_CHARS). A user set of another model than current's
// is refused; a factory set of another model makes the factory sets
// rebuilt for the current model (orderLength entries of "UserIndex").
// 1 / 0; a stored value of the wrong size is refused.
BOOL ureg_ReadFavorite(HANDLE printer, SettingsBuffer* current, PrinterData* printerData, WORD n,
                       SettingsBuffer* settings, LPWSTR name, LPWSTR comment, DWORD* flag,
                       WORD orderLength);

// Deletes set n with its margins. 1 when the set's key is gone.
BOOL ureg_DeleteFavorite(HANDLE printer, WORD n);

// "UserIndex": count u16 set numbers. Writing null writes nothing (1);
// reading null reads nothing (1); a stored list of another length is
// refused. 1 / 0.
BOOL ureg_WriteFavoriteIndex(HANDLE printer, const WORD* order, WORD count);
BOOL ureg_ReadFavoriteIndex(HANDLE printer, WORD* order, WORD count);

// Builds the factory sets 1 .. N-1 from the options of setting 36888 over
// the model's defaults for deviceName, with the order 1 .. N-1, 0 in the
// first count entries of order (written as "UserIndex"); *byte = 0.
// 1 / 0 (N above count is refused).
BOOL ureg_CreateDefaultFavorites(HANDLE printer, DescriptionDb* db, LPCWSTR deviceName, WORD* order,
                                 BYTE* byte, WORD count);

// The margins of set n ("Favorite\UserSel%02d\PaperMargin").
BOOL ureg_OpenFavoriteMargins(HANDLE printer, HKEY* key, WORD n);
BOOL ureg_DeleteFavoriteMargins(HANDLE printer, WORD n);
BOOL ureg_WriteFavoriteMarginCount(HANDLE printer, WORD n, DWORD count);
// "Num", or 0 when it cannot be read.
DWORD ureg_ReadFavoriteMarginCount(HANDLE printer, WORD n);
// Stores margins (in the caller's layout) as a 16-byte value of stored
// order named name. 1 / 0.
BOOL ureg_WriteFavoriteMargin(HANDLE printer, WORD n, INT layout, LPCWSTR name,
                              const MarginRecord* margins);
// Writes the effective margin of every paper of the model that differs
// from the default, then "Num". 1 / 0.
BOOL ureg_SaveFavoriteMargins(HANDLE printer, DescriptionDb* db, BYTE useUserMargins, WORD n,
                              INT layout);
