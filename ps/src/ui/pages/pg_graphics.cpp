/*
 * Builds the graphics page and the two dialogs launched from it, image adjustment and colour
 * balance. Controls are tied to model keywords by ControlDef entries, and the model is the shared
 * state: the controls read and write it through FeatureBinding objects. The subclasses here add
 * what a plain binding cannot do, such as reversing the brightness scale, disabling lists in the
 * general mode, or pointing one density edit at a different keyword for each target colour. The
 * colour indicator draws from the density edits, so it depends on their current bindings.
 */
#include "kwlist.h"
#include "pg_pages.h"
#include "pg_picture.h"
#include "ps_core.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <cstring>

namespace pg {
namespace {

// Compares option keywords, not display names. A keyword that cannot be bound or has no selected
// option gives false, so a false result does not prove that another option is selected.
bool CurrentIs(FeatureSource* model, LPCSTR keyword, LPCSTR option) {
  FeatureBinding binding;
  LPCSTR current = binding.Bind(model, keyword) ? binding.GetSelectedKeyword() : nullptr;
  return current != nullptr && std::strcmp(current, option) == 0;
}

// Expert mode needs a correction: "None" becomes "Perceptual".
void EnsureCorrection(FeatureSource* model) {
  if (CurrentIs(model, "QVRGBCorrection", "None")) model->SetOption("QVRGBCorrection", "Perceptual");
}

class OutputModePicture : public ClickablePicture {
 public:
  using ClickablePicture::ClickablePicture;
  int PictureId(int, UINT, WPARAM, LPARAM) override {
    static const OptionPicture kTable[] = {
        {"Standard", 12218}, {"HighQuality", 12219}, {"PrintPage", 12221}, {"HighSpeed", 12221},
        {"HighResolution", 12220}};
    FeatureBinding binding;
    LPCSTR current = binding.Bind(model_, "QVOutputMode") ? binding.GetSelectedKeyword() : nullptr;
    // PrintPage and HighSpeed share one picture; an unreadable or unlisted mode falls through to
    // the picture of Standard.
    for (const auto& row : kTable) {
      if (current != nullptr && std::strcmp(row.option, current) == 0) return row.bitmap;
    }
    return 12218;
  }
};

// Brightness is an option list whose index i stands for the value 5 - i.
class BrightnessTrackbar : public TrackbarControl {
 public:
  using TrackbarControl::TrackbarControl;
  // The mapping is its own inverse, so both directions use the same formula: index 2 gives
  // position 3, and position 3 gives index 2 again. Index 0 is the brightest end, +5, and index 10
  // the darkest, -5.
  LONG ToPosition(LONG value) const override { return 5 - value; }
  LONG FromPosition(LONG position) const override { return 5 - position; }
  // The value is an option index here, so it is selected as an option rather than stored as a
  // number.
  bool SetValue(LONG value) override { return binding_->SelectOption(static_cast<int>(value)); }
};

// Uses the same 5 - i mapping as the trackbar. Both are bound to QVBrightness, so the two mappings
// must change together or the controls would show different values for one option.
class BrightnessEdit : public SpinEditControl {
 public:
  using SpinEditControl::SpinEditControl;
  LONG FromDisplay(LONG shown) const override { return 5 - shown; }
  LONG ToDisplay(LONG value) const override { return 5 - value; }
  bool SetValue(LONG value) override { return binding_->SelectOption(static_cast<int>(value)); }
};

class ImageAdjustmentButton : public LauncherButton {
 public:
  ImageAdjustmentButton(const ControlDef& def, HWND dialog, int template_id)
      : LauncherButton(def, dialog, 0, template_id, kImageAdjustmentHelp) {}
  ModalDialog* CreateDialogObject() override { return new ImageAdjustmentDialog(owner_); }
  // In the expert mode the dialog's RGB list asks for a correction; in the
  // general mode the image type chooses it, and the dialog shows the job's
  // own value, changing nothing a Cancel would have to take back.
  INT_PTR Launch(DialogMessage* msg) override {
    // The correction has to be in the model before the base class launches the dialog, whose RGB
    // list would otherwise start from "None".
    if (CurrentIs(model_, "$GraphicsMode", "Expert")) EnsureCorrection(model_);
    return LauncherButton::Launch(msg);
  }
};

class ColourBalanceButton : public LauncherButton {
 public:
  ColourBalanceButton(const ControlDef& def, HWND dialog)
      : LauncherButton(def, dialog, 0, kColourBalanceTemplate, kColourBalanceHelp) {}
  ModalDialog* CreateDialogObject() override { return new ColourBalanceDialog(owner_); }
};

constexpr HelpPair kGraphicsHelpTable[] = {{12225, 11402}, {0, 0}};

}  // namespace

INT_PTR GraphicsPage::OnInitDialog(DialogMessage* msg) {
  // Runs before the base initialisation, so that controls loaded there already find the corrected
  // option.
  if (model_ != nullptr && CurrentIs(model_, "$GraphicsMode", "Expert")) EnsureCorrection(model_);
  return SheetPage::OnInitDialog(msg);
}

bool GraphicsPage::BuildControls(DialogMessage*) {
  static const ControlDef kModePicture{"!OutputModeBitmap", 12201, 0, 0};
  static const ControlDef kMode{"QVOutputMode", 12203, 12202, 0};
  static const ControlDef kTrack{"QVBrightness", 12226, 12204, 0};
  static const ControlDef kEdit{"QVBrightness", 12224, 12204, 0};
  static const ControlDef kGradient{"!BrightnessBitmap", 12230, 0, 0};
  // The control id is 0 because the feature has no single control; the two radio buttons are given
  // by kModes.
  static const ControlDef kGraphicsMode{"$GraphicsMode", 0, 0, 0};
  static const ControlDef kAdjust{"!ImageBalance", 12216, 0, 0};
  static const ControlDef kImageType{"QVRGBImageType", 12209, 12208, 0};
  static const ControlDef kRgb{"QVRGBCorrection", 12211, 12210, 0};
  static const ControlDef kCmyk{"QVCMYKCorrectionSTD", 12213, 12212, 0};
  static const ControlDef kScreen{"QVEngineScreen", 12215, 12214, 0};
  static const ControlDef kBalance{"!ColorBalance", 12217, 0, 0};
  static const RadioRow kModes[] = {{12206, 11403, "General"}, {12207, 11404, "Expert"}, {0, 0, nullptr}};
  HWND d = window_;
  // The picture is also handed 12203, the id of the output mode list that it illustrates.
  AddControl(new OutputModePicture(kModePicture, d, 0, 12203));
  AddControl(new IconComboControl(kMode, d, 0));
  // The limits -5 to 5 are positions, not option indexes; ToPosition and FromPosition translate
  // between them and indexes 10 to 0.
  AddControl(new BrightnessTrackbar(kTrack, d, 0, {-5, 5, 1, 4, {12227, 12228, 12229, 12230}}));
  AddControl(new BrightnessEdit(kEdit, d, 0, {12225, -5, 5, 1}));
  AddControl(new StretchPicture(kGradient, d, 12222));
  AddControl(new RadioGroupControl(kGraphicsMode, d, 0, kModes));
  const bool rgb = model_ != nullptr && model_->HasItem("QVRGBCorrection");
  const bool cmyk = model_ != nullptr && model_->HasItem("QVCMYKCorrectionSTD");
  // The template depends on which corrections the model offers: both give 12300, RGB alone gives
  // 12315, and a model without RGB gives 12316 whether or not it has CMYK.
  AddControl(new ImageAdjustmentButton(kAdjust, d, rgb ? (cmyk ? 12300 : 12315) : 12316));
  AddControl(new ListBoxControl(kImageType, d, 0));
  AddControl(new ListBoxControl(kRgb, d, 0, true));
  AddControl(new ListBoxControl(kCmyk, d, 0));
  AddControl(new IconComboControl(kScreen, d, 0));
  AddControl(new ColourBalanceButton(kBalance, d));
  set_help_table(kGraphicsHelpTable);
  return true;
}

// --- Image adjustment -----------------------------------------------------------

namespace {

// Lists only an expert changes: disabled in the general mode.
class ExpertOnlyCombo : public IconComboControl {
 public:
  using IconComboControl::IconComboControl;
  // Both overrides use OwnState, so a list and its label are hidden or disabled together.
  void ShowControlState() override { ShowWindowState(control_, OwnState()); }
  void ShowLabelState() override { ShowWindowState(label_, OwnState()); }

