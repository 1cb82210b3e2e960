// Installed printers and their handles: OpenPrinterW, GetPrinterW,
// SetPrinterW, EnumPrintersW and the driver information. Each printer is a
// folder under "spool/printers" in the system root holding "printer.reg"
// (its settings and driver) and "data.reg" (its printer data).
#include "spooler/printers.h"
#include "gdi/gdi_printui.h"
#include "system/loader.h"

#include "stores/paths.h"
#include "stores/registry.h"
#include "spooler/spool_pack.h"
#include "system/state.h"
#include "system/text_case.h"
#include "platform_shared/utf.h"

#include <platform/control.h>
#include <platform/control/portmon.h>
#include <platform/control/spool_check.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace plat {

// Carries out the Win32 printer calls on two value stores for each printer, settings and data.
// StoresFor maps a folded name to one shared PrinterStores, which open handles and the control
// functions then use together. A query goes from OpenedPrinter through the argument checks to
// ReadPrinter, which copies the record, and PackPrinter lays the copy out in the caller's buffer.
// SetPrinterW changes the record inside one store write instead. A printer counts as installed
// while its settings store exists, so that is asked again on use and not remembered at opening.
constinit const HandleKind kPrinterKind{"printer", false};

std::filesystem::path SpoolFolder() { return std::filesystem::path(SystemRoot()) / "spool"; }

std::u16string SpoolUserName() { return CurrentUserName(); }

std::u16string SpoolMachineName() {
  // GetComputerNameW may change the last error, and a caller here may be about to report its own,
  // so the old value is put back. A failed query gives an empty name.
  DWORD saved = GetLastError();
  WCHAR name[256] = {};
  DWORD size = 256;
  std::u16string answer =
      GetComputerNameW(name, &size) ? std::u16string(name, size) : std::u16string();
  SetLastError(saved);
  return answer;
}

namespace {

// InstallPrinter and FindPrinter share this limit, so a name that can be installed can also be
// found.
constexpr size_t kMaxPrinterNameChars = 220;

// Atomic because openings read it without g_printers_lock. It is looked at when a handle is
// opened; SetPrinterW goes by the access stored in the handle.
std::atomic<bool> g_may_administer{true};
std::mutex g_printers_lock;
// Keyed by folded name. An entry is made for any name asked about, installed or not, and stays
// until the reset, so being in the map does not mean that the printer exists.
std::map<std::u16string, std::shared_ptr<PrinterStores>> g_printers;

const ResetHook g_reset([] {
  g_may_administer = true;
  std::lock_guard guard(g_printers_lock);
  g_printers.clear();
});

std::filesystem::path PrintersFolder() { return SpoolFolder() / "printers"; }

// Folder name of a printer: its folded name, with what a file name cannot
// hold written as %XX. Very long names end in a hash to stay unique.
std::string FolderName(std::u16string_view key) {
  std::string utf8 = ToUtf8(key);
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The percent sign is escaped too, or two names could meet in one folder: "a/b" becomes
    // "a%2Fb", while a name spelt "a%2Fb" becomes "a%252Fb". A leading dot is escaped so that "."
    // and ".." cannot step out of the printers folder. Bytes of 0x80 and above pass unchanged.
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '%' || (i == 0 && c == '.')) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  // Up to 220 characters, with escapes, can grow past what common file systems take for one name.
  // A shortened name has at most 150 bytes plus a tail of 17, a tilde and 16 hex digits.
  if (out.size() > 200) {
    std::uint64_t hash = 14695981039346656037ull;
    // Runs over the whole name before escaping, so long names that agree in their first 150 bytes
    // still get different tails. Installed printers are found again by this result, so a change to
    // it would orphan their folders.
    for (char c : utf8) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    size_t cut = 150;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. With a three-byte character at 149 to
    // 151 the cut moves from 150 back to 149 and drops the character whole.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    char tail[20];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
    out = out.substr(0, cut) + tail;
  }
  return out;
}

std::shared_ptr<PrinterStores> StoresFor(std::u16string_view name) {
  std::u16string key = FoldedName(name);
  // Held over the lookup and the making of the entry, so two threads asking for a new name get the
  // same stores and not two caches of one file.
  std::lock_guard guard(g_printers_lock);
  auto& slot = g_printers[key];
  if (!slot) {
    auto folder = PrintersFolder() / FolderName(key);
    slot = std::make_shared<PrinterStores>();
    slot->key = key;
    slot->settings = std::make_shared<ValueStore>(folder / "printer.reg");
    slot->data = std::make_shared<ValueStore>(folder / "data.reg");
  }
  return slot;
}

// Goes by the settings store alone; the data store has no say.
bool Installed(const PrinterStores& printer) { return printer.settings->Exists(); }

void PutString(StoreKey& key, std::u16string_view name, std::u16string_view text) {
  key.PutValue(name, REG_SZ, StringBytes(text));
}

