#include "kwlist.h"
#include "pg_pages.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pg {
namespace {

constexpr int kPageSizeButton = 10925;
constexpr int kMixSizeButton = 10924;
constexpr int kJobTypeButton = 10903;

bool CurrentIs(const FeatureBinding& binding, std::string_view option) {
  LPCSTR current = binding.GetSelectedKeyword();
  return current != nullptr && option == current;
}

// Posts a press of `button` when a commit changed the model and the
// current option is one of `options`.
template <typename Options>
void PressWhen(const DialogMessage& msg, const FeatureBinding& binding, int button, const Options& options) {
  if (!msg.refresh_requested) return;
  for (std::string_view option : options) {
    if (CurrentIs(binding, option)) {
      PostMessageW(msg.dialog, WM_COMMAND, static_cast<WPARAM>(button), 0);
      return;
    }
  }
}

// Choosing the custom size opens its editor through the size button.
class PaperSizeCombo : public IconComboControl {
 public:
  using IconComboControl::IconComboControl;
  INT_PTR CommitSelection(DialogMessage* msg) override {
    const INT_PTR result = IconComboControl::CommitSelection(msg);
    PressWhen(*msg, *binding_, kPageSizeButton, std::vector<std::string_view>{"CustomPageSize"});
    return result;
  }
};

// Stapling and punching: a mixed-size choice opens the mixed-size dialog.
class FinishingCombo : public IconComboControl {
 public:
  FinishingCombo(const ControlSpec& spec, HWND dialog, std::vector<std::string_view> mixed)
      : IconComboControl(spec, dialog, 0), mixed_(mixed) {}
  INT_PTR CommitSelection(DialogMessage* msg) override {
    const INT_PTR result = IconComboControl::CommitSelection(msg);
    PressWhen(*msg, *binding_, kMixSizeButton, mixed_);
    return result;
  }
  INT_PTR OnPictureClick(DialogMessage* msg) override {
    const INT_PTR result = IconComboControl::OnPictureClick(msg);
    PressWhen(*msg, *binding_, kMixSizeButton, mixed_);
    return result;
  }

 private:
  std::vector<std::string_view> mixed_;
};

// A job type other than "Normal" opens its settings.
class JobTypeCombo : public IconComboControl {
 public:
  using IconComboControl::IconComboControl;
  INT_PTR CommitSelection(DialogMessage* msg) override {
    const INT_PTR result = IconComboControl::CommitSelection(msg);
    if (msg->refresh_requested && !CurrentIs(*binding_, "Normal")) {
      PostMessageW(msg->dialog, WM_COMMAND, kJobTypeButton, 0);
    }
    return result;
  }
};

class MixSizeButton : public LauncherButton {
 public:
  MixSizeButton(const ControlSpec& spec, HWND dialog)
      : LauncherButton(spec, dialog, 0, kMixedSizeTemplate, kMixedSizeHelp) {}
  ModalDialog* CreateDialogObject() override { return new MixedSizeDialog(owner_, dialog_help_id_); }
};

}  // namespace

INT_PTR PaperOutputPage::OnInitDialog(DialogMessage* msg) {
  const INT_PTR result = SheetPage::OnInitDialog(msg);
  if (model_ != nullptr && model_->HasPolicyEntry("$JobType") && !model_->HasHardDisk()) {
    FeatureBinding job_type;
    if (job_type.Bind(model_, "$JobType") && !CurrentIs(job_type, "Normal")) {
      ShowMessage(owner_->resources, window_, MAKEINTRESOURCEW(23148), MB_ICONWARNING);
    }
  }
  return result;
}

