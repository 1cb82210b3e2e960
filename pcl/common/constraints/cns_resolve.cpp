// What the user interface does with a checked change: by its conflict
// class, accept it, ask, warn and keep the old value, or refuse it; the
// boxes it shows and the writes of the accepted value's automatic changes.
#include "constraints/cns_internal.h"

#include "ddmid.h"
#include "util/utl.h"

#include <memory>

namespace {

// String resource that Box loads as the caption.
constexpr UINT kIdsCaption = 265;

// Lets a unique_ptr own a record from the description database. ddd_FreeRecord takes the address
// of a pointer, so it is given the deleter's own copy, r.
struct RecordDeleter {
  void operator()(DescriptionRecord* r) const {
    if (r != nullptr) ddd_FreeRecord(&r, -1);
  }
};

// The texts built by the cns_Format functions are released with GlobalFree, so neither delete nor
// free may be used on them.
struct TextDeleter {
  void operator()(WCHAR* text) const {
    if (text != nullptr) GlobalFree(text);
  }
};
using TextHolder = std::unique_ptr<WCHAR, TextDeleter>;

// Shows text in a box of the given kind; the button pressed, or 0 when
// there is nothing to show.
int Box(HWND window, LPCWSTR text, UINT type) {
  // 0 differs from IDOK, so a caller that asks a question reads a box that was not shown as a
  // refusal. MessageBoxW also returns 0 when it fails.
  if (text == nullptr) return 0;
  HMODULE module = utl_GetResourceModule();
  // Zeroed first, so the caption is a terminated string even when the module is missing or the
  // load fails.
  WCHAR caption[CNS_NAME_CHARS] = {};
  if (module != nullptr) LoadStringW(module, kIdsCaption, caption, CNS_NAME_CHARS);
  return MessageBoxW(window, text, caption, type);
}

constexpr UINT kWarning = MB_ICONWARNING | MB_OK;
// The only kind with a Cancel button. Callers compare the answer with IDOK, so closing the box
// counts as Cancel.
constexpr UINT kQuestion = MB_ICONINFORMATION | MB_OKCANCEL;
constexpr UINT kNotice = MB_ICONINFORMATION | MB_OK;

// Lets callers pass a null prompt: the formatter then gets null for both lines.
LPCWSTR Line(const TextPrompt* prompt, bool first) {
  if (prompt == nullptr) return nullptr;
  return first ? prompt->firstLine : prompt->secondLine;
}

}  // namespace

// Frees the blocks the prompt owns but not the prompt itself. Resetting the fields afterwards
// makes a second call on the same prompt harmless.
void cns_FreeTextPrompt(TextPrompt* prompt) {
  if (prompt == nullptr) return;
  if (prompt->firstLine != nullptr) GlobalFree(prompt->firstLine);
  if (prompt->secondLine != nullptr) GlobalFree(prompt->secondLine);
  if (prompt->changes != nullptr) GlobalFree(prompt->changes);
  if (prompt->values != nullptr) GlobalFree(prompt->values);
  *prompt = TextPrompt{};
}

// Returns 0 once the box has been tried and 1 when unit options or text are missing. The button is
// not looked at, because a warning has only OK.
WORD cns_WarnConflict(HWND window, const SettingsContext* context, const SettingChange* change,
                      const TextPrompt* prompt, const ConflictList* conflicts,
                      const INT* unitOptions) {
  if (unitOptions == nullptr) return 1;
  TextHolder text(cns_FormatConflictDialogText(FALSE, utl_GetResourceModule(), context, change,
                                               conflicts, Line(prompt, true), Line(prompt, false),
                                               unitOptions));
  if (!text) return 1;
  Box(window, text.get(), kWarning);
  return 0;
}

// 0 means the user pressed OK. Cancel, missing unit options and a text that could not be built all
// give 1, so a caller cannot tell a refusal from a failure and must treat both as no.
WORD cns_AskConflict(HWND window, const SettingsContext* context, const SettingChange* change,
                     const TextPrompt* prompt, const ConflictList* conflicts,
                     const INT* unitOptions) {
  if (unitOptions == nullptr) return 1;
  TextHolder text(cns_FormatConflictDialogText(TRUE, utl_GetResourceModule(), context, change,
                                               conflicts, Line(prompt, true), Line(prompt, false),
                                               unitOptions));
  if (!text) return 1;
  return Box(window, text.get(), kQuestion) == IDOK ? 0 : 1;
}

