/*
 * Runs the configuration property page: stored printer values are loaded into one state object per
 * page, shown in the controls, changed by their messages and written back on PSN_APPLY.
 * WM_INITDIALOG creates the state and keeps it in DWLP_USER; WM_DESTROY frees it. Mode 0 shows and
 * edits records[0], the administrator's, and mode 1 records[1], the user's. The
 * account-information capability takes precedence over the job-owner one, and the owner controls
 * serve only the latter. Handlers check the text in the edits before changing the mode or choice
 * it belongs to.
 */
#include "pg_config.h"

#include "acctool.h"
#include "userkeys.h"
#include "oupm.h"
#include "pg_dialog.h"
#include "pg_util.h"
#include "ps_core.h"

#include <cstring>
#include <memory>

namespace pg {
namespace {

constexpr int kModeLabel = 10102;
constexpr int kModeCombo = 10103;
constexpr int kDetailsButton = 10104;
constexpr int kHighSpeedBox = 10107;
constexpr int kAddressLabel = 10111;
constexpr int kAddressText = 10112;
constexpr int kReadButton = 10113;
constexpr int kToolBox = 10114;
constexpr int kOwnerLabel = 10203;
constexpr int kOwnerCombo = 10204;
constexpr int kNameLabel = 10205;
constexpr int kNameEdit = 10206;
constexpr int kPasswordLabel = 10207;
constexpr int kPasswordEdit = 10208;
constexpr DWORD kCapabilityOwnerPassword = 0x200;
// Sources for the printer data calls: records[0] is loaded from and saved to 1, records[1] to 2.
// RestoreDefaults reads from a third source, 0, which this page does not pass when saving the
// owner or the mode.
constexpr int kAdministratorSource = 1;
constexpr int kUserSource = 2;

// Null before OnInitDialog has stored the state and again once WM_DESTROY has cleared the slot.
// Windows sends a dialog messages outside that span, so callers test the result.
ConfigurationPageState* StateOf(HWND page) {
  return reinterpret_cast<ConfigurationPageState*>(GetWindowLongPtrW(page, DWLP_USER));
}

bool Capable(const ConfigurationPageState* state, DWORD bit) {
  return state->values != nullptr && state->values->IsCapabilitySupported(bit);
}

// The record follows state->mode at the moment of the call. A reference taken before the mode
// changes still means the former record, so fetch it again afterwards.
UserSettingsData& Shown(ConfigurationPageState* state) { return state->records[state->mode != 0 ? 1 : 0]; }

// Filling an edit from code sends a change message back to this page. The busy flag keeps such
// messages from marking the sheet as changed while the page sets its own controls.
void MarkChanged(HWND page, const ConfigurationPageState* state) {
  if (!state->busy) SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

// Finds out whether the tool is installed by creating its object and letting it go at once. The
// object has to be released before CoUninitialize, which is called only when CoInitialize
// succeeded, so that the two stay paired.
bool AccountToolPresent(ConfigurationPageState* state) {
  if (!Capable(state, kCapabilityAccountTool) || FAILED(CoInitialize(nullptr))) return false;
  IUnknown* tool = nullptr;
  const bool present = SUCCEEDED(CoCreateInstance(CLSID_AccountTool, nullptr, CLSCTX_INPROC_SERVER,
                                                  IID_IAccountTool, reinterpret_cast<void**>(&tool))) &&
                       tool != nullptr;
  if (tool != nullptr) tool->Release();
  CoUninitialize();
  return present;
}

// Fills only the owner choice, name and password of the record. lstrcpynW counts the terminator,
// so 33 keeps 32 characters of the name and 13 keeps 12 of the password. The password is decoded
// only when the printer has the obscured-secrets capability and the stored text is not empty;
// otherwise it is taken as it is.
void LoadOwnerSettings(PrinterDataValue* values, int source, UserSettingsData* record) {
  record->owner_choice = OwnerChoiceOf(values->GetSpecifyJobOwner(source));
  WCHAR text[33] = {};
  values->ReadJobOwnerName(text, sizeof text, source);
  lstrcpynW(record->user_id, text, 33);
  WCHAR password[17] = {};
  values->ReadJobOwnerPassword(password, sizeof password, source);
  if (values->IsCapabilitySupported(kCapabilityObscuredSecrets) && password[0] != 0) {
    WCHAR plain[128] = {};
    if (DecodeStoredSecret(password, plain)) lstrcpynW(record->password, plain, 13);
    std::memset(plain, 0, sizeof plain);
  } else {
    lstrcpynW(record->password, password, 13);
  }
  std::memset(password, 0, sizeof password);
}

void SaveOwnerSettings(PrinterDataValue* values, int source, const UserSettingsData* record) {
  values->SetJobOwnerName(record->user_id, source);
  // An empty password is stored without encoding, to match LoadOwnerSettings, which decodes only a
  // text that is not empty. When encoding fails, nothing is written and the password stored before
  // remains.
  if (values->IsCapabilitySupported(kCapabilityObscuredSecrets) && record->password[0] != 0) {
    WCHAR obscured[128] = {};
    if (EncodeStoredSecret(record->password, obscured)) values->SetJobOwnerPassword(obscured, source);
    std::memset(obscured, 0, sizeof obscured);
  } else {
    values->SetJobOwnerPassword(record->password, source);
  }
}

// Fails only when the printer data object cannot be created; other reads that fail leave a
// default, such as filestead 0 or an empty address. The object has to exist before the first
// Capable call, which answers false without it.
bool LoadState(HWND page, ConfigurationPageState* state) {
  HANDLE printer = state->context->printer;
  WORD filestead = 0;
  state->filestead = GetSupportFilestead(printer, &filestead) ? static_cast<SHORT>(filestead) : 0;
  QueryPrinterType(printer, &state->printer_type);
  // The rows are filled before LoadInputLimits receives them. Their lengths 32 and 12 match the 33
  // and 13 character copies, terminator included, that OnCommand makes into user_id and password.
  state->limits[0] = InputLimitRow{static_cast<WORD>(kNameEdit), 0, 0xC000F, {}, 1, 32, {}};
  state->limits[1] = InputLimitRow{static_cast<WORD>(kPasswordEdit), 0, 0x1, {}, 4, 12, {}};
  LoadInputLimits(state->printer_type, state->limits);
  if (!CreatePrinterDataValue(&state->values, printer) || state->values == nullptr) return false;
  state->tool_present = AccountToolPresent(state);
  state->use_tool = state->tool_present && state->values->IsAccountToolEnabled(kAdministratorSource);
  for (int i = 0; i < 2; ++i) {
    state->records[i].resources = state->context->resources;
    // Both records borrow the one printer data object that the state owns, so it has to outlive
    // them.
    state->records[i].values = state->values;
    const std::u16string login = LoginNameForLimit(32);
    lstrcpynW(state->records[i].login_name, login.c_str(), 33);
  }
  if (Capable(state, kCapabilityAccountInfo)) {
    state->mode = state->values->GetJobAccountMode(kAdministratorSource) != 0 ? 1 : 0;
    LoadUserSettingsData(state->values, kAdministratorSource, kSettingsDialog, &state->records[0]);
    LoadUserSettingsData(state->values, kUserSource, kSettingsDialog, &state->records[1]);
  } else if (Capable(state, kCapabilityJobOwner)) {
    const WORD code = state->values->GetSpecifyJobOwner(kAdministratorSource);
    // Codes 0, 1, 3 and 4 are the first four of mode 0's row in OwnerCode, and the rest select
    // mode 1. Code 2 stands in both rows and therefore reads back as mode 1.
    state->mode = code == 0 || code == 1 || code == 3 || code == 4 ? 0 : 1;
    // The detailed user settings show the stored prompt choices (their
    // defaults when none are stored), as their Restore Defaults does; the
    // owner comes from the owner's own values.
    LoadUserSettingsData(state->values, kAdministratorSource, kSettingsDialog, &state->records[0]);
    LoadUserSettingsData(state->values, kUserSource, kSettingsDialog, &state->records[1]);
    // The owner values are loaded after the general settings so that they decide the choice, name
    // and password in the record.
    LoadOwnerSettings(state->values, kAdministratorSource, &state->records[0]);
    LoadOwnerSettings(state->values, kUserSource, &state->records[1]);
  }
  WCHAR address[33] = {};
  // One character less than the buffer is offered, 64 of its 66 bytes, so the last zeroed element
  // stays as terminator even if the address fills the rest.
  DWORD size = sizeof address - sizeof(WCHAR);
  if (GetNetAddress(printer, address, &size)) state->address = address;
  // Keeps the rule that the tool is never in use while the features are off. OnUseTool switches
  // the features on for the same reason, and OnHighSpeed refuses to switch them off while the tool
  // is in use.
  state->features_on = !state->values->ArePSFeaturesDisabled(0) || state->use_tool;
  (void)page;
  return true;
}

void ShowAddress(HWND page, const ConfigurationPageState* state) {
  SetDlgItemTextW(page, kAddressText, state->address.c_str());
  const bool shown = !state->address.empty();
  for (int id : {kAddressLabel, kAddressText}) {
    ShowItem(page, id, shown ? SW_SHOW : SW_HIDE);
    EnableItem(page, id, shown);
  }
}

// Not only a display step: with the features off it also sets the mode to 0. Callers that redraw
// the owner controls do so after this call, because Shown then picks the record of the final mode.
void ShowMode(HWND page, ConfigurationPageState* state) {
  const IconComboEntry entries[] = {{MAKEINTRESOURCEW(20100), 0}, {MAKEINTRESOURCEW(20101), 1}, {nullptr, 0}};
  if (!state->features_on) state->mode = 0;
  FillIconCombo(page, state->context->resources, kModeCombo, state->mode, entries);
  const bool enabled = state->features_on && state->may_change && !state->use_tool;
  EnableItem(page, kModeCombo, enabled);
  EnableItem(page, kModeLabel, enabled);
  // The details button does not depend on may_change: OnDetails opens the dialog for a user
  // without that right too, with a different disabled_mask.
  EnableItem(page, kDetailsButton, !state->use_tool);
}

void ShowOwnerChoice(HWND page, ConfigurationPageState* state) {
  static const IconComboEntry kFive[] = {{MAKEINTRESOURCEW(20102), 0}, {MAKEINTRESOURCEW(20103), 1},
                                         {MAKEINTRESOURCEW(20105), 2}, {MAKEINTRESOURCEW(20106), 3},
                                         {MAKEINTRESOURCEW(20104), 4}, {nullptr, 0}};
  static const IconComboEntry kTwo[] = {{MAKEINTRESOURCEW(20200), 0}, {MAKEINTRESOURCEW(20201), 1}, {nullptr, 0}};
  const IconComboEntry* entries = state->filestead == 1 ? kFive : kTwo;
  const WORD choice = Shown(state).owner_choice;
  // The two-entry list has no row for the codes 2 to 4: it shows the owner name.
  FillIconCombo(page, state->context->resources, kOwnerCombo, state->filestead == 1 ? choice : (choice != 0 ? 1 : 0),
                entries);
  // Mode 1 edits the user's own record, so its controls stay enabled without the right to change
  // the printer. In mode 0 they need may_change.
  const bool enabled = state->may_change || state->mode == 1;
  EnableItem(page, kOwnerCombo, enabled);
  EnableItem(page, kOwnerLabel, enabled);
}

void ShowOwnerName(HWND page, ConfigurationPageState* state) {
  const UserSettingsData& record = Shown(state);
  const bool allowed = state->may_change || state->mode == 1;
  switch (record.owner_choice) {
    // Choices 0 and 2 show the login name, which cannot be edited here, while 1 and 3 show the
    // typed name from the record. The login name is only displayed: OnCommand ignores edit changes
    // under 0 and 2, so user_id keeps the typed name for a later switch back.
    case 0:
    case 2:
      SetDlgItemTextW(page, kNameEdit, LoginNameForLimit(state->limits[0].maxLength).c_str());
      for (int id : {kNameEdit, kNameLabel}) ShowItem(page, id, SW_SHOW);
      EnableItem(page, kNameEdit, FALSE);
      EnableItem(page, kNameLabel, allowed);
      break;
    case 1:
    case 3:
      SetDlgItemTextW(page, kNameEdit, record.user_id);
      for (int id : {kNameEdit, kNameLabel}) {
        ShowItem(page, id, SW_SHOW);
        EnableItem(page, id, allowed);
      }
      break;
    default:
      for (int id : {kNameEdit, kNameLabel}) {
        ShowItem(page, id, SW_HIDE);
        EnableItem(page, id, FALSE);
      }
      break;
  }
}

void ShowOwnerPassword(HWND page, ConfigurationPageState* state) {
  // The password needs its own capability bit, and choice 4 hides it just as ShowOwnerName hides
  // the name.
  const bool shown = Capable(state, kCapabilityOwnerPassword) && Shown(state).owner_choice != 4;
  if (shown) SetDlgItemTextW(page, kPasswordEdit, Shown(state).password);
  const bool allowed = state->may_change || state->mode == 1;
  for (int id : {kPasswordEdit, kPasswordLabel}) {
    ShowItem(page, id, shown ? SW_SHOW : SW_HIDE);
    EnableItem(page, id, shown && allowed);
  }
}

void ShowOwner(HWND page, ConfigurationPageState* state) {
  if (!Capable(state, kCapabilityJobOwner) || Capable(state, kCapabilityAccountInfo)) return;
  ShowOwnerChoice(page, state);
  ShowOwnerName(page, state);
  ShowOwnerPassword(page, state);
}

// Checks what the edits hold now against the limits of the record being shown. On a failure it
// warns, puts the record's text back into the edit and returns false, upon which callers drop the
// change they were about to make. Choice 4 passes unchecked because its edits are hidden.
bool ValidateOwner(HWND page, ConfigurationPageState* state) {
  if (Shown(state).owner_choice == 4) return true;
  int reason = INPUT_OK;
  if (!ValidateItemText(page, &state->limits[0], kNameEdit, &reason)) {
    ShowInputLimitWarning(page, state->context->resources, &state->limits[0], 23101);
    ShowOwnerName(page, state);
    return false;
  }
  if (Capable(state, kCapabilityOwnerPassword) && !ValidateItemText(page, &state->limits[1], kPasswordEdit, &reason)) {
    ShowInputLimitWarning(page, state->context->resources, &state->limits[1], 23112);
    ShowOwnerPassword(page, state);
    return false;
  }
  return true;
}

bool ConfirmHighSpeed(HWND page, ConfigurationPageState* state) {
  HMODULE module = state->context->resources;
  struct Paragraph {
    UINT id;
    DWORD capability;  // 0: always
  };
  // The order here is the order of the paragraphs in the message. The entry with 0x60 needs both
  // bits, tested one by one below: a printer with 0x20 but not 0x40 gets no paragraph 20113.
  const Paragraph paragraphs[] = {{20110, 0}, {20111, kCapabilityAccountInfo}, {20112, kCapabilityJobOwner}, {20113, 0x60},
                        {20117, 0x4000}, {20114, 0}, {20115, 0x2}, {20116, 0}};
  std::u16string text;
  for (const Paragraph& part : paragraphs) {
    if (part.capability == 0x60 ? !(Capable(state, 0x20) && Capable(state, 0x40))
                                : (part.capability != 0 && !Capable(state, part.capability))) {
      continue;
    }
    WCHAR line[512] = {};
    if (LoadStringW(module, part.id, line, 512) > 0) text += line;
  }
  // The joined text is kept whole: a cut warning could lose the question.
  WCHAR caption[128] = {};
  LoadStringW(module, 20109, caption, 128);
  return MessageBoxW(page, text.c_str(), caption, MB_ICONINFORMATION | MB_YESNO) == IDYES;
}

// The box is the reverse of features_on: checked means features off. Returns true only when the
// setting really changed, which makes OnCommand mark the sheet.
bool OnHighSpeed(HWND page, ConfigurationPageState* state) {
  const bool job_owner = Capable(state, kCapabilityJobOwner) && !Capable(state, kCapabilityAccountInfo);
  if (job_owner && !ValidateOwner(page, state)) {
    // features_on still holds the setting from before the click, so the box is set back from it.
    CheckDlgButton(page, kHighSpeedBox, state->features_on ? BST_UNCHECKED : BST_CHECKED);
    return false;
  }
  const bool checked = IsDlgButtonChecked(page, kHighSpeedBox) == BST_CHECKED;
  if (checked) {
    if (state->use_tool) {
      ShowMessage(state->context->resources, page, MAKEINTRESOURCEW(23153), MB_ICONWARNING);
      CheckDlgButton(page, kHighSpeedBox, BST_UNCHECKED);
      return false;
    }
    if (!ConfirmHighSpeed(page, state)) {
      CheckDlgButton(page, kHighSpeedBox, BST_UNCHECKED);
      return false;
    }
    state->records[0].prompt = 0;
  }
  // Catches a click that changes nothing: with the box checked and features_on already false, both
  // sides are false and the page stays as it is.
  if (state->features_on == !checked) return false;
  state->features_on = !checked;
  ShowMode(page, state);
  if (job_owner) {
    UserSettingsData& admin = state->records[0];
    if (admin.owner_choice == 1) std::memset(admin.password, 0, sizeof admin.password);
    admin.owner_choice = 0;
    ShowOwner(page, state);
  }
  return true;
}

bool OnUseTool(HWND page, ConfigurationPageState* state) {
  const bool use = IsDlgButtonChecked(page, kToolBox) == BST_CHECKED;
  if (use == state->use_tool) return false;
  state->use_tool = use;
  if (use) {
    ShowMessage(state->context->resources, page, MAKEINTRESOURCEW(23304), MB_ICONINFORMATION);
    state->features_on = true;
    CheckDlgButton(page, kHighSpeedBox, BST_UNCHECKED);
  }
  ShowMode(page, state);
  return true;
}

bool OnDetails(HWND page, ConfigurationPageState* state) {
  UserSettingsData& record = Shown(state);
  // The limits are loaded for this one dialog and freed right after it. The pointer is then set to
  // null so that the record never keeps a freed block.
  record.limits = LoadUserSettingsLimits(state->printer_type);
  if (record.limits == nullptr) return false;
  if (state->may_change || state->mode == 1) {
    record.disabled_mask = 0;
    if (!state->features_on) {
      record.prompt = 0;
      record.disabled_mask = 2;
    }
  } else {
    record.disabled_mask = 255;
  }
  lstrcpynW(record.help_file, state->context->help_file.c_str(), 260);
  const bool changed = OpenUserSettingsDialog(page, &record);
  FreeUserSettingsLimits(record.limits);
  record.limits = nullptr;
  return changed;
}

INT_PTR OnModeSelect(HWND page, int, LPARAM data) {
  ConfigurationPageState* state = StateOf(page);
  if (state == nullptr || static_cast<WORD>(data) == state->mode) return 0;
  const bool job_owner = Capable(state, kCapabilityJobOwner) && !Capable(state, kCapabilityAccountInfo);
  // The check has to run before the mode changes, since ValidateOwner reads through Shown and the
  // edits still hold the text of the old mode's record. On a failure the combo goes back to the
  // old row; rows and modes share the numbers 0 and 1.
  if (job_owner && !ValidateOwner(page, state)) {
    SendDlgItemMessageW(page, kModeCombo, CB_SETCURSEL, state->mode, 0);
    return 0;
  }
  state->mode = static_cast<WORD>(data);
  if (job_owner) ShowOwner(page, state);
  MarkChanged(page, state);
  return 1;
}

INT_PTR OnOwnerSelect(HWND page, int, LPARAM data) {
  ConfigurationPageState* state = StateOf(page);
  if (state == nullptr) return 0;
  UserSettingsData& record = Shown(state);
  if (static_cast<WORD>(data) == record.owner_choice) return 0;
  int reason = INPUT_OK;
  // Only choices 1 and 3 have a name typed by the user, so only leaving those needs a check. After
  // a failure the old choice and the recorded name are shown again.
  if (record.owner_choice != 4 && (record.owner_choice == 1 || record.owner_choice == 3) &&
      !ValidateItemText(page, &state->limits[0], kNameEdit, &reason)) {
    ShowInputLimitWarning(page, state->context->resources, &state->limits[0], 23101);
    ShowOwnerChoice(page, state);
    ShowOwnerName(page, state);
    return 0;
  }
  // A password belongs to the choice it was typed for. It is cleared before ShowOwnerPassword
  // copies the record into the edit, which would otherwise show the old one under the new choice.
  std::memset(record.password, 0, sizeof record.password);
  record.owner_choice = static_cast<WORD>(data);
  ShowOwnerName(page, state);
  ShowOwnerPassword(page, state);
  MarkChanged(page, state);
  return 1;
}

void OnComboClose(HWND page, int id) {
  ConfigurationPageState* state = StateOf(page);
  if (state == nullptr) return;
  const WORD current = id == kModeCombo ? state->mode : Shown(state).owner_choice;
  SendDlgItemMessageW(page, id, CB_SETCURSEL, current, 0);
}

// Reads the defaults from source 0 and only changes the page; the printer data are written later
// by SaveState. While busy is set the controls send no change notices, and a single one is sent at
// the end.
void RestoreDefaults(HWND page, ConfigurationPageState* state) {
  state->busy = true;
  if (state->may_change || state->mode != 0) {
    if (Capable(state, kCapabilityAccountInfo)) {
      state->mode = state->values->GetJobAccountMode(0) != 0 ? 1 : 0;
    } else if (Capable(state, kCapabilityJobOwner)) {
      const WORD code = state->values->GetSpecifyJobOwner(0);
      state->mode = code == 0 || code == 1 || code == 3 || code == 4 ? 0 : 1;
      LoadOwnerSettings(state->values, 0, &state->records[0]);
      LoadOwnerSettings(state->values, 0, &state->records[1]);
    }
    if (state->tool_present && state->may_change) state->use_tool = state->values->IsAccountToolEnabled(0);
    // Has to come before ShowMode, which would otherwise replace the default mode just read with
    // 0.
    state->features_on = true;
    CheckDlgButton(page, kToolBox, state->use_tool ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kHighSpeedBox, BST_UNCHECKED);
    ShowMode(page, state);
    ShowOwner(page, state);
  }
  state->address.clear();
  ShowAddress(page, state);
  state->busy = false;
  SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
}

// Writes the whole state, whatever was edited. The result comes from the last two steps: a failed
// address write ends the save before the feature switch is written, and otherwise the switch's own
// result is returned.
bool SaveState(ConfigurationPageState* state) {
  if (state->tool_present) state->values->SetAccountToolEnabled(state->use_tool, kAdministratorSource);
  if (Capable(state, kCapabilityAccountInfo)) {
    state->values->SetJobAccountMode(state->mode != 0 ? 1 : 0, kAdministratorSource);
    SaveUserSettingsData(state->values, kAdministratorSource, kSettingsDialog, &state->records[0]);
    SaveUserSettingsData(state->values, kUserSource, kSettingsDialog, &state->records[1]);
  } else if (Capable(state, kCapabilityJobOwner)) {
    // One code carries both the mode and the choice, and both sources get the same one. Mode 1
    // with choice 0 stores 7 twice; LoadState turns that back into mode 1 and choice 0 for both
    // records.
    const WORD code = OwnerCode(state->mode, Shown(state).owner_choice);
    state->values->SetSpecifyJobOwner(code, kAdministratorSource);
    state->values->SetSpecifyJobOwner(code, kUserSource);
    // The detailed user settings' prompt choices, which the print-time
    // prompt reads in this form too.
    SavePromptChoices(state->values, kAdministratorSource, &state->records[0]);
    SavePromptChoices(state->values, kUserSource, &state->records[1]);
    SaveOwnerSettings(state->values, kAdministratorSource, &state->records[0]);
    SaveOwnerSettings(state->values, kUserSource, &state->records[1]);
  }
  if (!SetNetAddress(state->context->printer, state->address.c_str())) return false;
  return state->features_on ? state->values->EnablePSFeatures(0) : state->values->DisablePSFeatures(0);
}

// Whether the sheet shows the core driver's own device settings page (a
// page holding a tree view), which then saves the option items itself.
bool SheetHasCoreTreePage(HWND page) {
  HWND sheet = GetParent(page);
  bool found = false;
  // EnumChildWindows also visits windows nested deeper, so starting at the sheet reaches a tree
  // view inside one of its pages. Returning FALSE ends the walk at the first match.
  EnumChildWindows(
      sheet,
      [](HWND window, LPARAM found_flag) -> BOOL {
        WCHAR name[32] = {};
        GetClassNameW(window, name, 32);
        if (std::u16string_view(name) == u"SysTreeView32") {
          *reinterpret_cast<bool*>(found_flag) = true;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void OnInitDialog(HWND page, PageContext* context) {
  auto* state = new (std::nothrow) ConfigurationPageState;
  if (state == nullptr) {
    PSLOG(LOG_ERROR, "Cannot allocate a memory. SIZE[%ld]", static_cast<long>(sizeof(ConfigurationPageState)));
    return;
  }
  state->context = context;
  state->may_change = context->may_change;
  state->busy = true;
  // Stored before LoadState so that WM_DESTROY finds and frees the state even when loading fails.
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  if (!LoadState(page, state)) {
    PSLOG(LOG_ERROR, "Cannot get a tab data.");
    return;
  }
  if (state->tool_present) {
    CheckAndEnable(page, kToolBox, state->use_tool, state->may_change);
  } else {
    ShowItem(page, kToolBox, SW_HIDE);
    EnableItem(page, kToolBox, FALSE);
  }
  ShowMode(page, state);
  if (Capable(state, kCapabilityJobOwner)) ShowOwner(page, state);
  DWORD count = 0;
  if (state->printer_type == 0) return;
  CallPrinterFunction(OPMP_FUNCID_GETDEVICEOPTIONNUM, state->printer_type, nullptr, &count);
  if (!state->may_change) {
    EnableItem(page, kReadButton, FALSE);
    EnableItem(page, kAddressText, FALSE);
  }
  if (count > 0) {
    ShowAddress(page, state);
  } else {
    // These controls are destroyed, not just hidden, because ShowAddress runs again whenever the
    // page becomes active and would show the address controls if an address is stored.
    for (int id : {kReadButton, kAddressLabel, kAddressText}) DestroyWindow(GetDlgItem(page, id));
  }
  CheckAndEnable(page, kHighSpeedBox, !state->features_on, state->may_change);
  state->busy = false;
  state->options.clear();
}

// The button and edit handlers report through changed and share the one MarkChanged at the end.
// The two combos return early, as their select handlers mark the sheet themselves.
INT_PTR OnCommand(HWND page, ConfigurationPageState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  bool changed = false;
  switch (LOWORD(wParam)) {
    case kIdRestoreDefaults:
      RestoreDefaults(page, state);
      return TRUE;
    case kModeCombo:
      return HandleIconComboMessage(page, message, wParam, lParam, OnModeSelect, OnComboClose, nullptr);
    case kOwnerCombo:
      return HandleIconComboMessage(page, message, wParam, lParam, OnOwnerSelect, OnComboClose, nullptr);
    case kDetailsButton:
      if (HIWORD(wParam) == BN_CLICKED) changed = OnDetails(page, state);
      break;
    case kHighSpeedBox:
      if (HIWORD(wParam) == BN_CLICKED) changed = OnHighSpeed(page, state);
      break;
    case kToolBox:
      if (HIWORD(wParam) == BN_CLICKED) changed = OnUseTool(page, state);
      break;
    case kReadButton:
      if (HIWORD(wParam) == BN_CLICKED) {
        std::string address;
        if (ReadInstalledOptions(state->context->printer, state->context->resources, page, &state->options,
                                 &address)) {
          state->address = std::u16string(address.begin(), address.end());
          ShowAddress(page, state);
          // The options go to the core's items at once, but stay in state->options as well because
          // PSN_APPLY may still have to write them to the printer.
          ApplyOptionsToCoreItems(state->context, state->options);
          changed = true;
        } else {
          // Drops the options of an earlier read too, so that after a failed read PSN_APPLY has
          // none to write.
          state->options.clear();
        }
      }
      break;
    case kNameEdit: {
      UserSettingsData& record = Shown(state);
      // Choices 0 and 2 are left out because ShowOwnerName puts the login name into this edit, and
      // the change message that follows would overwrite the typed name in user_id.
      if (record.owner_choice == 1 || record.owner_choice == 3 || record.owner_choice == 4) {
        WCHAR last[1025] = {};
        lstrcpynW(last, record.user_id, 1025);
        if (OnItemTextChange(page, wParam, state->limits, false, last)) {
          lstrcpynW(record.user_id, last, 33);
          changed = true;
        }
      }
      break;
    }
    case kPasswordEdit: {
      UserSettingsData& record = Shown(state);
      WCHAR last[1025] = {};
      lstrcpynW(last, record.password, 1025);
      // The working copy starts as the recorded password and is taken back, cut to 12 characters,
      // only when the change is accepted.
      if (OnItemTextChange(page, wParam, state->limits, true, last)) {
        lstrcpynW(record.password, last, 13);
        changed = true;
      }
      std::memset(last, 0, sizeof last);
      break;
    }
    default:
      return FALSE;
  }
  if (changed) MarkChanged(page, state);
  return TRUE;
}

INT_PTR OnNotify(HWND page, ConfigurationPageState* state, const NMHDR* header) {
  if (header == nullptr) return FALSE;
  const UINT code = header->code;
  if (code == static_cast<UINT>(PSN_SETACTIVE)) {
    ShowAddress(page, state);
    return TRUE;
  }
  if (code == static_cast<UINT>(PSN_KILLACTIVE)) {
    const bool job_owner = Capable(state, kCapabilityJobOwner) && !Capable(state, kCapabilityAccountInfo);
    // A dialog procedure hands its answer to the sheet through DWLP_MSGRESULT; TRUE keeps the page
    // active. The sheet sends this notice to the active page before PSN_APPLY, so SaveState can do
    // without a check of its own.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, job_owner && !ValidateOwner(page, state) ? TRUE : FALSE);
    return TRUE;
  }
  if (code == static_cast<UINT>(PSN_APPLY)) {
    const bool saved = SaveState(state);
    if (!state->options.empty()) {
      // When the core's own page is in the sheet it saves the items itself, so the list is written
      // here only without it. The options are dropped either way, and a second Apply does not
      // write them again.
      if (!SheetHasCoreTreePage(page)) WriteFeatureKeyword(state->context->printer, state->options);
      state->options.clear();
    }
    SetWindowLongPtrW(page, DWLP_MSGRESULT, saved ? PSNRET_NOERROR : PSNRET_INVALID);
    return TRUE;
  }
  if (code == static_cast<UINT>(PSN_HELP)) {
    if (!state->context->help_file.empty()) {
      HtmlHelpW(page, state->context->help_file.c_str(), HH_HELP_CONTEXT, 10101);
    }
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// Joins mode and choice into the stored code; OwnerChoiceOf recovers the choice. Mode 1 with
// choice 2 gives 8, which maps back to 2. A choice of 4 or above gives 2 in either mode, so that
// code does not tell the mode.
WORD OwnerCode(WORD mode, WORD choice) {
  static const WORD kCodes[2][5] = {{0, 1, 3, 4, 2}, {7, 5, 8, 6, 2}};
  return kCodes[mode != 0 ? 1 : 0][choice < 4 ? choice : 4];
}

WORD OwnerChoiceOf(WORD code) {
  switch (code) {
    case 0:
    case 7:
      return 0;
    case 1:
    case 5:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 6:
      return 3;
    default:
      return 4;
  }
}

// Gives the user name cut to at most maximum characters: a ten-character name with maximum 4
// yields its first four, and 0 or less yields an empty text. A fixed name stands in when Windows
// supplies none.
std::u16string LoginNameForLimit(int maximum) {
  WCHAR user[257] = {};
  DWORD user_size = 257;
  if (!GetUserNameW(user, &user_size) || user[0] == 0) lstrcpynW(user, u"UnknownUser", 257);
  WCHAR host[64] = {};
  DWORD host_size = 64;
  if (!GetComputerNameW(host, &host_size) || host[0] == 0) lstrcpynW(host, u"Unknownhost", 64);
  const std::u16string name(user);
  const size_t host_length = std::char_traits<WCHAR>::length(host);
  if (maximum >= 0 && static_cast<size_t>(maximum) >= name.size() + 1 + host_length + 1) return name;
  return name.substr(0, maximum > 0 ? static_cast<size_t>(maximum) : 0);
}

// Tests the capabilities in the same order as LoadState and SaveState, so the template fits the
// branch they take. A result of 0 means the printer has neither capability.
int ConfigurationPageTemplate(HANDLE printer) {
  PrinterDataValue values(printer);
  if (values.IsCapabilitySupported(kCapabilityAccountInfo)) return 10100;
  if (values.IsCapabilitySupported(kCapabilityJobOwner)) return 10101;
  return 0;
}

PROPSHEETPAGEW MakeConfigurationPage(PageContext* context, int template_id) {
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_HASHELP;
  page.hInstance = context != nullptr ? context->resources : nullptr;
  page.pszTemplate = MAKEINTRESOURCEW(template_id);
  page.pfnDlgProc = ConfigurationPageProc;
  // Only the pointer is passed on, and the page state keeps it too, so the context has to live as
  // long as the page.
  page.lParam = reinterpret_cast<LPARAM>(context);
  return page;
}

INT_PTR CALLBACK ConfigurationPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // For a property page lParam points to the page record, whose own lParam is the context set by
    // MakeConfigurationPage.
    const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* context = record != nullptr ? reinterpret_cast<PageContext*>(record->lParam) : nullptr;
    if (context != nullptr) OnInitDialog(page, context);
    return TRUE;
  }
  ConfigurationPageState* state = StateOf(page);
  if (state == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      return OnCommand(page, state, message, wParam, lParam);
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      return HandleIconComboMessage(page, message, wParam, lParam, OnModeSelect, OnComboClose, nullptr);
    case WM_NOTIFY:
      return OnNotify(page, state, reinterpret_cast<const NMHDR*>(lParam));
    case WM_DESTROY:
      // The records are cleared while the printer data object they point to still exists. The slot
      // is set to 0 before the delete so that messages arriving after this one find no state.
      ClearUserSettings(&state->records[0]);
      ClearUserSettings(&state->records[1]);
      DestroyPrinterDataValue(&state->values);
      SetWindowLongPtrW(page, DWLP_USER, 0);
      delete state;
      return TRUE;
    default:
      return FALSE;
  }
}

// Works on the page's state alone, so the stored address changes only with the next PSN_APPLY;
// does nothing when the page has no state.
void ClearConfigurationAddress(HWND page) {
  ConfigurationPageState* state = StateOf(page);
  if (state == nullptr) return;
  state->address.clear();
  ShowAddress(page, state);
}

}  // namespace pg
