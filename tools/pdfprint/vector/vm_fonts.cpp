#include "vm_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <map>

namespace {

struct Reader {
  std::span<const std::uint8_t> b;
  bool Has(std::uint64_t at, std::uint64_t n) const { return at <= b.size() && n <= b.size() - at; }
  std::uint32_t U16(std::uint64_t at) const { return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]); }
  std::uint32_t U32(std::uint64_t at) const { return U16(at) << 16 | U16(at + 2); }
};

void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x >> 8));
  v.push_back(static_cast<std::uint8_t>(x));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x >> 16);
  Put16(v, x);
}

std::uint32_t Tag(const char* t) {
  return static_cast<std::uint32_t>(t[0]) << 24 | static_cast<std::uint32_t>(t[1]) << 16 |
         static_cast<std::uint32_t>(t[2]) << 8 | static_cast<std::uint32_t>(t[3]);
}

std::uint32_t Checksum(const std::vector<std::uint8_t>& t) {
  std::uint32_t sum = 0;
  for (size_t i = 0; i < t.size(); i += 4) {
    std::uint32_t w = 0;
    for (size_t k = 0; k < 4; ++k) w = w << 8 | (i + k < t.size() ? t[i + k] : 0);
    sum += w;
  }
  return sum;
}

// A name table of family (1), subfamily (2), full name (4) and PostScript
// name (6), for Windows (UTF-16) and Macintosh (Roman).
std::vector<std::uint8_t> NameTable(const std::string& family) {
  const std::string style = "Regular";
  struct Record {
    std::uint32_t platform, encoding, language, id;
    std::string text;
  };
  std::vector<Record> records;
  for (std::uint32_t platform : {1u, 3u}) {
    const std::uint32_t encoding = platform == 3 ? 1 : 0;
    const std::uint32_t language = platform == 3 ? 0x409 : 0;
    records.push_back({platform, encoding, language, 1, family});
    records.push_back({platform, encoding, language, 2, style});
    records.push_back({platform, encoding, language, 4, family});
    records.push_back({platform, encoding, language, 6, family});
  }
  std::vector<std::uint8_t> strings;
  std::vector<std::uint8_t> t;
  Put16(t, 0);
  Put16(t, static_cast<std::uint32_t>(records.size()));
  Put16(t, static_cast<std::uint32_t>(6 + 12 * records.size()));
  for (const Record& r : records) {
    const size_t at = strings.size();
    for (char c : r.text) {
      if (r.platform == 3) strings.push_back(0);
      strings.push_back(static_cast<std::uint8_t>(c));
    }
    Put16(t, r.platform);
    Put16(t, r.encoding);
    Put16(t, r.language);
    Put16(t, r.id);
    Put16(t, static_cast<std::uint32_t>(strings.size() - at));
    Put16(t, static_cast<std::uint32_t>(at));
  }
  t.insert(t.end(), strings.begin(), strings.end());
  return t;
}

bool WriteSfnt(const std::map<std::uint32_t, std::vector<std::uint8_t>>& tables,
               std::vector<std::uint8_t>& o);

// Glyphs without outline bytes, from a long loca table.
std::vector<bool> BlankGlyphs(const std::vector<std::uint8_t>& loca) {
  std::vector<bool> blank;
  const Reader l{loca};
  for (std::uint64_t g = 0; (g + 2) * 4 <= loca.size(); ++g) blank.push_back(l.U32(g * 4) == l.U32(g * 4 + 4));
  return blank;
}

