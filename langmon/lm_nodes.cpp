// Printer nodes and their binding to the status manager: which printers
// qualify, the node list that follows the spooler's printers, and the
// watcher thread of each bound node.
#include "lm_nodes.h"

#include "lm_jobstat.h"
#include "lm_port.h"
#include "lm_publish.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr WCHAR kEligibleKey[] = u"Software\\Vorn\\Status Monitor\\Printers";
constexpr WCHAR kDriverPrefix[] = u"Vorn ";
constexpr DWORD kNamedEventChars = 256;

// The driver names the status monitor serves: the subkeys of its Printers
// key that have "Status Variables".
std::vector<std::u16string> LoadEligibleDrivers() {
  std::vector<std::u16string> names;
  HKEY printers = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEligibleKey, 0, KEY_READ, &printers) != ERROR_SUCCESS) {
    return names;
  }
  for (DWORD i = 0;; ++i) {
    WCHAR sub[256];
    // RegEnumKeyExW overwrites the count with the length of the name it found, so the capacity has
    // to be set again on each pass. Registry key names have at most 255 characters, which fits
    // with the terminator.
    DWORD chars = 256;
    if (RegEnumKeyExW(printers, i, sub, &chars, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    HKEY variables = nullptr;
    std::u16string path = std::u16string(sub) + u"\\Status Variables";
    if (RegOpenKeyExW(printers, path.c_str(), 0, KEY_READ, &variables) == ERROR_SUCCESS) {
      RegCloseKey(variables);
      names.emplace_back(sub);
    }
  }
  RegCloseKey(printers);
  return names;
}

// A spooler query answered into a byte vector (empty on failure).
template <class Call>
std::vector<BYTE> Query(Call call) {
  DWORD needed = 0;
  call(nullptr, 0, &needed);
  if (needed == 0 || needed > 0x100000) return {};
  std::vector<BYTE> buffer(needed);
  if (!call(buffer.data(), needed, &needed)) return {};
  return buffer;
}

struct PrinterFacts {
  std::u16string name, port, driver, print_processor, monitor;
  DWORD attributes = 0;
};

// False means the printer could not be opened or its level 2 record not read. A failed driver
// query still gives true with `monitor` empty, which callers must allow for. The texts are copied
// because the record's pointers lead into `info`, which dies with this function.
bool ReadPrinterFacts(const WCHAR* name, PrinterFacts* facts) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr)) return false;
  auto info = Query([&](BYTE* b, DWORD s, DWORD* n) { return GetPrinterW(printer, 2, b, s, n); });
  auto driver = Query(
      [&](BYTE* b, DWORD s, DWORD* n) { return GetPrinterDriverW(printer, nullptr, 3, b, s, n); });
  ClosePrinter(printer);
  if (info.empty()) return false;
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  auto text = [](const WCHAR* t) { return t == nullptr ? std::u16string() : std::u16string(t); };
  facts->name = text(p->pPrinterName);
  facts->port = text(p->pPortName);
  facts->driver = text(p->pDriverName);
  facts->print_processor = text(p->pPrintProcessor);
  facts->attributes = p->Attributes;
  if (!driver.empty()) {
    facts->monitor = text(reinterpret_cast<const DRIVER_INFO_3W*>(driver.data())->pMonitorName);
  }
  return true;
}

bool IsShareName(const std::u16string& port) {
  if (port.size() < 3 || port[0] != u'\\' || port[1] != u'\\') return false;
  // For "\\srv\queue" the next backslash is at 5, and no other follows, so it is a share.
  // "\\srv\a\b" has a further backslash and is not, nor is a name whose server part is empty.
  size_t slash = port.find(u'\\', 2);
  return slash != std::u16string::npos && slash > 2 && port.find(u'\\', slash + 1) == std::u16string::npos;
}