void SaveRecord(StoreKey& root, const PrinterRecord& r) {
  // Starts from an empty key, so whatever is not written below is lost at the next save. A new
  // member of PrinterRecord needs a line here and one in ReadRecord.
  root = StoreKey{};
  PutString(root, u"Name", r.name);
  PutString(root, u"Port", r.port);
  PutString(root, u"Comment", r.comment);
  PutString(root, u"Location", r.location);
  PutString(root, u"ShareName", r.share_name);
  PutString(root, u"SepFile", r.sep_file);
  PutString(root, u"PrintProcessor", r.print_processor);
  PutString(root, u"Datatype", r.datatype);
  PutString(root, u"Parameters", r.parameters);
  root.PutValue(u"Attributes", REG_DWORD, DwordBytes(r.attributes));
  root.PutValue(u"Priority", REG_DWORD, DwordBytes(r.priority));
  root.PutValue(u"DefaultPriority", REG_DWORD, DwordBytes(r.default_priority));
  root.PutValue(u"StartTime", REG_DWORD, DwordBytes(r.start_time));
  root.PutValue(u"UntilTime", REG_DWORD, DwordBytes(r.until_time));
  root.PutValue(u"Status", REG_DWORD, DwordBytes(r.status));
  root.PutValue(u"DevMode", REG_BINARY, r.devmode);
  StoreKey& d = root.ObtainSubkey(u"Driver");
  PutString(d, u"Name", r.driver.name);
  PutString(d, u"DriverPath", r.driver.driver_file);
  PutString(d, u"DataFile", r.driver.data_file);
  PutString(d, u"ConfigFile", r.driver.config_file);
  PutString(d, u"HelpFile", r.driver.help_file);
  d.PutValue(u"DependentFiles", REG_MULTI_SZ, MultiStringBytes(r.driver.dependent_files));
  PutString(d, u"MonitorName", r.driver.monitor_name);
  PutString(d, u"DefaultDatatype", r.driver.default_datatype);
}

// Counterpart of SaveRecord. A missing number takes the fallback given with it, such as priority 1
// or the local attribute, so settings that lack some values still give a usable record.
void ReadRecord(const StoreKey& root, PrinterRecord* r) {
  auto text = [&](const StoreKey& k, std::u16string_view name) {
    return StringOf(k.FindValue(name));
  };
  auto number = [&](std::u16string_view name, DWORD fallback) {
    return DwordOf(root.FindValue(name), fallback);
  };
  r->name = text(root, u"Name");
  r->port = text(root, u"Port");
  r->comment = text(root, u"Comment");
  r->location = text(root, u"Location");
  r->share_name = text(root, u"ShareName");
  r->sep_file = text(root, u"SepFile");
  r->print_processor = text(root, u"PrintProcessor");
  r->datatype = text(root, u"Datatype");
  r->parameters = text(root, u"Parameters");
  r->attributes = number(u"Attributes", PRINTER_ATTRIBUTE_LOCAL);
  r->priority = number(u"Priority", 1);
  r->default_priority = number(u"DefaultPriority", 1);
  r->start_time = number(u"StartTime", 0);
  r->until_time = number(u"UntilTime", 0);
  r->status = number(u"Status", 0);
  const StoreValue* devmode = root.FindValue(u"DevMode");
  r->devmode = devmode != nullptr ? devmode->data : std::vector<BYTE>{};
  // Stands in when there is no Driver subkey: the reads below then find no values and need no
  // branch of their own.
  static const StoreKey kNoDriver;
  const StoreKey* d = root.FindSubkey(u"Driver");
  if (d == nullptr) {
    d = &kNoDriver;
  }
  r->driver.name = text(*d, u"Name");
  r->driver.driver_file = text(*d, u"DriverPath");
  r->driver.data_file = text(*d, u"DataFile");
  r->driver.config_file = text(*d, u"ConfigFile");
  r->driver.help_file = text(*d, u"HelpFile");
  r->driver.dependent_files = MultiStringOf(d->FindValue(u"DependentFiles"));
  r->driver.monitor_name = text(*d, u"MonitorName");
  r->driver.default_datatype = text(*d, u"DefaultDatatype");
}

}  // namespace

// Answers how many bytes a DEVMODE really takes, public part plus the driver's private part, or
// nothing when the header is cut off or claims more than is there. With dmSize 220 and
// dmDriverExtra 100 the answer is 320 if 400 bytes are available, and nothing if only 300 are.
std::optional<size_t> DevModeSize(const BYTE* block, size_t available) {
  if (available < offsetof(DEVMODEW, dmFields)) {
    return std::nullopt;
  }
  DEVMODEW head{};
  // Copied out because the block comes from a plain byte array and need not be aligned for a
  // DEVMODEW.
  std::memcpy(&head, block, offsetof(DEVMODEW, dmFields));
  size_t total = size_t{head.dmSize} + head.dmDriverExtra;
  // dmSize must reach at least to the end of dmFields, since without that member nobody could tell
  // which settings the block holds.
  if (head.dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD) || total > available) {
    return std::nullopt;
  }
  return total;
}

namespace {

std::vector<BYTE> DefaultDevMode(std::u16string_view printer_name) {
  DEVMODEW dm{};
  // Cut to one less than the array holds; the zeroed structure supplies the terminator. A name of
  // 40 characters keeps its first 31.
  size_t n = std::min(printer_name.size(), size_t{CCHDEVICENAME - 1});
  std::copy_n(printer_name.begin(), n, dm.dmDeviceName);
  dm.dmSpecVersion = 0x0401;
  dm.dmSize = sizeof(DEVMODEW);
  // orientation, paper size, copies, print quality, colour, duplex,
  // y resolution, collate and form name
  dm.dmFields = 0x1 | 0x2 | 0x100 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x8000 | 0x10000;
  dm.dmOrientation = 1;
  // The paper size and the form name set below describe the same sheet, so change them together.
  dm.dmPaperSize = 9;
  dm.dmScale = 100;
  dm.dmCopies = 1;
  dm.dmPrintQuality = 600;
  dm.dmColor = 2;
  dm.dmDuplex = 1;
  dm.dmYResolution = 600;
  dm.dmCollate = 0;
  std::u16string_view form = u"A4";
  std::copy(form.begin(), form.end(), dm.dmFormName);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&dm);
  return std::vector<BYTE>(bytes, bytes + sizeof dm);
}