WORD cns_WarnUnusableValue(HWND window, const SettingsContext* context,
                           const SettingChange* change, const ConflictList* conflicts,
                           const INT* unitOptions) {
  if (unitOptions == nullptr) return 1;
  TextHolder text(cns_FormatUnusableValueText(utl_GetResourceModule(), context, change, conflicts,
                                              unitOptions));
  if (!text) return 1;
  Box(window, text.get(), kWarning);
  return 0;
}

// Answers like cns_AskConflict: 0 for OK, 1 for Cancel or any failure.
WORD cns_AskLinkedOption(HWND window, const SettingsContext* context, const SettingChange* change,
                         const ConflictList* conflicts, const INT* unitOptions) {
  if (unitOptions == nullptr) return 1;
  TextHolder text(cns_FormatLinkedOptionText(utl_GetResourceModule(), context, change, conflicts,
                                             unitOptions));
  if (!text) return 1;
  return Box(window, text.get(), kQuestion) == IDOK ? 0 : 1;
}

WORD cns_WarnImpossible(HWND window, const SettingsContext* context, const SettingChange* change,
                        const ConflictList* conflicts, const INT* unitOptions) {
  if (unitOptions == nullptr) return 1;
  TextHolder text(
      cns_FormatImpossibleText(utl_GetResourceModule(), context, change, conflicts, unitOptions));
  if (!text) return 1;
  Box(window, text.get(), kWarning);
  return 0;
}

// The answers differ from the other questions: no text means yes (0), Cancel is 8, and 1 is left
// for missing unit options. A caller can therefore tell a refusal from a failure here.
WORD cns_AskChangeList(HWND window, const SettingsContext* context, const WORD* ddmids,
                       WORD count, const INT* unitOptions) {
  if (unitOptions == nullptr) return 1;
  TextHolder text(
      cns_FormatChangeListText(utl_GetResourceModule(), context, ddmids, count, unitOptions));
  if (!text) return 0;  // nothing to ask about
  return Box(window, text.get(), kQuestion) == IDOK ? 0 : 8;
}

WORD cns_NotifyAutoChanges(HWND window, const SettingsContext* context,
                           const SettingChange* change, const ConflictList* conflicts,
                           const INT* unitOptions) {
  if (unitOptions == nullptr) return 1;
  TextHolder text(
      cns_FormatAutoChangeText(utl_GetResourceModule(), context, change, conflicts, unitOptions));
  if (!text) return 1;
  Box(window, text.get(), kNotice);
  return 0;
}

// Turns the conflict class in conflicts->status into the answer for the caller. It writes no
// setting itself; on CNS_ACCEPT the writing is left to the caller.
WORD cns_ResolveByRule(HWND window, const SettingsContext* context, const SettingChange* change,
                       const TextPrompt* prompt, const ConflictList* conflicts,
                       const INT* unitOptions) {
  if (context == nullptr || change == nullptr || conflicts == nullptr) return 1;
  switch (conflicts->status) {
    // These are accepted without a box, CNS_CLASS_AUTO_NOTICE included: its notice comes from
    // cns_ShowAutoChangeNotice, a separate call.
    case CNS_CLASS_NONE:
    case CNS_CLASS_AUTO:
    case CNS_CLASS_AUTO_NOTICE:
      return CNS_ACCEPT;
    case CNS_CLASS_WARN:
      // The result is dropped on purpose of the class: the old value stays whether or not the box
      // could be shown.
      cns_WarnConflict(window, context, change, prompt, conflicts, unitOptions);
      return CNS_KEEP;
    case CNS_CLASS_ASK:
      return cns_AskConflict(window, context, change, prompt, conflicts, unitOptions) == 0
                 ? CNS_ACCEPT
                 : CNS_KEEP;
    case CNS_CLASS_ASK_LINKED:
      return cns_AskLinkedOption(window, context, change, conflicts, unitOptions) == 0
                 ? CNS_ACCEPT
                 : CNS_KEEP;
    case CNS_CLASS_IMPOSSIBLE:
      cns_WarnImpossible(window, context, change, conflicts, unitOptions);
      return CNS_REFUSE;
    // The same question as CNS_CLASS_ASK, but anything except OK refuses the change instead of
    // keeping the old value.
    case CNS_CLASS_ASK_OR_REFUSE:
      return cns_AskConflict(window, context, change, prompt, conflicts, unitOptions) == 0
                 ? CNS_ACCEPT
                 : CNS_REFUSE;
    case 10:
    case 11:
    case 12:
    case 13:
      cns_WarnUnusableValue(window, context, change, conflicts, unitOptions);
      return CNS_KEEP;
    default:
      // An unlisted class answers 1, as a null argument does.
      return 1;
  }
}

