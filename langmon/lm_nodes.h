// Printer nodes: one per printer on a port that uses this monitor and one
// of the product's drivers, bound to the status manager when the status
// monitor serves the printer's driver, each bound node with a watcher
// thread that follows the manager's notifications.
#pragma once
#include "lm_module.h"
#include "lm_stwatch.h"

struct LmPortContext;

// Node flags.
constexpr DWORD kLmNodeServed = 0x1;  // served during one publication
constexpr DWORD kLmNodeMuted = 0x2;   // the printer's bidirectional support is off
constexpr DWORD kLmNodeSeen = 0x10000;

struct LmPrinterNode {
  WCHAR* printer_name;
  LmStatusManager api;  // api.module: the status manager loaded for this node
  HANDLE manager;       // from OpenManagerExW; null when unbound
  HANDLE printer;       // the spooler's handle of the printer
  DWORD watcher_thread_id;
  HANDLE node_event;            // set when the node goes; ends its watcher
  HANDLE printer_opened_event;  // set once `printer` has been opened
  DWORD flags;
  DWORD last_port_status;
  LmModelMask model_mask;
  LmPrinterNode* next;
};

// The monitor's own name, for printers whose driver names no monitor.
inline constexpr const WCHAR* kLmMonitorName =
    u"Status Monitor Language Monitor for Vorn Color Laser M640xe";

// Whether a node has the status manager's library and a manager handle.
bool LmNodeBound(const LmPrinterNode* node);
// Whether the port's current printer node is bound to the status manager.
bool LmCurrentNodeBound(const LmPortContext* port);

// Whether the status monitor serves the printer's driver.
bool LmIsEligiblePrinter(const WCHAR* printer_name);

// The node of that printer (exact name), or null. Callers hold the port lock.
LmPrinterNode* LmFindPrinterNode(const WCHAR* printer_name, LmPortContext* port);
// Creates a node for a printer of the model table and appends it; binds it
// when the printer is eligible and its manager serves only this port. Null
// on a redirected port, after the manager ended, for a driver outside the
// model table, or when a manager lists other ports. Callers hold the port lock.
LmPrinterNode* LmCreatePrinterNode(const WCHAR* printer_name, LmPortContext* port,
                                   bool publish_all);
// Unlinks and frees a node (its watcher ends at its node event); false when
// the node is not in the port's list. Callers hold the port lock.
bool LmRemovePrinterNode(LmPrinterNode* node, LmPortContext* port);
// Brings the nodes in line with the printers that use this port and monitor.
void LmSyncPrinterNodes(LmPortContext* port);
// Binds the unbound nodes again (the manager may have come up since).
void LmBindStatusManagers(LmPortContext* port);
// Frees every node of the port (the port is closing: its threads have ended).
void LmFreePrinterNodes(LmPortContext* port);
// Starts the watcher thread of a bound node.
bool LmStartStatusWatcher(LmPortContext* port, LmPrinterNode* node);
