// The resource functions over the resources of loaded modules.
#include "stores/file_ansi.h"
#include "system/loader.h"
#include "system/resource_image.h"

#include <platform/win/errors.h>
#include <platform/win/resource.h>

#include <algorithm>
#include <string>

namespace {

template <typename T>
T Fail(DWORD error, T answer) {
  SetLastError(error);
  return answer;
}

// The resources of `module`, or null with the last error set.
const plat::ResourceImage* ResourcesOf(HMODULE module) {
  DWORD error = ERROR_SUCCESS;
  const plat::ResourceImage* image = plat::ModuleResources(module, &error);
  if (image == nullptr) {
    SetLastError(error);
  }
  return image;
}

// The entry behind a resource handle, checked against the module's own
// table so that a stray handle is never read.
const plat::ResourceEntry* EntryOf(HMODULE module, HRSRC resource) {
  const plat::ResourceImage* image = ResourcesOf(module);
  if (image == nullptr) {
    return nullptr;
  }
  // The cast alone reads nothing. Owns compares this address with that of the table's entries one
  // by one, so the cost of a check grows with the number of resources.
  auto* entry = reinterpret_cast<const plat::ResourceEntry*>(resource);
  if (resource == nullptr || !image->Owns(entry)) {
    return Fail<const plat::ResourceEntry*>(ERROR_INVALID_HANDLE, nullptr);
  }
  return entry;
}

}  // namespace

// With size 0, buffer is really the address of a pointer: it receives the place of the text inside
// the module's resources, and the answer is its length. That text is not copied, so callers must
// go by the length and not expect a NUL.
int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  if (buffer == nullptr || size < 0) {
    return Fail<int>(ERROR_INVALID_PARAMETER, 0);
  }
  const plat::ResourceImage* image = ResourcesOf(instance);
  std::optional<std::u16string_view> text;
  // Without an image ResourcesOf has already set the error. The code goes on either way, so that
  // the caller's output becomes a null pointer or an empty string.
  if (image != nullptr) {
    text = image->String(id);
    if (!text) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    }
  }
  if (size == 0) {
    *reinterpret_cast<LPCWSTR*>(buffer) = text ? text->data() : nullptr;
    return text ? static_cast<int>(text->size()) : 0;
  }
  // Size is at least 1 here, so the subtraction cannot wrap. A text of 5 units with size 4 gives 3
  // units and a NUL, and answers 3.
  size_t copied = text ? std::min<size_t>(text->size(), static_cast<size_t>(size) - 1) : 0;
  if (text) {
    std::copy_n(text->data(), copied, buffer);
  }
  buffer[copied] = 0;
  return static_cast<int>(copied);
}

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) {
    return Fail<int>(ERROR_INVALID_PARAMETER, 0);
  }
  const WCHAR* text = nullptr;
  // Size 0 asks for the pointer form, which hands over the whole text without a length limit. For
  // a missing string length is 0, the loop is skipped and the buffer gets an empty string.
  int length = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  // Converted a character at a time so that a cut never splits one.
  std::string out;
  for (int i = 0; i < length;) {
    // A high surrogate is converted together with the unit after it: D83D DE00 is one character
    // and would be lost if each half were converted alone.
    int units = (i + 1 < length && text[i] >= 0xD800 && text[i] <= 0xDBFF) ? 2 : 1;
    std::string next = plat::WideToAnsi(std::u16string_view(text + i, static_cast<size_t>(units)));
    // One byte is kept for the NUL. With size 4 and 2 bytes written, a 2-byte character would make
    // 4, more than the 3 allowed, so the text ends before it.
    if (out.size() + next.size() > static_cast<size_t>(size) - 1) {
      break;
    }
    out += next;
    i += units;
  }
  std::copy(out.begin(), out.end(), buffer);
  buffer[out.size()] = '\0';
  return static_cast<int>(out.size());
}

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  // Name and type change places here: FindResourceExW takes the type first.
  return FindResourceExW(module, type, name, 0);
}

HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD /*language*/) {
  if (type == nullptr || name == nullptr) {
    return Fail<HRSRC>(ERROR_INVALID_PARAMETER, nullptr);
  }
  const plat::ResourceImage* image = ResourcesOf(module);
  if (image == nullptr) {
    return nullptr;
  }
  DWORD error = ERROR_SUCCESS;
  const plat::ResourceEntry* entry = image->Find(type, name, &error);
  if (entry == nullptr) {
    return Fail<HRSRC>(error, nullptr);
  }
  // The handle is the entry itself; the module's table keeps it alive.
  return reinterpret_cast<HRSRC>(const_cast<plat::ResourceEntry*>(entry));
}

// Nothing is copied: the handle is the address of the bytes in the module's image. That is why
// LockResource can answer it unchanged and FreeResource has nothing to release. The bytes are
// shared by all callers, and the cast only fits the handle type.
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
  const plat::ResourceEntry* entry = EntryOf(module, resource);
  if (entry == nullptr) {
    return nullptr;
  }
  // An empty resource still answers a handle: it is found, it has no bytes.
  static const std::byte kEmpty[1] = {};
  const std::byte* data = entry->data.empty() ? kEmpty : entry->data.data();
  return const_cast<std::byte*>(data);
}

LPVOID WINAPI LockResource(HGLOBAL data) { return data; }

// 0 stands for a failed lookup as well as for an empty resource; only the failure sets the last
// error.
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
  const plat::ResourceEntry* entry = EntryOf(module, resource);
  return entry == nullptr ? 0 : static_cast<DWORD>(entry->data.size());
}

// FALSE is this function's answer for success.
BOOL WINAPI FreeResource(HGLOBAL /*data*/) { return FALSE; }

BOOL WINAPI EnumResourceNamesW(HMODULE module, LPCWSTR type, ENUMRESNAMEPROCW callback,
                               LONG_PTR param) {
  if (type == nullptr || callback == nullptr) {
    return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  }
  const plat::ResourceImage* image = ResourcesOf(module);
  if (image == nullptr) {
    return FALSE;
  }
  // KeyOf brings the caller's type into the form the entries use: letters in upper case, and "#10"
  // as the number 10.
  plat::ResourceKey wanted = plat::KeyOf(type);
  bool any = false;
  for (const auto& entry : image->Entries()) {
    if (entry.type != wanted) {
      continue;
    }
    any = true;
    // A named entry passes a pointer to its own string, which the callback must not write to. A
    // numbered one passes the number as a pointer, to be tested with IS_INTRESOURCE before it is
    // read.
    LPWSTR name = entry.name.IsName() ? const_cast<LPWSTR>(entry.name.name.c_str())
                                      : MAKEINTRESOURCEW(entry.name.id);
    if (callback(module, type, name, param) == FALSE) {
      return Fail<BOOL>(ERROR_RESOURCE_ENUM_USER_STOP, FALSE);
    }
  }
  if (!any) {
    return Fail<BOOL>(ERROR_RESOURCE_TYPE_NOT_FOUND, FALSE);
  }
  return TRUE;
}
