/*
 * Replays the operators of a PCL XL job on a cairo surface, one surface per page, and copies the
 * finished pixels into a RasterJob. Run reads the job into tokens and hands the named operators in
 * order to Operator, which changes the top State, extends cairo's current path, paints, or passes
 * image operators to Image. A page exists between BeginPage and EndPage, and other operators
 * outside one are ignored. PushGS and PopGS move the State stack and cairo's own save stack
 * together, so that the clip, which only cairo holds, follows the rest. What cannot be followed is
 * recorded as a problem and the replay goes on.
 */
#include "vm_job_raster.h"

#include "pp_job_reader.h"

#include <pxl_raster.h>
#include <pxl_reader.h>

#include <cairo.h>

#include <cmath>
#include <map>
#include <memory>

namespace vmtest {

namespace {

using pptest::Attr;
using pptest::Number;

// A colour source: none, or red, green, blue bytes.
struct Paint {
  bool none = false;
  std::uint8_t r = 0, g = 0, b = 0;
};

// The graphics state that PushGS copies and PopGS drops. BeginPage starts a page with these
// defaults and sets ctm, which has no default here.
struct State {
  cairo_matrix_t ctm;
  Paint brush, pen;
  double penWidth = 1;
  int cap = 0, join = 0;
  double miter = 10;
  std::vector<double> dash;
  double dashOffset = 0;
  int fillMode = 0, clipMode = 0;
  int rop = 252;
  bool sourceTransparent = false;
  int colorSpace = 1;
  std::vector<std::uint8_t> palette;
};

// ROP3 applied bit by bit to one byte of pattern, source and destination.
std::uint8_t Rop3(int rop, std::uint8_t p, std::uint8_t s, std::uint8_t d) {
  // Bit i of rop is the result for one combination of inputs: 4 stands for a pattern bit set, 2
  // for source, 1 for destination. With 252 (bits 2 to 7) the result is pattern OR source, so a
  // black brush leaves the source unchanged.
  std::uint8_t out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(rop & (1 << i))) continue;
    out |= static_cast<std::uint8_t>(((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d));
  }
  return out;
}

// Between operators cairo's matrix is the identity and its path is held in raster pixels. The page
// transform is put in place just while points are added or something is drawn, so a later change
// of transform does not move points already laid down.
class Rasteriser {
 public:
  Rasteriser(std::span<const std::uint8_t> bytes, int paperWidth, int paperHeight, double scale)
      : bytes_(bytes), paperWidth_(paperWidth), paperHeight_(paperHeight), scale_(scale) {}

  // To be called once per object, as it moves the result out.
  RasterJob Run() {
    const pxl::Job read = pxl::ReadJob(bytes_);
    // The reader's problems are taken over without a limit, but they count towards the limit that
    // Problem applies to later ones.
    for (const pxl::Problem& p : read.problems) job_.problems.push_back(p.message);
    for (const pxl::Token& t : read.tokens) {
      if (t.kind != pxl::TokenKind::Operator) continue;
      const char* name = pxl::OperatorName(t.op);
      if (name == nullptr) continue;
      Operator(name, t);
    }
    // Closes a page the job left open, so that its pixels are still delivered and its cairo
    // objects released.
    EndPage();
    return std::move(job_);
  }

 private:
  void Problem(const std::string& what) {
    // At most 20 messages, so that one fault repeated through a long job does not swamp the list.
    if (job_.problems.size() < 20) job_.problems.push_back(what);
  }

  void BeginPage() {
    // A page begun before the last one ended closes that one first; otherwise its surface would
    // leak and its pixels be lost.
    EndPage();
    // Rounded up so that a fraction of a pixel at the edge keeps its room: 5101 device pixels at
    // 0.25 make 1275.25, hence 1276.
    const int w = static_cast<int>(std::ceil(paperWidth_ * scale_));
    const int h = static_cast<int>(std::ceil(paperHeight_ * scale_));
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cr_ = cairo_create(surface_);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    // The stack holds at least one State while a page is open. S() relies on this, and PopGS
    // refuses to remove the last one.
    states_.assign(1, State{});
    cairo_matrix_init_scale(&states_.back().ctm, scale_, scale_);
    job_.pages.emplace_back();
  }

