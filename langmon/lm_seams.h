// What the monitor's later parts provide: publication to the status
// manager, printer nodes, the device probe and the job wrapper. Until they
// arrive these are the smallest forms that keep the port path whole; each
// says what it does now.
#pragma once
#include "lm_module.h"

// A printer on a port, bound to the status manager or not.
struct LmPrinterNode {
  LmPrinterNode* next;
  WCHAR* printer_name;
  LmModelMask model_mask;
  HANDLE manager;  // the status manager's handle when bound
};

// Sends the dirty items to the bound printer nodes and clears their marks.
// Without bound nodes there is nobody to tell: items stay dirty.
void LmFlushStatusItems(LmPortContext* port);
// Publishes the port status (SetPortW) of every bound node; nothing without nodes.
void LmPublishPortStatusAll(LmPortContext* port);
// Probes the device for its status block; answers FALSE (no answer) until
// the probe is part of the monitor.
BOOL LmProbeDevice(LmPortContext* port);
// Brings the printer nodes of a port in line with the status manager.
void LmSyncPrinterNodes(LmPortContext* port);
// Frees every printer node of the port.
void LmFreePrinterNodes(LmPortContext* port);
// Whether the port's current printer node is bound to the status manager.
bool LmCurrentNodeBound(const LmPortContext* port);
