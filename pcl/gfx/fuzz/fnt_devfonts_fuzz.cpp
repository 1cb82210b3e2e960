// A resident font's metric data comes from the description file and the
// Shift-JIS glyph set from the resource container: any bytes must either be
// refused or make a font block (IFIMETRICS, widths, kerning pairs, metric
// reader) without a read outside them.
#include "front/pdev.h"
#include "render/fnt_devfonts.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Exactly the caller's bytes, so that a read past them is caught.
  std::vector<BYTE> bytes(data, data + size);
  static Pdev* pdev = [] {
    auto* p = new Pdev();
    std::memcpy(p->leadingTag, kPdevTag, sizeof kPdevTag);
    std::memcpy(p->trailingTag, kPdevTag, sizeof kPdevTag);
    p->heap = HeapCreate(0, 0, 0);
    return p;
  }();
  if (DeviceFontBlock* block = fnt_BuildFontBlock(pdev, bytes.data(), static_cast<DWORD>(size))) {
    const IFIMETRICS* ifi = fnt_BlockIfi(block);
    volatile LONG sum = ifi->fwdAveCharWidth + ifi->cjThis;
    for (WORD code = 0; code < 300; ++code) sum = sum + fnt_GetCharWidth(&block->metrics, code);
    const auto* pairs = reinterpret_cast<const FD_KERNINGPAIR*>(reinterpret_cast<BYTE*>(block) +
                                                                block->kerningOffset);
    for (DWORD i = 0; block->kerningOffset != 0 && i <= block->kerningPairCount; ++i)
      sum = sum + pairs[i].fwdKern;
    HeapFree(pdev->heap, 0, block);
  }
  if (FD_GLYPHSET* set = fnt_CopyGlyphSetImage(bytes.data(), static_cast<ULONG>(size))) {
    volatile HGLYPH last = 0;
    for (ULONG r = 0; r < set->cRuns; ++r) {
      for (USHORT g = 0; g < set->awcrun[r].cGlyphs; ++g) last = set->awcrun[r].phg[g];
    }
    GlobalFree(set);
  }
  return 0;
}
