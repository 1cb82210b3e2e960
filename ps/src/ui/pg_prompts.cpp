// The print-time checks of a job's start: the job type against the stored
// user name and the storage device, the outside account tool, and the
// "Enter User Details" prompt. Answers and secrets stay in memory only as
// long as the job needs them and are never written to the log.
#include "docevent.h"
#include "dmvalue.h"
#include "kwlist.h"
#include "pg_dialog.h"
#include "pg_usersettings.h"
#include "pg_util.h"
#include "ppd.h"
#include "ps_core.h"
#include "userkeys.h"

#include "acctool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kAccountSource = 1;
constexpr int kUserSource = 2;

HMODULE Resources() { return GetFunctionModule(); }

void Wipe(void* bytes, size_t size) {
  volatile BYTE* p = static_cast<BYTE*>(bytes);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

// Without a user name or a storage device a stored job cannot be made: the
// user may print it as a normal job, unless the policy fixes the job type.
BOOL OfferNormalPrint(DocEventState* state, DevmodeValue* dmvalue, HWND owner, UINT question, UINT refusal) {
  if (state->policy.FindEntry("$JobType") != nullptr) {
    pg::ShowMessage(Resources(), owner, MAKEINTRESOURCEW(refusal), MB_ICONWARNING);
    return FALSE;
  }
  if (pg::ShowMessage(Resources(), owner, MAKEINTRESOURCEW(question),
                      MB_ICONINFORMATION | MB_YESNO | MB_DEFBUTTON2) != IDYES) {
    return FALSE;
  }
  return dmvalue->Set("$JobType", DMTYPE_KEYWORD, "Normal");
}

WORD PrinterTypeOf(const DocEventState* state) {
  return state->private_part != nullptr ? GetPrinterType(state->private_part) : 0;
}

// The code range the tool checks a field with, from the row's character classes.
LPCWSTR CodeRangeRule(DWORD flags) {
  if ((flags & 0xF) != 0) return u"CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc";
  if ((flags & 0x10) != 0) return u"CodeRange=0xa0-0xff";
  return nullptr;
}

// The rules of one field as the tool reads them: a multi-string.
bool SetAccountToolFieldRules(IAccountTool* tool, LPCWSTR field, const InputLimitRow* row) {
  LPCWSTR range = row != nullptr ? CodeRangeRule(row->flags) : nullptr;
  if (range == nullptr) return false;
  std::u16string rules(range);
  rules.push_back(0);
  char length[32] = {};
  std::snprintf(length, sizeof length, "ValidLength=%d-%d", row->minLength, row->maxLength);
  rules.append(length, length + std::strlen(length));
  rules.push_back(0);
  rules += (row->flags & 0x80000) != 0 ? u"NullValid=False" : u"NullValid=True";
  rules.push_back(0);
  rules.push_back(0);
  return tool->SetFieldRules(field, rules.c_str()) == S_OK;
}

// Copies an ANSI answer into a field when it fits, whole; else the field stays.
template <size_t N>
void TakeAnswer(LPCSTR answer, WCHAR (&field)[N]) {
  if (answer == nullptr) return;
  WCHAR wide[64] = {};
  const int length = MultiByteToWideChar(CP_ACP, 0, answer, -1, wide, 64);
  if (length <= 0 || static_cast<size_t>(length) > N) return;
  lstrcpynW(field, wide, static_cast<int>(N));
}

}  // namespace

BOOL CheckJobTypeAtPrint(DocEventState* state, HWND owner) {
  if (state == nullptr || state->private_part == nullptr) return TRUE;
  DevmodeValue dmvalue(state->private_part, &state->policy, state->values_holder);
  char job_type[32] = {};
  if (!dmvalue.Get("$JobType", DMTYPE_KEYWORD, job_type, sizeof job_type, FALSE) ||
      std::strcmp(job_type, "Normal") == 0) {
    return TRUE;
  }
  // Without its storage device the printer keeps no job of any type: that
  // is the one question, and a job printed normally needs no user name.
  if (!IsHardDiskInstalled(&state->values, state->private_part))
    return OfferNormalPrint(state, &dmvalue, owner, 23117, 23149);
  if (std::strcmp(job_type, "Secure") == 0 || std::strcmp(job_type, "Proof") == 0) {
    WCHAR user[256] = {};
    state->values.ReadSecurePrintUserName(user, sizeof user, kUserSource);
    if (user[0] == 0) return OfferNormalPrint(state, &dmvalue, owner, 23131, 23150);
  }
  return TRUE;
}

