// The plug-in's document pages and the dialogs they open.
#pragma once

#include "pg_controls.h"

namespace pg {

// Templates and help ids of the pages.
inline constexpr int kPaperOutputTemplate = 10900;
inline constexpr int kPaperOutputHelp = 11200;
inline constexpr int kMixedSizeTemplate = 11200;
inline constexpr int kMixedSizeHelp = 11300;

// Paper/Output: job type, paper, source, type, duplex, colour, finishing,
// output bin and the dialogs they open.
class PaperOutputPage : public SheetPage {
 public:
  explicit PaperOutputPage(PageContext* owner) : SheetPage(owner, kPaperOutputHelp) {}
  INT_PTR OnInitDialog(DialogMessage* msg) override;
  bool BuildControls(DialogMessage* msg) override;
};

// Stapling and punching of documents with pages of two sizes: narrows the
// staple, punch and paper lists to their mixed-size choices while open.
class MixedSizeDialog : public ModalDialog {
 public:
  explicit MixedSizeDialog(PageContext* owner, int help_id = kMixedSizeHelp) : ModalDialog(owner, help_id) {}
  bool BuildControls(DialogMessage* msg) override;
};

}  // namespace pg
