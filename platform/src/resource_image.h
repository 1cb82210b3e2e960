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
#include <vector>

namespace plat {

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
  static std::unique_ptr<ResourceImage> Parse(std::vector<std::byte> bytes, DWORD* error);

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

  std::vector<std::byte> bytes_;
  std::vector<ResourceEntry> entries_;
};

// Key for a MAKEINTRESOURCEW number or a name given by a caller.
ResourceKey KeyOf(LPCWSTR id_or_name);

}  // namespace plat
