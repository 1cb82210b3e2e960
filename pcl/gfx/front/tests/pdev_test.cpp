// The device context made directly on an installed M640xe with the real
// settings manager: what DrvEnablePDEV builds and refuses, the capability
// records at each resolution, the papers it resolves, and the document and
// page calls with their flags.
#include "settings/cat.h"
#include "ddmid.h"
#include "ddd_db_fixture.h"
#include "setting_values.h"
#include "job/job_access.h"
#include "job/job_life.h"
#include "job/job_objects.h"
#include "job_fixture.h"
#include "front/esc.h"
#include "front/pdev_api.h"
#include "xl/xl_matrix.h"

#include <platform/control/gdi.h>
#include <platform/control/spool.h>

#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char16_t kName[] = u"Office M640xe";
// GDI's device of these tests: the Pdev only keeps it.
const HDEV kDevice = reinterpret_cast<HDEV>(static_cast<uintptr_t>(0x1000));

using Values = std::initializer_list<std::pair<WORD, LONGLONG>>;

LONG Units(LONG tenthMm) { return pdev_TenthMmToUnits(tenthMm); }

class PdevTest : public ddb_testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    printer_ = InstallM640xe(kName);
    ASSERT_NE(printer_, nullptr);
    ASSERT_TRUE(LoadStore());
  }

  void TearDown() override {
    for (Pdev* pdev : pdevs_) pdev_DisablePdev(reinterpret_cast<DHPDEV>(pdev));
    pdevs_.clear();
    DbTest::TearDown();
  }

  Pdev* Enable(DEVMODEW* devmode = nullptr, ULONG gdiSize = sizeof(GDIINFO)) {
    HSURF patterns[HS_DDI_MAX];
    std::memset(patterns, 0xEE, sizeof patterns);
    auto* pdev = reinterpret_cast<Pdev*>(pdev_EnablePdev(
        devmode, nullptr, HS_DDI_MAX, patterns, gdiSize, reinterpret_cast<ULONG*>(&gdi_),
        sizeof dev_, &dev_, kDevice, const_cast<LPWSTR>(kName), printer_));
    if (pdev != nullptr) {
      pdevs_.push_back(pdev);
      for (HSURF p : patterns) EXPECT_EQ(p, nullptr);
    }
    return pdev;
  }

  void Disable(Pdev* pdev) {
    std::erase(pdevs_, pdev);
    pdev_DisablePdev(reinterpret_cast<DHPDEV>(pdev));
  }

  static void Put(Pdev* pdev, Values values) {
    for (auto [id, v] : values) setting_testing::PutNumber(id, v, Settings(pdev), Printer(pdev));
  }
  static void PutText(Pdev* pdev, WORD id, const std::u16string& text) {
    setting_testing::PutText(id, text, Settings(pdev), Printer(pdev));
  }
  static SettingsBuffer* Settings(Pdev* pdev) { return &pdev->settings; }
  static PrinterData* Printer(Pdev* pdev) { return pdev->printerBlock; }

  // This driver's own DEVMODE of the printer (1532 bytes) with room behind it.
  std::vector<BYTE> OwnDevmode(size_t extra = 0) {
    std::vector<BYTE> bytes(SETTINGS_DEVMODE_SIZE + extra);
    LONG size = static_cast<LONG>(SETTINGS_DEVMODE_SIZE);
    EXPECT_GT(cat_ConvertDevMode(kName, nullptr, reinterpret_cast<DEVMODEW*>(bytes.data()), &size,
                                 CAT_CDM_DRIVER_DEFAULT),
              0);
    return bytes;
  }

  HANDLE printer_ = nullptr;
  GDIINFO gdi_{};
  DEVINFO dev_{};
  std::vector<Pdev*> pdevs_;
};

TEST_F(PdevTest, EnableRefusesMissingArgumentsBeforeMakingAnything) {
  GDIINFO gdi{};
  DEVINFO dev{};
  struct Case {
    const char* name;
    ULONG* gdi;
    DEVINFO* dev;
    HDEV device;
    bool printer;
  } cases[] = {
      {"no GDIINFO", nullptr, &dev, kDevice, true},
      {"no DEVINFO", reinterpret_cast<ULONG*>(&gdi), nullptr, kDevice, true},
      {"no engine device", reinterpret_cast<ULONG*>(&gdi), &dev, nullptr, true},
      {"no printer", reinterpret_cast<ULONG*>(&gdi), &dev, kDevice, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pdev_EnablePdev(nullptr, nullptr, 0, nullptr, sizeof gdi, c.gdi, sizeof dev, c.dev,
                              c.device, const_cast<LPWSTR>(kName), c.printer ? printer_ : nullptr),
              nullptr)
        << c.name;
    EXPECT_EQ(gdi.ulVersion, 0u) << c.name;
  }
}

