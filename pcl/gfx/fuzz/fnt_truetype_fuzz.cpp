// TrueType files come from applications and documents: any bytes must
// parse, give glyphs and build headers and characters without a read
// outside the file.
#include "render/fnt_truetype.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> file(data, data + size);
  static const WCHAR kFace[] = u"Seed Face";
  TrueTypeTableList list;
  if (txt_ParseTrueTypeFile(file.data(), static_cast<DWORD>(file.size()), kFace, &list) != 0) {
    return 0;
  }
  std::vector<BYTE> out;
  txt_BuildTrueTypeSegment(&list, txt_HeaderTags(false), 1024, out);
  txt_BuildTrueTypeSegment(&list, txt_HeaderTags(true), 1024, out);
  const WORD glyphs = list.numGlyphs < 64 ? list.numGlyphs : 64;
  for (WORD g = 0; g <= glyphs; ++g) {
    DWORD length = 0;
    const BYTE* outline = nullptr;
    BOOL composite = FALSE;
    if (txt_GetGlyphData(g, &list, &length, &outline, &composite) == 0 && composite) {
      txt_ForEachComponent({outline, length}, nullptr, nullptr);
    }
    txt_BuildTrueTypeChar(g, &list, g % 2 == 0, out);
  }
  return 0;
}
