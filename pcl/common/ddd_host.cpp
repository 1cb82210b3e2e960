// The services the description module takes from outside it, in one place:
// mapping a file, converting ANSI texts, the driver directory, the user's
// region and the model's feature words.
//
// Until the shared utilities (utl_MapFileReadOnly, utl_DupWide, the region
// and feature queries) and the module paths (dm_GetDriverDirectory) are in
// the library, these use the platform directly, the driver directory is the
// folder of the last description file mapped (the spooler keeps the data
// file there), and the region code and flag are unknown.
#include "ddd_internal.h"

#include <cstring>

namespace {

WCHAR g_driverDirectory[MAX_PATH] = {};

void RememberFolder(LPCWSTR path) {
  std::size_t cut = 0;
  std::size_t length = 0;
  for (; path[length] != 0; ++length) {
    if (path[length] == u'\\') cut = length + 1;
  }
  if (cut == 0 || cut >= MAX_PATH) return;
  std::memcpy(g_driverDirectory, path, cut * sizeof(WCHAR));
  g_driverDirectory[cut] = 0;
}

}  // namespace

bool ddd_HostMapFile(LPCWSTR path, const BYTE** view, DWORD* size) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD bytes = GetFileSize(file, nullptr);
  if (bytes == INVALID_FILE_SIZE || bytes == 0) {
    // An empty file holds no description.
    CloseHandle(file);
    return false;
  }
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);
  if (mapping == nullptr) return false;
  void* mapped = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (mapped == nullptr) return false;
  RememberFolder(path);
  *view = static_cast<const BYTE*>(mapped);
  *size = bytes;
  return true;
}

void ddd_HostUnmap(const BYTE* view) {
  if (view != nullptr) UnmapViewOfFile(view);
}

LPWSTR ddd_HostDupAnsi(const char* text) {
  int chars = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (chars <= 0) return nullptr;
  auto* wide = static_cast<LPWSTR>(GlobalAlloc(GPTR, SIZE_T(chars) * sizeof(WCHAR)));
  if (wide == nullptr) return nullptr;
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, chars) <= 0) {
    GlobalFree(wide);
    return nullptr;
  }
  return wide;
}

bool ddd_HostDriverDirectory(WCHAR* buffer, DWORD chars) {
  std::size_t length = 0;
  while (g_driverDirectory[length] != 0) ++length;
  if (length == 0 || length >= chars) return false;
  std::memcpy(buffer, g_driverDirectory, (length + 1) * sizeof(WCHAR));
  return true;
}

INT ddd_HostPaperRegion(DWORD flag) {
  constexpr INT kLetter = 1;
  constexpr INT kOthers = 2;
  if (flag == 0) return kOthers;
  WCHAR text[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 8) <= 0) return kOthers;
  INT country = 0;
  for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p) country = country * 10 + (*p - u'0');
  bool letter = (country >= 1 && country <= 2) || (country >= 50 && country <= 59) ||
                (country >= 500 && country <= 599);
  return letter ? kLetter : kOthers;
}

BYTE ddd_HostRegionCode() { return 254; }
BYTE ddd_HostRegionFlag() { return 254; }

bool ddd_HostHasFeature(DescriptionFile* model, DWORD feature) {
  DWORD words[2] = {};
  if (ddd_ReadAttribute(model, 26, 4, 0, &words[0]) != DDD_OK) return false;
  if (model->formatNumber > 0x15FF) ddd_ReadAttribute(model, 39, 4, 0, &words[1]);
  if (feature >= 0xFFFF0000 && feature < 0xFFFF0040) {
    DWORD bit = feature - 0xFFFF0000;
    return ((words[bit / 32] >> (bit % 32)) & 1) != 0;
  }
  return (words[0] & feature) != 0;
}
