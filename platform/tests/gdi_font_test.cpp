// The font table and what applications ask of it: enumeration of the
// installed faces, face names, widths, kerning pairs, font file bytes,
// fonts from memory; the engine's glyph sets, resources and conversions;
// glyphs turned by the world transform on memory bitmaps.
#include "gdi_canvas.h"

#include <platform/control.h>
#include <platform/win/gdi_text.h>

#include <gmock/gmock.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using ::testing::Contains;
using ::testing::Not;

// Holds copies of the strings, because the structures handed to an enumeration callback need not
// outlive the call.
struct Enumerated {
  std::u16string face, full, style, script;
  BYTE charset;
  DWORD type;
  LONG weight;
};

// Reads past the LOGFONTW it is given: the logical font is the first member of ENUMLOGFONTEXW, so
// the same pointer reaches the full name, style and script. `lparam` must carry a vector of
// Enumerated; returning 1 keeps the enumeration going.
int CALLBACK Collect(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lparam) {
  const auto* elf = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
  auto* list = reinterpret_cast<std::vector<Enumerated>*>(lparam);
  list->push_back({font->lfFaceName, elf->elfFullName, elf->elfStyle, elf->elfScript,
                   font->lfCharSet, type, font->lfWeight});
  return 1;
}

// Counts its calls through `lparam`, so a test can tell whether the enumeration went on after the
// 0.
int CALLBACK StopAtOnce(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM lparam) {
  ++*reinterpret_cast<int*>(lparam);
  return 0;
}

// Draws on a 400 x 300 canvas of 32 bits a pixel. Ink and Clear have these sizes written out, so a
// change of the canvas in SetUp must be made there too.
class GdiFontTest : public vorn::testing::GdiCanvasTest {
 protected:
  void SetUp() override {
    GdiCanvasTest::SetUp();
    dc_ = Canvas(400, 300, 32, &pixels_);
  }
  // A negative height asks for an em height, a positive one for a cell height. The zeroed LOGFONTW
  // supplies the terminator after the copied name, so `face` must be shorter than LF_FACESIZE. The
  // escapement is in tenths of a degree.
  void Select(const std::u16string& face, LONG height, LONG weight = FW_NORMAL,
              LONG escapement = 0) {
    LOGFONTW log{};
    log.lfHeight = height;
    log.lfWeight = weight;
    log.lfEscapement = escapement;
    std::copy(face.begin(), face.end(), log.lfFaceName);
    Use(dc_, CreateFontIndirectW(&log));
  }
  // The name the selected font answers to, which can differ from the one given to Select.
  std::u16string Face() {
    WCHAR name[LF_FACESIZE] = {};
    EXPECT_GT(GetTextFaceW(dc_, LF_FACESIZE, name), 0);
    return name;
  }
  // An empty `face` asks for every family and DEFAULT_CHARSET for every character set. The
  // expected 1 is what Collect last returned; it is also expected when nothing matches and the
  // list stays empty.
  std::vector<Enumerated> Enumerate(const std::u16string& face, BYTE charset) {
    std::vector<Enumerated> list;
    LOGFONTW log{};
    log.lfCharSet = charset;
    std::copy(face.begin(), face.end(), log.lfFaceName);
    EXPECT_EQ(EnumFontFamiliesExW(dc_, &log, Collect, reinterpret_cast<LPARAM>(&list), 0), 1);
    return list;
  }
  // The box of the pixels that are not black.
  RECT Ink() {
    // Starts inside out, so the first lit pixel sets all four sides; right and bottom are
    // exclusive. A single pixel at (20, 30) gives {20, 30, 21, 31}, and a blank canvas leaves
    // right and bottom at -1.
    RECT box{400, 300, -1, -1};
    // The mask in the test below drops the top byte of each pixel, which is no part of its colour.
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        if ((reinterpret_cast<const DWORD*>(pixels_)[y * 400 + x] & 0xFFFFFF) != 0)
          box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                 std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
    return box;
  }
  // Zero bytes are black, which Ink counts as empty.
  void Clear() { std::memset(pixels_, 0, 400 * 300 * 4); }

  HDC dc_ = nullptr;
  // The canvas's own pixel memory, filled in by SetUp; Ink reads it directly instead of calling
  // GetPixel.
  BYTE* pixels_ = nullptr;
};

