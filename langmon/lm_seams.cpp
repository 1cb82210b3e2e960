// The smallest forms of what later parts of the monitor do: no printer is
// bound to the status manager yet, so there is nobody to publish to.
#include "lm_seams.h"

#include "lm_port.h"

void LmFlushStatusItems(LmPortContext*) {}

void LmPublishPortStatusAll(LmPortContext*) {}

BOOL LmProbeDevice(LmPortContext*) { return FALSE; }

void LmSyncPrinterNodes(LmPortContext*) {}

void LmFreePrinterNodes(LmPortContext* port) {
  LmPrinterNode* node = port->printer_nodes;
  while (node != nullptr) {
    LmPrinterNode* next = node->next;
    LmFreeW(node->printer_name);
    LmFree(node);
    node = next;
  }
  port->printer_nodes = nullptr;
  port->current_node = nullptr;
}

bool LmCurrentNodeBound(const LmPortContext* port) {
  return port->current_node != nullptr && port->current_node->manager != nullptr;
}
