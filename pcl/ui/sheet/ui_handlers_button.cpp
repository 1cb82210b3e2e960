// Push buttons: OK and Cancel of group dialogs, restore defaults, modal
// group dialogs and sub-sheets on a copy of the settings, help, file
// choices stored as settings, documents opened with the shell.
#include "sheet/ui_handlers.h"

#include "settings/cat.h"
#include "constraints/cns.h"
#include "description/ddd.h"
#include "description/dm.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_session.h"
#include "sheet/ui_snapshot.h"
#include "sheet/ui_util.h"
#include "util/utl.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The one message id that FileRefusal fills with the record's length limits before showing it;
// other ids go to the message box as they stand.
constexpr UINT IDS_FILE_LENGTH_FORMATTED = 448;
constexpr DWORD kDefaultFileFlags = 0x20805;  // read-only hidden, path must exist, no network
// Counts the terminator, so a chosen path can hold 260 characters.
constexpr INT kFileChars = 261;

// Data passed in by the caller wins over the data of the record. The result is null when neither
// is there, and ui_DoButtonAction then does nothing.
const UiButtonData* ButtonData(const UiControlRecord* record, const void* typeData) {
  if (typeData != nullptr) return static_cast<const UiButtonData*>(typeData);
  return record != nullptr ? static_cast<const UiButtonData*>(record->typeData) : nullptr;
}

// Both outputs are cleared before the lookup, so they do not carry over values from an earlier
// call.
bool GroupControls(UiDispatchContext* context, const UiControlRecord** controls, DWORD* count) {
  *controls = nullptr;
  *count = 0;
  return ui_GetGroupTable(context->window, context->group, controls, count);
}

// Sends a message to the controls of the button's own group. The dispatch works on the same
// context as the caller, so context->control is put back afterwards; otherwise code that runs
// after it could take another control for the pressed button. A group without a table answers 0,
// which callers read as no objection.
INT_PTR Dispatch(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam) {
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  if (!GroupControls(context, &controls, &count)) return 0;
  const UiControlRecord* caller = context->control;
  const INT_PTR answer = ui_DispatchToControls(context, message, wParam, lParam, controls, count, 0);
  context->control = caller;
  return answer;
}

