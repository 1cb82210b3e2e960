// Text drawn by an application through the platform's GDI into the real
// pxlgfx on an installed M640xe: each job read back and checked as pxldump
// checks it, and the fonts, glyphs and text operators it holds compared
// with what the text asked for.
#include "gdi_device.h"
#include "stores/pds.h"
#include "util/utl.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

constexpr WORD kTrueTypeAsBitmaps = 1335;

HFONT Font(const char16_t* face, LONG height, LONG escapement = 0, bool italic = false) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfEscapement = lf.lfOrientation = escapement;
  lf.lfItalic = italic ? 1 : 0;
  for (size_t i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

bool Draw(HDC hdc, int x, int y, const std::u16string& text, UINT options = 0) {
  return ExtTextOutW(hdc, x, y, options, nullptr, reinterpret_cast<LPCWSTR>(text.c_str()),
                     static_cast<UINT>(text.size()), nullptr) != FALSE;
}

Lines Matching(const Lines& lines, const std::string& start) {
  Lines out;
  for (const auto& l : lines)
    if (l.rfind(start, 0) == 0) out.push_back(l);
  return out;
}

// The quoted font name of an operator line.
std::string NameOf(const std::string& line) {
  const size_t a = line.find('"');
  const size_t b = line.find('"', a + 1);
  return a == std::string::npos || b == std::string::npos ? "" : line.substr(a + 1, b - a - 1);
}

class TextDeviceTest : public gditest::DeviceTest {
 protected:
  Lines Print(const gditest::DeviceSettings& s, const std::function<void(HDC)>& draw) {
    HDC hdc = Start(s);
    SetBkMode(hdc, TRANSPARENT);
    draw(hdc);
    return Finish();
  }
};

TEST_F(TextDeviceTest, RunsPrintWithTheirDownloadedFont) {
  struct Case {
    const char* name;
    const char16_t* face;
    LONG escapement;
    bool bitmaps;
    const char* nameHas;  // in the font's name
    const char* angle;
    const char* spacing;  // the Text line's spacing attributes
  } cases[] = {
      {"TrueType upright", u"DejaVu Sans", 0, false, ":OL:", "CharAngle=uint16(0)", "XSpacingData"},
      {"TrueType turned a quarter", u"DejaVu Sans", 900, false, ":OL:", "CharAngle=uint16(90)",
       "YSpacingData"},
      {"TrueType upside down", u"Liberation Serif", 1800, false, ":OL:", "CharAngle=uint16(180)",
       "XSpacingData"},
      {"bitmaps upright", u"DejaVu Sans", 0, true, ":BM:", "CharAngle=uint16(0)", "XSpacingData"},
      {"bitmaps turned: the glyphs carry the angle", u"DejaVu Sans", 900, true, ":005A:",
       "CharAngle=uint16(0)", "YSpacingData"},
  };
  const std::u16string text = u"Vorn prints";
  const std::set<char16_t> distinct(text.begin(), text.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gditest::DeviceSettings s;
    if (c.bitmaps) s.settings.emplace_back(kTrueTypeAsBitmaps, 1);
    const Lines lines = Print(s, [&](HDC hdc) {
      HFONT f = Font(c.face, -120, c.escapement);
      SelectObject(hdc, f);
      EXPECT_TRUE(Draw(hdc, 1000, 1000, text));
      DeleteObject(f);
    });
    const Lines headers = Matching(lines, "BeginFontHeader");
    ASSERT_EQ(headers.size(), 1u);
    const std::string font = NameOf(headers[0]);
    EXPECT_NE(font.find(c.nameHas), std::string::npos) << font;
    EXPECT_EQ(Matching(lines, "ReadChar").size(), distinct.size());
    const Lines set = Matching(lines, "SetFont");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(NameOf(set[0]), font);
    EXPECT_NE(set[0].find(c.bitmaps ? "SymbolSet=uint16(309)" : "SymbolSet=uint16(590)"),
              std::string::npos);
    ASSERT_EQ(Matching(lines, "SetCharAngle").size(), 1u);
    EXPECT_NE(Matching(lines, "SetCharAngle")[0].find(c.angle), std::string::npos);
    const Lines texts = Matching(lines, "Text ");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(c.spacing), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("TextData=ubyte_array[0,1,2,3,4,5,2,6,3,7,8]"), std::string::npos)
        << texts[0];
    const Lines removed = Matching(lines, "RemoveFont");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(NameOf(removed[0]), font);
  }
}

