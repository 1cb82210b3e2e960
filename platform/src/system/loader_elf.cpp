#include "system/loader_elf.h"

#include <elf.h>

#include <bit>
#include <cstring>

namespace plat {
namespace {

constexpr std::uint8_t kHostByteOrder =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// Whether [offset, offset + count x entry) lies within `size` bytes,
// without overflowing.
bool Within(std::uint64_t size, std::uint64_t offset, std::uint64_t count, std::uint64_t entry) {
  if (offset > size) return false;
  return entry == 0 || count <= (size - offset) / entry;
}

template <typename Record>
Record ReadAt(std::span<const std::uint8_t> head, std::uint64_t offset) {
  Record record;
  std::memcpy(&record, head.data() + offset, sizeof record);
  return record;
}

}  // namespace

ElfImageCheck CheckElfImage(std::span<const std::uint8_t> head, std::uint64_t file_size) {
  using Verdict = ElfImageCheck::Verdict;
  const ElfImageCheck damaged{Verdict::kDamaged, 0};
  // `head` is the start of the file: never more of it than the file holds.
  if (head.size() > file_size) head = head.first(static_cast<std::size_t>(file_size));
  if (file_size < sizeof(Elf64_Ehdr)) return damaged;
  if (head.size() < sizeof(Elf64_Ehdr)) return {Verdict::kReadMore, sizeof(Elf64_Ehdr)};
  const auto header = ReadAt<Elf64_Ehdr>(head, 0);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != kHostByteOrder) {
    return damaged;
  }
  if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
      !Within(file_size, header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr))) {
    return damaged;
  }
  // A table of section headers is optional; where there is one, its entries
  // are whole records. More sections than the header can count are counted
  // in the size of the first entry: at least that one is in the file.
  if (header.e_shoff != 0) {
    if (header.e_shentsize != sizeof(Elf64_Shdr)) return damaged;
    const std::uint64_t sections = header.e_shnum != 0 ? header.e_shnum : 1;
    if (!Within(file_size, header.e_shoff, sections, sizeof(Elf64_Shdr))) return damaged;
  }
  // Both lie within the file (checked above): no sum below overflows.
  const std::uint64_t table_end =
      header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  if (table_end > head.size()) return {Verdict::kReadMore, table_end};
  for (std::uint64_t at = header.e_phoff; at < table_end; at += sizeof(Elf64_Phdr)) {
    const auto segment = ReadAt<Elf64_Phdr>(head, at);
    if (segment.p_filesz != 0 && !Within(file_size, segment.p_offset, segment.p_filesz, 1)) {
      return damaged;
    }
  }
  return {Verdict::kWhole, 0};
}

}  // namespace plat