 private:
  WORD OwnState() const {
    // A missing feature is tested first, so it is hidden in either mode and not merely disabled.
    if (!binding_->HasItem()) return kStateHidden;
    // Disabling needs a definite "General"; when the mode cannot be read, the list stays shown.
    return CurrentIs(model_, "$GraphicsMode", "General") ? kStateDisabled : kStateShown;
  }
};

}  // namespace

// The same eight controls are added whichever template the launching button chose.
// QVRGBBCorrection gets a plain combo, so the general mode does not disable it here as it does the
// other lists.
bool ImageAdjustmentDialog::BuildControls(DialogMessage*) {
  static const ControlDef kRgbPicture{"!RgbDetailsBitmap", 12301, 0, 0};
  static const ControlDef kRgb{"QVRGBCorrection", 12302, 12210, 0};
  static const ControlDef kGamma{"QVRGBBCorrection", 12306, 12305, 0};
  static const ControlDef kProfile{"QVRGBInputProfile", 12304, 12303, 0};
  static const ControlDef kTemperature{"QVColorTemperature", 12308, 12307, 0};
  static const ControlDef kCmykPicture{"!CmykColorBitmap", 12309, 0, 0};
  static const ControlDef kCmyk{"QVCMYKCorrectionSTD", 12310, 12212, 0};
  static const ControlDef kTarget{"QVCMYKCorrectionTarget", 12312, 12311, 0};
  HWND d = window_;
  AddControl(new PictureControl(kRgbPicture, d, 12313));
  AddControl(new ExpertOnlyCombo(kRgb, d, 0));
  AddControl(new IconComboControl(kGamma, d, 0));
  AddControl(new ExpertOnlyCombo(kProfile, d, 0));
  AddControl(new ExpertOnlyCombo(kTemperature, d, 0));
  AddControl(new PictureControl(kCmykPicture, d, 12314));
  AddControl(new ExpertOnlyCombo(kCmyk, d, 0));
  AddControl(new ExpertOnlyCombo(kTarget, d, 0));
  return true;
}

// --- Colour balance ---------------------------------------------------------------

namespace {

// The order matters: the index selects a row of kCellColours, and in DensityEdit indexes 0 to 2
// select a colour binding. Black must stay last, because index 3 stands for the edit's own
// binding.
constexpr LPCSTR kTargets[] = {"Cyan", "Magenta", "Yellow", "Black"};

// The index of the current target colour; -1 for another option (logged).
int TargetIndex(FeatureSource* model) {
  FeatureBinding binding;
  LPCSTR current = binding.Bind(model, "$ColorBalanceTarget") ? binding.GetSelectedKeyword() : nullptr;
  for (int i = 0; i < 4; ++i) {
    if (current != nullptr && std::strcmp(current, kTargets[i]) == 0) return i;
  }
  PSLOG(LOG_ERROR, "Color List Error!");
  return -1;
}

// The density of one range of the current target colour.
class DensityEdit : public SpinEditControl {
 public:
  DensityEdit(const ControlDef& def, HWND dialog, int help_id, const SpinRange& spin, LPCSTR cyan, LPCSTR magenta,
              LPCSTR yellow)
      : SpinEditControl(def, dialog, help_id, spin), colours_{cyan, magenta, yellow} {}
  // The colour bindings are members of this class and are destroyed before the base destructor
  // runs. Pointing binding_ back at the base's own binding keeps it from dangling there.
  ~DensityEdit() override { binding_ = &own_binding_; }
  bool Bind(PageContext* owner) override {
    if (!SpinEditControl::Bind(owner)) return false;
    // The base class binds the black keyword from the ControlDef; the cyan, magenta and yellow
    // keywords are bound here once, so that changing the target later only moves a pointer.
    for (int i = 0; i < 3; ++i) colour_bindings_[i].Bind(model_, colours_[i]);
    return true;
  }
  INT_PTR LoadDisplay() override {
    // The switch comes before the base call, which then works on the density of the current target
    // and not of the previous one.
    SwitchBinding();
    return SpinEditControl::LoadDisplay();
  }
  INT_PTR UpdateDisplay() override {
    SwitchBinding();
    return SpinEditControl::UpdateDisplay();
  }
  // Reads through binding_, so the result belongs to the target chosen at the last load or update.
  LONG Level() const { return binding_->GetSelection(); }