TEST_F(GdiFontTest, EnumerationListsTheInstalledFaces) {
  // Every family once per character set it covers, as TrueType faces.
  const auto all = Enumerate(u"", DEFAULT_CHARSET);
  // Keyed by family and character set together: a family may come back with another set, but
  // emplace reports false when the same pair comes twice.
  std::set<std::pair<std::u16string, BYTE>> seen;
  for (const auto& e : all) {
    EXPECT_TRUE(seen.emplace(e.face, e.charset).second) << "once per family and set";
    EXPECT_EQ(e.type, DWORD(TRUETYPE_FONTTYPE));
  }
  // The message narrows just the first three characters of the name, so a family added here needs
  // at least three.
  for (const char16_t* family : {u"DejaVu Sans", u"Liberation Sans", u"Nimbus Roman", u"C059"})
    EXPECT_TRUE(seen.count({family, ANSI_CHARSET})) << std::string(family, family + 3);
  EXPECT_TRUE(seen.count({u"Liberation Sans", RUSSIAN_CHARSET})) << "a second set of the family";

  // A named family: each of its faces, with full names and styles.
  auto faces = Enumerate(u"liberation sans", ANSI_CHARSET);
  std::set<std::u16string> full;
  for (const auto& e : faces) {
    full.insert(e.full);
    EXPECT_EQ(e.script, u"Western");
    // The family was asked for in lower case: matching ignores case, and the answer carries the
    // font's own spelling.
    EXPECT_EQ(e.face, u"Liberation Sans");
  }
  EXPECT_EQ(full,
            (std::set<std::u16string>{u"Liberation Sans", u"Liberation Sans Bold",
                                      u"Liberation Sans Italic", u"Liberation Sans Bold Italic"}));
  faces = Enumerate(u"Liberation Sans", RUSSIAN_CHARSET);
  ASSERT_FALSE(faces.empty());
  // The script name follows the character set asked for, not the face: the same family said
  // Western above.
  EXPECT_EQ(faces[0].script, u"Cyrillic");
  EXPECT_TRUE(Enumerate(u"No Such Family", DEFAULT_CHARSET).empty());

  // EnumFontFamiliesW: one call a family, or a call per face of one.
  std::vector<Enumerated> families;
  EXPECT_EQ(EnumFontFamiliesW(dc_, nullptr, Collect, reinterpret_cast<LPARAM>(&families)), 1);
  std::set<std::u16string> names;
  // A null family name gives one call a family, so a second insertion of a name would fail.
  for (const auto& e : families) EXPECT_TRUE(names.insert(e.face).second);
  std::vector<Enumerated> serif;
  EnumFontFamiliesW(dc_, u"Liberation Serif", Collect, reinterpret_cast<LPARAM>(&serif));
  // The count is exact, so a face reported twice fails as surely as one left out.
  EXPECT_EQ(serif.size(), 4u);

  // The callback's 0 ends it, and is the answer.
  int calls = 0;
  // With no name and the default set every installed face matches, so a single call can only mean
  // that the 0 stopped it.
  LOGFONTW any{};
  any.lfCharSet = DEFAULT_CHARSET;
  EXPECT_EQ(EnumFontFamiliesExW(dc_, &any, StopAtOnce, reinterpret_cast<LPARAM>(&calls), 0), 0);
  EXPECT_EQ(calls, 1);
  // Without a context the answer is 0 and the callback must not run: Collect would write through
  // the null `lparam`.
  EXPECT_EQ(EnumFontFamiliesExW(nullptr, &any, Collect, 0, 0), 0);
}

struct Listed {
  LOGFONTW log;
  NEWTEXTMETRICEXW metrics;
};

// Takes the metrics as the larger NEWTEXTMETRICEXW, whose font signature lies beyond the plain
// TEXTMETRICW and is checked by the test below.
int CALLBACK KeepListed(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD, LPARAM lparam) {
  reinterpret_cast<std::vector<Listed>*>(lparam)->push_back(
      {*font, *reinterpret_cast<const NEWTEXTMETRICEXW*>(metrics)});
  return 1;
}

