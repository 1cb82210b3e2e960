// Text in a font the printer holds, drawn with an installed face of the
// same kind, chosen by the words of the font's name: the URW faces the
// printer's sans, serif and monospaced fonts are made from (Nimbus Sans,
// Nimbus Roman, Nimbus Mono PS, which PDF readers also draw those fonts
// with) where fontconfig knows them, else the metric-compatible Liberation
// faces. Codes are Unicode (symbol set 590), Windows Latin 1 (629) or, in
// any other set, Latin-1.
#include "pxl_text.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace pxl {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct StandIn {
  const char* family;
  cairo_font_slant_t slant;
  cairo_font_weight_t weight;
};

bool Has(const std::string& lower, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (lower.find(w) != std::string::npos) return true;
  return false;
}

// Whether fontconfig holds a face of exactly this family.
bool Installed(const char* family) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* found = objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
  const bool any = found != nullptr && found->nfont > 0;
  if (found != nullptr) FcFontSetDestroy(found);
  if (objects != nullptr) FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return any;
}

// The families of the three kinds: the URW ones when all are installed (a
// render mixing the two sets would match neither), else Liberation.
struct Families {
  const char* sans;
  const char* serif;
  const char* mono;
};

const Families& StandInFamilies() {
  static const Families families = [] {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    const bool urw = Installed("Nimbus Sans") && Installed("Nimbus Roman") &&
                     Installed("Nimbus Mono PS");
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    return urw ? Families{"Nimbus Sans", "Nimbus Roman", "Nimbus Mono PS"}
               : Families{"Liberation Sans", "Liberation Serif", "Liberation Mono"};
  }();
  return families;
}

StandIn StandInFor(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const Families& families = StandInFamilies();
  StandIn s{families.sans, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL};
  if (Has(lower, {"courier", "mono", "gothic", "pica", "elite", "line printer"})) {
    s.family = families.mono;
  } else if (Has(lower, {"times", "roman", "serif", "garamond", "bookman", "century", "palat",
                         "omega", "antiqua", "schlbk", "tms"})) {
    s.family = families.serif;
  }
  // Style words: "Bd", "Bold", "It", "Italic", "Ob", "Oblique" (case kept:
  // "It" inside a name is no style).
  auto word = [&](const char* w) { return name.find(w) != std::string::npos; };
  if (word("Bd") || word("Bold") || word("BD")) s.weight = CAIRO_FONT_WEIGHT_BOLD;
  if (word("It") || word("Ob") || word("IT") || word("OB")) s.slant = CAIRO_FONT_SLANT_ITALIC;
  return s;
}

// Windows Latin 1 (symbol set 629, 19U) where it is not Latin-1: codes
// 0x80..0x9F.
constexpr unsigned kLatin1Windows[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// The character of a code in a symbol set.
unsigned CharacterOf(unsigned code, unsigned symbolSet) {
  if (symbolSet == 590) return std::min(code, 0xFFFFu);
  code &= 0xFF;
  if (symbolSet == 629 && code >= 0x80 && code < 0xA0) return kLatin1Windows[code - 0x80];
  return code;
}

// UTF-8 of one code.
std::string Utf8(unsigned code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

}  // namespace

std::string AddResidentGlyphs(const TextRun& run, cairo_t* cr, double& advanceX,
                              double& advanceY) {
  advanceX = advanceY = 0;
  const StandIn face = StandInFor(run.fontName);
  // Fontconfig, which cairo asks for the face, keeps a few blocks for the
  // life of the process; the leak check at exit is not to count them.
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  cairo_select_font_face(cr, face.family, face.slant, face.weight);
  cairo_text_path(cr, "");
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  // Glyph space (y down, one em) to user space at the cursor.
  const double size = run.charSize, th = run.angle * kPi / 180;
  const double c = std::cos(th), s = std::sin(th);
  const double sx = run.scaleX, sy = run.scaleY, hx = run.shearX, hy = run.shearY;
  cairo_matrix_t m;
  cairo_matrix_init(&m, size * (sx * c - sy * s * hy), -size * (sx * s + sy * c * hy),
                    size * (sy * s - sx * c * hx), size * (sx * s * hx + sy * c), 0, 0);
  if (!std::isfinite(m.xx + m.yx + m.xy + m.yy) ||
      std::abs(m.xx * m.yy - m.xy * m.yx) < 1e-12) {
    return "";  // a degenerate size draws nothing
  }
  cairo_set_font_matrix(cr, &m);
  const bool spaced = !run.xSpacing.empty() || !run.ySpacing.empty();
  double x = 0, y = 0;
  for (std::size_t i = 0; i < run.codes.size(); ++i) {
    const std::string text = Utf8(CharacterOf(run.codes[i], run.symbolSet));
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    double ax = 0, ay = 0;
    if (spaced) {
      ax = i < run.xSpacing.size() ? run.xSpacing[i] : 0;
      ay = i < run.ySpacing.size() ? run.ySpacing[i] : 0;
    } else {
      cairo_text_extents_t e;
      cairo_text_extents(cr, text.c_str(), &e);
      ax = e.x_advance;
      ay = e.y_advance;
    }
    x += ax;
    y += ay;
  }
  advanceX = x;
  advanceY = y;
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS ? "" : "the stand-in face cannot be drawn";
}

}  // namespace pxl