// Puts one driver file in place; answers its file name in the driver
// folder, or nothing with *error set.
std::optional<std::u16string> PlaceDriverFile(const ctl::DriverFile& file, DWORD* error) {
  // A module is placed by InstallModule, which may settle the file name itself, so the name is
  // taken from the path it returns: the part behind the last backslash.
  if (!file.module.empty()) {
    std::u16string installed = ctl::InstallModule(file.module, kDriverFolder, file.name);
    if (installed.empty()) {
      *error = GetLastError();
      return std::nullopt;
    }
    return installed.substr(installed.find_last_of(u'\\') + 1);
  }
  std::u16string name = file.name;
  // Without a name of its own the file keeps the one it has on the host.
  if (name.empty()) {
    auto host_name = DecodeUtf8(file.source.filename().string());
    if (!host_name) {
      *error = ERROR_INVALID_NAME;  // a host name that does not decode is refused
      return std::nullopt;
    }
    name = std::move(*host_name);
  }
  // A name without a source is only recorded in the driver information; nothing is copied.
  if (file.source.empty()) {
    return name;
  }
  auto target = MapPath(std::u16string(kDriverFolder) + u"\\" + name, error);
  if (!target) {
    return std::nullopt;
  }
  std::error_code ec;
  std::filesystem::create_directories(target->parent_path(), ec);
  // Copied whole and renamed into place: a printer installed again while
  // another process prints never has its files read half written.
  if (ec = CopyFresh(file.source, *target); ec) {
    *error = CopyError(ec);
    return std::nullopt;
  }
  return name;
}

bool SameText(std::u16string_view a, std::u16string_view b) { return SameNameIgnoringCase(a, b); }

// Reads the printer behind a handle; false with the last error set.
bool ReadPrinter(PrinterHandle& handle, PrinterRecord* record) {
  if (!LoadPrinter(*handle.printer, record)) {
    SetLastError(ERROR_PRINTER_DELETED);
    return false;
  }
  return true;
}

// An empty name stays empty. Joined to the folder it would look like a driver file that is the
// folder itself.
std::u16string FullDriverPath(std::u16string_view file) {
  return file.empty() ? std::u16string()
                      : std::u16string(kDriverFolder) + u"\\" + std::u16string(file);
}

// Zero stands for a level that is not served, which the callers turn into ERROR_INVALID_LEVEL.
// EnumPrintersW also uses the size as the distance between records.
size_t FixedSizeOfPrinterLevel(DWORD level) {
  switch (level) {
    case 1:
      return sizeof(PRINTER_INFO_1W);
    case 2:
      return sizeof(PRINTER_INFO_2W);
    case 4:
      return sizeof(PRINTER_INFO_4W);
    case 5:
      return sizeof(PRINTER_INFO_5W);
    case 8:
      return sizeof(PRINTER_INFO_8W);
    case 9:
      return sizeof(PRINTER_INFO_9W);
    default:
      return 0;
  }
}

// The DEVMODE block of a record, or null for none.
LPDEVMODEW PackDevMode(Packer& p, const std::vector<BYTE>& devmode) {
  return devmode.empty() ? nullptr
                         : reinterpret_cast<LPDEVMODEW>(p.Block(devmode.data(), devmode.size()));
}

// Writes one PRINTER_INFO record of `level` at `offset` of the fixed area;
// `own` is the current user's own DEVMODE of the printer (empty: none).
void PackPrinter(Packer& p, size_t offset, DWORD level, const PrinterRecord& r, DWORD jobs,
                 const std::vector<BYTE>& own = {}) {
  // The level has been checked by the caller, so there is no default case. In each branch the
  // texts go into the buffer first and the record last, because the record holds their addresses.
  switch (level) {
    case 1: {
      PRINTER_INFO_1W info{};
      info.Flags = PRINTER_ENUM_ICON8;
      // Name, driver and location joined by commas, such as "Laser,PCL,Hall". InstallPrinter
      // refuses commas in names, so the first comma ends the name.
      info.pDescription = p.String(r.name + u"," + r.driver.name + u"," + r.location);
      info.pName = p.String(r.name);
      info.pComment = p.String(r.comment);
      p.Put(offset, info);
      break;
    }
    case 2: {
      PRINTER_INFO_2W info{};
      info.pPrinterName = p.String(r.name);
      info.pShareName = p.String(r.share_name);
      info.pPortName = p.String(r.port);
      info.pDriverName = p.String(r.driver.name);
      info.pComment = p.String(r.comment);
      info.pLocation = p.String(r.location);
      // The user's own settings go before the printer's. EnumPrintersW passes none, so its level 2
      // records show the printer's.
      info.pDevMode = PackDevMode(p, own.empty() ? r.devmode : own);
      info.pSepFile = p.String(r.sep_file);
      info.pPrintProcessor = p.String(r.print_processor);
      info.pDatatype = p.String(r.datatype);
      info.pParameters = p.String(r.parameters);
      info.Attributes = r.attributes;
      info.Priority = r.priority;
      info.DefaultPriority = r.default_priority;
      info.StartTime = r.start_time;
      info.UntilTime = r.until_time;
      info.Status = r.status;
      info.cJobs = jobs;
      p.Put(offset, info);
      break;
    }
    case 4: {
      PRINTER_INFO_4W info{};
      info.pPrinterName = p.String(r.name);
      info.Attributes = r.attributes;
      p.Put(offset, info);
      break;
    }
    case 5: {
      PRINTER_INFO_5W info{};
      info.pPrinterName = p.String(r.name);
      info.pPortName = p.String(r.port);
      info.Attributes = r.attributes;
      info.DeviceNotSelectedTimeout = 15000;
      info.TransmissionRetryTimeout = 45000;
      p.Put(offset, info);
      break;
    }
    case 8: {
      PRINTER_INFO_8W info{};
      info.pDevMode = PackDevMode(p, r.devmode);
      p.Put(offset, info);
      break;
    }
    case 9: {
      PRINTER_INFO_9W info{};
      // No fallback to the printer's DEVMODE here: a null pointer tells the caller that the user
      // has no settings of his own.
      info.pDevMode = PackDevMode(p, own);
      p.Put(offset, info);
      break;
    }
  }
}