// A glyph's outline with an empty instruction program: a simple glyph's
// instructions cut out, a composite's dropped with its flag. A glyph that
// does not parse is kept as it is.
std::vector<std::uint8_t> WithoutInstructions(std::span<const std::uint8_t> g) {
  std::vector<std::uint8_t> out(g.begin(), g.end());
  const Reader d{g};
  if (!d.Has(0, 10)) return out;
  const std::uint32_t contours = d.U16(0);
  if (contours < 0x8000) {
    const std::uint64_t at = 10 + std::uint64_t{contours} * 2;
    if (!d.Has(at, 2) || !d.Has(at + 2, d.U16(at))) return out;
    const std::uint64_t rest = at + 2 + d.U16(at);
    out.assign(g.begin(), g.begin() + static_cast<std::ptrdiff_t>(at));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), g.begin() + static_cast<std::ptrdiff_t>(rest), g.end());
    return out;
  }
  std::uint64_t at = 10;
  std::uint32_t flags = 0;
  do {
    if (!d.Has(at, 4)) return out;
    flags = d.U16(at);
    const std::uint64_t record = at;
    at += 4 + ((flags & 0x0001) ? 4 : 2);
    if (flags & 0x0008) at += 2;
    if (flags & 0x0040) at += 4;
    if (flags & 0x0080) at += 8;
    if (at > g.size()) return std::vector<std::uint8_t>(g.begin(), g.end());
    if (!(flags & 0x0020) && (flags & 0x0100)) {
      out[record] = static_cast<std::uint8_t>((flags & ~0x0100u) >> 8);
    }
  } while (flags & 0x0020);
  out.resize(at);
  return out;
}

}  // namespace

std::optional<VmNamedFont> vm_NameTrueType(std::span<const std::uint8_t> file,
                                           const std::string& family) {
  const Reader f{file};
  if (!f.Has(0, 12)) return std::nullopt;
  std::uint64_t offset = 0;
  if (f.U32(0) == Tag("ttcf")) {
    if (!f.Has(12, 4)) return std::nullopt;
    offset = f.U32(12);
    if (!f.Has(offset, 12)) return std::nullopt;
  }
  const std::uint32_t version = f.U32(offset);
  if (version != 0x00010000 && version != Tag("true")) return std::nullopt;
  const std::uint32_t count = f.U16(offset + 4);
  if (!f.Has(offset + 12, std::uint64_t{count} * 16)) return std::nullopt;
  // Tables by tag (sorted, as the directory must be); a table past the
  // file's end is left out, a repeated tag keeps its first record.
  std::map<std::uint32_t, std::vector<std::uint8_t>> tables;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t r = offset + 12 + std::uint64_t{i} * 16;
    const std::uint32_t tag = f.U32(r), at = f.U32(r + 8), length = f.U32(r + 12);
    if (tag == Tag("name") || tables.count(tag) || !f.Has(at, length)) continue;
    tables[tag].assign(file.begin() + at, file.begin() + at + length);
  }
  const auto head = tables.find(Tag("head"));
  const auto maxp = tables.find(Tag("maxp"));
  const auto loca = tables.find(Tag("loca"));
  if (head == tables.end() || head->second.size() < 54 || maxp == tables.end() ||
      maxp->second.size() < 6 || loca == tables.end() || !tables.count(Tag("glyf")) ||
      !tables.count(Tag("hhea"))) {
    return std::nullopt;
  }
  const Reader h{head->second};
  const std::uint64_t entry = h.U16(50) != 0 ? 4 : 2;
  const std::uint64_t located = loca->second.size() / entry;
  VmNamedFont out;
  out.glyphs = static_cast<unsigned>(
      std::min<std::uint64_t>(Reader{maxp->second}.U16(4), located > 0 ? located - 1 : 0));
  tables[Tag("name")] = NameTable(family);
  // Glyphs without their hinting programs: the driver sends every glyph
  // it uses with each page, and the instructions are most of a hinted
  // glyph's bytes; at printer resolutions the outlines need no hinting.
  std::vector<std::uint8_t> glyf, longLoca;
  const std::span<const std::uint8_t> oldGlyf = tables[Tag("glyf")];
  const Reader l{loca->second};
  for (std::uint64_t g = 0; g + 1 < located; ++g) {
    Put32(longLoca, static_cast<std::uint32_t>(glyf.size()));
    const std::uint64_t from = entry == 4 ? l.U32(g * 4) : std::uint64_t{l.U16(g * 2)} * 2;
    const std::uint64_t to = entry == 4 ? l.U32(g * 4 + 4) : std::uint64_t{l.U16(g * 2 + 2)} * 2;
    // A glyph outside its table is drawn as nothing, as FreeType would.
    if (to <= from || to > oldGlyf.size()) continue;
    const std::vector<std::uint8_t> bare = WithoutInstructions(oldGlyf.subspan(from, to - from));
    glyf.insert(glyf.end(), bare.begin(), bare.end());
    while (glyf.size() % 4) glyf.push_back(0);
  }
  Put32(longLoca, static_cast<std::uint32_t>(glyf.size()));
  out.blank = BlankGlyphs(longLoca);
  tables[Tag("glyf")] = std::move(glyf);
  loca->second = std::move(longLoca);
  head->second[50] = 0;
  head->second[51] = 1;
  for (const char* hinting : {"fpgm", "prep", "cvt ", "hdmx", "LTSH", "VDMX"}) tables.erase(Tag(hinting));
  // The file's checksum adjustment is not kept: it no longer holds.
  std::fill(head->second.begin() + 8, head->second.begin() + 12, 0);
  if (!WriteSfnt(tables, out.file)) return std::nullopt;
  return out;
}

