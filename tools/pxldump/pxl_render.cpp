// The page machine of the renderer: sessions, pages and their size, the
// graphics-state stack, paths and shapes, clips, brushes, pens, raster
// patterns, images, fonts, streams and text, each operator followed as a
// printer follows it. What reaches the pixels goes through the Canvas.
#include "pxl_render.h"

#include "pxl_canvas.h"
#include "pxl_cover.h"
#include "pxl_decode.h"
#include "pxl_tables.h"
#include "pxl_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace pxl {
namespace {

using namespace attr;

// Colours are 0xRRGGBB in a 32-bit word, the layout of cairo's RGB24 surfaces, so pixel vectors
// can be handed to cairo as they are.
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
// A stream that executes itself stops with a problem at this depth instead of using up the call
// stack.
constexpr int kMostStreamDepth = 32;
// Where a path's device coordinate lies in its pixel: on the centre, so
// that a figure takes the pixels at both its edges (see pxl_canvas.h).
constexpr double kCentre = 0.5;

// Paper sizes of the MediaSize enumeration, in inches, by value.
struct Paper {
  int value;
  const char* name;  // as a size name in a ubyte array
  double width, height;
};
// Inches in a millimetre: A4's 210 mm come to about 8.27 inches.
constexpr double kMm = 1 / 25.4;
// PaperOf turns a job's size name into capitals without spaces before it compares, so names here
// must be written that way.
const Paper kPapers[] = {
    {0, "LETTER", 8.5, 11},
    {1, "LEGAL", 8.5, 14},
    {2, "A4", 210 * kMm, 297 * kMm},
    {3, "EXEC", 7.25, 10.5},
    {4, "LEDGER", 11, 17},
    {5, "A3", 297 * kMm, 420 * kMm},
    {6, "COM10", 4.125, 9.5},
    {7, "MONARCH", 3.875, 7.5},
    {8, "C5", 162 * kMm, 229 * kMm},
    {9, "DL", 110 * kMm, 220 * kMm},
    {10, "JB4", 257 * kMm, 364 * kMm},
    {11, "JB5", 182 * kMm, 257 * kMm},
    {12, "B5ENV", 176 * kMm, 250 * kMm},
    {13, "B5", 176 * kMm, 250 * kMm},
    {14, "JPOST", 100 * kMm, 148 * kMm},
    {15, "JPOSTD", 200 * kMm, 148 * kMm},
    {16, "A5", 148 * kMm, 210 * kMm},
    {17, "A6", 105 * kMm, 148 * kMm},
    {18, "JB6", 128 * kMm, 182 * kMm},
    {19, "JIS8K", 260 * kMm, 368 * kMm},
    {20, "JIS16K", 184 * kMm, 260 * kMm},
    {21, "JISEXEC", 216 * kMm, 330 * kMm},
};

// Inches per unit of a Measure.
double InchesPer(int measure) {
  // Measure 1 is the millimetre and 2 the tenth of a millimetre; other values count as the inch.
  switch (measure) {
    case 1:
      return 1 / 25.4;
    case 2:
      return 1 / 254.0;
    default:
      return 1;
  }
}

// A raster pattern the job defined.
struct Pattern {
  int width = 0, height = 0;
  double destWidth = 0, destHeight = 0;  // user units
  // EndPage drops patterns whose value is below 2; the others stay for later pages.
  int persistence = 0;
  std::vector<std::uint32_t> pixels;
};

// Where a brush or pen takes its colour from.
struct Source {
  enum class Kind { Null, Color, Pattern } kind = Kind::Color;
  std::uint32_t color = kBlack;
  // Shared, so a brush or pen keeps its pixels when the pattern's id is defined again or the
  // page's patterns are dropped.
  std::shared_ptr<const Pattern> pattern;
  cairo_matrix_t patternToDevice{};  // a pattern pixel's corner to device pixels
};

// PushGS copies all of this as one value. The clip is not here but in the cairo context, which is
// saved and restored in step.
struct GraphicsState {
  cairo_matrix_t ctm{};  // user units to device pixels
  // 1 means one grey component; this renderer treats other values as three components.
  int colorSpace = 1;
  std::vector<std::uint8_t> palette;
  Source brush, pen;
  double penWidth = 1;
  int cap = 0, join = 0;
  double miter = 10;
  std::vector<double> dash;
  double dashOffset = 0;
  int fillMode = 0, clipMode = 0;
  Blend blend;
  TextRun font;  // the font state; codes and spacing empty
};

// The image whose blocks are being read.
struct Image {
  // Holds what BeginRaster found in force, so changes to the graphics state between the blocks do
  // not alter the picture. Empty pixels mean there is nothing to read into or draw.
  PixelFormat format;
  std::vector<std::uint8_t> palette;
  int width = 0, height = 0;
  double destWidth = 0, destHeight = 0;
  double x = 0, y = 0;  // the cursor it is drawn at, in device pixels
  cairo_matrix_t ctm{};
  std::vector<std::uint32_t> pixels;
  // Handed to DecodeDeltaRows with each delta-row block; empty again for each new picture.
  std::vector<std::uint8_t> seed;
  // A pattern being defined rather than an image being drawn.
  bool pattern = false;
  int patternId = 0, persistence = 0;
};

// Takes the first element whatever the value's shape; the fallback serves for a missing attribute
// and for an empty one.
double Scalar(const Token& t, std::uint16_t id, double fallback) {
  const Attribute* a = t.Find(id);
  return a != nullptr && !a->value.items.empty() ? a->value.items[0] : fallback;
}

// On failure x and y keep what the caller put there. SelectPattern, for one, relies on this for
// its default size.
bool Pair(const Token& t, std::uint16_t id, double& x, double& y) {
  const Attribute* a = t.Find(id);
  if (a == nullptr || a->value.items.size() != 2) return false;
  x = a->value.items[0];
  y = a->value.items[1];
  return true;
}

// The numbers come in the job's order; Shape sorts them where it needs left before right.
bool Box(const Token& t, std::uint16_t id, double box[4]) {
  const Attribute* a = t.Find(id);
  if (a == nullptr || a->value.items.size() != 4) return false;
  std::copy(a->value.items.begin(), a->value.items.end(), box);
  return true;
}

bool Finite(const cairo_matrix_t& m) {
  return std::isfinite(m.xx) && std::isfinite(m.yx) && std::isfinite(m.xy) && std::isfinite(m.yy) &&
         std::isfinite(m.x0) && std::isfinite(m.y0);
}

// Whether a matrix can be drawn with: finite and not collapsed.
bool Usable(const cairo_matrix_t& m) {
  // A matrix close to collapsing may still invert, but into infinite numbers, so the inverse is
  // tested as well. An unusable matrix would put a cairo context into its error state.
  cairo_matrix_t inverse = m;
  return Finite(m) && cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS && Finite(inverse);
}

// Plays the checked tokens in order against one set of state: session units, the stack of graphics
// states, the cursor, the open page's canvas, and the fonts, patterns and streams the job defined.
// Figures are built as paths on the canvas's cairo context, turned into coverage over a pixel box,
// and combined with the brush or pen colours.
class Renderer {
 public:
  Renderer(std::span<const std::uint8_t> bytes, const RenderOptions& options)
      : bytes_(bytes), options_(options) {}

  Rendering Run() {
    const Job job = ReadJob(bytes_);
    result_.problems = CheckJob(job, bytes_);
    // Any problem the check finds ends the run before a page is drawn, so the code below works on
    // operators that have passed it. Streams are checked later, when they are executed.
    if (!result_.problems.empty()) return std::move(result_);
    Play(job.tokens, bytes_, 0);
    return std::move(result_);
  }

 private:
  // ---- problems

  void Problem(const std::string& what) {
    // Capped, as one bad construct repeated over a page could otherwise fill the list.
    if (result_.problems.size() < 50) result_.problems.push_back({at_, what});
  }

  // ---- tokens