 private:
  void SwitchBinding() {
    const int target = TargetIndex(model_);
    // For example, Magenta has index 1 and uses colour_bindings_[1]. Black, index 3, and an
    // unknown target, -1, both use the edit's own binding, the black density.
    binding_ = target >= 0 && target < 3 ? &colour_bindings_[target] : &own_binding_;
  }
  LPCSTR colours_[3];
  FeatureBinding colour_bindings_[3];
};

struct Rgb {
  BYTE r, g, b;
};
// Indexed by target colour and then by range: low, middle, high. Rows follow the order of
// kTargets.
constexpr Rgb kCellColours[4][3] = {
    {{164, 249, 249}, {0, 255, 255}, {48, 205, 205}},
    {{249, 164, 249}, {255, 0, 255}, {205, 30, 205}},
    {{249, 249, 164}, {255, 255, 0}, {205, 205, 48}},
    {{120, 120, 120}, {70, 70, 70}, {0, 0, 0}},
};

// Three columns of seven cells, filled up to each range's density. The
// cells are worked out at each refresh and drawn at each paint.
class ColourIndicator : public PictureControl {
 public:
  ColourIndicator(const ControlDef& def, HWND dialog, DensityEdit* low, DensityEdit* middle, DensityEdit* high)
      : PictureControl(def, dialog), edits_{low, middle, high} {}
  INT_PTR LoadDisplay() override {
    // The cell positions are measured once; a repeated load returns here and keeps them.
    if (created_) return 1;
    // Cells from the hidden items: low 12421 (-3) up to 12415 (+3), and so on.
    for (int column = 0; column < 3; ++column) {
      for (int cell = 0; cell < 7; ++cell) {
        RECT rect{};
        // Ids run downwards as cells go up, and each column starts seven higher: the middle column
        // has 12428 for cell 0 and 12422 for cell 6.
        GetWindowRect(GetDlgItem(dialog_, 12421 + column * 7 - cell), &rect);
        // GetWindowRect gives screen coordinates, while painting needs client coordinates of the
        // indicator. The RECT is converted as two points.
        MapWindowPoints(nullptr, control_, reinterpret_cast<POINT*>(&rect), 2);
        cells_[column][cell] = rect;
      }
    }
    created_ = true;
    return PictureControl::LoadDisplay();
  }
  INT_PTR UpdateDisplay() override {
    const int target = TargetIndex(model_);
    const bool on = CurrentIs(model_, "$ColorBalanceAdjustment", "True");
    for (int column = 0; column < 3; ++column) {
      // Shifts the density -3 to 3 onto cell indexes 0 to 6. Density 0 gives level 3 and fills
      // cells 0 to 3, and -3 still fills one cell. A null edit gives -1, which fills none.
      const LONG level = edits_[column] != nullptr ? edits_[column]->Level() + 3 : -1;
      for (int cell = 0; cell < 7; ++cell) {
        fills_[column][cell] = RGB(255, 255, 255);
        // Without the adjustment switched on, or without a known target, the cells keep the white
        // set above.
        if (on && target >= 0 && cell <= level) {
          const Rgb& c = kCellColours[target][column];
          fills_[column][cell] = RGB(c.r, c.g, c.b);
        }
      }
    }
    // No background erase is requested, since OnPaint covers the whole client area itself.
    if (control_ != nullptr) InvalidateRect(control_, nullptr, FALSE);
    ShowControlState();
    return 0;
  }
  LRESULT OnPaint(HWND window, UINT, WPARAM, LPARAM) override {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, 0, 0, client.right, client.bottom);
    for (int column = 0; column < 3; ++column) {
      for (int cell = 0; cell < 7; ++cell) {
        const RECT& r = cells_[column][cell];
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        HBRUSH brush = CreateSolidBrush(fills_[column][cell]);
        // Inset by one pixel, so that the fill leaves the black outline just drawn visible.
        const RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        FillRect(dc, &inside, brush);
        DeleteObject(brush);
      }
    }
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    EndPaint(window, &paint);
    return 1;
  }