// Null or empty means the platform's own environment. The two failures are kept apart by *error,
// since GetPrinterDriverDirectoryW accepts a known environment without a driver and refuses an
// unknown one. On success *error is not touched.
bool KnownEnvironment(LPCWSTR environment, DWORD* error) {
  if (environment == nullptr || *environment == 0 || SameText(environment, kEnvironment)) {
    return true;
  }
  for (std::u16string_view other :
       {u"Windows NT x86", u"Windows IA64", u"Windows ARM64", u"Windows 4.0"}) {
    if (SameText(environment, other)) {
      *error = ERROR_UNKNOWN_PRINTER_DRIVER;  // no driver is installed for it
      return false;
    }
  }
  *error = ERROR_INVALID_ENVIRONMENT;
  return false;
}

ACCESS_MASK MapPrinterAccess(ACCESS_MASK desired, bool server) {
  // Asking for nothing in particular gets the right to use the printer, or to enumerate on the
  // server.
  if (desired == 0) {
    return server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  }
  // The generic bits are taken out and replaced below by the rights they stand for, because later
  // tests look at specific bits only. GENERIC_READ on a printer becomes READ_CONTROL |
  // PRINTER_ACCESS_USE.
  ACCESS_MASK access =
      desired & ~static_cast<ACCESS_MASK>(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE |
                                          GENERIC_ALL | MAXIMUM_ALLOWED);
  ACCESS_MASK all = server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
  ACCESS_MASK use = server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
  if (desired & GENERIC_ALL) {
    access |= all;
  }
  if (desired & (GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE)) {
    access |= READ_CONTROL | use;
  }
  if (desired & MAXIMUM_ALLOWED) {
    // MAXIMUM_ALLOWED gives what the user may have, so without administration it still opens, with
    // use rights. GENERIC_ALL asks for everything and is then denied in OpenPrinterW.
    access |= g_may_administer ? all : (READ_CONTROL | use);
  }
  return access;
}

}  // namespace

// Sets no last error for a name it rejects or does not find; callers choose the code that suits
// them.
std::shared_ptr<PrinterStores> FindPrinter(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxPrinterNameChars) {
    return nullptr;
  }
  auto stores = StoresFor(name);
  return Installed(*stores) ? stores : nullptr;
}

bool LoadPrinter(PrinterStores& printer, PrinterRecord* record) {
  // A printer deleted meanwhile has no settings file, which reads as an
  // empty store: no name, so no printer.
  bool found = false;
  printer.settings->ReadState([&](const StoreKey& root, unsigned long long state) -> LONG {
    std::lock_guard guard(printer.record_lock);
    // The parsed record is kept with the state number of the store it came from and read again
    // only when that number differs. A store without a name is remembered too, as record_found
    // false.
    if (printer.record_state != state) {
      printer.record_found = root.FindValue(u"Name") != nullptr;
      // Cleared before reading, so a printer that has gone leaves none of its old settings in the
      // cache.
      printer.record = PrinterRecord{};
      if (printer.record_found) {
        ReadRecord(root, &printer.record);
      }
      printer.record_state = state;
    }
    found = printer.record_found;
    if (found) {
      *record = printer.record;
    }
    return ERROR_SUCCESS;
  });
  return found;
}

// Lists the folders on disk and not g_printers, so a printer that nobody has asked for yet is
// included. The name is read from the settings, because a shortened folder name cannot be turned
// back. When the printers folder is missing the list is empty.
std::vector<std::u16string> PrinterNames() {
  std::vector<std::u16string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(PrintersFolder(), ec)) {
    ValueStore settings(entry.path() / "printer.reg");
    settings.Read([&](const StoreKey& root) -> LONG {
      if (const StoreValue* name = root.FindValue(u"Name")) {
        names.push_back(StringOf(name));
      }
      return ERROR_SUCCESS;
    });
  }
  // Directory order is unspecified; sorting by folded name gives callers a stable order regardless
  // of case.
  std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
    return FoldedName(a) < FoldedName(b);
  });
  return names;
}

std::shared_ptr<PrinterHandle> OpenedPrinter(HANDLE handle, bool allow_server) {
  auto object = GetHandle<PrinterHandle>(handle, kPrinterKind);
  if (object == nullptr) {
    return nullptr;
  }
  // A handle without a printer belongs to the server or to a port's configuration. It passes only
  // where the caller says so; elsewhere handle->printer can be used without a test.
  if (object->printer == nullptr) {
    if (!allow_server) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    return object;
  }
  // The printer may have been removed since the handle was opened. The handle itself stays valid
  // and must still be closed.
  if (!Installed(*object->printer)) {
    SetLastError(ERROR_PRINTER_DELETED);
    return nullptr;
  }
  return object;
}

