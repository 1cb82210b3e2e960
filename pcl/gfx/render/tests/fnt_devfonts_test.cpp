// Resident fonts of a device context made on a printer whose description
// holds small fixture fonts: which fonts GDI sees and which substitution
// may use, the IFIMETRICS and widths made from each record, GDI's queries
// and their refusals, and the default font DEVINFO names.
#include "ddd_db_fixture.h"
#include "dddc.h"
#include "ddmid.h"
#include "setting_values.h"
#include "front/pdev.h"
#include "front/pdev_api.h"
#include "render/fnt_devfonts.h"

#include <platform/win/gdi_text.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds printers from the M640xe model source with its font section replaced by fixture text,
// enables a Pdev on each and checks the font data that hangs off it. ModelWith edits the source,
// one Enable compiles and installs it, the other opens the printer, and the tests then read the
// Pdev directly or through the query functions. Queries number the reported faces from 1, while
// reportedFonts and substFonts are arrays from 0. The glyph sets are set up before the first Pdev
// and freed after the last one.
const HDEV kFontDevice = reinterpret_cast<HDEV>(static_cast<uintptr_t>(0x1000));

// Five resident fonts: a family of two (only the first is reported, although
// their display names differ), a font
// named like an installed TrueType family, a fixed-pitch Shift-JIS font
// without a width table and a serif font with an out-of-range weight.
constexpr char kFonts[] = R"(device_fonts:
  - id: 1
    name: Fixture Sans
    second_name: Fixture Sans
    values: [{string: "Fixture       Md"}, {word: 629}]
    metrics:
      face: Fixture Sans
      family: Fixture Sans
      id: 1A2B
      resolution: [300, 300]
      ascent: 750
      descent: 250
      line_gap: 40
      weight: 400
      charset: 0
      pitch_family: 0x21
      max_width: 900
      first: 65
      last: 70
      default: 66
      break: 65
      widths: [500, 600, -5, 700, 800, 900]
      kerning: [[65, 86, -70], [0x93, 65, -20]]
      cap_height: 700
      x_height: 500
      strikeout_base: 600
      superscript: [350, 600]
      subscript: [-140, 600]
      underscore_size: 50
      strikeout_size: 60
  - id: 2
    name: Fixture Sans Bold
    second_name: Arial
    metrics: {face: Fixture Sans Bold, family: Fixture Sans, id: 1A2C, ascent: 750, descent: 250,
              weight: 700, pitch_family: 0x21, max_width: 900, first: 65, last: 65, widths: [550]}
  - id: 3
    name: DejaVu Sans
    second_name: DejaVu Sans
    metrics: {face: DejaVu Sans, family: DejaVu Sans, id: 30, ascent: 760, descent: 240,
              weight: 400, pitch_family: 0x21, max_width: 1000, first: 32, last: 32, widths: [318]}
  - id: 4
    name: Fixture Mincho
    second_name: Fixture Mincho
    values: [{string: "Mincho"}, {word: 0}]
    metrics: {face: Fixture Mincho, family: Fixture Mincho, id: 4D, ascent: 860, descent: 140,
              weight: 0, charset: 128, pitch_family: 0x30, max_width: 1000, first: 32, last: 223,
              ranges: [[0x8140, 0x9FFC, 1000]]}
  - id: 5
    name: Fixture Serif
    second_name: Fixture Serif
    metrics: {face: Fixture Serif, family: Fixture Serif, id: 5E, ascent: 900, descent: 300,
              weight: 1200, style: 1, underline: 1, pitch_family: 0x11, max_width: 10, first: 32,
              last: 34, default: 33, widths: [250, 333, 417], italic_angle: -120, strikeout_base: 1000}
)";

// Cuts the source from the device_fonts key to the next blank line and puts the given text there,
// so the section must hold no blank line itself. When no blank line follows, find gives npos and
// replace clamps the count to the end of the source.
std::string ModelWith(const std::string& fonts) {
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/models/m640xe/m640xe.yaml");
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t from = source.find("\ndevice_fonts:");
  const size_t to = source.find("\n\n", from + 1);
  EXPECT_NE(from, std::string::npos);
  // The newline before the key stays and the one ending the section goes, so the new text must end
  // with its own. With the key's newline at 100 and the blank line's pair at 500 and 501,
  // characters 101 to 500 are replaced.
  source.replace(from + 1, to - from, fonts);
  return source;
}

