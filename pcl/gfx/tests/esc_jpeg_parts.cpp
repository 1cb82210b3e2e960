/*
 * Makes the input of the JPEG escape tests. MakeJpeg writes a generated picture as a PGM or PPM
 * file, has cjpeg compress it and returns the file's bytes. MakePart then wraps a run of such
 * bytes in the fixed 120-byte layout, which a test can alter through Put.
 */
#include "esc_jpeg_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace esctest {

// A JPEG file made by cjpeg from a small generated picture.
std::vector<BYTE> MakeJpeg(const std::filesystem::path& folder, int width, int height, bool gray) {
  std::filesystem::create_directories(folder);
  const auto ppm = folder / (gray ? "in.pgm" : "in.ppm");
  const auto jpg = folder / (gray ? "out_gray.jpg" : "out.jpg");
  {
    // The inner scope closes the stream, so the whole picture is on disk before cjpeg opens it.
    std::ofstream out(ppm, std::ios::binary);
    out << (gray ? "P5\n" : "P6\n") << width << " " << height << "\n255\n";
    // A fixed seed gives the same picture on each run; the unsigned arithmetic wraps without harm.
    unsigned seed = 12345;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < (gray ? 1 : 3); ++c) {
          // A gradient with noise of 0 to 63 added from the generator's top byte.
          seed = seed * 1103515245u + 12345u;
          out.put(static_cast<char>((x * 3 + y * (c + 1) + (seed >> 24) % 64) & 0xFF));
        }
      }
    }
  }
  const std::string command =
      "cjpeg -quality 95 -outfile '" + jpg.string() + "' '" + ppm.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(jpg, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

PartBlock MakePart(const std::vector<BYTE>& data, const PartLayout& s) {
  PartBlock b{std::vector<BYTE>(120 + data.size(), 0)};
  // The block's own size, fixed part included: 1000 bytes of data give 1120.
  b.Put<DWORD>(0, static_cast<DWORD>(b.bytes.size()));
  b.Put<DWORD>(8, 40);
  b.Put<DWORD>(12, s.total);
  b.Put<DWORD>(16, s.position);
  b.Put<DWORD>(20, static_cast<DWORD>(data.size()));
  b.Put<WORD>(24, s.id);
  b.Put<WORD>(26, s.rotation);
  // Offset of the clip rectangle, with 0 saying that there is none.
  b.Put<DWORD>(36, s.clip ? 112 : 0);
  b.Put<SHORT>(40 + 4, 300);
  b.Put<SHORT>(40 + 6, 400);
  b.Put<WORD>(40 + 8, 640);
  b.Put<WORD>(40 + 10, 480);
  b.Put<WORD>(40 + 16, s.width);
  b.Put<WORD>(40 + 18, s.height);
  b.Put<DWORD>(40 + 20, 120);
  b.Put<DWORD>(40 + 24, 72);
  b.Put<DWORD>(40 + 28, 0x00CC0020);
  // The 40-byte header ends at 112, which leaves eight bytes for the clip before the data at 120.
  b.Put<DWORD>(72, 40);
  b.Put<LONG>(72 + 4, s.width);
  b.Put<LONG>(72 + 8, s.height);
  b.Put<DWORD>(72 + 16, 4);
  if (s.clip) {
    b.Put<SHORT>(112, 10);
    b.Put<SHORT>(114, 20);
    b.Put<SHORT>(116, 1000);
    b.Put<SHORT>(118, 900);
  }
  std::copy(data.begin(), data.end(), b.bytes.begin() + 120);
  return b;
}

}  // namespace esctest
