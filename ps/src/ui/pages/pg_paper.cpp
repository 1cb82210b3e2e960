/*
 * Fills the paper and output page with its combos, buttons and pictures, and builds the mixed-size
 * dialog. A combo commits its choice through its base class; when that commit asks for a refresh
 * and the new option has further settings, the combo posts a press of the matching launcher
 * button, which creates the dialog. The pictures defined here keep no state: they work out a
 * bitmap id from the current options of the model or the core driver whenever they are asked. The
 * mixed-size lists are narrowed by hiding options in the model, and the destructors of their
 * combos undo this.
 */
#include "kwlist.h"
#include "oupm.h"
#include "pg_pages.h"
#include "pg_picture.h"
#include "ps_core.h"

#include <cstring>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pg {
namespace {

// These ids tie the combos to the launcher buttons. BuildControls creates the buttons under them
// and the combos post presses to them, so the two sides must stay equal.
constexpr int kPageSizeButton = 10925;
constexpr int kMixSizeButton = 10924;
constexpr int kJobTypeButton = 10903;

// A feature without a current option matches nothing, so callers that negate the result treat it
// like any option other than the one named.
bool CurrentIs(const FeatureBinding& binding, std::string_view option) {
  LPCSTR current = binding.GetSelectedKeyword();
  return current != nullptr && option == current;
}

// Posts a press of `button` when a commit changed the model and the
// current option is one of `options`.
template <typename Options>
void PressWhen(const DialogMessage& msg, const FeatureBinding& binding, int button, const Options& options) {
  // The base class has already run the commit on this message, so the flag tells whether the model
  // changed. Without the test, choosing the same entry again would open the dialog once more.
  if (!msg.refresh_requested) return;
  for (std::string_view option : options) {
    if (CurrentIs(binding, option)) {
      // Posting lets the commit and its refresh finish before the dialog opens. The high word of
      // the WPARAM stays 0, which is BN_CLICKED, so the press looks like a real click on the
      // button.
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
    // The base commit must come first, because PressWhen reads the current option back from the
    // binding and would otherwise see the old size.
    const INT_PTR result = IconComboControl::CommitSelection(msg);
    PressWhen(*msg, *binding_, kPageSizeButton, std::vector<std::string_view>{"CustomPageSize"});
    return result;
  }
};

// Stapling and punching: a mixed-size choice opens the mixed-size dialog.
class FinishingCombo : public IconComboControl {
 public:
  // The views in `mixed` are stored without their text, so callers must pass strings that outlive
  // the control; BuildControls passes literals.
  FinishingCombo(const ControlDef& def, HWND dialog, std::vector<std::string_view> mixed)
      : IconComboControl(def, dialog, 0), mixed_(mixed) {}
  INT_PTR CommitSelection(DialogMessage* msg) override {
    const INT_PTR result = IconComboControl::CommitSelection(msg);
    PressWhen(*msg, *binding_, kMixSizeButton, mixed_);
    return result;
  }
  // The same check follows a click on the staple or punch picture, so a mixed option reached that
  // way opens the dialog as well.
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
    // The press is posted for any option but "Normal". One without a row in JobTypeButton's table
    // still causes a press, but CreateDialogObject then returns null.
    if (msg->refresh_requested && !CurrentIs(*binding_, "Normal")) {
      PostMessageW(msg->dialog, WM_COMMAND, kJobTypeButton, 0);
    }
    return result;
  }
};

class PageSizeButton : public LauncherButton {
 public:
  PageSizeButton(const ControlDef& def, HWND dialog)
      : LauncherButton(def, dialog, 0, kCustomSizeTemplate, kCustomSizeHelp) {}
  ModalDialog* CreateDialogObject() override { return new CustomPageSizeDialog(owner_, dialog_help_id_); }
};

// Opens the settings of the current job type; a cancelled secure or proof
// job without a user id goes back to a normal job.
class JobTypeButton : public LauncherButton {
 public:
  // The template and help ids start at 0 because they depend on the job type current at the moment
  // of the press; CreateDialogObject fills them in.
  JobTypeButton(const ControlDef& def, HWND dialog) : LauncherButton(def, dialog, 0, 0, 0) {}
  ModalDialog* CreateDialogObject() override {
    struct Row {
      LPCSTR option;
      int template_id;
      int help_id;
      JobTypeDialog::Kind kind;
    };
    static const Row kRows[] = {{"Secure", 11100, 10700, JobTypeDialog::kSecure},
                                {"Proof", 11101, 10701, JobTypeDialog::kProof},
                                {"Delay", 11102, 10702, JobTypeDialog::kDelay}};
    // Clearing both ids first keeps those of an earlier press from surviving when the current job
    // type has no row. With "Proof" current they become 11101 and 10701, and the dialog is made
    // with kind kProof.
    template_id_ = 0;
    dialog_help_id_ = 0;
    LPCSTR current = CurrentJobType();
    for (const Row& row : kRows) {
      if (current != nullptr && std::strcmp(current, row.option) == 0) {
        template_id_ = row.template_id;
        dialog_help_id_ = row.help_id;
        return new JobTypeDialog(owner_, row.kind, row.help_id);
      }
    }
    return nullptr;
  }
  INT_PTR Launch(DialogMessage* msg) override {
    const INT_PTR result = LauncherButton::Launch(msg);
    // Only a zero result goes on to the user id check; any other result leaves the job type as it
    // is.
    if (result != 0) return result;
    // A model without the user id item gives null here, which skips the reset below. Only an item
    // that exists and is empty counts as a missing user id.
    LPCWSTR user = model_->HasItem("$StoredJobUserId") ? model_->Text("$StoredJobUserId") : nullptr;
    LPCSTR current = CurrentJobType();
    // Delayed printing is exempt because it needs no user id. For "Secure" with an empty id the
    // job type becomes "Normal", and the refresh brings the page's controls into line with it.
    if (user != nullptr && user[0] == 0 && current != nullptr && std::strcmp(current, "Delay") != 0) {
      model_->SetOption("$JobType", "Normal");
      msg->RequestRefresh();
    }
    return result;
  }

