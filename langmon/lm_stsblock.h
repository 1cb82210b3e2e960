// What a status block says: the bins become PrinterBinConfig, the input
// tray table, CurrentFeeder and ErrNoPaper2; the option bits PrinterOptConfig
// rows; the supply words supply states with ErrSupplies and
// ErrPeriodicChange; the device status code a state number, lowered by the
// most urgent condition, which selects the PrinterStatus words and the
// icon. Every step runs under the port lock that LmApplyStatusBlock holds.
#pragma once
#include "lm_devid.h"

// Paper and media tables: the answers for a code from the status block.
struct LmPaperRow {
  WORD size_code;        // bin rows (0xFFFF unknown)
  DWORD paper_id;        // input-tray rows
  DWORD dimension_a;     // tenths of a millimetre
  DWORD dimension_b;
};
LmPaperRow LmPaperOf(DWORD paper_code);
struct LmMediaRow {
  BYTE media;   // bin rows
  DWORD media_class;  // input-tray rows
};
LmMediaRow LmMediaOf(DWORD media_code);

// The state number of a device status code (class in bits 8-15, index in
// bits 0-7); 0 for a code the table does not know.
DWORD LmStateOfStatusCode(DWORD code);
// Replaces the block's state by the state of its status code; always true.
bool LmMapDeviceStatusCode(LmStatusBlock* block, LmPortContext* port);
// Whether PrinterBinConfig changed (CurrentFeeder and ErrNoPaper2 are
// marked dirty without counting).
bool LmApplyTrayState(LmStatusBlock* block, LmPortContext* port);
bool LmApplyOptionBits(LmStatusBlock* block, LmPortContext* port);
bool LmApplySupplyState(LmStatusBlock* block, LmPortContext* port);
bool LmApplyPrinterState(LmStatusBlock* block, LmPortContext* port);

// One PrinterOptConfig row added or removed; true when the item changed.
bool LmAddOptionConfig(WORD id, WORD value, DWORD flag, LmPortContext* port);
bool LmRemoveOptionConfig(WORD id, WORD value, LmPortContext* port);