namespace {

bool WriteSfnt(const std::map<std::uint32_t, std::vector<std::uint8_t>>& tables,
               std::vector<std::uint8_t>& o) {
  const std::uint32_t n = static_cast<std::uint32_t>(tables.size());
  std::uint32_t power = 1, log = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  Put32(o, 0x00010000);
  Put16(o, n);
  Put16(o, 16 * power);
  Put16(o, log);
  Put16(o, 16 * n - 16 * power);
  std::uint64_t at = 12 + 16 * std::uint64_t{n};
  for (const auto& [tag, data] : tables) {
    Put32(o, tag);
    Put32(o, Checksum(data));
    Put32(o, static_cast<std::uint32_t>(at));
    Put32(o, static_cast<std::uint32_t>(data.size()));
    at += (data.size() + 3) & ~std::uint64_t{3};
  }
  if (at > 0xFFFFFFFFu) return false;
  for (const auto& [tag, data] : tables) {
    o.insert(o.end(), data.begin(), data.end());
    while (o.size() % 4) o.push_back(0);
  }
  return true;
}

}  // namespace

namespace {

struct Pt {
  double x, y;
  bool on;
};

struct V {
  double x, y;
  V operator+(V o) const { return {x + o.x, y + o.y}; }
  V operator-(V o) const { return {x - o.x, y - o.y}; }
  V operator*(double k) const { return {x * k, y * k}; }
};

// One glyph's contours as TrueType points, from FreeType's outline.
struct Builder {
  std::vector<std::vector<Pt>> contours;
  Pt last{0, 0, true};
  // Largest distance, in font units, between a cubic and its quadratics.
  static constexpr double kTolerance = 0.4;
  static constexpr int kMostPieces = 16;