DWORD PrinterHandle::Close() {
  // The open document is ended first, while the handle still has everything it was opened with.
  // After that the port's configuration handle goes back to the port monitor and is set to null,
  // so that it is not closed twice.
  EndDocumentOnClose(*this);
  if (xcv != nullptr) {
    ctl::PortMonitorTable(nullptr)->pfnXcvClosePort(xcv);
    xcv = nullptr;
  }
  return ERROR_SUCCESS;
}

}  // namespace plat

using plat::PrinterHandle;
using plat::PrinterRecord;

namespace ctl {

// Checks the name and the DEVMODE first, then places the driver files, and writes the settings
// last. The settings make the printer exist, so a new printer whose driver file fails does not
// appear; files placed before the failure stay.
DWORD InstallPrinter(const PrinterSetup& setup) {
  // A comma would break the level 1 description, and a name starting with ",XcvPort " would be
  // opened as a port by OpenPrinterW.
  if (setup.name.empty() || setup.name.size() > plat::kMaxPrinterNameChars ||
      setup.name.find_first_of(u"\\,!") != std::u16string::npos) {
    return ERROR_INVALID_PRINTER_NAME;
  }
  PrinterRecord r;
  r.name = setup.name;
  r.port = setup.port;
  r.comment = setup.comment;
  r.location = setup.location;
  r.share_name = setup.share_name;
  r.print_processor = u"winprint";
  r.datatype = u"RAW";
  r.attributes = setup.attributes;
  r.driver.name = setup.driver_name;
  r.driver.monitor_name = setup.monitor_name;
  r.driver.default_datatype = u"RAW";
  if (setup.devmode.empty()) {
    r.devmode = plat::DefaultDevMode(setup.name);
  } else {
    auto size = plat::DevModeSize(setup.devmode.data(), setup.devmode.size());
    if (!size) {
      return ERROR_INVALID_PARAMETER;
    }
    // Only the bytes the header accounts for are kept; anything behind them in the caller's vector
    // is dropped.
    r.devmode.assign(setup.devmode.begin(),
                     setup.devmode.begin() + static_cast<std::ptrdiff_t>(*size));
  }
  DWORD error = ERROR_SUCCESS;
  struct Slot {
    const DriverFile* file;
    std::u16string* name;
  };
  for (Slot slot :
       {Slot{&setup.driver, &r.driver.driver_file}, Slot{&setup.config, &r.driver.config_file},
        Slot{&setup.data, &r.driver.data_file}, Slot{&setup.help, &r.driver.help_file}}) {
    // A slot left wholly empty means the driver has no such file, and its name in the record stays
    // empty.
    if (slot.file->module.empty() && slot.file->source.empty() && slot.file->name.empty()) {
      continue;
    }
    auto placed = plat::PlaceDriverFile(*slot.file, &error);
    if (!placed) {
      return error;
    }
    *slot.name = *placed;
  }
  for (const auto& file : setup.dependent) {
    auto placed = plat::PlaceDriverFile(file, &error);
    if (!placed) {
      return error;
    }
    r.driver.dependent_files.push_back(*placed);
  }
  // StoresFor and not FindPrinter, which answers null for a printer that is not installed yet.
  auto stores = plat::StoresFor(setup.name);
  const auto written =
      static_cast<DWORD>(stores->settings->Write([&](plat::StoreKey& root) -> LONG {
        plat::SaveRecord(root, r);
        return ERROR_SUCCESS;
      }));
  if (written == ERROR_SUCCESS) {
    // The spooler's own key of the printer, which print monitors read.
    HKEY key = nullptr;
    const std::u16string path =
        u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\" + setup.name;
    // A failure here is passed over: the printer is installed once its settings are written, and
    // the result tells of that write alone.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
      RegSetValueExW(key, u"Printer Driver", 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(setup.driver_name.c_str()),
                     static_cast<DWORD>((setup.driver_name.size() + 1) * sizeof(WCHAR)));
      RegCloseKey(key);
    }
    plat::gdi::SendPrinterInitialize(setup.name);
  }
  return written;
}

bool RemovePrinter(const std::u16string& name) {
  auto stores = plat::FindPrinter(name);
  if (stores == nullptr) {
    return false;
  }
  std::error_code ec;
  // Takes both stores, as they share one folder. An error is kept for the result, but the steps
  // below run all the same.
  std::filesystem::remove_all(stores->settings->File().parent_path(), ec);
  // The PrinterStores object outlives its folder, because g_printers and open handles still hold
  // it, so both stores have to be told that their contents are gone.
  stores->settings->Forget();
  stores->data->Forget();
  plat::ForgetUserDevModes(name);
  HKEY printers = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers", 0,
                    KEY_ALL_ACCESS, &printers) == ERROR_SUCCESS) {
    RegDeleteKeyW(printers, name.c_str());
    RegCloseKey(printers);
  }
  return !ec;
}

// The settings come before the data, so when both are damaged the settings file is named. An empty
// path means that neither is damaged or that no such printer is installed.
std::filesystem::path DamagedPrinterStore(const std::u16string& name) {
  auto stores = plat::FindPrinter(name);
  if (stores == nullptr) {
    return {};
  }
  // Damaged, not merely refused for now (too many open files): a host
  // repairs a damaged store by installing the printer again, which loses
  // its data.
  for (const auto& store : {stores->settings, stores->data}) {
    if (store->Damaged()) {
      return store->File();
    }
  }
  return {};
}

