// File version information: a module file's version resource, and values
// found inside a copy of it by path. Every length in the block is checked
// against its parent before anything is read.
#include <platform/ascii.h>
#include <platform/win/errors.h>
#include <platform/win/module.h>
#include <platform/win/resource.h>
#include <platform/win/version.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kHeader = 6;  // wLength, wValueLength, wType
constexpr WORD kBinary = 0;
constexpr WORD kText = 1;

size_t Align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

WORD Word(const BYTE* base, size_t at) { return static_cast<WORD>(base[at] | base[at + 1] << 8); }

// One block of the resource, at `start` (from the start of the resource)
// and inside `limit`.
struct Block {
  size_t start = 0, end = 0;
  WORD value_length = 0;
  WORD type = 0;
  size_t key_at = 0, key_length = 0;  // characters, without the NUL
  size_t value_at = 0, value_bytes = 0;
  size_t children_at = 0;
};

bool ReadBlock(const BYTE* base, size_t start, size_t limit, Block* block) {
  if (start + kHeader > limit) return false;
  const size_t length = Word(base, start);
  if (length < kHeader || start + length > limit) return false;
  block->start = start;
  block->end = start + length;
  block->value_length = Word(base, start + 2);
  block->type = Word(base, start + 4);
  if (block->type != kBinary && block->type != kText) return false;  // damaged
  block->key_at = start + kHeader;
  size_t at = block->key_at;
  while (at + 2 <= block->end && Word(base, at) != 0) at += 2;
  if (at + 2 > block->end) return false;  // the key has no NUL
  block->key_length = (at - block->key_at) / 2;
  block->value_at = Align4(at + 2);
  block->value_bytes =
      block->type == kText ? size_t{block->value_length} * 2 : size_t{block->value_length};
  if (block->value_bytes > 0 && block->value_at + block->value_bytes > block->end) return false;
  block->children_at = std::min(Align4(block->value_at + block->value_bytes), block->end);
  return true;
}

bool KeyIs(const BYTE* base, const Block& block, const std::u16string& name) {
  if (block.key_length != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (plat::AsciiUpper(static_cast<char16_t>(Word(base, block.key_at + 2 * i))) !=
        plat::AsciiUpper(name[i]))
      return false;
  return true;
}

// The child of `parent` named `name`; false when there is none or a child
// before it is damaged.
bool FindChild(const BYTE* base, const Block& parent, const std::u16string& name, Block* found) {
  for (size_t at = parent.children_at; at + kHeader <= parent.end;) {
    Block child;
    if (!ReadBlock(base, at, parent.end, &child)) return false;
    if (KeyIs(base, child, name)) {
      *found = child;
      return true;
    }
    at = Align4(child.end);
  }
  return false;
}

// The version resource of a module file, loaded as data; the module is
// held for as long as the bytes are read.
class VersionResource {
 public:
  explicit VersionResource(LPCWSTR file_name) {
    if (file_name == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return;
    }
    module_ = LoadLibraryExW(file_name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module_ == nullptr) {
      // To the version functions a file is a file, not a module.
      if (GetLastError() == ERROR_MOD_NOT_FOUND) SetLastError(ERROR_FILE_NOT_FOUND);
      return;
    }
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    if (found == nullptr) return;
    size_ = SizeofResource(module_, found);
    data_ = static_cast<const BYTE*>(LockResource(LoadResource(module_, found)));
    if (data_ == nullptr || size_ < kHeader) {
      data_ = nullptr;
      SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    }
  }
  ~VersionResource() {
    if (module_ == nullptr) return;
    const DWORD error = GetLastError();
    FreeLibrary(module_);
    SetLastError(error);
  }
  VersionResource(const VersionResource&) = delete;
  VersionResource& operator=(const VersionResource&) = delete;

  const BYTE* Data() const { return data_; }
  DWORD Size() const { return size_; }

 private:
  HMODULE module_ = nullptr;
  const BYTE* data_ = nullptr;
  DWORD size_ = 0;
};

}  // namespace

DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR file_name, LPDWORD handle) {
  if (handle != nullptr) *handle = 0;
  VersionResource resource(file_name);
  return resource.Data() != nullptr ? resource.Size() : 0;
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR file_name, DWORD, DWORD size, LPVOID data) {
  if (data == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  VersionResource resource(file_name);
  if (resource.Data() == nullptr) return FALSE;
  const DWORD copied = std::min(size, resource.Size());
  std::memcpy(data, resource.Data(), copied);
  // The root's length never claims more than the copy holds.
  if (copied >= 2) {
    auto* out = static_cast<BYTE*>(data);
    const WORD held = static_cast<WORD>(std::min<DWORD>(Word(out, 0), copied));
    out[0] = static_cast<BYTE>(held);
    out[1] = static_cast<BYTE>(held >> 8);
  }
  return TRUE;
}

BOOL WINAPI VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, PUINT length) {
  if (buffer != nullptr) *buffer = nullptr;
  if (length != nullptr) *length = 0;
  if (block == nullptr || sub_block == nullptr || buffer == nullptr || length == nullptr)
    return FALSE;
  const auto* base = static_cast<const BYTE*>(block);
  Block node;
  if (!ReadBlock(base, 0, Word(base, 0), &node) || !KeyIs(base, node, u"VS_VERSION_INFO"))
    return FALSE;
  // Each name between backslashes is a child of the block before it.
  // Callers read a string table's values as text, so there a value of
  // another type is a damaged block, not an answer.
  bool in_strings = false;
  for (const char16_t* p = sub_block; *p != 0;) {
    if (*p == u'\\') {
      ++p;
      continue;
    }
    std::u16string name;
    while (*p != 0 && *p != u'\\') name.push_back(*p++);
    Block child;
    if (!FindChild(base, node, name, &child)) return FALSE;
    if (node.start == 0 && KeyIs(base, child, u"StringFileInfo")) in_strings = true;
    node = child;
  }
  if (in_strings && node.type != kText) return FALSE;
  *buffer = const_cast<BYTE*>(base + node.value_at);
  *length = node.value_length;
  return TRUE;
}
