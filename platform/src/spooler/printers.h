// The spooler's printers: their stored settings, printer data and handles.
// Shared by the printer, printer-data, form and job functions.
#pragma once

#include "system/handles.h"
#include "stores/valuestore.h"

#include <platform/win32.h>

#include <filesystem>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

// Folder of the spooler's files under the system root.
std::filesystem::path SpoolFolder();

// Windows folders of the drivers.
inline constexpr std::u16string_view kDriverRoot = u"C:\\Windows\\System32\\spool\\drivers\\x64";
inline constexpr std::u16string_view kDriverFolder =
    u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
inline constexpr std::u16string_view kEnvironment = u"Windows x64";

// The key that printer data without a key name lives in.
inline constexpr std::u16string_view kDefaultDataKey = u"PrinterDriverData";

struct DriverRecord {
  std::u16string name;
  // File names in the driver folder.
  std::u16string driver_file, data_file, config_file, help_file;
  std::vector<std::u16string> dependent_files;
  std::u16string monitor_name;
  std::u16string default_datatype;
};

struct PrinterRecord {
  std::u16string name, port, comment, location, share_name, sep_file, print_processor, datatype,
      parameters;
  DWORD attributes = 0, priority = 1, default_priority = 1, start_time = 0, until_time = 0,
        status = 0;
  std::vector<BYTE> devmode;
  DriverRecord driver;
};

// One installed printer: its settings and its printer data, each a value
// store in the printer's folder. `key` is the printer's name folded.
struct PrinterStores {
  std::u16string key;
  std::shared_ptr<ValueStore> settings;
  std::shared_ptr<ValueStore> data;

  // The settings as LoadPrinter last read them, and the tree of `settings`
  // they were read from (ValueStore::ReadState): a driver asks for them
  // many times a print, and they stand while that tree does.
  std::mutex record_lock;
  unsigned long long record_state = 0;
  bool record_found = false;
  PrinterRecord record;
};

// The stores of the installed printer of that name (case ignored), or null.
std::shared_ptr<PrinterStores> FindPrinter(std::u16string_view name);

// The printer's settings; false when they cannot be read (the printer was
// removed, or its file is damaged).
bool LoadPrinter(PrinterStores& printer, PrinterRecord* record);

// Names of every installed printer, sorted.
std::vector<std::u16string> PrinterNames();

// The size of a DEVMODE block as its header states it (dmSize plus
// dmDriverExtra), when the `available` bytes at `block` hold that much.
std::optional<size_t> DevModeSize(const BYTE* block, size_t available);

// The current user's own DEVMODE of the printer (printers_devmode.cpp):
// what his printing preferences keep as the printer's default for him;
// empty when he keeps none (or what is kept is no whole DEVMODE).
std::vector<BYTE> UserDevMode(std::u16string_view printer_name);
// Keeps the current user's DEVMODE of the printer, or forgets it when
// `devmode` is empty; the registry's error code.
DWORD SetUserDevMode(std::u16string_view printer_name, const std::vector<BYTE>& devmode);
// Forgets every user's DEVMODE of a printer that was removed.
void ForgetUserDevModes(std::u16string_view printer_name);
// The DEVMODE GetPrinterW answers at level 2 for an open printer: the
// user's own when he keeps one, else the printer's; empty when there is
// none or the block's header claims more than was handed back.
std::vector<BYTE> PrinterDevMode(HANDLE printer);

extern const HandleKind kPrinterKind;

struct JobSession;  // an open document, in jobs.h

// A handle from OpenPrinterW: to a printer, or to the print server itself
// (null `printer`), which only the form functions accept.
struct PrinterHandle : HandleObject {
  PrinterHandle() : HandleObject(kPrinterKind) {}
  DWORD Close() override;

  std::shared_ptr<PrinterStores> printer;
  ACCESS_MASK access = 0;
  std::u16string datatype;

  std::mutex lock;  // guards `job`
  std::shared_ptr<JobSession> job;
  // A handle of ",XcvPort <name>": the port monitor's Xcv handle of the port.
  HANDLE xcv = nullptr;
};

// The object of an open printer handle, or null with the last error set
// (ERROR_INVALID_HANDLE; ERROR_PRINTER_DELETED once the printer is gone).
// Server handles only with `allow_server`.
std::shared_ptr<PrinterHandle> OpenedPrinter(HANDLE handle, bool allow_server = false);

// Ends the document still open on a handle that is being closed (jobs.cpp).
void EndDocumentOnClose(PrinterHandle& handle);

// Jobs of a printer still in its queue; and emptying that queue (jobs.cpp).
DWORD QueuedJobCount(const std::u16string& printer_key);
void PurgeJobs(const std::u16string& printer_key);

// The user and computer the spooler reports in its records.
std::u16string SpoolUserName();
std::u16string SpoolMachineName();

}  // namespace plat