TEST_F(GdiFontTest, ListedMetricsAreThoseOfTheSelectedFace) {
  // A listing gives each face's metrics without drawing it; selecting the
  // face listed and asking its metrics must give the same, for TrueType
  // and PostScript outlines, fixed and proportional, upright and italic.
  std::vector<Listed> listed;
  for (const char16_t* family : {u"Liberation Sans", u"DejaVu Sans Mono", u"Nimbus Roman", u"C059"})
    EnumFontFamiliesW(dc_, family, KeepListed, reinterpret_cast<LPARAM>(&listed));
  // Guards the loop below, which would pass without checking anything if the listing were empty.
  ASSERT_GE(listed.size(), 13u);
  for (const Listed& l : listed) {
    const std::u16string name = l.log.lfFaceName;
    SCOPED_TRACE(std::string(name.begin(), name.end()) + (l.log.lfItalic ? " italic " : " ") +
                 std::to_string(l.log.lfWeight));
    const TEXTMETRICW& want = l.metrics.ntmTm.tm;
    EXPECT_EQ(l.log.lfHeight, want.tmHeight);
    LOGFONTW log = l.log;
    // Zero height and width ask for the default size, so the equal heights below also show that
    // the listing measured at that size. The other fields stay as listed, to pick out the same
    // face.
    log.lfHeight = 0;
    log.lfWidth = 0;
    Use(dc_, CreateFontIndirectW(&log));
    // Makes sure no substitute was selected; otherwise the metrics of two different faces would be
    // compared.
    EXPECT_EQ(Face(), name);
    TEXTMETRICW got{};
    ASSERT_TRUE(GetTextMetricsW(dc_, &got));
    EXPECT_EQ(got.tmHeight, want.tmHeight);
    EXPECT_EQ(got.tmAscent, want.tmAscent);
    EXPECT_EQ(got.tmInternalLeading, want.tmInternalLeading);
    EXPECT_EQ(got.tmExternalLeading, want.tmExternalLeading);
    EXPECT_EQ(got.tmAveCharWidth, want.tmAveCharWidth);
    EXPECT_EQ(got.tmMaxCharWidth, want.tmMaxCharWidth);
    EXPECT_EQ(got.tmWeight, want.tmWeight);
    EXPECT_EQ(got.tmItalic, want.tmItalic);
    EXPECT_EQ(got.tmFirstChar, want.tmFirstChar);
    EXPECT_EQ(got.tmLastChar, want.tmLastChar);
    EXPECT_GT(want.tmLastChar, want.tmFirstChar);
    EXPECT_EQ(got.tmPitchAndFamily, want.tmPitchAndFamily);
    EXPECT_EQ(got.tmCharSet, want.tmCharSet);
    // The face's ranges: Basic Latin and the Latin 1 code page at least.
    EXPECT_NE(l.metrics.ntmFontSig.fsUsb[0] & 1, 0u);
    EXPECT_NE(l.metrics.ntmFontSig.fsCsb[0] & 1, 0u);
  }
}

