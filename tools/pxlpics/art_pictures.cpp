// The artwork of the sheets' pictures: the colour-mode samples, the sample
// image whose colour table the colour adjustments rewrite, the tiled
// background, the three pictures of the paper page, the tray icons and the
// icons of the options in drop-down lists.
#include "art_canvas.h"
#include "art_layout.h"

#include <algorithm>
#include <cstdio>

namespace art {
namespace {

constexpr Rgb kInk = 0x303030;
constexpr Rgb kFace = 0xF0F0F0;

int Luma(Rgb c) {
  return static_cast<int>((((c >> 16) & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + (c & 0xFF) * 11) / 100);
}
Rgb Gray(int level) {
  const auto v = static_cast<Rgb>(std::clamp(level, 0, 255));
  return v << 16 | v << 8 | v;
}

// The scene every colour-mode sample shows: sky, sun, hills, a house and
// three colour patches.
Canvas Scene() {
  Canvas c(100, 76, 0xFFFFFF);
  for (int y = 0; y < 48; ++y) c.Fill(0, y, 100, y + 1, Mix(0x3070D0, 0xC0E0FF, y, 48));
  c.Disk(78, 14, 9, 0xFFD020);
  for (int x = 0; x < 100; ++x) {
    const int top = 44 + (x - 50) * (x - 50) / 150;
    c.Fill(x, std::min(top, 60), x + 1, 76, 0x40A040);
  }
  c.Fill(14, 34, 40, 56, 0xE8D8B0);
  for (int i = 0; i < 14; ++i) c.Fill(12 + i, 34 - i, 42 - i, 35 - i, 0xB03020);
  c.Fill(24, 44, 30, 56, 0x704020);
  const Rgb patches[3] = {0xE02020, 0x20B020, 0x2040E0};
  for (int i = 0; i < 3; ++i) c.Fill(54 + i * 14, 62, 66 + i * 14, 72, patches[i]);
  c.Frame(0, 0, 100, 76, kInk);
  return c;
}

// How a sample differs from the plain colour scene: shown in gray, in the
// second mode's warm tones, or in colour with a variant's own saturation
// and tint.
enum class Tone { kColour, kGray, kWarm };

Canvas Toned(Tone tone, int variant) {
  Canvas c = Scene();
  const int saturation = 100 - (variant % 5) * 15;          // 100, 85, ... 40 %
  const Rgb tint = (variant / 5) % 3 == 0 ? 0x000000 : (variant / 5) % 3 == 1 ? 0x202000 : 0x002020;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const Rgb p = c.At(x, y);
      const int l = Luma(p);
      Rgb out = p;
      if (tone == Tone::kGray) out = Gray(l);
      else if (tone == Tone::kWarm) out = Mix(Gray(l), 0xC08040, 40, 100);
      else out = Mix(Gray(l), p, saturation, 100);
      if (tone != Tone::kGray && p != 0x303030) {
        const Rgb r = std::min<Rgb>(0xFF, ((out >> 16) & 0xFF) + ((tint >> 16) & 0xFF));
        const Rgb g = std::min<Rgb>(0xFF, ((out >> 8) & 0xFF) + ((tint >> 8) & 0xFF));
        const Rgb b = std::min<Rgb>(0xFF, (out & 0xFF) + (tint & 0xFF));
        out = r << 16 | g << 8 | b;
      }
      c.Put(x, y, out);
    }
  return c;
}

// 256 entries: the 6 x 6 x 6 colour cube and 40 grays.
std::vector<Rgb> FullTable() {
  std::vector<Rgb> table;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        table.push_back(static_cast<Rgb>(r * 51) << 16 | static_cast<Rgb>(g * 51) << 8 |
                        static_cast<Rgb>(b * 51));
  for (int i = 0; i < 40; ++i) table.push_back(Gray(6 + i * 6));
  return table;
}

// The sample image: entries 0 and 1 white and black, 2-97 a photograph's
// tones, 98-113 a chart's colours, 114-127 the dark colours of text.
std::vector<std::uint8_t> SampleImage() {
  std::vector<Rgb> table = {0xFFFFFF, 0x000000};
  for (int i = 0; i < 96; ++i)
    table.push_back(i < 48 ? Mix(0x2050A0, 0xA0D0F0, i, 48) : Mix(0xE0B090, 0x804030, i - 48, 48));
  const Rgb chart[16] = {0xE02020, 0xE08020, 0xE0E020, 0x80E020, 0x20E020, 0x20E080,
                         0x20E0E0, 0x2080E0, 0x2020E0, 0x8020E0, 0xE020E0, 0xE02080,
                         0x808080, 0xC0C0C0, 0x604020, 0x206040};
  table.insert(table.end(), chart, chart + 16);
  for (int i = 0; i < 14; ++i) table.push_back(Mix(0x000000, 0x203060, i, 14));
  Canvas c(120, 90, 0xFFFFFF);
  // Photograph: sky over a face-coloured disk.
  for (int y = 4; y < 60; ++y) c.Fill(4, y, 60, y + 1, table[static_cast<size_t>(2 + (y - 4) * 47 / 56)]);
  for (int r = 20; r > 0; --r) c.Disk(32, 38, r, table[static_cast<size_t>(50 + (20 - r) * 47 / 20)]);
  c.Frame(4, 4, 60, 60, 0x000000);
  // Chart: sixteen bars.
  for (int i = 0; i < 16; ++i) {
    const int height = 8 + (i * 7) % 40;
    c.Fill(64 + i * 3, 56 - height, 66 + i * 3, 56, table[static_cast<size_t>(98 + i)]);
  }
  c.Line(63, 57, 114, 57, 0x000000);
  // Text: lines of dark strokes.
  for (int line = 0; line < 4; ++line)
    for (int word = 0; word < 6; ++word)
      c.Fill(6 + word * 18, 66 + line * 6, 20 + word * 18 - (word + line) % 3 * 2, 69 + line * 6,
             table[static_cast<size_t>(114 + (line * 6 + word) % 14)]);
  return Bmp8(c, table);
}

// The light tile the composite previews are laid on.
std::vector<std::uint8_t> Tile() {
  Canvas c(8, 8, 0xF4F4F4);
  c.Fill(0, 0, 4, 4, 0xE4E4EC);
  c.Fill(4, 4, 8, 8, 0xE4E4EC);
  return Bmp24(c);
}

// The paper page's three small pictures, on the key colour.
Canvas PaperPicture(int which) {
  Canvas c(22, 22, kKey);
  if (which == 0) {  // a sheet with lines of text
    c.Sheet(4, 1, 18, 21);
    for (int y = 5; y < 18; y += 3) c.Fill(7, y, 15 - (y % 6), y + 1, 0x5070B0);
  } else if (which == 1) {  // a printer with a sheet coming out
    c.Sheet(6, 1, 16, 9);
    c.Fill(2, 7, 20, 17, 0x909090);
    c.Frame(2, 7, 20, 17, kInk);
    c.Sheet(6, 14, 16, 21);
    c.Disk(16, 10, 1, 0x20C020);
  } else {  // a stack of sheets
    for (int i = 3; i >= 0; --i) c.Sheet(3 + i * 2, 2 + i * 2, 13 + i * 2, 15 + i * 2);
  }
  return c;
}

// A 32 x 32 icon on the key colour. List lines are 26 pixels high and an
// option's icon starts 7 pixels down, so the pictures keep to the top-left
// 24 x 18 pixels.
Canvas IconCanvas() { return Canvas(32, 32, kKey); }

// Tray icons: a tray with plain paper (type 1) or with special media. They
// stand in a paper-source line (15 pixels) before text 14 pixels on.
Canvas TrayIcon(bool plain) {
  Canvas c = IconCanvas();
  c.Fill(0, 7, 13, 13, 0x808890);
  c.Frame(0, 7, 13, 13, kInk);
  c.Fill(2, 1, 11, 8, plain ? 0xFFFFFF : 0xF0D060);
  c.Frame(2, 1, 11, 8, kInk);
  return c;
}

// A page of the given orientation (1 portrait, 2 landscape) at its place.
void Page(Canvas& c, int orientation, int dx, int dy, int* left, int* top, int* right,
          int* bottom) {
  *left = (orientation == 1 ? 4 : 1) + dx;
  *top = (orientation == 1 ? 0 : 2) + dy;
  *right = (orientation == 1 ? 16 : 19) + dx;
  *bottom = (orientation == 1 ? 17 : 14) + dy;
  c.Sheet(*left, *top, *right, *bottom);
}

// 2-sided printing: one sheet, or two with the binding on the long or the
// short edge.
Canvas DuplexIcon(int value, int orientation) {
  Canvas c = IconCanvas();
  int l, t, r, b;
  if (value != 1) Page(c, orientation, 3, 1, &l, &t, &r, &b);
  Page(c, orientation, 0, 0, &l, &t, &r, &b);
  for (int y = t + 3; y < b - 2; y += 3) c.Fill(l + 3, y, r - 3, y + 1, 0x8090B0);
  const bool longEdge = value == 2;
  if (value != 1) {
    const bool leftEdge = (orientation == 1) == longEdge;
    if (leftEdge) c.Fill(l, t, l + 2, b, 0xC02020);
    else c.Fill(l, t, r, t + 2, 0xC02020);
  }
  return c;
}

// Pages per sheet: the sheet divided into its cells.
Canvas PagesPerSheetIcon(int pages, int orientation) {
  Canvas c = IconCanvas();
  int l, t, r, b;
  Page(c, orientation, 0, 0, &l, &t, &r, &b);
  int columns = 1, rows = 1;
  for (int n = 1; n < pages; n *= 2) {
    if ((columns * (r - l)) / rows > ((b - t))) rows *= 2;
    else columns *= 2;
    if (columns * rows >= pages) break;
  }
  if (orientation == 2 && pages > 1) std::swap(columns, rows);
  for (int i = 1; i < columns; ++i) c.Fill(l + (r - l) * i / columns, t, l + (r - l) * i / columns + 1, b, 0x5070B0);
  for (int i = 1; i < rows; ++i) c.Fill(l, t + (b - t) * i / rows, r, t + (b - t) * i / rows + 1, 0x5070B0);
  return c;
}

// Page order: four cells joined in the order the pages take them.
Canvas PageOrderIcon(int value, int orientation) {
  Canvas c = IconCanvas();
  int l, t, r, b;
  Page(c, orientation, 0, 0, &l, &t, &r, &b);
  const int cx[2] = {l + (r - l) / 4, l + 3 * (r - l) / 4};
  const int cy[2] = {t + (b - t) / 4, t + 3 * (b - t) / 4};
  // Cells in order: rows then columns, starting at a corner.
  static const int kOrders[7][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {1, 0, 3, 2}, {0, 2, 1, 3},
                                    {2, 0, 3, 1}, {1, 3, 0, 2}, {3, 1, 2, 0}};
  const int* order = kOrders[std::clamp(value, 0, 6)];
  for (int i = 0; i < 3; ++i) {
    const int a = order[i], z = order[i + 1];
    c.Line(cx[a % 2], cy[a / 2], cx[z % 2], cy[z / 2], 0xC02020);
  }
  c.Disk(cx[order[0] % 2], cy[order[0] / 2], 1, 0x20A020);
  return c;
}

// Colour modes: three colour disks, the same in gray, or in two colours.
Canvas ColourModeIcon(int value) {
  Canvas c = IconCanvas();
  const Rgb colour[3] = {0xE02020, 0x20B020, 0x2040E0};
  for (int i = 0; i < 3; ++i) {
    Rgb fill = colour[i];
    if (value == 1) fill = Gray(Luma(colour[i]));
    if (value == 2) fill = i == 0 ? 0xE02020 : 0x202020;
    c.Disk(i == 1 ? 11 : 6 + i * 5, i == 1 ? 5 : 12, 5, fill);
  }
  return c;
}

// Posters: the page split into n x n tiles.
Canvas PosterIcon(int n) {
  Canvas c = IconCanvas();
  c.Sheet(2, 0, 20, 18);
  for (int i = 1; i < n; ++i) {
    c.Fill(2 + 18 * i / n, 0, 3 + 18 * i / n, 18, 0xC02020);
    c.Fill(2, 18 * i / n, 20, 1 + 18 * i / n, 0xC02020);
  }
  return c;
}

// The list of setting 291: one mark per option.
Canvas MarkIcon(int value) {
  Canvas c = IconCanvas();
  switch (value) {
    case 0:
      c.Disk(10, 8, 7, 0x2060C0);
      break;
    case 3:
      c.Fill(3, 1, 17, 15, 0x2060C0);
      break;
    case 4:
      for (int y = 0; y < 15; ++y) c.Fill(10 - y / 2, 1 + y, 11 + y / 2, 2 + y, 0x2060C0);
      break;
    case 5:
      for (int y = -7; y <= 7; ++y) c.Fill(10 - (7 - std::abs(y)), 8 + y, 11 + (7 - std::abs(y)), 9 + y, 0x2060C0);
      break;
    default:
      c.Fill(9, 0, 12, 17, 0x2060C0);
      c.Fill(2, 7, 19, 10, 0x2060C0);
  }
  return c;
}

// A paper margin: the page of the orientation with the margin of one side
// (0 left, 1 right, 2 top, 3 bottom) marked. The icon is centred in a
// square of some 18 pixels, so it keeps to the middle 16 x 16.
Canvas MarginIcon(int side, int orientation) {
  Canvas c = IconCanvas();
  const int l = orientation == 1 ? 10 : 8, t = orientation == 1 ? 8 : 10;
  const int r = orientation == 1 ? 22 : 24, b = orientation == 1 ? 24 : 22;
  c.Sheet(l, t, r, b);
  for (int y = t + 4; y < b - 3; y += 3) c.Fill(l + 4, y, r - 4, y + 1, 0x8090B0);
  constexpr Rgb kMarked = 0xC02020;
  switch (side) {
    case 0:
      c.Fill(l + 1, t + 1, l + 3, b - 1, kMarked);
      break;
    case 1:
      c.Fill(r - 3, t + 1, r - 1, b - 1, kMarked);
      break;
    case 2:
      c.Fill(l + 1, t + 1, r - 1, t + 3, kMarked);
      break;
    default:
      c.Fill(l + 1, b - 3, r - 1, b - 1, kMarked);
  }
  return c;
}

std::string Name(const char* stem, int id, const char* extension) {
  char text[64];
  std::snprintf(text, sizeof text, "%s_%d.%s", stem, id, extension);
  return text;
}

}  // namespace

std::vector<Picture> AllPictures() {
  std::vector<Picture> out;
  auto bitmap = [&](int id, const char* stem, std::vector<std::uint8_t> bytes) {
    out.push_back({"bitmap", id, Name(stem, id, "bmp"), std::move(bytes)});
  };
  auto icon = [&](int id, const char* stem, const Canvas& c) {
    out.push_back({"icon", id, Name(stem, id, "ico.bin"), IconImage(c)});
  };
  bitmap(373, "sample", SampleImage());
  bitmap(374, "tile", Tile());
  // Colour-mode samples: gray for the black-and-white mode, warm tones for
  // the second mode's table, colour otherwise; each id a variant of its own.
  const int gray[] = {901, 902, 903};
  const int warm[] = {896, 915, 917, 905, 906, 907, 911, 912, 913, 921, 922, 923,
                      930, 931, 932, 935, 936, 937, 942, 943, 944};
  const int colour[] = {895, 897, 898, 899, 900, 908, 909, 910, 914, 916, 918, 919, 920,
                        924, 925, 926, 933, 938, 939, 940, 941, 945, 946, 947, 948,
                        1013, 1014, 1015};
  const std::vector<Rgb> table = FullTable();
  for (int id : gray) bitmap(id, "colourmode", Bmp8(Toned(Tone::kGray, 0), table));
  for (size_t i = 0; i < std::size(warm); ++i)
    bitmap(warm[i], "colourmode", Bmp8(Toned(Tone::kWarm, static_cast<int>(i)), table));
  for (size_t i = 0; i < std::size(colour); ++i)
    bitmap(colour[i], "colourmode", Bmp8(Toned(Tone::kColour, static_cast<int>(i)), table));
  for (int i = 0; i < 3; ++i) bitmap(5135 + i, "paper", Bmp24(PaperPicture(i)));
  icon(1011, "tray", TrayIcon(true));
  icon(1012, "tray", TrayIcon(false));
  for (int v = 1; v <= 3; ++v) {
    icon(2353 + v, "duplex", DuplexIcon(v, 1));
    icon(2404 + v, "duplex", DuplexIcon(v, 2));
  }
  icon(2357, "nup", PagesPerSheetIcon(1, 1));
  const int pages[] = {2, 4, 8, 16, 32};
  for (int i = 0; i < 5; ++i) {
    icon(2358 + 2 * i, "nup", PagesPerSheetIcon(pages[i], 1));
    icon(2359 + 2 * i, "nup", PagesPerSheetIcon(pages[i], 2));
  }
  // Page order: values 1 and 2 in both orientations, 3 to 6 in one.
  icon(2369, "order", PageOrderIcon(1, 1));
  icon(2371, "order", PageOrderIcon(1, 2));
  icon(2368, "order", PageOrderIcon(2, 1));
  icon(2370, "order", PageOrderIcon(2, 2));
  for (int v = 3; v <= 6; ++v) icon(2378 - v, "order", PageOrderIcon(v, 1));
  for (int v = 0; v <= 2; ++v) icon(2376 + v, "colour", ColourModeIcon(v));
  for (int n = 2; n <= 4; ++n) icon(2377 + n, "poster", PosterIcon(n));
  const int marks[] = {0, 3, 4, 5, 6};
  for (int i = 0; i < 5; ++i) icon(2400 + i, "mark", MarkIcon(marks[i]));
  // Margins of the paper margins page, {portrait, landscape} per side.
  const int margins[4][2] = {{876, 900}, {882, 881}, {884, 883}, {880, 879}};
  for (int side = 0; side < 4; ++side)
    for (int o = 0; o < 2; ++o) icon(margins[side][o], "margin", MarginIcon(side, o + 1));
  for (auto& p : LayoutIcons()) out.push_back(std::move(p));
  std::sort(out.begin(), out.end(), [](const Picture& a, const Picture& b) {
    return a.id != b.id ? a.id < b.id : std::string(a.kind) < std::string(b.kind);
  });
  return out;
}

}  // namespace art
