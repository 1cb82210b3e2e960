// Fonts measured on real outlines and text recorded on a printer context:
// sizes that follow the logical font and the mapping, DrawTextW's layout,
// and what the record holds.
#include "gdi_recording.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_charset.h>
#include <platform/win/gdi_text.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Holds one context on the recording printer for the whole test and keeps the fonts it creates
// until the end, so a test can change fonts freely without tracking handles.
class GdiTextTest : public vorn::testing::GdiRecordingTest {
 protected:
  void SetUp() override {
    // The base class has to run first, since it installs the printer that Open() needs.
    GdiRecordingTest::SetUp();
    hdc_ = Open();
    ASSERT_NE(hdc_, nullptr);
  }
  void TearDown() override {
    for (HFONT font : fonts_) DeleteObject(font);
    DeleteDC(hdc_);
    GdiRecordingTest::TearDown();
  }

  // Selects a new font of the given height, width, weight and pitch.
  void Use(LONG height, LONG width = 0, LONG weight = FW_NORMAL,
           BYTE pitch = VARIABLE_PITCH | FF_SWISS, BYTE italic = 0,
           const std::u16string& face = u"Arial") {
    // Zeroing the structure also ends the face name, because the copy below brings no terminator;
    // a face must therefore stay under LF_FACESIZE, 32 characters.
    LOGFONTW log{};
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfWeight = weight;
    log.lfPitchAndFamily = pitch;
    log.lfItalic = italic;
    std::copy(face.begin(), face.end(), log.lfFaceName);
    HFONT font = CreateFontIndirectW(&log);
    ASSERT_NE(font, nullptr);
    fonts_.push_back(font);
    SelectObject(hdc_, font);
  }
  SIZE Extent(const std::u16string& text) {
    // Starts at -1 so that a call that leaves the size untouched cannot pass for a width of 0,
    // which is the right answer for empty text.
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32W(hdc_, text.c_str(), static_cast<int>(text.size()), &size));
    return size;
  }
  TEXTMETRICW Metrics() {
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(hdc_, &tm));
    return tm;
  }

  HDC hdc_ = nullptr;
  std::vector<HFONT> fonts_;
};

TEST_F(GdiTextTest, SizesFollowTheLogicalFont) {
  // A large em keeps rounding to whole pixels small beside the widths compared below.
  Use(-100);
  const TEXTMETRICW tm = Metrics();
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 100) << "a negative height is the em";
  EXPECT_GT(tm.tmAscent, 3 * tm.tmDescent);
  const LONG sans = Extent(u"Sample").cx;
  EXPECT_GT(Extent(u"WWWW").cx, 2 * Extent(u"iiii").cx) << "proportional outlines";
  EXPECT_EQ(Extent(u"Sample").cy, tm.tmHeight);
  EXPECT_EQ(Extent(u"").cx, 0);

  // A positive height is the cell: the same font again.
  Use(tm.tmHeight);
  EXPECT_NEAR(Extent(u"Sample").cx, sans, 2);
  // Twice the height, twice the width; a given average width stretches.
  Use(-200);
  EXPECT_NEAR(Extent(u"Sample").cx, 2 * sans, 2);
  Use(-100, 2 * tm.tmAveCharWidth);  // the average is rounded: within 1%
  EXPECT_NEAR(Extent(u"Sample").cx, 2 * sans, 2 * sans / 100);
  EXPECT_EQ(Metrics().tmHeight, tm.tmHeight) << "the width leaves the height alone";

  Use(-100, 0, FW_BOLD);
  EXPECT_GT(Extent(u"Sample").cx, sans);
  EXPECT_EQ(Metrics().tmWeight, FW_BOLD);
  // A face the machine lacks takes a family of its pitch and kind.
  Use(-100, 0, FW_NORMAL, FIXED_PITCH | FF_MODERN, 0, u"No Such Face");
  EXPECT_EQ(Extent(u"WWWW").cx, Extent(u"iiii").cx) << "fixed pitch";
  EXPECT_EQ(Metrics().tmPitchAndFamily & 1, 0) << "the bit reads 'variable pitch'";
  Use(-100, 0, FW_NORMAL, VARIABLE_PITCH | FF_ROMAN, TRUE, u"No Such Face");
  EXPECT_EQ(Metrics().tmItalic, 1);
  EXPECT_NE(Extent(u"Sample").cx, sans) << "a serif face of its own";
}

