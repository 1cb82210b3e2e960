// Figures to pixels with cairo, and pixels painted through the blit road
// (see gdi_raster.h).
#include "gdi/gdi_raster.h"

#include <platform/win32.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace plat::gdi {
namespace {

// The most coverage pixels held at once; larger areas are done in bands.
constexpr LONGLONG kBandPixels = 1 << 24;

}  // namespace

void CoverArea(const RECTL& area, const std::function<void(cairo_t*, double dx, double dy)>& draw,
               pixman_region32_t* out, bool keep_thin) {
  pixman_region32_init(out);
  if (area.right <= area.left || area.bottom <= area.top) return;
  // Tiles of at most 4096 columns and kBandPixels pixels.
  const LONG columns = std::min<LONG>(area.right - area.left, 4096);
  const LONG rows = static_cast<LONG>(std::max<LONGLONG>(kBandPixels / columns, 1));
  for (LONG top = area.top; top < area.bottom; top += std::min(rows, area.bottom - top)) {
    for (LONG left = area.left; left < area.right; left += std::min(columns, area.right - left)) {
      const RECTL tile{left, top, std::min(area.right, left + std::min(columns, area.right - left)),
                       std::min(area.bottom, top + std::min(rows, area.bottom - top))};
      Coverage canvas(tile, keep_thin);
      if (canvas.cr() == nullptr) return;
      draw(canvas.cr(), -static_cast<double>(tile.left), -static_cast<double>(tile.top));
      canvas.AddTo(out);
    }
  }
}

namespace {

cairo_line_cap_t CapOf(ULONG end_cap) {
  switch (end_cap) {
    case ENDCAP_SQUARE:
      return CAIRO_LINE_CAP_SQUARE;
    case ENDCAP_BUTT:
      return CAIRO_LINE_CAP_BUTT;
    default:
      return CAIRO_LINE_CAP_ROUND;
  }
}

cairo_line_join_t JoinOf(ULONG join) {
  switch (join) {
    case JOIN_BEVEL:
      return CAIRO_LINE_JOIN_BEVEL;
    case JOIN_MITER:
      return CAIRO_LINE_JOIN_MITER;
    default:
      return CAIRO_LINE_JOIN_ROUND;
  }
}

double MatrixScale(const XFORML& m) {
  return std::max(std::hypot(m.eM11, m.eM12), std::hypot(m.eM21, m.eM22));
}

// Keeps only the pixels of `area` under the lines of a hatch brush
// (pattern index 0), the pattern laid from the device origin.
void KeepHatchLines(EngBrush& brush, pixman_region32_t* area) {
  EngSurface* pattern = SurfaceOf(reinterpret_cast<HSURF>(brush.pattern));
  if (pattern == nullptr) return;
  const pixman_box32_t* e = pixman_region32_extents(area);
  std::vector<pixman_box32_t> boxes;
  for (LONG y = e->y1; y < e->y2; ++y) {
    LONG run = -1;
    for (LONG x = e->x1; x <= e->x2; ++x) {
      const bool line =
          x < e->x2 && GetPixel(pattern->so, ((x % 8) + 8) % 8, ((y % 8) + 8) % 8) == 0;
      if (line && run < 0) run = x;
      if (!line && run >= 0) {
        boxes.push_back({run, y, x, y + 1});
        run = -1;
      }
    }
  }
  pixman_region32_t lines;
  pixman_region32_init_rects(&lines, boxes.data(), static_cast<int>(boxes.size()));
  pixman_region32_intersect(area, area, &lines);
  pixman_region32_fini(&lines);
}

}  // namespace

void TracePath(cairo_t* cr, const std::vector<Subpath>& path, double dx, double dy,
               bool close_all) {
  auto at = [&](const POINTFIX& p) {
    return std::pair<double, double>{p.x / 16.0 + dx, p.y / 16.0 + dy};
  };
  for (const Subpath& s : path) {
    const auto [x, y] = at(s.start);
    cairo_move_to(cr, x, y);
    for (const PathRun& run : s.runs) {
      if (run.bezier) {
        for (size_t i = 0; i + 2 < run.points.size(); i += 3) {
          const auto [x1, y1] = at(run.points[i]);
          const auto [x2, y2] = at(run.points[i + 1]);
          const auto [x3, y3] = at(run.points[i + 2]);
          cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
        }
      } else {
        for (const POINTFIX& p : run.points) {
          const auto [px, py] = at(p);
          cairo_line_to(cr, px, py);
        }
      }
    }
    if (close_all || s.closed) cairo_close_path(cr);
  }
}

