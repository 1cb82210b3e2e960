// The artwork of the composite preview of the paper and layout pages: the
// sheet, the pages laid out on it, their colour, the backs of 2-sided
// sheets, the binding edge, staples and punch holes, booklets and posters,
// and the column of status icons. Each layer is drawn from what its index
// stands for (the preview picks a layer by an index built from the
// settings), on the transparent key colour so that the layers below show.
#include "art_previews.h"

#include <algorithm>
#include <cstdio>

namespace art {
namespace {

constexpr Rgb kInk = 0x303030;
constexpr Rgb kPage = 0xD8D8D8;
constexpr Rgb kShadow = 0x909090;

// The page area of a sheet: 18 x 28 on a portrait sheet, 28 x 18 on a
// landscape one.
Canvas Area(bool landscape) { return Canvas(landscape ? 28 : 18, landscape ? 18 : 28, kKey); }

bool Landscape(int orientation, int pages) {
  const bool square = pages == 1 || pages == 4 || pages == 16;
  return (orientation != 1 && square) || (orientation == 1 && !square);
}

// n pages in a grid over the area, the longer side holding more.
void Pages(Canvas& c, int n, Rgb fill) {
  int across = 1, down = 1;
  switch (n) {
    case 2: across = 2; break;
    case 4: across = 2, down = 2; break;
    case 8: across = 4, down = 2; break;
    case 16: across = 4, down = 4; break;
    case 32: across = 8, down = 4; break;
    default: break;
  }
  if (c.height() > c.width()) std::swap(across, down);
  const int w = c.width() / across, h = c.height() / down;
  for (int j = 0; j < down; ++j)
    for (int i = 0; i < across; ++i) {
      const int l = i * w + 1, t = j * h + 1, r = (i + 1) * w - 1, b = (j + 1) * h - 1;
      if (r - l < 1 || b - t < 1) continue;
      c.Fill(l, t, r, b, fill);
      c.Frame(l, t, r, b, kInk);
    }
}

// A mark along one edge of the area: 0 left, 1 top.
void Edge(Canvas& c, int side, Rgb colour) {
  if (side == 0) c.Fill(0, 0, 2, c.height(), colour);
  else c.Fill(0, 0, c.width(), 2, colour);
}

Canvas Sheet(bool landscape) {
  Canvas c(landscape ? 40 : 32, landscape ? 32 : 42, kKey);
  c.Sheet(0, 0, c.width(), c.height());
  return c;
}

// The pages group: digits O (orientation), P (order), R (layout
// orientation), B (binding), for a number of pages per sheet.
Canvas PagesLayer(int pages, int orientation, int binding, Rgb fill) {
  Canvas c = Area(Landscape(orientation, pages));
  Pages(c, pages, fill);
  if (binding != 0) Edge(c, orientation == 1 ? 0 : 1, kInk);
  return c;
}

// The back of a 2-sided sheet: a shadow along the right and bottom.
Canvas BackLayer(bool landscape, bool marked, Rgb colour) {
  Canvas c = Area(landscape);
  c.Fill(c.width() - 2, 2, c.width(), c.height(), colour);
  c.Fill(2, c.height() - 2, c.width(), c.height(), colour);
  if (marked) c.Disk(c.width() - 4, c.height() - 4, 1, kInk);
  return c;
}

Canvas Icon(int kind, int variant) {
  Canvas c(16, 16, kKey);
  switch (kind) {
    case 0:  // binding side
      c.Sheet(3, 1, 13, 15);
      if (variant % 4 != 0) Edge(c, variant % 2, kInk);
      break;
    case 1:  // collate: stacks in order, or sorted
      for (int i = 0; i < 3; ++i) c.Sheet(2 + i * 3, 2 + i * 3, 10 + i * 3, 12 + i * 2);
      if (variant == 1) c.Line(3, 14, 13, 4, 0x2060C0);
      break;
    case 2:  // banner sheet
      c.Sheet(3, 1, 13, 15);
      c.Fill(4, 2, 12, 5 + variant % 3, variant % 2 ? 0xC04040 : 0x4060C0);
      break;
    case 3:  // stamp text
      c.Fill(4, 3, 12, 5, 0x803080);
      c.Fill(7, 5, 9, 13, 0x803080);
      if (variant % 2) c.Frame(2, 1, 14, 15, kInk);
      break;
    case 4:  // finishing on one side of the sheet
      c.Sheet(3, 1, 13, 15);
      c.Fill(4 + variant * 6, 2, 6 + variant * 6, 3, kInk);
      break;
    default:  // insert sheets
      c.Sheet(2, 2, 12, 15);
      c.Sheet(5, 1, 15, 12);
      c.Fill(6, 2, 14, 4, variant % 2 ? 0x40A040 : 0xC08020);
      break;
  }
  return c;
}

std::string Name(int id) {
  char text[32];
  std::snprintf(text, sizeof text, "preview_%d.bmp", id);
  return text;
}

}  // namespace

std::vector<Picture> PreviewPictures() {
  std::vector<Picture> out;
  auto add = [&](int id, const Canvas& c) { out.push_back({"bitmap", id, Name(id), Bmp24(c)}); };
  add(7000, Sheet(false));
  add(7001, Sheet(true));
  // Pages per sheet 1: O, B.
  for (int i = 0; i < 4; ++i) add(7002 + i, PagesLayer(1, 1 + i / 2, i % 2, kPage));
  // 2: O, P, R, B.
  for (int i = 0; i < 16; ++i) add(7006 + i, PagesLayer(2, 1 + i / 8, i % 2, kPage));
  // 4, 8, 16: start (which), O, P (4), R, B.
  for (int i = 0; i < 96; ++i) {
    const int pages = i / 32 == 0 ? 4 : i / 32 == 1 ? 8 : 16;
    add(7022 + i, PagesLayer(pages, 1 + (i % 32) / 16, i % 2, kPage));
  }
  // 32: O, R, B.
  for (int i = 0; i < 8; ++i) add(7118 + i, PagesLayer(32, 1 + i / 4, i % 2, kPage));
  // Colour content: one page (O, B), then N, O, R, B.
  const Rgb tint = 0xE0A0C0;
  for (int i = 0; i < 4; ++i) add(7126 + i, PagesLayer(1, 1 + i / 2, i % 2, tint));
  constexpr int kCounts[] = {2, 4, 8, 16, 32};
  for (int i = 0; i < 40; ++i) add(7130 + i, PagesLayer(kCounts[i / 8], 1 + (i % 8) / 4, i % 2, tint));
  // Reading order of 32 pages: O, P, R, B.
  for (int i = 0; i < 32; ++i) {
    Canvas c = Area(Landscape(1 + i / 16, 32));
    c.Line(1, 1, c.width() - 2, c.height() - 2, 0x2060C0);
    add(7170 + i, c);
  }
  // Backs of 2-sided sheets (one page: 7202-7209, 7290-7297; more pages:
  // 7210-7289, 7298-7377) and their colour (7378-7494).
  auto back = [&](int id, int index, bool colour) {
    const int orientation = 1 + (index / 4) % 2;
    add(id, BackLayer(orientation == 2, index % 2 == 1, colour ? tint : kShadow));
  };
  for (int i = 0; i < 8; ++i) back(7202 + i, i, false), back(7290 + i, i, false);
  for (int i = 0; i < 80; ++i) back(7210 + i, i, false), back(7298 + i, i, false);
  for (int i = 0; i < 117; ++i) back(7378 + i, i, true);
  // Binding edge: (duplex short, sheet landscape), E.
  for (int i = 0; i < 8; ++i) {
    Canvas c = Area((i / 2) % 2 == 1);
    Edge(c, (i / 4 + (i / 2) % 2) % 2, 0x2060C0);
    add(7495 + i, c);
  }
  // Staples and punch holes, by class and sheet orientation.
  for (int i = 0; i < 14; ++i) {
    Canvas c = Area(i % 2 == 1);
    c.Fill(1, 1 + (i / 2) % 3 * 3, 5, 2 + (i / 2) % 3 * 3, kInk);
    add(7503 + i, c);
  }
  for (int i = 0; i < 12; ++i) {
    Canvas c = Area(i % 2 == 1);
    for (int h = 0; h < 2 + i / 6; ++h) c.Disk(3, 4 + h * 5, 1, kInk);
    add(7517 + i, c);
  }
  // Booklets: sets, last set, spread, sides, colour (O, S, B).
  for (int i = 0; i < 24; ++i) {
    Canvas c = Area(i % 4 >= 2);
    const int w = c.width() / 2;
    c.Fill(1, 1, w - 1, c.height() - 1, i >= 16 ? tint : kPage);
    c.Fill(w + 1, 1, c.width() - 1, c.height() - 1, i >= 16 ? tint : kPage);
    c.Frame(1, 1, c.width() - 1, c.height() - 1, kInk);
    c.Line(w, 1, w, c.height() - 2, kInk);
    add(7529 + i, c);
  }
  // Posters: start (colour), O, Q (2, 3, 4 tiles a side), B; crop marks.
  for (int i = 0; i < 30; ++i) {
    const bool marks = i >= 24;
    const int index = marks ? i - 24 : i;
    const int orientation = marks ? 1 + index / 3 : 1 + (index % 12) / 6;
    const int tiles = 2 + (marks ? index % 3 : (index / 2) % 3);
    Canvas c = Area(orientation == 2);
    const Rgb fill = !marks && i >= 12 ? tint : kPage;
    for (int y = 0; y < tiles; ++y)
      for (int x = 0; x < tiles; ++x) {
        const int l = x * c.width() / tiles, t = y * c.height() / tiles;
        const int r = (x + 1) * c.width() / tiles - 1, b = (y + 1) * c.height() / tiles - 1;
        if (marks) {
          c.Put(l, t, kInk);
          c.Put(r, b, kInk);
        } else {
          c.Fill(l, t, r, b, fill);
          c.Frame(l, t, r, b, kInk);
        }
      }
    add(7553 + i, c);
  }
  // The layout picture of the layout page: the printed sheet (small or
  // large paper, upright or across, folded with the extra setting), a
  // second sheet on it, and in its corner the paper's outline with its
  // feed arrow and binding margin.
  auto sheet = [&](int id, int width, int height, bool folded) {
    Canvas c(width, height, kKey);
    c.Sheet(0, 0, width, height);
    for (int y = 3; y + 2 < height; y += 3) c.Fill(3, y, width - 3 - (y % 2) * 2, y + 1, kShadow);
    if (folded)
      for (int x = 1; x < width - 1; x += 3) c.Put(x, height / 2, 0x2060C0);
    add(id, c);
  };
  sheet(7583, 20, 28, false);  // small, upright
  sheet(7584, 24, 18, false);  // small, across
  sheet(7585, 24, 32, false);  // large, upright
  sheet(7586, 28, 20, false);  // large, across
  sheet(7587, 20, 28, true);   // small, folded
  sheet(7588, 24, 18, true);
  sheet(7669, 24, 32, true);   // the second sheet of a large fold
  sheet(7670, 28, 20, true);
  sheet(7671, 24, 20, true);
  sheet(7672, 28, 20, true);
  // The paper's outline: by class (A4, B5, letter, legal), large, the top
  // edge marked (t), across (w), folded (extra); 80 outlines.
  auto outline = [](int n) {
    const int w = n & 1, t = (n >> 1) & 1, large = (n >> 2) & 1, paper = (n >> 3) & 3;
    const bool folded = ((n >> 5) & 1) != 0;
    constexpr int kWide[4] = {14, 12, 15, 15}, kHigh[4] = {20, 17, 19, 24};
    int width = kWide[paper] + large * 4, height = kHigh[paper] + large * 4;
    if (w != 0) std::swap(width, height);
    Canvas c(30, 30, kKey);
    const int l = (30 - width) / 2, top = (30 - height) / 2;
    c.Fill(l, top, l + width, top + height, 0xFFFFFF);
    c.Frame(l, top, l + width, top + height, kInk);
    if (t != 0) c.Fill(l + 1, top + 1, l + width - 1, top + 3, 0xC04040);
    if (folded)
      for (int x = l + 1; x < l + width - 1; x += 2) c.Put(x, top + height / 2, kInk);
    return c;
  };
  for (int n = 0; n < 80; ++n) add(7589 + n, outline(n));
  // The feed arrow over the outline: along the paper's length or across.
  for (int n = 0; n < 16; ++n) {
    Canvas c(30, 30, kKey);
    const bool across = ((n & 1) != 0) != (((n >> 1) & 1) != 0);
    if (across) {
      c.Fill(7, 14, 21, 16, 0x20A040);
      for (int i = 0; i < 4; ++i) c.Fill(21 + i, 11 + i, 22 + i, 19 - i, 0x20A040);
    } else {
      c.Fill(14, 9, 16, 23, 0x20A040);
      for (int i = 0; i < 4; ++i) c.Fill(11 + i, 9 - i, 19 - i, 10 - i, 0x20A040);
    }
    add(7673 + n, c);
  }
  // The binding margin over the outline: along the left or the top edge.
  for (int n = 0; n < 16; ++n) {
    Canvas c(30, 30, kKey);
    if ((n & 1) != 0) c.Fill(6, 6, 24, 8, 0x2060C0);
    else c.Fill(6, 6, 8, 24, 0x2060C0);
    add(7689 + n, c);
  }
  // A large sheet folded across: the fold's mark.
  {
    Canvas c(10, 10, kKey);
    c.Line(0, 0, 9, 9, 0x2060C0);
    c.Line(0, 9, 9, 0, 0x2060C0);
    add(7705, c);
  }
  // Status icons.
  for (int i = 0; i < 8; ++i) add(7706 + i, Icon(0, i));
  add(7714, Icon(1, 0));
  add(7715, Icon(1, 1));
  for (int i = 0; i < 7; ++i) add(7716 + i, Icon(3, i + 1));
  for (int i = 0; i < 17; ++i) add(7723 + i, Icon(2, i));
  add(7740, Icon(4, 0));
  add(7741, Icon(4, 1));
  for (int i = 0; i < 8; ++i) add(7742 + i, Icon(5, i));
  return out;
}

}  // namespace art
