// Texts of a description file. A stored text is either an ANSI text with
// every byte complemented, ending in its complemented terminator, or a
// reference to a string resource (library m, string s) in its last five
// bytes, ending in 0. Texts go through four reusable scratch buffers of the
// text cache that a model file shares with its companion.
#include "description/ddd_internal.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr WORD kLibraryItem = 35;
constexpr int kStringChars = 512;

TextCache* CacheOf(const DescriptionFile* file) { return file != nullptr ? file->cache : nullptr; }

// driver directory + name in buffer; false when the name is no plain file
// name or the whole does not fit a Windows path.
bool LibraryPath(LPCWSTR name, WCHAR (&buffer)[MAX_PATH]) {
  if (!ddd_IsPlainFileName(name) || !dm_GetDriverDirectory(buffer, sizeof buffer)) return false;
  std::size_t dir = 0;
  while (buffer[dir] != 0) ++dir;
  if (dir == 0) return false;
  std::size_t length = 0;
  while (name[length] != 0) ++length;
  if (dir + length >= MAX_PATH) return false;
  std::memcpy(buffer + dir, name, (length + 1) * sizeof(WCHAR));
  return true;
}

HMODULE LoadLibraryAsData(LPCWSTR name) {
  WCHAR path[MAX_PATH];
  if (!LibraryPath(name, path)) return nullptr;
  return LoadLibraryExW(path, nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
}

// String s of a loaded library as a new text; a missing string gives an
// empty text.
WORD CopyString(DescriptionFile* file, HMODULE library, WORD identifier, LPWSTR* text,
                DWORD* length) {
  BYTE* scratch = ddd_TakeScratchBuffer(file, kStringChars * sizeof(WCHAR));
  if (scratch == nullptr) return DDD_FAILED;
  auto* buffer = reinterpret_cast<LPWSTR>(scratch);
  int loaded = LoadStringW(library, identifier, buffer, kStringChars);
  int chars = std::clamp(loaded, 0, kStringChars - 1);
  buffer[chars] = 0;
  DWORD bytes = DWORD(chars + 1) * sizeof(WCHAR);
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, bytes));
  if (copy != nullptr) std::memcpy(copy, buffer, bytes);
  ddd_ReleaseScratchBuffer(file, scratch);
  if (copy == nullptr) return DDD_FAILED;
  *text = copy;
  *length = bytes;
  return DDD_OK;
}

// Reads n stored bytes and decodes them; resolve lets resource references
// through.
WORD ReadStoredText(DescriptionFile* file, LPWSTR* text, DWORD* length, bool resolve) {
  if (file == nullptr || text == nullptr || length == nullptr) return DDD_FAILED;
  DWORD stored = *length;
  BYTE* scratch = ddd_TakeScratchBuffer(file, stored);
  if (scratch == nullptr) return DDD_NO_MEMORY;
  WORD status = ddd_Read(file, scratch, stored);
  if (status != DDD_OK) {
    ddd_ReleaseScratchBuffer(file, scratch);
    return status;
  }
  LPWSTR result = nullptr;
  DWORD resultLength = stored;
  status = DDD_FAILED;
  if (resolve && file->cache->resourceTexts) {
    // A reference that cannot be resolved is read as an inverted text.
    if (ddd_ReadResourceText(file, scratch, &result, &resultLength) != DDD_OK ||
        result == nullptr) {
      result = nullptr;
    } else {
      status = DDD_OK;
    }
  }
  if (result == nullptr) {
    resultLength = stored;
    status = ddd_DecodeInvertedText(file, scratch, &result, &resultLength);
  }
  ddd_ReleaseScratchBuffer(file, scratch);
  if (status == DDD_OK) {
    *text = result;
    *length = resultLength;
  }
  return status;
}

}  // namespace

TextCache* ddd_CreateTextCache() {
  auto* cache = static_cast<TextCache*>(GlobalAlloc(GPTR, sizeof(TextCache)));
  if (cache != nullptr) cache->resourceTexts = TRUE;
  return cache;
}

void ddd_FreeTextCache(TextCache* cache) {
  if (cache == nullptr) return;
  for (ScratchSlot& slot : cache->slots) {
    if (slot.buffer != nullptr) GlobalFree(slot.buffer);
  }
  if (cache->library != nullptr) FreeLibrary(cache->library);
  GlobalFree(cache);
}

bool ddd_IsPlainFileName(LPCWSTR name) {
  if (name == nullptr || name[0] == 0) return false;
  for (const WCHAR* p = name; *p != 0; ++p) {
    if (*p == u'\\' || *p == u'/' || *p == u':') return false;
    if (p[0] == u'.' && p[1] == u'.') return false;
  }
  return true;
}

