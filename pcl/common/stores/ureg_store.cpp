// The printer identifier, the per-user key of a printer and the value and
// key operations every per-user store goes through.
#include "stores/ureg.h"

#include "description/ddd_db.h"
#include "util/utl.h"

#include <memory>

namespace {

// Turns a printer handle into the path of its key under the current user and runs value and key
// operations on that path. The path joins the model's base path, the hex digits of the identifier
// in printer data and an optional sub-key. Writes, opens and deletes go through WritePath, which
// creates the identifier when it is missing; queries build the path from the stored identifier
// alone and create nothing. The base path and identifier are fetched anew for each operation, so
// nothing is cached.
constexpr WCHAR kPrnIdValue[] = u"PRNID";

struct GlobalText {
  void operator()(WCHAR* text) const { GlobalFree(text); }
};
using OwnedText = std::unique_ptr<WCHAR, GlobalText>;

struct KeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using OwnedKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// The model's per-user base path; null when the description data or the
// path cannot be had.
OwnedText UserBasePath(HANDLE printer) {
  DescriptionDb* db = ddd_OpenPairForPrinter(printer);
  if (db == nullptr) return nullptr;
  LPWSTR base = nullptr;
  // The text is an allocation of its own, released with GlobalFree, so it is still used after the
  // description data is closed.
  const WORD status = ddd_GetRegistryPath(db->model, 1, &base);
  ddd_CloseDb(db);
  // An empty path is refused, as the printer keys would otherwise land directly below
  // HKEY_CURRENT_USER. It still has to be freed.
  if (status != DDD_OK || base == nullptr || base[0] == 0) {
    if (base != nullptr) GlobalFree(base);
    return nullptr;
  }
  return OwnedText(base);
}

// The PrnId for a write: the stored one, or a new one written once through
// printer (and read back, so a racing writer's id wins).
bool PrnIdForWrite(HANDLE printer, BYTE (&id)[UREG_ID_BYTES]) {
  // The id handed back is in each case one read from the printer data, not the fresh one, so
  // callers that race build the same path.
  if (ureg_ReadPrnId(printer, id)) return true;
  BYTE fresh[UREG_ID_BYTES];
  return ureg_CreatePrnId(printer, fresh) && ureg_WritePrnIdOnce(printer, fresh) &&
         ureg_ReadPrnId(printer, id);
}

// Full key path of subKey for a write; false when no PrnId can be had.
bool WritePath(HANDLE printer, LPCWSTR subKey, WCHAR (&path)[UREG_PATH_CHARS]) {
  OwnedText base = UserBasePath(printer);
  BYTE id[UREG_ID_BYTES];
  // The base path is tested first, so no identifier is created for a printer whose path cannot be
  // built anyway.
  return base != nullptr && PrnIdForWrite(printer, id) &&
         ureg_BuildKeyPath(base.get(), id, subKey, path, UREG_PATH_CHARS);
}

}  // namespace

BOOL ureg_CreatePrnId(HANDLE printer, BYTE id[UREG_ID_BYTES]) {
  if (printer == nullptr || id == nullptr) return FALSE;
  auto* info = static_cast<PRINTER_INFO_1W*>(utl_GetPrinterInfo(printer, 1));
  if (info == nullptr || info->pName == nullptr) {
    if (info != nullptr) GlobalFree(info);
    return FALSE;
  }
  const time64_t now = _time64(nullptr);
  BYTE clock[8];
  for (int i = 0; i < 8; ++i) clock[i] = BYTE(ULONGLONG(now) >> (8 * i));
  Md5Context context;
  ureg_Md5Init(&context);
  ureg_Md5Update(&context, clock, sizeof clock);
  // The time has a resolution of one second; the name tells apart printers that get their
  // identifier within the same one.
  ureg_Md5Update(&context, info->pName, SIZE_T(lstrlenW(info->pName)) * sizeof(WCHAR));
  ureg_Md5Final(&context, id);
  GlobalFree(info);
  return TRUE;
}

BOOL ureg_ReadPrnId(HANDLE printer, BYTE id[UREG_ID_BYTES]) {
  if (printer == nullptr || id == nullptr) return FALSE;
  DWORD type = 0;
  DWORD read = 0;
  BYTE stored[UREG_ID_BYTES];
  // A longer value fails with ERROR_MORE_DATA and a shorter one at the size test. Reading into a
  // local array keeps the caller's id unchanged in both cases.
  if (GetPrinterDataW(printer, kPrnIdValue, &type, stored, sizeof stored, &read) != ERROR_SUCCESS ||
      read != UREG_ID_BYTES) {
    return FALSE;
  }
  memcpy(id, stored, UREG_ID_BYTES);
  return TRUE;
}

