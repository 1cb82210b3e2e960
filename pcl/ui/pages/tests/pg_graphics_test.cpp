// The colour sub-sheet driven through the window system's script: the
// adjustment it takes reaches the job's settings, the density swatch fills
// its boxes by the lowest bit, and a profile that went away or is no
// colour profile is refused with its message.
#include "ui_pages_fixture.h"

#include "job/esc_protocol.h"
#include "pages/pg_graphics.h"
#include "pages/pg_page13.h"

#include <platform/control/files.h>

#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

using ui_testing::PagesTest;

TEST(ColourSwatch, ARowFillsUpToItsLowestSetBit) {
  struct Row {
    DWORD value;
    INT row;
    INT filled;
  } const rows[] = {
      {0x8, 0, 4},      {0x9, 0, 1},       {0x40, 0, 7},      {0x0, 0, 0},    {0x80, 0, 0},
      {0x800, 1, 4},    {0x8, 1, 0},       {0x10000, 2, 1},   {0x7F0000, 2, 1}, {0x400000, 2, 7},
      {0xFFFFFFFF, 3, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(pg_SwatchFilledBoxes(r.value, r.row), r.filled) << std::hex << r.value << " row " << r.row;
}

class ColourSheetTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    OpenSession(UI_SHEET_DOCUMENT);
  }
  void Opened(WORD ddmid, LONGLONG value) {
    Set(root_->current.settings, ddmid, value);
    Set(root_->opening.settings, ddmid, value);
  }
  void OpenedText(WORD ddmid, LPCWSTR text) {
    ASSERT_TRUE(pg_SetText(root_->current.settings, nullptr, ddmid, text));
    ASSERT_TRUE(pg_SetText(root_->opening.settings, nullptr, ddmid, text));
  }
  // A profile file of 132 bytes: a header with the given class, colour
  // space and connection space and no tags.
  std::u16string WriteProfile(const char16_t* name, const char* deviceClass, const char* space) {
    BYTE bytes[132] = {};
    bytes[3] = 132;
    std::memcpy(bytes + 12, deviceClass, 4);
    std::memcpy(bytes + 16, space, 4);
    std::memcpy(bytes + 20, "XYZ ", 4);
    std::memcpy(bytes + 36, "acsp", 4);
    CreateDirectoryW(u"C:\\colour", nullptr);
    const std::u16string path = std::u16string(u"C:\\colour\\") + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes, sizeof bytes, &written, nullptr);
    CloseHandle(file);
    return path;
  }
  // The dispatch context of a page of the session, as a control's handler
  // gets it.
  UiDispatchContext ContextOf(HWND page) {
    UiDispatchContext context{};
    context.window = page;
    context.settings = root_->current.settings;
    context.printerData = root_->current.printerData;
    context.db = session_->db;
    context.permission = 1;
    return context;
  }
};

// Adjustment per object edits the value of the chosen target; the job's
// settings carry what the page took.
TEST_F(ColourSheetTest, TheAdjustmentTakenReachesTheJobsSettings) {
  Opened(DDMID_ADJUST_TARGET, 0);
  RunSubSheet({{506, dlg_ColourAdjustProc}, {512, dlg_ColourSwatchProc}, {507, dlg_ColourProfileProc}},
              [&](HWND sheet) {
                HWND page = ctl::CurrentSheetPage(sheet);
                EXPECT_TRUE(ctl::Click(GetDlgItem(page, 1317)));
                EXPECT_TRUE(ctl::TypeText(GetDlgItem(page, 1094), u"10"));
                ctl::Focus(GetDlgItem(page, 1099));
                ctl::PressSheetButton(sheet, IDOK);
              });
  EXPECT_EQ(Get(root_->current.settings, DDMID_ADJUST_PER_OBJECT), 1);
  EXPECT_EQ(Get(root_->current.settings, 275), 10) << "the text's brightness";
  EXPECT_EQ(Get(root_->current.settings, DDMID_BRIGHTNESS), 0) << "all objects keep theirs";

  // A job opened with these settings hands them to the graphics library.
  HDC dc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<DEVMODEW*>(root_->current.settings));
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"Colour", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  auto job = std::make_unique<SettingsBuffer>();
  EXPECT_GT(ExtEscape(dc, DRVESC_GET_SETTINGS, 0, nullptr, static_cast<int>(ESC_SETTINGS_BYTES),
                      reinterpret_cast<LPSTR>(job.get())),
            0);
  AbortDoc(dc);
  DeleteDC(dc);
  EXPECT_EQ(Get(job.get(), DDMID_ADJUST_PER_OBJECT), 1);
  EXPECT_EQ(Get(job.get(), 275), 10);
}