  static int Move(const FT_Vector* to, void* user) {
    auto* b = static_cast<Builder*>(user);
    b->contours.emplace_back();
    b->last = {double(to->x), double(to->y), true};
    b->contours.back().push_back(b->last);
    return 0;
  }
  static int Line(const FT_Vector* to, void* user) {
    auto* b = static_cast<Builder*>(user);
    b->last = {double(to->x), double(to->y), true};
    b->contours.back().push_back(b->last);
    return 0;
  }
  static int Conic(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* b = static_cast<Builder*>(user);
    b->contours.back().push_back({double(c->x), double(c->y), false});
    b->last = {double(to->x), double(to->y), true};
    b->contours.back().push_back(b->last);
    return 0;
  }
  // A cubic as quadratics. First as few as will do whose joins are implied
  // (each join the midpoint of the controls beside it, so only the
  // controls are stored): n pieces over equal parts of the parameter, each
  // piece's control from its own cubic controls, the difference of each
  // piece from its part of the cubic kept within the tolerance. Else k
  // pieces with their joins stored, k from the error bound of the midpoint
  // approximation.
  static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* b = static_cast<Builder*>(user);
    const V p0{b->last.x, b->last.y}, p1{double(c1->x), double(c1->y)}, p2{double(c2->x), double(c2->y)},
        p3{double(to->x), double(to->y)};
    auto at = [&](double t) {
      const double u = 1 - t;
      return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
    };
    auto slope = [&](double t) {
      const double u = 1 - t;
      return ((p1 - p0) * (u * u) + (p2 - p1) * (2 * u * t) + (p3 - p2) * (t * t)) * 3;
    };
    // Piece i of n: its cubic controls and its quadratic control.
    struct Piece {
      V c[4];
      V q;
    };
    auto piece = [&](int i, int n) {
      const double t0 = double(i) / n, t1 = double(i + 1) / n, h = (t1 - t0) / 3;
      Piece p;
      p.c[0] = at(t0);
      p.c[3] = at(t1);
      p.c[1] = p.c[0] + slope(t0) * h;
      p.c[2] = p.c[3] - slope(t1) * h;
      p.q = ((p.c[1] + p.c[2]) * 3 - p.c[0] - p.c[3]) * 0.25;
      return p;
    };
    std::vector<Piece> pieces;
    for (int n = 1; n <= kMostPieces; ++n) {
      pieces.clear();
      for (int i = 0; i < n; ++i) pieces.push_back(piece(i, n));
      bool fits = true;
      for (int i = 0; i < n && fits; ++i) {
        const V s = i == 0 ? p0 : (pieces[i - 1].q + pieces[i].q) * 0.5;
        const V e = i == n - 1 ? p3 : (pieces[i].q + pieces[i + 1].q) * 0.5;
        const V q = pieces[i].q;
        // The quadratic raised to a cubic, taken from the piece.
        const Piece& c = pieces[i];
        fits = Within(c.c[0] - s, c.c[1] - (s + (q - s) * (2.0 / 3)), c.c[2] - (e + (q - e) * (2.0 / 3)),
                      c.c[3] - e, 0);
      }
      if (!fits) continue;
      for (const Piece& p : pieces) b->contours.back().push_back({p.q.x, p.q.y, false});
      b->last = {p3.x, p3.y, true};
      b->contours.back().push_back(b->last);
      return 0;
    }
    const V d = p3 - p2 * 3 + p1 * 3 - p0;
    const double bound = std::hypot(d.x, d.y) * std::sqrt(3.0) / 36;
    const int k = std::clamp(static_cast<int>(std::ceil(std::cbrt(bound / kTolerance))), 1, kMostPieces);
    for (int i = 0; i < k; ++i) {
      const Piece p = piece(i, k);
      b->contours.back().push_back({p.q.x, p.q.y, false});
      b->contours.back().push_back({p.c[3].x, p.c[3].y, true});
    }
    b->last = {p3.x, p3.y, true};
    return 0;
  }
  // Whether the cubic of controls d0..d3 (a difference of two curves)
  // stays within the tolerance of the origin: its ends and, halved while
  // its inner controls lie beyond, its midpoint.
  static bool Within(V d0, V d1, V d2, V d3, int depth) {
    // The squared length answers all but a hair's breadth around the
    // tolerance (its rounding is far below that margin); there the length
    // itself decides, as it always did.
    auto near = [](V v) {
      constexpr double kSquare = kTolerance * kTolerance;
      const double square = v.x * v.x + v.y * v.y;
      if (square < kSquare * (1 - 1e-9)) return true;
      if (square > kSquare * (1 + 1e-9)) return false;
      return std::hypot(v.x, v.y) <= kTolerance;
    };
    if (!near(d0) || !near(d3)) return false;
    if (near(d1) && near(d2)) return true;
    const V mid = (d0 + (d1 + d2) * 3 + d3) * 0.125;
    if (!near(mid)) return false;
    if (depth >= 8) return true;
    const V lean = (d3 + d2 - d1 - d0) * 0.125;
    return Within(d0, (d0 + d1) * 0.5, mid - lean, mid, depth + 1) &&
           Within(mid, mid + lean, (d2 + d3) * 0.5, d3, depth + 1);
  }
};