  void Play(const std::vector<Token>& tokens, std::span<const std::uint8_t> bytes, int depth) {
    // Token offsets count from the buffer the tokens were read from. data_ names that buffer while
    // they play, and is put back afterwards because an outer stream still has tokens to come.
    const std::span<const std::uint8_t> outer = data_;
    data_ = bytes;
    for (const Token& t : tokens) {
      if (t.kind != TokenKind::Operator) continue;
      // Set for the job's own operators only, so a problem inside a stream is placed at the
      // ExecStream that started it.
      if (depth == 0) at_ = t.offset;
      Operator(t, depth);
    }
    data_ = outer;
  }

  std::span<const std::uint8_t> Data(const Token& t) const {
    // Missing data and a range outside data_ both give an empty span. The size is compared by
    // subtraction, so a large length cannot overflow the sum.
    if (!t.hasData || t.dataOffset > data_.size() || data_.size() - t.dataOffset < t.dataLength)
      return {};
    return data_.subspan(t.dataOffset, t.dataLength);
  }

  // The stack always holds at least one state. The reference is invalid after PushGS or BeginPage,
  // which may move the elements.
  GraphicsState& G() { return gs_.back(); }

  // ---- session and pages

  void BeginSession(const Token& t) {
    double ux = 0, uy = 0;
    Pair(t, UnitsPerMeasure, ux, uy);
    // Units per inch: 600 units to the inch stay 600, while 24 units to the millimetre give 24 *
    // 25.4 = 609.6.
    const double inches = InchesPer(static_cast<int>(Scalar(t, Measure, 0)));
    unitsX_ = ux / inches;
    unitsY_ = uy / inches;
  }

  // The page's size in inches from BeginPage, as its orientation turns it.
  void PaperOf(const Token& t, double& width, double& height, std::string& name) {
    // Letter is used when no size is given and also when the size is not in the table; in that
    // case the name still shows what the job asked for.
    width = 8.5;
    height = 11;
    name = "eLetterPaper";
    if (const Attribute* size = t.Find(MediaSize)) {
      name = FormatValue(MediaSize, size->value);
      const Paper* found = nullptr;
      if (size->value.shape == Shape::Array) {
        std::string text = size->value.Text();
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        for (const Paper& p : kPapers)
          if (text == p.name) found = &p;
      } else if (!size->value.items.empty()) {
        for (const Paper& p : kPapers)
          if (size->value.items[0] == p.value) found = &p;
      }
      if (found != nullptr) {
        width = found->width;
        height = found->height;
      }
    } else if (double w = 0, h = 0;
               Pair(t, CustomMediaSize, w, h) && t.Find(CustomMediaSizeUnits)) {
      const double inches = InchesPer(static_cast<int>(Scalar(t, CustomMediaSizeUnits, 0)));
      width = w * inches;
      height = h * inches;
      char text[64];
      std::snprintf(text, sizeof text, "custom %gx%g", w, h);
      name = text;
    }
    // Orientations 1 and 3 lie sideways, so Letter becomes 11 by 8.5 inches. The swap applies to
    // custom sizes too.
    const int orientation = static_cast<int>(Scalar(t, Orientation, 0));
    if (orientation == 1 || orientation == 3) std::swap(width, height);
  }

  void BeginPage(const Token& t) {
    // The number goes up even if the page then fails. The old canvas goes first: each failure
    // below leaves canvas_ null, and Operator then passes over the drawing operators up to the
    // next good page.
    ++pageNumber_;
    canvas_.reset();
    page_ = RenderedPage{};
    page_.number = pageNumber_;
    page_.orientation = static_cast<int>(Scalar(t, Orientation, 0));
    double width = 0, height = 0;
    PaperOf(t, width, height, page_.mediaSize);
    // Written as a negated comparison so that NaN is refused along with zero and negative units.
    if (!(unitsX_ > 0) || !(unitsY_ > 0)) return Problem("a page without the session's units");
    // Drawn at the job's resolution, or at four times the one asked when
    // that is lower; then averaged down to the one asked.
    const double native = unitsX_;
    double out = options_.dpi > 0 ? options_.dpi : native;
    // A 600 dpi job asked for at 100 dpi gives 600 / 100 = 6, held to 4: it is drawn at 400 dpi
    // and reduced by 4. Asked for at 1200 dpi the quotient is 0, raised to 1.
    factor_ = options_.dpi > 0 ? std::clamp(static_cast<int>(native / out), 1, 4) : 1;
    const double outPixels = std::ceil(width * out) * std::ceil(height * out);
    // Limits the enlarged canvas rather than the final page: Letter at 100 dpi with factor 4
    // counts 850 * 1100 * 16 = 14,960,000 pixels. The negation also refuses NaN.
    if (!(outPixels * factor_ * factor_ <= static_cast<double>(options_.mostPagePixels)))
      return Problem("a page too large to draw (" + page_.mediaSize + ")");
    dpi_ = out * factor_;
    page_.dpi = out;
    // Rounded up before the factor is applied, so each final pixel has a full block of factor_ by
    // factor_ canvas pixels.
    const int w = static_cast<int>(std::ceil(width * out)) * factor_;
    const int h = static_cast<int>(std::ceil(height * out)) * factor_;
    canvas_ = std::make_unique<Canvas>(std::max(w, 1), std::max(h, 1));
    if (!canvas_->Ok()) {
      canvas_.reset();
      return Problem("no memory for a page of " + page_.mediaSize);
    }
    // Maps session units to canvas pixels: 600 units to the inch on a 400 dpi canvas scale by 2/3.
    // SetPageDefaultCTM returns to this matrix.
    cairo_matrix_init_scale(&base_, dpi_ / unitsX_, dpi_ / unitsY_);
    // Each page starts from default graphics state on a stack of one, whatever the last page left
    // pushed. Fonts, streams and lasting patterns are kept elsewhere and survive.
    gs_.assign(1, GraphicsState{});
    G().ctm = base_;
    hasCursor_ = false;
  }

  void EndPage() {
    // Counts pages that could not be drawn as well, so the count may be larger than the number of
    // pages delivered.
    ++result_.pageCount;
    if (canvas_ == nullptr) return;
    page_.pixels = canvas_->Pixels(factor_, page_.width, page_.height);
    canvas_.reset();
    // Temporary and page patterns end with the page.
    std::erase_if(patterns_, [](const auto& p) { return p.second->persistence < 2; });
    // With a callback each page is handed over as it is finished, and result_.pages stays empty.
    if (options_.onPage) {
      options_.onPage(std::move(page_));
    } else {
      result_.pages.push_back(std::move(page_));
    }
    page_ = RenderedPage{};
  }

  // ---- points

  bool ToDevice(double& x, double& y) const {
    // Changes x and y in place even when the result is not finite, so callers work on copies.
    cairo_matrix_transform_point(&gs_.back().ctm, &x, &y);
    return std::isfinite(x) && std::isfinite(y);
  }