TEST_F(GdiFontTest, FaceNamesWidthsKerningAndFileBytes) {
  // A metric-compatible alias answers to the name asked; a face asked by
  // its own name, or found only as a generic preference or the fallback,
  // answers with its own.
  const struct {
    const char16_t* asked;
    // What Face() must return once `asked` is selected.
    const char16_t* face;
  } names[] = {
      {u"Arial", u"Arial"},
      {u"Times New Roman", u"Times New Roman"},
      {u"@Arial", u"@Arial"},
      {u"Liberation Sans", u"Liberation Sans"},
      {u"Verdana", u"DejaVu Sans"},
      {u"No Such Face", u"DejaVu Sans"},
  };
  for (const auto& n : names) {
    Select(n.asked, -20);
    EXPECT_EQ(Face(), n.face) << std::string(n.asked, n.asked + 5);
  }
  Select(u"Liberation Sans", -20);
  // Without a buffer the answer is the length needed, terminator included: 15 characters and 1.
  EXPECT_EQ(GetTextFaceW(dc_, 0, nullptr), 16);
  WCHAR cut[5];
  // The terminator counts here too, so five places hold four letters of the name.
  EXPECT_EQ(GetTextFaceW(dc_, 5, cut), 5);
  EXPECT_EQ(std::u16string(cut), u"Libe");

  Select(u"Arial", -2048);

  // At 2048 units an em, widths are the font's units: A + B + C is the
  // advance the extent adds up.
  ABC abc[3];
  // The range includes both ends, so 'A' to 'C' fills exactly the three entries.
  ASSERT_TRUE(GetCharABCWidthsW(dc_, 'A', 'C', abc));
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32W(dc_, u"ABC", 3, &size));
  // abcB is unsigned while abcA and abcC may be negative; the cast keeps the sum signed. The
  // tolerance of 2 leaves room for rounding.
  EXPECT_NEAR(abc[0].abcA + LONG(abc[0].abcB) + abc[0].abcC + abc[1].abcA + LONG(abc[1].abcB) +
                  abc[1].abcC + abc[2].abcA + LONG(abc[2].abcB) + abc[2].abcC,
              size.cx, 2);
  EXPECT_GT(abc[0].abcB, 0u);
  EXPECT_FALSE(GetCharABCWidthsW(dc_, 'C', 'A', abc));

  // Kerning pairs in logical units: half the size, half the amounts.
  const DWORD count = GetKerningPairsW(dc_, 0, nullptr);
  ASSERT_GT(count, 0u);
  std::vector<KERNINGPAIR> pairs(count);
  ASSERT_EQ(GetKerningPairsW(dc_, count, pairs.data()), count);
  std::map<std::pair<WORD, WORD>, int> big;
  // Keyed by the two characters, so the comparison at half size does not depend on the order of
  // the pairs.
  for (const auto& p : pairs) big[{p.wFirst, p.wSecond}] = p.iKernAmount;
  ASSERT_TRUE(big.count({'A', 'V'}));
  EXPECT_LT((big[{'A', 'V'}]), 0);
  Select(u"Arial", -1024);
  ASSERT_EQ(GetKerningPairsW(dc_, count, pairs.data()), count);
  // Halved amounts are rounded: -113 may become -56 or -57, which doubled is -112 or -114, within
  // the tolerance either way.
  for (const auto& p : pairs) EXPECT_NEAR(p.iKernAmount * 2, (big[{p.wFirst, p.wSecond}]), 2);
  // A buffer smaller than the list gets only as many pairs as it holds.
  EXPECT_EQ(GetKerningPairsW(dc_, 1, pairs.data()), 1u);

  // The file: whole, a table from an offset, and what is not there.
  const DWORD whole = GetFontData(dc_, 0, 0, nullptr, 0);
  // Must come before the vector is sized, since GDI_ERROR is the largest DWORD and not a length.
  ASSERT_NE(whole, GDI_ERROR);
  std::vector<BYTE> file(whole);
  ASSERT_EQ(GetFontData(dc_, 0, 0, file.data(), whole), whole);
  // A table tag has its first letter in the lowest byte, so "head" becomes 0x64616568.
  const DWORD head = 'h' | ('e' << 8) | ('a' << 16) | (DWORD('d') << 24);
  EXPECT_EQ(GetFontData(dc_, head, 0, nullptr, 0), 54u);
  BYTE magic[4];
  // The bytes come as they stand in the file, most significant first, with no swapping to the
  // machine's order.
  ASSERT_EQ(GetFontData(dc_, head, 12, magic, 4), 4u);
  EXPECT_EQ(std::vector<BYTE>(magic, magic + 4), (std::vector<BYTE>{0x5F, 0x0F, 0x3C, 0xF5}));
  // An offset of 55 lies beyond the table's 54 bytes.
  EXPECT_EQ(GetFontData(dc_, head, 55, nullptr, 0), GDI_ERROR);
  EXPECT_EQ(GetFontData(dc_, 'z' | ('z' << 8) | ('z' << 16) | (DWORD('z') << 24), 0, nullptr, 0),
            GDI_ERROR);
  WORD indices[3];
  // The literal is split because 'B' is a hexadecimal digit and would otherwise be read as part of
  // the \xE000 escape.
  EXPECT_EQ(GetGlyphIndicesW(dc_,
                             u"A\xE000"
                             u"B",
                             3, indices, GGI_MARK_NONEXISTING_GLYPHS),
            3u);
  EXPECT_NE(indices[0], 0);
  EXPECT_EQ(indices[1], 0xFFFF);
}