Coverage::Coverage(const RECTL& area, bool keep_thin) : area_(area), keep_thin_(keep_thin) {
  const int w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0) return;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return;
  }
  cr_ = cairo_create(surface_);
  cairo_set_antialias(cr_, keep_thin_ ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

Coverage::~Coverage() {
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void Coverage::AddTo(pixman_region32_t* out) const {
  if (surface_ == nullptr) return;
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  const int w = area_.right - area_.left, h = area_.bottom - area_.top;
  auto at = [&](int x, int y) -> int {
    return x < 0 || y < 0 || x >= w || y >= h ? 0 : data[static_cast<size_t>(y) * stride + x];
  };
  // Covered at least half; or, keeping thin strokes, covered a fair part
  // and more than the pixel before it and no less than the one after it,
  // across or down: the pixel a stem between two pixel centres covers most.
  constexpr int kThin = 40;
  auto inked = [&](int x, int y) {
    const int c = at(x, y);
    if (c >= 128) return true;
    if (!keep_thin_ || c < kThin) return false;
    return (c > at(x - 1, y) && c >= at(x + 1, y)) || (c > at(x, y - 1) && c >= at(x, y + 1));
  };
  std::vector<pixman_box32_t> boxes;
  if (!keep_thin_) {
    // A pixel is covered or not (the canvas is drawn without
    // antialiasing): runs are found eight pixels at a time, and a row the
    // same as the one above it makes that row's boxes one row taller. A
    // large figure (a clip of most of a page) is mostly such rows and runs.
    const unsigned char* above = nullptr;
    size_t above_first = 0;
    for (int y = 0; y < h; ++y) {
      const unsigned char* row = data + static_cast<size_t>(y) * stride;
      if (above != nullptr && std::memcmp(row, above, static_cast<size_t>(w)) == 0) {
        for (size_t i = above_first; i < boxes.size(); ++i) ++boxes[i].y2;
        continue;
      }
      above = row;
      above_first = boxes.size();
      int x = 0;
      while (x < w) {
        // Past the uncovered pixels, then the covered ones.
        for (bool covered : {false, true}) {
          for (;;) {
            std::uint64_t eight = 0;
            if (x + 8 <= w) std::memcpy(&eight, row + x, sizeof eight);
            const std::uint64_t same = covered ? ~std::uint64_t{0} : 0;
            if (x + 8 <= w && eight == same) {
              x += 8;
            } else if (x < w && (row[x] >= 128) == covered) {
              ++x;
            } else {
              break;
            }
          }
          if (!covered) {
            if (x >= w) break;
            boxes.push_back({area_.left + x, area_.top + y, 0, area_.top + y + 1});
          } else {
            boxes.back().x2 = area_.left + x;
          }
        }
      }
    }
  } else {
    for (int y = 0; y < h; ++y) {
      int run = -1;
      for (int x = 0; x <= w; ++x) {
        const bool on = x < w && inked(x, y);
        if (on && run < 0) run = x;
        if (!on && run >= 0) {
          boxes.push_back({area_.left + run, area_.top + y, area_.left + x, area_.top + y + 1});
          run = -1;
        }
      }
    }
  }
  if (boxes.empty()) return;
  pixman_region32_t covered;
  pixman_region32_init_rects(&covered, boxes.data(), static_cast<int>(boxes.size()));
  pixman_region32_union(out, out, &covered);
  pixman_region32_fini(&covered);
}

namespace {

// x / 16 rounded up, for any sign.
LONG CeilSixteenth(LONGLONG x) { return static_cast<LONG>(x >= 0 ? (x + 15) / 16 : -((-x) / 16)); }

// The pixels of `area` a filled rectangle with sides along the axes covers,
// as cairo fills it without antialiasing: those whose centre lies inside,
// on its left or top edge included, on its right or bottom edge not. A
// clip to a box (a page's, a form's) is such a rectangle, often the whole
// page: told at once instead of drawn. False when the path is anything
// else, or lies where cairo's own coordinates would not reach.
bool RectangleCoverage(const std::vector<Subpath>& path, const RECTL& area,
                       pixman_region32_t* out) {
  if (path.size() != 1) return false;
  std::vector<POINTFIX> corners{path[0].start};
  for (const PathRun& run : path[0].runs) {
    if (run.bezier) return false;
    corners.insert(corners.end(), run.points.begin(), run.points.end());
  }
  const auto same = [](const POINTFIX& a, const POINTFIX& b) { return a.x == b.x && a.y == b.y; };
  if (corners.size() == 5 && same(corners[4], corners[0])) corners.pop_back();
  if (corners.size() != 4) return false;
  const POINTFIX* p = corners.data();
  const bool across_first =
      p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool down_first =
      p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  if (!across_first && !down_first) return false;
  constexpr FIX kReach = FIX{1} << 26;  // 4M pixels, well inside cairo's range
  for (const POINTFIX& c : corners)
    if (c.x <= -kReach || c.x >= kReach || c.y <= -kReach || c.y >= kReach) return false;
  const LONGLONG x0 = std::min(p[0].x, p[2].x), x1 = std::max(p[0].x, p[2].x);
  const LONGLONG y0 = std::min(p[0].y, p[2].y), y1 = std::max(p[0].y, p[2].y);
  // Pixel x's centre, x + 1/2, lies in [x0, x1) (in sixteenths).
  const LONG left = std::max(area.left, CeilSixteenth(x0 - 8));
  const LONG right = std::min(area.right, CeilSixteenth(x1 - 8));
  const LONG top = std::max(area.top, CeilSixteenth(y0 - 8));
  const LONG bottom = std::min(area.bottom, CeilSixteenth(y1 - 8));
  if (right > left && bottom > top) {
    pixman_region32_init_rect(out, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top));
  } else {
    pixman_region32_init(out);
  }
  return true;
}

}  // namespace

void FillCoverage(const std::vector<Subpath>& path, int fill_mode, const RECTL& area,
                  pixman_region32_t* out) {
  if (RectangleCoverage(path, area, out)) return;
  CoverArea(
      area,
      [&](cairo_t* cr, double dx, double dy) {
        cairo_set_fill_rule(
            cr, fill_mode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        TracePath(cr, path, dx, dy, true);
        cairo_fill(cr);
      },
      out);
}

void FillGlyphCoverage(const std::vector<Subpath>& outline, const RECTL& area,
                       pixman_region32_t* out) {
  CoverArea(
      area,
      [&](cairo_t* cr, double dx, double dy) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        TracePath(cr, outline, dx, dy, true);
        cairo_fill(cr);
      },
      out, true);
}

bool IsStyled(const LINEATTRS& line) {
  return (line.fl & LA_ALTERNATE) != 0 ||
         ((line.fl & LA_STYLED) != 0 && line.cstyle != 0 && line.pstyle != nullptr);
}

namespace {

// The dash lengths of a line (dash first, as cairo takes them): pixels for
// a cosmetic line, world units for a geometric one; empty for a solid line
// or a style with no length. `offset` is where the pattern is entered.
std::vector<double> DashesOf(const StrokeStyle& style, double* offset) {
  *offset = 0;
  std::vector<double> dashes;
  const LINEATTRS& line = style.line;
  const bool geometric = (line.fl & LA_GEOMETRIC) != 0;
  if (!geometric && (line.fl & LA_ALTERNATE) != 0) return {1, 1};
  if (!IsStyled(line)) return {};
  double total = 0;
  for (ULONG i = 0; i < line.cstyle; ++i) {
    const double d =
        geometric ? static_cast<double>(line.pstyle[i].e) : line.pstyle[i].l * style.style_unit;
    dashes.push_back(std::isfinite(d) && d > 0 ? d : 0);
    total += dashes.back();
  }
  if (!(total > 0)) return {};
  if ((line.fl & LA_STARTGAP) != 0) {
    // The first length is a gap: it goes last and the pattern is entered
    // at its start.
    std::rotate(dashes.begin(), dashes.begin() + 1, dashes.end());
    *offset = total - dashes.back();
  }
  return dashes;
}

}  // namespace

void StrokeCoverage(const std::vector<Subpath>& path, const StrokeStyle& style, const RECTL& area,
                    pixman_region32_t* out) {
  const bool geometric = (style.line.fl & LA_GEOMETRIC) != 0;
  CoverArea(
      area,
      [&](cairo_t* cr, double dx, double dy) {
        TracePath(cr, path, dx + 0.5, dy + 0.5, false);
        double offset = 0;
        const std::vector<double> dashes = DashesOf(style, &offset);
        if (geometric) {
          // The pen lives in world space: its width and dashes go through
          // the transform (the path itself is already in device space).
          const XFORML& m = style.xform;
          cairo_matrix_t pen;
          cairo_matrix_init(&pen, m.eM11, m.eM12, m.eM21, m.eM22, 0, 0);
          if (cairo_matrix_invert(&pen) != CAIRO_STATUS_SUCCESS) return;
          cairo_matrix_init(&pen, m.eM11, m.eM12, m.eM21, m.eM22, 0, 0);
          cairo_set_matrix(cr, &pen);
          const double width = std::max<double>(style.line.elWidth.e, 0);
          cairo_set_line_width(cr, width);
          cairo_set_line_cap(cr, CapOf(style.line.iEndCap));
          cairo_set_line_join(cr, JoinOf(style.line.iJoin));
          cairo_set_miter_limit(cr, std::max<double>(style.line.eMiterLimit, 1));
        } else {
          // A cosmetic line is one pixel whatever the transform; it stops
          // short of its last point and its corners are whole.
          cairo_set_line_width(cr, 1);
          cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
          cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        }
        if (!dashes.empty())
          cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), offset);
        cairo_stroke(cr);
      },
      out);
}