 private:
  LPCSTR CurrentJobType() const {
    FeatureBinding job_type;
    return job_type.Bind(model_, "$JobType") ? job_type.GetSelectedKeyword() : nullptr;
  }
};

class MixSizeButton : public LauncherButton {
 public:
  MixSizeButton(const ControlDef& def, HWND dialog)
      : LauncherButton(def, dialog, 0, kMixedSizeTemplate, kMixedSizeHelp) {}
  ModalDialog* CreateDialogObject() override { return new MixedSizeDialog(owner_, dialog_help_id_); }
};

// --- Pictures of the page ---------------------------------------------------------

template <size_t N>
int BitmapOf(LPCSTR option, const OptionPicture (&table)[N]) {
  // An option that is null or has no row gives 0, which PictureControl takes as nothing to paint,
  // so the static control handles the message itself.
  for (const OptionPicture& row : table) {
    if (option != nullptr && std::strcmp(row.option, option) == 0) return row.bitmap;
  }
  return 0;
}

// Binds to the feature afresh at each call, so the pictures follow the model without being told of
// changes. The result is null when the model cannot bind the keyword.
LPCSTR CurrentOption(FeatureSource* model, LPCSTR keyword) {
  FeatureBinding binding;
  return binding.Bind(model, keyword) ? binding.GetSelectedKeyword() : nullptr;
}

class DuplexPicture : public ClickablePicture {
 public:
  using ClickablePicture::ClickablePicture;
  int PictureId(int, UINT, WPARAM, LPARAM) override {
    static const OptionPicture kPortrait[] = {{"None", 12102}, {"DuplexNoTumble", 12100}, {"DuplexTumble", 12104}};
    static const OptionPicture kOther[] = {{"None", 12103}, {"DuplexNoTumble", 12101}, {"DuplexTumble", 12105}};
    LPCSTR turn = CurrentOption(model_, "%Orientation");
    LPCSTR duplex = CurrentOption(model_, "Duplex");
    // Any orientation but "Portrait", an unknown one included, takes the second table.
    // "DuplexTumble" shows 12104 in portrait and 12105 otherwise.
    return turn != nullptr && std::strcmp(turn, "Portrait") == 0 ? BitmapOf(duplex, kPortrait) : BitmapOf(duplex, kOther);
  }
};

class ColourPicture : public ClickablePicture {
 public:
  using ClickablePicture::ClickablePicture;
  int PictureId(int, UINT, WPARAM, LPARAM) override {
    LPCSTR mode = CurrentOption(model_, "QVColorMode");
    if (mode == nullptr) return 0;
    // Every mode other than "Color" shares the second picture, so a new colour mode would need its
    // own case here.
    return std::strcmp(mode, "Color") == 0 ? 12164 : 12165;
  }
};

class StaplePicture : public ClickablePicture {
 public:
  using ClickablePicture::ClickablePicture;
  int PictureId(int, UINT, WPARAM, LPARAM) override {
    static const OptionPicture kTable[] = {
        {"None", 12144},                 {"LeftDoublePort", 12152},       {"LeftDoubleLand", 12153},
        {"UpperLeftSinglePort", 12160},  {"UpperLeftSingleLand", 12161},  {"TopDoublePort", 12158},
        {"TopDoubleLand", 12159},        {"UpperRightSinglePort", 12162}, {"UpperRightSingleLand", 12163},
        {"RightDoublePort", 12156},      {"RightDoubleLand", 12157},      {"LowerRightSinglePort", 12149},
        {"LowerRightSingleLand", 12150}, {"BottomDoublePort", 12145},     {"BottomDoubleLand", 12146},
        {"LowerLeftSinglePort", 12147},  {"LowerLeftSingleLand", 12148},  {"SaddleStaple", 12151},
        {"MixStapleSingle", 12154},      {"MixStapleDouble", 12155}};
    return BitmapOf(CurrentOption(model_, "$UIStaple"), kTable);
  }
};

class FoldPicture : public ClickablePicture {
 public:
  using ClickablePicture::ClickablePicture;
  int PictureId(int, UINT, WPARAM, LPARAM) override {
    // "BiFold" and "BiFoldInside" share bitmap 12107. An option added to the feature needs a row
    // here, or its picture stays empty.
    static const OptionPicture kTable[] = {
        {"None", 12106},          {"ZFoldLeft", 12112},     {"ZFoldRight", 12113},    {"ZLFoldInside", 12114},
        {"ZLFoldOutside", 12115}, {"CLFoldInside", 12110},  {"CLFoldOutside", 12111}, {"BiFoldInside", 12107},
        {"BiFoldOutside", 12109}, {"BiFoldMulti", 12108},   {"BiFold", 12107}};
    return BitmapOf(CurrentOption(model_, "QVFold"), kTable);
  }
};

}  // namespace