TEST_F(PdevTest, EnableGivesBackEverythingWhenAStepFails) {
  // A header only: no papers, no settings.
  constexpr const char* kBare = R"(header: {version: "T V:1.0.0", format: 0x1600, model: Bare-1}
)";
  const struct {
    const char* name;
    HANDLE printer;
    // clang-format off
  } cases[] = {
      {"unreadable description", InstallPrinter(u"Broken", Stage("broken.bin", {1, 2, 3, 4}), u"BROKEN.DDD", {})},
      {"description without papers", InstallCompiled(u"Bare", kBare, u"BARE.DDD")},
  };
  // clang-format on
  for (const auto& c : cases) {
    ASSERT_NE(c.printer, nullptr) << c.name;
    GDIINFO gdi{};
    DEVINFO dev{};
    EXPECT_EQ(
        pdev_EnablePdev(nullptr, nullptr, 0, nullptr, sizeof gdi, reinterpret_cast<ULONG*>(&gdi),
                        sizeof dev, &dev, kDevice, const_cast<LPWSTR>(kName), c.printer),
        nullptr)
        << c.name;
    EXPECT_EQ(ctl::GdiLiveObjects().palettes, 0u) << c.name;
  }
  // The store references the failed attempts took are given back: a good
  // device context still loads and unloads it normally.
  ASSERT_NE(Enable(), nullptr);
}

TEST_F(PdevTest, ThePrintersDefaultsGiveAnA4PageAt600Dpi) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_TRUE(pdev_IsValid(pdev));
  EXPECT_EQ(pdev->logicalDpi, 600);
  EXPECT_EQ(pdev->copyCount, 1);
  ASSERT_NE(pdev->paper.record, nullptr);
  EXPECT_EQ(pdev->paper.record->id, 9);
  EXPECT_EQ(std::u16string(pdev->paper.name), u"A4");
  EXPECT_EQ(pdev->paper.width, Units(2100));
  EXPECT_EQ(pdev->paper.printable.left, Units(42));
  EXPECT_EQ(pdev->paper.printable.right, Units(2100 - 42));
  EXPECT_EQ(pdev->outputPaper.record->id, 9);
  EXPECT_EQ(pdev->outputPaper.substituted, 0);
  EXPECT_NE(pdev->fontSubTable, nullptr);
  EXPECT_EQ(gdi_.ulVersion, 0x400u);
  EXPECT_EQ(gdi_.ulTechnology, ULONG(DT_RASPRINTER));
  EXPECT_EQ(gdi_.szlPhysSize.cx, 4961);
  EXPECT_EQ(gdi_.szlPhysSize.cy, 7016);
  EXPECT_EQ(gdi_.ptlPhysOffset.x, 99);
  EXPECT_EQ(gdi_.ulHorzSize, 202u);
  EXPECT_EQ(gdi_.ulHorzRes, 4762u);
  EXPECT_EQ(dev_.hpalDefault, pdev->palette);
  EXPECT_EQ(dev_.iDitherFormat, ULONG(BMF_24BPP));
  EXPECT_EQ(dev_.cFonts, 0u);
}

TEST_F(PdevTest, CapabilitiesFollowTheResolution) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  struct Case {
    LONG dpi;
    ULONG pattern;
    LONG denStyle;
    ULONG aspectXY;
    LONG physWidth;
  } cases[] = {
      {300, 5, 12, 424, 2480},
      {600, 7, 24, 848, 4961},
      {1200, 11, 48, 1696, 9921},
  };
  for (const Case& c : cases) {
    Put(pdev, {{DDMID_PRINT_QUALITY, c.dpi}});
    GDIINFO gdi{};
    ASSERT_TRUE(pdev_FillGdiInfo(pdev, nullptr, sizeof gdi, &gdi)) << c.dpi;
    EXPECT_EQ(gdi.ulHTPatternSize, c.pattern) << c.dpi;
    EXPECT_EQ(gdi.denStyleStep, c.denStyle) << c.dpi;
    EXPECT_EQ(gdi.xStyleStep, 1) << c.dpi;
    EXPECT_EQ(gdi.ulAspectX, ULONG(c.dpi)) << c.dpi;
    EXPECT_EQ(gdi.ulAspectXY, c.aspectXY) << c.dpi;
    EXPECT_EQ(gdi.szlPhysSize.cx, c.physWidth) << c.dpi;
  }
}

TEST_F(PdevTest, HalftonePatternSizeSteps) {
  const struct {
    LONG x, y;
    BYTE smaller;
    ULONG size;
  } cases[] = {{2400, 2400, 0, 15}, {2400, 1800, 0, 13}, {1200, 1200, 0, 11}, {900, 900, 0, 9},
               {400, 400, 0, 7},    {399, 600, 0, 5},    {179, 179, 0, 3},    {600, 600, 1, 5}};
  for (const auto& c : cases)
    EXPECT_EQ(pdev_HalftonePatternSize(c.x, c.y, c.smaller), c.size) << c.x << "x" << c.y;
}

TEST_F(PdevTest, GdiInfoIsCopiedNoFurtherThanTheCallerSays) {
  std::memset(&gdi_, 0xCD, sizeof gdi_);
  ASSERT_NE(Enable(nullptr, 16), nullptr);
  const auto* bytes = reinterpret_cast<const BYTE*>(&gdi_);
  EXPECT_EQ(gdi_.ulVersion, 0x400u);
  for (size_t i = 16; i < sizeof gdi_; ++i) ASSERT_EQ(bytes[i], 0xCD) << i;
}

