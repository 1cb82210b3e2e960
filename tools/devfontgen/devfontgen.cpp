// Writes the device_fonts section of the M640xe's description: one record a
// resident font, its metrics measured on the installed URW base35 fonts
// (fonts-urw-base35), which share their metrics with the printer's
// resident faces. Widths and kerning pairs (those of printable ASCII
// characters worth 30 units or more) come from each face's Type 1 font with
// its AFM file, indexed by Windows code page 1252 (symbol set 19U);
// vertical metrics, sub- and superscripts and the strike-out from the same
// face's OpenType file; all in 1000 units per em.
//   devfontgen [type1-dir [opentype-dir]] > section.yaml
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Code page 1252's characters 0x80-0x9F (0: none); the rest are Latin 1.
constexpr unsigned kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

unsigned Unicode1252(unsigned code) {
  return code >= 0x80 && code < 0xA0 ? kHigh1252[code - 0x80] : code;
}

struct Face {
  const char* file;     // base name of the .t1/.afm/.otf files
  const char* name;     // face name
  const char* family;   // family name
  const char* xlName;   // PCL XL font name, 16 characters
  const char* display;  // the installed family that shows it on screen
  bool substitutes;     // stands in for the display family by default
  int id;               // font id (written in hexadecimal)
  int pitchFamily;      // family high nibble, pitch low (0 fixed, 1 variable)
  int style;            // 0 upright
};

// Helvetica first: the fax cover sheet uses records 1 and 2.
constexpr Face kFaces[] = {
    {"NimbusSans-Regular", "Helvetica", "Helvetica", "Helvetica       ", "Arial", true, 0x20, 0x21,
     0},
    {"NimbusSans-Bold", "Helvetica Bold", "Helvetica", "Helvetica     Bd", "Arial", false, 0x21,
     0x21, 0},
    {"NimbusSans-Italic", "Helvetica Oblique", "Helvetica", "Helvetica     Ob", "Arial", false,
     0x22, 0x21, 1},
    {"NimbusSans-BoldItalic", "Helvetica Bold Oblique", "Helvetica", "Helvetica   BdOb", "Arial",
     false, 0x23, 0x21, 1},
    {"NimbusMonoPS-Regular", "Courier", "Courier", "Courier         ", "Courier New", true, 0x10,
     0x30, 0},
    {"NimbusMonoPS-Bold", "Courier Bold", "Courier", "Courier       Bd", "Courier New", false, 0x11,
     0x30, 0},
    {"NimbusMonoPS-Italic", "Courier Italic", "Courier", "Courier       It", "Courier New", false,
     0x12, 0x30, 1},
    {"NimbusMonoPS-BoldItalic", "Courier Bold Italic", "Courier", "Courier     BdIt", "Courier New",
     false, 0x13, 0x30, 1},
    {"NimbusRoman-Regular", "Times", "Times", "Times        Rmn", "Times New Roman", true, 0x30,
     0x11, 0},
    {"NimbusRoman-Bold", "Times Bold", "Times", "Times         Bd", "Times New Roman", false, 0x31,
     0x11, 0},
    {"NimbusRoman-Italic", "Times Italic", "Times", "Times         It", "Times New Roman", false,
     0x32, 0x11, 1},
    {"NimbusRoman-BoldItalic", "Times Bold Italic", "Times", "Times       BdIt", "Times New Roman",
     false, 0x33, 0x11, 1},
};

constexpr int kFirst = 32, kLast = 255;
constexpr int kSymbolSet19U = 629;
constexpr int kLastKerned = 126;
constexpr int kKerningFloor = 30;

// A value of the font's units in 1000 units per em.
long Scale(long v, long unitsPerEm) {
  return std::lround(static_cast<double>(v) * 1000.0 / static_cast<double>(unitsPerEm));
}

// Numbers in flow lists, `perLine` to a line.
template <typename T, typename Put>
void FlowList(std::ostringstream& out, const char* key, const std::vector<T>& items, size_t perLine,
              Put put) {
  out << "      " << key << ": [";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out << (i % perLine == 0 ? ",\n        " : ", ");
    put(items[i]);
  }
  out << "]\n";
}

struct Pair {
  int first, second, amount;
};

