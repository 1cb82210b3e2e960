// Shared inside form matching only: the printer's spooler forms, read
// once per call into a block the list owns.
#pragma once

#include "settings/frm_match.h"

class FormList {
 public:
  FormList() = default;
  FormList(const FormList&) = delete;
  FormList& operator=(const FormList&) = delete;
  ~FormList();

  // Reads the printer's forms at level 1; false when they cannot be read.
  bool Load(HANDLE printer);

  DWORD Count() const { return count_; }
  const FORM_INFO_1W* Forms() const { return forms_; }
  // Form number n (1-based), or null past the list.
  const FORM_INFO_1W* Number(DWORD n) const {
    return n >= 1 && n <= count_ ? &forms_[n - 1] : nullptr;
  }
  // The first form named exactly name; 0 when none.
  DWORD FindName(LPCWSTR name) const;

 private:
  FORM_INFO_1W* forms_ = nullptr;
  DWORD count_ = 0;
};

// A form's size in 0.1 mm (the spooler counts 0.001 mm), rounded.
SHORT frm_TenthMm(LONG thousandths);

// A paper of form number n: its rounded size and a new copy of its name
// (cut to FRM_NAME_CHARS). False when the copy cannot be made.
bool frm_ChoiceOfForm(const FORM_INFO_1W& form, DWORD n, PaperChoice* choice);

// Whether the description has a paper of this exact name (option of the
// paper size setting).
bool frm_IsDescriptionPaper(DescriptionDb* db, LPCWSTR name);
