// The artwork of the layout pictures: the icons of the paper sub-sheet
// (binding edge, start corner), the booklet icons of the layout dialog, and
// the printer picture of the M640xe's pages, whose layers the model's
// description places (body with tray 1, optional paper tray, bypass tray).
#include "art_layout.h"

#include <cstdio>
#include <utility>

namespace art {
namespace {

constexpr Rgb kInk = 0x303030;
constexpr Rgb kBind = 0x2060C0;
constexpr Rgb kMark = 0xC04040;
constexpr Rgb kText = 0x8090B0;

std::string Name(const char* stem, int id, const char* extension) {
  char text[64];
  std::snprintf(text, sizeof text, "%s_%d.%s", stem, id, extension);
  return text;
}

// Lines of text on a page; upside down they start at the bottom and end
// short on the left.
void TextLines(Canvas& c, int left, int top, int right, int bottom, bool upsideDown) {
  for (int y = top; y + 1 < bottom; y += 3) {
    const int row = (y - top) / 3;
    const int shorter = row % 2 == 0 ? 0 : 3;
    const int ly = upsideDown ? bottom - 1 - (y - top) - 1 : y;
    if (upsideDown) c.Fill(left + shorter, ly, right, ly + 1, kText);
    else c.Fill(left, ly, right - shorter, ly + 1, kText);
  }
}

// Binding edge icons: a page with its text and a bar along the binding
// edge (0 none, 1 left, 2 right, 3 top, 4 bottom); the back of the sheet
// (mirrored) and the upside-down text of the layout option.
Canvas BindingIcon(int edge, bool back, bool upsideDown) {
  Canvas c(32, 32, kKey);
  c.Sheet(6, 2, 26, 30);
  TextLines(c, 10, 7, 22, 26, upsideDown);
  int side = edge;
  if (back && (side == 1 || side == 2)) side = 3 - side;
  switch (side) {
    case 1: c.Fill(7, 3, 9, 29, kBind); break;
    case 2: c.Fill(23, 3, 25, 29, kBind); break;
    case 3: c.Fill(7, 3, 25, 5, kBind); break;
    case 4: c.Fill(7, 27, 25, 29, kBind); break;
    default: break;
  }
  if (back) c.Fill(26, 4, 28, 31, 0x909090);
  return c;
}

// Page alignment icons: the area a page is printed in (its edge dashed)
// with a smaller page in it, moved to the corner the option names as the
// page is read (0 top left, 1 top right, 2 bottom right, 3 bottom left) or
// to the middle (4); a portrait page in a portrait area or a landscape one
// in a landscape area. A page the layout option turns upside down is drawn
// so, its text upside down, at the opposite corner of the sheet: where its
// named corner then lies.
Canvas CornerIcon(int corner, bool landscape, bool turned) {
  Canvas c(32, 32, kKey);
  const int left = landscape ? 2 : 4, top = landscape ? 6 : 2;
  const int right = landscape ? 30 : 28, bottom = landscape ? 26 : 30;
  c.Sheet(left, top, right, bottom);
  for (int x = left + 2; x + 2 <= right - 2; x += 4) {
    c.Fill(x, top + 2, x + 2, top + 3, 0x909090);
    c.Fill(x, bottom - 3, x + 2, bottom - 2, 0x909090);
  }
  for (int y = top + 2; y + 2 <= bottom - 2; y += 4) {
    c.Fill(left + 2, y, left + 3, y + 2, 0x909090);
    c.Fill(right - 3, y, right - 2, y + 2, 0x909090);
  }
  // The area inside the dashed edge, and the page.
  const int l0 = left + 3, t0 = top + 3, r0 = right - 3, b0 = bottom - 3;
  const int width = landscape ? 14 : 11, height = landscape ? 10 : 14;
  const int lefts[3] = {l0, (l0 + r0 - width) / 2, r0 - width};
  const int tops[3] = {t0, (t0 + b0 - height) / 2, b0 - height};
  int column = corner == 4 ? 1 : (corner == 1 || corner == 2 ? 2 : 0);
  int row = corner == 4 ? 1 : (corner == 2 || corner == 3 ? 2 : 0);
  if (turned) column = 2 - column, row = 2 - row;
  const int l = lefts[column], t = tops[row];
  c.Fill(l, t, l + width, t + height, 0xFFFFFF);
  c.Frame(l, t, l + width, t + height, kInk);
  TextLines(c, l + 2, t + 2, l + width - 2, t + height - 1, turned);
  return c;
}

// Booklet icons: an open booklet (spread) or a closed one seen from the
// front, bound on the left or right; sets of several booklets stack.
Canvas BookletIcon(bool spread, bool right, bool sets) {
  Canvas c(32, 32, kKey);
  const int copies = sets ? 2 : 1;
  for (int k = copies - 1; k >= 0; --k) {
    const int dx = k * 3, dy = k * 3;
    if (spread) {
      c.Sheet(2 + dx, 6 + dy, 16 + dx, 26 + dy);
      c.Sheet(15 + dx, 6 + dy, 29 + dx - 2 * k, 26 + dy);
      c.Fill(15 + dx, 6 + dy, 17 + dx, 26 + dy, kBind);
    } else {
      c.Sheet(8 + dx, 3 + dy, 24 + dx, 27 + dy);
      if (right) c.Fill(21 + dx, 4 + dy, 23 + dx, 26 + dy, kBind);
      else c.Fill(9 + dx, 4 + dy, 11 + dx, 26 + dy, kBind);
    }
  }
  if (spread) {
    // The first page: the right half for a left binding, else the left.
    const int l = right ? 4 : 18;
    c.Fill(l, 9, l + 9, 11, kMark);
  }
  return c;
}

// The M640xe's printer picture: the body with tray 1, 96 x 48.
Canvas PrinterBody() {
  Canvas c(96, 48, kKey);
  c.Fill(0, 6, 96, 48, 0xE8E8E8);
  c.Frame(0, 6, 96, 48, kInk);
  // Output tray on top with a sheet in it.
  c.Fill(10, 2, 70, 8, 0xC8C8C8);
  c.Frame(10, 2, 70, 8, kInk);
  c.Sheet(20, 0, 56, 5);
  // Control panel.
  c.Fill(74, 10, 92, 20, 0x505860);
  c.Fill(76, 12, 86, 16, 0x80C0A0);
  c.Disk(89, 17, 1, 0x20C020);
  // Tray 1: the drawer at the foot of the body.
  c.Fill(4, 36, 92, 46, 0xD0D0D0);
  c.Frame(4, 36, 92, 46, kInk);
  c.Fill(42, 40, 54, 42, kInk);
  return c;
}

// The optional paper tray: a drawer unit under the body, 96 x 16.
Canvas OptionalTray() {
  Canvas c(96, 16, kKey);
  c.Fill(0, 0, 96, 16, 0xE0E0E0);
  c.Frame(0, 0, 96, 16, kInk);
  c.Fill(4, 2, 92, 14, 0xD0D0D0);
  c.Frame(4, 2, 92, 14, kInk);
  c.Fill(42, 7, 54, 9, kInk);
  return c;
}

// The bypass tray, open at the right side of the body, 16 x 24.
Canvas BypassTray() {
  Canvas c(16, 24, kKey);
  for (int i = 0; i < 14; ++i) c.Fill(0, 4 + i, 2 + i, 6 + i, 0xC8C8C8);
  c.Line(0, 4, 15, 19, kInk);
  c.Line(0, 6, 13, 19, kInk);
  c.Sheet(1, 2, 8, 12);
  return c;
}

}  // namespace

std::vector<Picture> LayoutIcons() {
  std::vector<Picture> out;
  auto icon = [&](int id, const char* stem, const Canvas& c) {
    out.push_back({"icon", id, Name(stem, id, "ico.bin"), IconImage(c)});
  };
  // Binding edge of the image position page: front (1199) and back (1205),
  // plain and with the layout option's upside-down pages; by edge none,
  // left, right, top, bottom.
  constexpr int kFront[5] = {358, 359, 360, 361, 362}, kFrontTurned[5] = {1000, 999, 997, 996, 998};
  constexpr int kBack[5] = {363, 364, 365, 366, 367}, kBackTurned[5] = {368, 369, 370, 372, 371};
  for (int edge = 0; edge < 5; ++edge) {
    icon(kFront[edge], "binding", BindingIcon(edge, false, false));
    icon(kFrontTurned[edge], "binding", BindingIcon(edge, false, true));
    icon(kBack[edge], "binding", BindingIcon(edge, true, false));
    icon(kBackTurned[edge], "binding", BindingIcon(edge, true, true));
  }
  // Page alignment of the shift page: portrait pages (1645) and landscape
  // pages (1646), plain and turned upside down by the layout option; by
  // alignment 0-4.
  constexpr int kCornerPortrait[5] = {893, 875, 896, 890, 887}, kCornerPortraitTurned[5] = {1003, 1001, 1004, 1002, 1005};
  constexpr int kCornerLandscape[5] = {891, 897, 894, 888, 885}, kCornerLandscapeTurned[5] = {892, 898, 895, 889, 886};
  for (int corner = 0; corner < 5; ++corner) {
    icon(kCornerPortrait[corner], "corner", CornerIcon(corner, false, false));
    icon(kCornerPortraitTurned[corner], "corner", CornerIcon(corner, false, true));
    icon(kCornerLandscape[corner], "corner", CornerIcon(corner, true, false));
    icon(kCornerLandscapeTurned[corner], "corner", CornerIcon(corner, true, true));
  }
  // Booklet of the layout dialog: the spread (1508) and the closed booklet
  // (1531), by booklet sets (1291) and binding side (322).
  icon(803, "booklet", BookletIcon(true, true, true));
  icon(804, "booklet", BookletIcon(true, false, true));
  icon(805, "booklet", BookletIcon(true, true, false));
  icon(806, "booklet", BookletIcon(true, false, false));
  icon(802, "booklet", BookletIcon(false, true, true));
  icon(808, "booklet", BookletIcon(false, false, true));
  icon(801, "booklet", BookletIcon(false, true, false));
  icon(807, "booklet", BookletIcon(false, false, false));
  return out;
}

std::vector<Picture> ModelPictures() {
  return {{"bitmap", 2, "m640xe_body.bmp", Bmp24(PrinterBody())},
          {"bitmap", 3, "m640xe_tray2.bmp", Bmp24(OptionalTray())},
          {"bitmap", 4, "m640xe_bypass.bmp", Bmp24(BypassTray())}};
}

}  // namespace art