std::int16_t Unit(double v) {
  return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

// A simple glyph's bytes: header, contour ends, no instructions, then
// flags and coordinates in their short forms (a step of at most 255 units
// in one byte, no step in none, a flag repeated by count): the driver sends
// each glyph a page uses with that page, so its bytes count.
std::vector<std::uint8_t> GlyphBytes(const std::vector<std::vector<Pt>>& contours, int box[4],
                                     size_t& points) {
  std::vector<std::uint8_t> g;
  std::vector<std::pair<std::int16_t, std::int16_t>> xy;
  std::vector<bool> on;
  std::vector<std::uint32_t> ends;
  for (const auto& c : contours) {
    // A closing point equal to the start is implied.
    size_t n = c.size();
    if (n > 1 && c[n - 1].on && Unit(c[n - 1].x) == Unit(c[0].x) && Unit(c[n - 1].y) == Unit(c[0].y)) --n;
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      xy.emplace_back(Unit(c[i].x), Unit(c[i].y));
      on.push_back(c[i].on);
    }
    ends.push_back(static_cast<std::uint32_t>(xy.size() - 1));
  }
  points = xy.size();
  if (xy.empty() || xy.size() > 0xFFFF) return g;
  int x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
  for (auto [x, y] : xy) {
    x0 = std::min<int>(x0, x), y0 = std::min<int>(y0, y);
    x1 = std::max<int>(x1, x), y1 = std::max<int>(y1, y);
  }
  box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
  Put16(g, static_cast<std::uint32_t>(ends.size()));
  for (int v : {x0, y0, x1, y1}) Put16(g, static_cast<std::uint32_t>(v) & 0xFFFF);
  for (std::uint32_t e : ends) Put16(g, e);
  Put16(g, 0);
  // Flags: on the curve 0x01; a one-byte step 0x02 (x) / 0x04 (y), its
  // sign positive 0x10 / 0x20; with no one-byte step, 0x10 / 0x20 say
  // "the same as the last" and a clear bit a two-byte step.
  std::vector<std::uint8_t> flags, xs, ys;
  int lastX = 0, lastY = 0;
  auto step = [](int d, std::uint8_t shortBit, std::uint8_t sameBit, std::uint8_t& flag,
                 std::vector<std::uint8_t>& out) {
    if (d == 0) {
      flag |= sameBit;
    } else if (d >= -255 && d <= 255) {
      flag |= shortBit;
      if (d > 0) flag |= sameBit;
      out.push_back(static_cast<std::uint8_t>(d > 0 ? d : -d));
    } else {
      Put16(out, static_cast<std::uint32_t>(d) & 0xFFFF);
    }
  };
  for (size_t i = 0; i < xy.size(); ++i) {
    std::uint8_t flag = on[i] ? 0x01 : 0x00;
    // Steps wrap as 16-bit values, as the reader adds them.
    step(static_cast<std::int16_t>(xy[i].first - lastX), 0x02, 0x10, flag, xs);
    step(static_cast<std::int16_t>(xy[i].second - lastY), 0x04, 0x20, flag, ys);
    lastX = xy[i].first;
    lastY = xy[i].second;
    flags.push_back(flag);
  }
  for (size_t i = 0; i < flags.size();) {
    size_t run = 1;
    while (i + run < flags.size() && flags[i + run] == flags[i] && run < 256) ++run;
    if (run > 1) {
      g.push_back(flags[i] | 0x08);
      g.push_back(static_cast<std::uint8_t>(run - 1));
    } else {
      g.push_back(flags[i]);
    }
    i += run;
  }
  g.insert(g.end(), xs.begin(), xs.end());
  g.insert(g.end(), ys.begin(), ys.end());
  return g;
}

struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

// The rebuilt font of `slots` slots, slot i drawing FreeType's index
// `indexOf(face, i)`.
template <typename IndexOf>
std::optional<VmNamedFont> Rebuilt(std::span<const std::uint8_t> file, size_t slots,
                                   const IndexOf& indexOf, const std::string& family);

}  // namespace

std::optional<VmNamedFont> vm_TrueTypeFromOutlines(std::span<const std::uint8_t> file,
                                                   const std::vector<std::string>& names,
                                                   const std::string& family) {
  return Rebuilt(file, names.size(), [&](FT_Face face, size_t i) -> FT_UInt {
    return names[i].empty() ? 0 : FT_Get_Name_Index(face, const_cast<char*>(names[i].c_str()));
  }, family);
}

std::optional<VmNamedFont> vm_TrueTypeFromGlyphs(std::span<const std::uint8_t> file,
                                                 const std::vector<unsigned>& indices,
                                                 const std::string& family) {
  if (!indices.empty()) {
    return Rebuilt(file, indices.size(), [&](FT_Face, size_t i) -> FT_UInt { return indices[i]; },
                   family);
  }
  // No map: every glyph of the font by its own index.
  size_t glyphs = 0;
  {
    FreeTypeFace ft;
    if (file.empty() || file.size() > 0x7FFFFFFF || FT_Init_FreeType(&ft.library) != 0 ||
        FT_New_Memory_Face(ft.library, file.data(), static_cast<FT_Long>(file.size()), 0, &ft.face) != 0) {
      return std::nullopt;
    }
    glyphs = static_cast<size_t>(std::max<FT_Long>(ft.face->num_glyphs, 0));
  }
  return Rebuilt(file, glyphs, [](FT_Face, size_t i) { return static_cast<FT_UInt>(i); }, family);
}

