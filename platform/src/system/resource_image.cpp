#include "system/resource_image.h"

#include "platform_shared/resource_format.h"
#include "stores/file_object.h"

#include <platform/ascii.h>
#include <platform/win/errors.h>
#include <platform/win/module.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

namespace plat {
namespace {

// Little-endian reads that never leave `bytes`: a read out of range answers
// nullopt.
std::optional<std::uint16_t> ReadU16(std::span<const std::byte> bytes, std::uint64_t at) {
  if (at + 2 > bytes.size()) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[at]) |
                                    (std::to_integer<unsigned>(bytes[at + 1]) << 8));
}

std::optional<std::uint32_t> ReadU32(std::span<const std::byte> bytes, std::uint64_t at) {
  auto lo = ReadU16(bytes, at);
  auto hi = ReadU16(bytes, at + 2);
  if (!lo || !hi) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*lo) | (static_cast<std::uint32_t>(*hi) << 16);
}

// Key stored in an entry: a number, or a name read from the pool.
std::optional<ResourceKey> ReadKey(std::uint32_t raw, std::span<const std::byte> pool) {
  ResourceKey key;
  if ((raw & rsrc::kNameFlag) == 0) {
    if (raw > rsrc::kMaxId) {
      return std::nullopt;
    }
    key.id = static_cast<WORD>(raw);
    return key;
  }
  std::uint64_t at = raw & ~rsrc::kNameFlag;
  auto length = ReadU16(pool, at);
  if (!length || *length == 0) {
    return std::nullopt;
  }
  for (std::uint64_t i = 0; i < *length; ++i) {
    auto c = ReadU16(pool, at + 2 + 2 * i);
    if (!c || *c == 0) {
      return std::nullopt;
    }
    key.name.push_back(plat::AsciiUpper(static_cast<char16_t>(*c)));
  }
  return key;
}

// Blocks from this size on are mapped pages of their own.
constexpr std::size_t kMappedBytes = 256 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// The length mapped for a block of n bytes: whole pages, and from a huge
// page on, whole huge pages. Each small page costs the kernel (and a
// virtual machine's host) a fault and an entry of its own, which for the
// tail of a large block costs more than clearing the rest of a huge page.
std::size_t MappedLength(std::size_t n) {
  if (n >= kHugePage) return (n + kHugePage - 1) / kHugePage * kHugePage;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return (n + page - 1) / page * page;
}

// The order resource files list their entries in: by type, then name;
// numbers before names, numbers by value, names by their units.
bool KeyBefore(const ResourceKey& a, const ResourceKey& b) {
  if (a.IsName() != b.IsName()) {
    return !a.IsName();
  }
  return a.IsName() ? a.name < b.name : a.id < b.id;
}

bool EntryBefore(const ResourceEntry& a, const ResourceEntry& b) {
  if (a.type != b.type) {
    return KeyBefore(a.type, b.type);
  }
  return KeyBefore(a.name, b.name);
}

}  // namespace

std::byte* AllocateFileBytes(std::size_t n) {
  if (n < kMappedBytes) {
    return static_cast<std::byte*>(::operator new(n));
  }
  const std::size_t length = MappedLength(n);
  if (length < kHugePage) {
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) {
      throw std::bad_alloc();
    }
    return static_cast<std::byte*>(p);
  }
  // A block of a huge page or more starts on one and is asked for in huge
  // pages: one page-table entry and one clearing for each 2 MiB. A kernel
  // that cannot populate on advice fills them at their first touch, one
  // fault each.
  void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) {
    throw std::bad_alloc();
  }
  const auto at = reinterpret_cast<std::uintptr_t>(raw);
  const std::size_t head = (kHugePage - at % kHugePage) % kHugePage;
  auto* p = static_cast<std::byte*>(raw) + head;
  if (head != 0) ::munmap(raw, head);
  ::munmap(p + length, kHugePage - head);
  ::madvise(p, length, MADV_HUGEPAGE);
  ::madvise(p, length, MADV_POPULATE_WRITE);
  return p;
}

void FreeFileBytes(std::byte* p, std::size_t n) noexcept {
  if (n < kMappedBytes) {
    ::operator delete(p);
  } else {
    ::munmap(p, MappedLength(n));
  }
}

ResourceKey KeyOf(LPCWSTR id_or_name) {
  ResourceKey key;
  if (IS_INTRESOURCE(id_or_name)) {
    key.id = LOWORD(reinterpret_cast<ULONG_PTR>(id_or_name));
    return key;
  }
  for (const WCHAR* p = id_or_name; *p != 0; ++p) {
    key.name.push_back(plat::AsciiUpper(*p));
  }
  // "#123" names the number 123, as resource names do on the system.
  if (key.name.size() > 1 && key.name[0] == u'#') {
    std::uint32_t value = 0;
    bool digits = true;
    for (size_t i = 1; i < key.name.size() && digits; ++i) {
      digits = key.name[i] >= u'0' && key.name[i] <= u'9';
      value = value * 10 + (key.name[i] - u'0');
      digits = digits && value <= rsrc::kMaxId;
    }
    if (digits) {
      return ResourceKey{static_cast<WORD>(value), {}};
    }
  }
  return key;
}

bool ResourceImage::HasMagic(std::span<const std::byte> head) {
  return head.size() >= sizeof(rsrc::kMagic) &&
         std::memcmp(head.data(), rsrc::kMagic, sizeof(rsrc::kMagic)) == 0;
}