bool PaperOutputPage::BuildControls(DialogMessage*) {
  static const ControlSpec kPageSize{"PageSize", 10907, 10906, 0};
  static const ControlSpec kInputSlot{"InputSlot", 10909, 10908, 0};
  static const ControlSpec kMediaType{"MediaType", 10911, 10910, 0};
  static const ControlSpec kDuplex{"Duplex", 10913, 10912, 0};
  static const ControlSpec kColorMode{"QVColorMode", 10935, 10934, 0};
  static const ControlSpec kStaple{"$UIStaple", 10915, 10914, 0};
  static const ControlSpec kPunch{"$UIPunch", 10917, 10916, 0};
  static const ControlSpec kHoles{"QVNumPunchHoles", 10919, 10918, 0};
  static const ControlSpec kFold{"QVFold", 10921, 10920, 0};
  static const ControlSpec kOutputBin{"OutputBin", 10923, 10922, 0};
  static const ControlSpec kMixButton{"!MixSizeButton", kMixSizeButton, 0, 0};
  static const ControlSpec kJobType{"$JobType", 10902, 10901, 0};
  HWND d = window_;
  AddControl(new PaperSizeCombo(kPageSize, d, 0));
  AddControl(new IconComboControl(kInputSlot, d, 0));
  AddControl(new IconComboControl(kMediaType, d, 0));
  AddControl(new IconComboControl(kDuplex, d, 0));
  AddControl(new IconComboControl(kColorMode, d, 0));
  AddControl(new FinishingCombo(kStaple, d, {"MixStapleSingle", "MixStapleDouble"}));
  AddControl(new FinishingCombo(kPunch, d, {"MixPunch"}));
  AddControl(new IconComboControl(kHoles, d, 0));
  AddControl(new IconComboControl(kFold, d, 0));
  AddControl(new IconComboControl(kOutputBin, d, 0));
  AddControl(new MixSizeButton(kMixButton, d));
  AddControl(new JobTypeCombo(kJobType, d, 0));
  return true;
}

// --- Mixed-size stapling and punching ---------------------------------------------

namespace {

// A combo that offers only `kept` options while its dialog is open and
// gives back exactly the options it hid when the dialog ends.
class MixedOptionCombo : public IconComboControl {
 public:
  MixedOptionCombo(const ControlSpec& spec, HWND dialog, int help_id, std::initializer_list<LPCSTR> kept)
      : IconComboControl(spec, dialog, help_id) {
    for (LPCSTR option : kept) kept_.Add(option);
  }
  ~MixedOptionCombo() override {
    for (int i = 0; i < binding_->GetOptionCount(); ++i) {
      LPCSTR option = model_->OptionKeyword(binding_->Keyword(), i);
      if (option != nullptr && saved_.Contains(option)) model_->SetOptionHidden(binding_->Keyword(), i, false);
    }
  }
  INT_PTR UpdateDisplay() override {
    Narrow();
    return IconComboControl::UpdateDisplay();
  }

 private:
  void Narrow() {
    if (!binding_->HasItem()) return;
    KeywordList hidden;
    for (int i = 0; i < binding_->GetOptionCount(); ++i) {
      LPCSTR option = model_->OptionKeyword(binding_->Keyword(), i);
      if (option == nullptr || kept_.Contains(option)) continue;
      if (binding_->GetOptionState(i) != kStateHidden) {
        model_->SetOptionHidden(binding_->Keyword(), i, true);
        hidden.Add(option);
      }
    }
    if (saved_.count() == 0) saved_.Assign(hidden.text());
  }