  // The cursor in user units, when the page transform can be undone.
  bool CursorInUser(double& x, double& y) const {
    // The cursor is kept in device pixels and so stays where it is on the page when the transform
    // changes; its user coordinates are worked out again from the transform now in force.
    cairo_matrix_t inverse = gs_.back().ctm;
    if (!hasCursor_ || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
    x = cursorX_;
    y = cursorY_;
    cairo_matrix_transform_point(&inverse, &x, &y);
    return std::isfinite(x) && std::isfinite(y);
  }

  void MoveTo(double ux, double uy) {
    double x = ux, y = uy;
    if (!ToDevice(x, y)) return;
    // The half pixel goes into the path but not into the stored cursor. Whoever reads a point back
    // from the path must take it off, as CloseSubPath does.
    cairo_move_to(canvas_->Path(), x + kCentre, y + kCentre);
    cursorX_ = x;
    cursorY_ = y;
    hasCursor_ = true;
  }

  // Starts a segment at the cursor when the path has no current point.
  void FromCursor() {
    // After NewPath the cursor is still set but cairo has no point; without this a line would
    // become a mere move to its end.
    cairo_t* cr = canvas_->Path();
    if (!cairo_has_current_point(cr) && hasCursor_)
      cairo_move_to(cr, cursorX_ + kCentre, cursorY_ + kCentre);
  }

  void LineTo(double ux, double uy) {
    double x = ux, y = uy;
    // A point that does not come out finite is dropped, and path and cursor stay as they were.
    if (!ToDevice(x, y)) return;
    FromCursor();
    cairo_line_to(canvas_->Path(), x + kCentre, y + kCentre);
    cursorX_ = x;
    cursorY_ = y;
    hasCursor_ = true;
  }

  void CurveTo(const double u[6]) {
    double d[6];
    std::copy(u, u + 6, d);
    // All three points are transformed before the path is touched, so a bad one leaves no
    // half-added curve or stray starting point.
    for (int i = 0; i < 6; i += 2)
      if (!ToDevice(d[i], d[i + 1])) return;
    FromCursor();
    cairo_curve_to(canvas_->Path(), d[0] + kCentre, d[1] + kCentre, d[2] + kCentre,
                   d[3] + kCentre, d[4] + kCentre, d[5] + kCentre);
    cursorX_ = d[4];
    cursorY_ = d[5];
    hasCursor_ = true;
  }

  // The points of a path operator: its EndPoint (and control points), or
  // its data block read in the data source's byte order.
  std::vector<double> Points(const Token& t, bool bezier) {
    // Answers a flat list, x and y in turn: two numbers for a line, six for a curve with the end
    // point last. An EndPoint attribute goes before the data block. Incomplete input gives an
    // empty list, for which the callers draw nothing.
    std::vector<double> points;
    double x = 0, y = 0;
    if (Pair(t, EndPoint, x, y)) {
      if (bezier) {
        double c[4];
        if (!Pair(t, ControlPoint1, c[0], c[1]) || !Pair(t, ControlPoint2, c[2], c[3]))
          return points;
        points.insert(points.end(), c, c + 4);
      }
      points.push_back(x);
      points.push_back(y);
      return points;
    }
    const std::size_t count = static_cast<std::size_t>(Scalar(t, NumberOfPoints, 0));
    const int type = static_cast<int>(Scalar(t, PointType, 0));
    // Types 0 and 1 are unsigned and signed bytes, 2 and 3 unsigned and signed 16-bit numbers.
    // Three points of type 2 need 3 * 2 * 2 = 12 bytes exactly.
    const std::size_t size = type <= 1 ? 1 : 2;
    const std::span<const std::uint8_t> data = Data(t);
    if (data.size() != count * 2 * size) {
      Problem("a point list that does not hold its points");
      return points;
    }
    for (std::size_t i = 0; i < count * 2; ++i) {
      if (size == 1) {
        points.push_back(type == 1 ? static_cast<std::int8_t>(data[i]) : data[i]);
        continue;
      }
      const std::uint8_t a = data[2 * i], b = data[2 * i + 1];
      // The bytes 34 12 read as 0x1234 when the data source is low byte first, as 0x3412
      // otherwise.
      const auto v = static_cast<std::uint16_t>(lowFirst_ ? a | (b << 8) : (a << 8) | b);
      points.push_back(type == 3 ? static_cast<std::int16_t>(v) : v);
    }
    return points;
  }

  void Lines(const Token& t, bool relative) {
    const std::vector<double> points = Points(t, false);
    for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
      double x = points[i], y = points[i + 1];
      if (relative) {
        double cx = 0, cy = 0;
        // Asked again for each point, because LineTo moves the cursor: from (10,10) the pairs
        // (5,0) and (0,5) lead to (15,10) and then (15,15).
        if (!CursorInUser(cx, cy)) return Problem("a relative line without a cursor");
        x += cx;
        y += cy;
      }
      LineTo(x, y);
    }
  }

  void Curves(const Token& t, bool relative) {
    const std::vector<double> points = Points(t, true);
    for (std::size_t i = 0; i + 5 < points.size(); i += 6) {
      double u[6];
      std::copy(points.begin() + static_cast<std::ptrdiff_t>(i),
                points.begin() + static_cast<std::ptrdiff_t>(i + 6), u);
      if (relative) {
        double cx = 0, cy = 0;
        if (!CursorInUser(cx, cy)) return Problem("a relative curve without a cursor");
        // All three points of a curve count from the cursor at its start, not from one another.
        // The next curve counts from this one's end.
        for (int k = 0; k < 6; k += 2) {
          u[k] += cx;
          u[k + 1] += cy;
        }
      }
      CurveTo(u);
    }
  }

  // An ellipse's arc in user units from angle a0 to a1 (radians, in the
  // page's y-down sense), as curves of at most a quarter turn each.
  void Arc(double cx, double cy, double rx, double ry, double a0, double a1, bool first) {
    // 270 degrees give three curves. An arc of no length still gives one, so the path gets its
    // point.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) / (M_PI / 2))));
    const double step = (a1 - a0) / pieces;
    // The usual distance of the control points for a circular arc, about 0.5523 for a quarter
    // turn. A negative step makes k negative, which turns the control points for the other
    // direction.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
      const double s = a0 + i * step, e = s + step;
      const double x0 = cx + rx * std::cos(s), y0 = cy + ry * std::sin(s);
      const double x3 = cx + rx * std::cos(e), y3 = cy + ry * std::sin(e);
      if (i == 0) {
        // `first` starts a new sub-path; otherwise a straight line joins the arc to the point
        // before it, which gives a rounded rectangle its sides and a pie its first edge.
        if (first) {
          MoveTo(x0, y0);
        } else {
          LineTo(x0, y0);
        }
      }
      const double u[6] = {x0 - k * rx * std::sin(s),
                           y0 + k * ry * std::cos(s),
                           x3 + k * rx * std::sin(e),
                           y3 - k * ry * std::cos(e),
                           x3,
                           y3};
      CurveTo(u);
    }
  }

  // Shapes in a BoundingBox: rectangles, ellipses, rounded rectangles,
  // arcs, chords and pies, added to the current path.
  void Shape(const Token& t) {
    double b[4];
    if (!Box(t, BoundingBox, b)) return;
    // The corners may come in any order; radii must not be negative. The plain rectangle below
    // uses them unsorted and so keeps the direction the job gave it.
    const double l = std::min(b[0], b[2]), r = std::max(b[0], b[2]);
    const double tp = std::min(b[1], b[3]), bt = std::max(b[1], b[3]);
    const double cx = (l + r) / 2, cy = (tp + bt) / 2, rx = (r - l) / 2, ry = (bt - tp) / 2;
    const std::uint8_t o = t.op;
    if (o == op::Rectangle || o == op::RectanglePath) {
      MoveTo(b[0], b[1]);
      LineTo(b[2], b[1]);
      LineTo(b[2], b[3]);
      LineTo(b[0], b[3]);
      cairo_close_path(canvas_->Path());
      return;
    }
    if (o == op::Ellipse || o == op::EllipsePath) {
      Arc(cx, cy, rx, ry, 0, 2 * M_PI, true);
      cairo_close_path(canvas_->Path());
      return;
    }
    if (o == op::RoundRectangle || o == op::RoundRectanglePath) {
      double ex = 0, ey = 0;
      Pair(t, EllipseDimension, ex, ey);
      // The dimension is the corner ellipse's full size, hence the halves. Radii are held to half
      // the box so that corners do not overlap; with no dimension they are zero and the corners
      // square.
      const double ax = std::min(ex / 2, rx), ay = std::min(ey / 2, ry);
      // Corners go clockwise from the top right. Each later arc draws the side leading to it, and
      // closing the path adds the top edge.
      Arc(r - ax, tp + ay, ax, ay, -M_PI / 2, 0, true);
      Arc(r - ax, bt - ay, ax, ay, 0, M_PI / 2, false);
      Arc(l + ax, bt - ay, ax, ay, M_PI / 2, M_PI, false);
      Arc(l + ax, tp + ay, ax, ay, M_PI, 3 * M_PI / 2, false);
      cairo_close_path(canvas_->Path());
      return;
    }
    // Arcs, chords and pies run from the angle of StartPoint to that of
    // EndPoint; the same angle twice is the whole ellipse.
    double sx = 0, sy = 0, ex = 0, ey = 0;
    if (!Pair(t, StartPoint, sx, sy) || !Pair(t, EndPoint, ex, ey) || !(rx > 0) || !(ry > 0))
      return;
    // Dividing by the radii turns the ellipse into a circle first, so the angle is the one Arc
    // steps through. The points need only give a direction and may lie off the ellipse.
    const double a0 = std::atan2((sy - cy) / ry, (sx - cx) / rx);
    double a1 = std::atan2((ey - cy) / ry, (ex - cx) / rx);
    // Clockwise on the page is the growing angle with y pointing down;
    // ArcPath runs counter-clockwise unless told, as do chords and pies.
    const bool clockwise = o == op::ArcPath && Scalar(t, ArcDirection, 1) == 0;
    // The end angle is moved by whole turns until it lies strictly beyond the start. Equal angles
    // thus make a full turn: 0 and 0 become 0 and -2 pi, drawn as four curves.
    if (clockwise) {
      while (a1 <= a0) a1 += 2 * M_PI;
    } else {
      while (a1 >= a0) a1 -= 2 * M_PI;
    }
    const bool pie = o == op::Pie || o == op::PiePath;
    // The pie starts at its centre, so closing the path draws the second straight edge back to it.
    // Closing a chord joins the two ends of the arc instead.
    if (pie) MoveTo(cx, cy);
    Arc(cx, cy, rx, ry, a0, a1, !pie);
    if (o != op::ArcPath) cairo_close_path(canvas_->Path());
  }