BOOL PromptWithAccountTool(DocEventState* state, HWND owner, int* result) {
  if (state == nullptr || result == nullptr ||
      !state->values.IsCapabilitySupported(pg::kCapabilityAccountTool) ||
      !state->values.IsAccountToolEnabled(kAccountSource) || FAILED(CoInitialize(nullptr))) {
    return FALSE;
  }
  IAccountTool* tool = nullptr;
  if (FAILED(CoCreateInstance(CLSID_AccountTool, nullptr, CLSCTX_INPROC_SERVER, IID_IAccountTool,
                              reinterpret_cast<void**>(&tool))) ||
      tool == nullptr) {
    CoUninitialize();
    return FALSE;
  }
  WCHAR language[16] = {};
  LoadStringW(Resources(), 24000, language, 16);
  char narrow[16] = {};
  for (int i = 0; i < 15 && language[i] != 0; ++i) narrow[i] = static_cast<char>(language[i]);
  tool->SetLanguage(static_cast<DWORD>(std::strtoul(narrow, nullptr, 10)));

  InputLimitRow* limits = pg::LoadUserSettingsLimits(PrinterTypeOf(state));
  bool accepted = limits != nullptr;
  const std::pair<int, LPCWSTR> fields[] = {{10206, u"UserID"}, {10208, u"Password"}, {10210, u"AccountID"}};
  for (const auto& [id, name] : fields) {
    if (!accepted) break;
    accepted = SetAccountToolFieldRules(tool, name, pg::FindInputLimitRow(limits, id));
  }
  char answer[1024] = {};
  const bool confirmed =
      accepted && tool->Prompt(owner, u"UserID", answer, sizeof answer) == S_OK;
  pg::FreeUserSettingsLimits(limits);
  tool->Release();
  if (!confirmed) {
    *result = -1;
  } else {
    answer[sizeof answer - 2] = 0;
    answer[sizeof answer - 1] = 0;
    KeywordMap entries(answer, '=');
    TakeAnswer(entries.GetValue("UserID"), state->tool_user_id);
    TakeAnswer(entries.GetValue("AccountID"), state->tool_account_id);
    WCHAR password[17] = {};
    TakeAnswer(entries.GetValue("Password"), password);
    if (password[0] != 0 && state->values.IsCapabilitySupported(pg::kCapabilityObscuredSecrets)) {
      WCHAR obscured[128] = {};
      // An obscured form that does not fit leaves the field as it was.
      if (EncodeStoredSecret(password, obscured) && std::char_traits<WCHAR>::length(obscured) < 17) {
        lstrcpynW(state->tool_password, obscured, 17);
      }
      Wipe(obscured, sizeof obscured);
    } else if (password[0] != 0) {
      lstrcpynW(state->tool_password, password, 17);
    }
    Wipe(password, sizeof password);
  }
  Wipe(answer, sizeof answer);
  CoUninitialize();
  return TRUE;
}

BOOL PromptUserDetails(DocEventState* state, HWND owner) {
  if (state == nullptr) return FALSE;
  pg::UserSettingsData record;
  const int settings_source = state->values.GetJobAccountMode(kAccountSource) != 0 ? kUserSource : kAccountSource;
  pg::LoadUserSettingsData(&state->values, settings_source, pg::kSettingsDialog, &record);
  pg::LoadUserSettingsData(&state->values, kUserSource, pg::kPromptDialog, &record);
  record.resources = Resources();
  record.values = &state->values;
  if (state->devmode != nullptr) lstrcpynW(record.printer_name, state->devmode->dmDeviceName, 32);
  GetCompanionPath(record.help_file, 260, u".chm");
  if (record.prompt == 0) {
    pg::ClearUserSettings(&record);
    return TRUE;
  }
  record.limits = pg::LoadUserSettingsLimits(PrinterTypeOf(state));
  if (record.limits == nullptr) {
    pg::ClearUserSettings(&record);
    return FALSE;
  }
  BOOL answered = pg::ShowUserDetailsPrompt(owner, record.resources, &record);
  if (answered) answered = pg::SaveUserSettingsData(&state->values, kUserSource, pg::kPromptDialog, &record);
  pg::FreeUserSettingsLimits(record.limits);
  pg::ClearUserSettings(&record);
  return answered;
}