BOOL ureg_WritePrnIdOnce(HANDLE printer, const BYTE id[UREG_ID_BYTES]) {
  if (printer == nullptr || id == nullptr) return FALSE;
  DWORD type = 0;
  DWORD needed = 0;
  // Asks for the size alone: with no buffer, a value that has data is reported as ERROR_MORE_DATA.
  const DWORD status = GetPrinterDataW(printer, kPrnIdValue, &type, nullptr, 0, &needed);
  // An empty value is no identifier: kept, it would shut the printer out of
  // its per-user store for good.
  if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && needed > 0)) return TRUE;
  return SetPrinterDataW(printer, kPrnIdValue, REG_BINARY, id, UREG_ID_BYTES) == ERROR_SUCCESS
             ? TRUE
             : FALSE;
}

BOOL ureg_BuildKeyPath(LPCWSTR base, const BYTE id[UREG_ID_BYTES], LPCWSTR subKey, LPWSTR path,
                       DWORD pathChars) {
  if (base == nullptr || id == nullptr || path == nullptr) return FALSE;
  const DWORD baseChars = DWORD(lstrlenW(base));
  const DWORD subChars = subKey != nullptr ? DWORD(lstrlenW(subKey)) + 1 : 0;
  // Counts the digits, the backslash before subKey and the NUL. A base of 40 characters with
  // "Stamps" needs 40 + 32 + 7 + 1 = 80.
  if (baseChars + 2 * UREG_ID_BYTES + subChars + 1 > pathChars) return FALSE;
  lstrcpyW(path, base);
  // The digits follow the base directly, with no separator added, so a base meant as a parent key
  // must end in a backslash.
  WCHAR* digits = path + baseChars;
  constexpr WCHAR kHex[] = u"0123456789ABCDEF";
  for (DWORD i = 0; i < UREG_ID_BYTES; ++i) {
    // High half first: the byte 0x3F becomes "3F".
    digits[2 * i] = kHex[id[i] >> 4];
    digits[2 * i + 1] = kHex[id[i] & 0x0F];
  }
  // The NUL must be in place before lstrcatW looks for the end of the text.
  digits[2 * UREG_ID_BYTES] = 0;
  if (subKey != nullptr) {
    lstrcatW(path, u"\\");
    lstrcatW(path, subKey);
  }
  return TRUE;
}

BOOL ureg_OpenKey(HANDLE printer, LPCWSTR subKey, HKEY* key) {
  if (key == nullptr) return FALSE;
  *key = nullptr;
  WCHAR path[UREG_PATH_CHARS];
  if (!WritePath(printer, subKey, path)) return FALSE;
  // RegCreateKeyExW also creates missing keys along the path, so "Stamps\Others" works before
  // "Stamps" exists. The caller closes the key.
  return RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key,
                         nullptr) == ERROR_SUCCESS
             ? TRUE
             : FALSE;
}

BOOL ureg_DeleteKey(HANDLE printer, LPCWSTR subKey) {
  WCHAR path[UREG_PATH_CHARS];
  // Without a sub-key the path would name the printer's own key, so null is refused.
  if (subKey == nullptr || !WritePath(printer, subKey, path)) return FALSE;
  return RegDeleteKeyW(HKEY_CURRENT_USER, path) == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL ureg_SetValue(HANDLE printer, const void* data, DWORD size, DWORD type, LPCWSTR subKey,
                   LPCWSTR name) {
  if (data == nullptr && size > 0) return FALSE;
  HKEY raw = nullptr;
  if (!ureg_OpenKey(printer, subKey, &raw)) return FALSE;
  OwnedKey key(raw);
  return RegSetValueExW(raw, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS
             ? TRUE
             : FALSE;
}

INT ureg_QueryValue(HANDLE printer, void* buffer, DWORD size, LPCWSTR subKey, LPCWSTR name,
                    DWORD* read) {
  if (read != nullptr) *read = 0;
  OwnedText base = UserBasePath(printer);
  if (base == nullptr) return -1;
  BYTE id[UREG_ID_BYTES];
  WCHAR path[UREG_PATH_CHARS];
  // Uses ureg_ReadPrnId and not PrnIdForWrite, so that a query leaves the printer data as it is.
  if (!ureg_ReadPrnId(printer, id) ||
      !ureg_BuildKeyPath(base.get(), id, subKey, path, UREG_PATH_CHARS)) {
    return 1;
  }
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &raw) != ERROR_SUCCESS) return 1;
  OwnedKey key(raw);
  DWORD type = 0;
  // Holds the buffer size going in and the bytes read coming out. A value that is too large fails
  // the call and ends as 1, with *read still 0.
  DWORD got = size;
  if (RegQueryValueExW(raw, name, nullptr, &type, static_cast<BYTE*>(buffer), &got) !=
      ERROR_SUCCESS)
    return 1;
  if (read != nullptr) *read = got;
  return 0;
}