// The printers on this port that use the same language monitor as the
// port's printer, that one first.
std::vector<PrinterFacts> EnumMonitorPrinters(LmPortContext* port) {
  std::vector<PrinterFacts> list;
  auto names = Query([](BYTE* b, DWORD s, DWORD* n) {
    DWORD returned = 0;
    BOOL ok = EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, b, s, n, &returned);
    return ok && returned != 0;
  });
  std::vector<std::u16string> printers;
  if (!names.empty()) {
    // Level 5 records are fixed-size; count them by their texts' start.
    const auto* records = reinterpret_cast<const PRINTER_INFO_5W*>(names.data());
    const BYTE* end = names.data() + names.size();
    // The number of records is not handed out by Query, so the walk finds it. A record counts
    // while it fits in the buffer, its name pointer lies inside the buffer, and the record itself
    // starts before that name; the first one that breaks a condition ends the list.
    for (size_t i = 0; reinterpret_cast<const BYTE*>(records + i + 1) <= end; ++i) {
      const WCHAR* name = records[i].pPrinterName;
      if (name == nullptr || reinterpret_cast<const BYTE*>(name) < names.data() ||
          reinterpret_cast<const BYTE*>(name) >= end ||
          reinterpret_cast<const BYTE*>(records + i) >= reinterpret_cast<const BYTE*>(name)) {
        break;
      }
      printers.emplace_back(name);
    }
  }
  std::u16string monitor = kLmMonitorName;
  PrinterFacts own;
  WCHAR* own_name = LmCopyPrinterName(port);
  bool have_own = own_name != nullptr && ReadPrinterFacts(own_name, &own);
  LmFreeW(own_name);
  // The default monitor name stands in when the port's printer cannot be read or its driver names
  // no monitor.
  if (have_own && !own.monitor.empty()) monitor = own.monitor;
  if (have_own && own.port == port->port_name && !own.print_processor.empty()) {
    list.push_back(own);
  }
  for (const std::u16string& name : printers) {
    // The port's own printer was decided above. Skipping it here keeps it from being listed twice,
    // and from coming back when it was left out because it is on another port.
    if (have_own && name == own.name) continue;
    PrinterFacts facts;
    if (!ReadPrinterFacts(name.c_str(), &facts) || IsShareName(facts.port)) continue;
    if (facts.port == port->port_name && !facts.driver.empty() && !facts.print_processor.empty() &&
        facts.monitor == monitor) {
      list.push_back(facts);
    }
  }
  return list;
}

// Checks a freshly opened manager: "TerminateManager" and "Port". False
// when the manager has ended, a read fails or it lists other ports.
bool ManagerFitsPort(LmPortContext* port, const LmStatusManager& api, HANDLE manager) {
  LmPortListing listing = LmReadPortListing(&api, manager, port->port_name);
  DWORD ended = 0;
  bool read = LmReadManagerDword(&api, manager, "TerminateManager", &ended);
  if (read && ended != 0) LmSetFlags(port, kLmManagerEnded);
  return listing != LmPortListing::kReadFailed && listing != LmPortListing::kOther && read &&
         ended == 0;
}

// What a watcher keeps of its node: it touches the node itself only under
// the port lock, after finding it still in the list.
struct Watcher {
  LmPortContext* port;
  LmPrinterNode* node;
};

// The node pointer is compared before it is followed, since it may already have been freed. The
// thread id then tells this watcher's node from a later one allocated at the same address. The
// port lock must be held.
bool StillMine(LmPortContext* port, LmPrinterNode* node) {
  for (LmPrinterNode* n = port->printer_nodes; n != nullptr; n = n->next) {
    if (n == node) return n->watcher_thread_id == GetCurrentThreadId();
  }
  return false;
}

std::u16string NamedEventName(const WCHAR* printer) {
  std::u16string name = u"VNPWD:DEL_PRN:";
  name += printer;
  // The prefix takes 14 characters, so 242 are left for the printer name, and names alike that far
  // share one event. Whoever signals the event has to build and cut the name in the same way.
  if (name.size() > kNamedEventChars) name.resize(kNamedEventChars);
  return name;
}