int PunchHoleCount(FeatureSource* model, const CoreOptionReader& core_option) {
  char option[128] = {};
  // Asks the core for one feature. It returns false, leaving `holes` alone, when there is no
  // reader, the read fails or the answer is empty; otherwise it gives 3 for an exact match with
  // `value` and 2 for anything else.
  auto core_is = [&](LPCSTR feature, LPCSTR value, int* holes) {
    if (!core_option || !core_option(feature, option, sizeof option) || option[0] == 0) return false;
    *holes = std::strcmp(option, value) == 0 ? 3 : 2;
    return true;
  };
  int holes = 2;
  LPCSTR count = CurrentOption(model, "QVNumPunchHoles");
  // A hole count fixed in the model wins, and an option that is neither "4Holes", "3Holes" nor
  // "Auto" counts as 2. When the model has no count, the punching settings are passed over and the
  // finisher decides.
  if (count != nullptr && count[0] != 0) {
    if (std::strcmp(count, "4Holes") == 0) return 4;
    if (std::strcmp(count, "3Holes") == 0) return 3;
    if (std::strcmp(count, "Auto") != 0) return 2;
    // For "Auto", any non-empty answer settles the matter: "3_Holes" gives 3 and another value
    // gives 2, without a look at the finisher. Only a missing answer falls through to
    // "QVOutputOptions".
    if (core_is("QVHolePunchingSettings", "3_Holes", &holes)) return holes;
  }
  return core_is("QVOutputOptions", "Finisher3Holes", &holes) ? holes : 2;
}

int PunchBitmap(LPCSTR option, int holes) {
  struct Row {
    LPCSTR option;
    int two, three, four;
  };
  static const Row kTable[] = {
      {"None", 12116, 12116, 12116},      {"LeftPort", 12123, 12125, 12127},  {"LeftLand", 12124, 12126, 12128},
      {"TopPort", 12138, 12140, 12142},   {"TopLand", 12139, 12141, 12143},   {"RightPort", 12132, 12134, 12136},
      {"RightLand", 12133, 12135, 12137}, {"BottomPort", 12117, 12119, 12121}, {"BottomLand", 12118, 12120, 12122},
      {"MixPunch", 12129, 12130, 12131}};
  for (const Row& row : kTable) {
    if (option != nullptr && std::strcmp(row.option, option) == 0) {
      // Any count other than 3 or 4 uses the two-hole column. "LeftPort" gives 12123 for 2 holes,
      // 12125 for 3 and 12127 for 4.
      return holes == 4 ? row.four : holes == 3 ? row.three : row.two;
    }
  }
  return 0;
}