namespace {

template <typename IndexOf>
std::optional<VmNamedFont> Rebuilt(std::span<const std::uint8_t> file, size_t slots,
                                   const IndexOf& indexOf, const std::string& family) {
  if (slots > 0x10000) return std::nullopt;
  FreeTypeFace ft;
  if (file.empty() || file.size() > 0x7FFFFFFF || FT_Init_FreeType(&ft.library) != 0 ||
      FT_New_Memory_Face(ft.library, file.data(), static_cast<FT_Long>(file.size()), 0, &ft.face) != 0 ||
      !FT_IS_SCALABLE(ft.face) || ft.face->units_per_EM < 16 || ft.face->units_per_EM > 16384) {
    return std::nullopt;
  }
  FT_Face face = ft.face;
  const FT_Outline_Funcs funcs{&Builder::Move, &Builder::Line, &Builder::Conic, &Builder::Cubic, 0, 0};
  // Glyph 0 (.notdef) is empty; a glyph follows for each FreeType index a
  // slot draws that has ink, once however many slots draw it.
  std::vector<std::uint8_t> glyf, loca, hmtx;
  Put32(loca, 0);  // .notdef from 0 to 0
  Put32(loca, 0);
  Put16(hmtx, 0);
  Put16(hmtx, 0);
  size_t count = 1;
  std::vector<unsigned> slotGlyph(slots, 0);
  std::map<FT_UInt, unsigned> glyphOfIndex;
  size_t maxPoints = 0, maxContours = 0;
  int box[4] = {0, 0, 0, 0}, fontBox[4] = {32767, 32767, -32768, -32768};
  unsigned maxAdvance = 0;
  for (size_t slot = 0; slot < slots; ++slot) {
    const FT_UInt index = indexOf(face, slot);
    if (index == 0) continue;
    const auto [known, fresh] = glyphOfIndex.try_emplace(index, 0);
    if (!fresh) {
      slotGlyph[slot] = known->second;
      continue;
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      continue;
    }
    Builder b;
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &b) != 0) continue;
    size_t points = 0;
    const std::vector<std::uint8_t> bytes = GlyphBytes(b.contours, box, points);
    if (bytes.empty()) continue;  // no ink: drawn by nothing, as glyph 0
    if (count == 0xFFFF) return std::nullopt;
    const unsigned advance = static_cast<unsigned>(std::clamp<long>(face->glyph->advance.x, 0, 0xFFFF));
    glyf.insert(glyf.end(), bytes.begin(), bytes.end());
    while (glyf.size() % 4) glyf.push_back(0);
    Put32(loca, static_cast<std::uint32_t>(glyf.size()));
    Put16(hmtx, advance);
    // The left side bearing is the outline's least x: a TrueType scaler
    // places the outline by it, and one of 0 would move every glyph left
    // by its own bearing.
    Put16(hmtx, static_cast<std::uint32_t>(box[0]) & 0xFFFF);
    maxAdvance = std::max(maxAdvance, advance);
    maxPoints = std::max(maxPoints, points);
    maxContours = std::max(maxContours, b.contours.size());
    for (int k = 0; k < 2; ++k) fontBox[k] = std::min(fontBox[k], box[k]);
    for (int k = 2; k < 4; ++k) fontBox[k] = std::max(fontBox[k], box[k]);
    known->second = static_cast<unsigned>(count);
    slotGlyph[slot] = static_cast<unsigned>(count++);
  }
  if (fontBox[0] > fontBox[2]) std::fill(fontBox, fontBox + 4, 0);
  const std::uint32_t em = face->units_per_EM;
  std::map<std::uint32_t, std::vector<std::uint8_t>> t;
  std::vector<std::uint8_t>& head = t[Tag("head")];
  Put32(head, 0x00010000);
  Put32(head, 0x00010000);
  Put32(head, 0);           // checksum adjustment
  Put32(head, 0x5F0F3CF5);  // magic
  Put16(head, 0x000B);
  Put16(head, em);
  for (int i = 0; i < 4; ++i) Put32(head, 0);  // created, modified
  for (int v : fontBox) Put16(head, static_cast<std::uint32_t>(v) & 0xFFFF);
  Put16(head, 0);  // macStyle
  Put16(head, 8);  // lowestRecPPEM
  Put16(head, 2);
  Put16(head, 1);  // long loca
  Put16(head, 0);
  std::vector<std::uint8_t>& hhea = t[Tag("hhea")];
  Put32(hhea, 0x00010000);
  Put16(hhea, static_cast<std::uint32_t>(face->ascender) & 0xFFFF);
  Put16(hhea, static_cast<std::uint32_t>(face->descender) & 0xFFFF);
  Put16(hhea, 0);
  Put16(hhea, maxAdvance);
  for (int i = 0; i < 3; ++i) Put16(hhea, 0);  // min bearings, max extent
  Put16(hhea, 1);                              // caret rise
  for (int i = 0; i < 6; ++i) Put16(hhea, 0);
  Put16(hhea, 0);  // metric data format
  Put16(hhea, static_cast<std::uint32_t>(count));
  std::vector<std::uint8_t>& maxp = t[Tag("maxp")];
  Put32(maxp, 0x00010000);
  Put16(maxp, static_cast<std::uint32_t>(count));
  Put16(maxp, static_cast<std::uint32_t>(maxPoints));
  Put16(maxp, static_cast<std::uint32_t>(maxContours));
  Put16(maxp, 0);
  Put16(maxp, 0);
  Put16(maxp, 2);
  for (int i = 0; i < 8; ++i) Put16(maxp, 0);
  t[Tag("hmtx")] = std::move(hmtx);
  std::vector<bool> blank = BlankGlyphs(loca);
  t[Tag("loca")] = std::move(loca);
  t[Tag("glyf")] = std::move(glyf);
  // A Windows Unicode cmap that maps nothing: text goes by glyph index.
  std::vector<std::uint8_t>& cmap = t[Tag("cmap")];
  Put16(cmap, 0);
  Put16(cmap, 1);
  Put16(cmap, 3);
  Put16(cmap, 1);
  Put32(cmap, 12);
  for (std::uint32_t v : {4u, 24u, 0u, 2u, 2u, 0u, 0u, 0xFFFFu, 0u, 0xFFFFu, 1u, 0u}) Put16(cmap, v);
  std::vector<std::uint8_t>& post = t[Tag("post")];
  Put32(post, 0x00030000);
  for (int i = 0; i < 7; ++i) Put32(post, 0);
  std::vector<std::uint8_t>& os2 = t[Tag("OS/2")];
  Put16(os2, 1);
  Put16(os2, maxAdvance / 2);
  Put16(os2, 400);  // weight
  Put16(os2, 5);    // width
  Put16(os2, 0);    // embedding: installable
  for (int i = 0; i < 10; ++i) Put16(os2, 0);  // sub/superscript, strikeout
  Put16(os2, 0);                               // family class
  for (int i = 0; i < 10; ++i) os2.push_back(0);  // PANOSE
  for (int i = 0; i < 4; ++i) Put32(os2, 0);      // Unicode ranges
  for (char c : std::string("PDFT")) os2.push_back(static_cast<std::uint8_t>(c));
  Put16(os2, 0x40);  // regular
  Put16(os2, 0x20);
  Put16(os2, 0xFFFF);
  Put16(os2, static_cast<std::uint32_t>(face->ascender) & 0xFFFF);
  Put16(os2, static_cast<std::uint32_t>(face->descender) & 0xFFFF);
  Put16(os2, 0);
  Put16(os2, static_cast<std::uint32_t>(std::max<int>(face->ascender, 0)));
  Put16(os2, static_cast<std::uint32_t>(std::max<int>(-face->descender, 0)));
  Put32(os2, 1);  // code page range: Latin 1
  Put32(os2, 0);
  t[Tag("name")] = NameTable(family);
  VmNamedFont out;
  out.glyphs = static_cast<unsigned>(count);
  out.blank = std::move(blank);
  out.slotGlyph = std::move(slotGlyph);
  if (!WriteSfnt(t, out.file)) return std::nullopt;
  return out;
}

}  // namespace
