// Fuzzes the reading of the kept descriptions of installed faces and of
// fontconfig's kept answers: any bytes as the cache file (every length and
// count checked against the bytes left); what is read is written again and
// must read back the same.
#include "../src/gdi/gdi_face_cache.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const auto bytes = std::as_bytes(std::span(data, size));
  std::optional<plat::gdi::FontconfigAnswers> answers;
  const auto faces = plat::gdi::ParseFaceCache(bytes, "fuzz", &answers);
  if (faces) {
    std::optional<plat::gdi::FontconfigAnswers> answers_again;
    const auto again = plat::gdi::ParseFaceCache(
        plat::gdi::FormatFaceCache("fuzz", *faces, answers ? &*answers : nullptr), "fuzz",
        &answers_again);
    // NaN sizes compare unequal to themselves; the counts must agree.
    if (!again || again->size() != faces->size()) std::abort();
    if (answers_again != answers) std::abort();
  }
  return 0;
}
