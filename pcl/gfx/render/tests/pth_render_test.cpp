// The driver's geometry against a renderer no one here wrote: each scene is
// drawn by cairo from its own description, and through GDI into the driver,
// whose job is read back and its paths rasterised from the token list with
// cairo at the same resolution. The two bitmaps must agree but for
// anti-aliased edges.
#include "gdi_device.h"
#include "vec_fixture.h"

#include "test_util.h"

#include <platform/win/gdi_draw.h>

#include <cairo.h>
#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <memory>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Both canvases share this size, so Differences can walk them with a single stride. Scene
// coordinates beyond 0 to 320 would be cut off at the edge on both sides.
constexpr int kSize = 320;  // canvas in device pixels

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// An A8 surface stores coverage and no colour: a new one is all 0, and an opaque source raises a
// fully covered pixel to 255. Colours therefore have to be turned into ink or no ink before
// painting.
Surface NewCanvas() {
  return Surface(cairo_image_surface_create(CAIRO_FORMAT_A8, kSize, kSize), cairo_surface_destroy);
}

// One figure of a scene, drawn the same way on both sides.
struct Figure {
  enum Kind { kRect, kEllipse, kPolygon, kCurve, kPolyline } kind;
  // A curve needs 1 + 3n points, so 7 points make two segments; PolyBezierTo takes a count that
  // must be a multiple of three.
  std::vector<POINT> points;  // rect/ellipse: two corners; curve: start then Bézier triples
};

// A geometric pen; width 0 draws no outline.
struct Pen {
  int width = 0;
  DWORD style = 0;  // PS_ENDCAP_* | PS_JOIN_*
};

// The scene table fills this struct by position, so a new field belongs at the end, with a
// default. A hatch wins over a pattern when both are set. A hatched or patterned scene must leave
// fill true: Reference checks it, while DrawScene selects the special brush regardless.
struct RenderScene {
  const char* name;
  int fillMode;            // ALTERNATE or WINDING
  std::vector<RECT> clip;  // none: no clip
  std::vector<Figure> figures;
  Pen pen = {};
  bool fill = true;
  int hatch = -1;        // HS_*: the fill is that hatch in red on yellow
  bool pattern = false;  // the fill is the 8 x 8 black and white pattern below
};

// An 8 x 8 pattern no turn or mirror maps onto itself; its pixels are two
// device pixels at 600 dpi with 300 dpi patterns.
bool PatternInks(int px, int py) { return (px + 3 * py) % 8 < 3 || (px == 0 && py == 0); }
constexpr int kPatternPixel = 2;

// The pattern as a one-bit DIB: black and white table, rows bottom-up.
std::vector<BYTE> PatternDib() {
  // A packed DIB is one block in a fixed order: header, colour table, pixel rows. The rows are
  // located by the sizes given here, so biClrUsed must match the two entries appended below.
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 8;
  h.biHeight = 8;
  h.biPlanes = 1;
  h.biBitCount = 1;
  h.biClrUsed = 2;
  std::vector<BYTE> dib(sizeof h);
  std::memcpy(dib.data(), &h, sizeof h);
  // Entries are blue, green, red and a reserved byte: index 0 is black, index 1 white.
  dib.insert(dib.end(), {0, 0, 0, 0, 255, 255, 255, 0});
  // A positive biHeight puts the bottom row first in memory, hence the count down from 7.
  for (int row = 7; row >= 0; --row) {
    BYTE bits = 0;
    for (int x = 0; x < 8; ++x) {
      // The leftmost pixel is the highest bit. Row 0 inks x = 0, 1, 2, which leaves the white bits
      // 0x1F; row 1 inks x = 5, 6, 7 and leaves 0xF8.
      if (!PatternInks(x, row)) bits |= static_cast<BYTE>(0x80 >> x);  // 1: white
    }
    // DIB rows are padded to 32 bits: one byte of pixels and three of filling.
    dib.insert(dib.end(), {bits, 0, 0, 0});
  }
  return dib;
}