TEST_F(PdevTest, EdgeToEdgeAndUserMarginsChangeThePrintableArea) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  Put(pdev, {{DDMID_EDGE_TO_EDGE, 1}});
  GDIINFO gdi{};
  ASSERT_TRUE(pdev_FillGdiInfo(pdev, nullptr, sizeof gdi, &gdi));
  EXPECT_EQ(gdi.ptlPhysOffset.x, 0);
  EXPECT_EQ(gdi.ptlPhysOffset.y, 0);
  EXPECT_EQ(gdi.ulHorzRes, ULONG(gdi.szlPhysSize.cx));
  EXPECT_EQ(gdi.ulVertRes, ULONG(gdi.szlPhysSize.cy));

  Put(pdev, {{DDMID_EDGE_TO_EDGE, 0}, {DDMID_USER_MARGINS_ON, 1}, {DDMID_PAPER_SIZE, 9}});
  // Margins 10, 20, 30, 40 (0.1 mm) for A4 in portrait: left, right, top, bottom.
  const PageMarginInfo margins{9, {10, 20, 30, 40}};
  ASSERT_TRUE(pdev_FillGdiInfo(pdev, &margins, sizeof gdi, &gdi));
  EXPECT_EQ(gdi.ptlPhysOffset.x, 24);  // 1 mm
  EXPECT_EQ(gdi.ptlPhysOffset.y, 71);  // 3 mm
  EXPECT_EQ(gdi.ulHorzSize, 207u);
  const PageMarginInfo otherPaper{1, {10, 20, 30, 40}};
  ASSERT_TRUE(pdev_FillGdiInfo(pdev, &otherPaper, sizeof gdi, &gdi));
  EXPECT_EQ(gdi.ptlPhysOffset.x, 99);
}

TEST_F(PdevTest, MarginsAppendedToTheDevmodeAreTakenAndTheDevmodeGivenBack) {
  std::vector<BYTE> bytes = OwnDevmode(sizeof(PageMarginInfo));
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  ASSERT_EQ(devmode->dmDriverExtra, SETTINGS_DEVMODE_PRIVATE_SIZE);
  ULONGLONG on = 1;
  ASSERT_EQ(dm_SetValue(DDMID_USER_MARGINS_ON, reinterpret_cast<SettingsBuffer*>(bytes.data()),
                        nullptr, VALTYPE_WORD, 2, &on),
            0);
  const PageMarginInfo margins{static_cast<WORD>(devmode->dmPaperSize), {10, 20, 30, 40}};
  std::memcpy(bytes.data() + SETTINGS_DEVMODE_SIZE, &margins, sizeof margins);
  devmode->dmDriverExtra = SETTINGS_DEVMODE_PRIVATE_SIZE + sizeof margins;
  ASSERT_NE(Enable(devmode), nullptr);
  EXPECT_EQ(devmode->dmDriverExtra, SETTINGS_DEVMODE_PRIVATE_SIZE);
  EXPECT_EQ(gdi_.ptlPhysOffset.x, 24);
  EXPECT_EQ(gdi_.ptlPhysOffset.y, 71);
}

// The driver's own DEVMODE is taken whole, private part and all: a colour
// mode the model does not offer refuses the device context instead of
// failing the job's first sheet after the document was accepted.
TEST_F(PdevTest, AColourModeTheModelDoesNotOfferRefusesTheDevmode) {
  const struct {
    const char* name;
    LONGLONG mode;
    bool taken;
  } modes[] = {
      {"automatic", 0, true},    {"black and white", 1, true}, {"colour", 2, true},
      {"not offered", 3, false}, {"out of range", 99, false},  {"all bits", 0xFF, false},
  };
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    std::vector<BYTE> bytes = OwnDevmode();
    auto* settings = reinterpret_cast<SettingsBuffer*>(bytes.data());
    setting_testing::PutNumber(DDMID_COLOR_MODE, m.mode, settings, nullptr);
    Pdev* pdev = Enable(reinterpret_cast<DEVMODEW*>(bytes.data()));
    EXPECT_EQ(pdev != nullptr, m.taken);
    if (pdev == nullptr) continue;
    EXPECT_EQ(dm_GetValueAs(&pdev->settings, nullptr, DDMID_COLOR_MODE, VALTYPE_WORD),
              static_cast<ULONGLONG>(m.mode));
    Disable(pdev);
  }
}

TEST_F(PdevTest, APublicDevmodeIsReadNoFurtherThanItsOwnSize) {
  // A block exactly as large as the public DEVMODE: reading past it is an
  // error the address checker reports.
  auto devmode = std::make_unique<DEVMODEW>();
  devmode->dmSize = sizeof(DEVMODEW);
  devmode->dmSpecVersion = 0x401;
  devmode->dmFields = DM_COPIES | DM_ORIENTATION | DM_PAPERSIZE;
  devmode->dmCopies = 3;
  devmode->dmOrientation = DMORIENT_LANDSCAPE;
  devmode->dmPaperSize = DMPAPER_LETTER;
  Pdev* pdev = Enable(devmode.get());
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(pdev->copyCount, 3);
  ASSERT_NE(pdev->paper.record, nullptr);
  EXPECT_EQ(pdev->paper.record->id, 1);
  EXPECT_EQ(pdev->paper.landscape, 1);
  EXPECT_EQ(pdev->paper.width, Units(2794));
}