std::unique_ptr<ResourceImage> ResourceImage::Load(const std::filesystem::path& file,
                                                   DWORD* error) {
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // What the system refused is said as such: a file missing is one
    // thing, a process out of file handles another.
    *error = errno != 0 ? ErrorFromErrno(errno, file) : ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  // Read in blocks straight into the image's own buffer: a module's
  // resources run to megabytes and are loaded at every LoadLibrary.
  FileBytes bytes;
  std::error_code ec;
  const auto expected = std::filesystem::file_size(file, ec);
  constexpr size_t kBlock = 1 << 20;
  if (!ec && expected < (size_t{1} << 31)) {
    bytes.reserve(static_cast<size_t>(expected) + kBlock);
  }
  for (;;) {
    const size_t have = bytes.size();
    bytes.resize(have + kBlock);
    in.read(reinterpret_cast<char*>(bytes.data() + have), static_cast<std::streamsize>(kBlock));
    const auto got = static_cast<size_t>(in.gcount());
    bytes.resize(have + got);
    if (in.bad()) {
      *error = ERROR_READ_FAULT;
      return nullptr;
    }
    if (got < kBlock) {
      break;
    }
  }
  return Parse(std::move(bytes), error);
}

std::unique_ptr<ResourceImage> ResourceImage::Parse(FileBytes bytes, DWORD* error) {
  *error = ERROR_BAD_EXE_FORMAT;
  auto image = std::unique_ptr<ResourceImage>(new ResourceImage());
  image->bytes_ = std::move(bytes);
  std::span<const std::byte> all(image->bytes_);
  if (!HasMagic(all) || ReadU16(all, rsrc::kHeaderVersion) != rsrc::kVersion ||
      ReadU16(all, rsrc::kHeaderSizeField) != rsrc::kHeaderSize || all.size() < rsrc::kHeaderSize) {
    return nullptr;
  }
  auto count = ReadU32(all, rsrc::kHeaderEntryCount);
  auto table = ReadU32(all, rsrc::kHeaderEntryOffset);
  auto names_at = ReadU32(all, rsrc::kHeaderNamesOffset);
  auto names_size = ReadU32(all, rsrc::kHeaderNamesSize);
  if (!count || !table || !names_at || !names_size ||
      std::uint64_t{*table} + std::uint64_t{*count} * rsrc::kEntrySize > all.size() ||
      std::uint64_t{*names_at} + *names_size > all.size()) {
    return nullptr;
  }
  auto pool = all.subspan(*names_at, *names_size);
  image->entries_.reserve(*count);
  for (std::uint64_t i = 0; i < *count; ++i) {
    std::uint64_t at = *table + i * rsrc::kEntrySize;
    auto type = ReadKey(*ReadU32(all, at + rsrc::kEntryType), pool);
    auto name = ReadKey(*ReadU32(all, at + rsrc::kEntryName), pool);
    std::uint32_t offset = *ReadU32(all, at + rsrc::kEntryDataOffset);
    std::uint32_t size = *ReadU32(all, at + rsrc::kEntryDataSize);
    if (!type || !name || offset % rsrc::kDataAlign != 0 ||
        std::uint64_t{offset} + size > all.size()) {
      return nullptr;
    }
    image->entries_.push_back(
        ResourceEntry{std::move(*type), std::move(*name), all.subspan(offset, size)});
  }
  image->sorted_ = std::is_sorted(image->entries_.begin(), image->entries_.end(), EntryBefore);
  *error = ERROR_SUCCESS;
  return image;
}

const ResourceEntry* ResourceImage::Find(LPCWSTR type, LPCWSTR name, DWORD* error) const {
  ResourceKey type_key = KeyOf(type);
  ResourceKey name_key = KeyOf(name);
  if (sorted_) {
    // Entries of a key stand together, the first of them in the file first.
    const ResourceEntry wanted{std::move(type_key), std::move(name_key), {}};
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), wanted, EntryBefore);
    if (at != entries_.end() && at->type == wanted.type && at->name == wanted.name) {
      return &*at;
    }
    const bool type_seen = (at != entries_.end() && at->type == wanted.type) ||
                           (at != entries_.begin() && std::prev(at)->type == wanted.type);
    *error = type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
    return nullptr;
  }
  bool type_seen = false;
  for (const auto& entry : entries_) {
    if (entry.type != type_key) {
      continue;
    }
    type_seen = true;
    if (entry.name == name_key) {
      return &entry;
    }
  }
  *error = type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND;
  return nullptr;
}

std::optional<std::u16string_view> ResourceImage::String(UINT id) const {
  if (id > rsrc::kMaxId) {
    return std::nullopt;
  }
  DWORD error = ERROR_SUCCESS;
  const ResourceEntry* block = Find(MAKEINTRESOURCEW(rsrc::kStringType),
                                    MAKEINTRESOURCEW(id / rsrc::kStringsPerBlock + 1), &error);
  if (block == nullptr) {
    return std::nullopt;
  }
  std::uint64_t at = 0;
  for (UINT index = 0;; ++index) {
    auto length = ReadU16(block->data, at);
    if (!length || at + 2 + std::uint64_t{*length} * 2 > block->data.size()) {
      return std::nullopt;
    }
    if (index == id % rsrc::kStringsPerBlock) {
      if (*length == 0) {
        return std::nullopt;
      }
      // The block starts on an aligned offset and holds only 16-bit units.
      return std::u16string_view(reinterpret_cast<const char16_t*>(block->data.data() + at + 2),
                                 *length);
    }
    at += 2 + std::uint64_t{*length} * 2;
  }
}

bool ResourceImage::Owns(const ResourceEntry* entry) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const ResourceEntry& e) { return &e == entry; });
}

}  // namespace plat
