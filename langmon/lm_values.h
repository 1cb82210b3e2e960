// GetPrinterDataFromPort: the port's control codes passed on to the port
// monitor (the cancel codes handled here), and the value names: the
// commands that steer polling ("Wake Up", "Stop Polling", "Suspend",
// "Refresh:", "IsWakeup"), the device values ("LM_InputTray" and the other
// "LM_" values) and the two device queries (service tag, display language).
#pragma once
#include "lm_module.h"

struct LmPortContext;

// Answer codes of the commands.
constexpr LONG kLmAnswerDone = 0;
constexpr LONG kLmAnswerNotApplicable = -19;
constexpr LONG kLmAnswerBusy = -38;
constexpr DWORD kLmAnswerIsWakeup = 330;

// Status codes of the device queries.
constexpr LONG kLmQueryAnswered = 0;
constexpr LONG kLmQueryNoAnswer = 1;
constexpr LONG kLmQueryDeviceSilent = 1167;
constexpr LONG kLmQueryNotNow = 1906;

// A control code other than the cancel codes goes to the port monitor;
// the cancel codes (7 and IOCTL_PAR_SET_INFORMATION) end the job here.
BOOL LmPortControlPassthrough(LmPortContext* port, DWORD control_id, LPWSTR value_name, LPWSTR in,
                              DWORD in_size, LPWSTR out, DWORD out_size, LPDWORD returned);

// The value cache is stale a second after it was filled (or before the
// first fill).
bool LmIsValueCacheStale();

// The device queries: the status they end with (also kept in the port),
// the answer in `out` (zero bytes when there is none).
LONG LmQueryServiceTag(LmPortContext* port, BYTE* out, DWORD out_size);
LONG LmQueryDisplayLanguage(LmPortContext* port, BYTE* out, DWORD out_size);

// Input trays of the port's PrinterBinConfig (bin ids below 1000), read
// from the node's status manager when the port has no value.
DWORD LmCountInputTrays(LmPortContext* port, struct LmPrinterNode* node);