  // ---- colours

  static std::uint8_t Level(const Value& v, double x) {
    // Reals run from 0 to 1, so 0.5 gives 127.5 and rounds to 128. Whole numbers are levels
    // already, and one above 255 is held there.
    const double level = v.elem == Elem::Real32 ? x * 255 : x;
    return static_cast<std::uint8_t>(std::clamp(std::lround(level), 0L, 255L));
  }

  Source SourceOf(const Token& t) {
    Source s;
    // The null attributes go first and hide any colour given with them. If nothing below matches
    // either, the source stays solid black.
    if (t.Find(NullBrush) != nullptr || t.Find(NullPen) != nullptr) {
      s.kind = Source::Kind::Null;
      return s;
    }
    // A solid colour is a level or components of the colour space, palette
    // or none: the palette serves indexed image and pattern pixels only, and
    // a writer may leave an image's palette in force under later fills.
    if (const Attribute* a = t.Find(RGBColor); a != nullptr && a->value.items.size() == 3) {
      const Value& v = a->value;
      s.color = (Level(v, v.items[0]) << 16) | (Level(v, v.items[1]) << 8) | Level(v, v.items[2]);
    } else if (const Attribute* g = t.Find(GrayLevel); g != nullptr && !g->value.items.empty()) {
      // Multiplying copies the level into all three components: 0x80 becomes 0x808080.
      s.color = Level(g->value, g->value.items[0]) * 0x010101u;
    } else if (const Attribute* id = t.Find(PatternSelectID); id != nullptr) {
      SelectPattern(t, static_cast<int>(id->value.items.at(0)), s);
    } else if (const Attribute* p = t.Find(PrimaryArray); p != nullptr && !p->value.items.empty()) {
      const int depth = static_cast<int>(Scalar(t, PrimaryDepth, 2));
      // Brings 1-bit and 4-bit components to the full range: 1 * 255 and 15 * 17 both give 255.
      const double scale = depth == 0 ? 255 : depth == 1 ? 17 : 1;
      auto level = [&](std::size_t i) {
        const double v = i < p->value.items.size() ? p->value.items[i] : 0;
        return static_cast<std::uint32_t>(std::clamp(v * scale, 0.0, 255.0));
      };
      if (G().colorSpace == 1) {
        s.color = level(0) * 0x010101u;
      } else {
        s.color = (level(0) << 16) | (level(1) << 8) | level(2);
      }
    }
    return s;
  }

  void SelectPattern(const Token& t, int id, Source& s) {
    const auto found = patterns_.find(id);
    // `s` is untouched here, so painting goes on in its default black.
    if (found == patterns_.end()) return Problem("a pattern that is not defined");
    const Pattern& p = *found->second;
    double ox = 0, oy = 0, w = p.destWidth, h = p.destHeight;
    Pair(t, PatternOrigin, ox, oy);
    Pair(t, NewDestinationSize, w, h);
    // The pattern lies on the page as the page transform is when it is
    // selected: its tiles start at PatternOrigin.
    cairo_matrix_t m = G().ctm;
    cairo_matrix_translate(&m, ox, oy);
    // After the translation, so the origin counts in user units rather than pattern pixels. A
    // pattern 8 pixels wide with a destination of 64 units gets 8 units per pixel.
    cairo_matrix_scale(&m, w / p.width, h / p.height);
    s.kind = Source::Kind::Pattern;
    s.pattern = found->second;
    s.patternToDevice = m;
  }

  // The colours of a brush or pen over a box of device pixels.
  Colors PaintOver(const Source& s, const PixelBox& box) {
    Colors c;
    // A null source ends up here as a plain colour too, so callers that should paint nothing must
    // test for it before they call.
    if (s.kind != Source::Kind::Pattern) {
      c.color = s.color;
      return c;
    }
    ++page_.patterns;
    // Cairo could not draw with such a matrix; the pattern counts as white instead.
    if (!Usable(s.patternToDevice)) {
      c.color = kWhite;
      return c;
    }
    const Pattern& p = *s.pattern;
    c.constant = false;
    c.pixels = Draw(p.pixels.data(), p.width, p.height, s.patternToDevice, box, true);
    return c;
  }

