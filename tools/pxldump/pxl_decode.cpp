/*
 * Turns packed raster data into rows of bytes, and rows of packed pixels into RGB words. The
 * run-length and delta decoders append to their output, or only check the data when it is null,
 * while the JPEG decoder replaces its output. Delta rows carry state from call to call in the
 * caller's seed, so the blocks of one image must be decoded in order with the same seed. After a
 * failure the output and the seed may hold part of the result.
 */
#include "pxl_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace pxl {

// A control byte of 0 to 127 copies the next control + 1 bytes, -1 to -127 repeats the next byte 1
// - control times, and -128 does nothing. So 02 A B C FE D gives A B C D D D, since FE is -2 and
// makes three copies.
std::string DecodeRle(std::span<const std::uint8_t> data, std::size_t size,
                      std::vector<std::uint8_t>* out) {
  std::size_t produced = 0, i = 0;
  // Goes on when the size is exactly reached, so that surplus runs are noticed while trailing -128
  // bytes still pass. It stops once the size is exceeded.
  while (i < data.size() && produced <= size) {
    const int control = static_cast<std::int8_t>(data[i++]);
    std::size_t n = 0;
    if (control >= 0) {
      n = static_cast<std::size_t>(control) + 1;
      if (data.size() - i < n) return "run-length literal runs past the end of the data";
      // A run is appended only if it fits whole, so no more than the announced size is added. The
      // subtraction cannot wrap, because the loop condition keeps produced at or below size here.
      if (out != nullptr && size - produced >= n)
        out->insert(out->end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                    data.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += n;
    } else if (control != -128) {
      n = static_cast<std::size_t>(1 - control);
      if (i == data.size()) return "run-length repeat runs past the end of the data";
      if (out != nullptr && size - produced >= n) out->insert(out->end(), n, data[i]);
      ++i;
    }
    produced += n;
  }
  if (produced > size)
    return "run-length data gives more than the " + std::to_string(size) + " bytes announced";
  if (produced < size)
    return "run-length data gives " + std::to_string(produced) + " bytes, " + std::to_string(size) +
           " announced";
  return {};
}

std::string DecodeDeltaRows(std::span<const std::uint8_t> data, std::size_t rows,
                            std::size_t rowBytes, std::vector<std::uint8_t>& seed,
                            std::vector<std::uint8_t>* out) {
  // A seed of another length, such as an empty vector, becomes a row of zeros; one of the right
  // length is kept as the row above.
  if (seed.size() != rowBytes) seed.assign(rowBytes, 0);
  std::size_t i = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    const auto where = [r] { return "delta row " + std::to_string(r) + ": "; };
    if (data.size() - i < 2) return where() + "row count runs past the end of the data";
    // The count is little-endian: 05 00 means five bytes of commands. A count of 0 skips the
    // command loop and so repeats the row above.
    const std::size_t count = data[i] | (data[i + 1] << 8);
    i += 2;
    if (data.size() - i < count) return where() + "commands run past the end of the data";
    const std::size_t end = i + count;
    std::size_t position = 0;  // the next byte of the row a command addresses
    while (i < end) {
      const std::uint8_t command = data[i++];
      // The top three bits hold the replacement length less one and the low five the offset: 0x42
      // skips 2 bytes and replaces 3.
      const std::size_t replace = (command >> 5) + 1;
      std::size_t offset = command & 0x1F;
      // An offset of 31 is extended by further bytes, up to and including the first that is not
      // FF. So 31, FF, 05 gives 291, and exactly 31 needs a 00 after it.
      if (offset == 31) {
        std::uint8_t more = 0;
        do {
          if (i == end) return where() + "offset runs past the row's commands";
          more = data[i++];
          offset += more;
        } while (more == 0xFF);
      }
      if (end - i < replace) return where() + "replacement runs past the row's commands";
      // The offset counts from the end of the previous replacement, not from the start of the row.
      position += offset;
      // The first test keeps the subtraction in the second from wrapping.
      if (position > rowBytes || rowBytes - position < replace)
        return where() + "command writes past the end of the row";
      std::memcpy(seed.data() + position, data.data() + i, replace);
      i += replace;
      position += replace;
    }
    // The commands changed the seed in place, so it is now the complete row, with untouched bytes
    // kept from the row above.
    if (out != nullptr) out->insert(out->end(), seed.begin(), seed.end());
  }
  if (i != data.size()) return std::to_string(data.size() - i) + " bytes after the last delta row";
  return {};
}

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back into DecodeJpeg, which holds no object that needs
// a destructor between the jump and its target.
struct JpegError {
  // Must stay the first member: libjpeg holds a pointer to it, which JpegFail casts back to the
  // whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

void JpegFail(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->back, 1);
}

