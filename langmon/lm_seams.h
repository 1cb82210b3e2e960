// What other parts of the monitor provide and are not yet here: reading
// the back channel (PJL replies) and the status-polling thread. Until they
// arrive these are the smallest forms that keep the job path whole; each
// says what it does now.
#pragma once
#include "lm_module.h"

struct LmPortContext;

// Reads the back channel until nothing more comes, handing what it reads
// to the reply parser. Now: reads and drops what the port has.
void LmReadBackChannelUntilQuiet(LmPortContext* port);
// Asks the polling thread to hold still for a job and starts it when it
// does not run. Now: nothing (no polling thread).
void LmRequestPolling(LmPortContext* port);

// A new globally unique identifier in the layout of a GUID. The platform's
// COM (CoCreateGuid) is not here yet; until it is, a random version-4
// identifier from the system's random source.
struct LmGuid {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
void LmNewGuid(LmGuid* guid);