// Lengths past LONG's range are held at its ends rather than converted as
// though they fitted (a DEVMODE's sizes are any application's).
TEST(PdevUnits, ConversionsHoldAtTheEndsOfTheRange) {
  EXPECT_EQ(pdev_UnitsToMicrons(18432), 25400);
  EXPECT_EQ(pdev_MicronsToUnits(25400), 18432);
  EXPECT_EQ(pdev_TenthMmToUnits(254), 18432);
  EXPECT_EQ(pdev_UnitsToPixels(18432, 600), 600);
  constexpr LONG kMax = std::numeric_limits<LONG>::max();
  constexpr LONG kMin = std::numeric_limits<LONG>::min();
  EXPECT_EQ(pdev_UnitsToMicrons(0xFFFFFF9C), kMax);  // -100 taken as a DWORD
  EXPECT_EQ(pdev_UnitsToPixels(0xFFFFFFFF, 1 << 30), kMax);
  EXPECT_EQ(pdev_TenthMmToUnits(kMax), kMax);
  EXPECT_EQ(pdev_TenthMmToUnits(kMin), kMin);
}

TEST_F(PdevTest, PapersResolveFromFormPaperCodeOrSize) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  struct Case {
    const char* name;
    LONG fields;
    WORD code;
    const char16_t* form;
    LONG width, length;  // 0.1 mm
    WORD orientation;
    WORD edge;
    WORD record;  // 0: none
    const char16_t* paperName;
    LONG paperWidth, paperLength, left, top;  // 0.1 mm
    // clang-format off
  } cases[] = {
      {"form name", DM_FORMNAME, 9, u"Letter", 0, 0, 1, 0, 1, u"Letter", 2159, 2794, 42, 42},
      {"paper code", DM_PAPERSIZE, 5, u"", 0, 0, 1, 0, 5, u"Legal", 2159, 3556, 42, 42},
      {"size near A4", DM_PAPERWIDTH | DM_PAPERLENGTH, 256, u"", 2095, 2974, 1, 0, 9, u"A4", 2100, 2970, 42, 42},
      {"size of no paper", DM_PAPERWIDTH | DM_PAPERLENGTH, 256, u"", 2120, 2970, 1, 0, 0, u"", 2120, 2970, 42, 42},
      // The model's default paper, Letter in the test system's locale; its
      // record and name are not kept (the output paper is then substituted).
      {"nothing asked", 0, 0, u"", 0, 0, 1, 0, 0, u"", 2159, 2794, 42, 42},
      {"edge to edge", DM_PAPERSIZE, 9, u"", 0, 0, 1, 1, 9, u"A4", 2100, 2970, 0, 0},
      {"landscape", DM_PAPERSIZE | DM_ORIENTATION, 9, u"", 0, 0, 2, 0, 9, u"A4", 2970, 2100, 42, 42},
      // A size of nothing or less names no paper: the default, as for none.
      {"negative width", DM_PAPERWIDTH | DM_PAPERLENGTH, 256, u"", -100, 2970, 1, 0, 0, u"", 2159, 2794, 42, 42},
      {"negative length", DM_PAPERWIDTH | DM_PAPERLENGTH, 256, u"", 2100, -32768, 1, 0, 0, u"", 2159, 2794, 42, 42},
      {"no width", DM_PAPERWIDTH | DM_PAPERLENGTH, 256, u"", 0, 2970, 1, 0, 0, u"", 2159, 2794, 42, 42},
      // A paper its margins leave nothing of (the built-in forms of a
      // millimetre square, a size below the margins): the default, as for none.
      {"code of a 1 mm form", DM_PAPERSIZE, 48, u"", 0, 0, 1, 0, 0, u"", 2159, 2794, 42, 42},
      {"name of a 1 mm form", DM_FORMNAME, 0, u"Reserved49", 0, 0, 1, 0, 0, u"", 2159, 2794, 42, 42},
      {"size below the margins", DM_PAPERWIDTH | DM_PAPERLENGTH, 256, u"", 80, 2970, 1, 0, 0, u"", 2159, 2794, 42, 42},
  };
  // clang-format on
  for (const Case& c : cases) {
    Put(pdev, {{DDMID_FIELDS, c.fields},
               {DDMID_PAPER_SIZE, c.code},
               {DDMID_PAPER_WIDTH, c.width},
               {DDMID_PAPER_LENGTH, c.length},
               {DDMID_ORIENTATION, c.orientation},
               {DDMID_EDGE_TO_EDGE, c.edge}});
    PutText(pdev, 19, c.form);
    ASSERT_EQ(pdev_ResolvePapers(pdev), 1) << c.name;
    const PdevPaper& paper = pdev->paper;
    EXPECT_EQ(paper.record != nullptr ? paper.record->id : 0, c.record) << c.name;
    EXPECT_EQ(std::u16string(paper.name), std::u16string(c.paperName)) << c.name;
    EXPECT_EQ(paper.width, Units(c.paperWidth)) << c.name;
    EXPECT_EQ(paper.length, Units(c.paperLength)) << c.name;
    // A turned paper's margins are differences of converted lengths.
    EXPECT_NEAR(paper.printable.left, Units(c.left), 1) << c.name;
    EXPECT_NEAR(paper.printable.top, Units(c.top), 1) << c.name;
    EXPECT_EQ(paper.landscape, c.orientation == 2 ? 1 : 0) << c.name;
  }
}