namespace {

class PunchPicture : public ClickablePicture {
 public:
  using ClickablePicture::ClickablePicture;
  int PictureId(int, UINT, WPARAM, LPARAM) override {
    // The reader is made anew for each request, so the hole count reflects what the core driver
    // answers at that moment.
    return PunchBitmap(CurrentOption(model_, "$UIPunch"), PunchHoleCount(model_, CoreOptionOf(owner_)));
  }
};

// The printer with its installed options, as the core driver has them.
class DevicePicture : public PictureControl {
 public:
  using PictureControl::PictureControl;
  int PictureId(int, UINT message, WPARAM, LPARAM) override {
    // Both UpdateDisplay and OnPaint pass WM_PAINT, so they get the same id. Other messages are
    // turned away before the costly calls to the printer functions and the core.
    if (message != WM_PAINT || owner_ == nullptr || owner_->core == nullptr) return 0;
    char keywords[2048] = {};
    DWORD size = sizeof keywords;
    // Works in three steps: the printer function names the option keywords of this printer type,
    // the core returns their current options, and a second printer function turns those into a
    // bitmap id. A failure at any step gives 0, meaning no picture.
    if (!CallPrinterFunction(OUPM_DEVICE_OPTION_KEYWORDS, owner_->printer_type, &size, keywords)) return 0;
    char options[2048] = {};
    DWORD needed = 0;
    if (FAILED(owner_->core->GetOptions(owner_->core_object, 0, keywords, sizeof keywords, options, sizeof options,
                                        &needed))) {
      return 0;
    }
    DWORD bitmap = 0;
    if (!CallPrinterFunction(OUPM_OPTION_PICTURE, owner_->printer_type, options, &bitmap)) return 0;
    return static_cast<int>(bitmap);
  }
};

}  // namespace

CoreOptionReader CoreOptionOf(PageContext* owner) {
  // Without a core driver the result is an empty function, which PunchHoleCount tests for before
  // calling it.
  if (owner == nullptr || owner->core == nullptr) return {};
  // The lambda keeps the bare `owner` pointer, so the reader must not be used after the page
  // context is gone.
  return [owner](LPCSTR feature, LPSTR out, DWORD size) {
    // The answer is the pair "feature\0option\0\0": the option follows the name.
    char request[130] = {};
    const size_t length = std::strlen(feature);
    // The request needs the name and two terminators, which the zeroed buffer supplies. With 130
    // bytes the longest name that fits is 128 characters.
    if (length + 2 > sizeof request) return false;
    std::memcpy(request, feature, length);
    char answer[512] = {};
    DWORD needed = 0;
    if (FAILED(owner->core->GetOptions(owner->core_object, 0, request, static_cast<DWORD>(length + 2), answer,
                                       sizeof answer, &needed))) {
      return false;
    }
    // Steps over the echoed feature name and its terminator. For "Duplex\0None\0\0" the name is 6
    // characters long, so the option starts at offset 7.
    const char* option = answer + std::strlen(answer) + 1;
    // An option that does not fit in `out` with its terminator is refused rather than cut short,
    // since a shortened keyword could match the wrong option or none.
    if (option >= answer + sizeof answer || std::strlen(option) >= size) return false;
    std::memcpy(out, option, std::strlen(option) + 1);
    return true;
  };
}

INT_PTR PaperOutputPage::OnInitDialog(DialogMessage* msg) {
  const INT_PTR result = SheetPage::OnInitDialog(msg);
  // Warns when a policy entry covers the job type, its current option is not "Normal" and the
  // printer has no hard disk. The setting itself and the result of the base call stay as they are.
  if (model_ != nullptr && model_->HasPolicyEntry("$JobType") && !model_->HasHardDisk()) {
    FeatureBinding job_type;
    if (job_type.Bind(model_, "$JobType") && !CurrentIs(job_type, "Normal")) {
      ShowMessage(owner_->resources, window_, MAKEINTRESOURCEW(23148), MB_ICONWARNING);
    }
  }
  return result;
}