  KeywordList kept_;
  KeywordList saved_;
};

struct SizePair {
  std::string_view first;
  std::string_view partner;
};
constexpr SizePair kSizePairs[] = {
    {"A3", "A4"}, {"A4", "A3"}, {"B4", "B5"}, {"B5", "B4"}, {"Tabloid", "Letter"}, {"Letter", "Tabloid"},
    {"QV8-KAI", "QV16-KAI"}, {"QV16-KAI", "QV8-KAI"}, {"QV8-KAI-GCO", "QV16-KAI-GCO"},
    {"QV16-KAI-GCO", "QV8-KAI-GCO"}};

constexpr int kPartnerText = 11217;

class FirstPageSizeCombo : public MixedOptionCombo {
 public:
  FirstPageSizeCombo(const ControlSpec& spec, HWND dialog, int help_id)
      : MixedOptionCombo(spec, dialog, help_id,
                         {"A3", "B4", "Tabloid", "A4", "B5", "Letter", "QV8-KAI", "QV16-KAI", "QV8-KAI-GCO",
                          "QV16-KAI-GCO"}) {}
  INT_PTR UpdateDisplay() override {
    const INT_PTR result = MixedOptionCombo::UpdateDisplay();
    LPCSTR current = binding_->GetSelectedKeyword();
    for (const SizePair& pair : kSizePairs) {
      if (current == nullptr || pair.first != current) continue;
      const std::string partner(pair.partner);
      const int index = binding_->IndexOfOption(partner.c_str());
      LPCWSTR name = binding_->GetOptionName(index);
      SetDlgItemTextW(dialog_, kPartnerText, name != nullptr ? name : u"");
      break;
    }
    return result;
  }
};

// Z-fold of the larger sheets, chosen by paper class and orientation.
class ZFoldCheckBox : public DialogControl {
 public:
  using DialogControl::DialogControl;
  INT_PTR LoadDisplay() override { return UpdateDisplay(); }
  INT_PTR UpdateDisplay() override {
    const int count = binding_->GetOptionCount();
    if (binding_->IndexOfOption("ZFoldLeft") >= count && binding_->IndexOfOption("ZFoldRight") >= count) {
      ShowWindowState(control_, kStateHidden);
      return 0;
    }
    LPCSTR current = binding_->GetSelectedKeyword();
    CheckDlgButton(dialog_, spec_.control_id,
                   current != nullptr && std::string_view(current) != "None" ? BST_CHECKED : BST_UNCHECKED);
    ShowControlState();
    return 0;
  }
  INT_PTR OnCommand(DialogMessage* msg) override {
    LPCSTR option = "None";
    if (IsDlgButtonChecked(dialog_, spec_.control_id) == BST_CHECKED) {
      option = Choice();
      if (option == nullptr) return 0;
    }
    binding_->SelectOptionKeyword(option);
    msg->RequestRefresh();
    return 1;
  }

 private:
  LPCSTR Choice() const {
    FeatureBinding size;
    FeatureBinding orientation;
    size.Bind(model_, "PageSize");
    orientation.Bind(model_, "%Orientation");
    LPCSTR paper = size.GetSelectedKeyword();
    if (paper == nullptr) return nullptr;
    int paper_class = 0;
    for (std::string_view large : {"A3", "B4", "Tabloid", "QV16-KAI", "QV16-KAI-GCO"}) {
      if (large == paper) paper_class = 1;
    }
    for (std::string_view small : {"A4", "B5", "Letter", "QV8-KAI", "QV8-KAI-GCO"}) {
      if (small == paper) paper_class = 2;
    }
    LPCSTR turn = orientation.GetSelectedKeyword();
    if (paper_class == 0 || turn == nullptr) return nullptr;
    const std::string_view way(turn);
    if (way == "Portrait") return "ZFoldRight";
    if (way == "Landscape") return paper_class == 1 ? "ZFoldLeft" : "ZFoldRight";
    return nullptr;
  }
};

constexpr HelpPair kMixedSizeHelpTable[] = {{11210, 11306}, {11215, 11309}, {11216, 11310}, {11217, 11310}, {0, 0}};

}  // namespace

bool MixedSizeDialog::BuildControls(DialogMessage*) {
  static const ControlSpec kStaple{"$UIStaple", 11204, 11203, 0};
  static const ControlSpec kPunch{"$UIPunch", 11206, 11205, 0};
  static const ControlSpec kHoles{"QVNumPunchHoles", 11208, 11207, 0};
  static const ControlSpec kFold{"QVFold", 11209, 0, 0};
  static const ControlSpec kRotation{"$ImageRotation", 11202, 11201, 0};
  static const ControlSpec kPageSize{"PageSize", 11212, 11211, 0};
  static const ControlSpec kOrientation{"%Orientation", 11214, 11213, 0};
  static const ControlSpec kMixOrientation{"$MixSizedOrientation", 11219, 11218, 0};
  HWND d = window_;
  AddControl(new MixedOptionCombo(kStaple, d, 11301, {"None", "MixStapleSingle", "MixStapleDouble"}));
  AddControl(new MixedOptionCombo(kPunch, d, 11302, {"None", "MixPunch"}));
  AddControl(new IconComboControl(kHoles, d, 11303));
  AddControl(new ZFoldCheckBox(kFold, d, 11304));
  AddControl(new IconComboControl(kRotation, d, 11305));
  AddControl(new FirstPageSizeCombo(kPageSize, d, 11307));
  AddControl(new IconComboControl(kOrientation, d, 11308));
  AddControl(new IconComboControl(kMixOrientation, d, 0));
  set_help_table(kMixedSizeHelpTable);
  return true;
}

}  // namespace pg