  void EndPage() {
    // A null cr_ means that no page is open, which lets BeginPage and Run call this without asking
    // first.
    if (cr_ == nullptr) return;
    // Cairo must finish pending drawing before its pixel memory is read directly.
    cairo_surface_flush(surface_);
    RasterPage& page = job_.pages.back();
    page.width = cairo_image_surface_get_width(surface_);
    page.height = cairo_image_surface_get_height(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    page.pixels.resize(static_cast<size_t>(page.width) * page.height);
    for (int y = 0; y < page.height; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
      // The top byte of a CAIRO_FORMAT_RGB24 pixel is unused and undefined, so it is masked off to
      // let pixels be compared as 0xRRGGBB.
      for (int x = 0; x < page.width; ++x)
        page.pixels[static_cast<size_t>(y) * page.width + x] = row[x] & 0xFFFFFF;
    }
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    cr_ = nullptr;
    surface_ = nullptr;
  }

  State& S() { return states_.back(); }

  Paint PaintOf(const pxl::Token& t) {
    Paint p;
    // A null brush or pen wins over any colour attribute beside it.
    if (Attr(t, "NullBrush") != nullptr || Attr(t, "NullPen") != nullptr) {
      p.none = true;
      return p;
    }
    auto byte = [](const pxl::Value& v, double x) {
      // Real components run from 0 to 1 and are scaled to bytes, 0.5 becoming 128; integer ones
      // are taken as bytes already.
      return static_cast<std::uint8_t>(std::lround(v.elem == pxl::Elem::Real32 ? x * 255 : x));
    };
    if (const pxl::Value* v = Attr(t, "RGBColor"); v != nullptr && v->items.size() == 3) {
      p.r = byte(*v, v->items[0]);
      p.g = byte(*v, v->items[1]);
      p.b = byte(*v, v->items[2]);
    } else if (const pxl::Value* g = Attr(t, "GrayLevel"); g != nullptr && !g->items.empty()) {
      p.r = p.g = p.b = byte(*g, g->items[0]);
    } else {
      // The paint stays black after this.
      Problem("a colour source the rasteriser does not follow");
    }
    return p;
  }

  // Device coordinates of the operator's xy attribute under the page
  // transform set in cairo.
  bool Xy(const pxl::Token& t, const char* name, double& x, double& y) {
    const pxl::Value* v = Attr(t, name);
    // On false x and y are untouched; the path operators then look for their points in the data
    // block instead.
    if (v == nullptr || v->items.size() != 2) return false;
    // The values come back as written in the job, untransformed; the caller sets the page
    // transform in cairo before using them as points.
    x = v->items[0];
    y = v->items[1];
    return true;
  }

  // The points of a path operator's data block.
  std::vector<std::pair<double, double>> DataPoints(const pxl::Token& t) {
    std::vector<std::pair<double, double>> points;
    const size_t count = static_cast<size_t>(Number(t, "NumberOfPoints", 0));
    const int type = static_cast<int>(Number(t, "PointType", 0));
    // Types 0 and 1 are one byte per coordinate, the others two; 1 and 3 are signed.
    const size_t size = type <= 1 ? 1 : 2;
    // The length must match exactly, which also bounds the reads below: 4 points of two-byte
    // coordinates need 4 * 2 * 2 = 16 bytes.
    if (!t.hasData || t.dataOffset + t.dataLength > bytes_.size() ||
        t.dataLength != count * 2 * size) {
      Problem("path data that does not hold its points");
      return points;
    }
    const std::uint8_t* p = bytes_.data() + t.dataOffset;
    auto read = [&](size_t i) -> double {
      if (size == 1) return type == 1 ? static_cast<std::int8_t>(p[i]) : p[i];
      // Low byte first: 0x2C 0x01 reads as 300, and 0xFF 0xFF as 65535, or as -1 for type 3.
      const std::uint16_t v = static_cast<std::uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
      return type == 3 ? static_cast<std::int16_t>(v) : v;
    };
    for (size_t i = 0; i < count; ++i) points.emplace_back(read(2 * i), read(2 * i + 1));
    return points;
  }

  void SetSource(const Paint& p) {
    cairo_set_source_rgb(cr_, p.r / 255.0, p.g / 255.0, p.b / 255.0);
  }

  // Fills first and strokes second, so the pen lies over the brush. Both calls preserve the path,
  // which a following clip or paint operator may use again.
  void PaintCurrentPath() {
    State& s = S();
    ++job_.pages.back().paths;
    if (!s.brush.none) {
      SetSource(s.brush);
      cairo_set_fill_rule(cr_,
                          s.fillMode == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      cairo_fill_preserve(cr_);
    }
    if (!s.pen.none) {
      SetSource(s.pen);
      cairo_save(cr_);
      // The path is already in raster pixels; the transform is set for the pen, so that its width
      // and dashes scale with the page. The restore afterwards brings the identity back.
      cairo_set_matrix(cr_, &s.ctm);
      // Cairo draws nothing with a line width of zero, so the thinnest pen is one unit wide.
      cairo_set_line_width(cr_, std::max(s.penWidth, 1.0));
      cairo_set_line_cap(cr_, s.cap == 1   ? CAIRO_LINE_CAP_ROUND
                              : s.cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                           : CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(cr_, s.join == 1   ? CAIRO_LINE_JOIN_ROUND
                               : s.join == 2 ? CAIRO_LINE_JOIN_BEVEL
                                             : CAIRO_LINE_JOIN_MITER);
      cairo_set_miter_limit(cr_, s.miter);
      // An empty pattern passes a count of 0, which makes the line solid again.
      cairo_set_dash(cr_, s.dash.empty() ? nullptr : s.dash.data(), static_cast<int>(s.dash.size()),
                     s.dashOffset);
      cairo_stroke_preserve(cr_);
      cairo_restore(cr_);
    }
  }

  void Clip(const pxl::Token& t, bool replace) {
    // Cairo can only narrow a clip by intersection, so replacing one means dropping the old one
    // first.
    if (replace) cairo_reset_clip(cr_);
    const bool exterior = Number(t, "ClipRegion", 0) == 1;
    if (exterior) Problem("an exterior clip");
    // The clip has its own fill rule, separate from FillMode. Setting it here does not disturb
    // painting, as PaintCurrentPath sets the rule before it fills.
    cairo_set_fill_rule(cr_,
                        S().clipMode == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip_preserve(cr_);
  }

  // Serves the three image operators in turn: BeginImage records the geometry and colours, each
  // ReadImage decodes a block of rows into image_.rows, and EndImage draws the collected picture.
  void Image(const pxl::Token& t, const char* name) {
    if (std::string(name) == "BeginImage") {
      // Starting afresh also empties the delta-row seed, so no row of an earlier image reaches
      // this one.
      image_ = ImageState{};
      image_.mapping = static_cast<int>(Number(t, "ColorMapping", 0));
      image_.depth = static_cast<int>(Number(t, "ColorDepth", 2));
      image_.width = static_cast<int>(Number(t, "SourceWidth", 0));
      image_.height = static_cast<int>(Number(t, "SourceHeight", 0));
      if (!Xy(t, "DestinationSize", image_.destW, image_.destH))
        Problem("an image without a destination size");
      image_.x = cursorX_;
      image_.y = cursorY_;
      // Rows that no ReadImage delivers stay white.
      image_.rows.assign(
          static_cast<size_t>(std::max(image_.width, 0)) * std::max(image_.height, 0), 0xFFFFFF);
      // The colour space and palette are copied now, so the pixels are decoded with those in force
      // at BeginImage.
      image_.colorSpace = S().colorSpace;
      image_.palette = S().palette;
      return;
    }
    if (std::string(name) == "ReadImage") {
      const int mode = static_cast<int>(Number(t, "CompressMode", 0));
      const int start = static_cast<int>(Number(t, "StartLine", 0));
      const int rows = static_cast<int>(Number(t, "BlockHeight", 0));
      const size_t pad = static_cast<size_t>(Number(t, "PadBytesMultiple", 4));
      // Indexed images (mapping 1) and gray ones (colour space 1) have one component per pixel,
      // other direct ones three.
      const int components = image_.mapping == 0 && image_.colorSpace != 1 ? 3 : 1;
      const int bits = image_.depth == 0 ? 1 : image_.depth == 1 ? 4 : 8;
      const size_t rowBytes = (static_cast<size_t>(image_.width) * bits * components + 7) / 8;
      // Rows are padded to a multiple of pad bytes, except delta rows, which come unpadded. Ten
      // RGB pixels of 8 bits take 30 bytes, padded to 32 with the default of 4.
      const size_t padded = mode == 3 ? rowBytes : (rowBytes + pad - 1) / pad * pad;
      if (t.dataOffset + t.dataLength > bytes_.size())
        return Problem("image data past the job's end");
      const std::span<const std::uint8_t> data = bytes_.subspan(t.dataOffset, t.dataLength);
      std::vector<std::uint8_t> decoded;
      bool ok = false;
      if (mode == 0) {
        ok = data.size() == padded * rows;
        decoded.assign(data.begin(), data.end());
      } else if (mode == 1) {
        auto rle = pxl::DecodeRleBlock(data, padded * rows);
        ok = rle.has_value();
        if (ok) decoded = std::move(*rle);
      } else if (mode == 3) {
        // The first delta row of an image is coded against a row of zeros. The seed sits in image_
        // rather than in a local so that it outlives a single block.
        if (image_.seed.size() != rowBytes) image_.seed.assign(rowBytes, 0);
        auto delta =
            pxl::DecodeDeltaRowBlock(data, static_cast<size_t>(rows), rowBytes, image_.seed);
        ok = delta.has_value();
        if (ok) decoded = std::move(*delta);
      } else {
        return Problem("a JPEG image block");
      }
      if (!ok) return Problem("ReadImage data that does not decode");
      // Rows a block carries beyond the image's height are dropped, which keeps the writes inside
      // image_.rows.
      for (int r = 0; r < rows && start + r < image_.height; ++r) {
        const std::uint8_t* row = decoded.data() + padded * r;
        for (int c = 0; c < image_.width; ++c) {
          std::uint32_t rgb = 0;
          if (components == 3 && bits == 8) {
            rgb = (row[3 * c] << 16) | (row[3 * c + 1] << 8) | row[3 * c + 2];
          } else {
            // Pixels are packed from the high bits down: the byte 0x1F gives 0, 0, 0, 1, 1, 1, 1,
            // 1 at one bit, and 1 then 15 at four bits.
            const unsigned index = bits == 8   ? row[c]
                                   : bits == 4 ? (row[c / 2] >> (c % 2 ? 0 : 4)) & 0xF
                                               : (row[c / 8] >> (7 - c % 8)) & 1;
            if (image_.mapping == 1) {
              const size_t entry = image_.colorSpace == 1 ? 1 : 3;
              // The whole entry must lie inside the palette: index 3 of an RGB palette needs 12
              // bytes.
              if ((index + 1) * entry > image_.palette.size())
                return Problem("a palette index out of the palette");
              rgb = entry == 1
                        ? image_.palette[index] * 0x010101u
                        : (image_.palette[3 * index] << 16) | (image_.palette[3 * index + 1] << 8) |
                              image_.palette[3 * index + 2];
            } else {
              // Spreads the gray to the full byte, 15 * 17 and 1 * 255 both giving 255, then
              // repeats it in the three channels.
              rgb = (bits == 8 ? index : bits == 4 ? index * 17 : index * 255) * 0x010101u;
            }
          }
          image_.rows[static_cast<size_t>(start + r) * image_.width + c] = rgb;
        }
      }
      return;
    }
    // EndImage: the source through the raster operation with the brush;
    // where the result keeps the page the image is see-through.
    if (image_.width <= 0 || image_.height <= 0) return;
    // Counted per EndImage, so a picture sent in bands counts once for each band.
    ++job_.pages.back().images;
    const State& s = S();
    cairo_surface_t* src =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image_.width, image_.height);
    const int stride = cairo_image_surface_get_stride(src);
    unsigned char* out = cairo_image_surface_get_data(src);
    const std::uint8_t brush[3] = {s.brush.r, s.brush.g, s.brush.b};
    for (int y = 0; y < image_.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<size_t>(y) * stride);
      for (int x = 0; x < image_.width; ++x) {
        const std::uint32_t rgb = image_.rows[static_cast<size_t>(y) * image_.width + x];
        const std::uint8_t source[3] = {static_cast<std::uint8_t>(rgb >> 16),
                                        static_cast<std::uint8_t>(rgb >> 8),
                                        static_cast<std::uint8_t>(rgb)};
        std::uint32_t pixel = 0xFF000000u;
        // With a transparent source, pure white pixels let the page through whatever the raster
        // operation says.
        bool keep = s.sourceTransparent && rgb == 0xFFFFFF;
        for (int c = 0; c < 3 && !keep; ++c) {
          // The raster operation is tried on a destination of all zeros and one of all ones. Equal
          // results do not depend on the page and are the colour to paint; 0x00 and 0xFF mean the
          // page shows unchanged. With 226, for example, a white source gives the brush and a
          // black one keeps the page.
          const std::uint8_t on0 = Rop3(s.rop, brush[c], source[c], 0x00);
          const std::uint8_t on1 = Rop3(s.rop, brush[c], source[c], 0xFF);
          if (on0 == on1) {
            pixel |= static_cast<std::uint32_t>(on0) << (16 - 8 * c);
          } else if (on0 == 0 && on1 == 0xFF) {
            keep = true;
          } else {
            Problem("a raster operation that mixes image and page");
            keep = true;
          }
        }
        // Zero is fully transparent in ARGB32. One channel that keeps the page makes the whole
        // pixel transparent.
        row[x] = keep ? 0 : pixel;
      }
    }
    // Tells cairo that the pixels were written behind its back.
    cairo_surface_mark_dirty(src);
    // The image leaves the current path as it was.
    cairo_path_t* path = cairo_copy_path(cr_);
    // Without this the fill below would cover the current path as well as the image's rectangle.
    cairo_new_path(cr_);
    cairo_save(cr_);
    cairo_set_matrix(cr_, &s.ctm);
    cairo_translate(cr_, image_.x, image_.y);
    // From here one unit is one source pixel: 8 pixels shown 1280 units wide are scaled by 160.
    cairo_scale(cr_, image_.destW / image_.width, image_.destH / image_.height);
    cairo_set_source_surface(cr_, src, 0, 0);
    // Enlarged images keep their pixels' edges, as a printer's do; reduced
    // ones are averaged, as a reference render at a lower resolution is.
    cairo_matrix_t shown;
    cairo_get_matrix(cr_, &shown);
    // The column lengths of the matrix are the raster pixels per source pixel along each axis,
    // whatever the rotation or mirroring. At a page scale of 0.25, 8 pixels over 1280 units give
    // 40, enlarged; 1024 over 1333 give about 0.33, reduced.
    const bool enlarged =
        std::hypot(shown.xx, shown.yx) >= 1 && std::hypot(shown.xy, shown.yy) >= 1;
    cairo_pattern_set_filter(cairo_get_source(cr_),
                             enlarged ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // Averaging near the border repeats the edge pixels instead of mixing in transparency, which
    // would leave pale seams between bands.
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr_, 0, 0, image_.width, image_.height);
    // Images that meet (bands of one picture) cover each pixel once.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_fill(cr_);
    cairo_restore(cr_);
    // Put back after the restore, because the copy was taken in the same identity matrix; under
    // the image's matrix its points would be transformed again.
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
    cairo_surface_destroy(src);
  }

  void Operator(const std::string& name, const pxl::Token& t) {
    if (name == "BeginPage") return BeginPage();
    if (name == "EndPage") return EndPage();
    if (cr_ == nullptr) return;
    State& s = S();
    double x = 0, y = 0;
    if (name == "SetPageDefaultCTM") {
      cairo_matrix_init_scale(&s.ctm, scale_, scale_);
    } else if (name == "SetPageOrigin") {
      // Origin, rotation and scale are put in front of the existing transform, so each acts in the
      // units the earlier ones set up and their order matters.
      if (Xy(t, "PageOrigin", x, y)) cairo_matrix_translate(&s.ctm, x, y);
    } else if (name == "SetPageRotation") {
      cairo_matrix_rotate(&s.ctm, Number(t, "PageAngle", 0) * M_PI / 180);
    } else if (name == "SetPageScale") {
      if (Xy(t, "PageScale", x, y))
        cairo_matrix_scale(&s.ctm, x, y);
      else
        Problem("SetPageScale without PageScale");
    } else if (name == "PushGS") {
      cairo_save(cr_);
      // This may move the vector's storage and leave s dangling, so s must not be used after it.
      states_.push_back(s);
    } else if (name == "PopGS") {
      // A PopGS without its PushGS is ignored, cairo's restore included, so the two stacks stay
      // the same depth.
      if (states_.size() > 1) {
        cairo_restore(cr_);
        states_.pop_back();
      }
    } else if (name == "SetColorSpace") {
      s.colorSpace = static_cast<int>(Number(t, "ColorSpace", 1));
      // A colour space set without a palette drops the previous one.
      s.palette.clear();
      if (const pxl::Value* v = Attr(t, "PaletteData"))
        for (double d : v->items) s.palette.push_back(static_cast<std::uint8_t>(d));
    } else if (name == "SetBrushSource") {
      s.brush = PaintOf(t);
    } else if (name == "SetPenSource") {
      s.pen = PaintOf(t);
    } else if (name == "SetPenWidth") {
      s.penWidth = Number(t, "PenWidth", 1);
    } else if (name == "SetLineCap") {
      s.cap = static_cast<int>(Number(t, "LineCapStyle", 0));
    } else if (name == "SetLineJoin") {
      s.join = static_cast<int>(Number(t, "LineJoinStyle", 0));
    } else if (name == "SetMiterLimit") {
      // A miter limit below 1 has no meaning, so smaller values are raised to it.
      s.miter = std::max(1.0, Number(t, "MiterLength", 10));
    } else if (name == "SetLineDash") {
      s.dash.clear();
      if (const pxl::Value* v = Attr(t, "LineDashStyle")) s.dash = v->items;
      s.dashOffset = Number(t, "DashOffset", 0);
    } else if (name == "SetFillMode") {
      s.fillMode = static_cast<int>(Number(t, "FillMode", 0));
    } else if (name == "SetClipMode") {
      s.clipMode = static_cast<int>(Number(t, "ClipMode", 0));
    } else if (name == "SetROP") {
      s.rop = static_cast<int>(Number(t, "ROP3", 252));
    } else if (name == "SetSourceTxMode") {
      s.sourceTransparent = Number(t, "TxMode", 0) == 1;
    } else if (name == "NewPath") {
      cairo_new_path(cr_);
    } else if (name == "SetCursor" || name == "SetCursorRel") {
      if (Xy(t, "Point", x, y)) {
        if (name == "SetCursorRel") {
          x += cursorX_;
          y += cursorY_;
        }
        // The cursor is kept in page units, before the transform, as relative operators and image
        // positions need it.
        cursorX_ = x;
        cursorY_ = y;
        cairo_set_matrix(cr_, &s.ctm);
        cairo_move_to(cr_, x, y);
        cairo_identity_matrix(cr_);
      }
    } else if (name == "LinePath" || name == "LineRelPath") {
      const bool relative = name == "LineRelPath";
      cairo_set_matrix(cr_, &s.ctm);
      std::vector<std::pair<double, double>> points;
      if (Xy(t, "EndPoint", x, y))
        points.emplace_back(x, y);
      else
        points = DataPoints(t);
      // Each relative point starts from the one before: from (100,100), the offsets (10,0) and
      // (0,5) lead to (110,100) and (110,105).
      for (auto [px, py] : points) {
        if (relative) {
          px += cursorX_;
          py += cursorY_;
        }
        cairo_line_to(cr_, px, py);
        cursorX_ = px;
        cursorY_ = py;
      }
      cairo_identity_matrix(cr_);
    } else if (name == "BezierPath" || name == "BezierRelPath") {
      const bool relative = name == "BezierRelPath";
      std::vector<std::pair<double, double>> points;
      double x1, y1, x2, y2;
      if (Xy(t, "ControlPoint1", x1, y1) && Xy(t, "ControlPoint2", x2, y2) &&
          Xy(t, "EndPoint", x, y))
        points = {{x1, y1}, {x2, y2}, {x, y}};
      else
        points = DataPoints(t);
      cairo_set_matrix(cr_, &s.ctm);
      // Points are taken in threes, two control points and an end; an incomplete group at the end
      // is left out. In the relative form all three are offsets from the segment's start, so the
      // cursor moves after the whole group is read.
      for (size_t i = 0; i + 2 < points.size(); i += 3) {
        double px[3], py[3];
        for (int k = 0; k < 3; ++k) {
          px[k] = points[i + k].first + (relative ? cursorX_ : 0);
          py[k] = points[i + k].second + (relative ? cursorY_ : 0);
        }
        cairo_curve_to(cr_, px[0], py[0], px[1], py[1], px[2], py[2]);
        cursorX_ = px[2];
        cursorY_ = py[2];
      }
      cairo_identity_matrix(cr_);
    } else if (name == "CloseSubPath") {
      cairo_close_path(cr_);
      double cx = 0, cy = 0;
      // Closing moves the current point to the start of the sub-path. Cairo reports it in raster
      // pixels, so the inverse transform turns it into page units: (25,50) at a scale of 0.25
      // becomes (100,200).
      cairo_get_current_point(cr_, &cx, &cy);
      cairo_matrix_t inverse = s.ctm;
      if (cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS)
        cairo_matrix_transform_point(&inverse, &cx, &cy);
      cursorX_ = cx;
      cursorY_ = cy;
    } else if (name == "PaintPath") {
      PaintCurrentPath();
    } else if (name == "Rectangle" || name == "RectanglePath" || name == "Ellipse" ||
               name == "EllipsePath") {
      const pxl::Value* box = Attr(t, "BoundingBox");
      if (box == nullptr || box->items.size() != 4)
        return Problem(name + " without a bounding box");
      const double l = box->items[0], tp = box->items[1], r = box->items[2], b = box->items[3];
      // Rectangle and Ellipse discard the current path and paint at once; the Path forms add their
      // shape to it for a later operator.
      const bool draws = name == "Rectangle" || name == "Ellipse";
      if (draws) cairo_new_path(cr_);
      cairo_set_matrix(cr_, &s.ctm);
      if (name.rfind("Rectangle", 0) == 0) {
        cairo_rectangle(cr_, l, tp, r - l, b - tp);
      } else {
        // A unit circle stretched to the box. The new sub-path keeps cairo from joining the
        // current point to the start of the arc with a line.
        cairo_save(cr_);
        cairo_translate(cr_, (l + r) / 2, (tp + b) / 2);
        cairo_scale(cr_, (r - l) / 2, (b - tp) / 2);
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr_);
      }
      cairo_identity_matrix(cr_);
      if (draws) PaintCurrentPath();
    } else if (name == "SetClipReplace") {
      Clip(t, true);
    } else if (name == "SetClipIntersect") {
      Clip(t, false);
    } else if (name == "SetClipRectangle") {
      const pxl::Value* box = Attr(t, "BoundingBox");
      if (box == nullptr || box->items.size() != 4)
        return Problem("SetClipRectangle without a bounding box");
      cairo_reset_clip(cr_);
      cairo_new_path(cr_);
      cairo_set_matrix(cr_, &s.ctm);
      cairo_rectangle(cr_, box->items[0], box->items[1], box->items[2] - box->items[0],
                      box->items[3] - box->items[1]);
      cairo_identity_matrix(cr_);
      // Unlike Clip, this replaces the old clip with the box and leaves the current path empty.
      cairo_clip(cr_);
    } else if (name == "SetClipToPage") {
      cairo_reset_clip(cr_);
    } else if (name == "BeginImage" || name == "ReadImage" || name == "EndImage") {
      Image(t, name.c_str());
    } else if (name == "BeginRastPattern" || name == "Text" || name == "SetFont") {
      Problem("an operator the rasteriser does not follow: " + name);
    }
  }

  // The image being received, from BeginImage to EndImage. Position and size are in page units;
  // rows holds one decoded 0xRRGGBB value per pixel, top row first.
  struct ImageState {
    int mapping = 0, depth = 2, width = 0, height = 0, colorSpace = 1;
    double destW = 0, destH = 0, x = 0, y = 0;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> seed;
    std::vector<std::uint32_t> rows;
  };

  std::span<const std::uint8_t> bytes_;
  int paperWidth_, paperHeight_;
  double scale_;
  RasterJob job_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::vector<State> states_;
  // Held outside State, so PushGS and PopGS do not affect it.
  double cursorX_ = 0, cursorY_ = 0;
  ImageState image_;
};

}  // namespace

// The job's bytes are viewed, not copied, and need to live just for this call; the result owns its
// pixels.
RasterJob RasteriseJob(std::span<const std::uint8_t> job, int paperWidth, int paperHeight,
                       double scale) {
  return Rasteriser(job, paperWidth, paperHeight, scale).Run();
}

}  // namespace vmtest