  // Pixels of `width` x `height` placed by `toDevice` (a pixel's corner to
  // device pixels), picked nearest over `box`: repeated as tiles, or white
  // outside the picture.
  std::vector<std::uint32_t> Draw(const std::uint32_t* pixels, int width, int height,
                                  const cairo_matrix_t& toDevice, const PixelBox& box, bool tiled) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(box.Width()) * box.Height(), kWhite);
    // Cairo asks for a writable pointer, but the picture serves only as a source and is not
    // written. Four bytes per pixel meet the row alignment cairo wants for RGB24.
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels)), CAIRO_FORMAT_RGB24,
        width, height, width * 4);
    cairo_surface_t* target = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(out.data()), CAIRO_FORMAT_RGB24, box.Width(), box.Height(),
        box.Width() * 4);
    cairo_t* cr = cairo_create(target);
    // The box offset is set first, so cairo applies it last: picture pixel to device pixel, then
    // to a place within the box.
    cairo_translate(cr, -box.left, -box.top);
    cairo_transform(cr, &toDevice);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(cr), tiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) Problem("a picture cairo cannot place");
    cairo_destroy(cr);
    // The target draws into out's own memory, so cairo has to be finished with it before the
    // vector is returned.
    cairo_surface_finish(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(picture);
    return out;
  }

  // ---- painting

  void Paint(const PixelBox& box, const std::vector<std::uint8_t>& coverage, const Colors& source,
             const Source& paint) {
    // The figure's own colours and the colours of the brush or pen go in separately, because the
    // blend state decides how they and the page are combined.
    canvas_->Combine(box, coverage, source, PaintOver(paint, box), G().blend);
  }

  static Colors Black() { return Colors{}; }

  // Sets the pen's line on the path context; false when the page
  // transform cannot draw it.
  bool SetLine() {
    const GraphicsState& g = G();
    if (!Usable(g.ctm)) return false;
    cairo_t* cr = canvas_->Path();
    // The thinnest line a printer draws is one pixel wide.
    const double scale = std::sqrt(std::fabs(g.ctm.xx * g.ctm.yy - g.ctm.xy * g.ctm.yx));
    double width = g.penWidth, unit = 1;
    // Scale is the mean enlargement of the transform. A pen of 1 unit at 2/3 pixel per unit is too
    // thin, so it is set to 1 in pixel space, and a dash of 30 units must then be given as 20
    // pixels.
    if (g.penWidth * scale < 1) {
      cairo_identity_matrix(cr);
      width = 1;
      unit = scale;
    } else {
      // The transform stays on the context so that uneven scaling shapes the pen as well. The
      // caller must set the identity again after the stroke.
      cairo_set_matrix(cr, &g.ctm);
    }
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, g.cap == 1   ? CAIRO_LINE_CAP_ROUND
                           : g.cap == 2 ? CAIRO_LINE_CAP_SQUARE
                                        : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, g.join == 1   ? CAIRO_LINE_JOIN_ROUND
                            : g.join == 2 ? CAIRO_LINE_JOIN_BEVEL
                                          : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, std::max(g.miter, 1.0));
    std::vector<double> dash;
    for (double d : g.dash) dash.push_back(d * unit);
    // Cairo goes into its error state on a dash pattern that is all zeros; such a pattern is drawn
    // as a solid line.
    double total = 0;
    for (double d : dash) total += d;
    cairo_set_dash(cr, total > 0 ? dash.data() : nullptr,
                   total > 0 ? static_cast<int>(dash.size()) : 0, g.dashOffset * unit);
    return true;
  }

  void PaintPath() {
    const GraphicsState& g = G();
    cairo_t* cr = canvas_->Path();
    ++page_.paths;
    PixelBox box;
    std::vector<std::uint8_t> coverage;
    // The fill comes before the stroke so that the line lies over the fill's edge.
    if (g.brush.kind != Source::Kind::Null) {
      cairo_set_fill_rule(cr, g.fillMode == 1 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      if (canvas_->CoverFill(box, coverage)) Paint(box, coverage, Black(), g.brush);
    }
    if (g.pen.kind != Source::Kind::Null && SetLine()) {
      const bool covered = canvas_->CoverStroke(box, coverage);
      // SetLine may have left the page transform on the context. Paths are added in device pixels,
      // so later points would be transformed twice without this; doing it before CoverStroke would
      // lose the pen's shape.
      cairo_identity_matrix(cr);
      if (covered) Paint(box, coverage, Black(), g.pen);
    }
  }

  // ---- clips

  // Cuts the clip by the figure `draw` makes (the current path when null),
  // inside or outside it; the current path stays.
  void Clip(const std::function<void()>& draw, bool replace, bool exterior) {
    cairo_t* cr = canvas_->Path();
    cairo_path_t* kept = cairo_copy_path(cr);
    // A figure drawn for the clip moves the cursor through MoveTo and LineTo, but clipping must
    // not, so it is put back after `draw`.
    const double cursorX = cursorX_, cursorY = cursorY_;
    const bool hasCursor = hasCursor_;
    if (draw) {
      cairo_new_path(cr);
      draw();
      cursorX_ = cursorX;
      cursorY_ = cursorY;
      hasCursor_ = hasCursor;
    }
    if (replace) cairo_reset_clip(cr);
    // Outside a figure is inside it and the page together, by even-odd,
    // which an exterior clip asks for.
    if (exterior) cairo_rectangle(cr, -1, -1, canvas_->Width() + 2, canvas_->Height() + 2);
    // The even-odd rule is forced for an exterior clip, whatever clipMode says, since the added
    // page rectangle depends on it.
    cairo_set_fill_rule(
        cr, G().clipMode == 1 || exterior ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    canvas_->Clip();
    if (kept->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, kept);
    cairo_path_destroy(kept);
  }

  // ---- images and patterns

  void BeginRaster(const Token& t, bool pattern) {
    // Starting from an empty Image drops the pixels and seed of a picture that was never ended.
    image_ = Image{};
    const GraphicsState& g = G();
    image_.pattern = pattern;
    image_.width = static_cast<int>(Scalar(t, SourceWidth, 0));
    image_.height = static_cast<int>(Scalar(t, SourceHeight, 0));
    Pair(t, DestinationSize, image_.destWidth, image_.destHeight);
    const int depth = static_cast<int>(Scalar(t, ColorDepth, 2));
    // ColorDepth 0, 1 and other values stand for 1, 4 and 8 bits per component.
    image_.format.bits = depth == 0 ? 1 : depth == 1 ? 4 : 8;
    image_.format.indexed = Scalar(t, ColorMapping, 0) == 1;
    // Indexed pixels hold one palette index; direct ones hold a single grey or three components.
    // The size of a palette entry follows the colour space separately.
    image_.format.components = !image_.format.indexed && g.colorSpace != 1 ? 3 : 1;
    image_.palette = g.palette;
    image_.format.paletteEntryBytes = g.colorSpace == 1 ? 1 : 3;
    image_.ctm = g.ctm;
    image_.x = cursorX_;
    image_.y = cursorY_;
    image_.patternId = static_cast<int>(Scalar(t, PatternDefineID, 0));
    image_.persistence = static_cast<int>(Scalar(t, PatternPersistence, 0));
    // Multiplied in 64 bits: 65535 by 65535 pixels would overflow an int before the limit could be
    // tested.
    const long long pixels = static_cast<long long>(image_.width) * image_.height;
    if (pixels > options_.mostImagePixels) {
      // With no pixels set aside, the blocks and the end operator that follow return at once, so
      // the picture is reported a single time.
      image_.width = image_.height = 0;
      return Problem("an image or pattern too large to draw");
    }
    // Rows the job does not deliver stay white.
    image_.pixels.assign(static_cast<std::size_t>(pixels), kWhite);
  }

  void ReadRaster(const Token& t) {
    if (image_.pixels.empty()) return;
    const int mode = static_cast<int>(Scalar(t, CompressMode, 0));
    const std::size_t start = static_cast<std::size_t>(Scalar(t, StartLine, 0));
    const std::size_t rows = static_cast<std::size_t>(Scalar(t, BlockHeight, 0));
    const std::size_t pad = static_cast<std::size_t>(Scalar(t, PadBytesMultiple, 4));
    const std::size_t width = static_cast<std::size_t>(image_.width);
    const std::size_t rowBytes = image_.format.RowBytes(width);
    if (rows == 0) return;
    // Tested before decoding, as the unpacking below writes to row start + r without a further
    // check.
    if (start + rows > static_cast<std::size_t>(image_.height))
      return Problem("image rows past the image's height");
    std::vector<std::uint8_t> decoded;
    std::size_t stride = rowBytes;
    std::string wrong;
    const std::span<const std::uint8_t> data = Data(t);
    switch (mode) {
      case 0:
        // Rows are padded to a multiple of `pad`: 10 bytes with a pad of 4 take (10 + 3) / 4 * 4 =
        // 12. The padding is stepped over by the stride and not unpacked.
        stride = (rowBytes + pad - 1) / pad * pad;
        if (data.size() != stride * rows) wrong = "image data of another length than its rows";
        decoded.assign(data.begin(), data.end());
        break;
      case 1:
        stride = (rowBytes + pad - 1) / pad * pad;
        wrong = DecodeRle(data, stride * rows, &decoded);
        break;
      case 2:
        if (image_.format.bits != 8 || image_.format.indexed) {
          wrong = "a JPEG block of an image that is not 8-bit direct colour";
        } else {
          wrong = DecodeJpeg(data, width, rows, image_.format.components, decoded);
          // Decoded JPEG rows follow each other without padding, one byte per component.
          stride = width * static_cast<std::size_t>(image_.format.components);
        }
        break;
      default:
        // The remaining mode is delta row, whose rows are rowBytes long without padding, as the
        // stride was preset.
        wrong = DecodeDeltaRows(data, rows, rowBytes, image_.seed, &decoded);
        break;
    }
    // All modes report here, before any pixel changes, so a block that fails to decode leaves its
    // rows as they were.
    if (!wrong.empty()) return Problem(wrong);
    PixelFormat format = image_.format;
    format.palette = image_.palette;
    for (std::size_t r = 0; r < rows; ++r) {
      if (!UnpackRow(format, decoded.data() + r * stride, width,
                     image_.pixels.data() + (start + r) * width))
        return Problem("an image pixel outside the palette");
    }
  }

  void EndImage() {
    if (image_.pixels.empty()) return;
    // Counted before the tests below, so an image that cannot be placed is included.
    ++page_.images;
    cairo_matrix_t m = image_.ctm;
    cairo_matrix_t inverse = m;
    if (!Usable(m) || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return;
    // The image starts at the cursor it was begun at.
    double ux = image_.x, uy = image_.y;
    // The cursor was stored in device pixels. It goes back through the transform of BeginImage, so
    // that the translation below lands on that same spot.
    cairo_matrix_transform_point(&inverse, &ux, &uy);
    cairo_matrix_translate(&m, ux, uy);
    // An image 100 pixels wide with a destination of 600 units gets 6 units per pixel. A
    // destination of no width or height collapses the matrix, and the test after this leaves the
    // image out.
    cairo_matrix_scale(&m, image_.destWidth / image_.width, image_.destHeight / image_.height);
    if (!Usable(m)) return;
    PixelBox box;
    std::vector<std::uint8_t> coverage;
    const int w = image_.width, h = image_.height;
    const bool covered = canvas_->CoverFigure(
        [&](cairo_t* cr) {
          // Cairo transforms path points as they are added, so the rectangle keeps its place when
          // the matrix is restored.
          cairo_save(cr);
          cairo_set_matrix(cr, &m);
          cairo_rectangle(cr, 0, 0, w, h);
          cairo_restore(cr);
        },
        true, box, coverage);
    if (!covered) return;
    Colors source;
    source.constant = false;
    source.pixels = Draw(image_.pixels.data(), w, h, m, box, false);
    // The image is the source and the current brush the paint, so raster operation and
    // transparency can involve both.
    Paint(box, coverage, source, G().brush);
  }

  void EndPattern() {
    if (image_.pixels.empty()) return;
    auto p = std::make_shared<Pattern>();
    p->width = image_.width;
    p->height = image_.height;
    p->destWidth = image_.destWidth;
    p->destHeight = image_.destHeight;
    p->persistence = image_.persistence;
    p->pixels = std::move(image_.pixels);
    // Replaces an earlier pattern of the same id; brushes that already chose the old one go on
    // using it.
    patterns_[image_.patternId] = std::move(p);
  }

  // ---- text

  void Text(const Token& t, bool paint) {
    // A copy, so that this operator's codes and spacing do not stay in the font state.
    TextRun run = G().font;
    if (const Attribute* a = t.Find(TextData))
      for (double c : a->value.items) run.codes.push_back(static_cast<unsigned>(c));
    if (const Attribute* a = t.Find(XSpacingData)) run.xSpacing = a->value.items;
    if (const Attribute* a = t.Find(YSpacingData)) run.ySpacing = a->value.items;
    const auto font = fonts_.find(run.fontName);
    // Null when the job downloaded no font of that name; the painter is called all the same.
    run.font = font != fonts_.end() ? &font->second : nullptr;
    run.unitsPerInchX = unitsX_;
    run.unitsPerInchY = unitsY_;
    // A painter given in the options goes before the built-in one for downloaded fonts.
    TextPainter& painter = options_.text != nullptr ? *options_.text : downloaded_;
    double cx = 0, cy = 0;
    if (!CursorInUser(cx, cy) || !Usable(G().ctm)) return Problem("text without a cursor");
    double ax = 0, ay = 0;
    std::string wrong;
    // The origin is moved to the cursor under the page transform, with the same half pixel that
    // MoveTo adds. The lambda also sets wrong, ax and ay, so these are read only after it has run.
    auto glyphs = [&](cairo_t* cr) {
      cairo_save(cr);
      cairo_matrix_t m = G().ctm;
      m.x0 += kCentre;
      m.y0 += kCentre;
      cairo_set_matrix(cr, &m);
      cairo_translate(cr, cx, cy);
      wrong = painter.AddGlyphs(run, cr, ax, ay);
      cairo_restore(cr);
    };
    if (paint) {
      ++page_.paths;
      PixelBox box;
      std::vector<std::uint8_t> coverage;
      cairo_set_fill_rule(canvas_->Path(), CAIRO_FILL_RULE_WINDING);
      // Glyphs cover the pixels whose centres they hold, as printers
      // render text (a touched pixel more would make every stem bolder).
      if (canvas_->CoverFigure(glyphs, true, box, coverage) &&
          G().brush.kind != Source::Kind::Null)
        Paint(box, coverage, Black(), G().brush);
    } else {
      // TextPath adds the outlines to the current path and paints nothing.
      glyphs(canvas_->Path());
    }
    if (!wrong.empty()) return Problem(wrong);
    // The advance is in user units from the starting cursor. A problem returns before this and
    // leaves the cursor where it was.
    MoveTo(cx + ax, cy + ay);
  }

  void Font(const Token& t) {
    TextRun& f = G().font;
    switch (t.op) {
      case op::SetFont:
        // SetFont keeps the present value of what it is not given, while angle, bold and writing
        // mode fall back to 0 when their attribute is missing.
        if (const Attribute* a = t.Find(FontName)) f.fontName = a->value.Text();
        f.charSize = Scalar(t, CharSize, f.charSize);
        f.symbolSet = static_cast<unsigned>(Scalar(t, SymbolSet, f.symbolSet));
        break;
      case op::SetCharAngle:
        f.angle = Scalar(t, CharAngle, 0);
        break;
      case op::SetCharScale:
        Pair(t, CharScale, f.scaleX, f.scaleY);
        break;
      case op::SetCharShear:
        Pair(t, CharShear, f.shearX, f.shearY);
        break;
      case op::SetCharBoldValue:
        f.bold = Scalar(t, CharBoldValue, 0);
        break;
      case op::SetCharAttributes:
        f.writingMode = static_cast<int>(Scalar(t, WritingMode, 0));
        break;
      default:
        break;
    }
  }

  void FontDownload(const Token& t) {
    const Attribute* name = t.Find(FontName);
    const std::span<const std::uint8_t> data = Data(t);
    switch (t.op) {
      case op::BeginFontHeader:
        // Later blocks carry no name of their own, so it is remembered between operators.
        fontName_ = name != nullptr ? name->value.Text() : "";
        // Starting a header drops an older font of the same name together with its characters.
        fonts_[fontName_] = DownloadedFont{};
        break;
      case op::ReadFontHeader:
        fonts_[fontName_].header.insert(fonts_[fontName_].header.end(), data.begin(), data.end());
        break;
      case op::BeginChar:
        fontName_ = name != nullptr ? name->value.Text() : "";
        break;
      case op::ReadChar: {
        DownloadedFont& font = fonts_[fontName_];
        // The raw data is stored by character code; a second download of the same code replaces
        // the first.
        font.chars[static_cast<unsigned>(Scalar(t, CharCode, 0))].assign(data.begin(), data.end());
        // A TrueType character: its outline by glyph id, for the composites.
        if (data.size() >= 6 && data[0] == 1 && data[1] <= 2) {
          // Class 0, 1 and 2 data have 6, 10 and 12 bytes before the outline, and the glyph id is
          // the last two of them, high byte first: bytes 4 and 5 for class 0.
          const std::size_t head = data[1] == 0 ? 6 : data[1] == 1 ? 10 : 12;
          if (data.size() >= head) {
            const unsigned glyph = static_cast<unsigned>(data[head - 2] << 8 | data[head - 1]);
            font.glyphs[glyph].assign(data.begin() + static_cast<std::ptrdiff_t>(head), data.end());
          }
        }
        break;
      }
      case op::RemoveFont:
        if (name != nullptr) fonts_.erase(name->value.Text());
        break;
      default:
        break;
    }
  }

  // ---- streams

  void Stream(const Token& t, int depth) {
    const Attribute* a = t.Find(StreamName);
    // The type tag is part of the key, so the same letters as ubyte and as uint16 name different
    // streams: "A" gives "200A" and "201A".
    const std::string name = a != nullptr ? std::to_string(a->value.Tag()) + a->value.Text() : "";
    switch (t.op) {
      case op::BeginStream:
        streamName_ = name;
        streams_[name].clear();
        break;
      case op::ReadStream: {
        const std::span<const std::uint8_t> data = Data(t);
        // Blocks are joined in the order they arrive, so tokens may run across the border between
        // two of them.
        streams_[streamName_].insert(streams_[streamName_].end(), data.begin(), data.end());
        break;
      }
      case op::RemoveStream:
        streams_.erase(name);
        break;
      case op::ExecStream: {
        const auto found = streams_.find(name);
        if (found == streams_.end()) return Problem("ExecStream of a stream not defined");
        if (depth >= kMostStreamDepth) return Problem("streams nested too deep");
        // A copy: the stream may remove or redefine itself.
        const std::vector<std::uint8_t> bytes = found->second;
        const Job job = ReadJob(bytes);
        // Qualified because the member function Problem hides the type of that name here.
        for (const pxl::Problem& p : job.problems) Problem("in a stream: " + p.message);
        for (const Token& inner : job.tokens)
          if (inner.kind == TokenKind::Operator)
            for (const std::string& m : CheckOperator(inner, 3)) Problem("in a stream: " + m);
        // A stream that cannot be read to its end is not played at all. The findings of
        // CheckOperator are only reported, and the stream still runs.
        if (!job.problems.empty()) return;
        Play(job.tokens, bytes, depth + 1);
        break;
      }
      default:
        break;
    }
  }

  // ---- operators

  void Operator(const Token& t, int depth) {
    const std::uint8_t o = t.op;
    switch (o) {
      case op::BeginSession:
        // Session, font and stream operators are handled in this first switch because they need no
        // open page; those after the canvas test do.
        return BeginSession(t);
      case op::OpenDataSource:
        // Applies to point lists and scan lines from here on, not to the numbers in the operators
        // themselves.
        lowFirst_ = Scalar(t, DataOrg, 1) == 1;
        return;
      case op::BeginPage:
        return BeginPage(t);
      case op::EndPage:
        return EndPage();
      case op::BeginFontHeader:
      case op::ReadFontHeader:
      case op::BeginChar:
      case op::ReadChar:
      case op::RemoveFont:
        return FontDownload(t);
      case op::BeginStream:
      case op::ReadStream:
      case op::RemoveStream:
      case op::ExecStream:
        return Stream(t, depth);
      default:
        break;
    }
    // Reached between pages and on a page BeginPage gave up on: the operators below do nothing
    // then.
    if (canvas_ == nullptr) return;
    GraphicsState& g = G();
    cairo_t* cr = canvas_->Path();
    double x = 0, y = 0;
    switch (o) {
      case op::PushGS:
        // Saves cairo's clip along with our own state. The two stacks must grow and shrink
        // together, or PopGS would bring back the wrong clip.
        cairo_save(cr);
        gs_.push_back(g);
        break;
      case op::PopGS:
        // The page's first state is never popped, so a surplus PopGS does no harm to G() or to
        // cairo's stack.
        if (gs_.size() > 1) {
          cairo_restore(cr);
          gs_.pop_back();
        }
        break;
      case op::SetPageDefaultCTM:
        g.ctm = base_;
        break;
      case op::SetPageOrigin:
        // Cairo puts the new step before the existing transform, so the shift counts in current
        // user units. Rotation and scaling below work the same way.
        if (Pair(t, PageOrigin, x, y)) cairo_matrix_translate(&g.ctm, x, y);
        break;
      case op::SetPageRotation:
        // A positive angle turns the user space counter-clockwise on the
        // page: x then runs up where it ran to the right (y points down).
        cairo_matrix_rotate(&g.ctm, -Scalar(t, PageAngle, 0) * M_PI / 180);
        break;
      case op::SetPageScale:
        if (t.Find(Measure) != nullptr && Pair(t, UnitsPerMeasure, x, y)) {
          const double inches = InchesPer(static_cast<int>(Scalar(t, Measure, 0)));
          // New units in terms of session units: with 600 to the inch in the session, asking for
          // 300 to the inch scales by 600 * 1 / 300 = 2.
          cairo_matrix_scale(&g.ctm, unitsX_ * inches / x, unitsY_ * inches / y);
        } else if (Pair(t, PageScale, x, y)) {
          cairo_matrix_scale(&g.ctm, x, y);
        }
        break;
      case op::SetColorSpace:
        g.colorSpace = static_cast<int>(Scalar(t, ColorSpace, 1));
        g.palette.clear();
        if (const Attribute* p = t.Find(PaletteData)) {
          for (double d : p->value.items) g.palette.push_back(static_cast<std::uint8_t>(d));
          // At most 256 entries are kept: 256 bytes for grey, 768 for three components.
          g.palette.resize(
              std::min<std::size_t>(g.palette.size(), 256u * (g.colorSpace == 1 ? 1 : 3)));
        }
        break;
      case op::SetBrushSource:
        g.brush = SourceOf(t);
        break;
      case op::SetPenSource:
        g.pen = SourceOf(t);
        break;
      case op::SetPenWidth:
        g.penWidth = Scalar(t, PenWidth, 1);
        break;
      case op::SetLineCap:
        g.cap = static_cast<int>(Scalar(t, LineCapStyle, 0));
        break;
      case op::SetLineJoin:
        g.join = static_cast<int>(Scalar(t, LineJoinStyle, 0));
        break;
      case op::SetMiterLimit:
        g.miter = Scalar(t, MiterLength, 10);
        if (g.miter == 0) g.miter = 10;
        break;
      case op::SetLineDash:
        // Cleared first, so the operator without a dash style gives a solid line again.
        g.dash.clear();
        g.dashOffset = 0;
        if (const Attribute* d = t.Find(LineDashStyle)) {
          g.dash = d->value.items;
          g.dashOffset = Scalar(t, DashOffset, 0);
        }
        break;
      case op::SetFillMode:
        g.fillMode = static_cast<int>(Scalar(t, FillMode, 0));
        break;
      case op::SetClipMode:
        g.clipMode = static_cast<int>(Scalar(t, ClipMode, 0));
        break;
      case op::SetROP:
        g.blend.rop = static_cast<int>(Scalar(t, ROP3, 252));
        break;
      case op::SetSourceTxMode:
        g.blend.sourceTransparent = Scalar(t, TxMode, 0) == 1;
        break;
      case op::SetPatternTxMode:
        g.blend.patternTransparent = Scalar(t, TxMode, 0) == 1;
        break;
      case op::NewPath:
        cairo_new_path(cr);
        break;
      case op::SetCursor:
        if (Pair(t, Point, x, y)) MoveTo(x, y);
        break;
      case op::SetCursorRel:
        // The offset is in current user units. Without a cursor or an invertible transform nothing
        // moves.
        if (double cx = 0, cy = 0; Pair(t, Point, x, y) && CursorInUser(cx, cy))
          MoveTo(cx + x, cy + y);
        break;
      case op::LinePath:
      case op::LineRelPath:
        Lines(t, o == op::LineRelPath);
        break;
      case op::BezierPath:
      case op::BezierRelPath:
        Curves(t, o == op::BezierRelPath);
        break;
      case op::CloseSubPath:
        if (cairo_has_current_point(cr)) {
          cairo_close_path(cr);
          // After closing, cairo's current point is the start of the sub-path, and the cursor
          // follows it there. The path's half pixel is taken off again.
          cairo_get_current_point(cr, &cursorX_, &cursorY_);
          cursorX_ -= kCentre;
          cursorY_ -= kCentre;
        }
        break;
      case op::PaintPath:
        PaintPath();
        break;
      case op::Rectangle:
      case op::Ellipse:
      case op::RoundRectangle:
      case op::Chord:
      case op::Pie:
        // These operators discard the current path and paint their figure at once; the Path
        // variants below only add to it.
        cairo_new_path(cr);
        Shape(t);
        PaintPath();
        break;
      case op::RectanglePath:
      case op::EllipsePath:
      case op::RoundRectanglePath:
      case op::ArcPath:
      case op::ChordPath:
      case op::PiePath:
        Shape(t);
        break;
      case op::SetClipReplace:
      case op::SetClipIntersect:
        Clip(nullptr, o == op::SetClipReplace, Scalar(t, ClipRegion, 0) == 1);
        break;
      case op::SetClipRectangle:
        // The rectangle sets the clip, as SetClipReplace does with a path:
        // what was clipped before does not narrow it (SetClipIntersect is
        // the operator that intersects). A writer that resets the clip to
        // the page with a page-sized rectangle relies on it.
        Clip([&] { Shape(Rectangular(t)); }, true, Scalar(t, ClipRegion, 0) == 1);
        break;
      case op::SetClipToPage:
        // Drops cairo's clip, which leaves the whole canvas open to painting.
        cairo_reset_clip(cr);
        break;
      case op::SetPathToClip:
        Problem("SetPathToClip is not drawn");
        break;
      case op::BeginImage:
      case op::BeginRastPattern:
        BeginRaster(t, o == op::BeginRastPattern);
        break;
      case op::ReadImage:
      case op::ReadRastPattern:
        ReadRaster(t);
        break;
      case op::EndImage:
        EndImage();
        break;
      case op::EndRastPattern:
        EndPattern();
        break;
      case op::BeginScan:
        break;
      case op::ScanLineRel:
        ScanLines(t);
        break;
      case op::SetFont:
      case op::SetCharAngle:
      case op::SetCharScale:
      case op::SetCharShear:
      case op::SetCharBoldValue:
      case op::SetCharAttributes:
        Font(t);
        break;
      case op::Text:
      case op::TextPath:
        Text(t, o == op::Text);
        break;
      case op::PassThrough:
        Cover(t);
        break;
      default:
        break;  // halftones, comments and the rest change no pixel
    }
  }

  // Fax cover records: the printer writes their texts in its own fonts,
  // which are not at hand, so each character is shown as its cell (its
  // advance wide, 0.7 em high on the baseline; spaces stay blank) at the
  // place the record gives in the printer's dots. A template the printer
  // holds is named only. Other PassThrough data is not drawn.
  void Cover(const Token& t) {
    CoverBlock block;
    std::string wrong;
    if (!ReadCoverBlock(Data(t), block, wrong)) {
      // An empty message means the data is of another kind, not a damaged cover block.
      return Problem(wrong.empty() ? "PassThrough data is not drawn" : "cover records: " + wrong);
    }
    if (!block.templateName.empty()) page_.coverTemplates.push_back(block.templateName);
    if (canvas_ == nullptr || block.texts.empty()) return;
    // The record's dots are taken as session units and go straight to canvas pixels, past the page
    // transform and the cursor.
    const double sx = dpi_ / unitsX_, sy = dpi_ / unitsY_;
    PixelBox box;
    std::vector<std::uint8_t> coverage;
    const auto cells = [&](cairo_t* cr) {
      for (const CoverText& text : block.texts) {
        double x = text.x;
        for (std::size_t k = 0; k < text.advances.size(); ++k) {
          // A character can be matched to its cell only when there are as many advances as bytes
          // of text; otherwise all cells are drawn.
          const bool blank = text.advances.size() == text.text.size() && text.text[k] == ' ';
          if (!blank) cairo_rectangle(cr, x * sx, (text.y - 0.7 * text.em) * sy, text.advances[k] * sx, 0.7 * text.em * sy);
          x += text.advances[k];
        }
      }
    };
    page_.coverTexts += static_cast<int>(block.texts.size());
    // Painted in black with a fresh Blend, so the page's brush and raster operation have no effect
    // on the cells.
    if (canvas_->CoverFigure(cells, true, box, coverage)) canvas_->Combine(box, coverage, Black(), Black(), Blend{});
  }

  // SetClipRectangle's box as a RectanglePath token.
  static Token Rectangular(const Token& t) {
    // Shape chooses the figure by operator, and SetClipRectangle's own tag would lead it to the
    // arc code.
    Token r = t;
    r.op = op::RectanglePath;
    return r;
  }

  // Scan lines: runs of pixels one user unit high, painted with the brush.
  void ScanLines(const Token& t) {
    const std::span<const std::uint8_t> d = Data(t);
    const std::size_t lines = static_cast<std::size_t>(Scalar(t, NumberOfScanLines, 1));
    std::size_t i = 0;
    auto u8 = [&](std::uint8_t& v) {
      if (i >= d.size()) return false;
      v = d[i++];
      return true;
    };
    auto u16 = [&](unsigned& v) {
      if (d.size() - i < 2 || i > d.size()) return false;
      v = lowFirst_ ? d[i] | (d[i + 1] << 8) : (d[i] << 8) | d[i + 1];
      i += 2;
      return true;
    };
    std::uint8_t start = 0;
    // The block opens with one byte for the type of the coordinates, and only type 3 is read.
    if (!u8(start) || start != 3) return Problem("scan lines that do not start with sint16");
    cairo_t* cr = canvas_->Path();
    // Scan lines are built on the shared path context, so the job's own path is set aside and put
    // back at the end.
    cairo_path_t* kept = cairo_copy_path(cr);
    cairo_new_path(cr);
    for (std::size_t n = 0; n < lines; ++n) {
      unsigned sx = 0, sy = 0, pairs = 0;
      std::uint8_t type = 0;
      // Each line begins with x, y and the number of pairs as 16-bit values, then a byte for the
      // type of the pairs; x and y are signed.
      if (!u16(sx) || !u16(sy) || !u16(pairs) || !u8(type)) {
        Problem("scan line data runs past its block");
        break;
      }
      const double y0 = static_cast<std::int16_t>(sy);
      double x = static_cast<std::int16_t>(sx);
      for (unsigned p = 0; p < pairs; ++p) {
        unsigned a = 0, b = 0;
        std::uint8_t ua = 0, ub = 0;
        // The operands run left to right, so the skip is read before the length. Type 0 pairs are
        // bytes, others 16-bit.
        const bool ok = type == 0 ? (u8(ua) && u8(ub)) : (u16(a) && u16(b));
        if (!ok) {
          Problem("scan line data runs past its block");
          // Ends the outer loop as well, since the place of the next line is lost. The runs read
          // so far are still painted.
          n = lines;
          break;
        }
        if (type == 0) {
          a = ua;
          b = ub;
        }
        // Each pair skips, then paints, a number of units.
        x += a;
        // From x = 10 the pairs (5,3) and (2,4) paint 15 to 18 and then 20 to 24. Each corner is
        // transformed by itself, so runs also turn with a rotated page.
        const double corners[4][2] = {{x, y0}, {x + b, y0}, {x + b, y0 + 1}, {x, y0 + 1}};
        for (int k = 0; k < 4; ++k) {
          double px = corners[k][0], py = corners[k][1];
          ToDevice(px, py);
          px += kCentre;
          py += kCentre;
          k == 0 ? cairo_move_to(cr, px, py) : cairo_line_to(cr, px, py);
        }
        cairo_close_path(cr);
        x += b;
      }
    }
    PixelBox box;
    std::vector<std::uint8_t> coverage;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // All runs of the block are filled as one figure, so the brush and the blend are applied in a
    // single step.
    if (G().brush.kind != Source::Kind::Null && canvas_->CoverFill(box, coverage))
      Paint(box, coverage, Black(), G().brush);
    cairo_new_path(cr);
    if (kept->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, kept);
    cairo_path_destroy(kept);
  }

  std::span<const std::uint8_t> bytes_;
  // A reference, so the options must outlive the renderer; RenderJob uses it within a single call.
  const RenderOptions& options_;
  Rendering result_;
  // Offset in the job of the outermost operator being played, for problem messages.
  std::size_t at_ = 0;
  std::span<const std::uint8_t> data_;
  bool lowFirst_ = true;
  double unitsX_ = 0, unitsY_ = 0;
  int pageNumber_ = 0;
  RenderedPage page_;
  std::unique_ptr<Canvas> canvas_;
  int factor_ = 1;
  // Resolution of the canvas, the page's own resolution times factor_.
  double dpi_ = 0;
  cairo_matrix_t base_{};
  // Starts with one state so that G() is valid before the first page.
  std::vector<GraphicsState> gs_ = {GraphicsState{}};
  // In device pixels, without the half pixel that paths get; meaningful only while hasCursor_ is
  // set.
  double cursorX_ = 0, cursorY_ = 0;
  bool hasCursor_ = false;
  Image image_;
  std::map<int, std::shared_ptr<const Pattern>> patterns_;
  std::map<std::string, DownloadedFont> fonts_;
  DownloadedFontPainter downloaded_;
  std::string fontName_;
  std::map<std::string, std::vector<std::uint8_t>> streams_;
  std::string streamName_;
};

}  // namespace

Rendering RenderJob(std::span<const std::uint8_t> bytes, const RenderOptions& options) {
  return Renderer(bytes, options).Run();
}

std::string WritePng(const RenderedPage& page, const std::string& path) {
  if (page.width <= 0 || page.height <= 0) return "an empty page";
  // The page is const and cairo wants a writable buffer, hence the copy. It must live until the
  // surface is destroyed.
  std::vector<std::uint32_t> pixels = page.pixels;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, page.width, page.height,
      page.width * 4);
  // A surface that could not be made is not tested separately; cairo hands its error back through
  // this status.
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) return path + ": " + cairo_status_to_string(status);
  return {};
}

}  // namespace pxl