TEST_F(TextDeviceTest, FontsAndGlyphsGoOncePerPageAndLeaveOldestFirst) {
  const Lines lines = Print({}, [&](HDC hdc) {
    HFONT a = Font(u"DejaVu Sans", -100);
    HFONT b = Font(u"Liberation Serif", -100);
    SelectObject(hdc, a);
    EXPECT_TRUE(Draw(hdc, 500, 500, u"abc"));
    SelectObject(hdc, b);
    EXPECT_TRUE(Draw(hdc, 500, 700, u"abc"));
    SelectObject(hdc, a);
    EXPECT_TRUE(Draw(hdc, 500, 900, u"cad"));
    DeleteObject(a);
    DeleteObject(b);
  });
  const Lines headers = Matching(lines, "BeginFontHeader");
  ASSERT_EQ(headers.size(), 2u);
  // a, b, c of the first font, a, b, c of the second, then only d.
  EXPECT_EQ(Matching(lines, "ReadChar").size(), 7u);
  const Lines texts = Matching(lines, "Text ");
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[2].find("TextData=ubyte_array[2,0,3]"), std::string::npos) << texts[2];
  const Lines removed = Matching(lines, "RemoveFont");
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(NameOf(removed[0]), NameOf(headers[1]));
  EXPECT_EQ(NameOf(removed[1]), NameOf(headers[0]));
}

TEST_F(TextDeviceTest, FontFullOfGlyphsStartsAgain) {
  // 1,200 glyphs by index: GDI hands them over in batches; the batch that
  // would take the font past its 1,024 characters restarts it.
  std::u16string glyphs;
  for (char16_t g = 3; g < 3 + 1200; ++g) glyphs.push_back(g);
  const Lines lines = Print({}, [&](HDC hdc) {
    HFONT f = Font(u"DejaVu Sans", -40);
    SelectObject(hdc, f);
    EXPECT_TRUE(Draw(hdc, 200, 200, glyphs, ETO_GLYPH_INDEX));
    DeleteObject(f);
  });
  const Lines headers = Matching(lines, "BeginFontHeader");
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(NameOf(headers[0]), NameOf(headers[1]));
  EXPECT_EQ(Matching(lines, "RemoveFont").size(), 2u);
  // Each glyph once in a slot of the font; the parts of composite glyphs
  // go with them under code 0xFFFF.
  size_t slots = 0;
  for (const auto& l : Matching(lines, "ReadChar")) {
    const size_t at = l.find("CharCode=uint16(");
    ASSERT_NE(at, std::string::npos);
    const int code = std::stoi(l.substr(at + 16));
    if (code == 0xFFFF) continue;
    ++slots;
    EXPECT_LT(code, 1024) << l;
  }
  EXPECT_EQ(slots, 1200u);
}