// An application's DEVMODE naming a paper no page fits on (the built-in
// forms 48 and 49 are a millimetre square) makes a device context on a
// default paper, never one of negative or overflowing sizes: a public
// DEVMODE's paper is refused when it is merged (the printer's defaults
// stand, as for a DEVMODE that names no paper); one of the driver's own is
// taken whole, and its page is laid out on the model's default paper
// (Letter in the test system's locale, as when no paper is asked).
TEST_F(PdevTest, ADevmodeOfAPaperWithoutPrintableAreaGivesTheDefaultPaper) {
  DEVMODEW none{};
  none.dmSpecVersion = DM_SPECVERSION;
  none.dmSize = sizeof(DEVMODEW);
  Pdev* fallback = Enable(&none);
  ASSERT_NE(fallback, nullptr);
  const GDIINFO printerDefault = gdi_;
  Disable(fallback);
  std::vector<BYTE> letterBytes = OwnDevmode();
  reinterpret_cast<DEVMODEW*>(letterBytes.data())->dmPaperSize = DMPAPER_LETTER;
  Pdev* letter = Enable(reinterpret_cast<DEVMODEW*>(letterBytes.data()));
  ASSERT_NE(letter, nullptr);
  const GDIINFO modelDefault = gdi_;
  Disable(letter);
  ASSERT_GT(static_cast<LONG>(printerDefault.ulHorzRes), 0);
  ASSERT_GT(static_cast<LONG>(modelDefault.ulHorzRes), 0);
  const struct {
    const char* name;
    bool own;
    short code;
    const char16_t* form;
  } cases[] = {
      {"public, code 48", false, 48, u""},
      {"public, code 49", false, 49, u""},
      {"own, code 48", true, 48, u""},
      {"own, form Reserved49", true, 49, u"Reserved49"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = c.own ? OwnDevmode() : std::vector<BYTE>(sizeof(DEVMODEW));
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    if (!c.own) {
      devmode->dmSpecVersion = DM_SPECVERSION;
      devmode->dmSize = sizeof(DEVMODEW);
    }
    devmode->dmFields = DM_PAPERSIZE | (c.form[0] != 0 ? DWORD{DM_FORMNAME} : 0);
    devmode->dmPaperSize = c.code;
    std::memset(devmode->dmFormName, 0, sizeof devmode->dmFormName);
    std::char_traits<char16_t>::copy(devmode->dmFormName, c.form, std::char_traits<char16_t>::length(c.form));
    gdi_ = GDIINFO{};
    Pdev* pdev = Enable(devmode);
    ASSERT_NE(pdev, nullptr);
    const GDIINFO& expected = c.own ? modelDefault : printerDefault;
    EXPECT_EQ(gdi_.ulHorzRes, expected.ulHorzRes);
    EXPECT_EQ(gdi_.ulVertRes, expected.ulVertRes);
    EXPECT_EQ(gdi_.ulHorzSize, expected.ulHorzSize);
    EXPECT_EQ(gdi_.szlPhysSize.cx, expected.szlPhysSize.cx);
    EXPECT_EQ(gdi_.ptlPhysOffset.x, expected.ptlPhysOffset.x);
    Disable(pdev);
  }
}

// A DEVMODE of the driver's own whose paper code and form name name
// different papers (an application changed one and not the other): the job
// header's paper (setting 8) and the page's paper must be the same one.
TEST_F(PdevTest, AnOwnDevmodeWithPaperCodeAndFormNameAtOddsGivesOnePaper) {
  struct Case {
    const char* name;
    DWORD fields;
    short code;
    const char16_t* form;
    WORD paper;  // setting 8 and the document paper's record
    const char16_t* paperName;
    // clang-format off
  } cases[] = {
      {"code changed, old form left", DM_PAPERSIZE | DM_FORMNAME, DMPAPER_LETTER, u"A4", 1, u"Letter"},
      {"code changed back", DM_PAPERSIZE | DM_FORMNAME, DMPAPER_A4, u"Legal", 9, u"A4"},
      {"both agree", DM_PAPERSIZE | DM_FORMNAME, DMPAPER_LEGAL, u"Legal", 5, u"Legal"},
      {"form name alone", DM_FORMNAME, DMPAPER_A4, u"Letter", 1, u"Letter"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<BYTE> bytes = OwnDevmode();
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    devmode->dmFields = (devmode->dmFields & ~DWORD{DM_PAPERSIZE | DM_FORMNAME}) | c.fields;
    devmode->dmPaperSize = c.code;
    std::memset(devmode->dmFormName, 0, sizeof devmode->dmFormName);
    std::char_traits<char16_t>::copy(devmode->dmFormName, c.form,
                                     std::char_traits<char16_t>::length(c.form));
    Pdev* pdev = Enable(devmode);
    ASSERT_NE(pdev, nullptr) << c.name;
    EXPECT_EQ(job_GetSettingWord(pdev, DDMID_PAPER_SIZE), c.paper) << c.name;
    ASSERT_NE(pdev->paper.record, nullptr) << c.name;
    EXPECT_EQ(pdev->paper.record->id, c.paper) << c.name;
    EXPECT_EQ(std::u16string(pdev->paper.name), c.paperName) << c.name;
    Disable(pdev);
  }
}

TEST_F(PdevTest, TheOutputPaperFollowsTheWantedPaperOrTheDocument) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  struct Case {
    const char* name;
    WORD wanted;
    WORD record;
    LONG width;
  } cases[] = {{"follows the document", 267, 9, 2100}, {"Letter asked for", 1, 1, 2159}};
  for (const Case& c : cases) {
    Put(pdev, {{DDMID_FIELDS, DM_PAPERSIZE},
               {DDMID_PAPER_SIZE, 9},
               {DDMID_OUTPUT_SIZE, c.wanted},
               {DDMID_ORIENTATION, 1}});
    ASSERT_EQ(pdev_ResolvePapers(pdev), 1) << c.name;
    ASSERT_NE(pdev->outputPaper.record, nullptr) << c.name;
    EXPECT_EQ(pdev->outputPaper.record->id, c.record) << c.name;
    EXPECT_EQ(pdev->outputPaper.width, Units(c.width)) << c.name;
    EXPECT_EQ(pdev->outputPaper.substituted, 0) << c.name;
  }
}

// A DEVMODE that names no paper prints on the default paper, which then
// stands in for the document's: the output paper is marked substituted,
// and a later change of the paper region puts the new region's default
// paper in its place. A paper the document named stays.
TEST_F(PdevTest, TheDefaultPaperOfAPaperlessDevmodeFollowsThePaperRegion) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  auto region = [&](BYTE value) {
    return esc_Dispatch(&surface, DRVESC_SET_PAPER_REGION, 1, &value, 0, nullptr);
  };
  ASSERT_EQ(region(1), 1);  // letter region: Letter is the default paper
  const struct {
    const char* name;
    Values values;
    LONG substituted;
    WORD afterRegionChange;
  } cases[] = {
      {"no paper named", {{DDMID_FIELDS, 0}, {DDMID_OUTPUT_SIZE, 267}}, 1, 9},
      {"A5 named",
       {{DDMID_FIELDS, DM_PAPERSIZE}, {DDMID_PAPER_SIZE, 11}, {DDMID_OUTPUT_SIZE, 267}},
       0,
       11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(region(1), 1);
    Put(pdev, c.values);
    ASSERT_EQ(pdev_ResolvePapers(pdev), 1);
    EXPECT_EQ(pdev->outputPaper.substituted, c.substituted);
    ASSERT_EQ(region(2), 1);  // A4 region
    ASSERT_NE(pdev->outputPaper.record, nullptr);
    EXPECT_EQ(pdev->outputPaper.record->id, c.afterRegionChange);
    if (c.substituted) {
      EXPECT_EQ(pdev->outputPaper.width, Units(2100));
    }
  }
  region(1);
}

TEST_F(PdevTest, ADamagedPdevIsRefusedByEveryEntryPoint) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  pdev->trailingTag[3] = 'Y';
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  auto handle = reinterpret_cast<DHPDEV>(pdev);
  const struct {
    const char* name;
    BOOL (*call)(SURFOBJ*, DHPDEV);
    // clang-format off
  } calls[] = {
      {"StartDoc", [](SURFOBJ* s, DHPDEV) { return pdev_StartDoc(s, const_cast<LPWSTR>(u"x"), 1); }},
      {"StartPage", [](SURFOBJ* s, DHPDEV) { return pdev_StartPage(s); }},
      {"SendPage", [](SURFOBJ* s, DHPDEV) { return pdev_SendPage(s); }},
      {"EndDoc", [](SURFOBJ* s, DHPDEV) { return pdev_EndDoc(s, 0); }},
      {"EnableSurface", [](SURFOBJ*, DHPDEV h) { return pdev_EnableSurface(h) != nullptr ? TRUE : FALSE; }},
      {"ResetPdev", [](SURFOBJ*, DHPDEV h) { return pdev_ResetPdev(h, h); }},
  };
  // clang-format on
  for (const auto& c : calls) {
    SetLastError(0);
    EXPECT_FALSE(c.call(&surface, handle)) << c.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.name;
  }
  SetLastError(0);
  pdev_DisableSurface(handle);
  EXPECT_EQ(GetLastError(), 0u);
  pdev->trailingTag[3] = 'X';
}

