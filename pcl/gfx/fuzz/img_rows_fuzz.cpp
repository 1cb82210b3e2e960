// Bitmaps come from applications: any size, depth, orientation, source
// area, colour table and flags must be read without a read outside the
// bitmap, with or without reduction, and the rows turned when they can be.
#include "render/img.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  // Past the end it gives 0, so a short input still sets every parameter and the same bytes replay
  // the same run.
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Span 80 gives -20 to 59 and span 24 gives -6 to 17, so an area can be empty, negative or reach
  // past a bitmap of at most 64 by 16.
  int Signed(int span) { return static_cast<int>(Byte()) % span - span / 4; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const ULONG format = kFormats[in.Byte() % 6];
  const LONG width = 1 + in.Byte() % 64, height = 1 + in.Byte() % 16;
  const bool topDown = in.Byte() & 1;
  // Braced initialisers run left to right, which fixes the input byte that x and y each take.
  POINTL point{in.Signed(80), in.Signed(24)};
  SIZEL area{in.Signed(80), in.Signed(24)};
  const DWORD flags = in.Byte() & 3;
  const int maskMode = in.Byte() & 1;
  const std::uint8_t xlateKind = in.Byte() % 3;
  const DWORD outWidth = 1 + in.Byte() % 64, outHeight = 1 + in.Byte() % 16;

  HBITMAP bitmap =
      EngCreateBitmap(SIZEL{width, height}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr);
  if (!bitmap) return 0;
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  if (so) {
    auto* bits = static_cast<std::uint8_t*>(so->pvBits);
    // The pixels draw on the input before the table does: a 64 by 16 bitmap at 32 bits takes 4096
    // bytes, and an input that ends there leaves a table of one zero entry.
    for (ULONG i = 0; bits && i < so->cjBits; ++i) bits[i] = in.Byte();
    // The table has 1 to 256 entries, so 8-bit pixels can hold indexes beyond its end.
    std::vector<ULONG> table(1 + in.Byte());
    for (ULONG& c : table) c = static_cast<ULONG>(in.Byte()) * 0x010101u;
    XLATEOBJ xlate{0,
                   static_cast<FLONG>(xlateKind == 1 ? XO_TRIVIAL : XO_TABLE),
                   PAL_INDEXED,
                   PAL_BGR,
                   static_cast<ULONG>(table.size()),
                   table.data()};
    XLATEOBJ* xo = xlateKind == 0 ? nullptr : &xlate;

    DWORD bytes = 0;
    if (BYTE* rows = img_ExtractRows(so, &area, &point, xo, maskMode, nullptr, flags, &bytes)) {
      ImgRotateBuffer* turn = img_NewRotateBuffer();
      // Masks turn at 1 bit, formats of up to 8 bits at their own depth, and deeper ones at 24.
      const int outBits = maskMode ? 1 : img_FormatBits(format) <= 8 ? img_FormatBits(format) : 24;
      BYTE* turned = nullptr;
      // The height check also guards the division that derives the row length from the byte count.
      if (turn && area.cy > 0) {
        img_Rotate90(turn, static_cast<DWORD>(area.cx), static_cast<DWORD>(area.cy),
                     bytes / static_cast<DWORD>(area.cy), outBits, rows, 1 + in.Byte() % 4,
                     &turned);
      }
      img_FreeRotateBuffer(turn);
      GlobalFree(rows);
    }
    BRUSHOBJ brush{0, nullptr, 0};
    img_IsBlackAndWhite(so, &area, &point, xo, &brush, 2, 0xB8);

    ImgReduceRecord reduce{};
    reduce.reducer = img_ReduceCreate();
    // The area must be positive before the casts to DWORD, where -1 would become 4294967295.
    if (reduce.reducer && img_ReduceConfigure(reduce.reducer, 1, 600, 600, 300) && area.cx > 0 &&
        area.cy > 0 &&
        img_ReduceInit(reduce.reducer, static_cast<DWORD>(area.cx), static_cast<DWORD>(area.cy),
                       outWidth, outHeight)) {
      reduce.active = 1;
      reduce.outputWidth = outWidth;
      reduce.outputHeight = outHeight;
      if (BYTE* rows = img_ExtractRows(so, &area, &point, xo, 0, &reduce, flags, &bytes))
        GlobalFree(rows);
    }
    img_ReduceFree(reduce.reducer);
    EngUnlockSurface(so);
  }
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  return 0;
}
