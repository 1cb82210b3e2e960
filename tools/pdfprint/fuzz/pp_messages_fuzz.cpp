// The command's reading of the lines the libraries write on the standard
// error: any bytes, one line or many, are told apart without reading past
// them.
#include "pp_messages.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (true) {
    const size_t end = text.find('\n');
    LibraryMessage kind{};
    bool ignored = false;
    pp_ClassifyLibraryLine(text.substr(0, end), &kind, &ignored);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}