// Keeps the Pdevs of a test and cleans up after them. gdi_ and dev_ hold the answer of the latest
// Enable only, so a test that enables twice sees the second device context's values.
class DeviceFontTest : public ddb_testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(fnt_InitGlyphSets());
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the Pdevs, which were enabled while the glyph sets existed, go
    // before them, and the base fixture goes last.
    for (Pdev* pdev : pdevs_) pdev_DisablePdev(reinterpret_cast<DHPDEV>(pdev));
    fnt_FreeGlyphSets();
    DbTest::TearDown();
  }

  Pdev* Enable(const std::string& fonts = kFonts) {
    // Printer and file names are numbered by the Pdevs enabled so far, so a test can hold two at
    // once: the first gets Fonts A and fonts0, the second Fonts B and fonts1.
    const std::u16string name =
        u"Fonts " + std::u16string(1, static_cast<char16_t>(u'A' + pdevs_.size()));
    dddc::Output out;
    std::string error;
    const std::string file = "fonts" + std::to_string(pdevs_.size());
    // EXPECT rather than ASSERT, since gtest's fatal assertions return without a value and do not
    // compile in a function that returns one.
    EXPECT_TRUE(dddc::Compile(ModelWith(fonts), std::string(VORN_SOURCE_DIR) + "/models/m640xe",
                              out, error))
        << error;
    // The companion keeps the name the compiler gave it and gets a directory of its own, so
    // companions of two models cannot overwrite each other.
    HANDLE printer = InstallPrinter(name, Stage(file + ".bin", out.model), u"FONTS.DDD",
                                    {Stage(file + "/" + out.companionName, out.companion)});
    if (printer == nullptr) return nullptr;
    return Enable(printer);
  }
  Pdev* Enable(HANDLE printer) {
    // The settings manager and the resource container (its glyph sets)
    // come once the first printer is there.
    if (pdevs_.empty() && !storeBound_) {
      // The flag is separate from pdevs_ because a failed enable leaves pdevs_ empty; without it
      // the next try would load the store and install the module again.
      storeBound_ = LoadStore();
      EXPECT_TRUE(storeBound_);
      EXPECT_FALSE(ctl::InstallModule("pxlres", ctl::DriverDirectory(), u"testres.dll").empty());
    }
    // The returned DHPDEV is the Pdev pointer itself, which lets tests look at its fields.
    auto* pdev = reinterpret_cast<Pdev*>(
        pdev_EnablePdev(nullptr, nullptr, 0, nullptr, sizeof gdi_, reinterpret_cast<ULONG*>(&gdi_),
                        sizeof dev_, &dev_, kFontDevice, const_cast<LPWSTR>(u"Fonts"), printer));
    if (pdev != nullptr) pdevs_.push_back(pdev);
    return pdev;
  }
  // Takes a face from 1 to reportedFontCount. id starts at 99 so the check for 0 shows that the
  // query wrote it; the pointer may be null and is left to the caller to check.
  static IFIMETRICS* Ifi(Pdev* pdev, ULONG face) {
    ULONG_PTR id = 99;
    IFIMETRICS* ifi = fnt_QueryFont(reinterpret_cast<DHPDEV>(pdev), 0, face, &id);
    EXPECT_EQ(id, 0u);
    return ifi;
  }
  // IFIMETRICS gives its strings as byte offsets from its own start, so the pointer is cast to
  // bytes before the offset is added.
  static std::u16string Name(const IFIMETRICS* ifi, PTRDIFF at) {
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + at);
  }

  GDIINFO gdi_{};
  DEVINFO dev_{};
  std::vector<Pdev*> pdevs_;
  bool storeBound_ = false;
};

