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
// text runs up to the control after it, a label that names no control, a
// sheet's page whose controls all lie in its upper half).
//
// The walk also sweeps a printer's sheet: every control changed alone
// (each other entry of a list, a box, each other radio button, each arrow
// of an up-down, a typed value one step further, a bar moved one step),
// the sheet left with OK, and what was stored and a one-page job printed
// with it compared with those of a plain OK. A change that is stored
// nowhere, or that a one-page job does not show where it should, is a
// finding: the control does nothing. The sweep also holds the sheet to
// what its dialogs promise: a dialog left with Cancel, untouched or after
// a change, asks nothing and leaves the settings and the job as a plain
// OK does; a value a dialog shows as taken is what it shows when opened
// again; a combination a message at OK names does not reach the job; and
// Restore Defaults brings every control back to the sheet's first look.
#pragma once

#include <platform/win32.h>
#include <platform/control/printui.h>
#include <platform/control/ui.h>

#include <filesystem>
#include <cstdint>
#include <functional>
#include <set>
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

// One act of the user on a control of the window a change is made in.
struct Act {
  // kSelectText picks the entry that reads `text`; kClickText clicks the
  // control of the window that shows `text` (id unused).
  enum class Kind {
    kSelect,
    kClick,
    kDoubleClick,
    kArrow,
    kType,
    kScroll,
    kSelectText,
    kClickText
  };
  int id = 0;
  Kind kind = Kind::kClick;
  int argument =
      0;  // kSelect, kDoubleClick: the entry; kArrow: +1 up, -1 down; kScroll: the position
  std::u16string text;  // kType
};

// A change of one control, and the way to it: the sheet's page, then each
// button clicked to open a dialog or sub-sheet (with the sub-sheet's page,
// -1 for a dialog). The acts are made in the last window reached; the acts
// before the last lead to it (a line chosen before its value is changed).
struct Change {
  struct Step {
    int button = 0;
    int page = -1;
    bool operator==(const Step&) const = default;
  };
  int page = 0;
  std::vector<Step> way;
  std::vector<Act> acts;
  std::string where;  // the window's name in the walk
  std::u16string to;  // the entry chosen or the text typed; empty for the other acts
  std::string what;   // how a person reads the change: "1006 \"Letter\" -> \"A5\""
  // Why a one-page job rightly prints as before (page order at 1-up, ...);
  // empty: the change must reach the job.
  std::string same_job;
  // Why the change rightly stores nothing (a unit values are shown in, the
  // line a list shows); empty: it must be stored or printed.
  std::string stores_nothing;
  // What the change sets, as the caller's `target` names it ("321=2");
  // empty when not named.
  std::string target;
};

// What a sheet left with OK leaves behind, to compare: the settings it
// stored (as bytes the caller chooses) and a one-page job printed with
// them.
struct Outcome {
  std::vector<std::uint8_t> settings;
  std::vector<std::uint8_t> job;
};

struct SweepOptions {
  // The outcome of a sheet left with OK (result: what the sheet handed
  // back).
  std::function<Outcome(const ctl::PrinterSheetResult& result)> outcome;
  // Puts the printer's stored state back as it was before the sweep, after
  // each change.
  std::function<void()> restore;
  // The changes of a control the caller knows better than its window
  // class (a list whose lines are settings, ...): true when it gave them,
  // which replace the ones the class gives.
  std::function<bool(HWND window, const ctl::ControlView& control, std::vector<Change>* changes)>
      changes;
  // Why a change rightly leaves a one-page job as it was, judged in the
  // window where it is made; empty when it must reach the job.
  std::function<std::string(HWND window, const Change& change)> same_job;
  // Why a change rightly stores nothing at all; empty when it must.
  std::function<std::string(HWND window, const Change& change)> stores_nothing;
  // Whether the button restores the defaults of the window it lies on:
  // after every change of the window and a click on it, each control shows
  // what it showed as the sheet opened on the model's defaults. Null: no
  // place is checked.
  std::function<bool(HWND window, const ctl::ControlView& button)> restores;
  // Whether a list only chooses what other controls show (the line of a
  // list of settings whose value a combo box beside it shows): Restore
  // Defaults rightly leaves its line, which the check takes back first.
  std::function<bool(HWND window, const ctl::ControlView& list)> navigates;
  // The combinations of the settings an outcome stored that the driver's
  // own rules refuse, each as a person reads it; empty when there is none.
  // Asked after each change that showed a message on its way to OK, and
  // after the changes of every window made in turn and OK pressed: what a
  // message called unusable must not reach the job (those the plain OK's
  // settings hold already aside). Null: not asked.
  std::function<std::vector<std::string>(const Change& change, const Outcome& outcome)> conflict;
  // Names what a change sets, judged in the window where it is made (the
  // changes' `target`). Null: no change is named.
  std::function<std::string(HWND window, const Change& change)> target;
  // Whether two changes together make a combination the driver's rules
  // forbid that neither makes alone, judged from what each left made
  // alone (its outcome). Each such pair is then made in one sheet in both
  // orders and OK pressed: the sheet must refuse with a message, or leave
  // what `conflict` finds no combination in (those of the plain OK
  // aside). Null (or no `conflict`): no pair is made.
  std::function<bool(const Change& first, const Outcome& first_alone, const Change& second,
                     const Outcome& second_alone)>
      forbidden_together;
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

