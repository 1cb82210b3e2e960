// The plug-in's document pages and the dialogs they open.
#pragma once

#include "multiunitvalue.h"
#include "pg_controls.h"

#include <functional>

namespace pg {

// Templates and help ids of the pages.
inline constexpr int kPaperOutputTemplate = 10900;
inline constexpr int kPaperOutputHelp = 11200;
inline constexpr int kMixedSizeTemplate = 11200;
inline constexpr int kMixedSizeHelp = 11300;
inline constexpr int kLayoutTemplate = 11300;
inline constexpr int kLayoutHelp = 10800;
inline constexpr int kGraphicsTemplate = 12200;
inline constexpr int kGraphicsHelp = 11400;
inline constexpr int kImageAdjustmentHelp = 11500;
inline constexpr int kColourBalanceTemplate = 12400;
inline constexpr int kColourBalanceHelp = 11600;

// Paper/Output: job type, paper, source, type, duplex, colour, finishing,
// output bin and the dialogs they open.
class PaperOutputPage : public SheetPage {
 public:
  explicit PaperOutputPage(PageContext* owner) : SheetPage(owner, kPaperOutputHelp) {}
  INT_PTR OnInitDialog(DialogMessage* msg) override;
  bool BuildControls(DialogMessage* msg) override;
};

// Reads the core driver's current option of a feature into (out, size).
using CoreOptionReader = std::function<bool(LPCSTR feature, LPSTR out, DWORD size)>;
CoreOptionReader CoreOptionOf(PageContext* owner);
// Holes of the punch picture: the model's hole count, "Auto" asking the
// core's punching settings and finisher; 2 when nothing says more.
int PunchHoleCount(FeatureSource* model, const CoreOptionReader& core_option);
int PunchBitmap(LPCSTR option, int holes);

// Stapling and punching of documents with pages of two sizes: narrows the
// staple, punch and paper lists to their mixed-size choices while open.
class MixedSizeDialog : public ModalDialog {
 public:
  explicit MixedSizeDialog(PageContext* owner, int help_id = kMixedSizeHelp) : ModalDialog(owner, help_id) {}
  bool BuildControls(DialogMessage* msg) override;
};

inline constexpr int kCustomSizeTemplate = 10400;
inline constexpr int kCustomSizeHelp = 11000;

// The edges of the custom page size in millimetres, inches or points. It
// talks to the core driver directly: the size and its limits are read when
// it opens, and OK writes "%CustomPageSize" in whole points.
class CustomPageSizeDialog : public ModalDialog {
 public:
  explicit CustomPageSizeDialog(PageContext* owner, int help_id = kCustomSizeHelp);
  INT_PTR OnInitDialog(DialogMessage* msg) override;
  bool BuildControls(DialogMessage* msg) override;
  INT_PTR RestorePageDefaults(DialogMessage* msg) override;
  INT_PTR OnOK(DialogMessage* msg) override;
  INT_PTR OnCancel(DialogMessage* msg) override;

 private:
  void ReadFromCore();
  // Width, height, their minimum and maximum, the default width and height.
  MultiUnitValue values_[8];
  InputLimitRow short_rows_[2]{};
  InputLimitRow long_rows_[2]{};
  DialogControl* short_edit_ = nullptr;
  DialogControl* long_edit_ = nullptr;
  int default_unit_ = UNIT_MILLIMETRE;
};

// Secure, proof and delayed printing: the stored job's user id, password,
// document name and start time.
class JobTypeDialog : public ModalDialog {
 public:
  enum Kind { kSecure, kProof, kDelay };
  JobTypeDialog(PageContext* owner, Kind kind, int help_id) : ModalDialog(owner, help_id), kind_(kind) {}
  bool BuildControls(DialogMessage* msg) override;
  // Secure and proof printing need a user id: cancelling without one warns,
  // and under a policy that fixes the job type the dialog stays open.
  INT_PTR OnCancel(DialogMessage* msg) override;

 private:
  Kind kind_;
  InputLimitRow user_rows_[2]{};
  InputLimitRow password_rows_[2]{};
  InputLimitRow name_rows_[2]{};
};

// Pages per sheet, the frame, booklets and the saddle margin, with a
// preview of the layout.
class LayoutPage : public SheetPage {
 public:
  explicit LayoutPage(PageContext* owner) : SheetPage(owner, kLayoutHelp) {}
  bool BuildControls(DialogMessage* msg) override;
};

// The preview bitmap of a layout code (digits: orientation, pages per
// sheet, frame, signature, subsets); 0 for a code without a preview.
int LayoutPreviewBitmap(unsigned code);
// The code of the model's current layout settings.
unsigned LayoutCode(FeatureSource* model);

// Output mode, brightness, colour mode and correction, screening, and the
// two colour dialogs.
class GraphicsPage : public SheetPage {
 public:
  explicit GraphicsPage(PageContext* owner) : SheetPage(owner, kGraphicsHelp) {}
  INT_PTR OnInitDialog(DialogMessage* msg) override;
  bool BuildControls(DialogMessage* msg) override;
};

// Colour correction lists (the template chosen by the graphics page from
// the correction features the printer offers).
class ImageAdjustmentDialog : public ModalDialog {
 public:
  explicit ImageAdjustmentDialog(PageContext* owner) : ModalDialog(owner, kImageAdjustmentHelp) {}
  bool BuildControls(DialogMessage* msg) override;
};

// Colour balance: on or off, the toner colour and its density in three
// ranges, with a bar indicator.
class ColourBalanceDialog : public ModalDialog {
 public:
  explicit ColourBalanceDialog(PageContext* owner) : ModalDialog(owner, kColourBalanceHelp) {}
  bool BuildControls(DialogMessage* msg) override;
  void AddRestoreKeywords(KeywordList* keywords) override;
};

// The three document pages of a sheet, owned by the sheet's record.
struct DocumentPages {
  PaperOutputPage* paper = nullptr;
  GraphicsPage* graphics = nullptr;
  LayoutPage* layout = nullptr;
  HANDLE handles[3] = {};  // the common UI's handles of the pages added
  ~DocumentPages();
};

// Adds Paper/Output (the start page), Graphics (colour printers only) and
// Layout to the sheet through the common-UI callback of `context`; a page
// that cannot be made is left out. The pages' dialog procedure is the
// framework's.
bool AddDocumentPages(PageContext* context, DocumentPages* pages);

}  // namespace pg
