#include "vm_canvas.h"

#include <platform/win/gdi_text.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Device coordinates stay far inside what GDI's 28.4 fixed point holds.
constexpr double kFarthest = 1 << 24;

// A point of the page (pixel x covers x to x + 1) as the pixel it lies in.
// The printer paints every pixel a figure touches, edges included (a
// figure from x to x' paints the pixels x to x'); poppler inks those a
// figure covers more than half of. Rounding to the nearest pixel painted
// one more at the bottom and right edges: marks half a pixel low and to
// the right, a line on a pixel's centre a whole pixel. A point a hair short
// of a pixel's edge, from the arithmetic of the page's transforms, counts
// as on it.
constexpr double kHair = 1.0 / 256;

POINT Round(VmPoint p) {
  const double x = std::clamp(p.x, -kFarthest, kFarthest) + kHair;
  const double y = std::clamp(p.y, -kFarthest, kFarthest) + kHair;
  return POINT{static_cast<LONG>(std::floor(x)), static_cast<LONG>(std::floor(y))};
}

// A figure's points (its start, then those of its runs in order) as the
// pixels they lie in. With `keepThin`, a figure that covers part of a pixel
// column but whose points all lie in that one column (a tick thinner than
// a pixel, its left edge at or just past the column's left side) keeps
// the column: its points past the middle of its true extent go to the next
// column, so that the printer, which inks every pixel a figure touches
// and nothing for a figure of no width, inks the column and none before
// it. Rows alike. A figure of no width, or of a hair's (the arithmetic's
// leavings), stays as it is.
std::vector<POINT> FigurePoints(const VmFigure& f, bool keepThin) {
  std::vector<VmPoint> exact{f.start};
  for (const VmRun& run : f.runs) exact.insert(exact.end(), run.points.begin(), run.points.end());
  std::vector<POINT> points;
  points.reserve(exact.size());
  for (VmPoint p : exact) points.push_back(Round(p));
  if (!keepThin) return points;
  const auto keep = [&](double VmPoint::*along, LONG POINT::*pixel) {
    double low = exact[0].*along, high = low;
    for (size_t i = 0; i < exact.size(); ++i) {
      if (points[i].*pixel != points[0].*pixel) return;
      low = std::min(low, exact[i].*along);
      high = std::max(high, exact[i].*along);
    }
    if (!(high - low >= kHair)) return;
    const double middle = (low + high) / 2;
    for (size_t i = 0; i < exact.size(); ++i) {
      if (exact[i].*along > middle) points[i].*pixel = points[0].*pixel + 1;
    }
  };
  keep(&VmPoint::x, &POINT::x);
  keep(&VmPoint::y, &POINT::y);
  return points;
}

// The printer puts a glyph's origin on the centre of the pixel it is
// given; poppler puts it where it lies. The point handed over for an
// origin is half a pixel up and to the left of it, so that the pixel it
// rounds to is the one whose centre lies nearest the origin (rounding the
// origin itself put text half a pixel low and to the right on average).
constexpr double kPixelCentre = 0.5;

// The raster operation that paints the brush where the source is black
// and keeps the page where it is white.
constexpr DWORD kPaintBlackThroughBrush = 0x00B8074A;

