/*
 * Builds the layout page and chooses its preview picture. LayoutCode packs five settings of the
 * model into one number, a hexadecimal digit each, and LayoutPreviewBitmap looks that number up in
 * a table of pictures. The preview control does both at each WM_PAINT, so it keeps no layout state
 * of its own and follows the model. The digit tables and the preview table share one numbering and
 * must be changed together.
 */
#include "pg_pages.h"
#include "pg_picture.h"

#include <cstring>
#include <string>

namespace pg {
namespace {

struct OptionValue {
  LPCSTR option;
  unsigned value;
};

// The value of the feature's current option in `table`; the first row's
// value when the option cannot be read or is not listed.
template <size_t N>
unsigned DigitOf(FeatureSource* model, LPCSTR keyword, const OptionValue (&table)[N]) {
  FeatureBinding binding;
  LPCSTR current = binding.Bind(model, keyword) ? binding.GetSelectedKeyword() : nullptr;
  for (const OptionValue& row : table) {
    if (current != nullptr && std::strcmp(row.option, current) == 0) return row.value;
  }
  return table[0].value;
}

constexpr OptionValue kOrientation[] = {{"Portrait", 2}, {"Landscape", 1}};
constexpr OptionValue kPagesPerSheet[] = {{"1", 1}, {"2", 2}, {"4", 3}, {"6", 4}, {"9", 5}, {"16", 6}, {"Booklet", 7}};
constexpr OptionValue kFrame[] = {{"True", 1}, {"False", 2}};
// The fold options reuse the digits of the plain left and right signatures, and so show the same
// pictures.
constexpr OptionValue kSignature[] = {{"None", 1},
                                      {"LeftSig", 2},
                                      {"RightSig", 3},
                                      {"LeftSigCenterStaple", 4},
                                      {"RightSigCenterStaple", 5},
                                      {"LeftSigFold", 2},
                                      {"RightSigFold", 3}};

// Gives 2 for "1Sheet" and for "2Sheets" up to "20Sheets", and 1 for "None", an unreadable option
// or any other text. The preview shows that there are subsets, not how large they are.
unsigned SubsetDigit(FeatureSource* model) {
  FeatureBinding binding;
  LPCSTR current = binding.Bind(model, "QVSigVol") ? binding.GetSelectedKeyword() : nullptr;
  if (current == nullptr || std::strcmp(current, "None") == 0) return 1;
  if (std::strcmp(current, "1Sheet") == 0) return 2;
  for (int sheets = 2; sheets <= 20; ++sheets) {
    if (std::to_string(sheets) + "Sheets" == current) return 2;
  }
  return 1;
}

// The two pictures for one combination; the orientation digit picks between them, so the table
// needs no separate rows for it.
struct PreviewRow {
  unsigned code;  // without the orientation digit
  int landscape;
  int portrait;
};

// Codes as the digits 4 3 2 1 (subsets, signature, frame, pages per sheet).
constexpr PreviewRow kPreviews[] = {
    {0x1111, 11401, 11400}, {0x1121, 11401, 11400}, {0x2121, 11401, 11400},
    {0x1112, 11404, 11402}, {0x1113, 11408, 11406}, {0x1114, 11412, 11410},
    {0x1115, 11416, 11414}, {0x1116, 11420, 11418}, {0x1117, 11440, 11438},
    {0x1122, 11405, 11403}, {0x1123, 11409, 11407}, {0x1124, 11413, 11411},
    {0x1125, 11417, 11415}, {0x1126, 11421, 11419}, {0x1127, 11441, 11439},
    {0x1211, 11426, 11422}, {0x1311, 11427, 11423}, {0x1411, 11428, 11424},
    {0x1511, 11429, 11425}, {0x1221, 11426, 11422}, {0x1321, 11427, 11423},
    {0x1421, 11428, 11424}, {0x1521, 11429, 11425}, {0x2211, 11434, 11430},
    {0x2311, 11435, 11431}, {0x2411, 11436, 11432}, {0x2511, 11437, 11433},
    {0x2221, 11434, 11430}, {0x2321, 11435, 11431}, {0x2421, 11436, 11432},
    {0x2521, 11437, 11433}};
// The row count is fixed on purpose: adding or removing a preview stops the build until this
// number is changed too.
static_assert(sizeof kPreviews / sizeof kPreviews[0] == 31);

class LayoutPreview : public PictureControl {
 public:
  using PictureControl::PictureControl;
  int PictureId(int, UINT message, WPARAM, LPARAM) override {
    // Other messages get 0, so the model is not queried for them.
    return message == WM_PAINT ? LayoutPreviewBitmap(LayoutCode(model_)) : 0;
  }
};

// Checked = a frame is drawn: the feature says whether it is switched off.
class FrameCheckBox : public CheckBoxControl {
 public:
  using CheckBoxControl::CheckBoxControl;
  INT_PTR UpdateDisplay() override {
    LPCSTR current = binding_->GetSelectedKeyword();
    // The keyword means "disable the frame", so the box is inverted: "False" checks it. An
    // unreadable option leaves it unchecked.
    CheckDlgButton(dialog_, def_.control_id,
                   current != nullptr && std::strcmp(current, "False") == 0 ? BST_CHECKED : BST_UNCHECKED);
    ShowControlState();
    return 0;
  }
  INT_PTR OnCommand(DialogMessage* msg) override {
    // Writes with the same inversion as UpdateDisplay; changing one without the other would make
    // the box flip after each click.
    binding_->SelectOptionKeyword(IsDlgButtonChecked(dialog_, def_.control_id) == BST_CHECKED ? "False" : "True");
    msg->RequestRefresh();
    return 1;
  }
};

// The margin width with its unit text.
class MarginWidthEdit : public SpinEditControl {
 public:
  using SpinEditControl::SpinEditControl;
  void ShowLabelState() override {
    SpinEditControl::ShowLabelState();
    // The unit text is a separate dialog item outside the ControlDef, so it has to be given the
    // feature's state here to be hidden or disabled with the field.
    ShowWindowState(GetDlgItem(dialog_, 11316), binding_->GetElementState());
  }
};

}  // namespace

// Portrait, two pages per sheet, a frame, no signature and no subsets give the digits 2, 2, 2, 1,
// 1 from the lowest up, that is 0x11222. Each table value must stay below 16, or it would spill
// into the next digit.
unsigned LayoutCode(FeatureSource* model) {
  return DigitOf(model, "%Orientation", kOrientation) | DigitOf(model, "%PagePerSheet", kPagesPerSheet) << 4 |
         DigitOf(model, "$DisableFrameNup", kFrame) << 8 | DigitOf(model, "QVSignature", kSignature) << 12 |
         SubsetDigit(model) << 16;
}

int LayoutPreviewBitmap(unsigned code) {
  const unsigned orientation = code & 0xF;
  // For 0x11222 the orientation is 2 and the rest 0x1122, whose portrait picture is 11403. A
  // combination without a row, such as a signature with two pages per sheet, gives 0.
  const unsigned rest = code >> 4;
  for (const PreviewRow& row : kPreviews) {
    if (row.code == rest) return orientation == 1 ? row.landscape : orientation == 2 ? row.portrait : 0;
  }
  return 0;
}

bool LayoutPage::BuildControls(DialogMessage*) {
  static const ControlDef kPages{"%PagePerSheet", 11302, 11301, 0};
  static const ControlDef kFrameDef{"$DisableFrameNup", 11303, 0, 0};
  static const ControlDef kSignatureDef{"QVSignature", 11305, 11304, 0};
  static const ControlDef kSize{"QVSigSize", 11307, 11306, 0};
  static const ControlDef kSubsets{"QVSigVol", 11309, 11308, 0};
  static const ControlDef kSaddle{"$SaddleMargin", 11310, 0, 0};
  static const ControlDef kWidth{"$SaddleMarginWidth", 11312, 11311, 0};
  static const ControlDef kStatus{"!EwsButton", 10926, 0, 0};
  static const ControlDef kPreview{"!LayoutPreviewBitmap", 11315, 0, 0};
  HWND d = window_;
  AddControl(new IconComboControl(kPages, d, 0));
  AddControl(new FrameCheckBox(kFrameDef, d, 0));
  AddControl(new IconComboControl(kSignatureDef, d, 0));
  AddControl(new IconComboControl(kSize, d, 0));
  AddControl(new IconComboControl(kSubsets, d, 0));
  AddControl(new CheckBoxControl(kSaddle, d, 0));
  AddControl(new MarginWidthEdit(kWidth, d, 0, {11313, 0, 50, 1000}));
  AddControl(new StatusButton(kStatus, d, 0));
  AddControl(new LayoutPreview(kPreview, d));
  ShowWindowState(GetDlgItem(d, 11314), kStateHidden);
  FeatureBinding signature;
  // The separator is hidden when the model offers no readable signature option. The binding is a
  // local one, used for this test alone.
  if (!signature.Bind(model_, "QVSignature") || signature.GetSelectedKeyword() == nullptr) {
    ShowWindowState(GetDlgItem(d, kIdSeparator), kStateHidden);
  }
  return true;
}

}  // namespace pg