std::vector<std::filesystem::path> PrinterStoreFiles(const std::u16string& name) {
  std::vector<std::filesystem::path> files;
  auto stores = plat::FindPrinter(name);
  if (stores == nullptr) {
    return files;
  }
  for (const auto& store : {stores->settings, stores->data}) {
    std::error_code ec;
    // A store that has no file on disk is left out, so the result may be shorter than two.
    if (std::filesystem::is_regular_file(store->File(), ec)) {
      files.push_back(store->File());
    }
  }
  return files;
}

std::u16string DriverDirectory() { return std::u16string(plat::kDriverFolder); }

std::vector<BYTE> PrinterDevmode(HANDLE printer) { return plat::PrinterDevMode(printer); }

// Takes effect at the next opening; handles already open keep the access they were given.
void SetPrinterAdministration(bool may_administer) { plat::g_may_administer = may_administer; }

}  // namespace ctl

BOOL WINAPI OpenPrinterW(LPCWSTR printer_name, LPHANDLE printer,
                         const PRINTER_DEFAULTSW* defaults) {
  if (printer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *printer = nullptr;
  constexpr std::u16string_view kXcvPort = u",XcvPort ";
  // The prefix must match exactly, with its case and the blank at its end. From ",XcvPort LPT1:"
  // the port monitor gets "LPT1:".
  if (printer_name != nullptr &&
      std::u16string_view(printer_name).substr(0, kXcvPort.size()) == kXcvPort) {
    // A port's configuration handle, served by the port monitor of the port.
    HANDLE monitor = nullptr;
    MONITOR2* table = ctl::PortMonitorTable(&monitor);
    HANDLE xcv = nullptr;
    if (!table->pfnXcvOpenPort(monitor, printer_name + kXcvPort.size(), SERVER_ACCESS_ADMINISTER,
                               &xcv)) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    // This object has xcv set and no printer, which is how XcvDataW recognises it and how
    // OpenedPrinter keeps it out of the printer calls.
    auto object = std::make_shared<PrinterHandle>();
    object->xcv = xcv;
    *printer = plat::AddHandle(std::move(object));
    return TRUE;
  }
  // No name, or an empty one, opens the print server: object->printer then stays null, and the
  // rights are the server's.
  bool server = printer_name == nullptr || *printer_name == 0;
  auto object = std::make_shared<PrinterHandle>();
  if (!server) {
    object->printer =
        plat::FindPrinter(std::u16string_view(printer_name, plat::WideLength(printer_name)));
    if (object->printer == nullptr) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
  }
  object->access =
      plat::MapPrinterAccess(defaults != nullptr ? defaults->DesiredAccess : 0, server);
  constexpr ACCESS_MASK kAdministration =
      PRINTER_ACCESS_ADMINISTER | SERVER_ACCESS_ADMINISTER | WRITE_DAC | WRITE_OWNER | DELETE;
  // Tests the mapped rights and not the request, so the generic rights have already been resolved
  // when administration is refused.
  if ((object->access & kAdministration) != 0 && !plat::g_may_administer) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  object->datatype = u"RAW";
  if (defaults != nullptr && defaults->pDatatype != nullptr) {
    // RAW is the one datatype accepted, in any case of letters; a null pointer means the same.
    if (!plat::SameText(defaults->pDatatype, u"RAW")) {
      SetLastError(ERROR_INVALID_DATATYPE);
      return FALSE;
    }
  }
  *printer = plat::AddHandle(std::move(object));
  return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE printer) {
  return plat::CloseHandleOf(printer, &plat::kPrinterKind);
}

BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  auto handle = plat::OpenedPrinter(printer);
  if (handle == nullptr || !plat::QueryArgumentsOk(buffer, size, needed)) {
    return FALSE;
  }
  // The level is checked before the settings are read, so an unsupported one fails without
  // touching the store.
  size_t fixed = plat::FixedSizeOfPrinterLevel(level);
  if (fixed == 0) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // A copy of the cached record. Packing works on it alone, so a change made meanwhile cannot mix
  // old and new settings in one answer.
  PrinterRecord record;
  if (!plat::ReadPrinter(*handle, &record)) {
    return FALSE;
  }
  // Only level 2 tells the queue's length, and only a buffer gets it: the
  // count reads every job of the spool.
  const DWORD jobs =
      level == 2 && buffer != nullptr ? plat::QueuedJobCount(handle->printer->key) : 0;
  const std::vector<BYTE> own =
      level == 2 || level == 9 ? plat::UserDevMode(record.name) : std::vector<BYTE>{};
  return plat::Answer(plat::PackInto(buffer, size, needed, fixed, [&](plat::Packer& p) {
    plat::PackPrinter(p, 0, level, record, jobs, own);
  }));
}