// The adjustment page's sample shows the adjustments: brightness lightens
// it, gray output turns it gray, and without adjustments it is the image
// as stored.
TEST_F(ColourSheetTest, TheSampleShowsTheAdjustments) {
  struct Case {
    const char* name;
    WORD setting;  // 0: none changed
    LONGLONG value;
  } const cases[] = {
      {"as stored", 0, 0},
      {"brighter", DDMID_BRIGHTNESS, 60},
      {"gray output", DDMID_COLOR_MODE, 1},
  };
  std::vector<ctl::Picture> samples;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened(DDMID_BRIGHTNESS, 0);
    Opened(DDMID_COLOR_MODE, 0);
    if (c.setting != 0) Opened(c.setting, c.value);
    RunSubSheet({{506, dlg_ColourAdjustProc}}, [&](HWND sheet) {
      HWND page = ctl::CurrentSheetPage(sheet);
      samples.push_back(
          ui_testing::CropToControl(ctl::DrawWindow(page), page, GetDlgItem(page, 1282)));
      ctl::PressSheetButton(sheet, IDCANCEL);
    });
  }
  ASSERT_EQ(samples.size(), 3u);
  auto brightness = [](const ctl::Picture& p) {
    ULONGLONG sum = 0;
    for (std::uint32_t px : p.pixels) sum += (px & 0xFF) + ((px >> 8) & 0xFF) + ((px >> 16) & 0xFF);
    return sum;
  };
  auto colourful = [](const ctl::Picture& p) {
    size_t count = 0;
    for (std::uint32_t px : p.pixels)
      if ((px & 0xFF) != ((px >> 8) & 0xFF) || (px & 0xFF) != ((px >> 16) & 0xFF)) ++count;
    return count;
  };
  EXPECT_GT(colourful(samples[0]), 100u) << "the stored image is drawn";
  EXPECT_GT(brightness(samples[1]), brightness(samples[0]));
  EXPECT_EQ(colourful(samples[2]), 0u);
}

TEST_F(ColourSheetTest, AProfileThatWentAwayIsDroppedWithItsName) {
  Opened(DDMID_PROFILE_TEXT_GRAPHICS, 1);
  OpenedText(DDMID_ICC_PROFILE_FILE, u"C:\\colour\\gone.icm");
  std::vector<std::u16string> items;
  RunSubSheet({{507, dlg_ColourProfileProc}}, [&](HWND sheet) {
    HWND page = ctl::CurrentSheetPage(sheet);
    const auto combo = ctl::ReadControl(GetDlgItem(page, 1081));
    items = combo.items;
    EXPECT_EQ(combo.selection, 0);
    ctl::PressSheetButton(sheet, IDOK);
  });
  EXPECT_THAT(items, ::testing::ElementsAre(u"None"));
  const auto texts = BoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find(u"cannot be found"), std::u16string::npos);
  EXPECT_NE(texts[0].find(u"\ngone.icm"), std::u16string::npos);
  EXPECT_EQ(Get(root_->current.settings, DDMID_PROFILE_TEXT_GRAPHICS), 0);
  EXPECT_EQ(std::u16string(ui_ReadText(DDMID_ICC_PROFILE_FILE, root_->current.settings, nullptr)), u"");
}