TEST_F(GdiFontTest, FontsFromMemoryAreUsedAndReleased) {
  // A bare CFF font, as a PDF embeds one: the CFF table of an installed
  // OpenType face.
  Select(u"Nimbus Sans", -40);
  // Tags are four characters long, so the name CFF is filled up with a space.
  const DWORD cff_tag = 'C' | ('F' << 8) | ('F' << 16) | (DWORD(' ') << 24);
  const DWORD cff_size = GetFontData(dc_, cff_tag, 0, nullptr, 0);
  ASSERT_NE(cff_size, GDI_ERROR);
  std::vector<BYTE> cff(cff_size);
  ASSERT_EQ(GetFontData(dc_, cff_tag, 0, cff.data(), cff_size), cff_size);
  // Taken before the memory font is added, to show after its removal that the installed face is
  // back.
  const DWORD installed_size = GetFontData(dc_, 0, 0, nullptr, 0);

  DWORD count = 0;
  HANDLE added = AddFontMemResourceEx(cff.data(), cff_size, nullptr, &count);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(count, 1u);
  // Selected anew, so that the face is chosen with the memory font present.
  Select(u"Nimbus Sans", -40);
  EXPECT_EQ(Face(), u"Nimbus Sans");
  // Both faces answer to the same name, so the size of the file data is what tells them apart.
  EXPECT_EQ(GetFontData(dc_, 0, 0, nullptr, 0), cff_size) << "the memory face comes first";
  EXPECT_EQ(GetFontData(dc_, cff_tag, 0, nullptr, 0), GDI_ERROR) << "a bare font has no tables";
  ASSERT_TRUE(TextOutW(dc_, 20, 20, u"Mem", 3));
  // A blank canvas would give -1 here.
  EXPECT_GT(Ink().right, 20) << "drawn";
  // Memory faces are not enumerated.
  std::vector<Enumerated> list;
  EnumFontFamiliesW(dc_, u"Nimbus Sans", Collect, reinterpret_cast<LPARAM>(&list));
  EXPECT_EQ(list.size(), 4u);

  EXPECT_TRUE(RemoveFontMemResourceEx(added));
  // The handle is spent after the first removal.
  EXPECT_FALSE(RemoveFontMemResourceEx(added));
  Select(u"Nimbus Sans", -40);
  EXPECT_EQ(GetFontData(dc_, 0, 0, nullptr, 0), installed_size);

  // A TrueType file from memory, and bytes that are no font.
  Select(u"Liberation Mono", -40);
  std::vector<BYTE> ttf(GetFontData(dc_, 0, 0, nullptr, 0));
  ASSERT_EQ(GetFontData(dc_, 0, 0, ttf.data(), static_cast<DWORD>(ttf.size())), ttf.size());
  added = AddFontMemResourceEx(ttf.data(), static_cast<DWORD>(ttf.size()), nullptr, &count);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(RemoveFontMemResourceEx(added));
  // Data that must be refused. The collection header is 16 bytes long, announces two fonts and
  // places the first at offset 16, exactly where the data ends.
  struct Bad {
    const char* name;
    std::vector<BYTE> bytes;
  } bad[] = {
      {"not a font", std::vector<BYTE>(100, 0x41)},
      {"cut short", std::vector<BYTE>(ttf.begin(), ttf.begin() + 200)},
      {"a collection header alone", {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 16}},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    // Cleared for each case, so that an error left by the one before cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(AddFontMemResourceEx(const_cast<BYTE*>(b.bytes.data()),
                                   static_cast<DWORD>(b.bytes.size()), nullptr, &count),
              nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(AddFontMemResourceEx(nullptr, 10, nullptr, &count), nullptr);
}