TEST_F(DeviceFontTest, AFamilyIsReportedOnceAndAnInstalledFaceOnlySubstitutes) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  // Of five records three remain: Fixture Sans Bold shares the family of record 1 and DejaVu Sans
  // names an installed face, which leaves records 1, 4 and 5 as faces 1, 2 and 3.
  ASSERT_EQ(pdev->reportedFontCount, 3u);
  EXPECT_EQ(Name(Ifi(pdev, 1), Ifi(pdev, 1)->dpwszFaceName), u"Fixture Sans");
  EXPECT_EQ(Name(Ifi(pdev, 2), Ifi(pdev, 2)->dpwszFaceName), u"Fixture Mincho");
  EXPECT_EQ(Name(Ifi(pdev, 3), Ifi(pdev, 3)->dpwszFaceName), u"Fixture Serif");
  ASSERT_EQ(pdev->deviceFontCount, 5u);
  for (DWORD n = 0; n < 5; ++n) EXPECT_EQ(pdev->fontRecordNumbers[n], n + 1);
  // A zero ends the list, which works because record numbers start at 1.
  EXPECT_EQ(pdev->fontRecordNumbers[5], 0u);
  // The PCL XL name and symbol set carry over to a record without items; a
  // zero symbol set is the default one.
  const struct {
    const char16_t* face;
    const char* xlName;
    WORD symbolSet;
    DWORD id;
    BYTE pitchAndFamily, charSet, style;
    SHORT weight;
  } cases[] = {
      {u"Fixture Sans", "Fixture       Md", 629, 0x1A2B, 0x21, 0, 0, 400},
      {u"Fixture Sans Bold", "Fixture       Md", 629, 0x1A2C, 0x21, 0, 0, 700},
      {u"DejaVu Sans", "Fixture       Md", 629, 0x30, 0x21, 0, 0, 400},
      {u"Fixture Mincho", "Mincho", 590, 0x4D, 0x30, 128, 0, 0},
      {u"Fixture Serif", "Mincho", 590, 0x5E, 0x11, 0, 1, 1200},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const FontSubstRecord* r = pdev->substFonts[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(std::u16string(r->faceName), cases[i].face);
    EXPECT_STREQ(r->xlName, cases[i].xlName);
    EXPECT_EQ(r->symbolSet, cases[i].symbolSet);
    EXPECT_EQ(r->fontId, cases[i].id);
    EXPECT_EQ(r->pitchAndFamily, cases[i].pitchAndFamily);
    EXPECT_EQ(r->charSet, cases[i].charSet);
    EXPECT_EQ(r->style, cases[i].style);
    // The record's weight is kept raw here, 0 and 1200 included; the IFIMETRICS of the same fonts
    // report 400 for both.
    EXPECT_EQ(r->weight, cases[i].weight);
  }
  // The model's default sends TrueType text as TrueType: GDI sees no
  // device font until the settings allow substitution.
  EXPECT_EQ(dev_.cFonts, 0u);
  // The setting is changed on the live Pdev, so dev_ keeps the count from enabling and a second
  // DEVINFO has to be filled to see the new one.
  setting_testing::PutNumber(DDMID_TRUETYPE_HANDLING, 0, &pdev->settings, pdev->printerBlock);
  DEVINFO info{};
  ASSERT_TRUE(pdev_FillDevInfo(pdev, sizeof info, &info));
  EXPECT_EQ(info.cFonts, 3u);
}