LONG StrokeReach(const StrokeStyle& style) {
  if ((style.line.fl & LA_GEOMETRIC) == 0) return 2;
  const double width = std::max<double>(style.line.elWidth.e, 1) * MatrixScale(style.xform);
  const double reach = width * std::max<double>(style.line.eMiterLimit, 1.5) / 2 + 2;
  return reach > 1e7 ? 10000000 : static_cast<LONG>(std::ceil(reach));
}

BYTE MixToRop3(int rop2) {
  // A mix mode's value less one is its truth table over pen P and
  // destination D, bit (P << 1 | D); a ROP3's bit i has P = bit 2 and
  // D = bit 0 of i.
  const int mix = (rop2 - 1) & 0xF;
  BYTE rop3 = 0;
  for (int i = 0; i < 8; ++i) {
    const int p = (i >> 2) & 1, d = i & 1;
    if ((mix >> ((p << 1) | d)) & 1) rop3 = static_cast<BYTE>(rop3 | (1 << i));
  }
  return rop3;
}

RECTL DrawArea(const Dc& dc, const RECTL& bounds, LONG grow) {
  const SURFOBJ* target = dc.Target();
  if (target == nullptr) return {0, 0, 0, 0};
  auto widen = [](LONG v, LONG by) {
    return static_cast<LONG>(
        std::clamp<LONGLONG>(static_cast<LONGLONG>(v) + by, INT32_MIN, INT32_MAX));
  };
  RECTL area{std::max<LONG>(widen(bounds.left, -grow), 0),
             std::max<LONG>(widen(bounds.top, -grow), 0),
             std::min<LONG>(widen(bounds.right, grow), target->sizlBitmap.cx),
             std::min<LONG>(widen(bounds.bottom, grow), target->sizlBitmap.cy)};
  if (dc.state.clip != nullptr) {
    const pixman_box32_t* e = pixman_region32_extents(&dc.state.clip->region);
    area = {std::max<LONG>(area.left, e->x1), std::max<LONG>(area.top, e->y1),
            std::min<LONG>(area.right, e->x2), std::min<LONG>(area.bottom, e->y2)};
  }
  if (area.right < area.left) area.right = area.left;
  if (area.bottom < area.top) area.bottom = area.top;
  return area;
}

