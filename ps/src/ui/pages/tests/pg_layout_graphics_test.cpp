// The Layout and Graphics pages, the colour dialogs and the pictures, on
// the window system over a feature model of the test's own.
#include "pg_fixture.h"
#include "pg_pages.h"

#include <platform/control/ui.h>

#include <functional>

namespace pgtest {
namespace {

class SheetPagesTest : public PageTest {
 protected:
  INT_PTR Run(pg::SheetPage* page, int template_id, const std::function<void(HWND sheet, HWND page)>& script) {
    return RunSheet(page, template_id, script);
  }
};

// The preview's code has one digit per feature: orientation, pages per
// sheet, frame, signature, subsets.
TEST(LayoutPreviewTest, CodesChooseTheirBitmap) {
  struct Row {
    const char* name;
    unsigned code;
    int bitmap;
  };
  // Read a code from its lowest digit: 0x25212 is orientation 2 (portrait), pages 1, frame 2,
  // signature 5 and subsets 2. Orientation 1 is landscape. A missing orientation digit, or a
  // combination that has no picture, gives 0.
  const Row rows[] = {
      {"landscape 2-up with frame", 0x11121, 11404},
      {"landscape 2-up without frame", 0x11221, 11405},
      {"portrait 2-up with frame", 0x11122, 11402},
      {"portrait 2-up without frame", 0x11222, 11403},
      {"one page, portrait", 0x11112, 11400},
      {"booklet pages, landscape", 0x11171, 11440},
      {"signature with the frame flag True", 0x12111, 11426},
      {"signature with the frame flag False", 0x12211, 11426},
      {"signature with subsets", 0x25212, 11433},
      {"signature with N-up: none", 0x12121, 0},
      {"N-up with subsets: none", 0x21121, 0},
      {"one page, subsets, frame on: none", 0x21111, 0},
      {"no orientation digit", 0x11120, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(pg::LayoutPreviewBitmap(row.code), row.bitmap) << row.name;
  }
}

TEST_F(PageTest, LayoutCodeReadsTheModelAndFallsBackToEachFirstRow) {
  // The digits do not follow the positions in the model: Landscape is at index 1 and gives digit
  // 1, while two pages, also at index 1, gives 2. With False as 2, no signature as 1 and 20Sheets
  // as 2 the code is 0x21221.
  model_.AddList("%Orientation", {"Portrait", "Landscape"}).selection = 1;
  model_.AddList("%PagePerSheet", {"1", "2", "4", "6", "9", "16", "Booklet"}).selection = 1;
  model_.AddList("$DisableFrameNup", {"True", "False"}).selection = 1;
  model_.AddList("QVSigVol", {"None", "1Sheet", "20Sheets", "Odd"}).selection = 2;
  EXPECT_EQ(pg::LayoutCode(&model_), 0x21221u) << "no signature: its first row";
  model_.features["QVSigVol"].selection = 3;
  // Subsets are the fifth digit, so a shift by 16 bits leaves that digit alone. Odd matches no row
  // and falls back to 1.
  EXPECT_EQ(pg::LayoutCode(&model_) >> 16, 1u) << "an unlisted subset option";
}

TEST_F(SheetPagesTest, LayoutPageRunsItsControlsAndHidesTheMarginShift) {
  // The signature and booklet features are left out of the model on purpose: the page has to hide
  // their controls when it opens.
  model_.AddList("%PagePerSheet", {"1", "2", "4"});
  model_.AddList("$DisableFrameNup", {"True", "False"});
  model_.AddList("$SaddleMargin", {"False", "True"});
  model_.features["$SaddleMarginWidth"].name = u"Width";
  // The width is stored in thousandths of what the field shows: 5000 appears as 5, and 50 is
  // stored as 50000.
  model_.features["$SaddleMarginWidth"].selection = 5000;
  model_.AddList("!LayoutPreviewBitmap", {});
  pg::LayoutPage page(&context_);
  Run(&page, pg::kLayoutTemplate, [&](HWND sheet, HWND window) {
    EXPECT_FALSE(ctl::ReadControl(GetDlgItem(window, 11314)).visible) << "margin shift";
    EXPECT_FALSE(ctl::ReadControl(GetDlgItem(window, pg::kIdSeparator)).visible) << "no signature feature";
    EXPECT_FALSE(ctl::ReadControl(GetDlgItem(window, 11305)).visible) << "no booklet list";
    EXPECT_EQ(ItemText(window, 11312), u"5");
    // $DisableFrameNup starts at True, its first option, so this click turns it to False.
    EXPECT_TRUE(ctl::Click(GetDlgItem(window, 11303)));  // frame on
    EXPECT_TRUE(ctl::Click(GetDlgItem(window, 11310)));  // saddle margin
    HWND width = GetDlgItem(window, 11312);
    ctl::Focus(width);
    // 51 is not accepted and the field still reads 5, while 50 below is, so 50 is the highest
    // whole value.
    ctl::TypeText(width, u"51");
    EXPECT_EQ(ItemText(window, 11312), u"5");
    ctl::TypeText(width, u"50");
    ctl::PressSheetButton(sheet, IDOK);
  });
  EXPECT_EQ(model_.Current("$DisableFrameNup"), "False") << "checked: a frame is drawn";
  EXPECT_EQ(model_.Current("$SaddleMargin"), "True");
  EXPECT_EQ(model_.features["$SaddleMarginWidth"].selection, 50000);
}

class GraphicsTest : public SheetPagesTest {
 protected:
  void SetUp() override {
    SheetPagesTest::SetUp();
    // The options run downwards from +5, so the index is 5 minus the value: 0 is at index 5, +2 at
    // 3 and -4 at 9. The trackbar and the edit field show values, the model stores indexes.
    auto& brightness = model_.AddList("QVBrightness", {"+5", "+4", "+3", "+2", "+1", "0", "-1", "-2", "-3", "-4", "-5"});
    brightness.selection = 5;
    model_.AddList("QVOutputMode", {"Standard", "HighQuality", "HighResolution"});
    model_.AddList("$GraphicsMode", {"General", "Expert"});
    model_.AddList("QVRGBCorrection", {"None", "Perceptual", "Saturation"});
    model_.AddList("QVRGBBCorrection", {"1.0", "1.8", "2.2"});
    // These have no options; being in the map is all HasItem needs to report the pictures and
    // buttons as present.
    for (const char* item : {"!OutputModeBitmap", "!BrightnessBitmap", "!ImageBalance", "!ColorBalance"}) {
      model_.AddList(item, {});
    }
  }
};

TEST_F(GraphicsTest, BrightnessTrackbarAndEditShowOneValue) {
  pg::GraphicsPage page(&context_);
  Run(&page, pg::kGraphicsTemplate, [&](HWND sheet, HWND window) {
    HWND track = GetDlgItem(window, 12226);
    EXPECT_EQ(ctl::ReadControl(track).position, 0);
    EXPECT_TRUE(ctl::ScrollTo(track, 2));
    EXPECT_EQ(ItemText(window, 12224), u"2");
    // Read while the sheet is still open: the trackbar's move reaches the model at once, not at
    // OK.
    EXPECT_EQ(model_.features["QVBrightness"].selection, 3);
    HWND edit = GetDlgItem(window, 12224);
    ctl::Focus(edit);
    ctl::TypeText(edit, u"-4");
    // The other direction: typing a value moves the trackbar too.
    EXPECT_EQ(ctl::ReadControl(track).position, -4);
    ctl::PressSheetButton(sheet, IDOK);
  });
  EXPECT_EQ(model_.Current("QVBrightness"), "-4");
}

TEST_F(GraphicsTest, ExpertModeNeedsACorrectionAndTheTemplateFollowsTheCorrections) {
  // Expert mode does not stay together with None as the RGB correction: opening the page moves the
  // correction to Perceptual.
  model_.features["$GraphicsMode"].selection = 1;
  pg::GraphicsPage page(&context_);
  std::vector<bool> gamma_enabled;
  std::vector<bool> rgb_enabled;
  Run(&page, pg::kGraphicsTemplate, [&](HWND sheet, HWND window) {
    EXPECT_EQ(model_.Current("QVRGBCorrection"), "Perceptual") << "expert mode at opening";
    // Changed in the model directly, so that the dialog opens with None in the general mode. The
    // check after the sheet shows that neither the change of mode nor OK in the dialog raised it
    // again.
    model_.features["QVRGBCorrection"].selection = 0;
    EXPECT_TRUE(ctl::Click(GetDlgItem(window, 12206)));  // general mode
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
      gamma_enabled.push_back(ctl::ReadControl(GetDlgItem(dialog, 12306)).enabled);
      rgb_enabled.push_back(ctl::ReadControl(GetDlgItem(dialog, 12302)).enabled);
      ctl::Click(GetDlgItem(dialog, pg::kIdOk));
    });
    EXPECT_TRUE(ctl::Click(GetDlgItem(window, 12216)));
    ctl::PressSheetButton(sheet, IDOK);
  });
  EXPECT_EQ(model_.Current("$GraphicsMode"), "General");
  EXPECT_EQ(model_.Current("QVRGBCorrection"), "None")
      << "in the general mode the image type chooses the correction: the dialog leaves it";
  ASSERT_EQ(ctl::DialogCalls().size(), 1u);
  EXPECT_EQ(ctl::DialogCalls()[0].template_name, u"#12315") << "RGB correction only";
  // Comparing whole vectors also proves that the dialog's script ran exactly once.
  EXPECT_EQ(gamma_enabled, std::vector<bool>{true});
  EXPECT_EQ(rgb_enabled, std::vector<bool>{false}) << "expert lists are disabled in the general mode";
}

TEST_F(GraphicsTest, ColourBalanceSetsTheTargetsDensityAndFillsTheIndicator) {
  model_.AddList("$ColorBalanceAdjustment", {"False", "True"});
  model_.AddList("$ColorBalanceTarget", {"Cyan", "Magenta", "Yellow", "Black"});
  model_.AddList("!ColorIndicator", {});
  // Twelve number features, one for each colour and range, all starting at 0. The dialog must
  // write to the one that belongs to the chosen target and the edited range.
  for (const char* colour : {"Black", "Cyan", "Magenta", "Yellow"}) {
    for (const char* range : {"Low", "Middle", "High"}) {
      auto& density = model_.features[std::string("$ColorDensity_") + colour + range];
      density.name = u"density";
    }
  }
  pg::GraphicsPage page(&context_);
  // Zero is neither magenta nor white, so a picture that was never taken fails both checks.
  std::uint32_t filled = 0;
  std::uint32_t empty = 0;
  Run(&page, pg::kGraphicsTemplate, [&](HWND sheet, HWND window) {
    ctl::QueueDialogScript([&](HWND dialog, DLGPROC) {
      EXPECT_TRUE(ctl::Click(GetDlgItem(dialog, 12401)));
      EXPECT_TRUE(ctl::SelectItemText(GetDlgItem(dialog, 12403), u"Magenta (name)"));
      HWND middle = GetDlgItem(dialog, 12410);
      ctl::Focus(middle);
      ctl::TypeText(middle, u"2");
      // Messages still pending from the typing are handled before the picture is taken.
      ctl::PumpMessages();
      // The middle column: cells up to +2 in magenta, the +3 cell white.
      auto picture = ctl::DrawWindow(dialog);
      // Window rectangles are in screen coordinates while the picture starts at the dialog's
      // corner, so the corner is subtracted. Sampling the centre of a cell keeps clear of its
      // border.
      RECT dialog_rect{}, cell{}, top{};
      GetWindowRect(dialog, &dialog_rect);
      GetWindowRect(GetDlgItem(dialog, 12423), &cell);  // +2
      GetWindowRect(GetDlgItem(dialog, 12422), &top);   // +3
      filled = picture.At((cell.left + cell.right) / 2 - dialog_rect.left, (cell.top + cell.bottom) / 2 - dialog_rect.top);
      empty = picture.At((top.left + top.right) / 2 - dialog_rect.left, (top.top + top.bottom) / 2 - dialog_rect.top);
      ctl::Click(GetDlgItem(dialog, pg::kIdOk));
    });
    EXPECT_TRUE(ctl::Click(GetDlgItem(window, 12217)));
    ctl::PressSheetButton(sheet, IDOK);
  });
  EXPECT_EQ(model_.features["$ColorDensity_MagentaMiddle"].selection, 2);
  // A density of a colour that is not the target keeps its value.
  EXPECT_EQ(model_.features["$ColorDensity_BlackMiddle"].selection, 0);
  // The mask drops the top byte. Magenta and white read the same whether red or blue comes first,
  // so the order of the colour bytes does not matter here.
  EXPECT_EQ(filled & 0xFFFFFF, 0xFF00FFu);
  EXPECT_EQ(empty & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace pgtest