// Applies the actions of the listed rules in order. The first failure ends the run with 1, and
// what earlier rules wrote stays written. With no rules the answer is CNS_KEEP.
WORD cns_ApplyChangeLists(WORD selector, const SettingsContext* context, CnsIdList* changed,
                          WORD ruleCount, const WORD* rules) {
  if (context == nullptr || context->db == nullptr || (rules == nullptr && ruleCount > 0))
    return 1;
  const WORD kind = selector == 1 ? DDD_KIND_CONDITION_RULE : DDD_KIND_TRANSITION_RULE;
  bool any = false;
  for (WORD r = 0; r < ruleCount; ++r) {
    DescriptionRecord* found = nullptr;
    if (ddd_GetRecordById(1, context->db->model, context->db->companion, kind, rules[r], 0,
                          &found) != DDD_OK ||
        found == nullptr)
      return 1;
    // Takes ownership at once, so the record is freed at the end of each pass and also on the
    // early return below.
    std::unique_ptr<DescriptionRecord, RecordDeleter> rule(found);
    const WORD answer = cns_ApplyRuleActions(context, rule.get(), changed);
    if (answer == 1) return 1;
    any = any || answer != CNS_KEEP;
  }
  return any ? CNS_WRITTEN : CNS_KEEP;
}

// Writes the changes in array order and stops at the first that fails, passing on that write's own
// status. Earlier writes are not undone, and their ids are already in changed.
WORD cns_ApplyChangeSet(const SettingsContext* context, CnsIdList* changed, WORD count,
                        const SettingChange* changes) {
  if (context == nullptr || (changes == nullptr && count > 0)) return 1;
  if (count == 0) return CNS_KEEP;
  for (WORD i = 0; i < count; ++i) {
    if (const WORD status = cns_WriteChange(context, &changes[i]); status != CNS_OK) return status;
    // The id is added after its write succeeded, so a failed change is not listed as changed.
    if (changed != nullptr && cns_AddIdToList(changed, changes[i].ddmid) != 0) return 1;
  }
  return CNS_WRITTEN;
}

// Answers CNS_WRITTEN even if the notice could not be shown, since the box only informs. The
// function itself writes nothing.
WORD cns_ShowAutoChangeNotice(HWND window, const SettingsContext* context,
                              const SettingChange* change, const ConflictList* conflicts,
                              const INT* unitOptions) {
  cns_NotifyAutoChanges(window, context, change, conflicts, unitOptions);
  return CNS_WRITTEN;
}

// Entry for callers that hold the three parts instead of a SettingsContext. 0 means go on, 8 means
// the user cancelled, 1 means a missing argument. An empty id list is an error here and never
// reaches cns_AskChangeList.
WORD cns_ConfirmAutoChanges(HWND window, DescriptionDb* db, SettingsBuffer* settings,
                            PrinterData* printerData, const WORD* ddmids, WORD count,
                            const INT* unitOptions) {
  if (db == nullptr || settings == nullptr || printerData == nullptr || ddmids == nullptr ||
      count == 0)
    return 1;
  // Lives on the stack, so it is valid just for the call below.
  const SettingsContext context{db, settings, printerData};
  return cns_AskChangeList(window, &context, ddmids, count, unitOptions);
}