constexpr int kHatchCell = 16;  // device pixels of a hatch at 600 dpi with 300 dpi patterns

// GDI's hatches with two-pixel lines in a 16-pixel cell, in device pixels.
bool HatchInks(int hatch, int x, int y) {
  // Only the position within the cell matters, so the hatch repeats from the origin. Coordinates
  // must not be negative, since % would then give a negative remainder.
  const int cx = x % kHatchCell, cy = y % kHatchCell;
  switch (hatch) {
    case HS_CROSS:
      return cx == 7 || cx == 8 || cy == 7 || cy == 8;
    case HS_FDIAGONAL:
      // Inks cx == cy and its right neighbour; adding the cell size keeps the difference from
      // going negative. At cx = 0, cy = 15 the value is 1, so the line's second pixel wraps into
      // the next cell.
      return (cx - cy + kHatchCell) % kHatchCell <= 1;
    case HS_BDIAGONAL:
      // Inks cx + cy of 15 and 16, the rising diagonal, and also the corner where the sum is 0,
      // which continues the line of the neighbouring cells.
      return (cx + cy + 1) % kHatchCell <= 1;
    default:
      return false;
  }
}

// A repeating source of `width` x `height` coverage values.
using CairoPattern = std::shared_ptr<cairo_pattern_t>;
// `inks` is called while the tile is built and is not kept, so a lambda over the caller's locals
// may be passed. The scales say how many device pixels one tile pixel covers.
CairoPattern Repeating(int width, int height, const std::function<bool(int, int)>& inks,
                  double scaleX = 1, double scaleY = 1) {
  Surface tile(cairo_image_surface_create(CAIRO_FORMAT_A8, width, height), cairo_surface_destroy);
  // cairo wants a flush before its memory is written directly and cairo_surface_mark_dirty
  // afterwards, or it may go on using stale contents.
  cairo_surface_flush(tile.get());
  unsigned char* data = cairo_image_surface_get_data(tile.get());
  const int stride = cairo_image_surface_get_stride(tile.get());
  for (int y = 0; y < height; ++y) {
    // The stride can exceed the width because cairo aligns rows; indexing by width would shear the
    // tile.
    for (int x = 0; x < width; ++x) data[y * stride + x] = inks(x, y) ? 255 : 0;
  }
  cairo_surface_mark_dirty(tile.get());
  // The pattern holds its own reference to the surface, so the tile handle may go out of scope.
  CairoPattern p(cairo_pattern_create_for_surface(tile.get()), cairo_pattern_destroy);
  cairo_pattern_set_extend(p.get(), CAIRO_EXTEND_REPEAT);
  // Nearest sampling keeps tile pixels hard-edged when scaled; a smoothing filter would create
  // partial coverage that could count as differences.
  cairo_pattern_set_filter(p.get(), CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  // A pattern matrix maps from the canvas to the tile, so the scale is inverted. With scaleX = 2,
  // device pixel 5 samples at 5.5 / 2 = 2.75, which is tile pixel 2.
  cairo_matrix_init_scale(&m, 1 / scaleX, 1 / scaleY);
  cairo_pattern_set_matrix(p.get(), &m);
  return p;
}

cairo_line_cap_t CapOf(DWORD style) {
  // PS_ENDCAP_ROUND is zero, so a style without cap bits means round in GDI too; joins work the
  // same way.
  switch (style & PS_ENDCAP_MASK) {
    case PS_ENDCAP_FLAT:
      return CAIRO_LINE_CAP_BUTT;
    case PS_ENDCAP_SQUARE:
      return CAIRO_LINE_CAP_SQUARE;
    default:
      return CAIRO_LINE_CAP_ROUND;
  }
}

cairo_line_join_t JoinOf(DWORD style) {
  switch (style & PS_JOIN_MASK) {
    case PS_JOIN_MITER:
      return CAIRO_LINE_JOIN_MITER;
    case PS_JOIN_BEVEL:
      return CAIRO_LINE_JOIN_BEVEL;
    default:
      return CAIRO_LINE_JOIN_ROUND;
  }
}

// Adds the figure to the current path without painting, so that the caller chooses fill and
// stroke. FromTokens reuses it for whole rectangle and ellipse tokens.
void CairoFigure(cairo_t* cr, const Figure& f) {
  const auto& p = f.points;
  switch (f.kind) {
    case Figure::kRect:
      cairo_rectangle(cr, p[0].x, p[0].y, p[1].x - p[0].x, p[1].y - p[0].y);
      break;
    case Figure::kEllipse:
      // The ellipse is a unit circle under a moved and scaled matrix. Restoring before the caller
      // strokes keeps the pen's width unscaled, while the path survives cairo_restore. The box
      // {120, 100} to {300, 260} gives centre (210, 180) and radii 90 and 80. A box without width
      // or height would make the matrix singular and put the context into an error state.
      cairo_save(cr);
      cairo_translate(cr, (p[0].x + p[1].x) / 2.0, (p[0].y + p[1].y) / 2.0);
      cairo_scale(cr, (p[1].x - p[0].x) / 2.0, (p[1].y - p[0].y) / 2.0);
      // Without this, cairo_arc would draw a line from an earlier current point to the start of
      // the circle.
      cairo_new_sub_path(cr);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
      break;
    case Figure::kPolygon:
    case Figure::kPolyline:
      cairo_move_to(cr, p[0].x, p[0].y);
      for (size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, p[i].x, p[i].y);
      // Closing gives the last corner a join; the open polyline keeps its two caps.
      if (f.kind == Figure::kPolygon) cairo_close_path(cr);
      break;
    case Figure::kCurve:
      cairo_move_to(cr, p[0].x, p[0].y);
      for (size_t i = 1; i + 2 < p.size(); i += 3) {
        cairo_curve_to(cr, p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
      }
      cairo_close_path(cr);
      break;
  }
}

// The scene as cairo draws it from its description.
Surface Reference(const RenderScene& scene) {
  Surface s = NewCanvas();
  Context cr(cairo_create(s.get()), cairo_destroy);
  if (!scene.clip.empty()) {
    // The rectangles go into one path and are clipped together, giving their union. Clipping to
    // them one by one would intersect them, and two separate parts would leave nothing.
    for (const RECT& r : scene.clip)
      cairo_rectangle(cr.get(), r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr.get());
  }
  // Set after the clip, which therefore uses cairo's default winding rule: overlapping clip
  // rectangles add up instead of cancelling.
  cairo_set_fill_rule(
      cr.get(), scene.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_width(cr.get(), scene.pen.width);
  cairo_set_line_cap(cr.get(), CapOf(scene.pen.style));
  cairo_set_line_join(cr.get(), JoinOf(scene.pen.style));
  cairo_set_miter_limit(cr.get(), 10);  // GDI's default
  CairoPattern hatch;
  if (scene.hatch >= 0) {
    hatch = Repeating(kHatchCell, kHatchCell,
                      [&](int x, int y) { return HatchInks(scene.hatch, x, y); });
  } else if (scene.pattern) {
    // The division spreads a pattern pixel over 2 x 2 device pixels, so the tile is 16 x 16 and
    // needs no scale.
    hatch = Repeating(8 * kPatternPixel, 8 * kPatternPixel, [](int x, int y) {
      return PatternInks(x / kPatternPixel, y / kPatternPixel);
    });
  }
  for (const Figure& f : scene.figures) {
    CairoFigure(cr.get(), f);
    if (hatch) cairo_set_source(cr.get(), hatch.get());
    // The fill keeps the path for the stroke, and cairo_new_path then drops it. Figures are thus
    // painted singly: under the even-odd rule the overlap of a rectangle and an ellipse stays
    // inked, where one joint path would leave it empty.
    if (scene.fill && f.kind != Figure::kPolyline) cairo_fill_preserve(cr.get());
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    if (scene.pen.width > 0) cairo_stroke_preserve(cr.get());
    cairo_new_path(cr.get());
  }
  return s;
}

// Draws with the pen, brush and fill mode DrawScene has selected. Polyline uses the pen alone,
// which matches Reference skipping the fill for it.
void GdiFigure(HDC dc, const Figure& f) {
  const auto& p = f.points;
  switch (f.kind) {
    case Figure::kRect:
      Rectangle(dc, p[0].x, p[0].y, p[1].x, p[1].y);
      break;
    case Figure::kEllipse:
      Ellipse(dc, p[0].x, p[0].y, p[1].x, p[1].y);
      break;
    case Figure::kPolygon:
      Polygon(dc, p.data(), static_cast<int>(p.size()));
      break;
    case Figure::kPolyline:
      Polyline(dc, p.data(), static_cast<int>(p.size()));
      break;
    case Figure::kCurve:
      // The curve is recorded as a path so that it can be filled and stroked together.
      // PolyBezierTo starts at the current position, which is why MoveToEx takes the first point
      // and the count leaves it out.
      BeginPath(dc);
      MoveToEx(dc, p[0].x, p[0].y, nullptr);
      PolyBezierTo(dc, p.data() + 1, static_cast<DWORD>(p.size() - 1));
      CloseFigure(dc);
      EndPath(dc);
      StrokeAndFillPath(dc);
      break;
  }
}

// Numbers of a token line: the value of an xy or box attribute, or the
// decoded point list in brackets.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> out;
  const char* at = text.c_str();
  while (*at) {
    char* end = nullptr;
    const double v = std::strtod(at, &end);
    // strtod also skips leading blanks and reads words such as inf; a number is taken only when it
    // begins right here with a digit or a minus. The text 10,-20 30 gives 10, -20 and 30. Digits
    // inside names would be taken too, so callers cut out the bracketed part first.
    if (end != at && (std::isdigit(static_cast<unsigned char>(*at)) || *at == '-')) {
      out.push_back(v);
      at = end;
    } else {
      ++at;
    }
  }
  return out;
}

std::string Between(const std::string& line, char open, char close) {
  // The closing character is looked for after the opening one. If either is absent the result is
  // empty, and Numbers then returns no values.
  const size_t a = line.find(open), b = line.find(close, a == std::string::npos ? 0 : a);
  return a == std::string::npos || b == std::string::npos ? std::string()
                                                          : line.substr(a + 1, b - a - 1);
}

// rfind from position 0 can match only there, so this tests a prefix: Rectangle does not match
// SetClipRectangle.
bool Starts(const std::string& line, const char* head) { return line.rfind(head, 0) == 0; }

// The job's figures painted from its token list; anything the reader does
// not know fails the test rather than being skipped.
Surface FromTokens(const std::vector<std::string>& tokens) {
  Surface s = NewCanvas();
  Context holder(cairo_create(s.get()), cairo_destroy);
  cairo_t* cr = holder.get();
  // The state in force until a token changes it: even-odd rules, a solid brush and no pen.
  bool evenOdd = true, clipEvenOdd = true, brush = true, pen = false;
  // Patterns: the palette in force, the one being defined, the brush's.
  std::vector<double> palette;
  int patternWidth = 0, patternHeight = 0, destWidth = 0, destHeight = 0;
  std::vector<unsigned char> rows;
  CairoPattern defined, brushPattern;
  // Paints the current path as the state in force says, and forgets it.
  auto paint = [&] {
    // The rule is set at paint time because SetClipReplace puts the clip's own rule on the same
    // context.
    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // Without a pattern the source is opaque black: cairo's initial source, or the one set below
    // by the paint before.
    if (brushPattern) cairo_set_source(cr, brushPattern.get());
    if (brush) cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    if (pen) cairo_stroke_preserve(cr);
    cairo_new_path(cr);
  };
  for (const std::string& t : tokens) {
    if (Starts(t, "SetFillMode")) {
      evenOdd = t.find("eEvenOdd") != std::string::npos;
    } else if (Starts(t, "SetClipMode")) {
      clipEvenOdd = t.find("eEvenOdd") != std::string::npos;
    } else if (Starts(t, "SetBrushSource")) {
      brush = t.find("NullBrush") == std::string::npos;
      // The brush takes the pattern completed last; the id is not read. Shared ownership keeps
      // that pattern alive when another is defined.
      brushPattern = t.find("PatternSelectID") != std::string::npos ? defined : nullptr;
    } else if (Starts(t, "SetColorSpace")) {
      palette = t.find("PaletteData") != std::string::npos ? Numbers(Between(t, '[', ']'))
                                                           : std::vector<double>{};
    } else if (Starts(t, "BeginRastPattern")) {
      // One-bit patterns only; anything else fails below.
      EXPECT_NE(t.find("ColorDepth=e1Bit"), std::string::npos) << t;
      // The line is cut at the attribute's name first, so the next parentheses hold this
      // attribute's value and not an earlier one's.
      patternWidth =
          static_cast<int>(Numbers(Between(t.substr(t.find("SourceWidth")), '(', ')'))[0]);
      patternHeight =
          static_cast<int>(Numbers(Between(t.substr(t.find("SourceHeight")), '(', ')'))[0]);
      const auto dest = Numbers(Between(t.substr(t.find("DestinationSize")), '(', ')'));
      destWidth = static_cast<int>(dest[0]);
      destHeight = static_cast<int>(dest[1]);
      // ReadRastPattern appends, so data may come in several pieces and a new pattern has to start
      // empty.
      rows.clear();
    } else if (Starts(t, "ReadRastPattern")) {
      std::istringstream hex(Between(t, '{', '}'));
      std::string byte;
      while (hex >> byte) rows.push_back(static_cast<unsigned char>(std::stoi(byte, nullptr, 16)));
    } else if (Starts(t, "EndRastPattern")) {
      // Rows of whole 32-bit words; a pixel inks unless its colour is the
      // yellow background or white.
      const int stride = (patternWidth + 31) / 32 * 4;
      // Width 8 gives a stride of (8 + 31) / 32 * 4 = 4 bytes. Missing data reads as index 0, and
      // an index without a full palette entry leaves the pixel empty.
      auto inks = [&](int x, int y) {
        const size_t at = static_cast<size_t>(y * stride + x / 8);
        const int index = at < rows.size() ? (rows[at] >> (7 - x % 8)) & 1 : 0;
        if (palette.size() < static_cast<size_t>(3 * index + 3)) return false;
        const double r = palette[3 * index], g = palette[3 * index + 1], b = palette[3 * index + 2];
        // This must stay in step with the colours DrawScene and PatternDib use: red and black are
        // ink there.
        return !(r == 255 && g == 255 && (b == 0 || b == 255));
      };
      // Repeating evaluates inks now, with the palette in force at this token. The casts avoid
      // integer division; 8 source pixels over 16 device pixels give a scale of 2.
      defined = Repeating(patternWidth, patternHeight, inks,
                          static_cast<double>(destWidth) / patternWidth,
                          static_cast<double>(destHeight) / patternHeight);
    } else if (Starts(t, "NewPath")) {
      cairo_new_path(cr);
    } else if (Starts(t, "SetCursor")) {
      const auto n = Numbers(Between(t, '(', ')'));
      cairo_move_to(cr, n[0], n[1]);
    } else if (Starts(t, "LinePath") || Starts(t, "LineRelPath")) {
      // A list of points stands in brackets, a single end point in parentheses.
      const std::string list =
          t.find('[') != std::string::npos ? Between(t, '[', ']') : Between(t, '(', ')');
      const auto n = Numbers(list);
      for (size_t i = 0; i + 1 < n.size(); i += 2) cairo_line_to(cr, n[i], n[i + 1]);
    } else if (Starts(t, "BezierPath") || Starts(t, "BezierRelPath")) {
      const auto n = Numbers(Between(t, '[', ']'));
      for (size_t i = 0; i + 5 < n.size(); i += 6)
        cairo_curve_to(cr, n[i], n[i + 1], n[i + 2], n[i + 3], n[i + 4], n[i + 5]);
    } else if (Starts(t, "CloseSubPath")) {
      cairo_close_path(cr);
    } else if (Starts(t, "PaintPath")) {
      paint();
    } else if (Starts(t, "Rectangle") || Starts(t, "Ellipse")) {
      const auto n = Numbers(Between(t, '(', ')'));
      // These tokens are painted at once and on their own, so a path still open is dropped first.
      cairo_new_path(cr);
      CairoFigure(cr, Figure{Starts(t, "Rectangle") ? Figure::kRect : Figure::kEllipse,
                             {{static_cast<LONG>(n[0]), static_cast<LONG>(n[1])},
                              {static_cast<LONG>(n[2]), static_cast<LONG>(n[3])}}});
      paint();
    } else if (Starts(t, "SetClipToPage")) {
      cairo_reset_clip(cr);
    } else if (Starts(t, "SetClipRectangle")) {
      const auto n = Numbers(Between(t, '(', ')'));
      cairo_new_path(cr);
      cairo_rectangle(cr, n[0], n[1], n[2] - n[0], n[3] - n[1]);
      cairo_clip(cr);
    } else if (Starts(t, "SetClipReplace")) {
      // cairo_clip intersects with the clip in force, so replacing it needs a reset first. The
      // reset leaves the current path alone, and cairo_clip then consumes it.
      cairo_reset_clip(cr);
      cairo_set_fill_rule(cr, clipEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      cairo_clip(cr);
    } else if (Starts(t, "SetPenSource")) {
      pen = t.find("NullPen") == std::string::npos;
    } else if (Starts(t, "SetPenWidth")) {
      cairo_set_line_width(cr, Numbers(Between(t, '(', ')'))[0]);
    } else if (Starts(t, "SetLineCap")) {
      cairo_set_line_cap(cr, t.find("eButtCap") != std::string::npos     ? CAIRO_LINE_CAP_BUTT
                             : t.find("eSquareCap") != std::string::npos ? CAIRO_LINE_CAP_SQUARE
                                                                         : CAIRO_LINE_CAP_ROUND);
    } else if (Starts(t, "SetLineJoin")) {
      cairo_set_line_join(cr, t.find("eMiterJoin") != std::string::npos   ? CAIRO_LINE_JOIN_MITER
                              : t.find("eBevelJoin") != std::string::npos ? CAIRO_LINE_JOIN_BEVEL
                                                                          : CAIRO_LINE_JOIN_ROUND);
    } else if (Starts(t, "SetMiterLimit")) {
      cairo_set_miter_limit(cr, Numbers(Between(t, '(', ')'))[0]);
    } else if (Starts(t, "SetLineDash") && t.find("SolidLine") != std::string::npos) {
      // Only a solid line is accepted; a token with a dash pattern ends up as an unknown one.
      cairo_set_dash(cr, nullptr, 0, 0);
    } else if (Starts(t, "SetROP") || Starts(t, "SetPatternTxMode") ||
               Starts(t, "SetSourceTxMode")) {
      // Colour and paint state: every figure here is one solid colour.
    } else {
      // ADD_FAILURE does not stop the test, so one run reports all unknown tokens.
      ADD_FAILURE() << "the test's reader does not know: " << t;
    }
  }
  return s;
}

// Pixels whose coverage differs by more than a quarter.
int Differences(cairo_surface_t* a, cairo_surface_t* b, int* inked) {
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  const int stride = cairo_image_surface_get_stride(a);
  const unsigned char* pa = cairo_image_surface_get_data(a);
  const unsigned char* pb = cairo_image_surface_get_data(b);
  int diff = 0;
  *inked = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Ink is counted on the first surface alone, the reference. Values 120 and 180 differ by 60
      // and pass as an edge; 0 against 255 counts.
      const int va = pa[y * stride + x], vb = pb[y * stride + x];
      *inked += va > 127;
      diff += std::abs(va - vb) > 64;
    }
  }
  return diff;
}

// Two inner corners and two open ends, so that both joins and caps show.
const std::vector<POINT> kZigzag = {{30, 60}, {120, 260}, {170, 80}, {290, 240}};
// The edges cross so that the middle is wound twice: ALTERNATE leaves it empty and WINDING fills
// it.
const std::vector<POINT> kStar = {{160, 20}, {250, 290}, {20, 110}, {300, 110}, {70, 290}};

// clang-format off
const RenderScene kRenderScenes[] = {
    {"StarEvenOdd", ALTERNATE, {}, {{Figure::kPolygon, kStar}}},
    {"StarWinding", WINDING, {}, {{Figure::kPolygon, kStar}}},
    {"RectangleAndEllipse", ALTERNATE, {}, {{Figure::kRect, {{20, 30}, {150, 200}}},
                                            {Figure::kEllipse, {{120, 100}, {300, 260}}}}},
    {"ClosedCurve", ALTERNATE, {}, {{Figure::kCurve, {{40, 160}, {40, 20}, {280, 20}, {280, 160},
                                                       {280, 300}, {40, 300}, {40, 160}}}}},
    {"RectangleCutToAClip", ALTERNATE, {{60, 60, 200, 180}}, {{Figure::kRect, {{10, 10}, {300, 300}}}}},
    {"StarInATwoPartClip", WINDING, {{10, 10, 150, 310}, {200, 10, 310, 310}}, {{Figure::kPolygon, kStar}}},
    // Geometric pens: width, caps and joins as the printer strokes them.
    {"ButtCapsMiterJoins", ALTERNATE, {}, {{Figure::kPolyline, kZigzag}}, {24, PS_ENDCAP_FLAT | PS_JOIN_MITER}, false},
    {"RoundCapsRoundJoins", ALTERNATE, {}, {{Figure::kPolyline, kZigzag}}, {24, PS_ENDCAP_ROUND | PS_JOIN_ROUND},
     false},
    {"SquareCapsBevelJoins", ALTERNATE, {}, {{Figure::kPolyline, kZigzag}},
     {24, PS_ENDCAP_SQUARE | PS_JOIN_BEVEL}, false},
    {"StarFilledAndOutlined", WINDING, {}, {{Figure::kPolygon, kStar}}, {12, PS_ENDCAP_FLAT | PS_JOIN_MITER}},
    // Hatches, anchored at the page's origin.
    {"CrossHatch", ALTERNATE, {}, {{Figure::kRect, {{20, 30}, {290, 280}}}}, {}, true, HS_CROSS},
    {"ForwardHatchInAnEllipse", ALTERNATE, {}, {{Figure::kEllipse, {{20, 30}, {300, 280}}}}, {}, true, HS_FDIAGONAL},
    {"BackwardHatchInAStar", WINDING, {}, {{Figure::kPolygon, kStar}}, {}, true, HS_BDIAGONAL},
    {"PatternInAnEllipse", ALTERNATE, {}, {{Figure::kEllipse, {{20, 30}, {300, 280}}}}, {}, true, -1, true},
    {"CurveFilledAndOutlined", ALTERNATE, {}, {{Figure::kCurve, {{40, 160}, {40, 20}, {280, 20}, {280, 160},
                                                                  {280, 300}, {40, 300}, {40, 160}}}},
     {16, PS_ENDCAP_ROUND | PS_JOIN_ROUND}},
};
// clang-format on

// Draws the scene on a device context made ready for it.
void DrawScene(HDC dc, const RenderScene& scene) {
  // Width, caps and joins need a geometric pen. Width 0 selects the null pen, since a device
  // context starts with a black pen that would outline the figure.
  if (scene.pen.width > 0) {
    LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
    SelectObject(dc, ExtCreatePen(PS_GEOMETRIC | scene.pen.style,
                                  static_cast<DWORD>(scene.pen.width), &black, 0, nullptr));
  } else {
    SelectObject(dc, GetStockObject(NULL_PEN));
  }
  if (scene.hatch >= 0) {
    // A device context starts in opaque background mode, so the gaps of the hatch are painted in
    // this colour.
    SetBkColor(dc, RGB(255, 255, 0));
    SelectObject(dc, CreateHatchBrush(scene.hatch, RGB(255, 0, 0)));
  } else if (scene.pattern) {
    const std::vector<BYTE> dib = PatternDib();
    SelectObject(dc, CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS));
  } else {
    // A new context has a white brush, so an unfilled scene needs the null brush.
    SelectObject(dc, GetStockObject(scene.fill ? BLACK_BRUSH : NULL_BRUSH));
  }
  SetPolyFillMode(dc, scene.fillMode);
  if (!scene.clip.empty()) {
    // Starts empty and grows by union, like the joint clip path in Reference. SelectClipRgn copies
    // the region, so it may be deleted straight after.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : scene.clip) {
      HRGN part = CreateRectRgnIndirect(&r);
      CombineRgn(region, region, part, RGN_OR);
      DeleteObject(part);
    }
    SelectClipRgn(dc, region);
    DeleteObject(region);
  }
  for (const Figure& f : scene.figures) GdiFigure(dc, f);
}