TEST_F(GdiTextTest, LogicalUnitsGoThroughTheMapping) {
  Use(-50);
  const SIZE plain = Extent(u"Scaled text");
  // Recorded before the mapping changes, as the reference for the second output.
  ASSERT_TRUE(TextOutW(hdc_, 10, 20, u"Scaled text", 11));

  // Two device pixels per logical unit: the same logical sizes, the text
  // twice as large on the device and its origin mapped.
  SetMapMode(hdc_, MM_ANISOTROPIC);
  // One window unit becomes two viewport units, so a logical point (x, y) lands on the device at
  // (2x + 5, 2y + 7) once the origin below is set.
  SetWindowExtEx(hdc_, 1, 1, nullptr);
  SetViewportExtEx(hdc_, 2, 2, nullptr);
  SetViewportOrgEx(hdc_, 5, 7, nullptr);
  const SIZE mapped = Extent(u"Scaled text");
  EXPECT_NEAR(mapped.cx, plain.cx, 1);
  EXPECT_NEAR(mapped.cy, plain.cy, 1);
  ASSERT_TRUE(TextOutW(hdc_, 10, 20, u"Scaled text", 11));

  const auto outputs = ctl::TextOutputs();
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[0].origin.x, 10);
  EXPECT_EQ(outputs[0].origin.y, 20);
  // The record holds device positions: 2·10 + 5 = 25 and, for y, 2·20 + 7 = 47.
  EXPECT_EQ(outputs[1].origin.x, 25);
  EXPECT_EQ(outputs[1].origin.y, 47);
  EXPECT_EQ(outputs[1].font.lfHeight, -50) << "the record keeps the logical font";
}

TEST_F(GdiTextTest, OutputsAreRecordedWithColourAlignmentAndAdvances) {
  Use(-40);
  SetTextColor(hdc_, RGB(200, 0, 0));
  SetBkMode(hdc_, TRANSPARENT);
  // The call returns the previous alignment, which for a new context is the default, left and top.
  EXPECT_EQ(SetTextAlign(hdc_, TA_BASELINE | TA_CENTER), UINT(TA_LEFT | TA_TOP));
  ASSERT_TRUE(TextOutW(hdc_, 100, 200, u"Mark", 4));
  // One advance for each character, taken instead of the font's own widths; the record must give
  // the three back unchanged.
  const INT dx[3] = {10, 20, 30};
  ASSERT_TRUE(ExtTextOutW(hdc_, 1, 2, ETO_CLIPPED, nullptr, u"abc", 3, dx));

  // With TA_UPDATECP the text starts at the current position and moves it.
  SetTextAlign(hdc_, TA_UPDATECP);
  // From here the current position decides where text goes, and the coordinates passed to TextOutW
  // are ignored.
  MoveToEx(hdc_, 50, 60, nullptr);
  ASSERT_TRUE(TextOutW(hdc_, 0, 0, u"ab", 2));
  ASSERT_TRUE(TextOutW(hdc_, 0, 0, u"cd", 2));

  const auto outputs = ctl::TextOutputs();
  ASSERT_EQ(outputs.size(), 4u);
  EXPECT_EQ(outputs[0].text, u"Mark");
  EXPECT_EQ(outputs[0].color, RGB(200, 0, 0));
  EXPECT_EQ(outputs[0].background_mode, TRANSPARENT);
  EXPECT_EQ(outputs[0].align, UINT(TA_BASELINE | TA_CENTER));
  EXPECT_EQ(outputs[0].dc, hdc_);
  EXPECT_EQ(outputs[1].advances, (std::vector<INT>{10, 20, 30}));
  EXPECT_EQ(outputs[1].options, UINT(ETO_CLIPPED));
  EXPECT_EQ(outputs[2].origin.x, 50);
  // The first string moved the position by its own width, so the second starts right after it, on
  // the same y.
  EXPECT_EQ(outputs[3].origin.x, 50 + Extent(u"ab").cx);
  EXPECT_EQ(outputs[3].origin.y, 60);

  ctl::ClearTextOutputs();
  EXPECT_TRUE(ctl::TextOutputs().empty());
}

