#include "xl/out_tempfile.h"

#include "xl/out_file.h"

#include <cwchar>

namespace {

constexpr int kBaseMax = 127;
constexpr int kKeyMax = 263;
constexpr WCHAR kListKey[] = u"TempFile\\";

// Process-wide; every writer stores a model's path, so no lock is needed.
WCHAR g_registryBase[kBaseMax + 1] = u"Software\\Tessaly\\QV RVL Printer Driver\\";

constexpr WCHAR kBuiltInCaption[] = u"警告";
constexpr WCHAR kBuiltInText[] =
    u"印刷作業ファイルに書き込めませんでした。\n%"
    u"cドライブに十分な空きがあるかどうか確認してください。\n\n"
    u"[OK]を押すと再試行します。\n[キャンセル]を押すと印刷を中止します。";

bool IsOpen(const TempWorkFile* file) {
  return file != nullptr && file->handle != INVALID_HANDLE_VALUE && file->handle != nullptr;
}

bool IsUsable(const TempWorkFile* file) { return IsOpen(file) && file->usable != 0; }

void ResetRecord(TempWorkFile* file) {
  file->handle = INVALID_HANDLE_VALUE;
  file->name[0] = 0;
  file->size = 0;
  file->position = 0;
  file->usable = 0;
}

// base + "TempFile\" (+ the path as one key name). False when it would not fit.
bool ListKeyPath(WCHAR* out, LPCWSTR path) {
  WCHAR key[kKeyMax + 1] = {};
  int baseLength = lstrlenW(g_registryBase);
  int listLength = lstrlenW(kListKey);
  int pathLength = path == nullptr ? 0 : lstrlenW(path);
  if (baseLength + listLength + pathLength > kKeyMax) {
    return false;
  }
  lstrcpyW(key, g_registryBase);
  lstrcatW(key, kListKey);
  if (path != nullptr) {
    WCHAR* tail = key + baseLength + listLength;
    lstrcpyW(tail, path);
    out_PathToKeyName(tail);
  }
  lstrcpyW(out, key);
  return true;
}

// Copies `format` into `out` with its "%c" replaced by the drive letter and
// "%%" by "%"; any other '%' stays as it is, so a resource text cannot make
// the formatting read arguments that are not there.
void FillDriveLetter(WCHAR* out, int capacity, const WCHAR* format, WCHAR drive) {
  int n = 0;
  bool letterPlaced = false;
  for (const WCHAR* c = format; *c != 0 && n < capacity - 1; ++c) {
    if (c[0] == u'%' && c[1] == u'c' && !letterPlaced) {
      out[n++] = drive;
      letterPlaced = true;
      ++c;
    } else if (c[0] == u'%' && c[1] == u'%') {
      out[n++] = u'%';
      ++c;
    } else {
      out[n++] = *c;
    }
  }
  out[n] = 0;
}

}  // namespace

void out_PathToKeyName(WCHAR* path) {
  for (; path != nullptr && *path != 0; ++path) {
    if (*path == u'\\') {
      *path = u'/';
    }
  }
}

int out_SetRegistryBase(LPCWSTR base) {
  if (base == nullptr || lstrlenW(base) > kBaseMax) {
    return -1;
  }
  lstrcpyW(g_registryBase, base);
  return 0;
}

int out_RegisterTempFile(LPCWSTR path) {
  WCHAR key[kKeyMax + 1];
  if (path == nullptr || !ListKeyPath(key, path)) {
    return -1;
  }
  SYSTEMTIME now{};
  GetLocalTime(&now);
  WCHAR stamp[64];
  wsprintfW(stamp, u"[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear, now.wMonth, now.wDay, now.wHour,
            now.wMinute, now.wSecond);
  // The key and its stamp in one change: a work file is made at every
  // page the job holds back, and each change of the registry is a write
  // to the disk.
  LONG status = RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, nullptr, REG_SZ, stamp,
                                static_cast<DWORD>((lstrlenW(stamp) + 1) * sizeof(WCHAR)));
  return status == ERROR_SUCCESS ? 0 : -1;
}

int out_UnregisterTempFile(LPCWSTR path) {
  WCHAR key[kKeyMax + 1];
  if (path == nullptr || !ListKeyPath(key, path)) {
    return -1;
  }
  return RegDeleteKeyW(HKEY_LOCAL_MACHINE, key) == ERROR_SUCCESS ? 0 : -1;
}

int out_PurgeStaleTempFiles() {
  WCHAR listPath[kKeyMax + 1];
  if (!ListKeyPath(listPath, nullptr)) {
    return -1;
  }
  HKEY list = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, listPath, 0, KEY_READ | KEY_WRITE, &list) !=
      ERROR_SUCCESS) {
    return -1;
  }
  int result = 0;
  DWORD index = 0;
  for (;;) {
    WCHAR keyName[MAX_PATH + 1] = {};
    DWORD nameLength = MAX_PATH + 1;
    LONG status =
        RegEnumKeyExW(list, index, keyName, &nameLength, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) {
      break;
    }
    if (status != ERROR_SUCCESS) {
      result = -1;
      break;
    }
    WCHAR path[MAX_PATH + 1];
    lstrcpyW(path, keyName);
    for (WCHAR* c = path; *c != 0; ++c) {
      if (*c == u'/') {
        *c = u'\\';
      }
    }
    // A key whose path is not one of this driver's work files is never
    // followed to a file: only its entry goes.
    bool removeKey = true;
    if (out_IsOwnTempFileName(path)) {
      HANDLE probe = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
      if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        removeKey = DeleteFileW(path) != FALSE;
      }
      // A file that cannot be opened is gone or held by a running job: it is
      // left alone and only its key is removed.
    }
    if (!removeKey) {
      ++index;
      continue;
    }
    if (RegDeleteKeyW(list, keyName) != ERROR_SUCCESS) {
      result = -1;
      break;
    }
    index = 0;
  }
  RegCloseKey(list);
  return result;
}