TEST_F(TextDeviceTest, TinyAndHugeSizesPrintWithoutAFault) {
  struct Case {
    const char* name;
    LONG height;
    bool bitmaps;
    size_t texts;  // Text operators sent
  } cases[] = {
      {"an em of one pixel, outlines", -1, false, 1},
      {"an em of one pixel, bitmaps", -1, true, 1},
      {"an em of 30,000 pixels, outlines", -30000, false, 1},
      {"an em of 3,000 pixels, bitmaps", -3000, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gditest::DeviceSettings s;
    if (c.bitmaps) s.settings.emplace_back(kTrueTypeAsBitmaps, 1);
    const Lines lines = Print(s, [&](HDC hdc) {
      HFONT f = Font(u"DejaVu Sans", c.height);
      SelectObject(hdc, f);
      EXPECT_TRUE(Draw(hdc, 100, 3000, u"il"));
      DeleteObject(f);
    });
    EXPECT_EQ(Matching(lines, "Text ").size(), c.texts);
  }
}

// The resident-font road: a TrueType font the substitution table (or the
// scores) maps to a resident font prints with the resident font's name,
// symbol set and the characters as codes; a character it lacks makes the
// whole run download; a device font GDI chose by its face name prints
// with its resident font (the table names no TrueType "Helvetica"). The
// table is the model's default, keyed by the names documents ask for:
// "Arial" is realised by its metric-compatible alias and still goes by
// "Arial", its italic face by "Arial Italic", which the table lacks.
TEST_F(TextDeviceTest, ResidentFontsPrintTheirOwnNameAndCharacters) {
  constexpr WORD kTrueTypeOption = 17, kTrueTypeHandling = 292;
  {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(gditest::kDevicePrinter, &printer, nullptr));
    LPWSTR table = pds_LoadFontSubTable(printer);
    ClosePrinter(printer);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(utl_FindPairValue(table, u"Arial"), nullptr);
    EXPECT_EQ(std::u16string(utl_FindPairValue(table, u"Arial")), u"Helvetica");
    GlobalFree(table);
  }
  struct Case {
    const char* name;
    const char16_t* face;
    bool italic;
    LONG option, handling;
    std::u16string text;
    const char* resident;  // the resident font printed with (else downloaded)
  } cases[] = {
      {"the table maps the face", u"Arial", false, DMTT_SUBDEV, 2, u"Vorn 10\u20AC",
       "Helvetica       "},
      {"another face the table maps", u"Times New Roman", false, DMTT_SUBDEV, 2, u"Vorn",
       "Times        Rmn"},
      {"a character the resident font lacks", u"Arial", false, DMTT_SUBDEV, 2, u"Vorn \u2603",
       nullptr},
      {"a face the table lacks, table only", u"DejaVu Sans", false, DMTT_SUBDEV, 2, u"Vorn",
       nullptr},
      {"a face the table lacks, scored", u"DejaVu Sans", false, DMTT_SUBDEV, 0, u"Vorn",
       "Helvetica       "},
      {"an italic face the table lacks", u"Arial", true, DMTT_SUBDEV, 2, u"Vorn", nullptr},
      {"an italic face, scored", u"Arial", true, DMTT_SUBDEV, 0, u"Vorn", "Helvetica     Ob"},
      {"download asked", u"Arial", false, DMTT_DOWNLOAD, 1, u"Vorn", nullptr},
      {"a device font by face name", u"Helvetica", false, DMTT_SUBDEV, 2, u"Vorn",
       "Helvetica       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gditest::DeviceSettings s;
    s.settings = {{kTrueTypeOption, c.option}, {kTrueTypeHandling, c.handling}};
    const Lines lines = Print(s, [&](HDC hdc) {
      HFONT f = Font(c.face, -100, 0, c.italic);
      SelectObject(hdc, f);
      EXPECT_TRUE(Draw(hdc, 500, 500, c.text));
      DeleteObject(f);
    });
    const Lines set = Matching(lines, "SetFont");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(Matching(lines, "BeginFontHeader").empty(), c.resident != nullptr);
    const Lines texts = Matching(lines, "Text ");
    ASSERT_EQ(texts.size(), 1u);
    if (c.resident == nullptr) continue;
    EXPECT_EQ(NameOf(set[0]), c.resident) << set[0];
    // Codes in the font's symbol set: Unicode (590), else Windows Latin 1.
    const bool unicode = set[0].find("SymbolSet=uint16(590)") != std::string::npos;
    std::string codes;
    for (char16_t ch : c.text) {
      const unsigned code = ch == u'\u20AC' && !unicode ? 0x80 : ch;
      codes += (codes.empty() ? "" : ",") + std::to_string(code);
    }
    // pxldump shows codes that are all printable bytes as their text.
    const std::string ascii(c.text.begin(), c.text.end());
    const bool printable = std::all_of(c.text.begin(), c.text.end(),
                                       [](char16_t ch) { return ch >= 0x20 && ch < 0x7F; });
    EXPECT_NE(texts[0].find(printable ? "\"" + ascii + "\"" : "[" + codes + "]"),
              std::string::npos)
        << texts[0];
  }
}

}  // namespace