TEST_F(GdiTextTest, DrawTextLaysOutLines) {
  Use(-30);
  // No external leading is added, so a layout of n lines is expected to be exactly n times this
  // height.
  const LONG line = Metrics().tmHeight;
  const LONG save = Extent(u"Save").cx;
  struct Case {
    const char* name;
    std::u16string text;
    UINT format;
    LONG width;  // -1: the box's own width is kept
    LONG lines;
  } cases[] = {
      {"one line", u"Save", 0, save, 1},
      {"a prefix is not drawn", u"&Save", 0, save, 1},
      {"a prefix taken as text", u"&Save", DT_NOPREFIX, Extent(u"&Save").cx, 1},
      {"line feeds", u"Save\r\nSave\nSave", 0, save, 3},
      {"one line whatever it holds", u"Save\nSave", DT_SINGLELINE, Extent(u"SaveSave").cx, 1},
      {"words broken to the box", u"Save Save Save", DT_WORDBREAK, -1, 3},
      {"empty text is one empty line", u"", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The box is one and a half words wide: one "Save" fits and two do not, which is why the
    // word-break case gives three lines. It starts with no height, and measuring sets the bottom.
    RECT box{10, 20, 10 + save + save / 2, 20};
    const int height =
        DrawTextW(hdc_, c.text.c_str(), -1, &box, c.format | DT_CALCRECT | DT_NOCLIP);
    EXPECT_EQ(height, c.lines * line);
    EXPECT_EQ(box.bottom, 20 + c.lines * line);
    // Broken text keeps the width of the box it was given; in the other cases the right side moves
    // to the end of the longest line.
    EXPECT_EQ(box.right, 10 + (c.width < 0 ? save + save / 2 : c.width));
  }
  EXPECT_TRUE(ctl::TextOutputs().empty()) << "measuring draws nothing";

  // Drawn: centred in the box, one record per line.
  RECT box{0, 0, 1000, 3 * line};
  EXPECT_EQ(DrawTextW(hdc_, u"Save\nSave", -1, &box, DT_CENTER), 2 * line);
  RECT single{0, 0, 1000, 3 * line};
  // DT_VCENTER works only together with DT_SINGLELINE. In a box three lines high the line starts
  // at (3 - 1) / 2 = 1 line from the top.
  EXPECT_EQ(DrawTextW(hdc_, u"Save", -1, &single, DT_SINGLELINE | DT_VCENTER | DT_RIGHT), line);
  const auto outputs = ctl::TextOutputs();
  ASSERT_EQ(outputs.size(), 3u);
  EXPECT_EQ(outputs[0].origin.x, (1000 - save) / 2);
  EXPECT_EQ(outputs[1].origin.y, line);
  EXPECT_EQ(outputs[2].origin.x, 1000 - save);
  EXPECT_EQ(outputs[2].origin.y, line);
}

// Small dialog text drawn on the screen keeps every letter: a stem thinner
// than a pixel that falls between two pixel centres still inks the pixel it
// covers most ("Apply" once lost its "l", "Mirrored" its "i").
TEST_F(GdiTextTest, ThinStemsOfSmallTextKeepTheirInk) {
  // Reads real pixels, so it draws on a memory bitmap of its own and leaves the fixture's printer
  // context alone.
  HDC memory = CreateCompatibleDC(nullptr);
  ASSERT_NE(memory, nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 200;
  // A negative height stores the top row first. With 32 bits per pixel rows need no padding, so
  // pixel (x, y) is simply element y * 200 + x.
  info.bmiHeader.biHeight = -20;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
  LOGFONTW log{};
  log.lfHeight = -11;
  const std::u16string face = u"MS Shell Dlg";
  std::copy(face.begin(), face.end(), log.lfFaceName);
  HFONT font = CreateFontIndirectW(&log);
  HGDIOBJ old_font = SelectObject(memory, font);
  // The memory belongs to the bitmap and must not be read once that is deleted.
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (const std::u16string word : {u"Apply", u"Mirrored", u"Hard Disk", u"Adjustment",
                                    u"Font Substitution", u"illicit"}) {
    SCOPED_TRACE(std::string(word.begin(), word.end()));
    // Back to white before each word, or ink of the previous one would be credited to a letter
    // that left none.
    std::fill_n(static_cast<std::uint32_t*>(bits), 200 * 20, 0x00FFFFFFu);
    ASSERT_TRUE(TextOutW(memory, 2, 2, word.c_str(), static_cast<int>(word.size())));
    for (size_t i = 0; i < word.size(); ++i) {
      if (word[i] == u' ') continue;
      SIZE before{}, after{};
      // The widths of the text up to and including letter i bound its columns: with extents 12 and
      // 15 and the text starting at x = 2, columns 14 to 16 are searched for a pixel under half
      // brightness.
      GetTextExtentPoint32W(memory, word.c_str(), static_cast<int>(i), &before);
      GetTextExtentPoint32W(memory, word.c_str(), static_cast<int>(i + 1), &after);
      int ink = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 2 + before.cx; x < 2 + after.cx && x < 200; ++x)
          if ((pixels[y * 200 + x] & 0xFF) < 0x80) ++ink;
      EXPECT_GT(ink, 0) << "letter " << i << " left no ink";
    }
  }
  // The old objects go back first, because a bitmap still selected into a context cannot be
  // deleted.
  SelectObject(memory, old_font);
  SelectObject(memory, old_bitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

TEST_F(GdiTextTest, FontObjectsAndBadCalls) {
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
  Use(-12, 0, FW_BOLD);
  LOGFONTW back{};
  EXPECT_EQ(GetObjectW(fonts_.back(), sizeof back, &back), int(sizeof(LOGFONTW)));
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(std::u16string(back.lfFaceName), u"Arial");
  // Without a buffer the call reports how many bytes it would need.
  EXPECT_EQ(GetObjectW(fonts_.back(), 0, nullptr), int(sizeof(LOGFONTW)));
  EXPECT_EQ(GetObjectType(fonts_.back()), DWORD(OBJ_FONT));

  SIZE size{};
  EXPECT_FALSE(GetTextExtentPoint32W(nullptr, u"a", 1, &size));
  EXPECT_FALSE(GetTextExtentPoint32W(hdc_, u"a", -1, &size));
  EXPECT_FALSE(TextOutW(hdc_, 0, 0, nullptr, 3));
  EXPECT_EQ(DrawTextW(hdc_, u"a", 1, nullptr, 0), 0);
  EXPECT_EQ(GetTextAlign(nullptr), UINT(GDI_ERROR));
  // The refused calls above must not leave a record behind.
  EXPECT_TRUE(ctl::TextOutputs().empty());

  // The stock system font measures too.
  SelectObject(hdc_, GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(Metrics().tmHeight, 16);
}

}  // namespace

namespace {

// When the source is a character set or a code page, TranslateCharsetInfo takes the number itself
// in its pointer argument; the pointer made here is never meant to be followed.
DWORD* Source(std::uintptr_t value) { return reinterpret_cast<DWORD*>(value); }

TEST(CharsetInfo, CharacterSetsAndCodePagesTranslateBothWays) {
  const struct {
    UINT charset, codePage;
  } cases[] = {{ANSI_CHARSET, 1252}, {SHIFTJIS_CHARSET, 932}, {HANGUL_CHARSET, 949},
               {GB2312_CHARSET, 936}, {CHINESEBIG5_CHARSET, 950}, {EASTEUROPE_CHARSET, 1250},
               {SYMBOL_CHARSET, 42}};
  for (const auto& c : cases) {
    CHARSETINFO info{};
    ASSERT_TRUE(TranslateCharsetInfo(Source(c.charset), &info, TCI_SRCCHARSET)) << c.charset;
    EXPECT_EQ(info.ciACP, c.codePage);
    CHARSETINFO back{};
    ASSERT_TRUE(TranslateCharsetInfo(Source(c.codePage), &back, TCI_SRCCODEPAGE)) << c.codePage;
    EXPECT_EQ(back.ciCharset, c.charset);
    // The font signature's code-page bit leads back to the same set.
    CHARSETINFO bySignature{};
    // This form takes a real pointer, to the code-page bits the first translation filled in.
    ASSERT_TRUE(TranslateCharsetInfo(info.fs.fsCsb, &bySignature, TCI_SRCFONTSIG));
    EXPECT_EQ(bySignature.ciCharset, c.charset);
  }
  CHARSETINFO info{};
  // The default and OEM sets depend on the system and name no code page of their own, so they are
  // refused, as are code page 437 and a missing destination.
  EXPECT_FALSE(TranslateCharsetInfo(Source(DEFAULT_CHARSET), &info, TCI_SRCCHARSET));
  EXPECT_FALSE(TranslateCharsetInfo(Source(OEM_CHARSET), &info, TCI_SRCCHARSET));
  EXPECT_FALSE(TranslateCharsetInfo(Source(437), &info, TCI_SRCCODEPAGE));
  EXPECT_FALSE(TranslateCharsetInfo(Source(ANSI_CHARSET), nullptr, TCI_SRCCHARSET));
}

}  // namespace