// A chosen file is taken only when it is a monitor or scanner profile in
// RGB; for the images as for text and graphics.
TEST_F(ColourSheetTest, OnlyAnRgbDeviceProfileIsTaken) {
  struct Row {
    const char* name;
    const char* deviceClass;
    const char* space;
    INT taken;
  } const rows[] = {
      {"monitor RGB", "mntr", "RGB ", 1},
      {"scanner RGB", "scnr", "RGB ", 1},
      {"printer profile", "prtr", "RGB ", 0},
      {"monitor CMYK", "mntr", "CMYK", 0},
  };
  const std::u16string good = WriteProfile(u"first.icm", "mntr", "RGB ");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ctl::ClearMessageBoxCalls();
    const std::u16string path = WriteProfile(u"chosen.icm", r.deviceClass, r.space);
    RunSubSheet({{507, dlg_ColourProfileProc}}, [&](HWND sheet) {
      UiDispatchContext context = ContextOf(ctl::CurrentSheetPage(sheet));
      EXPECT_EQ(pg_FirstProfileChosen(&context, path.c_str()), r.taken);
      EXPECT_EQ(pg_SecondProfileChosen(&context, path.c_str()), r.taken);
      ui_FreeNoResult(context.idList);
      ctl::PressSheetButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(BoxTexts().size(), r.taken == 1 ? 0u : 2u);
  }
  // A good profile chosen for text and graphics shows by its name.
  std::vector<std::u16string> items;
  Opened(DDMID_PROFILE_TEXT_GRAPHICS, 1);
  OpenedText(DDMID_ICC_PROFILE_FILE, good.c_str());
  RunSubSheet({{507, dlg_ColourProfileProc}}, [&](HWND sheet) {
    const auto combo = ctl::ReadControl(GetDlgItem(ctl::CurrentSheetPage(sheet), 1081));
    items = combo.items;
    EXPECT_EQ(combo.selection, 1);
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  EXPECT_THAT(items, ::testing::ElementsAre(u"None", u"first.icm"));
}

// Restoring the defaults of the graphics page and of the other settings
// page keeps the resolution (settings 20 and 21) in step, on a model with
// that capability: the graphics page by the resolution lock and scope
// (neither set: 300), the other page by the print quality (264: 300).
TEST_F(ColourSheetTest, RestoringDefaultsKeepsTheResolutionInStep) {
  struct Row {
    const char* name;
    DWORD page;
    DLGPROC procedure;
    DWORD capability;
    LONGLONG resolution;
  } const rows[] = {
      {"graphics page", 505, pg_GraphicsPageProc, 0x80000, 300},
      {"other settings page", 504, pg_DocumentPage13Proc, 0x80000, 300},
      {"graphics page, no capability", 505, pg_GraphicsPageProc, 0, 1200},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    session_->capabilities[0] = r.capability;
    for (const auto& [ddmid, value] : std::initializer_list<std::pair<WORD, LONGLONG>>{
             {20, 1200}, {21, 1200}, {271, 264}, {443, 0}})
      Opened(ddmid, value);
    ASSERT_TRUE(ui_WriteSetting(5186, nullptr, root_->current.printerData, 0));
    ASSERT_TRUE(ui_WriteSetting(5187, nullptr, root_->current.printerData, 0));
    LONGLONG resolution[2] = {-1, -1};
    RunSubSheet({{r.page, r.procedure}}, [&](HWND sheet) {
      EXPECT_TRUE(ctl::Click(GetDlgItem(ctl::CurrentSheetPage(sheet), 1090)));
      ui_ReadSetting(20, root_->current.settings, nullptr, &resolution[0]);
      ui_ReadSetting(21, root_->current.settings, nullptr, &resolution[1]);
      ctl::PressSheetButton(sheet, IDCANCEL);
    });
    EXPECT_EQ(resolution[0], r.resolution);
    EXPECT_EQ(resolution[1], r.resolution);
  }
}

}  // namespace