// The M640xe's description with an alignment step of 8 for user sizes and
// B5 without a PCL XL media size.
class PdevVariantTest : public PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    std::ifstream in(std::string(VORN_SOURCE_DIR) + "/models/m640xe/m640xe.yaml");
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Replace(&source, "user_size_step: 1", "user_size_step: 8");
    Replace(&source, "margins: margins, media_code: 11,", "margins: margins, media_code: 65535,");
    dddc::Output out;
    std::string error;
    ASSERT_TRUE(dddc::Compile(source, std::string(VORN_SOURCE_DIR) + "/models/m640xe", out, error))
        << error;
    printer_ = InstallPrinter(u"Variant", Stage("variant.bin", out.model), u"VARIANT.DDD",
                              {Stage(out.companionName, out.companion)});
    ASSERT_NE(printer_, nullptr);
  }
  static void Replace(std::string* text, const std::string& from, const std::string& to) {
    const size_t at = text->find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text->replace(at, from.size(), to);
  }
};

TEST_F(PdevVariantTest, AUserSizeGivesTheAlignmentRemainderToTheRightAndBottomMargins) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  Put(pdev, {{DDMID_FIELDS, DM_PAPERWIDTH | DM_PAPERLENGTH},
             {DDMID_PAPER_SIZE, 256},
             {DDMID_PAPER_WIDTH, 1003},
             {DDMID_PAPER_LENGTH, 2004},
             {DDMID_ORIENTATION, 1},
             {DDMID_EDGE_TO_EDGE, 0}});
  ASSERT_EQ(pdev_ResolvePapers(pdev), 1);
  EXPECT_EQ(pdev->paper.record, nullptr);
  EXPECT_EQ(pdev->paper.printable.left, Units(42));
  EXPECT_EQ(pdev->paper.printable.right, Units(1003 - 42 - 3));
  EXPECT_EQ(pdev->paper.printable.bottom, Units(2004 - 42 - 4));
}

