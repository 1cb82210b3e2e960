// A compiled resource file read into memory and checked once, so that
// lookups can hand out pointers into it.
#pragma once

#include <platform/win/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace plat {

// Allocates the bytes of a resource file: a large block comes as fresh
// pages handed over all at once (MAP_POPULATE), not one page fault at a
// time as a read first touches them, in whole huge pages from a huge
// page's size on; neither kind is cleared before the file is read over it
// (resize leaves new bytes as they are).
std::byte* AllocateFileBytes(std::size_t n);
void FreeFileBytes(std::byte* p, std::size_t n) noexcept;

template <class T>
struct FileBytesAllocator {
  static_assert(std::is_same_v<T, std::byte>);
  using value_type = T;
  FileBytesAllocator() = default;
  template <class U>
  FileBytesAllocator(const FileBytesAllocator<U>&) {}
  T* allocate(std::size_t n) { return AllocateFileBytes(n); }
  void deallocate(T* p, std::size_t n) noexcept { FreeFileBytes(p, n); }
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const FileBytesAllocator<U>&) const {
    return true;
  }
};
using FileBytes = std::vector<std::byte, FileBytesAllocator<std::byte>>;

// Type or name of a resource: a number, or a name kept in upper case with
// its NUL (so it can be handed to callers as a string).
struct ResourceKey {
  WORD id = 0;
  std::u16string name;  // empty for a numeric key
  bool IsName() const { return !name.empty(); }
  bool operator==(const ResourceKey&) const = default;
};

struct ResourceEntry {
  ResourceKey type;
  ResourceKey name;
  std::span<const std::byte> data;
};

class ResourceImage {
 public:
  ResourceImage(const ResourceImage&) = delete;
  ResourceImage& operator=(const ResourceImage&) = delete;

  // Reads and checks a resource file. Null with ERROR_FILE_NOT_FOUND when it
  // cannot be read, ERROR_BAD_EXE_FORMAT when it is short or damaged.
  static std::unique_ptr<ResourceImage> Load(const std::filesystem::path& file, DWORD* error);
  // The same check on bytes already in memory.
  static std::unique_ptr<ResourceImage> Parse(FileBytes bytes, DWORD* error);

  // True when the bytes start like a resource file.
  static bool HasMagic(std::span<const std::byte> head);

  // The entry of `type` and `name` (MAKEINTRESOURCEW numbers or names), or
  // null with ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND.
  const ResourceEntry* Find(LPCWSTR type, LPCWSTR name, DWORD* error) const;

  // Text of string `id`; nullopt when it is missing or its block is damaged.
  std::optional<std::u16string_view> String(UINT id) const;

  const std::vector<ResourceEntry>& Entries() const { return entries_; }
  std::span<const std::byte> Bytes() const { return bytes_; }
  bool Owns(const ResourceEntry* entry) const;

 private:
  ResourceImage() = default;

  FileBytes bytes_;
  std::vector<ResourceEntry> entries_;
  // Whether the entries stand in the order files list them (then found by
  // halves; a file in another order is searched through).
  bool sorted_ = false;
};

// Key for a MAKEINTRESOURCEW number or a name given by a caller.
ResourceKey KeyOf(LPCWSTR id_or_name);

}  // namespace plat