bool Record(FT_Library lib, const std::string& type1Dir, const std::string& otfDir, const Face& f,
            int recordId, std::ostringstream& out) {
  const std::string t1 = type1Dir + "/" + f.file + ".t1";
  const std::string afm = type1Dir + "/" + f.file + ".afm";
  const std::string otf = otfDir + "/" + f.file + ".otf";
  FT_Face face = nullptr, open = nullptr;
  if (FT_New_Face(lib, t1.c_str(), 0, &face) != 0 || FT_Attach_File(face, afm.c_str()) != 0 ||
      FT_New_Face(lib, otf.c_str(), 0, &open) != 0) {
    std::fprintf(stderr, "devfontgen: cannot read %s (.t1, .afm, .otf)\n", f.file);
    return false;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(open, FT_SFNT_OS2));
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(open, FT_SFNT_HEAD));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(open, FT_SFNT_POST));
  if (os2 == nullptr || head == nullptr || post == nullptr) {
    std::fprintf(stderr, "devfontgen: %s.otf has no OS/2, head or post table\n", f.file);
    return false;
  }
  const long em = open->units_per_EM;
  const long t1em = face->units_per_EM;

  std::vector<int> widths;
  std::vector<FT_UInt> glyphs;
  for (int code = kFirst; code <= kLast; ++code) {
    const unsigned u = Unicode1252(static_cast<unsigned>(code));
    const FT_UInt glyph = u != 0 ? FT_Get_Char_Index(face, u) : 0;
    glyphs.push_back(glyph);
    if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) {
      widths.push_back(0);  // no character at this code
      continue;
    }
    widths.push_back(static_cast<int>(Scale(face->glyph->metrics.horiAdvance, t1em)));
  }
  // The pairs of printable ASCII characters worth kKerningFloor units or
  // more: the printer's tables keep those.
  std::vector<Pair> pairs;
  if (FT_HAS_KERNING(face)) {
    for (int a = 0; a + kFirst <= kLastKerned; ++a) {
      for (int b = 0; b + kFirst <= kLastKerned; ++b) {
        if (glyphs[a] == 0 || glyphs[b] == 0) continue;
        FT_Vector k{};
        if (FT_Get_Kerning(face, glyphs[a], glyphs[b], FT_KERNING_UNSCALED, &k) != 0) continue;
        const int amount = static_cast<int>(Scale(k.x, t1em));
        if (std::abs(amount) >= kKerningFloor) pairs.push_back({a + kFirst, b + kFirst, amount});
      }
    }
  }
  const int maxWidth = *std::max_element(widths.begin(), widths.end());

  char id[16];
  std::snprintf(id, sizeof id, "%X", f.id);
  out << "  - id: " << recordId << "\n";
  out << "    name: " << f.name << "\n";
  out << "    second_name: " << f.display << "\n";
  if (f.substitutes) out << "    substitutes: [" << f.display << "]\n";
  out << "    values: [{string: \"" << f.xlName << "\"}, {word: " << kSymbolSet19U << "}]\n";
  out << "    metrics:\n";
  out << "      face: " << f.name << "\n";
  out << "      family: " << f.family << "\n";
  out << "      id: \"" << id << "\"\n";
  out << "      resolution: [600, 600]\n";
  out << "      ascent: " << Scale(os2->usWinAscent, em) << "\n";
  out << "      descent: " << Scale(os2->usWinDescent, em) << "\n";
  out << "      line_gap: " << std::max(0L, Scale(os2->sTypoLineGap, em)) << "\n";
  if (f.style != 0) out << "      style: " << f.style << "\n";
  out << "      weight: " << os2->usWeightClass << "\n";
  out << "      charset: 0\n";
  out << "      pitch_family: 0x" << std::hex << f.pitchFamily << std::dec << "\n";
  out << "      average_width: " << Scale(os2->xAvgCharWidth, em) << "\n";
  out << "      max_width: " << maxWidth << "\n";
  out << "      first: " << kFirst << "\n";
  out << "      last: " << kLast << "\n";
  out << "      default: " << static_cast<int>('?') << "\n";
  out << "      break: 32\n";
  out << "      lowest_ppem: " << head->Lowest_Rec_PPEM << "\n";
  out << "      cap_height: " << Scale(os2->sCapHeight, em) << "\n";
  out << "      x_height: " << Scale(os2->sxHeight, em) << "\n";
  out << "      strikeout_base: " << 2 * Scale(os2->yStrikeoutPosition, em) << "\n";
  out << "      italic_angle: " << std::lround(post->italicAngle / 65536.0 * 10.0) << "\n";
  out << "      superscript: [" << Scale(os2->ySuperscriptYOffset, em) << ", "
      << Scale(os2->ySuperscriptYSize, em) << "]\n";
  out << "      subscript: [" << Scale(os2->ySubscriptYOffset, em) << ", "
      << Scale(os2->ySubscriptYSize, em) << "]\n";
  out << "      underscore_size: " << Scale(post->underlineThickness, em) << "\n";
  out << "      strikeout_size: " << Scale(os2->yStrikeoutSize, em) << "\n";
  FlowList(out, "widths", widths, 16, [&](int w) { out << w; });
  if (!pairs.empty()) {
    FlowList(out, "kerning", pairs, 7, [&](const Pair& p) {
      out << "[" << p.first << ", " << p.second << ", " << p.amount << "]";
    });
  }
  FT_Done_Face(face);
  FT_Done_Face(open);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string type1Dir = argc > 1 ? argv[1] : "/usr/share/fonts/type1/urw-base35";
  const std::string otfDir = argc > 2 ? argv[2] : "/usr/share/fonts/opentype/urw-base35";
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return 1;
  std::ostringstream out;
  out << "device_fonts:\n";
  out << "  # Written by tools/devfontgen from the URW base35 fonts: the printer's\n";
  out << "  # resident faces with widths and kerning pairs by code page 1252 (symbol\n";
  out << "  # set 19U) in 1000 units per em. Records 1 and 2 are the fax cover fonts.\n";
  int recordId = 1;
  for (const Face& f : kFaces) {
    if (!Record(lib, type1Dir, otfDir, f, recordId++, out)) return 1;
  }
  FT_Done_FreeType(lib);
  std::fputs(out.str().c_str(), stdout);
  return 0;
}