BYTE* ddd_TakeScratchBuffer(DescriptionFile* file, DWORD bytes) {
  TextCache* cache = CacheOf(file);
  if (cache == nullptr) return nullptr;
  DWORD wanted = std::max(bytes, kDddScratchMinimum);
  for (ScratchSlot& slot : cache->slots) {
    if (slot.inUse) continue;
    if (slot.buffer != nullptr && slot.capacity < wanted) {
      GlobalFree(slot.buffer);
      slot.buffer = nullptr;
      slot.capacity = 0;
    }
    if (slot.buffer == nullptr) {
      slot.buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, wanted));
      if (slot.buffer == nullptr) continue;
      slot.capacity = wanted;
    }
    slot.inUse = TRUE;
    return slot.buffer;
  }
  return nullptr;
}

void ddd_ReleaseScratchBuffer(DescriptionFile* file, const BYTE* buffer) {
  TextCache* cache = CacheOf(file);
  if (cache == nullptr || buffer == nullptr) return;
  for (ScratchSlot& slot : cache->slots) {
    if (slot.buffer == buffer) slot.inUse = FALSE;
  }
}

WORD ddd_ReadText(DescriptionFile* file, LPWSTR* text, DWORD* length) {
  return ReadStoredText(file, text, length, true);
}

WORD ddd_ReadPlainText(DescriptionFile* file, LPWSTR* text, DWORD* length) {
  return ReadStoredText(file, text, length, false);
}

WORD ddd_DecodeInvertedText(DescriptionFile* file, BYTE* bytes, LPWSTR* text, DWORD* length) {
  (void)file;
  if (bytes == nullptr || text == nullptr || length == nullptr) return DDD_FAILED;
  DWORD stored = *length;
  for (DWORD i = 0; i < stored; ++i) bytes[i] = static_cast<BYTE>(~bytes[i]);
  // The terminator must lie within the stored bytes; a text without one is
  // damaged, not continued into whatever follows.
  if (stored == 0 || std::memchr(bytes, 0, stored) == nullptr) return DDD_FAILED;
  LPWSTR wide = utl_DupWide(CP_ACP, reinterpret_cast<const char*>(bytes), nullptr);
  if (wide == nullptr) return DDD_NO_MEMORY;
  DWORD chars = 0;
  while (wide[chars] != 0) ++chars;
  *text = wide;
  *length = (chars + 1) * sizeof(WCHAR);
  return DDD_OK;
}

WORD ddd_LoadResourceModule(DescriptionFile* file) {
  TextCache* cache = CacheOf(file);
  if (cache == nullptr) return DDD_FAILED;
  if (cache->library != nullptr) return DDD_OK;
  // Element 0 of item 35 of the model, read on a copy of the file object so
  // that the caller's cursor stays where it is.
  DescriptionFile model = file->owner != nullptr ? *file->owner : *file;
  LPWSTR name = nullptr;
  if (ddd_ReadAttributePlainString(&model, kLibraryItem, 0, &name) == DDD_OK) {
    cache->library = LoadLibraryAsData(name);
    GlobalFree(name);
  }
  if (cache->library != nullptr) return DDD_OK;
  cache->resourceTexts = FALSE;
  return DDD_FAILED;
}

WORD ddd_LoadForeignResourceText(LPCWSTR name, WORD identifier, LPWSTR* text, DWORD* length,
                                 DescriptionFile* file) {
  if (name == nullptr || text == nullptr || length == nullptr) return DDD_FAILED;
  HMODULE library = LoadLibraryAsData(name);
  if (library == nullptr) return DDD_FAILED;
  WORD status = CopyString(file, library, identifier, text, length);
  FreeLibrary(library);
  return status;
}

WORD ddd_ReadResourceText(DescriptionFile* file, const BYTE* bytes, LPWSTR* text, DWORD* length) {
  if (file == nullptr || bytes == nullptr || text == nullptr || length == nullptr)
    return DDD_FAILED;
  DWORD stored = *length;
  *text = nullptr;
  *length = 0;
  if (stored == 0 || bytes[stored - 1] != 0) return DDD_OK;  // not a reference
  if (stored <= 5) return DDD_FAILED;
  WORD library = static_cast<WORD>(bytes[stored - 5] | (bytes[stored - 4] << 8));
  WORD identifier = static_cast<WORD>(bytes[stored - 3] | (bytes[stored - 2] << 8));
  if (library == 0 || identifier == 0) return DDD_FAILED;
  if (library == 1) {
    if (ddd_LoadResourceModule(file) != DDD_OK) return DDD_FAILED;
    return CopyString(file, file->cache->library, identifier, text, length);
  }
  // Other libraries are named by the file that holds the text.
  DescriptionFile holder = *file;
  LPWSTR name = nullptr;
  if (ddd_ReadAttributePlainString(&holder, kLibraryItem, static_cast<WORD>(library - 1), &name) !=
      DDD_OK) {
    return DDD_FAILED;
  }
  WORD status = ddd_LoadForeignResourceText(name, identifier, text, length, file);
  GlobalFree(name);
  return status;
}