  // Sweeps the printer's sheet of the kind (see the top of this file): a
  // finding for each change that reaches neither the stored settings nor
  // the job, and for each that is stored but not printed where the job
  // should show it, and for each control that Restore Defaults leaves
  // otherwise than the sheet opened on the defaults, and for each pair
  // of changes the rules forbid together that leaves the sheet in either
  // order (sweep.forbidden_together). A plain OK that leaves another
  // outcome each time is a finding too. The changes swept, in order.
  std::vector<Change> Sweep(const std::u16string& printer, ctl::PrinterSheet kind,
                            const std::string& name, const SweepOptions& sweep);
  // The changes a user can make on the printer's sheet of the kind, every
  // page and what its buttons open, found without making any.
  std::vector<Change> Discover(const std::u16string& printer, ctl::PrinterSheet kind,
                               const std::string& name, const SweepOptions& sweep);
  // Shows the printer's sheet of the kind once (before runs first in it,
  // when given), makes the changes in turn (each on its way, the windows on
  // the way left with OK) and presses OK; what OK left (sweep.outcome). The
  // texts of the boxes shown on the way in *messages; *made false when a
  // change could not be made or the sheet stayed open.
  Outcome MakeInTurn(const std::u16string& printer, ctl::PrinterSheet kind,
                     const std::vector<Change>& changes, const SweepOptions& sweep,
                     std::vector<std::string>* messages, bool* made,
                     const std::function<void(HWND sheet)>& before = nullptr);
  // The changes a user can make to the controls of a window, by their
  // classes (sweep.changes first).
  std::vector<Change> ChangesOf(HWND window, const std::string& name, const SweepOptions& sweep);

  const std::vector<Finding>& findings() const { return findings_; }
  // The pairs of changes the last sweep made in both orders, each as
  // "first + second" as a person reads them.
  const std::vector<std::string>& pairs() const { return pairs_; }
  // The names of the windows walked, in order (each a .png and a .txt
  // when a folder was given).
  const std::vector<std::string>& walked() const { return walked_; }

 private:
  void WalkWindow(HWND frame, HWND window, const std::string& name, int depth);
  void Check(HWND window, const std::string& name, const std::vector<ctl::ControlView>& views);
  void Record(HWND frame, const std::string& name, const std::vector<ctl::ControlView>& views);
  void Discover(HWND window, const std::string& name, const Change& way, int depth,
                const SweepOptions& sweep, std::vector<Change>* changes);
  // Follows the change's way from the sheet, makes its acts and leaves
  // every window on the way with OK: kRefused when one of them refused to
  // close (and was cancelled), kNot when a control could not be reached.
  enum class Made { kMade, kRefused, kNot };
  // *taken (optional): how the changed control shows its value right
  // after the acts.
  Made Make(HWND sheet, const Change& change, std::string* taken = nullptr,
            const SweepOptions* sweep = nullptr);
  // The combinations sweep.conflict finds in the outcome that base lacks.
  static std::string NewConflicts(const SweepOptions& sweep, const Outcome& outcome,
                                  const std::vector<std::string>& base);
  // Every change of every window of the sheet made in turn and OK
  // pressed: a message shown on the way must leave no combination the
  // rules refuse.
  void CheckTogether(const std::vector<Change>& changes, const std::vector<std::string>& base,
                     const std::function<Outcome(const std::function<void(HWND)>&)>& run,
                     const SweepOptions& sweep);
  // Every two changes the rules forbid together (sweep.forbidden_together,
  // from what each made alone) made in one sheet in both orders, OK
  // pressed: the sheet refuses with a message or stores no combination
  // sweep.conflict finds.
  void CheckPairs(const std::vector<std::pair<Change, Outcome>>& alone,
                  const std::vector<std::string>& base,
                  const std::function<Outcome(const std::function<void(HWND)>&)>& run,
                  const SweepOptions& sweep);
  // How the changed control of a change made in a dialog shows its value
  // when the dialog is opened again (the acts before the last, which lead
  // to it, made again); the dialogs are then left with Cancel. Empty when
  // the control cannot be reached.
  std::string Reopened(HWND sheet, const Change& change);
  // The dialogs reached (their ways) left with Cancel, untouched and after
  // every change made in them: each must ask nothing and leave what an OK
  // on the page they open from leaves.
  void CheckCancel(const std::vector<Change>& changes,
                   const std::function<Outcome(const std::function<void(HWND)>&)>& run);
  // Follows the change's way from the sheet and runs there in the window
  // reached (false: it could not do what it does there); leaves the
  // windows on the way with OK, or with Cancel.
  Made Visit(HWND sheet, const Change& change, const std::function<bool(HWND)>& there, bool ok);
  Made Follow(HWND window, const Change& change, size_t step,
              const std::function<bool(HWND)>& there, bool ok);
  void CheckRestore(const Change& place, int button, const std::vector<Change>& changes,
                    const std::function<Outcome(const std::function<void(HWND)>&)>& run,
                    const SweepOptions& sweep);
  WalkOptions options_;
  std::vector<Finding> findings_;
  std::vector<std::string> walked_;
  std::vector<std::string> pairs_;
  std::set<std::string> swept_;  // the windows' controls and the changes met, to meet each once
  std::vector<std::pair<Change, int>> restorable_;  // the way to a window, its restore button
  std::vector<Change> dialogs_;  // the way to each dialog or sub-sheet page reached
  int pending_ = 0;  // scripts queued that no dialog has taken yet
  std::function<void(HWND)> next_;
};

// The listing line of one control: id, class, text, items, selection and
// state.
std::string ListingLine(const ctl::ControlView& view);

}  // namespace sheetshot
