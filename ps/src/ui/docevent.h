// What the plug-in keeps for each device context of its printers between
// document events: the job's DEVMODE, the printer's values and policy, and
// the job information handed to the rendering plug-in.
#pragma once

#include "devmode.h"
#include "jobinfo.h"
#include "pdvalue.h"
#include "policy.h"

#include <platform/win32.h>

// The rendering plug-in's escape and the tag of its payload, as 32-bit
// four-character constants.
inline constexpr DWORD kJobInfoEscape = 0x51565056;   // 'QVPV'
inline constexpr DWORD kJobInfoPayload = 0x51565053;  // 'QVPS'

// Capability bits the document events test.
inline constexpr DWORD kCapabilityDocMonitor = 0x2;
inline constexpr DWORD kCapabilityUserDetails = 0x20000;

struct DocEventState {
  explicit DocEventState(HANDLE printer);
  ~DocEventState();
  DocEventState(const DocEventState&) = delete;
  DocEventState& operator=(const DocEventState&) = delete;

  HANDLE printer;
  WORD copy_size = 0;
  DEVMODEW* devmode = nullptr;           // module-heap copy of the latest DEVMODE
  OemPrivateDevmode* private_part = nullptr;
  JobInfo job;
  BYTE sent = 0;
  PrinterDataValue values;
  DocEventState* next = nullptr;
  ConfigPolicy policy;
  PrinterDataValue* values_holder = nullptr;
  BYTE tool_used = 0;
  WCHAR tool_user_id[33] = {};
  WCHAR tool_password[17] = {};
  WCHAR tool_account_id[33] = {};
};

// Copies `devmode` (public part and driver extra) into the state; false
// when it cannot be copied (the previous copy then stays).
BOOL CopyDevmode(DocEventState* state, const DEVMODEW* devmode);
// The newest state of a printer handle, or null.
DocEventState* FindDocEventState(HANDLE printer);
// Pages per sheet of the core's layout number in a DEVMODE copy of
// `copy_size` bytes (1 when the copy does not reach it).
WORD CorePagesPerSheet(const DEVMODEW* devmode, DWORD copy_size);
// Fills the state's job information for the spooler's job.
BOOL FillJobInfoForJob(DocEventState* state, DWORD job_id);
// Hands the state's job information to the rendering plug-in.
int SendJobInfoEscape(DocEventState* state, HDC hdc);
// States alive now (the list's length).
int CountDocEventStates();

// The print-time checks of STARTDOCPRE (the prompts' files).
// FALSE refuses the job.
BOOL CheckJobTypeAtPrint(DocEventState* state, HWND owner);
// Whether the account tool ran; `result` becomes -1 when it refused.
BOOL PromptWithAccountTool(DocEventState* state, HWND owner, int* result);
// FALSE when the user cancelled or the details cannot be had.
BOOL PromptUserDetails(DocEventState* state, HWND owner);