TEST_F(PdevVariantTest, APaperThePrinterCannotBeAskedForIsPrintedOnTheDefaultPaper) {
  Pdev* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  Put(pdev, {{DDMID_FIELDS, DM_PAPERSIZE},
             {DDMID_PAPER_SIZE, 13},
             {DDMID_OUTPUT_SIZE, 267},
             {DDMID_ORIENTATION, 1}});
  ASSERT_EQ(pdev_ResolvePapers(pdev), 1);
  ASSERT_NE(pdev->paper.record, nullptr);
  EXPECT_EQ(pdev->paper.record->id, 13);
  const PdevPaper& out = pdev->outputPaper;
  ASSERT_NE(out.record, nullptr);
  // The default paper (Letter in the test system's locale) is larger than
  // B5: the page keeps its size and goes on the default paper.
  EXPECT_EQ(out.record->id, 1);
  EXPECT_EQ(out.substituted, 1);
  EXPECT_EQ(out.width, pdev->paper.width);
  EXPECT_TRUE(pdev_PaperHasXlMediaCode(out.record));
  EXPECT_FALSE(pdev_PaperHasXlMediaCode(pdev->paper.record));
}

class PdevDocTest : public PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    pdev_ = Enable();
    ASSERT_NE(pdev_, nullptr);
    surface_.dhpdev = reinterpret_cast<DHPDEV>(pdev_);
  }
  DWORD StartSpoolJob() {
    DOC_INFO_1W info{const_cast<LPWSTR>(u"Doc"), nullptr, nullptr};
    return StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  }
  Pdev* pdev_ = nullptr;
  SURFOBJ surface_{};
};

TEST_F(PdevDocTest, PagesOpenOnceAndAFailedStartFailsThem) {
  const DWORD job = StartSpoolJob();
  ASSERT_TRUE(pdev_StartDoc(&surface_, const_cast<LPWSTR>(u"Doc"), job));
  EXPECT_EQ(pdev_->documentFlags, PDEV_IN_DOCUMENT);
  ASSERT_TRUE(pdev_StartPage(&surface_));
  EXPECT_EQ(pdev_->documentFlags, PDEV_IN_DOCUMENT | PDEV_PAGE_STARTED | PDEV_PAGE_OPEN);
  ASSERT_TRUE(pdev_StartPage(&surface_));
  EXPECT_EQ(pdev_->documentFlags, PDEV_IN_DOCUMENT | PDEV_PAGE_STARTED | PDEV_PAGE_OPEN);
  ASSERT_TRUE(pdev_SendPage(&surface_));
  EXPECT_EQ(pdev_->documentFlags, PDEV_IN_DOCUMENT | PDEV_PAGE_STARTED);
  ASSERT_TRUE(pdev_EndDoc(&surface_, 0));
  EXPECT_EQ(pdev_->documentFlags, 0u);
  EXPECT_EQ(pdev_->xl.stream, nullptr);
  EndDocPrinter(printer_);

  // A start whose job objects cannot be made fails, and so does every
  // page after it.
  jobtest::FailJobObject(JobObject::ColorContext);
  const DWORD second = StartSpoolJob();
  EXPECT_FALSE(pdev_StartDoc(&surface_, const_cast<LPWSTR>(u"Doc"), second));
  jobtest::FailJobObject(std::nullopt);
  EXPECT_TRUE(pdev_->documentFlags & PDEV_JOB_FAILED);
  EXPECT_FALSE(pdev_StartPage(&surface_));
  EXPECT_TRUE(pdev_EndDoc(&surface_, ED_ABORTDOC));
  EXPECT_EQ(pdev_->xl.stream, nullptr);
  AbortPrinter(printer_);
}