VmPoint Lerp(VmPoint a, VmPoint b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

double Distance(VmPoint a, VmPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The points of a figure as a polyline, curves cut into pieces of about a
// quarter of a pixel of error at most.
std::vector<VmPoint> Flatten(const VmFigure& figure) {
  std::vector<VmPoint> out{figure.start};
  for (const VmRun& run : figure.runs) {
    if (!run.bezier) {
      out.insert(out.end(), run.points.begin(), run.points.end());
      continue;
    }
    for (size_t i = 0; i + 2 < run.points.size(); i += 3) {
      const VmPoint p0 = out.back(), p1 = run.points[i], p2 = run.points[i + 1],
                    p3 = run.points[i + 2];
      const double hull = Distance(p0, p1) + Distance(p1, p2) + Distance(p2, p3);
      const int steps = std::clamp(static_cast<int>(std::ceil(std::sqrt(hull * 2))), 1, 1000);
      for (int s = 1; s <= steps; ++s) {
        const double t = static_cast<double>(s) / steps;
        const VmPoint a = Lerp(p0, p1, t), b = Lerp(p1, p2, t), c = Lerp(p2, p3, t);
        const VmPoint d = Lerp(a, b, t), e = Lerp(b, c, t);
        out.push_back(Lerp(d, e, t));
      }
    }
  }
  if (figure.closed) out.push_back(figure.start);
  return out;
}

}  // namespace

void vm_LineTo(VmPath& path, VmPoint to) {
  if (path.empty()) path.push_back(VmFigure{to, {}, false});
  VmFigure& f = path.back();
  if (f.runs.empty() || f.runs.back().bezier) f.runs.push_back(VmRun{false, {}});
  f.runs.back().points.push_back(to);
}

void vm_CurveTo(VmPath& path, VmPoint c1, VmPoint c2, VmPoint to) {
  if (path.empty()) path.push_back(VmFigure{c1, {}, false});
  VmFigure& f = path.back();
  if (f.runs.empty() || !f.runs.back().bezier) f.runs.push_back(VmRun{true, {}});
  f.runs.back().points.insert(f.runs.back().points.end(), {c1, c2, to});
}

bool vm_PathBounds(const VmPath& path, double& left, double& top, double& right, double& bottom) {
  bool any = false;
  auto take = [&](VmPoint p) {
    if (!any) {
      left = right = p.x;
      top = bottom = p.y;
      any = true;
    }
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  };
  for (const VmFigure& f : path) {
    take(f.start);
    for (const VmRun& r : f.runs)
      for (VmPoint p : r.points) take(p);
  }
  return any;
}

bool vm_AxisRectangle(const VmPath& path, VmBox& box) {
  if (path.size() != 1 || path[0].runs.size() != 1 || path[0].runs[0].bezier) return false;
  std::vector<POINT> corners{Round(path[0].start)};
  for (VmPoint p : path[0].runs[0].points) corners.push_back(Round(p));
  if (corners.size() == 5 && corners[4].x == corners[0].x && corners[4].y == corners[0].y)
    corners.pop_back();
  if (corners.size() != 4) return false;
  const bool around = (corners[0].y == corners[1].y && corners[1].x == corners[2].x &&
                       corners[2].y == corners[3].y && corners[3].x == corners[0].x) ||
                      (corners[0].x == corners[1].x && corners[1].y == corners[2].y &&
                       corners[2].x == corners[3].x && corners[3].y == corners[0].y);
  if (!around) return false;
  box.left = std::min(corners[0].x, corners[2].x);
  box.right = std::max(corners[0].x, corners[2].x);
  box.top = std::min(corners[0].y, corners[2].y);
  box.bottom = std::max(corners[0].y, corners[2].y);
  return true;
}

VmPath vm_Dash(const VmPath& path, const std::vector<double>& dash, double phase) {
  double period = 0;
  for (double d : dash) {
    if (!(d >= 0) || !std::isfinite(d)) return path;
    period += d;
  }
  if (!(period > 0) || !std::isfinite(phase)) return path;
  // An odd count repeats once more to pair every dash with a gap.
  std::vector<double> pattern = dash;
  if (pattern.size() % 2 != 0) pattern.insert(pattern.end(), dash.begin(), dash.end());
  if (dash.size() % 2 != 0) period *= 2;
  // A dash and its gap within fewer pixels than kLeastDashPeriod cannot
  // both be drawn: the dashes run together on the page, and cut one by one
  // a line of a page's length became millions of figures (a job of
  // hundreds of megabytes, a driver out of memory) for the same pixels.
  if (period < kLeastDashPeriod) return path;
  VmPath out;
  for (const VmFigure& figure : path) {
    // Each figure starts the pattern afresh, `phase` into it.
    double into = std::fmod(phase, period);
    if (into < 0) into += period;
    size_t index = 0;
    while (into >= pattern[index]) {
      into -= pattern[index];
      index = (index + 1) % pattern.size();
    }
    double left = pattern[index] - into;  // of the current dash or gap
    bool on = index % 2 == 0;
    bool open = false;  // a dash figure is being drawn in `out`
    const std::vector<VmPoint> points = Flatten(figure);
    if (on) {
      out.push_back(VmFigure{points.front(), {}, false});
      open = true;
    }
    for (size_t i = 1; i < points.size(); ++i) {
      VmPoint from = points[i - 1];
      const VmPoint to = points[i];
      double length = Distance(from, to);
      while (length > left) {
        const VmPoint cut = Lerp(from, to, left / length);
        if (on) {
          vm_LineTo(out, cut);
          open = false;
        } else {
          out.push_back(VmFigure{cut, {}, false});
          open = true;
        }
        length -= left;
        from = cut;
        index = (index + 1) % pattern.size();
        left = pattern[index];
        on = !on;
      }
      left -= length;
      if (on && open) vm_LineTo(out, to);
    }
    // A dash that started but never left its start point is dropped.
    if (!out.empty() && out.back().runs.empty()) out.pop_back();
  }
  return out;
}

BYTE vm_GrayOf(BYTE r, BYTE g, BYTE b) {
  return static_cast<BYTE>((77 * r + 151 * g + 28 * b) >> 8);
}

VmCanvas::VmCanvas(HDC hdc, bool gray) : hdc_(hdc), gray_(gray) {
  saved_ = SaveDC(hdc_);
  SetMapMode(hdc_, MM_TEXT);
  SetROP2(hdc_, R2_COPYPEN);
}

VmCanvas::~VmCanvas() {
  if (saved_ > 0) RestoreDC(hdc_, saved_);
  for (auto& [color, brush] : brushes_) DeleteObject(brush);
}

void VmCanvas::Refused(const char* what) {
  if (error_.empty()) error_ = step_.JobLine(std::string("the driver refused ") + what, GetLastError());
}

COLORREF VmCanvas::Ink(COLORREF color) const {
  if (!gray_) return color;
  const BYTE level = vm_GrayOf(GetRValue(color), GetGValue(color), GetBValue(color));
  return RGB(level, level, level);
}

HBRUSH VmCanvas::Brush(COLORREF wanted) {
  const COLORREF color = Ink(wanted);
  auto found = brushes_.find(color);
  if (found != brushes_.end()) return found->second;
  HBRUSH brush = CreateSolidBrush(color);
  if (brush != nullptr) brushes_[color] = brush;
  return brush;
}

bool VmCanvas::PlayPath(const VmPath& path, bool filled) {
  if (!BeginPath(hdc_)) return false;
  std::vector<POINT> points;
  for (const VmFigure& f : path) {
    points = FigurePoints(f, filled);
    MoveToEx(hdc_, points[0].x, points[0].y, nullptr);
    size_t at = 1;
    for (const VmRun& run : f.runs) {
      const POINT* first = points.data() + at;
      at += run.points.size();
      const DWORD count =
          static_cast<DWORD>(run.bezier ? run.points.size() / 3 * 3 : run.points.size());
      if (count == 0) continue;
      if (run.bezier ? !PolyBezierTo(hdc_, first, count) : !PolylineTo(hdc_, first, count)) {
        AbortPath(hdc_);
        return false;
      }
    }
    if (f.closed) CloseFigure(hdc_);
  }
  return EndPath(hdc_) != FALSE;
}

void VmCanvas::Fill(const VmPath& path, bool evenOdd, COLORREF color) {
  if (Failed() || path.empty()) return;
  HBRUSH brush = Brush(color);
  if (brush == nullptr) return Refused("a brush");
  HGDIOBJ oldBrush = SelectObject(hdc_, brush);
  HGDIOBJ oldPen = SelectObject(hdc_, GetStockObject(NULL_PEN));
  SetPolyFillMode(hdc_, evenOdd ? ALTERNATE : WINDING);
  if (!PlayPath(path, true) || !FillPath(hdc_)) Refused("a filled path");
  SelectObject(hdc_, oldPen);
  SelectObject(hdc_, oldBrush);
}

bool VmCanvas::Glyphs(HFONT font, const double* m, const std::vector<WORD>& glyphs,
                      const std::vector<VmPoint>& origins, COLORREF color) {
  return Text(font, m, glyphs, origins, color, ETO_GLYPH_INDEX);
}

bool VmCanvas::Characters(HFONT font, const double* m, const std::vector<WORD>& characters,
                          const std::vector<VmPoint>& origins, COLORREF color) {
  return Text(font, m, characters, origins, color, 0);
}

bool VmCanvas::Text(HFONT font, const double* m, const std::vector<WORD>& glyphs,
                    const std::vector<VmPoint>& origins, COLORREF color, UINT options) {
  if (Failed() || glyphs.empty() || glyphs.size() != origins.size()) return true;
  // Logical space holds the font upright with its em kVmTextEm; the world
  // transform turns it into the shape asked for. Logical y runs down, the
  // glyph's y up.
  XFORM w{};
  w.eM11 = static_cast<FLOAT>(m[0] / kVmTextEm);
  w.eM12 = static_cast<FLOAT>(m[1] / kVmTextEm);
  w.eM21 = static_cast<FLOAT>(-m[2] / kVmTextEm);
  w.eM22 = static_cast<FLOAT>(-m[3] / kVmTextEm);
  const double det = double{w.eM11} * w.eM22 - double{w.eM12} * w.eM21;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  // Device point to logical: the inverse of the world transform.
  std::vector<POINT> at(origins.size());
  for (size_t i = 0; i < origins.size(); ++i) {
    const double ox = origins[i].x - kPixelCentre, oy = origins[i].y - kPixelCentre;
    const double lx = (w.eM22 * ox - w.eM21 * oy) / det;
    const double ly = (-w.eM12 * ox + w.eM11 * oy) / det;
    if (!(std::fabs(lx) < 1e8 && std::fabs(ly) < 1e8)) return false;
    at[i] = POINT{static_cast<LONG>(std::lround(lx)), static_cast<LONG>(std::lround(ly))};
  }
  std::vector<INT> dx(2 * glyphs.size(), 0);
  for (size_t i = 0; i + 1 < glyphs.size(); ++i) {
    dx[2 * i] = at[i + 1].x - at[i].x;
    dx[2 * i + 1] = at[i + 1].y - at[i].y;
  }
  SetGraphicsMode(hdc_, GM_ADVANCED);
  if (!SetWorldTransform(hdc_, &w)) {
    SetGraphicsMode(hdc_, GM_COMPATIBLE);
    return false;
  }
  HGDIOBJ old = SelectObject(hdc_, font);
  SetTextAlign(hdc_, TA_BASELINE | TA_LEFT);
  SetBkMode(hdc_, TRANSPARENT);
  SetTextColor(hdc_, Ink(color));
  const BOOL drawn = ExtTextOutW(hdc_, at[0].x, at[0].y, options | ETO_PDY, nullptr,
                                 reinterpret_cast<LPCWSTR>(glyphs.data()),
                                 static_cast<UINT>(glyphs.size()), dx.data());
  SelectObject(hdc_, old);
  const XFORM identity{1, 0, 0, 1, 0, 0};
  SetWorldTransform(hdc_, &identity);
  SetGraphicsMode(hdc_, GM_COMPATIBLE);
  if (!drawn) Refused("text");
  return true;
}

bool VmCanvas::OffersDeviceFace(HFONT font, const std::u16string& face) {
  if (!Realises(font, face)) return false;
  HGDIOBJ old = SelectObject(hdc_, font);
  TEXTMETRICW metrics{};
  const BOOL known = GetTextMetricsW(hdc_, &metrics);
  SelectObject(hdc_, old);
  return known && (metrics.tmPitchAndFamily & TMPF_DEVICE) != 0;
}

bool VmCanvas::Holds(HFONT font, WCHAR character) {
  HGDIOBJ old = SelectObject(hdc_, font);
  WORD glyph = 0;
  const bool holds =
      GetGlyphIndicesW(hdc_, &character, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 &&
      glyph != 0xFFFF;
  SelectObject(hdc_, old);
  return holds;
}

bool VmCanvas::Realises(HFONT font, const std::u16string& face) {
  HGDIOBJ old = SelectObject(hdc_, font);
  WCHAR name[LF_FACESIZE] = {};
  const int length = GetTextFaceW(hdc_, LF_FACESIZE, name);
  SelectObject(hdc_, old);
  return length > 0 && std::u16string(reinterpret_cast<const char16_t*>(name)) == face;
}

void VmCanvas::Stroke(const VmPath& path, const VmPen& pen) {
  if (Failed() || path.empty()) return;
  // Dashes of no length with butt ends have nothing to draw, however
  // close together they are.
  bool dashesOfNoLength = !pen.dash.empty() && pen.cap == 0;
  for (size_t i = 0; i < pen.dash.size() * (pen.dash.size() % 2 == 0 ? 1 : 2); i += 2)
    dashesOfNoLength = dashesOfNoLength && pen.dash[i % pen.dash.size()] == 0;
  if (dashesOfNoLength) return;
  const VmPath dashed = pen.dash.empty() ? VmPath{} : vm_Dash(path, pen.dash, pen.dashPhase);
  const VmPath& drawn = pen.dash.empty() ? path : dashed;
  if (drawn.empty()) return;
  LOGBRUSH solid{BS_SOLID, Ink(pen.color), 0};
  HPEN handle = nullptr;
  const long width = std::lround(std::min(pen.width, 65535.0));
  if (width < 1) {
    handle = ExtCreatePen(PS_COSMETIC | PS_SOLID, 1, &solid, 0, nullptr);
  } else {
    DWORD style = PS_GEOMETRIC | PS_SOLID;
    style |= pen.cap == 1 ? PS_ENDCAP_ROUND : pen.cap == 2 ? PS_ENDCAP_SQUARE : PS_ENDCAP_FLAT;
    // Joins sharper than the miter limit allows are beveled: a limit below
    // the square root of 2 bevels every corner of 90 degrees or less.
    const bool bevel = pen.join == 2 || (pen.join == 0 && pen.miterLimit < 1.415);
    style |= pen.join == 1 ? PS_JOIN_ROUND : bevel ? PS_JOIN_BEVEL : PS_JOIN_MITER;
    // The page's miter limit means what the device context's does: the
    // longest miter as a multiple of the line width.
    if (pen.join == 0 && !bevel &&
        !SetMiterLimit(hdc_, static_cast<FLOAT>(pen.miterLimit), nullptr))
      return Refused("a miter limit");
    handle = ExtCreatePen(style, static_cast<DWORD>(width), &solid, 0, nullptr);
  }
  if (handle == nullptr) return Refused("a pen");
  HGDIOBJ oldPen = SelectObject(hdc_, handle);
  HGDIOBJ oldBrush = SelectObject(hdc_, GetStockObject(NULL_BRUSH));
  if (!PlayPath(drawn, false) || !StrokePath(hdc_)) Refused("a stroked path");
  SelectObject(hdc_, oldBrush);
  SelectObject(hdc_, oldPen);
  DeleteObject(handle);
}

void VmCanvas::Clip(const VmPath& path, bool evenOdd) {
  if (Failed()) return;
  SetPolyFillMode(hdc_, evenOdd ? ALTERNATE : WINDING);
  if (path.empty()) {
    // Nothing is inside an empty path.
    if (IntersectClipRect(hdc_, 0, 0, 0, 0) == 0) Refused("a clip");
    return;
  }
  // A rectangle square to the page, the usual clip, is cut without
  // rasterising a path.
  if (VmBox box; vm_AxisRectangle(path, box)) {
    if (IntersectClipRect(hdc_, box.left, box.top, box.right, box.bottom) == 0)
      Refused("a clip rectangle");
    return;
  }
  if (!PlayPath(path, false) || !SelectClipPath(hdc_, RGN_AND)) Refused("a clip path");
}

void VmCanvas::Limit(const VmBox& box) {
  if (Failed()) return;
  if (IntersectClipRect(hdc_, box.left, box.top, box.right, box.bottom) == 0)
    Refused("the page's clip");
}

void VmCanvas::Save() {
  if (SaveDC(hdc_) <= 0) Refused("to save the drawing state");
}

void VmCanvas::Restore() {
  if (!RestoreDC(hdc_, -1)) Refused("to restore the drawing state");
}

bool VmCanvas::StretchDib(const VmBox& box, int width, int height, int depth,
                          const std::vector<RGBQUAD>& palette, const std::vector<BYTE>& bits,
                          DWORD rop) {
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(depth);
  info.header.biCompression = BI_RGB;
  info.header.biClrUsed = static_cast<DWORD>(palette.size());
  std::copy(palette.begin(), palette.end(), info.colors);
  const int drawn = StretchDIBits(hdc_, box.left, box.top, box.right - box.left,
                                  box.bottom - box.top, 0, 0, width, height, bits.data(),
                                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, rop);
  return drawn != 0 && drawn != static_cast<int>(GDI_ERROR);
}

void VmCanvas::Image(const VmBox& box, int width, int height, std::vector<BYTE>& bits) {
  if (Failed() || box.Empty() || width <= 0 || height <= 0) return;
  if (gray_) {
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    for (int y = 0; y < height; ++y) {
      BYTE* row = bits.data() + stride * static_cast<size_t>(y);
      for (int x = 0; x < width; ++x) {
        BYTE* px = row + 3 * x;
        px[0] = px[1] = px[2] = vm_GrayOf(px[2], px[1], px[0]);
      }
    }
  }
  if (!StretchDib(box, width, height, 24, {}, bits, SRCCOPY)) Refused("an image");
}

void VmCanvas::Image(const VmBox& box, int width, int height, int depth,
                     std::vector<RGBQUAD> palette, const std::vector<BYTE>& bits) {
  if (Failed() || box.Empty() || width <= 0 || height <= 0) return;
  if ((depth != 1 && depth != 8) || palette.empty() || palette.size() > (1u << depth)) {
    return Refused("an image of that format");
  }
  if (gray_) {
    for (RGBQUAD& c : palette)
      c.rgbRed = c.rgbGreen = c.rgbBlue = vm_GrayOf(c.rgbRed, c.rgbGreen, c.rgbBlue);
  }
  if (!StretchDib(box, width, height, depth, palette, bits, SRCCOPY)) Refused("an image");
}

void VmCanvas::Mask(const VmBox& box, int width, int height, const std::vector<BYTE>& bits,
                    COLORREF color) {
  if (Failed() || box.Empty() || width <= 0 || height <= 0) return;
  HBRUSH brush = Brush(color);
  if (brush == nullptr) return Refused("a brush");
  HGDIOBJ oldBrush = SelectObject(hdc_, brush);
  const bool drawn =
      StretchDib(box, width, height, 1, {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}}, bits,
                 kPaintBlackThroughBrush);
  SelectObject(hdc_, oldBrush);
  if (!drawn) Refused("an image mask");
}
