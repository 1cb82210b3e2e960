// Bits per pixel of the engine's bitmap formats (BMF_1BPP to BMF_32BPP);
// 0 for a format without pixels of a fixed depth (the compressed and
// passed-through ones) or one the engine does not know. Header only: the
// platform's engine and the graphics drivers look a format's depth up here.
#pragma once

#include <platform/win32.h>

namespace plat {

constexpr ULONG BitmapFormatBits(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

}  // namespace plat
