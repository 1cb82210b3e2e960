// Matching a DEVMODE's paper to a spooler form the model knows: by size,
// by code, by name, and the check that a form is one the driver prints on.
#include "settings/frm_internal.h"

#include "description/dm.h"

namespace {

constexpr DWORD kSizeFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
constexpr DWORD kPaperFields = DM_PAPERSIZE | kSizeFields | DM_FORMNAME;

// A paper on its own size, without a form.
PaperChoice SizeOnly(LONG width, LONG length) {
  return {DDB_SIZE_ONLY_CODE, SHORT(width), SHORT(length), nullptr};
}

bool HasName(LPCWSTR name) { return name != nullptr && name[0] != 0; }

BOOL MatchByCodeOrName(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                       HANDLE printer, WORD mode, const PaperChoice* wanted, PaperChoice* found,
                       int depth);

// depth counts the nested look-ups of a form by a description paper's name.
// That form is accepted by its name at once, so only the outermost check
// ever looks further; the bound keeps a failing look-up from recursing.
BOOL CheckFormPaper(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                    HANDLE printer, PaperChoice* candidate, int depth) {
  if (candidate == nullptr) return FALSE;
  FormList forms;
  if (!forms.Load(printer)) return FALSE;
  const FORM_INFO_1W* form = forms.Number(candidate->code);
  if (form != nullptr && (form->Flags & FORM_BUILTIN) != 0) return TRUE;
  if (frm_IsDescriptionPaper(db, candidate->name)) return TRUE;
  if (depth > 0) return FALSE;

  // A user form of a description paper's size stands for the form that
  // bears that paper's name.
  PaperChoice paper{};
  WORD status = 0;
  if (!ddd_FindPaperOption(db, DDB_PAPER_SETTING, DDB_PAPER_BY_SIZE, candidate, &paper, &status))
    return FALSE;
  PaperChoice named{};
  const BOOL exists =
      HasName(paper.name) &&
      MatchByCodeOrName(db, settings, printerData, printer, FRM_BY_NAME, &paper, &named, depth + 1);
  ddd_FreePaperChoiceName(&paper);
  if (!exists) return FALSE;
  candidate->code = named.code;
  candidate->width = named.width;
  candidate->length = named.length;
  ddd_FreePaperChoiceName(&named);
  return TRUE;
}

BOOL MatchByCodeOrName(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                       HANDLE printer, WORD mode, const PaperChoice* wanted, PaperChoice* found,
                       int depth) {
  if (wanted == nullptr || found == nullptr) return FALSE;
  if (mode != FRM_BY_CODE && (mode != FRM_BY_NAME || wanted->name == nullptr)) return FALSE;
  FormList forms;
  if (!forms.Load(printer)) return FALSE;
  const DWORD n = mode == FRM_BY_CODE ? (forms.Number(wanted->code) != nullptr ? wanted->code : 0)
                                      : forms.FindName(wanted->name);
  if (n == 0) return FALSE;
  const FORM_INFO_1W& form = *forms.Number(n);
  PaperChoice candidate{WORD(n), frm_TenthMm(form.Size.cx), frm_TenthMm(form.Size.cy), form.pName};
  if (!CheckFormPaper(db, settings, printerData, printer, &candidate, depth)) {
    *found = SizeOnly(candidate.width, candidate.length);
    return TRUE;
  }
  // The candidate may now be another form: hand out that form's name.
  const FORM_INFO_1W* chosen = forms.Number(candidate.code);
  *found = {candidate.code, candidate.width, candidate.length, nullptr};
  if (chosen != nullptr && chosen->pName != nullptr) {
    found->name = ddd_DupText(chosen->pName, FRM_NAME_CHARS);
    if (found->name == nullptr) return FALSE;
  }
  return TRUE;
}

// Whether a page fits on the paper at all: its size must leave something
// inside the margins of the model's user-defined paper, which every paper
// the model has no record of is printed with (a built-in form of a
// millimetre square leaves nothing).
bool HasPrintableArea(DescriptionDb* db, const PaperChoice& paper) {
  LONG across = 0;
  LONG down = 0;
  const ULONGLONG user = ULONGLONG(dm_UserPaperCodeFromSlot(0));
  WORD status = 0;
  DescriptionRecord* record = ddd_GetPaperRecordOfValue(db, DDB_PAPER_SETTING, &user, &status);
  if (record != nullptr) {
    const auto* p = static_cast<const PaperRecord*>(record);
    across = LONG(p->margins[0].a) + p->margins[1].a;
    down = LONG(p->margins[0].b) + p->margins[1].b;
    ddd_ReleaseRecord(record);
  }
  return paper.width > across && paper.length > down;
}

}  // namespace

BOOL frm_CheckFormPaper(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                        HANDLE printer, PaperChoice* candidate) {
  return CheckFormPaper(db, settings, printerData, printer, candidate, 0);
}

BOOL frm_MatchByCodeOrName(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                           HANDLE printer, WORD mode, WORD /*kinds*/, const PaperChoice* wanted,
                           PaperChoice* found) {
  return MatchByCodeOrName(db, settings, printerData, printer, mode, wanted, found, 0);
}