bool PaperOutputPage::BuildControls(DialogMessage*) {
  static const ControlDef kPageSize{"PageSize", 10907, 10906, 0};
  static const ControlDef kInputSlot{"InputSlot", 10909, 10908, 0};
  static const ControlDef kMediaType{"MediaType", 10911, 10910, 0};
  static const ControlDef kDuplex{"Duplex", 10913, 10912, 0};
  static const ControlDef kColorMode{"QVColorMode", 10935, 10934, 0};
  static const ControlDef kStaple{"$UIStaple", 10915, 10914, 0};
  static const ControlDef kPunch{"$UIPunch", 10917, 10916, 0};
  static const ControlDef kHoles{"QVNumPunchHoles", 10919, 10918, 0};
  static const ControlDef kFold{"QVFold", 10921, 10920, 0};
  static const ControlDef kOutputBin{"OutputBin", 10923, 10922, 0};
  static const ControlDef kMixButton{"!MixSizeButton", kMixSizeButton, 0, 0};
  static const ControlDef kJobType{"$JobType", 10902, 10901, 0};
  HWND d = window_;
  AddControl(new PaperSizeCombo(kPageSize, d, 0));
  static const ControlDef kSizeButton{"!PageSizeButton", kPageSizeButton, 0, 0};
  AddControl(new PageSizeButton(kSizeButton, d));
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
  static const ControlDef kStatus{"!EwsButton", 10926, 0, 0};
  AddControl(new StatusButton(kStatus, d, 0));
  AddControl(new JobTypeCombo(kJobType, d, 0));
  static const ControlDef kJobTypeButtonDef{"!JobTypeButton", kJobTypeButton, 0, 0};
  AddControl(new JobTypeButton(kJobTypeButtonDef, d));
  static const ControlDef kDevice{"!DeviceBitmap", 10904, 0, 0};
  static const ControlDef kWeb{"!WebPageLinkIcon", 10905, 0, 0};
  static const ControlDef kDuplexPicture{"!DuplexBitmap", 10927, 0, 0};
  static const ControlDef kColourPicture{"!ColorModeBitmap", 10933, 0, 0};
  static const ControlDef kStaplePicture{"!StapleBitmap", 10928, 0, 0};
  static const ControlDef kPunchPicture{"!PunchBitmap", 10929, 0, 0};
  static const ControlDef kFoldPicture{"!FoldBitmap", 10930, 0, 0};
  AddControl(new DevicePicture(kDevice, d));
  AddControl(new WebLinkPicture(kWeb, d));
  // The last argument of each clickable picture is the control id of its combo in the definitions
  // above, such as 10913 for "Duplex". A click is posted to the dialog with that id, so the two
  // numbers must change together.
  AddControl(new DuplexPicture(kDuplexPicture, d, 0, 10913));
  AddControl(new ColourPicture(kColourPicture, d, 0, 10935));
  AddControl(new StaplePicture(kStaplePicture, d, 0, 10915));
  AddControl(new PunchPicture(kPunchPicture, d, 0, 10917));
  AddControl(new FoldPicture(kFoldPicture, d, 0, 10921));
  return true;
}

// --- Mixed-size stapling and punching ---------------------------------------------

namespace {

// A combo that offers only `kept` options while its dialog is open and
// gives back exactly the options it hid when the dialog ends.
class MixedOptionCombo : public IconComboControl {
 public:
  MixedOptionCombo(const ControlDef& def, HWND dialog, int help_id, std::initializer_list<LPCSTR> kept)
      : IconComboControl(def, dialog, help_id) {
    for (LPCSTR option : kept) kept_.Add(option);
  }
  // Undoes the narrowing when the control is destroyed, so the model must still exist then.
  // Options are found again by keyword, and only those recorded in `saved_` are shown; ones hidden
  // before the dialog opened stay hidden.
  ~MixedOptionCombo() override {
    for (int i = 0; i < binding_->GetOptionCount(); ++i) {
      LPCSTR option = model_->OptionKeyword(binding_->Keyword(), i);
      if (option != nullptr && saved_.Contains(option)) model_->SetOptionHidden(binding_->Keyword(), i, false);
    }
  }
  INT_PTR UpdateDisplay() override {
    // Narrowing goes before the base update so that the list is displayed without the hidden
    // options.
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
      // An option that is already hidden is not recorded, because the destructor would otherwise
      // reveal something this combo never hid.
      if (binding_->GetOptionState(i) != kStateHidden) {
        model_->SetOptionHidden(binding_->Keyword(), i, true);
        hidden.Add(option);
      }
    }
    // Keeps the record of the first pass that hid something. A later update normally finds those
    // options already hidden and collects an empty list; storing that would lose what the
    // destructor has to restore.
    if (saved_.count() == 0) saved_.Assign(hidden.text());
  }