// Runs for one bound node: it copies what it needs under the port lock, registers events with the
// manager, catches up with the current values and then waits. It leaves in one of three ways:
// `cancel` and `finish` leave the node in the list without a watcher, `drop` removes it, and the
// default case of the switch ends after somebody else removed it.
DWORD WINAPI StatusWatcherThread(LPVOID parameter) {
  Watcher start = *static_cast<Watcher*>(parameter);
  LmFree(parameter);
  LmPortContext* port = start.port;
  LmPrinterNode* node = start.node;
  if ((port->port_kind & kLmPortRedirected) != 0) return 0;

  // The watcher's own copies: the manager, its functions, its own
  // reference to the library, the node's name and event.
  LmEnterLock(port);
  if (!StillMine(port, node)) {
    LmLeaveLock(port);
    return 0;
  }
  LmStatusManager api = node->api;
  HANDLE manager = node->manager;
  HANDLE node_event = node->node_event;
  std::u16string printer = node->printer_name;
  // The function pointers in `api` point into this library. FreeNode gives up the node's reference
  // when the node is removed, while the watcher still has to call KillNotificationEvent
  // afterwards.
  HMODULE library = LoadLibraryW(u"stwatch.DLL");
  LmLeaveLock(port);

  // Gives the node event back to nobody: after this the node (if it is
  // still there) has none, and the watcher closes it.
  auto let_go = [&] {
    LmEnterLock(port);
    if (StillMine(port, node)) {
      node->node_event = nullptr;
      node->watcher_thread_id = 0;
    }
    LmLeaveLock(port);
  };
  auto finish = [&] {
    // The node has to forget the event before the handle is closed. Otherwise LmRemovePrinterNode
    // or LmFreePrinterNodes could signal or close a handle that is no longer valid.
    let_go();
    if (node_event != nullptr) CloseHandle(node_event);
    if (library != nullptr) FreeLibrary(library);
    return DWORD{0};
  };
  if (api.SetNotificationEventExA == nullptr || api.GetPrinterStatusA == nullptr ||
      api.KillNotificationEvent == nullptr) {
    return finish();
  }
  HANDLE events[4] = {};
  // These are auto-reset events, so a satisfied wait consumes the signal. Their order is the order
  // of the wait cases below: Port, PrinterName, TerminateManager, PrinterExtStatus.
  for (HANDLE& event : events) event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE named = CreateEventW(nullptr, FALSE, FALSE, NamedEventName(printer.c_str()).c_str());
  auto close_events = [&] {
    for (HANDLE& event : events) {
      if (event != nullptr) CloseHandle(event);
      event = nullptr;
    }
    if (named != nullptr) CloseHandle(named);
    named = nullptr;
  };
  // The fourth event is not required: the wait loop leaves out null handles, and case 5 then does
  // not occur.
  if (events[0] == nullptr || events[1] == nullptr || events[2] == nullptr || named == nullptr) {
    close_events();
    return finish();
  }
  DWORD cookie = 0;
  if (api.SetNotificationEventExA(manager, 4, kLmStwatchNotifications, events, &cookie) != 0) {
    // A nonzero answer is a failure. Should a cookie have been given out all the same, the
    // registration is withdrawn while the events it refers to are still open.
    if (cookie != 0) api.KillNotificationEvent(manager, cookie);
    close_events();
    return finish();
  }
  auto cancel = [&] {
    api.KillNotificationEvent(manager, cookie);
    close_events();
    return finish();
  };
  // Drops the node: the printer moved, was deleted, or its manager ended.
  auto drop = [&] {
    LmEnterLock(port);
    // The registration must go before LmRemovePrinterNode, because that closes the manager handle
    // through FreeNode. The lock is held throughout, so no other thread can remove the node
    // between the check and the removal. Afterwards only the watcher's local copies are used; the
    // removal leaves the node event open for it, and it is closed below.
    api.KillNotificationEvent(manager, cookie);
    close_events();
    if (StillMine(port, node)) {
      LmRemovePrinterNode(node, port);
    }
    LmLeaveLock(port);
    if (node_event != nullptr) CloseHandle(node_event);
    if (library != nullptr) FreeLibrary(library);
    return DWORD{0};
  };
  auto moved = [&] {
    LmPortListing listing = LmReadPortListing(&api, manager, port->port_name);
    return listing;
  };
  auto renamed = [&](std::u16string* now) {
    BYTE value[520] = {};
    DWORD needed = 0;
    if (api.GetPrinterStatusW == nullptr ||
        api.GetPrinterStatusW(manager, u"PrinterName", value, sizeof value - 2, &needed) != 0) {
      return false;
    }
    *now = std::u16string(reinterpret_cast<const WCHAR*>(value));
    return true;
  };

  // Catch up with changes made before the registration.
  LmPortListing listing = moved();
  if (listing == LmPortListing::kReadFailed) return cancel();
  if (listing == LmPortListing::kOther) SetEvent(events[0]);
  std::u16string now;
  if (!renamed(&now)) return cancel();
  if (!now.empty() && now != printer) SetEvent(events[1]);
  DWORD ended = 0;
  if (!LmReadManagerDword(&api, manager, "TerminateManager", &ended)) return cancel();
  if (ended != 0) {
    LmSetFlags(port, kLmManagerEnded);
    SetEvent(events[2]);
  }

  for (;;) {
    // When several handles are signalled the wait reports the lowest index, so this order is a
    // priority: closing of the port comes first, removal of the node last.
    HANDLE waits[7] = {port->closing_event, events[0], events[1], events[2],
                       named,               events[3], node_event};
    DWORD count = 7;
    HANDLE list[7];
    DWORD index_of[7];
    DWORD n = 0;
    for (DWORD i = 0; i < count; ++i) {
      if (waits[i] != nullptr) {
        list[n] = waits[i];
        // index_of leads from the compacted list back to the fixed case numbers. If events[3] is
        // null, node_event sits at list[5] and index_of[5] is 6, which still reaches the default
        // case.
        index_of[n++] = i;
      }
    }
    DWORD result = WaitForMultipleObjects(n, list, FALSE, INFINITE);
    // WAIT_FAILED is the largest DWORD and falls in here too, so a broken wait ends the watcher
    // instead of indexing past index_of.
    if (result >= WAIT_OBJECT_0 + n) return cancel();
    switch (index_of[result - WAIT_OBJECT_0]) {
      case 0:  // the port is closing
        close_events();
        return finish();
      case 1: {  // Port
        LmPortListing at = moved();
        if (at == LmPortListing::kReadFailed) return cancel();
        DWORD none[3] = {};
        LmSetSpoolerPortStatus(port, none);
        // Only a listing of other ports costs the node; after the remaining answers the watcher
        // goes on waiting.
        if (at != LmPortListing::kOther) {
          ResetEvent(events[0]);
          continue;
        }
        return drop();
      }
      case 2: {  // PrinterName
        if (!renamed(&now)) return cancel();
        ResetEvent(events[1]);
        if (now.empty() || now == printer) continue;
        // The new name and the new deletion event are both prepared before anything is replaced,
        // so a failure leaves no half-renamed node: it is dropped with its old name.
        WCHAR* copy = LmStrDupW(now.c_str());
        HANDLE again = CreateEventW(nullptr, FALSE, FALSE, NamedEventName(now.c_str()).c_str());
        if (copy == nullptr || again == nullptr) {
          LmFreeW(copy);
          if (again != nullptr) CloseHandle(again);
          return drop();
        }
        LmEnterLock(port);
        bool mine = StillMine(port, node);
        if (mine) {
          LmFreeW(node->printer_name);
          node->printer_name = copy;
        } else {
          LmFreeW(copy);
        }
        LmLeaveLock(port);
        CloseHandle(named);
        named = again;
        printer = now;
        continue;
      }
      case 3:  // TerminateManager
        LmSetFlags(port, kLmManagerEnded);
        return drop();
      case 4:  // the printer is being deleted
        return drop();
      case 5: {  // PrinterExtStatus: the manager is back
        WCHAR command[] = u"Wake Up";
        DWORD returned = 0;
        LmGetPrinterDataFromPort(port, 0, command, nullptr, 0, nullptr, 0, &returned);
        continue;
      }
      default:  // the node goes elsewhere; it is not touched again
        api.KillNotificationEvent(manager, cookie);
        close_events();
        // The remover left this handle open because watcher_thread_id was set, so closing it falls
        // to the watcher.
        if (node_event != nullptr) CloseHandle(node_event);
        if (library != nullptr) FreeLibrary(library);
        return 0;
    }
  }
}