// The job's rendering against cairo's.
void Compare(const RenderScene& scene, const std::vector<std::string>& tokens) {
  Surface expected = Reference(scene);
  Surface drawn = FromTokens(tokens);
  int inked = 0;
  // The limit below is 2 percent of the reference's ink: with 20000 inked pixels, fewer than 400
  // may differ. Ink outside the reference's shape counts as well.
  const int diff = Differences(expected.get(), drawn.get(), &inked);
  // Two blank canvases would agree perfectly, so the reference must hold ink before the difference
  // means anything.
  ASSERT_GT(inked, 1000) << "the scene draws nothing";
  // Edges may differ by a pixel; areas may not.
  EXPECT_LT(diff, inked / 50) << diff << " of " << inked << " pixels differ";
}

class Render : public vectest::VecTest, public ::testing::WithParamInterface<RenderScene> {};

TEST_P(Render, AgreesWithCairo) {
  Begin("Setting 348 300\n");  // patterns at 300 dpi, as the installed printer has them
  HDC dc = Dc();
  ASSERT_NE(dc, nullptr);
  DrawScene(dc, GetParam());
  // Finish yields the job's tokens, so it has to follow the drawing.
  Compare(GetParam(), Finish());
}

// On an installed printer with the driver's own modules.
class DeviceRender : public gditest::DeviceTest,
                     public ::testing::WithParamInterface<RenderScene> {};

TEST_P(DeviceRender, AgreesWithCairo) {
  HDC dc = Start();
  ASSERT_NE(dc, nullptr);
  DrawScene(dc, GetParam());
  Compare(GetParam(), Finish());
}

// Both suites run the same table, so a scene added there is also tested on an installed printer.
INSTANTIATE_TEST_SUITE_P(Device, DeviceRender, ::testing::ValuesIn(kRenderScenes),
                         gfxtest::CaseName());

INSTANTIATE_TEST_SUITE_P(Path, Render, ::testing::ValuesIn(kRenderScenes), gfxtest::CaseName());

}  // namespace
