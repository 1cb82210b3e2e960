// Fuzzes the check the loader makes of a shared object's ELF headers before
// it maps the file: any bytes as a whole file, then the start of them as
// what was read of a longer file. The answer for a start of the file is the
// answer for the whole, or asks for more of it; given what it asks for, the
// answer is the one for the whole file. Each start is a copy of its
// own, so a read past it is a read past a block.
#include "../src/system/loader_elf.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using Verdict = plat::ElfImageCheck::Verdict;

void Require(bool holds) {
  if (!holds) std::abort();
}

// The answer reached from the first `length` bytes, giving more each time
// the check asks: at most twice (the ELF header, then the program headers),
// each time more than before and never more than the file holds.
Verdict FromStart(const std::uint8_t* data, std::size_t size, std::size_t length) {
  for (int round = 0; round < 3; ++round) {
    const std::vector<std::uint8_t> head(data, data + length);
    const plat::ElfImageCheck check = plat::CheckElfImage(head, size);
    if (check.verdict != Verdict::kReadMore) return check.verdict;
    Require(round < 2 && check.needed > length && check.needed <= size);
    length = static_cast<std::size_t>(check.needed);
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> whole(data, data + size);
  const Verdict verdict = plat::CheckElfImage(whole, size).verdict;
  Require(verdict != Verdict::kReadMore);
  // Starts of a few lengths: none, part of the ELF header, all of it, and
  // the page the loader reads first.
  for (std::size_t length : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{200},
                             std::size_t{4096}, size / 2}) {
    if (length <= size) Require(FromStart(data, size, length) == verdict);
  }
  // A head longer than the file holds is the file.
  std::vector<std::uint8_t> padded(whole);
  padded.resize(size + 16, 0xA5);
  Require(plat::CheckElfImage(padded, size).verdict == verdict);
  return 0;
}