  KeywordList kept_;
  KeywordList saved_;
};

struct SizePair {
  std::string_view first;
  std::string_view partner;
};
// Each pair is listed in both directions, so one search by `first` finds the partner whichever
// size is chosen. The ten rows cover the ten sizes that FirstPageSizeCombo keeps.
constexpr SizePair kSizePairs[] = {
    {"A3", "A4"}, {"A4", "A3"}, {"B4", "B5"}, {"B5", "B4"}, {"Tabloid", "Letter"}, {"Letter", "Tabloid"},
    {"QV8-KAI", "QV16-KAI"}, {"QV16-KAI", "QV8-KAI"}, {"QV8-KAI-GCO", "QV16-KAI-GCO"},
    {"QV16-KAI-GCO", "QV8-KAI-GCO"}};

constexpr int kPartnerText = 11217;

class FirstPageSizeCombo : public MixedOptionCombo {
 public:
  FirstPageSizeCombo(const ControlDef& def, HWND dialog, int help_id)
      : MixedOptionCombo(def, dialog, help_id,
                         {"A3", "B4", "Tabloid", "A4", "B5", "Letter", "QV8-KAI", "QV16-KAI", "QV8-KAI-GCO",
                          "QV16-KAI-GCO"}) {}
  INT_PTR UpdateDisplay() override {
    const INT_PTR result = MixedOptionCombo::UpdateDisplay();
    LPCSTR current = binding_->GetSelectedKeyword();
    for (const SizePair& pair : kSizePairs) {
      if (current == nullptr || pair.first != current) continue;
      // The partner's display name comes from the same feature's option list. With "A3" chosen,
      // the text item shows the model's name for "A4"; a null name clears the text.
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
    // IndexOfOption gives an index at or past the count for an option that is not there. The box
    // is hidden only when the printer offers neither Z-fold.
    if (binding_->IndexOfOption("ZFoldLeft") >= count && binding_->IndexOfOption("ZFoldRight") >= count) {
      ShowWindowState(control_, kStateHidden);
      return 0;
    }
    LPCSTR current = binding_->GetSelectedKeyword();
    // Any fold other than "None" shows as checked, not only the two Z-folds. A missing current
    // option shows as unchecked.
    CheckDlgButton(dialog_, def_.control_id,
                   current != nullptr && std::string_view(current) != "None" ? BST_CHECKED : BST_UNCHECKED);
    ShowControlState();
    return 0;
  }
  INT_PTR OnCommand(DialogMessage* msg) override {
    LPCSTR option = "None";
    if (IsDlgButtonChecked(dialog_, def_.control_id) == BST_CHECKED) {
      option = Choice();
      // With no fold for this paper and orientation, the handler returns before touching the model
      // and asks for no refresh.
      if (option == nullptr) return 0;
    }
    binding_->SelectOptionKeyword(option);
    msg->RequestRefresh();
    return 1;
  }

 private:
  // Sorts the page size into one of two classes and combines it with the orientation. Portrait
  // gives "ZFoldRight" for both classes; landscape gives "ZFoldLeft" for "A3" and "ZFoldRight" for
  // "A4". A size in neither list, or another orientation, gives null.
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

// Help ids for dialog items that have no control object in BuildControls, among them the partner
// size text 11217. The zero pair ends the table.
constexpr HelpPair kMixedSizeHelpTable[] = {{11210, 11306}, {11215, 11309}, {11216, 11310}, {11217, 11310}, {0, 0}};

}  // namespace

bool MixedSizeDialog::BuildControls(DialogMessage*) {
  static const ControlDef kStaple{"$UIStaple", 11204, 11203, 0};
  static const ControlDef kPunch{"$UIPunch", 11206, 11205, 0};
  static const ControlDef kHoles{"QVNumPunchHoles", 11208, 11207, 0};
  static const ControlDef kFold{"QVFold", 11209, 0, 0};
  static const ControlDef kRotation{"$ImageRotation", 11202, 11201, 0};
  static const ControlDef kPageSize{"PageSize", 11212, 11211, 0};
  static const ControlDef kOrientation{"%Orientation", 11214, 11213, 0};
  static const ControlDef kMixOrientation{"$MixSizedOrientation", 11219, 11218, 0};
  HWND d = window_;
  // "None" is kept beside the mixed options in both finishing lists, so stapling or punching can
  // still be turned off while the dialog is open.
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