// The node must already be out of the list, and node_event is the caller's business. The manager
// is closed before the library is unloaded, because CloseManager is code inside it.
void FreeNode(LmPrinterNode* node) {
  LmFreeW(node->printer_name);
  if (node->printer_opened_event != nullptr) CloseHandle(node->printer_opened_event);
  if (node->printer != nullptr) ClosePrinter(node->printer);
  if (node->manager != nullptr && node->api.CloseManager != nullptr) {
    node->api.CloseManager(node->manager);
  }
  LmUnloadStatusManager(&node->api);
  LmFree(node);
}

void Append(LmPortContext* port, LmPrinterNode* node) {
  // Nodes keep the order in which they were added, and LmSyncPrinterNodes relies on the first one
  // when it picks a new printer name. The node's `next` must be null, as LmAlloc leaves it.
  LmPrinterNode** tail = &port->printer_nodes;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
}

// Binds a node whose library is loaded: opens the manager and checks it.
// False (manager closed again) when it does not fit the port.
bool OpenAndCheck(LmPortContext* port, LmPrinterNode* node) {
  HANDLE manager = nullptr;
  if (!LmOpenManager(&node->api, node->printer_name, &manager)) return false;
  if (!ManagerFitsPort(port, node->api, manager)) {
    if (node->api.CloseManager != nullptr) node->api.CloseManager(manager);
    return false;
  }
  // The handle is stored only after the check, so a refused node still counts as unbound and
  // FreeNode does not close the same manager again.
  node->manager = manager;
  return true;
}

