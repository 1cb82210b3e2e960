// JPEG pass-through parts for the escape tests: a small JPEG file made by
// cjpeg, and the block of one part of it as an application hands it in.
#pragma once

#include <platform/win32.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace esctest {

// A JPEG file made by cjpeg from a small generated picture, in `folder`.
std::vector<BYTE> MakeJpeg(const std::filesystem::path& folder, int width, int height, bool gray);

// The block of one part: head (40 bytes), image record at 40, bitmap
// header at 72, clip rectangle at 112 (when given), the part's bytes at
// 120. Tests change single fields to make it lie.
struct PartBlock {
  std::vector<BYTE> bytes;

  template <typename T>
  void Put(size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
  }
};

// A part placed at (300, 400), 640 x 480 device pixels; its clip, when
// asked for, is (10, 20) to (1000, 900).
struct PartLayout {
  DWORD total;
  DWORD position;
  WORD id = 0;
  WORD rotation = 0;
  WORD width = 64, height = 48;
  bool clip = false;
};

PartBlock MakePart(const std::vector<BYTE>& data, const PartLayout& s);

}  // namespace esctest