TEST_F(DeviceFontTest, IfiMetricsFollowTheRecord) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  const IFIMETRICS* sans = Ifi(pdev, 1);
  const IFIMETRICS* mincho = Ifi(pdev, 2);
  const IFIMETRICS* serif = Ifi(pdev, 3);
  ASSERT_TRUE(sans && mincho && serif);
  const struct {
    const IFIMETRICS* ifi;
    USHORT weight;
    // The record marks variable pitch with bit 0, while Windows uses 1 for fixed and 2 for
    // variable pitch. So 0x21 becomes 0x22, 0x30 becomes 0x31 and 0x11 becomes 0x12.
    BYTE pitchAndFamily;
    FLONG flInfo;
    BYTE chDefault, chBreak;
    // First and last follow the character set, not the record: the first font covers codes 65 to
    // 70 yet reports 0 to 0x2122. Without a default code the Shift-JIS font takes 0xA5, which is
    // U+FF65, and a missing break code becomes the space.
    WCHAR wcDefault, wcBreak, wcFirst, wcLast;
    // With -5 taken as 0, the first font's six widths sum to 3500, and 3500 / 6 gives 583. The
    // serif font's 250, 333 and 417 give 1000 / 3 = 333, which exceeds its maximum of 10 and
    // replaces it. The Shift-JIS font has no table and gets half of 1000.
    FWORD average, maxInc, descender, lineGap;
  } cases[] = {
      {sans, 400, 0x20 | VARIABLE_PITCH, 0, 'B', 'A', u'B', u'A', 0, 0x2122, 583, 900, 250, 40},
      // Weight 0 reports 400; fixed-pitch Shift-JIS: DBCS fixed pitch, no constant width.
      {mincho, 400, 0x30 | FIXED_PITCH, FM_INFO_OPTICALLY_FIXED_PITCH | FM_INFO_DBCS_FIXED_PITCH,
       0xA5, 0x20, 0xFF65, 0x20, 0, 0xFFE5, 500, 1000, 140, 0},
      // Weight 1200 reports 400; the average is computed and raises the maximum.
      {serif, 400, 0x10 | VARIABLE_PITCH, 0, '!', ' ', u'!', u' ', 0, 0x2122, 333, 333, 300, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ifi->jWinPitchAndFamily);
    EXPECT_EQ(c.ifi->usWinWeight, c.weight);
    EXPECT_EQ(c.ifi->jWinPitchAndFamily, c.pitchAndFamily);
    EXPECT_EQ(c.ifi->flInfo,
              FM_INFO_RIGHT_HANDED | FM_INFO_NOT_CONTIGUOUS | FM_INFO_ARB_XFORMS | c.flInfo);
    EXPECT_EQ(c.ifi->chDefaultChar, c.chDefault);
    EXPECT_EQ(c.ifi->chBreakChar, c.chBreak);
    EXPECT_EQ(c.ifi->wcDefaultChar, c.wcDefault);
    EXPECT_EQ(c.ifi->wcBreakChar, c.wcBreak);
    EXPECT_EQ(c.ifi->wcFirstChar, c.wcFirst);
    EXPECT_EQ(c.ifi->wcLastChar, c.wcLast);
    EXPECT_EQ(c.ifi->fwdAveCharWidth, c.average);
    EXPECT_EQ(c.ifi->fwdMaxCharInc, c.maxInc);
    EXPECT_EQ(c.ifi->fwdWinDescender, c.descender);
    EXPECT_EQ(c.ifi->fwdTypoDescender, -c.descender);
    EXPECT_EQ(c.ifi->fwdTypoLineGap, c.lineGap);
    EXPECT_EQ(c.ifi->rclFontBox.right, c.maxInc);
    EXPECT_EQ(c.ifi->rclFontBox.bottom, -c.descender);
    EXPECT_EQ(c.ifi->fwdUnitsPerEm, 1000);
    EXPECT_EQ(c.ifi->fsType, FM_NO_EMBEDDING);
    // Names follow the structure, the FONTSIM the family name.
    EXPECT_EQ(c.ifi->dpwszFaceName, static_cast<PTRDIFF>(sizeof(IFIMETRICS)));
    EXPECT_EQ(Name(c.ifi, c.ifi->dpwszFamilyName), Name(c.ifi, c.ifi->dpwszFaceName));
    EXPECT_EQ(Name(c.ifi, c.ifi->dpwszStyleName), u"");
    // The block ends with the FONTSIM, three offsets of 4 bytes, and its three FONTDIFFs of 20
    // bytes: 12 + 60 = 72.
    EXPECT_EQ(c.ifi->cjThis, static_cast<ULONG>(c.ifi->dpFontSim) + 72);
  }
  // The first font's own values.
  EXPECT_EQ(sans->ptlAspect.x, 300);
  EXPECT_EQ(sans->fwdWinAscender, 750);
  EXPECT_EQ(sans->fwdCapHeight, 700);
  EXPECT_EQ(sans->fwdXHeight, 500);
  EXPECT_EQ(sans->fwdSuperscriptYOffset, 350);
  EXPECT_EQ(sans->fwdSubscriptYOffset, -140);
  EXPECT_EQ(sans->fwdUnderscoreSize, 50);
  // The record gives a thickness but no position; the expected value is minus half the thickness
  // of 50.
  EXPECT_EQ(sans->fwdUnderscorePosition, -25);
  // A strike-out base of 600 gives its half, 300. The serif font's base of 1000 gives 250 further
  // down, not 500, so a high base does not follow the same rule.
  EXPECT_EQ(sans->fwdStrikeoutPosition, 300);
  EXPECT_EQ(sans->fwdStrikeoutSize, 60);
  EXPECT_EQ(sans->ptlCaret.x, 0);
  EXPECT_EQ(sans->cKerningPairs, 2u);
  EXPECT_EQ(sans->fsSelection, 0);
  EXPECT_EQ(sans->panose.bFamilyType, 1);
  EXPECT_EQ(sans->panose.bWeight, 5);
  EXPECT_EQ(mincho->panose.bProportion, 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sans->achVendId), 4), "Unkn");
  // A slanted serif font with a high strike-out base.
  EXPECT_EQ(serif->lItalicAngle, -120);
  EXPECT_EQ(serif->ptlCaret.x, 1);
  EXPECT_EQ(serif->ptlCaret.y, 2);
  EXPECT_EQ(serif->fwdStrikeoutPosition, 250);
  // Underline sets the one bit expected; the record's style of 1 adds no italic bit.
  EXPECT_EQ(serif->fsSelection, FM_SEL_UNDERSCORE);

  // The simulations start from the font's own values.
  const auto* sim = reinterpret_cast<const BYTE*>(sans) + sans->dpFontSim;
  FONTSIM offsets;
  // The offsets count from the start of the FONTSIM, not of the IFIMETRICS. The structures are
  // copied out, so the reads do not depend on how they are aligned in the block.
  std::memcpy(&offsets, sim, sizeof offsets);
  FONTDIFF bold, italic, both;
  std::memcpy(&bold, sim + offsets.dpBold, sizeof bold);
  std::memcpy(&italic, sim + offsets.dpItalic, sizeof italic);
  std::memcpy(&both, sim + offsets.dpBoldItalic, sizeof both);
  EXPECT_EQ(bold.usWinWeight, 700);
  EXPECT_EQ(bold.bWeight, 6);
  // Bold adds 1 to the font's average width of 583.
  EXPECT_EQ(bold.fwdAveCharWidth, 584);
  EXPECT_EQ(bold.fsSelection, FM_SEL_BOLD);
  EXPECT_EQ(italic.fsSelection, FM_SEL_ITALIC);
  EXPECT_EQ(italic.ptlCaret.y, 3);
  EXPECT_EQ(italic.usWinWeight, 400);
  EXPECT_EQ(both.fsSelection, FM_SEL_BOLD | FM_SEL_ITALIC);
}

