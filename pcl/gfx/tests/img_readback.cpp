/*
 * Walks a job's tokens once, in order, and turns each image into plain RGB pixels. Operators that
 * set the cursor, rotation, ROP or colour space update local state, and BeginImage copies that
 * state into a new Image. Each ReadImage block is then decoded by its compress mode into rows of
 * padded length, and the padding is stripped as the rows are collected. EndImage checks the
 * collected size and maps the samples to colours. A failure is written to the image's error text
 * and the walk goes on.
 */
#include "img_readback.h"

#include "pxl_decode.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace imgtest {

namespace {

// Gives the fallback both when the attribute is absent and when it holds no items. The name has to
// be one AttributeId knows, as its result is dereferenced unchecked.
long Num(const pxl::Token& t, const char* name, long fallback = -1) {
  const pxl::Attribute* a = t.Find(*pxl::AttributeId(name));
  return a && !a->value.items.empty() ? static_cast<long>(a->value.items[0]) : fallback;
}

// On false, x and y keep their old values, so callers set them beforehand and a SetCursor without
// a Point leaves the cursor where it was.
bool Pair(const pxl::Token& t, const char* name, long* x, long* y) {
  const pxl::Attribute* a = t.Find(*pxl::AttributeId(name));
  if (!a || a->value.items.size() < 2) return false;
  *x = static_cast<long>(a->value.items[0]);
  *y = static_cast<long>(a->value.items[1]);
  return true;
}

bool Is(const pxl::Token& t, const char* name) {
  return t.kind == pxl::TokenKind::Operator && t.op == *pxl::OperatorTag(name);
}

// The index or component k (of `depth` bits) of a packed row.
unsigned Sample(const std::vector<std::uint8_t>& row, std::size_t k, int depth) {
  // Samples are packed from the high bits down. With 1 bit, k = 10 is bit 5 of byte 1; with 4
  // bits, a byte 0x2F holds 2 for the even k and 15 for the odd one.
  switch (depth) {
    case 1:
      return (row[k / 8] >> (7 - k % 8)) & 1;
    case 4:
      return k % 2 ? row[k / 2] & 0xF : row[k / 2] >> 4;
    default:
      return row[k];
  }
}

// The library sees only pub, which must stay the first member so that JpegFailed can cast the
// pointer back to the whole struct.
struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf escape;
};

// libjpeg requires error_exit not to return, and its default handler ends the process. The jump
// lands in DecodeJpegInto's setjmp instead.
[[noreturn]] void JpegFailed(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->escape, 1);
}

// Lives in the caller's frame, so its contents are still defined after the longjmp, unlike locals
// changed since setjmp.
struct JpegSession {
  jpeg_decompress_struct cinfo;
  JpegError error;
};

// Kept apart from any C++ object with a destructor: the library leaves
// through longjmp.
bool DecodeJpegInto(JpegSession* s, const std::uint8_t* data, std::size_t size, Jpeg* out) {
  std::memset(&s->cinfo, 0, sizeof s->cinfo);
  // The error handler has to be in place before jpeg_create_decompress, which can already report a
  // failure through it.
  s->cinfo.err = jpeg_std_error(&s->error.pub);
  s->error.pub.error_exit = JpegFailed;
  // Zero on the direct call, 1 when JpegFailed jumps back. It must come before the first library
  // call that can fail.
  if (setjmp(s->error.escape)) {
    jpeg_destroy_decompress(&s->cinfo);
    return false;
  }
  jpeg_create_decompress(&s->cinfo);
  jpeg_mem_src(&s->cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&s->cinfo, TRUE);
  jpeg_start_decompress(&s->cinfo);
  // The output fields are valid only once jpeg_start_decompress has run.
  out->width = s->cinfo.output_width;
  out->height = s->cinfo.output_height;
  out->components = s->cinfo.output_components;
  const std::size_t stride =
      static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->components);
  out->pixels.resize(stride * out->height);
  // jpeg_read_scanlines advances output_scanline itself, so the row pointer is worked out anew on
  // each pass.
  while (s->cinfo.output_scanline < s->cinfo.output_height) {
    JSAMPROW row = out->pixels.data() + static_cast<std::size_t>(s->cinfo.output_scanline) * stride;
    jpeg_read_scanlines(&s->cinfo, &row, 1);
  }
  jpeg_finish_decompress(&s->cinfo);
  jpeg_destroy_decompress(&s->cinfo);
  return true;
}

}  // namespace

// After a failure the size and pixels may be partly filled, so ok has to be tested first.
Jpeg DecodeJpeg(std::span<const std::uint8_t> data) {
  Jpeg out;
  if (data.empty()) return out;
  JpegSession session;
  out.ok = DecodeJpegInto(&session, data.data(), data.size(), &out);
  return out;
}