// Drops libjpeg's warnings and trace messages, so data it can decode with a warning counts as
// decoded.
void JpegQuiet(j_common_ptr, int) {}

// The decoding proper, with plain C locals only. Answers a static message,
// or null on success.
const char* JpegRows(const std::uint8_t* data, std::size_t size, std::size_t width,
                     std::size_t rows, int components, std::uint8_t* out, JpegError& error) {
  jpeg_decompress_struct info;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  error.message[0] = 0;
  // Answers 0 when first called and 1 when JpegFail jumps back, so this branch runs only after a
  // fatal error. The message lives in the caller's JpegError and outlasts this function.
  if (setjmp(error.back)) {
    jpeg_destroy_decompress(&info);
    return error.message;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // Must come after the header is read, which sets a default colour space, and before
  // decompression starts, which fixes the output format.
  info.out_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  // The output buffer was sized from the requested width, rows and components, so a larger JPEG
  // would be written past its end without this test.
  if (info.output_width != width || info.output_height != rows ||
      info.output_components != components) {
    jpeg_destroy_decompress(&info);
    return "a JPEG block of another size or colour than its image";
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = out + static_cast<std::size_t>(info.output_scanline) * width * components;
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return nullptr;
}

}  // namespace

std::string DecodeJpeg(std::span<const std::uint8_t> data, std::size_t width, std::size_t rows,
                       int components, std::vector<std::uint8_t>& out) {
  if (data.empty()) return "an empty JPEG block";
  out.assign(width * rows * static_cast<std::size_t>(components), 0);
  JpegError error;
  const char* wrong =
      JpegRows(data.data(), data.size(), width, rows, components, out.data(), error);
  if (wrong != nullptr) return std::string("JPEG data that does not decode: ") + wrong;
  return {};
}

bool UnpackRow(const PixelFormat& f, const std::uint8_t* row, std::size_t width,
               std::uint32_t* out) {
  // The component at position `n` of the row, at f.bits bits each.
  auto component = [&](std::size_t n) -> unsigned {
    switch (f.bits) {
      case 1:
        // The leftmost pixel is in the highest bit: component 9 is bit 6 of byte 1.
        return (row[n / 8] >> (7 - n % 8)) & 1u;
      case 4:
        return (row[n / 2] >> (n % 2 ? 0 : 4)) & 0xFu;
      default:
        return row[n];
    }
  };
  // Stretches a component to the full range, so that the highest value gives 255: 1 * 255 or 15 *
  // 17. Palette indices are not scaled.
  const unsigned scale = f.bits == 1 ? 255 : f.bits == 4 ? 17 : 1;
  for (std::size_t x = 0; x < width; ++x) {
    if (f.indexed) {
      const std::size_t index = component(x);
      const std::size_t at = index * static_cast<std::size_t>(f.paletteEntryBytes);
      // The whole entry must lie inside the palette: index 2 with 3-byte entries needs 9 bytes.
      if (at + static_cast<std::size_t>(f.paletteEntryBytes) > f.palette.size()) return false;
      // The multiplication copies a gray value into the three channels: 0x80 becomes 0x808080.
      out[x] = f.paletteEntryBytes == 1 ? f.palette[at] * 0x010101u
                                        : (static_cast<std::uint32_t>(f.palette[at]) << 16) |
                                              (f.palette[at + 1] << 8) | f.palette[at + 2];
    } else if (f.components == 1) {
      out[x] = component(x) * scale * 0x010101u;
    } else {
      // Components are interleaved, so at 4 bits the red of pixel 1 is component 3, the low half
      // of byte 1.
      out[x] = (component(3 * x) * scale << 16) | (component(3 * x + 1) * scale << 8) |
               component(3 * x + 2) * scale;
    }
  }
  return true;
}

}  // namespace pxl