TEST_F(DeviceFontTest, WidthsComeFromTheTableOrTheMaximum) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  const DeviceFontBlock* sans = pdev->reportedFonts[0];
  const DeviceFontBlock* mincho = pdev->reportedFonts[1];
  // Codes outside the table get the default code's width; negative ones 0.
  EXPECT_EQ(sans->widths['A'], 500);
  EXPECT_EQ(sans->widths['C'], 0);
  EXPECT_EQ(sans->widths['F'], 900);
  // The space, 32, lies before the table's 65 to 70, so it gets the width of the default code 66,
  // which is 600.
  EXPECT_EQ(sans->widths[' '], 600);
  EXPECT_EQ(sans->widths[255], 600);
  // Without a table: half the maximum for a double-byte set.
  EXPECT_EQ(mincho->widths['A'], 500);
  EXPECT_EQ(mincho->widths[0], 500);
  EXPECT_EQ(sans->version, kDeviceFontBlockVersion);
  EXPECT_EQ(sans->fontId, 0x1A2Bu);
  EXPECT_NE(sans->metricsOpen, 0u);
  // The record is the last part of the block, so its end is also the end of the block.
  EXPECT_EQ(sans->recordOffset + sans->recordSize, sans->totalSize);
}

TEST_F(DeviceFontTest, KerningPairsAndGlyphSets) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  auto dh = reinterpret_cast<DHPDEV>(pdev);
  ULONG_PTR id = 7;
  const auto* pairs =
      static_cast<const FD_KERNINGPAIR*>(fnt_QueryFontTree(dh, 0, 1, QFT_KERNPAIRS, &id));
  ASSERT_NE(pairs, nullptr);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(pairs[0].wcFirst, u'A');
  EXPECT_EQ(pairs[0].wcSecond, u'V');
  EXPECT_EQ(pairs[0].fwdKern, -70);
  EXPECT_EQ(pairs[1].wcFirst, 0x201C);  // code 0x93 in code page 1252
  EXPECT_EQ(pairs[1].fwdKern, -20);
  // A pair of zeros ends the array; the query returns no count.
  EXPECT_EQ(pairs[2].wcFirst, 0);
  EXPECT_EQ(pairs[2].fwdKern, 0);
  EXPECT_EQ(fnt_QueryFontTree(dh, 0, 3, QFT_KERNPAIRS, &id), nullptr);

  const auto* ansi =
      static_cast<const FD_GLYPHSET*>(fnt_QueryFontTree(dh, 0, 1, QFT_GLYPHSET, &id));
  ASSERT_NE(ansi, nullptr);
  // Faces 1 and 3 both use the ANSI set and share one glyph set: the same pointer comes back, not
  // an equal copy.
  EXPECT_EQ(fnt_QueryFontTree(dh, 0, 3, QFT_GLYPHSET, &id), ansi);
  const auto* sjis =
      static_cast<const FD_GLYPHSET*>(fnt_QueryFontTree(dh, 0, 2, QFT_GLYPHSET, &id));
  ASSERT_NE(sjis, nullptr);
  EXPECT_NE(sjis, ansi);
  EXPECT_GT(sjis->cGlyphsSupported, 7000u);
  // Every run points at its handles, one after the other.
  const BYTE* end = reinterpret_cast<const BYTE*>(sjis) + sjis->cjThis;
  for (ULONG r = 0; r < sjis->cRuns; ++r) {
    const WCRUN& run = sjis->awcrun[r];
    ASSERT_NE(run.phg, nullptr);
    ASSERT_LE(reinterpret_cast<const BYTE*>(run.phg + run.cGlyphs), end);
  }
  // The same copy serves later queries.
  EXPECT_EQ(fnt_QueryFontTree(dh, 0, 2, QFT_GLYPHSET, &id), sjis);
}