TEST_F(GdiFontTest, GlyphsTurnWithTheWorldTransformAndTheEscapement) {
  SetTextColor(dc_, RGB(255, 255, 255));
  // With white text and no background painted, the glyphs alone count as ink.
  SetBkMode(dc_, TRANSPARENT);
  Select(u"DejaVu Sans", -40);
  ASSERT_TRUE(TextOutW(dc_, 150, 150, u"HHHH", 4));
  const RECT upright = Ink();
  // The run must be clearly wider than tall, or the swapped sides checked below would prove no
  // turn.
  EXPECT_GT(upright.right - upright.left, 2 * (upright.bottom - upright.top));

  struct Case {
    const char* name;
    // Maps x to y and y to 300 - x. The text origin (150, 150) stays where it is, while (190,
    // 150), further along the line, goes to (150, 110), straight up.
    XFORM world;
    LONG escapement;
  } cases[] = {
      {"world transform", {0, -1, 1, 0, 0, 300}, 0},
      {"escapement", {1, 0, 0, 1, 0, 0}, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ink of the run before would otherwise widen the box.
    Clear();
    // SetWorldTransform works only in the advanced mode.
    SetGraphicsMode(dc_, GM_ADVANCED);
    ASSERT_TRUE(SetWorldTransform(dc_, &c.world));
    Select(u"DejaVu Sans", -40, FW_NORMAL, c.escapement);
    ASSERT_TRUE(TextOutW(dc_, 150, 150, u"HHHH", 4));
    const RECT turned = Ink();
    // A quarter turn counterclockwise: the run goes up from the origin and
    // its cell lies right of it.
    EXPECT_NEAR(turned.bottom - turned.top, upright.right - upright.left, 2);
    EXPECT_NEAR(turned.right - turned.left, upright.bottom - upright.top, 2);
    // The bottom is exclusive, so 151 means that row 150, the origin's, is the lowest one lit.
    EXPECT_LE(turned.bottom, 151);
    EXPECT_GE(turned.left, 150);
    const XFORM identity{1, 0, 0, 1, 0, 0};
    // Has to come before the mode is set back: GM_COMPATIBLE is refused while the transform is not
    // the identity.
    SetWorldTransform(dc_, &identity);
    SetGraphicsMode(dc_, GM_COMPATIBLE);
  }
}

class EngineServicesTest : public vorn::testing::PlatformTest {};

TEST_F(EngineServicesTest, GlyphSetsOfCodePages) {
  struct Case {
    const char* name;
    INT code_page, first, count;
    FLONG accel;
    // Characters with the glyph handle expected for each, which is the character's code in the
    // code page: the euro sign U+20AC is 0x80 in 1252.
    std::vector<std::pair<WCHAR, HGLYPH>> found;
  } cases[] = {
      {"ANSI", 1252, 0x20, 0xE0, GS_8BIT_HANDLES, {{u'A', 0x41}, {0x20AC, 0x80}, {0xFF, 0xFF}}},
      {"Shift-JIS",
       932,
       0,
       0x10000,
       GS_16BIT_HANDLES,
       {{u'A', 0x41}, {0xFF71, 0xB1}, {0x3042, 0x82A0}, {0x4E9C, 0x889F}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FD_GLYPHSET* set = EngComputeGlyphSet(c.code_page, c.first, c.count);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->flAccel, c.accel);
    std::map<WCHAR, HGLYPH> map;
    ULONG glyphs = 0;
    for (ULONG r = 0; r < set->cRuns; ++r) {
      const WCRUN& run = set->awcrun[r];
      if (r > 0) {
        // Runs must ascend without overlapping. One starting at 0x20 with 0x5F glyphs ends at
        // 0x7E, so the next may start at 0x7F at the earliest.
        EXPECT_GT(run.wcLow, set->awcrun[r - 1].wcLow + set->awcrun[r - 1].cGlyphs - 1);
      }
      for (USHORT i = 0; i < run.cGlyphs; ++i) map[static_cast<WCHAR>(run.wcLow + i)] = run.phg[i];
      glyphs += run.cGlyphs;
    }
    EXPECT_EQ(glyphs, set->cGlyphsSupported);
    for (const auto& [wc, hg] : c.found) {
      // A character that no run covers reads as 0 from the map and fails the comparison.
      EXPECT_EQ(map[wc], hg) << int(wc);
    }
    // The set belongs to the caller, who releases it with the engine's own function.
    EngFreeMem(set);
  }
  // An unknown code page gives no set, nor does a count of zero characters.
  EXPECT_EQ(EngComputeGlyphSet(12345, 0, 256), nullptr);
  EXPECT_EQ(EngComputeGlyphSet(1252, 0, 0), nullptr);
}

TEST_F(EngineServicesTest, ResourcesAndConversions) {
  HMODULE module = LoadLibraryExW(ctl::InstallModule("modtest", u"C:\\Windows\\System32").c_str(),
                                  nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  // Starts at a value that neither call should leave, so the checks show that the size is written
  // on success and on failure.
  ULONG size = 99;
  const auto* bytes = static_cast<const BYTE*>(EngFindResource(module, 6, 260, &size));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(bytes[9], 9);
  EXPECT_EQ(EngFindResource(module, 7, 260, &size), nullptr);
  EXPECT_EQ(size, 0u);
  // `bytes` points into the module and must not be read after this.
  FreeLibrary(module);

  // A double-byte character is never cut.
  ASSERT_TRUE(ctl::SetAnsiCodePage(932));
  WCHAR text[] = u"a\x3042\x3044";
  char out[8];
  ULONG written = 0;
  // Lengths are in bytes on both sides: 6 is three characters without the terminator. 'a' takes
  // one byte and U+3042 two; U+3044 needs two more where one is left, so 3 are written.
  EngUnicodeToMultiByteN(out, 4, &written, text, 6);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(std::string(out, written), "a\x82\xA0");
  WCHAR back[4];
  EngMultiByteToUnicodeN(back, sizeof back, &written, out, 3);
  // Also in bytes: the three bytes make two characters of two bytes each.
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(back[1], 0x3042);
  ASSERT_TRUE(ctl::SetAnsiCodePage(1252));
}

}  // namespace