// A page that fails leaves a job cut short: no later page is taken, the
// end of the document answers failure and the spooler's job is given up
// rather than printed. The next document starts afresh.
TEST_F(PdevDocTest, AFailedPageFailsTheDocumentsEnd) {
  const DWORD job = StartSpoolJob();
  ASSERT_TRUE(pdev_StartDoc(&surface_, const_cast<LPWSTR>(u"Doc"), job));
  ASSERT_TRUE(pdev_StartPage(&surface_));
  ASSERT_EQ(job_PreparePageForDrawing(pdev_), 0);
  ASSERT_TRUE(pdev_SendPage(&surface_));
  ASSERT_TRUE(pdev_StartPage(&surface_));
  // A sheet class no sheet can carry makes the second sheet fail.
  pdev_->extension.colorClassOn = 1;
  pdev_->extension.colorClass = 7;
  EXPECT_NE(job_PreparePageForDrawing(pdev_), 0);
  EXPECT_FALSE(pdev_SendPage(&surface_));
  EXPECT_FALSE(pdev_StartPage(&surface_)) << "no page after a failed one";
  EXPECT_FALSE(pdev_EndDoc(&surface_, 0));
  EXPECT_EQ(pdev_->xl.stream, nullptr);
  const auto jobs = ctl::SpooledJobs(kName);
  ASSERT_FALSE(jobs.empty());
  EXPECT_TRUE(jobs.back().aborted);
  EndDocPrinter(printer_);

  pdev_->extension.colorClassOn = 0;
  const DWORD next = StartSpoolJob();
  ASSERT_TRUE(pdev_StartDoc(&surface_, const_cast<LPWSTR>(u"Doc"), next));
  ASSERT_TRUE(pdev_StartPage(&surface_));
  ASSERT_EQ(job_PreparePageForDrawing(pdev_), 0);
  ASSERT_TRUE(pdev_SendPage(&surface_));
  EXPECT_TRUE(pdev_EndDoc(&surface_, 0));
  EndDocPrinter(printer_);
  EXPECT_FALSE(ctl::SpooledJobs(kName).back().aborted);
}

TEST_F(PdevDocTest, AnAbortAfterDrawingFreesTheJobWithoutEndingIt) {
  const DWORD job = StartSpoolJob();
  ASSERT_TRUE(pdev_StartDoc(&surface_, const_cast<LPWSTR>(u"Doc"), job));
  ASSERT_TRUE(pdev_StartPage(&surface_));
  ASSERT_EQ(job_PreparePageForDrawing(pdev_), 0);
  ASSERT_NE(pdev_->xl.stream, nullptr);
  ASSERT_TRUE(pdev_EndDoc(&surface_, ED_ABORTDOC));
  // The page stays marked open until the next document starts.
  EXPECT_EQ(pdev_->documentFlags, PDEV_PAGE_OPEN);
  EXPECT_EQ(pdev_->xl.stream, nullptr);
  EXPECT_EQ(pdev_->writer, nullptr);
  EXPECT_EQ(pdev_->state.jobFlags, 0);
  AbortPrinter(printer_);
}

TEST_F(PdevDocTest, AResetBeforeAnyDocumentMovesOnlyTheSnapshot) {
  Pdev* fresh = Enable();
  ASSERT_NE(fresh, nullptr);
  ASSERT_TRUE(pdev_ResetPdev(reinterpret_cast<DHPDEV>(pdev_), reinterpret_cast<DHPDEV>(fresh)));
  EXPECT_EQ(fresh->documentFlags, 0u);
  EXPECT_EQ(fresh->xl.stream, nullptr);
}

TEST_F(PdevDocTest, AResetBetweenPagesMovesTheJobToTheNewPdev) {
  const DWORD job = StartSpoolJob();
  ASSERT_TRUE(pdev_StartDoc(&surface_, const_cast<LPWSTR>(u"Doc"), job));
  ASSERT_TRUE(pdev_StartPage(&surface_));
  ASSERT_EQ(job_PreparePageForDrawing(pdev_), 0);
  ASSERT_TRUE(pdev_SendPage(&surface_));
  OutputStream* stream = pdev_->xl.stream;

  Pdev* fresh = Enable();
  ASSERT_NE(fresh, nullptr);
  Put(fresh, {{DDMID_ORIENTATION, 2}});
  ASSERT_TRUE(pdev_ResetPdev(reinterpret_cast<DHPDEV>(pdev_), reinterpret_cast<DHPDEV>(fresh)));
  EXPECT_EQ(fresh->xl.stream, stream);
  EXPECT_EQ(pdev_->xl.stream, nullptr);
  EXPECT_EQ(pdev_->writer, nullptr);
  ASSERT_NE(fresh->writer, nullptr);
  EXPECT_EQ(fresh->writer->xw, &fresh->xl);
  EXPECT_EQ(fresh->documentFlags, PDEV_IN_DOCUMENT | PDEV_PAGE_STARTED | PDEV_CONTINUES);
  EXPECT_EQ(job_GetSettingWord(fresh, DDMID_ORIENTATION), 2);

  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(fresh);
  // The new Pdev goes on with the job: no second job starts.
  ASSERT_TRUE(pdev_StartDoc(&surface, const_cast<LPWSTR>(u"Doc"), job));
  EXPECT_EQ(fresh->xl.stream, stream);
  ASSERT_TRUE(pdev_StartPage(&surface));
  EXPECT_FALSE(fresh->documentFlags & PDEV_CONTINUES);
  ASSERT_EQ(job_PreparePageForDrawing(fresh), 0);
  ASSERT_TRUE(pdev_SendPage(&surface));
  ASSERT_TRUE(pdev_EndDoc(&surface, 0));
  EndDocPrinter(printer_);
  Disable(pdev_);
  pdev_ = nullptr;
}

}  // namespace
