#include "pp_place.h"

#include <algorithm>
#include <cmath>

PagePlacement pp_PlacePage(double width, double height, const PageGeometry& g, PageScaling scaling,
                           bool turnToPaper) {
  PagePlacement p;
  double w = width * g.xDpi / 72.0, h = height * g.yDpi / 72.0;
  const bool widePage = w > h, widePaper = g.paperWidth > g.paperHeight;
  if (turnToPaper && w != h && widePage != widePaper) {
    // As the driver turns a landscape page onto portrait paper: its top to
    // the paper's left. A portrait page on landscape paper turns the other
    // way, so that it stands upright on the sheet as it comes out.
    p.turn = widePage ? 270 : 90;
    // Turned, the page's width runs along the paper's height.
    w = height * g.xDpi / 72.0;
    h = width * g.yDpi / 72.0;
  }
  // A page of the paper's size fits it, though its size in points be a
  // little larger than the paper's in pixels: two points of slack.
  const double slackX = 2.0 * g.xDpi / 72, slackY = 2.0 * g.yDpi / 72;
  const bool fits = w <= g.paperWidth + slackX && h <= g.paperHeight + slackY;
  if (scaling == PageScaling::kNone || (scaling == PageScaling::kAuto && fits) || !(w > 0) ||
      !(h > 0)) {
    p.width = static_cast<int>(std::ceil(w - 1e-6));
    p.height = static_cast<int>(std::ceil(h - 1e-6));
    return p;
  }
  p.scale = std::min(g.width / w, g.height / h);
  p.width = std::max(1, static_cast<int>(std::floor(w * p.scale)));
  p.height = std::max(1, static_cast<int>(std::floor(h * p.scale)));
  p.left = g.offsetX + (g.width - p.width) / 2;
  p.top = g.offsetY + (g.height - p.height) / 2;
  return p;
}

PixelRect pp_VisiblePart(const PagePlacement& p, const PageGeometry& g) {
  PixelRect r;
  r.left = std::max(p.left, g.offsetX) - g.offsetX;
  r.top = std::max(p.top, g.offsetY) - g.offsetY;
  r.right = std::min(p.left + p.width, g.offsetX + g.width) - g.offsetX;
  r.bottom = std::min(p.top + p.height, g.offsetY + g.height) - g.offsetY;
  return r;
}
