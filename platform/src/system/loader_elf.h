// The check the loader makes of a shared object before it maps it: that the
// file holds every byte its ELF headers place in it. It reads bytes only
// (no mapping, no dlopen), so any bytes at all can be put through it.
#pragma once

#include <cstdint>
#include <span>

namespace plat {

struct ElfImageCheck {
  enum class Verdict {
    kWhole,     // the file holds all its headers place in it
    kDamaged,   // not a 64-bit ELF file of this machine's byte order, or cut short
    kReadMore,  // the headers lie past the bytes given: give the first `needed`
  };
  Verdict verdict = Verdict::kDamaged;
  std::uint64_t needed = 0;
};

// Checks the ELF headers of a file of `file_size` bytes, of which `head`
// holds the first ones (all of them, or as many as were read). The program
// headers, every segment with bytes in the file and the section header
// table must lie within the file; offsets and sizes that overflow do not.
// When the program headers lie past the end of `head` but within the file,
// the answer is kReadMore with the length of the start of the file to give
// instead; `needed` never exceeds `file_size`.
ElfImageCheck CheckElfImage(std::span<const std::uint8_t> head, std::uint64_t file_size);

}  // namespace plat
