/*
 * Replays the operators of a PCL XL job and paints its images into one RGB pixel buffer per page.
 * The operators run in job order, because an image block is placed and decoded by state that
 * earlier operators left: the stack of transforms, the cursor, the color space with its palette,
 * and the current image. Faults in the job are gathered as text in the result and the replay goes
 * on. JPEG blocks are counted, not painted.
 */
#include "pp_job_reader.h"

#include <pxl_raster.h>
#include <pxl_reader.h>

#include <optional>

namespace pptest {
namespace {

bool IsOp(const pxl::Token& t, const char* name) {
  // The tag is dereferenced unchecked, so `name` must be an operator the reader knows.
  return t.kind == pxl::TokenKind::Operator && t.op == *pxl::OperatorTag(name);
}

// Maps a job coordinate to a page pixel as o + s * v on each axis; it holds no rotation.
struct Transform {
  double ox = 0, oy = 0, sx = 1, sy = 1;
};

}  // namespace

// The page size in pixels comes from the caller; the job's own MediaSize is only kept as text.
PrintedJob ReadPrintedJob(std::span<const std::uint8_t> bytes, int width, int height) {
  PrintedJob job;
  const pxl::Job read = pxl::ReadJob(bytes);
  for (const pxl::Problem& p : read.problems) job.problems.push_back(p.message);
  PrintedPage* page = nullptr;
  std::vector<Transform> stack(1);
  double cursorX = 0, cursorY = 0;
  int colorSpace = 1;
  std::vector<std::uint8_t> palette;
  // The image being read.
  struct Image {
    int mapping = 0, depth = 2, width = 0, height = 0, destW = 0, destH = 0, x = 0, y = 0;
    std::vector<std::uint8_t> seed;
  } image;
  for (const pxl::Token& t : read.tokens) {
    if (t.kind != pxl::TokenKind::Operator) continue;
    // Taken afresh for each token, since a push or a new page may move or replace the stack's
    // elements.
    Transform& ctm = stack.back();
    if (IsOp(t, "BeginPage")) {
      job.pages.emplace_back();
      page = &job.pages.back();
      page->width = width;
      page->height = height;
      page->pixels.assign(static_cast<size_t>(width) * height, 0xFFFFFF);
      if (const pxl::Value* v = Attr(t, "MediaSize"))
        page->mediaSize = pxl::FormatValue(*pxl::AttributeId("MediaSize"), *v);
      stack.assign(1, Transform{});
    } else if (IsOp(t, "EndPage")) {
      page = nullptr;
    } else if (IsOp(t, "SetPageDefaultCTM")) {
      ctm = Transform{};
    } else if (IsOp(t, "PushGS")) {
      stack.push_back(ctm);
    } else if (IsOp(t, "PopGS")) {
      // The bottom entry stays even on an unmatched PopGS, so stack.back() remains valid.
      if (stack.size() > 1) stack.pop_back();
    } else if (IsOp(t, "SetPageOrigin")) {
      const pxl::Value* v = Attr(t, "PageOrigin");
      if (v != nullptr && v->items.size() == 2) {
        // The origin is counted in the scale in force: with sx 2, an origin of 10 moves ox by 20,
        // but set before that scale it moves ox by 10.
        ctm.ox += ctm.sx * v->items[0];
        ctm.oy += ctm.sy * v->items[1];
      }
    } else if (IsOp(t, "SetPageScale")) {
      const pxl::Value* v = Attr(t, "PageScale");
      if (v != nullptr && v->items.size() == 2) {
        ctm.sx *= v->items[0];
        ctm.sy *= v->items[1];
      } else {
        job.problems.push_back("SetPageScale without PageScale");
      }
    } else if (IsOp(t, "SetCursor")) {
      const pxl::Value* v = Attr(t, "Point");
      if (v != nullptr && v->items.size() == 2) {
        // Kept in page pixels, so a later change of the transform does not move the cursor.
        cursorX = ctm.ox + ctm.sx * v->items[0];
        cursorY = ctm.oy + ctm.sy * v->items[1];
      }
    } else if (IsOp(t, "SetColorSpace")) {
      colorSpace = static_cast<int>(Number(t, "ColorSpace", 1));
      // A color space set without PaletteData leaves no palette behind, and an indexed image then
      // reports a problem.
      palette.clear();
      if (const pxl::Value* v = Attr(t, "PaletteData"))
        for (double d : v->items) palette.push_back(static_cast<std::uint8_t>(d));
    } else if (IsOp(t, "BeginImage")) {
      image = Image{};
      image.mapping = static_cast<int>(Number(t, "ColorMapping", 0));
      image.depth = static_cast<int>(Number(t, "ColorDepth", 2));
      image.width = static_cast<int>(Number(t, "SourceWidth", 0));
      image.height = static_cast<int>(Number(t, "SourceHeight", 0));
      if (const pxl::Value* v = Attr(t, "DestinationSize"); v != nullptr && v->items.size() == 2) {
        image.destW = static_cast<int>(v->items[0] * ctm.sx + 0.5);
        image.destH = static_cast<int>(v->items[1] * ctm.sy + 0.5);
      }
      // The cast cuts toward zero, so a negative position needs -0.5 to round to the nearest
      // pixel: -2.6 becomes -3.1, then -3.
      image.x = static_cast<int>(cursorX + (cursorX < 0 ? -0.5 : 0.5));
      image.y = static_cast<int>(cursorY + (cursorY < 0 ? -0.5 : 0.5));
      if (page != nullptr) ++page->images;
      // Painting below puts one source pixel on one page pixel, so a scaled image is reported and
      // still painted at its source size.
      if (image.destW != image.width || image.destH != image.height)
        job.problems.push_back("an image is scaled: " + std::to_string(image.width) + "x" +
                               std::to_string(image.height) + " drawn as " +
                               std::to_string(image.destW) + "x" + std::to_string(image.destH));
    } else if (IsOp(t, "ReadImage") && page != nullptr) {
      const int mode = static_cast<int>(Number(t, "CompressMode", 0));
      if (mode == 2) {
        ++page->jpegBlocks;
        continue;
      }
      const int start = static_cast<int>(Number(t, "StartLine", 0));
      const int rows = static_cast<int>(Number(t, "BlockHeight", 0));
      const size_t pad = static_cast<size_t>(Number(t, "PadBytesMultiple", 4));
      // A palette index is one component even in a color space of three.
      const int components = image.mapping == 0 && colorSpace != 1 ? 3 : 1;
      const int bits = image.depth == 0 ? 1 : image.depth == 1 ? 4 : 8;
      // Rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes.
      const size_t rowBytes = (static_cast<size_t>(image.width) * bits * components + 7) / 8;
      // Mode 3 rows carry no padding; in the others a row of 5 bytes with a multiple of 4 takes 8.
      const size_t padded = mode == 3 ? rowBytes : (rowBytes + pad - 1) / pad * pad;
      const std::span<const std::uint8_t> data = bytes.subspan(t.dataOffset, t.dataLength);
      std::optional<std::vector<std::uint8_t>> decoded;
      if (mode == 0) {
        if (data.size() == padded * rows) decoded.emplace(data.begin(), data.end());
      } else if (mode == 1) {
        decoded = pxl::DecodeRleBlock(data, padded * rows);
      } else if (mode == 3) {
        // The seed row belongs to the image, not the block: it starts as zeros and is handed on to
        // the image's next block.
        if (image.seed.size() != rowBytes) image.seed.assign(rowBytes, 0);
        decoded = pxl::DecodeDeltaRowBlock(data, static_cast<size_t>(rows), rowBytes, image.seed);
      }
      if (!decoded) {
        job.problems.push_back("ReadImage data at " + std::to_string(t.dataOffset) +
                               " does not decode");
        continue;
      }
      for (int r = 0; r < rows; ++r) {
        const int y = image.y + start + r;
        if (y < 0 || y >= height) continue;
        const std::uint8_t* row = decoded->data() + padded * r;
        for (int c = 0; c < image.width; ++c) {
          const int x = image.x + c;
          if (x < 0 || x >= width) continue;
          std::uint32_t rgb = 0;
          if (components == 3 && bits == 8) {
            rgb = (row[3 * c] << 16) | (row[3 * c + 1] << 8) | row[3 * c + 2];
          } else {
            // The leftmost pixel sits in the high bits: at 4 bits, column 0 is the upper half of
            // byte 0 and column 1 the lower.
            unsigned index = bits == 8   ? row[c]
                             : bits == 4 ? (row[c / 2] >> (c % 2 ? 0 : 4)) & 0xF
                                         : (row[c / 8] >> (7 - c % 8)) & 1;
            if (image.mapping == 1) {
              const int entry = colorSpace == 1 ? 1 : 3;
              // Checked before the read: index 2 of a three-component palette needs 9 bytes. A bad
              // index ends its row only.
              if ((index + 1) * entry > palette.size()) {
                job.problems.push_back("palette index out of the palette");
                break;
              }
              rgb = entry == 1 ? palette[index] * 0x010101u
                               : (palette[3 * index] << 16) | (palette[3 * index + 1] << 8) |
                                     palette[3 * index + 2];
            } else {
              // Stretches the value to 0..255 (15 * 17 and 1 * 255 both give 255), then copies it
              // into all three channels.
              rgb = (bits == 8 ? index : bits == 4 ? index * 17 : index * 255) * 0x010101u;
            }
          }
          page->pixels[static_cast<size_t>(y) * width + x] = rgb;
        }
      }
    }
  }
  return job;
}

}  // namespace pptest
