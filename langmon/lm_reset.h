// Small steps over a port's status model that the polling thread, the
// refresh command and the device queries share: draining the back channel,
// resetting the port's status, switching the printer's status messages
// off, the polling thread's stop test and the groups a refresh names.
#pragma once
#include "lm_module.h"

struct LmPortContext;
struct LmPrinterNode;

// Reads and drops what the printer sends until nothing more comes (with
// `pause`, 1100 ms before each read); after more than 4500 bytes it waits
// 4000 ms once and reads on. Bounded: a printer that never stops talking
// is left after kLmDrainMaxReads reads. 0 when the port could not be read.
constexpr DWORD kLmDrainMaxReads = 1024;
BOOL LmDrainBackChannel(bool pause, LmPortContext* port);
// The port's status state as when it was opened: flags, items, parser,
// queue and job information; the printer nodes stay.
void LmResetPortStatus(LmPortContext* port);
// "@PJL USTATUSOFF" to a recognised printer that answers; 1 when written.
BOOL LmSendUstatusOff(LmPortContext* port);
// Opens the monitor's own document for the polling reads; 1 when it is open.
BOOL LmOpenUnderlyingForPoll(LmPortContext* port);
// Whether the polling thread should end now.
bool LmShouldStopPolling(LmPortContext* port);
// The refresh groups of a ';' list of item names, for the node's model.
DWORD LmParseRefreshRequest(const char* list, LmPrinterNode* node, LmPortContext* port);
