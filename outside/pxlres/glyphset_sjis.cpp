// Writes the glyph-set resource of pxlres: the Shift-JIS glyph set of the
// printer's Japanese resident fonts, every character of code page 932 with
// its Shift-JIS code as the glyph handle. The file is an FD_GLYPHSET image:
// the header and its runs (handle pointers left zero), then each run's
// 32-bit handles in run order; the graphics library points the runs at
// their handles when it copies the image.
//   pxlres_glyphset <out.bin>
#include <platform/win32.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pxlres_glyphset <out.bin>\n");
    return 2;
  }
  FD_GLYPHSET* set = EngComputeGlyphSet(932, 0, 0x10000);
  if (set == nullptr) {
    std::fprintf(stderr, "pxlres_glyphset: code page 932 is not available\n");
    return 1;
  }
  const size_t header = offsetof(FD_GLYPHSET, awcrun) + set->cRuns * sizeof(WCRUN);
  std::vector<unsigned char> image(header);
  std::memcpy(image.data(), set, header);
  auto* runs = reinterpret_cast<WCRUN*>(image.data() + offsetof(FD_GLYPHSET, awcrun));
  for (ULONG r = 0; r < set->cRuns; ++r) runs[r].phg = nullptr;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const auto* handles = reinterpret_cast<const unsigned char*>(set->awcrun[r].phg);
    image.insert(image.end(), handles, handles + set->awcrun[r].cGlyphs * sizeof(HGLYPH));
  }
  reinterpret_cast<FD_GLYPHSET*>(image.data())->cjThis = static_cast<ULONG>(image.size());
  EngFreeMem(set);
  // Beside the target and renamed, so that a failed run leaves no half file.
  const std::filesystem::path out(argv[1]);
  const std::filesystem::path part = out.string() + ".part";
  {
    std::ofstream file(part, std::ios::binary);
    file.write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    if (!file) {
      std::fprintf(stderr, "pxlres_glyphset: cannot write %s\n", part.c_str());
      return 1;
    }
  }
  std::filesystem::rename(part, out);
  return 0;
}