BOOL frm_PickAmongSizeMatches(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                              const FORM_INFO_1W* forms, const DWORD* matched, DWORD count,
                              WORD mode, const PaperChoice* wanted, PaperChoice* found) {
  if (forms == nullptr || matched == nullptr || wanted == nullptr || found == nullptr) return FALSE;
  if (mode == FRM_BY_NAME) {
    // A name of the user's own sizes names no spooler form, whatever its
    // size.
    if (wanted->name == nullptr ||
        frm_IsUserPaperName(settings, printerData, wanted->name, FRM_STORED_USER_NAMES)) {
      return FALSE;
    }
  } else if (mode != FRM_BY_CODE) {
    return FALSE;
  }
  for (DWORD i = 0; i < count; ++i) {
    const FORM_INFO_1W& form = forms[matched[i]];
    const DWORD number = matched[i] + 1;
    const bool qualifies = mode == FRM_BY_CODE
                               ? number == wanted->code
                               : form.pName != nullptr && wcscmp(form.pName, wanted->name) == 0;
    if (!qualifies) continue;
    if (frm_IsDescriptionPaper(db, form.pName)) return frm_ChoiceOfForm(form, number, found);
    // The form of that code is the one meant; when the model does not know
    // it, no other form is.
    if (mode == FRM_BY_CODE) return FALSE;
  }
  return FALSE;
}

BOOL frm_MatchBySize(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                     HANDLE printer, WORD kinds, const PaperChoice* wanted, PaperChoice* found) {
  if (wanted == nullptr || found == nullptr) return FALSE;
  FormList forms;
  if (!forms.Load(printer)) return FALSE;
  DWORD* matched = nullptr;
  DWORD count = 0;
  if (forms.Count() > 0) {
    matched = static_cast<DWORD*>(GlobalAlloc(GPTR, SIZE_T(forms.Count()) * sizeof(DWORD)));
    if (matched == nullptr) return FALSE;
  }
  for (DWORD i = 0; i < forms.Count(); ++i) {
    const FORM_INFO_1W& form = forms.Forms()[i];
    if (ddd_SizesMatch(frm_TenthMm(form.Size.cx), frm_TenthMm(form.Size.cy), wanted->width,
                       wanted->length)) {
      matched[count++] = i;
    }
  }
  BOOL answer = TRUE;
  bool done = false;
  if (count > 0) {
    if ((kinds & FRM_BY_CODE) != 0) {
      done = frm_PickAmongSizeMatches(db, settings, printerData, forms.Forms(), matched, count,
                                      FRM_BY_CODE, wanted, found);
    }
    if (!done && (kinds & FRM_BY_NAME) != 0 && HasName(wanted->name)) {
      done = frm_PickAmongSizeMatches(db, settings, printerData, forms.Forms(), matched, count,
                                      FRM_BY_NAME, wanted, found);
    }
    for (DWORD i = 0; !done && i < count; ++i) {
      const FORM_INFO_1W& form = forms.Forms()[matched[i]];
      if (frm_IsDescriptionPaper(db, form.pName)) {
        done = true;
        answer = frm_ChoiceOfForm(form, matched[i] + 1, found);
      }
    }
  }
  if (!done) *found = SizeOnly(wanted->width, wanted->length);
  if (matched != nullptr) GlobalFree(matched);
  return answer;
}

BOOL frm_MatchPaper(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                    HANDLE printer, const PaperChoice* wanted, PaperChoice* found, DWORD fields) {
  if (wanted == nullptr || found == nullptr) return FALSE;
  *found = {wanted->code, wanted->width, wanted->length, ddd_DupText(wanted->name, FRM_NAME_CHARS)};
  if (wanted->name != nullptr && found->name == nullptr) return FALSE;
  if ((fields & kPaperFields) == 0) return FALSE;
  const bool sized = wanted->width != 0 && wanted->length != 0;
  // A size without a form can only be matched by its size.
  if (wanted->code == DDB_SIZE_ONLY_CODE && sized) fields = kSizeFields;
  const PaperChoice request = *found;

  WORD kinds = 0;
  if ((fields & kSizeFields) != 0 && sized) kinds |= FRM_BY_SIZE;
  if ((fields & DM_PAPERSIZE) != 0) kinds |= FRM_BY_CODE;
  if ((fields & DM_FORMNAME) != 0) kinds |= FRM_BY_NAME;

  PaperChoice match{};
  BOOL matchedOne = FALSE;
  if ((kinds & FRM_BY_SIZE) != 0) {
    matchedOne = frm_MatchBySize(db, settings, printerData, printer, kinds, &request, &match);
  } else {
    if ((kinds & FRM_BY_CODE) != 0) {
      matchedOne = frm_MatchByCodeOrName(db, settings, printerData, printer, FRM_BY_CODE, kinds,
                                         &request, &match);
    }
    if (!matchedOne && (kinds & FRM_BY_NAME) != 0) {
      matchedOne = frm_MatchByCodeOrName(db, settings, printerData, printer, FRM_BY_NAME, kinds,
                                         &request, &match);
    }
  }
  if (!matchedOne) return FALSE;
  if (!HasPrintableArea(db, match)) {
    // No page fits on it: the DEVMODE keeps the paper it had.
    ddd_FreePaperChoiceName(&match);
    return FALSE;
  }
  ddd_FreePaperChoiceName(found);
  *found = match;
  return TRUE;
}
