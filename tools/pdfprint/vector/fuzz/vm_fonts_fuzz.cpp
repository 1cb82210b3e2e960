// Fonts embedded in PDFs are the document's: any bytes must be renamed,
// rebuilt or refused without a read outside them; so must any font name be
// read for the printer's face it names.
#include "../vm_fonts.h"
#include "../vm_resident.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> file(data, data + size);
  vm_NameTrueType(file, "Fuzz-1-0");
  static const std::vector<std::string> names = {"", "A", "B", ".notdef", "space", "a"};
  vm_TrueTypeFromOutlines(file, names, "Fuzz-2-0");
  vm_TrueTypeFromGlyphs(file, {0, 1, 2, 5, 70000}, "Fuzz-3-0");
  vm_TrueTypeFromGlyphs(file, {}, "Fuzz-4-0");
  vm_ResidentFace(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