// Two empty runs also give 0. If every sample is off by 5, the mean square error is 25 and the
// result is 10 * log10(65025 / 25), about 34.15 dB.
double Psnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::uint32_t Image::At(unsigned px, unsigned py) const {
  // px must stay below width, since a larger one lands in a later row. An offset past the pixels,
  // as with an image that has an error, gives 0xFFFFFFFF, which no 0xRRGGBB colour can equal.
  const std::size_t i = (static_cast<std::size_t>(py) * width + px) * 3;
  if (i + 2 >= rgb.size()) return 0xFFFFFFFF;
  return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
}

// The blocks are read by the job checker's own decoders, so a test and the
// checker never disagree on what a block holds.
bool DecodeRle(std::span<const std::uint8_t> data, std::size_t rows, std::size_t rowBytes,
               std::vector<std::uint8_t>* out) {
  // The decoder's result is empty on success.
  return pxl::DecodeRle(data, rows * rowBytes, out).empty();
}

bool DecodeDeltaRow(std::span<const std::uint8_t> data, std::size_t rows, std::size_t rowBytes,
                    std::vector<std::uint8_t>* seed, std::vector<std::uint8_t>* out) {
  return pxl::DecodeDeltaRows(data, rows, rowBytes, *seed, out).empty();
}

std::vector<Image> ReadImages(const pxl::Job& job, std::span<const std::uint8_t> bytes) {
  std::vector<Image> images;
  long cursorX = 0, cursorY = 0, rotation = 0;
  int rop = -1, colorSpace = 0;
  std::vector<std::uint8_t> palette;
  // Points into the images vector. Growing the vector may move its elements, so this is set again
  // right after each emplace_back.
  Image* open = nullptr;
  std::vector<std::uint8_t> rows, seed;
  std::size_t rowBytes = 0, padded = 0;
  for (const pxl::Token& t : job.tokens) {
    if (t.kind != pxl::TokenKind::Operator) continue;
    if (Is(t, "SetCursor")) {
      Pair(t, "Point", &cursorX, &cursorY);
    } else if (Is(t, "SetPageRotation")) {
      // Angles add up within a page: 270 followed by 180 gives 90.
      rotation = (rotation + Num(t, "PageAngle", 0)) % 360;
    } else if (Is(t, "SetROP")) {
      rop = static_cast<int>(Num(t, "ROP3"));
    } else if (Is(t, "SetColorSpace")) {
      colorSpace = static_cast<int>(Num(t, "ColorSpace", 0));
      // A colour space without PaletteData leaves the palette empty, and indexed pixels then come
      // out black.
      palette.clear();
      if (const pxl::Attribute* p = t.Find(*pxl::AttributeId("PaletteData"))) {
        for (double v : p->value.items) palette.push_back(static_cast<std::uint8_t>(v));
      }
    } else if (Is(t, "BeginPage")) {
      rotation = 0;
    } else if (Is(t, "BeginImage")) {
      images.emplace_back();
      open = &images.back();
      open->x = cursorX;
      open->y = cursorY;
      open->rotation = rotation;
      open->rop = rop;
      open->colorSpace = colorSpace;
      open->indexed = Num(t, "ColorMapping", 0) == 1;
      const long depthCode = Num(t, "ColorDepth", 2);
      // Codes 0 and 1 mean 1 and 4 bits; others, and a missing ColorDepth, count as 8.
      open->depth = depthCode == 0 ? 1 : depthCode == 1 ? 4 : 8;
      open->width = static_cast<unsigned>(Num(t, "SourceWidth", 0));
      open->height = static_cast<unsigned>(Num(t, "SourceHeight", 0));
      long dw = 0, dh = 0;
      Pair(t, "DestinationSize", &dw, &dh);
      open->destWidth = static_cast<unsigned>(dw);
      open->destHeight = static_cast<unsigned>(dh);
      // An indexed pixel is one sample whatever the colour space; only direct RGB has three.
      const std::size_t components = !open->indexed && colorSpace == 2 ? 3 : 1;
      // Rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes, 5 RGB pixels of 8 bits take
      // 15.
      rowBytes = (static_cast<std::size_t>(open->width) * open->depth * components + 7) / 8;
      rows.clear();
      // Delta rows of a new image start from a row of zeros, not from the previous image's last
      // row.
      seed.assign(rowBytes, 0);
    } else if (Is(t, "ReadImage") && open) {
      const long n = Num(t, "BlockHeight", 0), mode = Num(t, "CompressMode", 0);
      long pad = Num(t, "PadBytesMultiple", 4);
      // Keeps the division below from dividing by zero.
      if (pad <= 0) pad = 4;
      // Rounds up to a multiple of pad: 15 bytes with pad 4 become 16.
      padded = (rowBytes + static_cast<std::size_t>(pad) - 1) / static_cast<std::size_t>(pad) *
               static_cast<std::size_t>(pad);
      // Recorded before decoding, so a failed block is listed too and the error text below can
      // number it from 0.
      open->compressModes.push_back(static_cast<int>(mode));
      open->blockRows.push_back(static_cast<unsigned>(n));
      // The offset is tested first so the subtraction cannot wrap, and subtracting avoids the
      // overflow that offset plus length could have.
      if (!t.hasData || t.dataOffset > bytes.size() || bytes.size() - t.dataOffset < t.dataLength) {
        open->error = "block data outside the job";
        continue;
      }
      const auto data = bytes.subspan(t.dataOffset, t.dataLength);
      std::vector<std::uint8_t> block;
      bool ok = false;
      if (mode == 0) {
        ok = data.size() == static_cast<std::size_t>(n) * padded;
        if (ok) block.assign(data.begin(), data.end());
      } else if (mode == 1) {
        ok = DecodeRle(data, static_cast<std::size_t>(n), padded, &block);
      } else if (mode == 2) {
        // One JPEG stream per block, its rows unpadded.
        const Jpeg jpeg = DecodeJpeg(data);
        const std::size_t components = !open->indexed && colorSpace == 2 ? 3 : 1;
        // These checks make the row copies below stay in range: the decoded pixels are then
        // exactly n rows of rowBytes. The height is compared with the block, not the image.
        ok = jpeg.ok && jpeg.width == open->width && jpeg.height == static_cast<unsigned>(n) &&
             static_cast<std::size_t>(jpeg.components) == components && open->depth == 8;
        for (long r = 0; ok && r < n; ++r) {
          block.insert(block.end(), jpeg.pixels.begin() + static_cast<long>(r * rowBytes),
                       jpeg.pixels.begin() + static_cast<long>((r + 1) * rowBytes));
          // Zero padding gives JPEG rows the same stride as raw and run-length ones, which the
          // common copy below relies on.
          block.resize(block.size() + (padded - rowBytes), 0);
        }
      } else if (mode == 3) {
        ok = DecodeDeltaRow(data, static_cast<std::size_t>(n), rowBytes, &seed, &block);
        // Delta rows carry no padding: give each row its padded length.
        std::vector<std::uint8_t> spread;
        for (long r = 0; ok && r < n; ++r) {
          spread.insert(spread.end(), block.begin() + static_cast<long>(r * rowBytes),
                        block.begin() + static_cast<long>((r + 1) * rowBytes));
          spread.resize(spread.size() + (padded - rowBytes), 0);
        }
        block.swap(spread);
      } else {
        open->error = "compress mode " + std::to_string(mode) + " not decoded";
        continue;
      }
      if (!ok) {
        open->error = "block " + std::to_string(open->blockRows.size() - 1) + " does not decode";
        continue;
      }
      // Drops the padding: with 15 bytes padded to 16, row 2 is taken from bytes 32 to 46.
      for (long r = 0; r < n; ++r) {
        rows.insert(rows.end(), block.begin() + static_cast<long>(r * padded),
                    block.begin() + static_cast<long>(r * padded + rowBytes));
      }
    } else if (Is(t, "EndImage") && open) {
      // An error from a block is kept, as it tells more than the size mismatch it causes.
      if (rows.size() != rowBytes * open->height && open->error.empty()) {
        open->error = "image has " + std::to_string(rows.size()) + " bytes, expected " +
                      std::to_string(rowBytes * open->height);
      }
      if (open->error.empty()) {
        open->rgb.reserve(static_cast<std::size_t>(open->width) * open->height * 3);
        for (unsigned py = 0; py < open->height; ++py) {
          std::vector<std::uint8_t> row(rows.begin() + static_cast<long>(py * rowBytes),
                                        rows.begin() + static_cast<long>((py + 1) * rowBytes));
          for (unsigned px = 0; px < open->width; ++px) {
            std::uint8_t rgb[3];
            if (open->indexed) {
              const std::size_t index = Sample(row, px, open->depth);
              const std::size_t size = colorSpace == 2 ? 3 : 1;
              for (int c = 0; c < 3; ++c) {
                // An RGB palette has three bytes per entry, so index 2 uses bytes 6 to 8. A gray
                // entry is one byte, repeated in all three channels. Entries past the end read as
                // black.
                const std::size_t at = index * size + (size == 3 ? static_cast<std::size_t>(c) : 0);
                rgb[c] = at < palette.size() ? palette[at] : 0;
              }
            } else if (colorSpace == 2) {
              for (int c = 0; c < 3; ++c) rgb[c] = row[px * 3 + static_cast<unsigned>(c)];
            } else {
              rgb[0] = rgb[1] = rgb[2] = row[px];
            }
            open->rgb.insert(open->rgb.end(), rgb, rgb + 3);
          }
        }
      }
      // Until the next BeginImage, further ReadImage and EndImage operators are ignored.
      open = nullptr;
    }
  }
  return images;
}

}  // namespace imgtest
