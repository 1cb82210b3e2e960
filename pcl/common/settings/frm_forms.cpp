// The spooler's forms as form matching sees them, and the user paper names
// a wanted name must not be mistaken for.
#include "settings/frm_internal.h"

#include "ddmid.h"
#include "description/dm.h"
#include "util/utl.h"

#include <limits>

namespace {

// Loads the spooler's forms into one block, where a form's 1-based place serves as its paper code,
// and converts single forms into PaperChoice values. A list that is not loaded acts as empty. The
// two name checks use no form list: one asks the description database, the other walks the user
// paper slots.
constexpr WORD kUserPaperSlots = 20;

}  // namespace

FormList::~FormList() {
  if (forms_ != nullptr) GlobalFree(forms_);
}

bool FormList::Load(HANDLE printer) {
  if (printer == nullptr || forms_ != nullptr) return false;
  DWORD needed = 0;
  DWORD returned = 0;
  // Success without a buffer means there is nothing to copy, so the list stays empty with forms_
  // null.
  if (EnumFormsW(printer, 1, nullptr, 0, &needed, &returned)) return returned == 0;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(FORM_INFO_1W)) return false;
  auto* block = static_cast<FORM_INFO_1W*>(GlobalAlloc(GPTR, needed));
  if (block == nullptr) return false;
  // The names the entries point to lie in this same block, so pName is valid only while the list
  // lives.
  if (!EnumFormsW(printer, 1, reinterpret_cast<LPBYTE>(block), needed, &needed, &returned) ||
      ULONGLONG(returned) * sizeof(FORM_INFO_1W) > needed) {
    GlobalFree(block);
    return false;
  }
  forms_ = block;
  count_ = returned;
  return true;
}

DWORD FormList::FindName(LPCWSTR name) const {
  if (name == nullptr) return 0;
  for (DWORD i = 0; i < count_; ++i) {
    if (forms_[i].pName != nullptr && wcscmp(forms_[i].pName, name) == 0) return i + 1;
  }
  return 0;
}

SHORT frm_TenthMm(LONG thousandths) {
  // Widened first so adding 50 cannot overflow; 210049 gives 2100 and 210050 gives 2101.
  const LONGLONG tenths = (LONGLONG(thousandths) + 50) / 100;
  // A form larger than any paper is held at the largest size a PaperChoice
  // can carry rather than wrapping into a small one.
  if (tenths > std::numeric_limits<SHORT>::max()) return std::numeric_limits<SHORT>::max();
  if (tenths < 0) return 0;
  return SHORT(tenths);
}

bool frm_ChoiceOfForm(const FORM_INFO_1W& form, DWORD n, PaperChoice* choice) {
  choice->code = WORD(n);
  choice->width = frm_TenthMm(form.Size.cx);
  choice->length = frm_TenthMm(form.Size.cy);
  // On a failed copy, code and size are already written.
  choice->name = ddd_DupText(form.pName, FRM_NAME_CHARS);
  return form.pName == nullptr || choice->name != nullptr;
}

bool frm_IsDescriptionPaper(DescriptionDb* db, LPCWSTR name) {
  if (name == nullptr) return false;
  // The cast only fits the field's type; this name stays the caller's and is not freed here,
  // unlike paper's.
  PaperChoice wanted{0, 0, 0, const_cast<LPWSTR>(name)};
  PaperChoice paper{};
  WORD status = 0;
  const BOOL found =
      ddd_FindPaperOption(db, DDB_PAPER_SETTING, DDB_PAPER_BY_NAME, &wanted, &paper, &status);
  ddd_FreePaperChoiceName(&paper);
  return found;
}

BOOL frm_IsUserPaperName(SettingsBuffer* settings, PrinterData* printerData, LPCWSTR text,
                         WORD mode) {
  if (text == nullptr || (mode != FRM_STORED_USER_NAMES && mode != FRM_DEFAULT_USER_NAMES))
    return FALSE;
  for (WORD slot = 0; slot < kUserPaperSlots; ++slot) {
    WCHAR defaultName[UTL_USER_PAPER_NAME_CHARS] = {};
    LPCWSTR name = defaultName;
    INT length = 0;
    if (mode == FRM_STORED_USER_NAMES) {
      WORD type = 0;
      LONG size = 0;
      ULONGLONG value = 0;
      if (dm_GetValue(DDMID_FIRST_USER_PAPER_NAME + slot, settings, printerData, &type, &size,
                      &value) != DMA_STATUS_OK ||
          type != VALTYPE_STRING || value == 0) {
        // One unreadable slot ends the search, but a match in an earlier slot has already answered
        // TRUE.
        return FALSE;
      }
      name = reinterpret_cast<LPCWSTR>(value);
      // size is in bytes: 12 bytes bound the name to 6 characters.
      length = utl_WideLengthBounded(name, size / INT(sizeof(WCHAR)));
    } else {
      utl_MakeUserPaperName(slot, defaultName);
      length = utl_WideLengthBounded(defaultName, UTL_USER_PAPER_NAME_CHARS);
    }
    // A slot the user never named has an empty name, which would begin
    // every text.
    if (length == 0) continue;
    // Only the name's length is compared, so a slot named "Card" also claims "Card 2".
    if (wcsncmp(text, name, size_t(length)) == 0) return TRUE;
  }
  return FALSE;
}