TEST_F(DeviceFontTest, QueriesRefuseBadFacesModesAndObjects) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  auto dh = reinterpret_cast<DHPDEV>(pdev);
  ULONG_PTR id = 0;
  for (ULONG face : {0u, 4u}) {
    // The error is cleared before each call, so a code left by an earlier refusal cannot satisfy
    // the check. Faces 0 and 4 lie just outside the three reported ones.
    SetLastError(0);
    EXPECT_EQ(fnt_QueryFont(dh, 0, face, &id), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(fnt_QueryFontTree(dh, 0, face, QFT_GLYPHSET, &id), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SetLastError(0);
  EXPECT_EQ(fnt_QueryFontTree(dh, 0, 1, QFT_LIGATURES, &id), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // A Pdev that fails its tags is refused.
  pdev->trailingTag[0] = 0;
  SetLastError(0);
  EXPECT_EQ(fnt_QueryFont(dh, 0, 1, &id), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The tag must be whole again before the calls below and before TearDown disables the Pdev.
  pdev->trailingTag[0] = kPdevTag[0];

  // A font object GDI did not make has no transform.
  FONTOBJ font{};
  font.iFace = 1;
  SetLastError(0);
  // No font object at all answers 0, while an object that cannot be used answers -1.
  EXPECT_EQ(fnt_QueryFontData(dh, nullptr, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(fnt_QueryFontData(dh, &font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), -1);
  font.iFace = 9;
  SetLastError(0);
  EXPECT_EQ(fnt_QueryFontData(dh, &font, QFD_MAXEXTENTS, 0, nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HGLYPH glyph = 'A';
  USHORT width = 0;
  EXPECT_FALSE(fnt_QueryAdvanceWidths(dh, &font, 0, &glyph, &width, 1));
  font.iFace = 1;
  // Zero glyphs succeed even without a transform, as there is nothing to compute.
  EXPECT_TRUE(fnt_QueryAdvanceWidths(dh, &font, 0, &glyph, &width, 0));
  EXPECT_FALSE(fnt_QueryAdvanceWidths(dh, &font, 2, &glyph, &width, 1));
  EXPECT_FALSE(fnt_QueryAdvanceWidths(dh, nullptr, 0, &glyph, &width, 1));
}

TEST_F(DeviceFontTest, TheDefaultFontIsTheOneTheSettingsName) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  // The answer is an index from 0 into the substitution list, so the fourth record gives 3, and a
  // font GDI does not see, such as 0x1A2C, is found as well.
  EXPECT_EQ(fnt_FindDeviceFontById(pdev, 0x4D), 3);
  EXPECT_EQ(fnt_FindDeviceFontById(pdev, 0x1A2C), 1);
  EXPECT_EQ(fnt_FindDeviceFontById(pdev, 0x77), -1);
  // The model's default names no font: an empty face of the default set.
  EXPECT_EQ(dev_.lfDefaultFont.lfFaceName[0], 0);
  EXPECT_EQ(dev_.lfDefaultFont.lfCharSet, 1);
  EXPECT_EQ(dev_.lfDefaultFont.lfWeight, 0);
  EXPECT_EQ(std::u16string(dev_.lfAnsiVarFont.lfFaceName), u"Helvetica");
  EXPECT_EQ(std::u16string(dev_.lfAnsiFixFont.lfFaceName), u"Courier");
  // Naming the Shift-JIS font makes it the default, with its own set.
  setting_testing::PutNumber(DDMID_DEFAULT_DEVICE_FONT, 0x4D, &pdev->settings, pdev->printerBlock);
  DEVINFO info{};
  ASSERT_TRUE(pdev_FillDevInfo(pdev, sizeof info, &info));
  EXPECT_EQ(std::u16string(info.lfDefaultFont.lfFaceName), u"Fixture Mincho");
  EXPECT_EQ(info.lfDefaultFont.lfCharSet, 128);
  EXPECT_EQ(info.lfDefaultFont.lfPitchAndFamily, 0x30 | FIXED_PITCH);
  // The record's weight of 0 becomes 400, as in the font's IFIMETRICS.
  EXPECT_EQ(info.lfDefaultFont.lfWeight, FW_NORMAL);
  EXPECT_EQ(info.lfDefaultFont.lfHeight, dev_.lfDefaultFont.lfHeight);
}

TEST_F(DeviceFontTest, ADamagedRecordLeavesNoDeviceFonts) {
  // A font whose names lie past its data.
  std::string fonts = kFonts;
  // The 90 digits make 45 bytes, then ff000000 reads as 255 in little-endian order and 80 digits
  // add 40 bytes. The block is 89 bytes long, so an offset of 255 points past its end.
  const std::string damaged =
      "  - id: 6\n    name: Broken\n    second_name: Broken\n"
      "    metrics: {hex: \"" +
      std::string(90, '0') + "ff000000" + std::string(80, '0') + "\"}\n";
  // The damaged record goes between good ones: one bad record empties both lists, and even the
  // sound font before it is lost.
  fonts.insert(fonts.find("  - id: 2\n"), damaged);
  Pdev* pdev = Enable(fonts);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->reportedFontCount, 0u);
  EXPECT_EQ(pdev->deviceFontCount, 0u);
  EXPECT_EQ(pdev->reportedFonts, nullptr);
  EXPECT_EQ(pdev->substFonts, nullptr);
  EXPECT_EQ(fnt_FindDeviceFontById(pdev, 0x1A2B), -1);
  // Without font records there is nothing to report either.
  Pdev* none = Enable("device_fonts: []\n");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->deviceFontCount, 0u);
  EXPECT_EQ(fnt_BuildDeviceFontLists(none), 0);
}

}  // namespace

namespace {

// The M640xe's own resident fonts: one face a family reaches GDI, each with
// the metrics its record in the model's source gives.
class ModelFontTest : public DeviceFontTest {};

// Expected metrics are read from the model's source, so a change to them needs no change here
// unless it touches what is written out below: face order, pitch, names, symbol set and a few
// widths.
TEST_F(ModelFontTest, EachFamilyReachesGdiWithItsRecordsMetrics) {
  HANDLE printer = InstallM640xe(u"Model fonts");
  ASSERT_NE(printer, nullptr);
  Pdev* pdev = Enable(printer);
  ASSERT_NE(pdev, nullptr);
  const YAML::Node fonts =
      YAML::LoadFile(std::string(VORN_SOURCE_DIR) + "/models/m640xe/m640xe.yaml")["device_fonts"];
  ASSERT_EQ(pdev->deviceFontCount, fonts.size());
  ASSERT_EQ(pdev->reportedFontCount, 3u);
  const struct {
    ULONG face;
    size_t record;  // 0-based in the source
    BYTE pitchAndFamily;
    const char* xlName;
  } cases[] = {
      {1, 0, FF_SWISS | VARIABLE_PITCH, "Helvetica       "},
      {2, 4, FF_MODERN | FIXED_PITCH, "Courier         "},
      {3, 8, FF_ROMAN | VARIABLE_PITCH, "Times        Rmn"},
  };
  for (const auto& c : cases) {
    const YAML::Node m = fonts[c.record]["metrics"];
    const IFIMETRICS* ifi = Ifi(pdev, c.face);
    ASSERT_NE(ifi, nullptr);
    SCOPED_TRACE(m["face"].as<std::string>());
    const std::string face = m["face"].as<std::string>();
    // The name is widened byte by byte, which holds for ASCII names only.
    EXPECT_EQ(Name(ifi, ifi->dpwszFaceName), std::u16string(face.begin(), face.end()));
    EXPECT_EQ(ifi->jWinPitchAndFamily, c.pitchAndFamily);
    EXPECT_EQ(ifi->fwdWinAscender, m["ascent"].as<int>());
    EXPECT_EQ(ifi->fwdWinDescender, m["descent"].as<int>());
    EXPECT_EQ(ifi->fwdTypoLineGap, m["line_gap"].as<int>());
    EXPECT_EQ(ifi->usWinWeight, m["weight"].as<int>());
    EXPECT_EQ(ifi->fwdAveCharWidth, m["average_width"].as<int>());
    EXPECT_EQ(ifi->fwdCapHeight, m["cap_height"].as<int>());
    EXPECT_EQ(ifi->fwdXHeight, m["x_height"].as<int>());
    // The kerning key is optional in the source; a font without it must report no pairs.
    EXPECT_EQ(ifi->cKerningPairs, m["kerning"] ? m["kerning"].size() : 0u);
    const DeviceFontBlock* block = pdev->reportedFonts[c.face - 1];
    const YAML::Node widths = m["widths"];
    // The source's list starts at code 32, so code 255 is its entry 223; the assertion stops at
    // the first wrong width instead of reporting up to 224.
    for (int code = 32; code <= 255; ++code)
      ASSERT_EQ(block->widths[code], widths[code - 32].as<int>()) << code;
    EXPECT_STREQ(pdev->substFonts[c.record]->xlName, c.xlName);
    EXPECT_EQ(pdev->substFonts[c.record]->symbolSet, 629);
  }
  // The proportional faces have real widths; Courier's are all 600.
  EXPECT_EQ(pdev->reportedFonts[0]->widths['A'], 667);
  EXPECT_EQ(pdev->reportedFonts[0]->widths['i'], 222);
  EXPECT_EQ(pdev->reportedFonts[1]->widths['i'], 600);
  EXPECT_NE(Ifi(pdev, 2)->flInfo & FM_INFO_CONSTANT_WIDTH, 0u);
}

}  // namespace
