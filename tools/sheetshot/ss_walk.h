// Walking a property sheet as the driver fills it: every page, and every
// dialog and sub-sheet its buttons open, in turn; each drawn to a PNG with a
// text listing of its controls, and checked for what a user would see as
// broken (an empty list that should offer options, a control offered for
// what the model lacks, a label or button that does not read as its
// setting or option, a check box or radio button without a name, a check
// box ticked while its setting is off or clear while it is on, an edit or
// list without its label, a disabled list with nothing in it, a dialog
// of nothing but its buttons, a button
// that should open a dialog and opens none, a picture that draws nothing,
// controls on top of each other, text cut by its control, a label whose
// text runs up to the control after it).
#pragma once

#include <platform/win32.h>
#include <platform/control/printui.h>
#include <platform/control/ui.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sheetshot {

struct Finding {
  std::string where;  // the window's name in the walk ("document-3-dialog-1087-2")
  int id = 0;         // the control, 0 for the window
  std::string what;
};

struct WalkOptions {
  // Where the pictures and listings go; empty: nothing is written.
  std::filesystem::path folder;
  // Whether clicking this button of window opens a dialog or sub-sheet that
  // the walk should enter. Null: no button is clicked.
  std::function<bool(HWND window, const ctl::ControlView& button)> opens;
  // Whether an enabled list control with no items shows a setting that the
  // model offers options for (a finding). Null: no list is checked.
  std::function<bool(HWND window, const ctl::ControlView& list)> should_have_items;
  // Why the control must not be offered enabled (it shows a setting the
  // model does not have, or the one value the model fixes); empty when it
  // may be. An enabled one is a finding. Null: no control is checked.
  std::function<std::string(HWND window, const ctl::ControlView& control)> must_be_disabled;
  // Whether the control is a picture, which must draw something on its
  // face. Null: no picture is checked.
  std::function<bool(HWND window, const ctl::ControlView& control)> is_picture;
  // The text a label, check box or radio button must show (mnemonics
  // aside): a label's composed text, an option's or a setting's name;
  // false when the control shows none of these. Null: no text is checked.
  std::function<bool(HWND window, const ctl::ControlView& label, std::u16string* expected)> label_text;
  // Whether what a check box names is on as its setting stands now (*on);
  // false when the control shows no setting the walk can read. A box
  // ticked exactly when it is on reads right. Null: no tick is checked.
  std::function<bool(HWND window, const ctl::ControlView& box, bool* on)> setting_on;
  // The label control that names the control (an edit or list beside its
  // label), 0 when it has none; a shown control whose label is hidden or
  // reads nothing is a finding. Null: no label is checked.
  std::function<int(HWND window, const ctl::ControlView& control)> label_of;
  // Called with every window walked, its name in the walk and its
  // controls as ctl::ReadWindow reads them. Null: nobody is told.
  std::function<void(HWND window, const std::string& name,
                     const std::vector<ctl::ControlView>& views)>
      seen;
  // How deep dialogs opened from dialogs are entered.
  int depth = 3;
};

class Walker {
 public:
  explicit Walker(WalkOptions options) : options_(std::move(options)) {}

  // Walks the sheet's pages, in tab order, and what their buttons open;
  // leaves the sheet on its first page. name prefixes every file.
  void WalkSheet(HWND sheet, const std::string& name);
  // Shows an installed printer's sheet as the printer folder does
  // (ctl::ShowPrinterSheet), walks it and cancels it; false when it did
  // not show.
  bool WalkPrinterSheet(const std::u16string& printer, ctl::PrinterSheet kind, const std::string& name);
  // Walks one dialog (or a sheet, when it is one) and what it opens.
  void WalkDialog(HWND dialog, const std::string& name, int depth);
  // The next dialog, sheet or common property-sheet UI that opens runs
  // play (instead of ctl::QueueDialogScript, whose queue the walk shares).
  void OnNextDialog(std::function<void(HWND)> play);
  // Closes a dialog or sheet as Cancel does.
  static void Close(HWND dialog);

  const std::vector<Finding>& findings() const { return findings_; }
  // The names of the windows walked, in order (each a .png and a .txt
  // when a folder was given).
  const std::vector<std::string>& walked() const { return walked_; }

 private:
  void WalkWindow(HWND frame, HWND window, const std::string& name, int depth);
  void Check(HWND window, const std::string& name, const std::vector<ctl::ControlView>& views);
  void Record(HWND frame, const std::string& name, const std::vector<ctl::ControlView>& views);
  WalkOptions options_;
  std::vector<Finding> findings_;
  std::vector<std::string> walked_;
  int pending_ = 0;  // scripts queued that no dialog has taken yet
  std::function<void(HWND)> next_;
};

// The listing line of one control: id, class, text, items, selection and
// state.
std::string ListingLine(const ctl::ControlView& view);

}  // namespace sheetshot
