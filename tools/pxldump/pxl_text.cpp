/*
 * Adds the text of a run in a downloaded font to a cairo path and reports how far the cursor
 * moved. The font header is checked first, then each character code is looked up and its data
 * checked. A bitmap becomes rectangles; an outline goes through GlyphContours, which calls itself
 * for the parts of a composite, and AddContour turns the points into curves. Outlines are parsed
 * in font units with y up; size, shear and rotation come in as points enter the path. Damage
 * travels up as false and leaves AddGlyphs as a message, an empty string meaning success.
 */
#include "pxl_text.h"

#include "pxl_fonts.h"

#include <cairo.h>

#include <cmath>
#include <functional>

namespace pxl {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Composite glyphs nested deeper than this are damaged fonts.
constexpr int kComponentDepth = 8;
// Points of one glyph, composites included.
constexpr std::size_t kMostPoints = 1 << 16;

// Big-endian reads. U16 and S16 do not check the length, so the glyph parsers call Has first. Has
// subtracts instead of adding, so a large offset cannot wrap round.
struct Be {
  std::span<const std::uint8_t> b;
  bool Has(std::size_t at, std::size_t n) const { return at <= b.size() && n <= b.size() - at; }
  unsigned U16(std::size_t at) const { return static_cast<unsigned>(b[at] << 8 | b[at + 1]); }
  int S16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
};

struct Point {
  double x, y;
  bool on;
};
using Contour = std::vector<Point>;

// The glyph's outline by its id: the character data downloaded for it.
using GlyphSource = std::function<std::span<const std::uint8_t>(unsigned glyph)>;

// Contours of a simple glyph; false when its data are damaged.
bool SimpleGlyph(std::span<const std::uint8_t> g, std::vector<Contour>& out) {
  const Be d{g};
  const unsigned contours = d.U16(0);
  // The caller has made sure of these ten bytes: the contour count and the glyph's box, which is
  // not used.
  std::size_t at = 10;
  if (!d.Has(at, std::size_t{contours} * 2 + 2)) return false;
  std::vector<unsigned> ends(contours);
  unsigned points = 0;
  for (unsigned i = 0; i < contours; ++i) {
    ends[i] = d.U16(at + 2 * i);
    // Ends may repeat but not go back, so the last one bounds them all and no index below runs
    // past the point arrays. Ends 3 and 7 make 8 points.
    if (i > 0 && ends[i] < ends[i - 1]) return false;
    points = ends[i] + 1;
  }
  at += std::size_t{contours} * 2;
  at += 2 + d.U16(at);  // instructions
  if (points > kMostPoints) return false;
  std::vector<std::uint8_t> flags;
  flags.reserve(points);
  while (flags.size() < points) {
    if (!d.Has(at, 1)) return false;
    const std::uint8_t f = g[at++];
    flags.push_back(f);
    // The next byte says how many more points share this flag: 3 there makes four points in all.
    // The count is cut at the last point.
    if (f & 0x08) {
      if (!d.Has(at, 1)) return false;
      for (unsigned r = g[at++]; r > 0 && flags.size() < points; --r) flags.push_back(f);
    }
  }
  std::vector<int> xs(points), ys(points);
  for (int axis = 0; axis < 2; ++axis) {
    const std::uint8_t shortBit = axis == 0 ? 0x02 : 0x04, sameBit = axis == 0 ? 0x10 : 0x20;
    // Coordinates are stored as steps from the previous point. A short step is one byte with its
    // sign in sameBit; otherwise sameBit means no step and no bytes, and its absence a signed
    // 16-bit step.
    int v = 0;
    for (unsigned i = 0; i < points; ++i) {
      const std::uint8_t f = flags[i];
      if (f & shortBit) {
        if (!d.Has(at, 1)) return false;
        v += (f & sameBit) ? g[at] : -g[at];
        ++at;
      } else if (!(f & sameBit)) {
        if (!d.Has(at, 2)) return false;
        v += d.S16(at);
        at += 2;
      }
      (axis == 0 ? xs : ys)[i] = v;
    }
  }
  unsigned start = 0;
  for (unsigned e : ends) {
    Contour c;
    for (unsigned i = start; i <= e; ++i) c.push_back({double(xs[i]), double(ys[i]), (flags[i] & 1) != 0});
    if (!c.empty()) out.push_back(std::move(c));
    start = e + 1;
  }
  return true;
}

// Appends the glyph's contours to out, with a composite's parts already placed. A part that was
// not downloaded comes back empty and adds nothing. A composite that names itself recurses until
// the depth limit and counts as damaged.
bool GlyphContours(unsigned glyph, const GlyphSource& source, int depth, std::vector<Contour>& out) {
  if (depth > kComponentDepth) return false;
  const std::span<const std::uint8_t> g = source(glyph);
  if (g.empty()) return true;  // a glyph without ink
  const Be d{g};
  if (!d.Has(0, 10)) return false;
  if (d.S16(0) >= 0) return SimpleGlyph(g, out);
  std::size_t at = 10;
  unsigned flags = 0;
  do {
    if (!d.Has(at, 4)) return false;
    flags = d.U16(at);
    const unsigned part = d.U16(at + 2);
    at += 4;
    double dx = 0, dy = 0;
    if (flags & 0x0001) {
      if (!d.Has(at, 4)) return false;
      // Without 0x0002 the arguments are not offsets, so the part stays where it is; their bytes
      // are skipped all the same.
      if (flags & 0x0002) dx = d.S16(at), dy = d.S16(at + 2);
      at += 4;
    } else {
      if (!d.Has(at, 2)) return false;
      if (flags & 0x0002) dx = static_cast<std::int8_t>(g[at]), dy = static_cast<std::int8_t>(g[at + 1]);
      at += 2;
    }
    double a = 1, b = 0, c = 0, e = 1;
    // Fixed point with 14 fraction bits: 0x6000 is 24576 / 16384 = 1.5.
    auto f2 = [&](std::size_t p) { return d.S16(p) / 16384.0; };
    if (flags & 0x0008) {
      if (!d.Has(at, 2)) return false;
      a = e = f2(at);
      at += 2;
    } else if (flags & 0x0040) {
      if (!d.Has(at, 4)) return false;
      a = f2(at), e = f2(at + 2);
      at += 4;
    } else if (flags & 0x0080) {
      if (!d.Has(at, 8)) return false;
      a = f2(at), b = f2(at + 2), c = f2(at + 4), e = f2(at + 6);
      at += 8;
    }
    // Parts are collected separately so that this matrix and offset touch only their points, not
    // contours already in out.
    std::vector<Contour> parts;
    if (!GlyphContours(part, source, depth + 1, parts)) return false;
    for (Contour& contour : parts) {
      for (Point& p : contour) {
        const double x = p.x, y = p.y;
        p.x = a * x + c * y + dx;
        p.y = b * x + e * y + dy;
      }
      out.push_back(std::move(contour));
    }
  } while (flags & 0x0020);
  return true;
}

// A quadratic contour into the path: off-curve points are controls, two
// in a row imply the on-curve point between them.
template <typename Map>
void AddContour(cairo_t* cr, const Contour& c, const Map& map) {
  const std::size_t n = c.size();
  std::size_t first = 0;
  while (first < n && !c[first].on) ++first;
  const bool anyOn = first < n;
  // Without an on-curve point the contour starts between its last and first.
  const Point start = anyOn ? c[first]
                            : Point{(c[n - 1].x + c[0].x) / 2, (c[n - 1].y + c[0].y) / 2, true};
  double x0, y0;
  map(start.x, start.y, x0, y0);
  cairo_move_to(cr, x0, y0);
  Point last = start, control{};
  bool pending = false;
  // Cairo has only cubic curves. Putting each cubic control two thirds of the way from an end to
  // the quadratic control gives the same curve.
  auto quad = [&](const Point& ctl, const Point& to) {
    double cx, cy, ax, ay, bx, by;
    map(ctl.x, ctl.y, cx, cy);
    map(last.x, last.y, ax, ay);
    map(to.x, to.y, bx, by);
    cairo_curve_to(cr, ax + 2.0 / 3 * (cx - ax), ay + 2.0 / 3 * (cy - ay), bx + 2.0 / 3 * (cx - bx),
                   by + 2.0 / 3 * (cy - by), bx, by);
    last = to;
  };
  // From the start round to it again (an all-off contour: once round).
  for (std::size_t k = anyOn ? 1 : 0; k < (anyOn ? n + 1 : n); ++k) {
    // With four points and first = 1 this visits 2, 3, 0 and 1, so the last step returns to the
    // start.
    const Point& p = c[(first + k) % n];
    if (p.on) {
      if (pending) {
        quad(control, p);
      } else {
        double x, y;
        map(p.x, p.y, x, y);
        cairo_line_to(cr, x, y);
        last = p;
      }
      pending = false;
    } else {
      // Controls (0,0) and (10,4) in a row imply the on-curve point (5,2).
      if (pending) quad(control, {(control.x + p.x) / 2, (control.y + p.y) / 2, true});
      control = p;
      pending = true;
    }
  }
  // Reached only by a contour without on-curve points; otherwise the loop ended on the start,
  // which is on the curve.
  if (pending) quad(control, start);
  cairo_close_path(cr);
}

}  // namespace