BOOL ureg_HasUserSettingInfo(HANDLE printer) {
  OwnedText base = UserBasePath(printer);
  BYTE id[UREG_ID_BYTES];
  WCHAR path[UREG_PATH_CHARS];
  if (base == nullptr || !ureg_ReadPrnId(printer, id) ||
      !ureg_BuildKeyPath(base.get(), id, nullptr, path, UREG_PATH_CHARS)) {
    return FALSE;
  }
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &raw) != ERROR_SUCCESS) return FALSE;
  OwnedKey key(raw);
  DWORD type = 0;
  DWORD size = 0;
  // No data is fetched: a successful size query shows that the value exists, whatever its length
  // or version.
  return RegQueryValueExW(raw, u"UserSettingInfo", nullptr, &type, nullptr, &size) == ERROR_SUCCESS
             ? TRUE
             : FALSE;
}

BOOL ureg_GetStampsKeyPath(HANDLE printer, LPWSTR path, INT which) {
  if (path == nullptr || (which != 0 && which != 1)) return FALSE;
  // Built in a local array of the full size, so the caller's buffer is written after success
  // alone. The path is returned without creating the key.
  WCHAR full[UREG_PATH_CHARS];
  if (!WritePath(printer, which == 0 ? u"Stamps" : u"Stamps\\Others", full)) return FALSE;
  lstrcpyW(path, full);
  return TRUE;
}

BOOL ureg_GetMarginKeyPath(HANDLE printer, LPWSTR path) {
  if (path == nullptr) return FALSE;
  WCHAR full[UREG_PATH_CHARS];
  if (!WritePath(printer, u"Paper Margin", full)) return FALSE;
  lstrcpyW(path, full);
  return TRUE;
}

// Values are copied before sub-keys, and the first failure ends the copy. Existing values of the
// same name are replaced and others in destination stay. destination must not lie within source,
// because the enumeration would then meet keys the copy creates.
BOOL ureg_CopyKeyTree(HKEY destination, HKEY source) {
  if (destination == nullptr || source == nullptr) return FALSE;
  constexpr DWORD kNameChars = 260;
  for (DWORD i = 0;; ++i) {
    WCHAR name[kNameChars];
    // Set again in each round because the call replaces it with the length of the name found. A
    // name that does not fit makes the copy fail.
    DWORD nameChars = kNameChars;
    DWORD type = 0;
    DWORD size = 0;
    const LSTATUS status =
        RegEnumValueW(source, i, name, &nameChars, nullptr, &type, nullptr, &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return FALSE;
    // The enumeration gave the size, so the buffer fits the value. One without data gets no buffer
    // and is still copied, with its name and type.
    BYTE* data = size > 0 ? static_cast<BYTE*>(GlobalAlloc(GPTR, size)) : nullptr;
    if (size > 0 && data == nullptr) return FALSE;
    DWORD got = size;
    // A value that has grown since it was enumerated fails here instead of being cut; got is the
    // size actually read.
    const bool ok = RegQueryValueExW(source, name, nullptr, &type, data, &got) == ERROR_SUCCESS &&
                    RegSetValueExW(destination, name, 0, type, data, got) == ERROR_SUCCESS;
    if (data != nullptr) GlobalFree(data);
    if (!ok) return FALSE;
  }
  for (DWORD i = 0;; ++i) {
    WCHAR name[kNameChars];
    DWORD nameChars = kNameChars;
    const LSTATUS status =
        RegEnumKeyExW(source, i, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return FALSE;
    HKEY target = nullptr;
    HKEY from = nullptr;
    if (RegCreateKeyExW(destination, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target,
                        nullptr) != ERROR_SUCCESS) {
      return FALSE;
    }
    // Each level owns its two keys, so they are closed on the early returns too and after the
    // sub-tree is done.
    OwnedKey targetKey(target);
    if (RegOpenKeyExW(source, name, 0, KEY_READ, &from) != ERROR_SUCCESS) return FALSE;
    OwnedKey fromKey(from);
    // A sub-tree that did not copy whole makes the whole copy fail.
    if (!ureg_CopyKeyTree(target, from)) return FALSE;
  }
  return TRUE;
}
