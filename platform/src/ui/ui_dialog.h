// The dialog manager's own side: the state of a dialog window, making one
// from a template, and the modal loop that scripts drive. Property sheets
// use the same pieces for their frame and their pages.
#pragma once

#include "ui_template.h"
#include "ui_window.h"

#include <platform/control/dialogs.h>

#include <optional>

namespace plat::ui {

struct DialogState : ControlState {
  ~DialogState() override;
  // What the modal loop answers when nothing ended the dialog.
  virtual INT_PTR Unended() const { return IDCANCEL; }
  bool own_font = false;  // the template's font, made for this dialog
  int base_x = 6;  // pixels per 4 horizontal dialog units
  int base_y = 13;  // pixels per 8 vertical dialog units
  bool ended = false;
  INT_PTR result = 0;
  WORD default_id = IDOK;
};

// Reads the RT_DIALOG resource `name` of `instance`; false with the last
// error set (FindResourceW's, or ERROR_INVALID_DATA).
bool LoadDialogTemplate(HINSTANCE instance, LPCWSTR name, DialogTemplate* out);
// Reads a template in memory whose size is not known.
bool ReadMemoryTemplate(LPCDLGTEMPLATEW dialog, DialogTemplate* out);

// Makes the dialog (and its controls), sends WM_SETFONT and WM_INITDIALOG
// and shows it when its style asks; null with the last error set. `child`
// makes it a child of `owner` without a frame (a property page).
HWND MakeDialog(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, DLGPROC procedure,
                LPARAM param, bool child);

// Runs the modal loop of a dialog already made: the owner is disabled, the
// next queued script (or Enter, then Close) plays the user; answers the
// EndDialog value and destroys the dialog.
INT_PTR RunModal(HWND dialog, HWND owner);

// The next script queued by the control side, if any.
std::optional<ctl::DialogScript> TakeScript();

// Pixels of dialog units for a font.
void BaseUnits(HFONT font, int* x, int* y);
int MulDivide(int value, int numerator, int denominator);

}  // namespace plat::ui