// What a node does once bound: its event, its watcher, the port status.
void AfterBinding(LmPortContext* port, LmPrinterNode* node, bool publish_all) {
  if (publish_all) LmPublishAllToNode(port, node);
  // A manual-reset event stays signalled, so a removal is seen even if the watcher is busy
  // elsewhere at that moment. It has to exist before the watcher starts, since
  // LmStartStatusWatcher refuses a node without one. If the thread does not start,
  // watcher_thread_id stays 0 and LmRemovePrinterNode closes the event itself.
  node->node_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  LmStartStatusWatcher(port, node);
  node->last_port_status = 0;
  LmPublishPortStatusAll(port);
}

}  // namespace

bool LmNodeBound(const LmPrinterNode* node) {
  return node != nullptr && node->api.module != nullptr && node->manager != nullptr;
}

// The status watcher drops the current node under the port lock; the
// writer asks from the spooler's thread.
bool LmCurrentNodeBound(const LmPortContext* port) {
  // Taking the lock changes the port's depth counter, hence the cast. The answer describes the
  // moment of the call: once the lock is left, the watcher may drop the node.
  auto* locked = const_cast<LmPortContext*>(port);
  LmEnterLock(locked);
  const bool bound = LmNodeBound(port->current_node);
  LmLeaveLock(locked);
  return bound;
}

bool LmIsEligiblePrinter(const WCHAR* printer_name) {
  if (printer_name == nullptr) return false;
  std::vector<std::u16string> drivers = LoadEligibleDrivers();
  if (drivers.empty()) return false;
  PrinterFacts facts;
  if (!ReadPrinterFacts(printer_name, &facts)) return false;
  std::u16string bare = facts.driver;
  const std::u16string prefix = kDriverPrefix;
  // The driver "Vorn X100" qualifies through a subkey named either "Vorn X100" or "X100". The
  // comparison is case-sensitive.
  if (bare.compare(0, prefix.size(), prefix) == 0) bare.erase(0, prefix.size());
  for (const std::u16string& driver : drivers) {
    if (driver == facts.driver || driver == bare) return true;
  }
  return false;
}