bool PaintRegion(Dc& dc, const pixman_region32_t& region, BRUSHOBJ* brush, BYTE rop3) {
  SURFOBJ* target = dc.Target();
  EngSurface* surface = SurfaceOf(target);
  if (surface == nullptr) return false;
  pixman_region32_t area;
  pixman_region32_init(&area);
  pixman_region32_copy(&area, &region);
  if (dc.state.clip != nullptr) pixman_region32_intersect(&area, &area, &dc.state.clip->region);
  EngBrush* engine_brush = BrushOf(brush);
  if (engine_brush != nullptr && engine_brush->hatch != 0xFFFFFFFF &&
      engine_brush->pattern != nullptr && dc.state.bk_mode == TRANSPARENT) {
    KeepHatchLines(*engine_brush, &area);
  }
  bool ok = true;
  if (pixman_region32_not_empty(&area)) {
    const pixman_box32_t* e = pixman_region32_extents(&area);
    RECTL bounds{e->x1, e->y1, e->x2, e->y2};
    EngClip clip;
    const RECTL whole{0, 0, target->sizlBitmap.cx, target->sizlBitmap.cy};
    SetClip(clip, &area, whole, bounds);
    POINTL origin{0, 0};
    const ROP4 rop4 = static_cast<ROP4>(rop3) | (static_cast<ROP4>(rop3) << 8);
    Device* device = surface->device;
    PFN_DrvBitBlt driver_blt = device != nullptr && (surface->hooks & HOOK_BITBLT) != 0
                                   ? device->Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)
                                   : nullptr;
    ok = driver_blt != nullptr ? driver_blt(target, nullptr, nullptr, &clip.co, nullptr, &bounds,
                                            nullptr, nullptr, brush, &origin, rop4) != FALSE
                               : EngBitBlt(target, nullptr, nullptr, &clip.co, nullptr, &bounds,
                                           nullptr, nullptr, brush, &origin, rop4) != FALSE;
  }
  pixman_region32_fini(&area);
  return ok;
}

SolidBrush::SolidBrush(const Dc& dc, COLORREF color) {
  RegisterBrush(&brush);
  brush.target = SurfaceOf(dc.Target());
  brush.rgb = color;
  brush.bo.iSolidColor = RgbToTarget(color, TargetPalette(dc));
}

}  // namespace plat::gdi
