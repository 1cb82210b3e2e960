// Publication: dirty status items to the status manager of the printers on
// a port, by each item's publish kind, and the port status the spooler
// shows, made from the PrinterStatus words.
#pragma once
#include "lm_module.h"

struct LmPortContext;
struct LmPrinterNode;
struct LmStatusItem;

// Publishes every dirty item; answers how many went (-1 without a table).
// Takes the port lock itself.
LONG LmFlushStatusItems(LmPortContext* port);
// Every item a newly bound node should know; answers the calls that
// succeeded (-1 without a table or node). Dirty marks stay.
LONG LmPublishAllToNode(LmPortContext* port, LmPrinterNode* node);
// The port status of every node of the port; FALSE when a call failed or
// PrinterStatus has no value.
BOOL LmPublishPortStatusAll(LmPortContext* port);
// The port status of one node, under the machine-wide port-status mutex
// (only tried: 0 when it is held elsewhere). `words` null clears it.
BOOL LmPublishPortStatus(LmPortContext* port, LmPrinterNode* node, const DWORD* words);
// SetPortW with the status the words give (cleared unless the port's first
// node is of the device's model).
BOOL LmSetSpoolerPortStatus(LmPortContext* port, const DWORD* words);

// The port status of three PrinterStatus words: code and severity of the
// first matching row (0, 0 when none).
void LmPortStatusOf(const DWORD words[3], DWORD* code, DWORD* severity);

// One call of UpdatePrinterStatusA to a node: TRUE when it answered 0.
BOOL LmSendItem(LmPrinterNode* node, const char* name, const void* value, DWORD size);