int out_InitTempFile(TempWorkFile* file, BOOL purge, HMODULE promptModule) {
  if (file == nullptr) {
    return -1;
  }
  if (purge) {
    out_PurgeStaleTempFiles();
  }
  ResetRecord(file);
  file->promptModule = promptModule;
  return 0;
}

int out_CreateTempFile(TempWorkFile* file) {
  if (file == nullptr) {
    return -1;
  }
  if (IsOpen(file) || file->name[0] != 0) {
    out_DeleteTempFile(file);
  }
  if (!out_MakeTempFileName(file->name)) {
    file->name[0] = 0;
    return -1;
  }
  // Opened as out_OpenFile opens a file to write, but sharing deletion: the
  // file is deleted while this job still holds it (see out_DeleteTempFile),
  // so that it is never closed while listed and another job's purge of
  // stale work files cannot take it from a running job.
  HANDLE handle = CreateFileW(file->name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DeleteFileW(file->name);  // the empty file the name reservation made
    file->name[0] = 0;
    return -1;
  }
  file->handle = handle;
  out_RegisterTempFile(file->name);  // a file that is not registered is simply never purged
  file->size = 0;
  file->position = 0;
  file->usable = 1;
  return 0;
}

int out_DeleteTempFile(TempWorkFile* file) {
  if (file == nullptr) {
    return -1;
  }
  int result = 0;
  // Deleted and unlisted before the handle goes: a listed work file nobody
  // holds is what another job's purge takes for litter, and it would take
  // this one between the close and the delete.
  if (file->name[0] != 0) {
    if (DeleteFileW(file->name)) {
      out_UnregisterTempFile(file->name);
    } else {
      result = -1;
    }
  }
  if (IsOpen(file) && !out_CloseFile(file->handle)) {
    result = -1;
  }
  ResetRecord(file);
  return result;
}

int out_IsTempUsable(const TempWorkFile* file) { return IsUsable(file) ? 1 : -1; }

LONG out_TempWrite(TempWorkFile* file, const void* bytes, DWORD count) {
  if (!IsUsable(file) || (bytes == nullptr && count > 0)) {
    return -1;
  }
  if (count == 0) {
    return 0;
  }
  if (static_cast<ULONGLONG>(file->position) + count > 0x7FFFFFFF) {
    return -1;  // positions are 32-bit signed
  }
  const BYTE* cursor = static_cast<const BYTE*>(bytes);
  DWORD total = 0;
  while (total < count) {
    DWORD written = 0;
    BOOL ok = out_WriteFile(file->handle, cursor + total, count - total, &written);
    file->position += written;
    if (file->position > file->size) {
      file->size = file->position;
    }
    total += written;
    if (ok && total == count) {
      break;
    }
    if (out_TempDiskFullPrompt(file) != IDOK) {
      file->usable = 0;
      return -1;
    }
    if (out_SeekFile(file->handle, static_cast<LONG>(file->position)) !=
        static_cast<LONG>(file->position)) {
      return -1;
    }
  }
  return static_cast<LONG>(total);
}

LONG out_TempRead(TempWorkFile* file, void* buffer, DWORD count) {
  if (!IsUsable(file) || (buffer == nullptr && count > 0) ||
      static_cast<ULONGLONG>(file->position) + count > file->size) {
    return -1;
  }
  if (count == 0) {
    return 0;
  }
  DWORD read = 0;
  if (!out_ReadFile(file->handle, buffer, count, &read)) {
    return -1;
  }
  file->position += read;
  return static_cast<LONG>(read);
}

LONG out_TempSeek(TempWorkFile* file, LONG offset) {
  if (!IsUsable(file) || offset < 0 || static_cast<DWORD>(offset) > file->size) {
    return -1;
  }
  LONG position = out_SeekFile(file->handle, offset);
  if (position < 0) {
    return -1;
  }
  file->position = static_cast<DWORD>(position);
  return position;
}

LONG out_TempSeekEnd(TempWorkFile* file) {
  if (!IsUsable(file)) {
    return -1;
  }
  LONG position = out_SeekFileEnd(file->handle, 0);
  if (position < 0) {
    return -1;
  }
  file->position = static_cast<DWORD>(position);
  return position;
}

LONG out_TempSize(const TempWorkFile* file) {
  return IsUsable(file) ? static_cast<LONG>(file->size) : -1;
}

int out_TempDiskFullPrompt(const TempWorkFile* file) {
  if (file == nullptr) {
    return IDCANCEL;
  }
  WCHAR drive = u' ';
  if (file->name[0] != 0 && file->name[1] == u':') {
    drive = file->name[0];
    if (drive >= u'a' && drive <= u'z') {
      drive = static_cast<WCHAR>(drive - u'a' + u'A');
    }
  }
  WCHAR caption[256] = {};
  WCHAR format[256] = {};
  if (file->promptModule != nullptr) {
    LoadStringW(file->promptModule, 6, caption, 256);
    LoadStringW(file->promptModule, 5, format, 256);
  } else {
    lstrcpynW(caption, kBuiltInCaption, 256);
  }
  if (format[0] == 0) {
    lstrcpynW(format, kBuiltInText, 256);
  }
  WCHAR text[256] = {};
  FillDriveLetter(text, 256, format, drive);
  return MessageBoxW(GetActiveWindow(), text, caption,
                     MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND);
}