LmPrinterNode* LmFindPrinterNode(const WCHAR* printer_name, LmPortContext* port) {
  if (printer_name == nullptr || port == nullptr) return nullptr;
  for (LmPrinterNode* node = port->printer_nodes; node != nullptr; node = node->next) {
    // Unlike LmSameName, this is an exact match, so a printer name in other letter case finds no
    // node.
    if (std::u16string_view(node->printer_name) == printer_name) return node;
  }
  return nullptr;
}

// Returns a bound node, an unbound one already in the list, or null when the port takes no nodes,
// the driver model does not match, memory runs out or the manager does not fit the port. The
// caller should hold the port lock: the list changes here, and the new watcher checks an id that
// is stored only after its thread has started.
LmPrinterNode* LmCreatePrinterNode(const WCHAR* printer_name, LmPortContext* port,
                                   bool publish_all) {
  if (printer_name == nullptr || port == nullptr || (port->port_kind & kLmPortRedirected) != 0 ||
      LmHasFlags(port, kLmManagerEnded) || LmHasFlags(port, kLmClosing)) {
    return nullptr;
  }
  auto* node = static_cast<LmPrinterNode*>(LmAlloc(sizeof(LmPrinterNode)));
  if (node == nullptr) return nullptr;
  if (!LmMatchPrinterDriverModel(printer_name, node) ||
      (node->printer_name = LmStrDupW(printer_name)) == nullptr) {
    LmFree(node);
    return nullptr;
  }
  if (LmIsEligiblePrinter(printer_name)) LmLoadStatusManager(&node->api);
  HANDLE manager = nullptr;
  // OpenManagerExW is null when the printer is not eligible or the library did not load. Both
  // cases, and a manager that does not open, keep the node without a status manager.
  if (node->api.OpenManagerExW == nullptr ||
      !LmOpenManager(&node->api, node->printer_name, &manager)) {
    // Unbound: the manager may come up later (LmBindStatusManagers).
    Append(port, node);
    LmOpenNodePrinter(node);
    return node;
  }
  if (!ManagerFitsPort(port, node->api, manager)) {
    if (node->api.CloseManager != nullptr) node->api.CloseManager(manager);
    // node->manager is still null, so FreeNode does not close the manager a second time.
    FreeNode(node);
    return nullptr;
  }
  node->manager = manager;
  // The node has to be in the list before AfterBinding starts the watcher, which looks for it
  // there and gives up if it is missing.
  Append(port, node);
  LmOpenNodePrinter(node);
  AfterBinding(port, node, publish_all);
  return node;
}

// Call with the port lock held; false means the node is not in this port's list and was left
// untouched. After success the pointer is dead.
bool LmRemovePrinterNode(LmPrinterNode* node, LmPortContext* port) {
  if (node == nullptr || port == nullptr) return false;
  LmPrinterNode** link = &port->printer_nodes;
  while (*link != nullptr && *link != node) link = &(*link)->next;
  if (*link == nullptr) return false;
  *link = node->next;
  // The current node and the queued jobs hold plain pointers to the node, so they are cleared
  // before it is freed. The jobs themselves stay in the queue.
  if (port->current_node == node) port->current_node = nullptr;
  for (LmJobEntry* job = port->job_queue_head; job != nullptr; job = job->next) {
    if (job->node == node) job->node = nullptr;
  }
  if (node->node_event != nullptr) {
    // The signal sends the watcher into its default case, where it ends without looking at the
    // node again.
    SetEvent(node->node_event);
    // Its watcher closes it; a node without one closes it here.
    if (node->watcher_thread_id == 0) CloseHandle(node->node_event);
  }
  LmPublishPortStatus(port, node, nullptr);
  FreeNode(node);
  return true;
}