BOOL WINAPI SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command) {
  auto handle = plat::OpenedPrinter(printer);
  if (handle == nullptr) {
    return FALSE;
  }
  // Level 0 carries no printer record: it is for a command alone, and info matters there just for
  // PRINTER_CONTROL_SET_STATUS, where it points to the status value.
  if (level != 0 && level != 2 && level != 8 && level != 9) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // A user keeps his own default settings of any printer he may print on.
  if (level != 9 && (handle->access & PRINTER_ACCESS_ADMINISTER) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Pausing at level 0 with a null info passes; level 2 with a null info does not. When the
  // command is unknown as well, its error is the one reported.
  if ((level != 0 && info == nullptr) ||
      (command == PRINTER_CONTROL_SET_STATUS && info == nullptr) ||
      command > PRINTER_CONTROL_SET_STATUS) {
    SetLastError(command > PRINTER_CONTROL_SET_STATUS ? ERROR_INVALID_PRINTER_COMMAND
                                                      : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PRINTER_INFO_2W given{};
  LPDEVMODEW given_devmode = nullptr;
  if (level == 2) {
    std::memcpy(&given, info, sizeof given);
    given_devmode = given.pDevMode;
  } else if (level == 8 || level == 9) {
    std::memcpy(&given_devmode, info, sizeof given_devmode);  // the record's one member
  }
  std::vector<BYTE> devmode;
  if (given_devmode != nullptr) {
    // The caller vouches for dmSize + dmDriverExtra bytes behind the pointer.
    DEVMODEW head{};
    std::memcpy(&head, given_devmode, offsetof(DEVMODEW, dmFields));
    size_t total = size_t{head.dmSize} + head.dmDriverExtra;
    if (head.dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const BYTE* bytes = reinterpret_cast<const BYTE*>(given_devmode);
    // Copies the driver's private bytes along with the public part, because the driver needs them
    // back unchanged.
    devmode.assign(bytes, bytes + total);
  } else if (level == 8) {
    SetLastError(ERROR_INVALID_PARAMETER);  // the printer keeps a global default
    return FALSE;
  }
  // Ends here without touching the printer's settings, and the command plays no part. A null
  // DEVMODE arrives as an empty block, the same that level 8 passes below to replace the user's
  // settings.
  if (level == 9) {
    PrinterRecord r;
    if (!plat::ReadPrinter(*handle, &r)) return FALSE;
    return plat::Answer(plat::SetUserDevMode(r.name, devmode));
  }
  DWORD new_status = 0;
  if (command == PRINTER_CONTROL_SET_STATUS) {
    std::memcpy(&new_status, info, sizeof new_status);
  }
  std::u16string name;
  // Reading, changing and saving happen inside one write of the store and start from root, not
  // from the cached record, so a change saved by someone else in between is not undone.
  LONG status = handle->printer->settings->Write([&](plat::StoreKey& root) -> LONG {
    // Asked again inside the write, since the printer may have gone after the check on the handle;
    // saving would otherwise bring it back.
    if (root.FindValue(u"Name") == nullptr) {
      return ERROR_PRINTER_DELETED;
    }
    PrinterRecord r;
    plat::ReadRecord(root, &r);
    name = r.name;
    if (level == 2) {
      // A null text keeps the old value and an empty one clears it.
      auto take = [](LPWSTR from, std::u16string& to) {
        if (from != nullptr) {
          to = from;
        }
      };
      take(given.pShareName, r.share_name);
      take(given.pPortName, r.port);
      take(given.pComment, r.comment);
      take(given.pLocation, r.location);
      take(given.pSepFile, r.sep_file);
      take(given.pParameters, r.parameters);
      // Numbers have no form for "not given" and are taken as they stand, so a caller who wants to
      // change one text must first fill the record with GetPrinterW. The printer's name, driver,
      // print processor, datatype and status in the record are ignored.
      r.attributes = given.Attributes;
      r.priority = given.Priority;
      r.default_priority = given.DefaultPriority;
      r.start_time = given.StartTime;
      r.until_time = given.UntilTime;
    }
    if (!devmode.empty()) {
      r.devmode = devmode;
    }
    switch (command) {
      case PRINTER_CONTROL_PAUSE:
        r.status |= PRINTER_STATUS_PAUSED;
        break;
      case PRINTER_CONTROL_RESUME:
        r.status &= ~static_cast<DWORD>(PRINTER_STATUS_PAUSED);
        break;
      case PRINTER_CONTROL_SET_STATUS:
        r.status = new_status;
        break;
      default:
        break;  // a purge empties the job queue below
    }
    plat::SaveRecord(root, r);
    return ERROR_SUCCESS;
  });
  // Done after the write has ended and only if it succeeded, so a printer found deleted is not
  // purged.
  if (status == ERROR_SUCCESS && command == PRINTER_CONTROL_PURGE) {
    plat::PurgeJobs(handle->printer->key);
  }
  // The DEVMODE set at level 2 is also the user's own default; the global
  // one set at level 8 replaces what the user kept for himself.
  if (status == ERROR_SUCCESS && level == 2 && !devmode.empty())
    status = static_cast<LONG>(plat::SetUserDevMode(name, devmode));
  if (status == ERROR_SUCCESS && level == 8)
    status = static_cast<LONG>(plat::SetUserDevMode(name, {}));
  return plat::Answer(static_cast<DWORD>(status));
}

BOOL WINAPI EnumPrintersW(DWORD flags, LPCWSTR name, DWORD level, LPBYTE buffer, DWORD size,
                          LPDWORD needed, LPDWORD returned) {
  if (returned == nullptr || !plat::QueryArgumentsOk(buffer, size, needed)) {
    return FALSE;
  }
  *returned = 0;
  // The default DEVMODEs (levels 8 and 9) are asked of one printer only.
  size_t fixed = level == 8 || level == 9 ? 0 : plat::FixedSizeOfPrinterLevel(level);
  if (fixed == 0) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  std::vector<std::pair<PrinterRecord, DWORD>> printers;
  // PRINTER_ENUM_NAME counts as local when no name is given. Flags that ask for other places
  // succeed with an empty list.
  bool local = (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_DEFAULT)) != 0 ||
               ((flags & PRINTER_ENUM_NAME) != 0 && (name == nullptr || *name == 0));
  if (local) {
    for (const auto& printer_name : plat::PrinterNames()) {
      auto stores = plat::FindPrinter(printer_name);
      PrinterRecord r;
      // A printer can be removed between the listing and this read; it is left out and the call
      // goes on.
      if (stores == nullptr || !plat::LoadPrinter(*stores, &r)) {
        continue;
      }
      // PRINTER_ENUM_DEFAULT alone keeps just the printers marked as default. Together with
      // PRINTER_ENUM_LOCAL it filters nothing.
      if ((flags & PRINTER_ENUM_DEFAULT) && !(flags & PRINTER_ENUM_LOCAL) &&
          (r.attributes & PRINTER_ATTRIBUTE_DEFAULT) == 0) {
        continue;
      }
      printers.emplace_back(std::move(r), plat::QueuedJobCount(stores->key));
    }
  }
  DWORD status =
      plat::PackInto(buffer, size, needed, fixed * printers.size(), [&](plat::Packer& p) {
        // Record i starts at i * fixed in the area reserved for all records, so the caller can
        // index the buffer as an array.
        for (size_t i = 0; i < printers.size(); ++i) {
          plat::PackPrinter(p, i * fixed, level, printers[i].first, printers[i].second);
        }
      });
  // A buffer that is too small leaves *returned at 0, so a caller who looks only at the count
  // reads no records.
  if (status == ERROR_SUCCESS) {
    *returned = static_cast<DWORD>(printers.size());
  }
  return plat::Answer(status);
}

BOOL WINAPI GetPrinterDriverW(HANDLE printer, LPCWSTR environment, DWORD level, LPBYTE buffer,
                              DWORD size, LPDWORD needed) {
  auto handle = plat::OpenedPrinter(printer);
  if (handle == nullptr || !plat::QueryArgumentsOk(buffer, size, needed)) {
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  if (!plat::KnownEnvironment(environment, &error)) {
    SetLastError(error);
    return FALSE;
  }
  size_t fixed = level == 1   ? sizeof(DRIVER_INFO_1W)
                 : level == 2 ? sizeof(DRIVER_INFO_2W)
                 : level == 3 ? sizeof(DRIVER_INFO_3W)
                              : 0;
  if (fixed == 0) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  PrinterRecord record;
  if (!plat::ReadPrinter(*handle, &record)) {
    return FALSE;
  }
  // A printer may be installed without a driver name; its other settings still work, but there is
  // no driver to describe.
  if (record.driver.name.empty()) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return FALSE;
  }
  const plat::DriverRecord& d = record.driver;
  return plat::Answer(plat::PackInto(buffer, size, needed, fixed, [&](plat::Packer& p) {
    if (level == 1) {
      DRIVER_INFO_1W info{};
      info.pName = p.String(d.name);
      p.Put(0, info);
      return;
    }
    // The level 3 record begins with the members of level 2, so one structure serves both. Level 2
    // leaves before the further texts are packed, as its caller should not have to provide room
    // for them.
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = p.String(d.name);
    info.pEnvironment = p.String(plat::kEnvironment);
    info.pDriverPath = p.String(plat::FullDriverPath(d.driver_file));
    info.pDataFile = p.String(plat::FullDriverPath(d.data_file));
    info.pConfigFile = p.String(plat::FullDriverPath(d.config_file));
    if (level == 2) {
      DRIVER_INFO_2W two{info.cVersion,    info.pName,     info.pEnvironment,
                         info.pDriverPath, info.pDataFile, info.pConfigFile};
      p.Put(0, two);
      return;
    }
    info.pHelpFile = p.String(plat::FullDriverPath(d.help_file));
    std::u16string dependent;
    for (const auto& file : d.dependent_files) {
      // Each path is followed by a null, which makes the block a list: two files give path, null,
      // path, null and then the null that String adds.
      dependent += plat::FullDriverPath(file);
      dependent.push_back(0);
    }
    info.pDependentFiles =
        dependent.empty() ? nullptr : p.String(dependent);  // its terminator ends the list
    // Null and not an empty text, so a caller can tell that the driver has no language monitor.
    info.pMonitorName = d.monitor_name.empty() ? nullptr : p.String(d.monitor_name);
    info.pDefaultDataType = p.String(d.default_datatype);
    p.Put(0, info);
  }));
}

BOOL WINAPI GetPrinterDriverDirectoryW(LPCWSTR server, LPCWSTR environment, DWORD level,
                                       LPBYTE buffer, DWORD size, LPDWORD needed) {
  if (!plat::QueryArgumentsOk(buffer, size, needed)) {
    return FALSE;
  }
  if (server != nullptr && *server != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // only the local server is here
    return FALSE;
  }
  DWORD error = ERROR_SUCCESS;
  // An environment that is known but has no driver here passes and gets the same directory as the
  // platform's own.
  if (!plat::KnownEnvironment(environment, &error) && error == ERROR_INVALID_ENVIRONMENT) {
    SetLastError(error);
    return FALSE;
  }
  if (level != 1) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // The answer is one text without a record before it, so the fixed part is 0 and the path starts
  // at the beginning of the buffer.
  return plat::Answer(plat::PackInto(buffer, size, needed, 0,
                                     [&](plat::Packer& p) { p.String(plat::kDriverRoot); }));
}