 private:
  DensityEdit* edits_[3];
  bool created_ = false;
  RECT cells_[3][7]{};
  COLORREF fills_[3][7]{};
};

}  // namespace

bool ColourBalanceDialog::BuildControls(DialogMessage*) {
  static const ControlDef kAdjust{"$ColorBalanceAdjustment", 12401, 0, 0};
  static const ControlDef kTarget{"$ColorBalanceTarget", 12403, 12402, 0};
  static const ControlDef kLow{"$ColorDensity_BlackLow", 12407, 12406, 0};
  static const ControlDef kMiddle{"$ColorDensity_BlackMiddle", 12410, 12409, 0};
  static const ControlDef kHigh{"$ColorDensity_BlackHigh", 12413, 12412, 0};
  static const ControlDef kIndicator{"!ColorIndicator", 12405, 0, 0};
  HWND d = window_;
  AddControl(new CheckBoxControl(kAdjust, d, 11601));
  AddControl(new ListBoxControl(kTarget, d, 0, true));
  auto* low = new DensityEdit(kLow, d, 11603, {12408, -3, 3, 1}, "$ColorDensity_CyanLow", "$ColorDensity_MagentaLow",
                              "$ColorDensity_YellowLow");
  auto* middle = new DensityEdit(kMiddle, d, 11604, {12411, -3, 3, 1}, "$ColorDensity_CyanMiddle",
                                 "$ColorDensity_MagentaMiddle", "$ColorDensity_YellowMiddle");
  auto* high = new DensityEdit(kHigh, d, 11605, {12414, -3, 3, 1}, "$ColorDensity_CyanHigh",
                               "$ColorDensity_MagentaHigh", "$ColorDensity_YellowHigh");
  // The single & evaluates all three calls even after one returns false; && would leave the later
  // edits out. The indicator keeps plain pointers to the edits, so it is added only when all three
  // were accepted.
  const bool all = AddControl(low) & AddControl(middle) & AddControl(high);
  if (all) AddControl(new ColourIndicator(kIndicator, d, low, middle, high));
  return true;
}

void ColourBalanceDialog::AddRestoreKeywords(KeywordList* keywords) {
  // These nine keywords are reached through the colour bindings and appear in no ControlDef of the
  // dialog. The black densities do appear there and are not listed here.
  for (LPCSTR keyword : {"$ColorDensity_CyanLow", "$ColorDensity_CyanMiddle", "$ColorDensity_CyanHigh",
                         "$ColorDensity_MagentaLow", "$ColorDensity_MagentaMiddle", "$ColorDensity_MagentaHigh",
                         "$ColorDensity_YellowLow", "$ColorDensity_YellowMiddle", "$ColorDensity_YellowHigh"}) {
    keywords->Add(keyword);
  }
}

}  // namespace pg