void LmSyncPrinterNodes(LmPortContext* port) {
  if (port == nullptr) return;
  // The printers are gathered before the port lock is taken, so other users of the port are not
  // held up while the spooler lists them.
  std::vector<PrinterFacts> printers = EnumMonitorPrinters(port);
  LmEnterLock(port);
  for (const PrinterFacts& printer : printers) {
    LmPrinterNode* node = LmFindPrinterNode(printer.name.c_str(), port);
    const bool bidi = (printer.attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) != 0;
    if (node == nullptr) node = LmCreatePrinterNode(printer.name.c_str(), port, bidi);
    if (node == nullptr) continue;
    // Marks and then sweeps: with nodes A and B and printers B and C, C is created, B and C are
    // marked, A is removed for lack of a mark, and the marks are cleared for the next run. An
    // empty printer list therefore removes every node.
    node->flags |= kLmNodeSeen;
    if (bidi) {
      node->flags &= ~kLmNodeMuted;
    } else {
      node->flags |= kLmNodeMuted;
    }
  }
  for (LmPrinterNode* node = port->printer_nodes; node != nullptr;) {
    // The successor is fetched first because the removal frees the node.
    LmPrinterNode* next = node->next;
    if ((node->flags & kLmNodeSeen) == 0) {
      LmRemovePrinterNode(node, port);
    } else {
      node->flags &= ~kLmNodeSeen;
    }
    node = next;
  }
  if (port->printer_nodes != nullptr &&
      LmFindPrinterNode(port->printer_name, port) == nullptr) {
    WCHAR* copy = LmStrDupW(port->printer_nodes->printer_name);
    if (copy != nullptr) {
      LmFreeW(port->printer_name);
      port->printer_name = copy;
    }
  }
  LmLeaveLock(port);
}

void LmBindStatusManagers(LmPortContext* port) {
  if (port == nullptr || (port->port_kind & kLmPortRedirected) != 0 ||
      LmHasFlags(port, kLmManagerEnded)) {
    return;
  }
  LmEnterLock(port);
  for (LmPrinterNode* node = port->printer_nodes; node != nullptr;) {
    LmPrinterNode* next = node->next;
    if (node->manager == nullptr) {
      // A library loaded earlier is used again without a new eligibility check. A node whose
      // library cannot be loaded or lacks the needed functions stays unbound for a later call.
      bool loaded = node->api.module != nullptr;
      if (!loaded && LmIsEligiblePrinter(node->printer_name)) {
        loaded = LmLoadStatusManager(&node->api, false);
      }
      if (loaded && node->api.OpenManagerExW != nullptr &&
          node->api.GetPrinterStatusA != nullptr) {
        if (OpenAndCheck(port, node)) {
          AfterBinding(port, node, true);
        } else {
          // Here a manager that does not open costs the node its place, just like one that serves
          // other ports, whereas LmCreatePrinterNode keeps the former as unbound.
          LmRemovePrinterNode(node, port);
        }
      }
    }
    node = next;
  }
  LmLeaveLock(port);
}

// Takes no lock and signals no watcher, so it may run only after the port's threads have ended.
// The list is detached before its nodes are freed.
void LmFreePrinterNodes(LmPortContext* port) {
  LmPrinterNode* node = port->printer_nodes;
  port->printer_nodes = nullptr;
  port->current_node = nullptr;
  while (node != nullptr) {
    LmPrinterNode* next = node->next;
    // The port's threads have ended: a watcher that still held the event
    // would have given it up, so what is left is the node's own.
    if (node->node_event != nullptr) CloseHandle(node->node_event);
    FreeNode(node);
    node = next;
  }
}

bool LmStartStatusWatcher(LmPortContext* port, LmPrinterNode* node) {
  if (port == nullptr || node == nullptr || node->node_event == nullptr) return false;
  auto* start = static_cast<Watcher*>(LmAlloc(sizeof(Watcher)));
  if (start == nullptr) return false;
  *start = Watcher{port, node};
  DWORD id = 0;
  if (!LmStartPortThread(port, StatusWatcherThread, start, &id)) {
    LmFree(start);
    return false;
  }
  // The id is stored after the thread is already running. The caller must hold the port lock
  // across this call, or the watcher could compare its id too early, find no match and end at
  // once.
  node->watcher_thread_id = id;
  return true;
}