std::string DownloadedFontPainter::AddGlyphs(const TextRun& run, cairo_t* cr, double& advanceX,
                                             double& advanceY) {
  advanceX = advanceY = 0;
  if (run.font == nullptr) return AddResidentGlyphs(run, cr, advanceX, advanceY);
  FontInfo info;
  const std::string wrong = CheckFontHeader(run.font->header, info);
  if (!wrong.empty()) return "font \"" + run.fontName + "\": " + wrong;
  const bool bitmap = info.kind == FontKind::Bitmap;
  // Character space (units of the em, y up) to user space from the glyph's origin.
  const double s = bitmap ? 1 : run.charSize / info.unitsPerEm;
  const double th = run.angle * kPi / 180;
  // Shear comes first, then size and scale, then rotation; y is negated because user space runs
  // down the page. At 90 degrees a step along the baseline becomes a step up.
  auto map = [&](double u, double v, double& x, double& y) {
    const double u1 = (u + run.shearX * v) * s * run.scaleX;
    const double v1 = (v + run.shearY * u) * s * run.scaleY;
    x = u1 * std::cos(th) - v1 * std::sin(th);
    y = -(u1 * std::sin(th) + v1 * std::cos(th));
  };
  // One spacing array is enough to replace the font's advances in both directions; entries it
  // lacks count as 0.
  const bool spaced = !run.xSpacing.empty() || !run.ySpacing.empty();
  // User units per font pixel: 600 units an inch and a 300 dpi font give 2.
  const double pixelX = bitmap && info.xResolution ? run.unitsPerInchX / info.xResolution : 1;
  const double pixelY = bitmap && info.yResolution ? run.unitsPerInchY / info.yResolution : 1;
  const GlyphSource source = [&](unsigned glyph) -> std::span<const std::uint8_t> {
    const auto found = run.font->glyphs.find(glyph);
    if (found == run.font->glyphs.end()) return {};
    return found->second;
  };
  double x = 0, y = 0;
  for (std::size_t i = 0; i < run.codes.size(); ++i) {
    const auto found = run.font->chars.find(run.codes[i]);
    if (found == run.font->chars.end())
      return "character " + std::to_string(run.codes[i]) + " is not in font \"" + run.fontName + "\"";
    CharInfo c;
    const std::string bad = CheckCharacter(found->second, info, c);
    if (!bad.empty()) return bad;
    double ax = 0, ay = 0;
    if (bitmap) {
      const std::size_t stride = (c.width + 7) / 8;
      const double left = x + c.left * pixelX, top = y - c.top * pixelY;
      for (unsigned row = 0; row < c.height; ++row) {
        const std::uint8_t* bits = c.bits.data() + row * stride;
        for (unsigned col = 0; col < c.width;) {
          if (!(bits[col / 8] & (0x80 >> (col % 8)))) {
            ++col;
            continue;
          }
          // Neighbouring set pixels become one rectangle: a row byte 0x3C gives from = 2 and col =
          // 6, four pixels wide.
          const unsigned from = col;
          while (col < c.width && (bits[col / 8] & (0x80 >> (col % 8)))) ++col;
          cairo_rectangle(cr, left + from * pixelX, top + row * pixelY, (col - from) * pixelX, pixelY);
        }
      }
      ax = c.width * pixelX;
    } else {
      std::vector<Contour> contours;
      // The character's own outline comes from its checked record; other ids, the parts of a
      // composite, are looked up in the font.
      const GlyphSource self = [&](unsigned glyph) -> std::span<const std::uint8_t> {
        return glyph == c.glyph ? c.outline : source(glyph);
      };
      if (!GlyphContours(c.glyph, self, 0, contours))
        return "glyph " + std::to_string(c.glyph) + " of font \"" + run.fontName + "\" is damaged";
      const double ox = x, oy = y;
      for (const Contour& contour : contours) {
        if (contour.empty()) continue;
        AddContour(cr, contour, [&](double u, double v, double& px, double& py) {
          map(u, v, px, py);
          px += ox;
          py += oy;
        });
      }
      unsigned advance = c.advance;
      if (!c.hasMetrics) {
        const auto hhea = info.tables.find("hhea");
        const auto hmtx = info.tables.find("hmtx");
        if (hhea != info.tables.end() && hmtx != info.tables.end()) {
          const unsigned metrics = Be{hhea->second}.U16(34);
          // Glyphs beyond the last metrics record share its advance: with 3 records, glyph 10
          // reads record 2, at byte 8.
          const unsigned record = std::min(c.glyph, metrics - 1);
          advance = Be{hmtx->second}.U16(std::size_t{record} * 4);
        }
      }
      map(advance, 0, ax, ay);
    }
    if (spaced) {
      ax = i < run.xSpacing.size() ? run.xSpacing[i] : 0;
      ay = i < run.ySpacing.size() ? run.ySpacing[i] : 0;
    }
    x += ax;
    y += ay;
  }
  // Set only once the whole run is in the path; after an error in a downloaded font both advances
  // stay 0.
  advanceX = x;
  advanceY = y;
  return "";
}

}  // namespace pxl
