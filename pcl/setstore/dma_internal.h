// What the read and write code of the settings store shares between its
// files: the settings it handles on their own and the dependent writes.
#pragma once

#include "ddmid.h"
#include "setstore.h"

// Writes the setting that setting id derives once id itself was written with
// the value at `value` (valueSize bytes: 1 for a byte, 2 for a 16-bit value).
// Answers 0 when id derives nothing, else the status of the derived write, or
// 16 when no value can be derived; the write of id itself stays either way.
WORD dma_WriteDependent(WORD id, SettingsBuffer* settings, PrinterData* printerData,
                        const BYTE* value, DWORD valueSize);