// The capacity leaves out the terminator: 127 gives a buffer of 128 characters, which is then cut
// to the length that was loaded. UI_ID_NONE, zero and negative ids give an empty text, and the
// callers treat that as not specified.
std::u16string ResourceText(INT id, INT capacity) {
  if (id == UI_ID_NONE || id <= 0) return {};
  std::u16string text(static_cast<size_t>(capacity) + 1, u'\0');
  const INT n = ui_LoadResourceString(static_cast<UINT>(id), text.data(), capacity + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

// --- Restore defaults ------------------------------------------------------------------

struct CopyHolder {
  UiSettingsCopy copy{};
  // Frees the copy on each way out of ui_RestoreDefaults. It also runs for a copy that was never
  // initialised, when the function returns early, so the member has to start zeroed. The holder
  // must not be copied, or the same buffers would be freed twice.
  ~CopyHolder() { ui_FreeSettingsCopy(&copy); }
};

// Reads from the working settings of the context. For a VALTYPE_STRING setting the value is a
// pointer to the text, not the text itself, so a caller that needs it after a change must copy it
// first.
bool ReadSlot(UiDispatchContext* context, WORD id, WORD* type, ULONGLONG* value) {
  LONG size = 0;
  return dm_GetValue(id, context->settings, context->printerData, type, &size, value) == DMA_STATUS_OK;
}

// Compares a setting in a saved state with the working settings. A failed read on either side
// counts as different, so in ui_RestoreDefaults such a setting is put to the user rather than
// passed over. The types have to agree first because cat_CompareValues reads both values as the
// one type it is given.
bool SameIn(const UiSettingsCopy& state, UiDispatchContext* context, WORD id) {
  WORD typeA = 0, typeB = 0;
  LONG size = 0;
  ULONGLONG a = 0, b = 0;
  if (dm_GetValue(id, state.settings, state.printerData, &typeA, &size, &a) != DMA_STATUS_OK ||
      !ReadSlot(context, id, &typeB, &b))
    return false;
  return typeA == typeB && cat_CompareValues(typeA, &a, &b) == 0;
}

}  // namespace

// Gives a dialog's group the notifications that a property sheet sends to its pages, so the same
// control handlers serve both. PSN_SETACTIVE goes through ui_ActivatePage; the other codes travel
// to the controls as WM_NOTIFY with a PSHNOTIFY that lives only for the call. A nonzero answer to
// PSN_KILLACTIVE means that a control objects, which keeps ui_OpenGroupDialog from opening its
// dialog.
INT_PTR ui_NotifyGroup(UiDispatchContext* context, UINT code) {
  if (context == nullptr) return 0;
  PSHNOTIFY notify{};
  notify.hdr.hwndFrom = context->window;
  notify.hdr.code = code;
  if (code == PSN_SETACTIVE) {
    const UiControlRecord* controls = nullptr;
    DWORD count = 0;
    if (!GroupControls(context, &controls, &count)) return 0;
    return ui_ActivatePage(context, controls, count, false);
  }
  const INT_PTR answer = Dispatch(context, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  // Apply and reset end the life of the control states. They are released only after the controls
  // have handled the notification, since handlers may still need them there; these two codes
  // therefore belong last in a closing sequence.
  if (code == PSN_APPLY || code == PSN_RESET) {
    const UiControlRecord* controls = nullptr;
    DWORD count = 0;
    if (GroupControls(context, &controls, &count)) ui_ReleaseControlStates(context, controls, count);
  }
  return answer;
}

INT ui_ShowButtonState(UiDispatchContext* context, const UiControlRecord* record) {
  if (context == nullptr || record == nullptr) return 0;
  // A button without a setting keeps its state, unless what it opens
  // holds nothing to set.
  if (ui_GetCurrentValueSlot(context->window, record) == nullptr) {
    if (ui_OpensNothingToSet(context, *record))
      ui_ApplyItemState(GetDlgItem(context->window, record->controlId), UI_STATE_DISABLED);
    return 1;
  }
  // The setting's own state comes first. Having nothing to set only turns a normal button into a
  // disabled one and does not replace another state found by the check. If the check fails, the
  // button is left as it is and 0 is returned.
  WORD state = UI_STATE_NORMAL;
  if (!ui_CheckControlState(context, record, &state)) return 0;
  if (state == UI_STATE_NORMAL && ui_OpensNothingToSet(context, *record)) state = UI_STATE_DISABLED;
  return ui_ApplyItemState(GetDlgItem(context->window, record->controlId), state);
}

// Activation and refresh only bring the button's state up to date; a click is the one event that
// runs the action. Other messages are answered with 0.
INT_PTR ui_PushButtonHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiControlRecord* record, const void* typeData) {
  if (context == nullptr || record == nullptr) return 0;
  if (ui_IsActivation(message, lParam) || message == UI_MSG_REFRESH) {
    ui_ShowButtonState(context, record);
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
    return ui_DoButtonAction(context, message, wParam, lParam, record, typeData);
  return 0;
}

// Puts the settings of the place back to their defaults, resolves conflicts among them, asks about
// changes the user did not request and then asks for a refresh. Until the refresh list exists, a
// failure brings back the settings saved at the start. It returns 1 with context->result 1 when
// the defaults are in place, 1 with result 2 when the confirmation answers 8 and the settings are
// put back, and 0 with result 0 on failure.
INT ui_RestoreDefaults(UiDispatchContext* context, const UiControlRecord* record) {
  if (context == nullptr) return 0;
  context->result = 0;
  UiSettingsSnapshot* snapshot = ui_GetSheetRoot(context->window);
  UiSheetSession* session = ui_GetSheetSession(context->window);
  const UiControlRecord* controls = nullptr;
  DWORD count = 0;
  if (snapshot == nullptr || session == nullptr || !GroupControls(context, &controls, &count))
    return 0;
  // Two saved states with different uses: backup is what a failure or refusal returns to,
  // afterReset is the state before conflict resolution and serves only for comparison.
  CopyHolder backup, afterReset;
  if (!ui_InitSettingsCopy(&backup.copy) || !ui_CopySettingsCopy(&backup.copy, &snapshot->current))
    return 0;
  ui_ResetDisplayUnit(session);
  auto restore = [&] { ui_CopySettingsCopy(&snapshot->current, &backup.copy); };
  // Every control of the place: on a page also those of the groups that
  // lie on it.
  std::vector<UiControlRecord> place;
  // The records are copied into one array because ui_ListDefaultableSettings takes a contiguous
  // table. If the window yields no controls, the button's own group table is used.
  for (const UiControlRecord* one : ui_WindowControls(context)) place.push_back(*one);
  if (place.empty()) place.assign(controls, controls + count);
  WORD* reset = nullptr;
  if (!ui_ListDefaultableSettings(context, place.data(), static_cast<DWORD>(place.size()),
                                  &reset)) {
    restore();
    return 0;
  }
  std::vector<WORD> resetIds;
  // The list ends with a zero id. It is taken over into a vector at once, so the allocated list
  // can be freed before the next early return.
  for (const WORD* p = reset; p != nullptr && *p != 0; ++p) resetIds.push_back(*p);
  ui_FreeNoResult(reset);
  // Taken before the resolution begins, so that SameIn can later tell whether a setting still has
  // the value it had at this point.
  if (!ui_InitSettingsCopy(&afterReset.copy) ||
      !ui_CopySettingsCopy(&afterReset.copy, &snapshot->current)) {
    restore();
    return 0;
  }
  // Defaults may conflict with each other: the resolution names settings to
  // reset in turn until nothing is left to resolve.
  std::vector<WORD> changedIds;
  // The marks and the last id are handed to each round, so they must be created once outside the
  // loop and freed after it.
  IdMark* marks = cat_AllocIdMarks();
  WORD last = 0;
  bool failed = marks == nullptr;
  // The bound ends a resolution that keeps naming settings, for instance two defaults that push
  // each other back and forth.
  for (INT rounds = 0; !failed && rounds < 1000; ++rounds) {
    WORD* names = nullptr;
    const INT pass = cat_ResolveDefaultConflicts(utl_GetResourceModule(), session->printer,
                                                 context->db, context->settings,
                                                 context->printerData, &names, context->window,
                                                 marks, &last);
    // An answer of 1 means nothing is left to resolve, 2 means the named settings are to be reset
    // and another round follows, and any other answer is a failure. The names are freed on each of
    // these ways.
    if (pass == 1) {
      ui_FreeNoResult(names);
      break;
    }
    if (pass != 2) {
      ui_FreeNoResult(names);
      failed = true;
      break;
    }
    for (const WORD* id = names; id != nullptr && *id != 0 && !failed; ++id) {
      WORD beforeType = 0, afterType = 0;
      ULONGLONG before = 0, after = 0;
      if (!ReadSlot(context, *id, &beforeType, &before)) {
        failed = true;
        break;
      }
      const bool wasText = beforeType == VALTYPE_STRING;
      // The slot holds only a pointer, and the reset may change or move the text behind it.
      // Without this copy the comparison below could read the new text twice and miss the change.
      std::u16string beforeText = wasText && before != 0 ? reinterpret_cast<LPCWSTR>(before) : u"";
      cat_ResetToDefault(context->db, context->settings, *id, context->printerData);
      if (!ReadSlot(context, *id, &afterType, &after)) {
        failed = true;
        break;
      }
      const bool differs = wasText ? beforeText != (after != 0 ? reinterpret_cast<LPCWSTR>(after) : u"")
                                   : cat_CompareValues(afterType, &before, &after) != 0;
      // A setting may be named in several rounds but is noted once. It stays noted even if a later
      // round brings its old value back; that case is sorted out below.
      if (differs && std::find(changedIds.begin(), changedIds.end(), *id) == changedIds.end())
        changedIds.push_back(*id);
    }
    ui_FreeNoResult(names);
  }
  ui_FreeNoResult(marks);
  if (failed) {
    restore();
    return 0;
  }
  std::vector<WORD> refresh = resetIds;
  if (!changedIds.empty()) {
    std::vector<WORD> asked;
    for (WORD id : changedIds) {
      const bool wasReset = std::find(resetIds.begin(), resetIds.end(), id) != resetIds.end();
      // The user is not asked about a setting that was on the reset list and has ended with its
      // value from afterReset. For example, a listed setting that goes from 1 to 2 in one round
      // and back to 1 in the next is left out, while one that ends at 2 is asked about. A setting
      // that was not on the list is asked about in either case.
      if (!wasReset || !SameIn(afterReset.copy, context, id)) asked.push_back(id);
    }
    if (!asked.empty()) {
      INT unitOptions[2] = {};
      ui_GetUnitOptions(session, unitOptions);
      const WORD answer = cns_ConfirmAutoChanges(context->window, context->db, context->settings,
                                                 context->printerData, asked.data(),
                                                 static_cast<WORD>(asked.size()), unitOptions);
      // This answer takes everything back but counts as handled, hence the return of 1. Any other
      // nonzero answer also takes everything back and is reported as a failure.
      if (answer == 8) {
        restore();
        context->result = 2;
        return 1;
      }
      if (answer != 0) {
        restore();
        return 0;
      }
    }
    // Settings on both lists are entered once, so the refresh list has no repeated ids from this
    // step.
    for (WORD id : asked)
      if (std::find(refresh.begin(), refresh.end(), id) == refresh.end()) refresh.push_back(id);
  }
  // GPTR zeroes the memory, so the one extra element is already the zero id that ends the list.
  auto* list = static_cast<WORD*>(GlobalAlloc(GPTR, (refresh.size() + 1) * sizeof(WORD)));
  if (list == nullptr) {
    restore();
    return 0;
  }
  std::copy(refresh.begin(), refresh.end(), list);
  context->result = 1;
  // The groups that lie on a page show their restored values at once; the
  // page's own table is refreshed with the request.
  for (const INT group : ui_GroupsOnPage(context)) {
    // Each group is refreshed through a copy of the context with an empty id list. This keeps the
    // refresh from replacing the group of the calling button, and freeing the copy's list
    // afterwards cannot free a list that belongs to the caller.
    UiDispatchContext other = *context;
    other.group = group;
    other.idList = nullptr;
    other.refresh = 0;
    ui_RefreshGroup(&other, list);
    ui_FreeNoResult(other.idList);
  }
  // The list is handed over with the refresh request and is not freed here.
  ui_CtxSetRefresh(context, 1, list, record);
  return 1;
}

// Opens a modal dialog or sub-sheet on a child copy of the settings and merges the child into the
// parent afterwards. The order is fixed: create the child, deactivate the calling group, run the
// dialog, merge, free the child, point the context at the parent's buffers and activate the group
// again. A return of 1 means the click was dealt with, which includes cases where the dialog did
// not open; 0 means it could not or may not open.
INT ui_OpenGroupDialog(HWND dialog, UiDispatchContext* context, const UiControlRecord* record,
                       const UiButtonData* data) {
  if (context == nullptr || data == nullptr || data->dialog == nullptr) return 0;
  UiSheetSession* session = ui_GetSheetSession(dialog);
  UiSettingsSnapshot* parent = ui_GetSheetRoot(dialog);
  if (session == nullptr || parent == nullptr) return 0;
  if (data->kind == UI_BTN_GROUP_DIALOG && data->checkSetting != 0) {
    // The item's own rules decide first whether the dialog may open.
    const ULONGLONG zero = 0;
    // The check is made for the WORD value 0 of checkSetting. A decision of 1 or 10 ends here
    // without a dialog, the first reported as 0 and the second as 1; with other decisions the
    // dialog opens.
    UiConflictState check{};
    if (ui_RunConstraintCheck(dialog, context->db, context->settings, context->printerData,
                              data->checkSetting, VALTYPE_WORD, &zero, &check) != 0)
      return 0;
    WORD* changed = nullptr;
    const INT decided = ui_HandleValueConflict(dialog, context->db, context->settings,
                                               context->printerData, data->checkSetting,
                                               VALTYPE_WORD, 2, &zero, &check, &changed);
    ui_FreeNoResult(changed);
    if (decided == 1) return 0;
    if (decided == 10) return 1;
  }
  if (data->dialog->titleItem != 0) ui_SetTitleItem(session, data->dialog->titleItem);
  // The child starts from the parent's current values, and the alternate copy is passed on only
  // when it is ready.
  UiSettingsSnapshot* child =
      ui_CreateSettingsSnapshot(dialog, session, &parent->current,
                                ui_IsSettingsCopyReady(&parent->alternate) ? &parent->alternate : nullptr);
  if (child == nullptr) return 0;
  // A control that refuses to give up the group keeps the dialog closed. The child has already
  // been created, so it must be freed on this way out.
  if (ui_NotifyGroup(context, PSN_KILLACTIVE) != 0) {
    ui_FreeSettingsSnapshot(&child);
    return 1;
  }
  HMODULE resources = utl_GetResourceModule();
  // Notices are held while the dialog runs; the returned mark must go back to ui_EndHeldNotices,
  // which is also told whether the dialog was accepted.
  const size_t notices = ui_BeginHeldNotices(session);
  bool kept = false;
  if (data->kind == UI_BTN_GROUP_DIALOG) {
    // DialogBoxParamW returns the value given to EndDialog, so only the OK button counts as
    // acceptance. Cancel, and a dialog that could not be created, do not.
    kept = DialogBoxParamW(resources, MAKEINTRESOURCEW(data->dialog->templateId), dialog,
                           data->dialog->procedure, reinterpret_cast<LPARAM>(child)) == UI_BTN_OK;
  } else {
    kept = ui_OpenSubSheet(dialog, context, record, data, child) == 1;
  }
  ui_EndHeldNotices(dialog, session, notices, kept);
  session->applyHandled = 0;
  // The merge runs after a cancelled dialog as well. It relies on the child having been restored
  // by then, which the Cancel branch of ui_DoButtonAction does through ui_RestoreSnapshot before
  // it ends the dialog.
  ui_MergeChildSnapshot(parent, child);
  ui_FreeSettingsSnapshot(&child);
  // The buffers of the parent may have moved with the merge.
  context->settings = parent->current.settings;
  context->printerData = parent->current.printerData;
  ui_NotifyGroup(context, PSN_SETACTIVE);
  return 1;
}

// Returns 1 when the sheet was accepted, 2 when it was cancelled and -1 when it could not be
// shown. The snapshot stays with the caller; the pages only receive its address.
INT ui_OpenSubSheet(HWND dialog, UiDispatchContext* context, const UiControlRecord*,
                    const UiButtonData* data, UiSettingsSnapshot* snapshot) {
  if (context == nullptr || data == nullptr || data->dialog == nullptr || data->pageCount == 0 ||
      snapshot == nullptr)
    return -1;
  WCHAR title[129] = {};
  if (data->titleItem != 0) {
    WORD style = 0, count = 0, status = 0;
    LPCWSTR name = nullptr;
    DescriptionRecord* described = nullptr;
    const bool found = ddd_GetSettingInfo(context->db, data->titleItem, &style, &count, &name,
                                          &described, &status) &&
                       name != nullptr;
    // The name is copied before the record is released, because it may point into that record.
    // Longer names are cut to 128 characters.
    if (found) lstrcpynW(title, name, 129);
    ddd_ReleaseRecord(described);
    if (!found) return -1;
  } else {
    if (data->titleString == UI_ID_NONE ||
        ui_LoadResourceString(static_cast<UINT>(data->titleString), title, 129) == 0)
      return -1;
  }
  HMODULE resources = utl_GetResourceModule();
  std::vector<PROPSHEETPAGEW> pages;
  UINT start = 0;
  for (DWORD i = 0; i < data->pageCount; ++i) {
    const UiDialogRecord& page = data->dialog[i];
    // A page that would leave nothing to set on this model is left out.
    if (ui_HoldsNothingToSet(context, page.number, false)) continue;
    // The new element starts zeroed, so members not set below are null or 0. The reference is
    // valid only until the next page is added, since the vector may move its elements; for the
    // same reason the header takes pages.data() after the loop.
    PROPSHEETPAGEW& p = pages.emplace_back();
    p.dwSize = sizeof(PROPSHEETPAGEW);
    p.dwFlags = PSP_HASHELP;
    p.hInstance = resources;
    p.pszTemplate = MAKEINTRESOURCEW(page.templateId);
    p.pfnDlgProc = page.procedure;
    p.lParam = reinterpret_cast<LPARAM>(snapshot);
    // The start index counts the pages that were kept, not those of the table. If the first of
    // three pages is left out and the second is the start page, the index is 0. If the start page
    // itself is left out, the sheet opens on its first page.
    if (page.templateId == data->startPage) start = static_cast<UINT>(pages.size() - 1);
  }
  if (pages.empty()) return -1;
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(PROPSHEETHEADERW);
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = dialog;
  header.hInstance = resources;
  header.pszCaption = title;
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = start;
  header.ppsp = pages.data();
  const INT_PTR answer = PropertySheetW(&header);
  // PropertySheetW answers 0 for Cancel, which becomes 2 here so that it stays distinct from the
  // -1 of a failure.
  return answer == 1 ? 1 : (answer == 0 ? 2 : -1);
}

// --- File choices -----------------------------------------------------------------------

INT ui_ExpandPathTemplate(LPCWSTR text, LPWSTR* expanded) {
  if (text == nullptr || expanded == nullptr) return 0;
  *expanded = nullptr;
  // Only the first %NAME% is replaced, and text before it is kept. With the system directory
  // C:\Windows\System32, "%ICM%\sub" becomes C:\Windows\System32\Spool\Drivers\Color. Text without
  // a percent sign is copied unchanged, and a single percent sign without a partner fails.
  const std::u16string s(text);
  std::u16string out = s;
  const size_t open = s.find(u'%');
  if (open != std::u16string::npos) {
    const size_t close = s.find(u'%', open + 1);
    if (close == std::u16string::npos) return 0;
    const std::u16string name = s.substr(open + 1, close - open - 1);
    WCHAR system[MAX_PATH] = {};
    if (GetSystemDirectoryW(system, MAX_PATH) == 0) return 0;
    std::u16string replacement = system;
    if (name == u"SYSTEM") {
    } else if (name == u"ICM") {
      replacement += u"\\Spool\\Drivers\\Color";
    } else if (name == u"DRIVER") {
      replacement += u"\\Spool\\Drivers\\x64\\3";
    } else {
      return 0;  // no template of that name (or none at all)
    }
    // What follows the template is dropped.
    out = s.substr(0, open) + replacement;
  }
  // The result is a separate block that the caller releases with GlobalFree. On failure the output
  // stays null.
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (out.size() + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return 0;
  std::memcpy(copy, out.c_str(), (out.size() + 1) * sizeof(WCHAR));
  *expanded = copy;
  return 1;
}

namespace {

// Without a message id the refusal is silent and the file dialog simply opens again. If the text
// with the limits cannot be formatted, the plain message box below is used instead.
INT FileRefusal(UiDispatchContext* context, INT message, const UiFileDialogRecord& file) {
  if (message == UI_ID_NONE || message == 0) return 0;
  if (static_cast<UINT>(message) == IDS_FILE_LENGTH_FORMATTED) {
    LPWSTR text = nullptr;
    if (ui_FormatStringResource(context->window, &text, 1024, IDS_FILE_LENGTH_FORMATTED, 1,
                                file.folderMaximum, file.folderMaximum, file.folderMaximum / 2,
                                file.fileNameMaximum)) {
      ui_ShowWarning(context->window, text);
      GlobalFree(text);
      return 0;
    }
  }
  return ui_MessageBoxByIds(context->window, static_cast<INT>(IDS_WARNING_CAPTION), nullptr,
                            MB_OK | MB_ICONWARNING, message, nullptr);
}

// Without a class record any text passes. The four range lists are loaded for this one check and
// freed right after it.
bool PassesClasses(LPCWSTR text, const UiCharClassRecord* classes) {
  if (classes == nullptr) return true;
  BYTE* lists[4] = {ui_LoadCharRanges(classes->allowedSingle), ui_LoadCharRanges(classes->allowedDouble),
                    ui_LoadCharRanges(classes->forbiddenSingle),
                    ui_LoadCharRanges(classes->forbiddenDouble)};
  const bool ok = ui_ValidateTextChars(text, lists[0], lists[1], lists[2], lists[3],
                                       UI_EDIT_TEXT | UI_EDIT_HIDE_ZERO_FRACTION, 0) == 1;
  for (BYTE* list : lists) ui_FreeNoResult(list);
  return ok;
}

// A setting id of 0 or a maximum of 0 or less means the record does not want this part stored,
// which counts as success.
bool StoreText(UiDispatchContext* context, WORD setting, INT maximum, const std::u16string& text) {
  if (setting == 0 || maximum <= 0) return true;
  std::u16string value = text;
  // Within the setting's bytes: never more than its maximum in ANSI bytes.
  std::vector<WCHAR> buffer(static_cast<size_t>(maximum) * 2 + 2, 0);
  lstrcpynW(buffer.data(), value.c_str(), static_cast<INT>(buffer.size()));
  ui_TruncateAnsiBytes(maximum, buffer.data());
  // The slot carries the address of the buffer, so the buffer has to live until dm_SetValue has
  // returned.
  ULONGLONG slot = reinterpret_cast<ULONGLONG>(buffer.data());
  return dm_SetValue(setting, context->settings, context->printerData, VALTYPE_STRING,
                     cat_ValueSize(&slot, VALTYPE_STRING, -1), &slot) == DMA_STATUS_OK;
}

// 1 accepted and stored, 0 refused (the dialog opens again), -1 a store failed.
INT CheckChosenFile(UiDispatchContext* context, const UiFileDialogRecord& file, std::u16string path,
                    INT fileOffset, INT extensionOffset) {
  // Only a dot after the last backslash starts an extension: C:\a.b\job stays whole, while
  // C:\a.b\job.prn loses .prn. This comes before the split, so the name, the checks and the stored
  // path all work on the shortened text.
  if ((file.checkFlags & UI_FILE_DROP_EXTENSION) != 0) {
    const size_t dot = path.rfind(u'.');
    const size_t slash = path.rfind(u'\\');
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) path.resize(dot);
  }
  if (fileOffset < 0 || static_cast<size_t>(fileOffset) > path.size()) fileOffset = 0;
  const std::u16string name = path.substr(static_cast<size_t>(fileOffset));
  const std::u16string folder = path.substr(0, static_cast<size_t>(fileOffset));
  // Lengths are measured in ANSI bytes, the same measure by which StoreText cuts the text, so a
  // part that passes its length check is not shortened when stored.
  auto bytes = [](const std::u16string& s) { return ui_AnsiByteLength(s.c_str()); };
  // The comma discards the answer of the message box: whatever the user presses there, the choice
  // is refused with 0. The refusals below work the same way.
  if ((file.checkFlags & UI_FILE_CHECK_NAME_LENGTH) != 0 && bytes(name) > file.fileNameMaximum)
    return FileRefusal(context, file.lengthMessage, file), 0;
  if ((file.checkFlags & UI_FILE_CHECK_FOLDER_LENGTH) != 0 && bytes(folder) > file.folderMaximum)
    return FileRefusal(context, file.lengthMessage, file), 0;
  if ((file.checkFlags & UI_FILE_CHECK_PATH_LENGTH) != 0 && bytes(path) > file.pathMaximum)
    return FileRefusal(context, file.lengthMessage, file), 0;
  if ((file.checkFlags & UI_FILE_CHECK_NAME_CHARS) != 0 && !PassesClasses(name.c_str(), file.fileNameClasses))
    return FileRefusal(context, file.fileNameClasses != nullptr ? file.fileNameClasses->rangeMessage : 0,
                       file), 0;
  if ((file.checkFlags & UI_FILE_CHECK_FOLDER_CHARS) != 0 && !PassesClasses(folder.c_str(), file.folderClasses))
    return FileRefusal(context, file.folderClasses != nullptr ? file.folderClasses->rangeMessage : 0,
                       file), 0;
  if (file.check != nullptr && file.check(context, path.c_str(), fileOffset, extensionOffset) == 0)
    return FileRefusal(context, file.refusalMessage, file), 0;
  // The function stores nothing itself until all checks have passed, so a refused file does not
  // leave part of its path in the settings.
  if (!StoreText(context, file.fileNameSetting, file.fileNameMaximum, name) ||
      !StoreText(context, file.folderSetting, file.folderMaximum, folder) ||
      !StoreText(context, file.pathSetting, file.pathMaximum, path))
    return -1;
  return 1;
}

// The text of a setting, or empty.
bool SettingText(UiDispatchContext* context, WORD setting, std::u16string* text) {
  // Setting 0 and settings that are not text give an empty string and still succeed; only a failed
  // read returns false.
  text->clear();
  if (setting == 0) return true;
  WORD type = 0;
  ULONGLONG value = 0;
  if (!ReadSlot(context, setting, &type, &value)) return false;
  if (type == VALTYPE_STRING && value != 0) *text = reinterpret_cast<LPCWSTR>(value);
  return true;
}

}  // namespace

// Lets the user choose a file and stores its parts through CheckChosenFile. Returns 1 when a
// choice was stored, 2 when the user cancelled or the attempts ran out, and -1 when the dialog
// could not be prepared or failed.
INT ui_RunFileDialog(HWND dialog, UiDispatchContext* context, const UiControlRecord*,
                     const UiButtonData* data) {
  if (context == nullptr || data == nullptr || data->record == nullptr) return -1;
  const auto& file = *static_cast<const UiFileDialogRecord*>(data->record);
  std::u16string initialFile, folder;
  if (!SettingText(context, file.initialFileSetting, &initialFile) ||
      !SettingText(context, file.folderSetting, &folder))
    return -1;
  std::u16string initialFolder;
  // The stored folder is used only while it still exists. Otherwise the start folder comes from a
  // resource string or, if none is named, from the default of a described setting, and both may
  // contain a path template.
  if (!folder.empty() && ui_DirectoryExists(folder.c_str())) {
    initialFolder = folder;
  } else {
    std::u16string source;
    if (file.initialFolderString != UI_ID_NONE) {
      source = ResourceText(file.initialFolderString, 259);
    } else if (file.initialFolderDefault != 0) {
      ULONGLONG value = 0;
      WORD type = 0, status = 0;
      if (ddd_GetSettingDefault(context->db, file.initialFolderDefault, &value, &type, &status)) {
        // The text is copied before the default that holds it is freed.
        if (type == VALTYPE_STRING && value != 0) source = reinterpret_cast<LPCWSTR>(value);
        ddd_FreeSettingDefault(value, type);
      }
    }
    if (!source.empty()) {
      LPWSTR expanded = nullptr;
      if (!ui_ExpandPathTemplate(source.c_str(), &expanded)) return -1;
      initialFolder = expanded;
      GlobalFree(expanded);
    }
  }
  const std::u16string title = ResourceText(file.title, 127);
  const std::u16string extension = ResourceText(file.defaultExtension, 127);
  std::u16string filter;
  if (file.filterName != UI_ID_NONE) {
    // The dialog expects pairs of name and pattern, each ended by a null, with one more null after
    // the last pair. ResourceText returns text without a counted terminator, so all three are
    // added by hand.
    filter = ResourceText(file.filterName, 127);
    filter.push_back(u'\0');
    filter += ResourceText(file.filterPattern, 127);
    filter.push_back(u'\0');
    filter.push_back(u'\0');
  }
  HMODULE resources = utl_GetResourceModule();
  // The user chooses until a choice is taken or the dialog is cancelled; a
  // bound keeps a dialog that answers the same refused name from spinning.
  for (INT attempt = 0; attempt < 64; ++attempt) {
    // The dialog writes its choice into this buffer, so it is filled anew for each attempt, and a
    // refused name is not offered again.
    WCHAR path[kFileChars] = {};
    lstrcpynW(path, initialFile.c_str(), kFileChars);
    OPENFILENAMEW open{};
    open.lStructSize = sizeof(OPENFILENAMEW);
    open.hwndOwner = dialog;
    open.hInstance = resources;
    open.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    open.nFilterIndex = static_cast<DWORD>(file.filterIndex);
    open.lpstrFile = path;
    open.nMaxFile = kFileChars;
    open.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
    open.lpstrTitle = title.empty() ? nullptr : title.c_str();
    open.Flags = file.dialogFlags == -1 ? kDefaultFileFlags : static_cast<DWORD>(file.dialogFlags);
    open.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    const BOOL chosen = data->kind == UI_BTN_OPEN_FILE ? GetOpenFileNameW(&open) : GetSaveFileNameW(&open);
    // The dialog functions return FALSE for Cancel as well as for errors; an extended error of 0
    // identifies Cancel.
    if (!chosen) return CommDlgExtendedError() != 0 ? -1 : 2;
    const INT checked = CheckChosenFile(context, file, path, open.nFileOffset, open.nFileExtension);
    if (checked == -1) continue;  // not stored: the user chooses again
    if (checked == 0) continue;
    const WORD ids[2] = {file.folderSetting, file.fileNameSetting};
    // The changed settings are listed so that the controls showing them can be refreshed; parts
    // the record does not store have id 0 and are skipped.
    for (WORD id : ids)
      if (id != 0) ui_AppendIdList(context, &id, 1);
    context->refresh = 1;
    context->result = 1;
    return 1;
  }
  return 2;
}

// Runs the action of a clicked button according to its kind. It returns 1 when there is no
// context, record or button data, and 0 once the action has run, whether or not that succeeded;
// the outcome is left in the context.
INT_PTR ui_DoButtonAction(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiControlRecord* record, const void* typeData) {
  (void)message;
  (void)wParam;
  (void)lParam;
  const UiButtonData* data = ButtonData(record, typeData);
  if (context == nullptr || record == nullptr || data == nullptr) return 1;
  HWND dialog = context->window;
  const INT previous = context->buttonKind;
  // Visible to handlers while the action runs and put back at the end, so that an action started
  // within another does not leave its own kind behind.
  context->buttonKind = data->kind;
  switch (data->kind) {
    case UI_BTN_OK: {
      // The dialog's settings leave it only as a combination the rules allow.
      const INT_PTR refused =
          Dispatch(context, UI_MSG_VALIDATE, 0, 0) != 0 ||
                  !ui_SettleSheetRules(dialog, context->db, context->settings, context->printerData)
              ? 1
              : 0;
      if (refused == 0) {
        // Deactivation comes before apply, and apply releases the control states, so the dialog is
        // ended only after both.
        ui_NotifyGroup(context, PSN_KILLACTIVE);
        ui_NotifyGroup(context, PSN_APPLY);
        EndDialog(dialog, UI_BTN_OK);
      } else {
        // The dialog stays open. The controls for the listed settings are refreshed right here, so
        // the pending request is cleared, and the list is freed and nulled to keep it from being
        // used or freed again.
        context->refresh = 0;
        ui_RefreshGroup(context, context->idList);
        ui_FreeNoResult(context->idList);
        context->idList = nullptr;
      }
      break;
    }
    case UI_BTN_CANCEL: {
      // The snapshot is restored before PSN_RESET goes out, so the controls handle that
      // notification with the earlier values back in place and their states are released last.
      Dispatch(context, UI_MSG_RESTORED, 0, 0);
      ui_NotifyGroup(context, PSN_KILLACTIVE);
      if (UiSettingsSnapshot* snapshot = ui_GetSheetRoot(dialog))
        ui_RestoreSnapshot(snapshot, false);
      ui_NotifyGroup(context, PSN_RESET);
      EndDialog(dialog, UI_BTN_CANCEL);
      break;
    }
    case UI_BTN_DEFAULTS:
      ui_RestoreDefaults(context, record);
      break;
    case UI_BTN_GROUP_DIALOG:
    case UI_BTN_SUB_SHEET:
      ui_OpenGroupDialog(dialog, context, record, data);
      break;
    case UI_BTN_HELP: {
      // Builds the notification a property sheet sends for its Help button and passes it to the
      // common dialog procedure, so help in a group dialog takes the same path as on a page.
      NMHDR help{dialog, 0, static_cast<UINT>(PSN_HELP)};
      ui_EngineDialogProc(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help), context->group,
                          context->kind);
      break;
    }
    case UI_BTN_OPEN_FILE:
    case UI_BTN_SAVE_FILE:
      ui_RunFileDialog(dialog, context, record, data);
      break;
    case UI_BTN_SHELL_OPEN: {
      const auto* document = static_cast<const UiDocumentRecord*>(data->record);
      std::u16string path;
      // A path named by the button wins; otherwise the description of the model supplies it. If
      // neither gives a path, nothing is opened.
      if (document != nullptr && document->pathString != UI_ID_NONE) {
        path = ResourceText(document->pathString, 259);
      } else if (context->db != nullptr) {
        if (LPWSTR described = ddd_GetAttributeString(context->db->model, 29, 0)) {
          path = described;
          GlobalFree(described);
        }
      }
      if (!path.empty()) ShellExecuteW(dialog, u"open", path.c_str(), u"", u"", SW_SHOW);
      break;
    }
    default:
      break;
  }
  context->buttonKind = previous;
  const INT kind = data->kind;
  // These kinds leave the dialog open after other windows or changes may have taken the focus, so
  // it returns to the button. OK is left out because it may have ended the dialog, and Cancel
  // because it has.
  if (kind == UI_BTN_DEFAULTS || kind == UI_BTN_GROUP_DIALOG || kind == UI_BTN_SUB_SHEET ||
      kind == UI_BTN_OPEN_FILE || kind == UI_BTN_SAVE_FILE) {
    if (HWND button = GetDlgItem(dialog, record->controlId)) SetFocus(button);
  }
  return 0;
}
