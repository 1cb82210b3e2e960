#include "pp_port.h"

#include "pp_budget.h"
#include "pp_causes.h"
#include "pp_m640xe.h"
#include "pp_printer.h"

#include <platform/control.h>
#include <platform/control/portmon.h>
#include <platform/win32.h>
#include <snmp/lm_snmp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstring>
#include <future>
#include <memory>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The language monitor of the model's drivers, as their driver names it.
constexpr const char16_t* kMonitorName = kM640xe.monitor;
// The status monitor serves the printer's driver: its key under the
// status monitor's Printers, with the values the manager keeps.
constexpr const char16_t* kServedDriverKey = kM640xe.statusKey;
constexpr const char16_t* kManagerFile = u"C:\\Windows\\System32\\stwatch.DLL";
// The language monitor's settings, and the status-monitor application's
// key with the read communities it keeps (slot 0 as the one selected).
constexpr const char16_t* kMonitorsKey = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";
constexpr const char16_t* kCommunityKey = u"SOFTWARE\\Vorn\\Status Monitor";
constexpr const char16_t* kCommunitySlot = u"IvdubfvIM";
constexpr BYTE kCommunitySelection[] = {'I', 'v', 'd', 'u', 'b', 'f', 'v', 'I', 'M'};
// How long the command waits at most for news of the spooler while the job
// goes (the port's thread ends its document meanwhile), and once the
// printer has it while nothing runs out (platform clock, milliseconds):
// the monitor tells the job's record at every look, and the command wakes
// for that.
constexpr DWORD kWatchStep = 500;
constexpr DWORD kWaitStep = 60000;
// A job delivered to a printer that follows it and did not report it printed.
constexpr char kUnconfirmedLine[] =
    ": the job was delivered, but the printer did not report it printed (whether it printed is "
    "not known); ";

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A failed step of the set-up, with why in words a user can act on: what
// the system refused of a file of the root during `step`; a limit of the
// process or a condition of its disks, whatever step met it; else what the
// error means.
std::string WindowsError(const std::string& what, DWORD error, const RootStep& step) {
  if (step.Refusal()) return step.Line(what, error);
  if (error != ERROR_DISK_FULL && error != ERROR_HANDLE_DISK_FULL) {
    if (std::string cause = pp_WindowsCause(error); !cause.empty()) return what + ": " + cause;
  }
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return what + ": the disk of the system root is full";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_MOD_NOT_FOUND:
      return what + ": a file of the installed printer is missing (the next print installs it "
                    "again)";
    default:
      return pp_WindowsErrorLine(what, error);
  }
}

// The Standard TCP/IP port of a printer's host and port number, and the
// printer of that port with the driver of `base`.
std::u16string PortName(const std::string& host, std::uint16_t number) {
  return u"IP_" + Wide(host) + u"_" + Wide(std::to_string(number));
}
std::u16string PrinterOfPort(const std::u16string& base, const std::u16string& port) {
  return base + u" on " + port;
}

// How the printers of ports are told from others.
constexpr const char16_t* kPortPrinterComment = u"Installed by pdfprint for its port";

std::u16string BaseName(const WCHAR* path) {
  if (path == nullptr) return {};
  const std::u16string text = path;
  return text.substr(text.find_last_of(u'\\') + 1);
}

// The printer of the port: a printer of its own on that port, with the
// installed printer's driver and monitor. Commands that print to other
// ports on the same system root at the same time have printers of their
// own, so nobody moves the printer another command's job goes through.
std::string PortPrinter(const std::u16string& base, const std::u16string& port,
                        std::u16string& name) {
  const RootStep step;
  name = PrinterOfPort(base, port);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(base.c_str(), &printer, nullptr))
    return WindowsError("the printer cannot be opened", GetLastError(), step);
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  DWORD driver_needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &driver_needed);
  std::vector<BYTE> driver(driver_needed);
  const bool read =
      needed != 0 && GetPrinterW(printer, 2, info.data(), needed, &needed) && driver_needed != 0 &&
      GetPrinterDriverW(printer, nullptr, 3, driver.data(), driver_needed, &driver_needed);
  const DWORD read_error = GetLastError();
  ClosePrinter(printer);
  if (!read) return WindowsError("the printer cannot be read", read_error, step);
  const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(driver.data());
  ctl::PrinterSetup setup;
  setup.name = name;
  setup.port = port;
  setup.driver_name = d->pName != nullptr ? d->pName : u"";
  setup.monitor_name = d->pMonitorName != nullptr ? d->pMonitorName : u"";
  setup.attributes = p->Attributes;
  // The driver's files are in place already: named, not copied again.
  setup.driver.name = BaseName(d->pDriverPath);
  setup.config.name = BaseName(d->pConfigFile);
  setup.data.name = BaseName(d->pDataFile);
  setup.help.name = BaseName(d->pHelpFile);
  for (const WCHAR* file = d->pDependentFiles; file != nullptr && *file != 0;
       file += std::char_traits<char16_t>::length(file) + 1)
    setup.dependent.push_back({{}, {}, BaseName(file)});
  setup.comment = kPortPrinterComment;

  // Already there, on this port, with this driver: kept as it is.
  if (OpenPrinterW(name.c_str(), &printer, nullptr)) {
    needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> own(needed);
    bool same = needed != 0 && GetPrinterW(printer, 2, own.data(), needed, &needed);
    if (same) {
      const auto* o = reinterpret_cast<const PRINTER_INFO_2W*>(own.data());
      same = o->pPortName != nullptr && o->pPortName == port && o->pDriverName != nullptr &&
             o->pDriverName == setup.driver_name;
    }
    ClosePrinter(printer);
    if (same) return {};
  }
  if (const DWORD error = ctl::InstallPrinter(setup); error != ERROR_SUCCESS)
    return WindowsError("the printer of the port cannot be installed", error, step);
  return {};
}

// The UDP port of the printers' SNMP agents, as the language monitor reads
// it from its settings.
WORD MonitorAgentPort() {
  WORD port = LM_SNMP_PORT;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(kMonitorsKey) + kMonitorName).c_str(), 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return port;
  DWORD value = 0, size = sizeof value, type = 0;
  if (RegQueryValueExW(key, u"SnmpAgentPort", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                       &size) == ERROR_SUCCESS &&
      type == REG_DWORD && value >= 1 && value <= 0xFFFF)
    port = static_cast<WORD>(value);
  RegCloseKey(key);
  return port;
}

// Keeps the printer's read community as the status-monitor application
// keeps it: scrambled with the community key, in slot 0, selected.
std::string KeepCommunity(const std::string& community) {
  const RootStep step;
  const LmSnmpSettings settings = LmSnmpCurrentSettings();
  std::vector<BYTE> stored;
  for (size_t i = 0; i < community.size() && i < LM_SNMP_COMMUNITY_SIZE - 1; ++i)
    stored.push_back(static_cast<BYTE>(static_cast<BYTE>(community[i]) +
                                       static_cast<BYTE>(settings.community_key[i])));
  HKEY key = nullptr;
  LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kCommunityKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExW(key, u"SelectCN", 0, REG_BINARY, kCommunitySelection,
                            sizeof kCommunitySelection);
    if (status == ERROR_SUCCESS)
      status = RegSetValueExW(key, kCommunitySlot, 0, REG_BINARY, stored.data(),
                              static_cast<DWORD>(stored.size()));
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS)
    return WindowsError("the SNMP community cannot be kept", static_cast<DWORD>(status), step);
  return {};
}

// How the command asks a printer the first time: a few sends a second
// apart, as SNMP clients ask, so that one lost or late datagram does not
// decide that the printer has no SNMP (a printer without an agent costs a
// second more than one send with the monitor's wait would).
constexpr DWORD kFirstQuerySends = 3;
constexpr DWORD kFirstQueryWait = 1000;

// Whether the printer answers the device query the language monitor
// follows it by, over SNMP with the communities kept; its device ID then.
bool AnswersDeviceQuery(const std::string& host, std::string& deviceId) {
  LmSnmpSettings settings = LmSnmpCurrentSettings();
  settings.agent_port = MonitorAgentPort();
  settings.sends = kFirstQuerySends;
  settings.reply_timeout = kFirstQueryWait;
  LmSnmpSetSettings(&settings);
  char id[2048] = {};
  if (LmSnmpGetDeviceId(host.c_str(), id, sizeof id) == 0 || id[0] == 0) return false;
  deviceId.assign(id, strnlen(id, sizeof id));
  return true;
}

// Whether a device ID names the model of the drivers (the language monitor
// frames and follows only its jobs).
bool OwnModel(const std::string& deviceId) {
  const std::string model = kM640xe.product;
  return deviceId.find("MDL:" + model) != std::string::npos ||
         deviceId.find("MODEL:" + model) != std::string::npos;
}

// The read community the monitor's device query goes with first: the one
// kept and selected on the system root, else the monitor's own.
std::string SelectedCommunity() {
  const auto session = std::make_unique<LmSnmpSession>();
  LmSnmpOpenSession(session.get());
  const LmSnmpCommunitySlot& slot = session->slots[0];
  std::string community(slot.community, strnlen(slot.community, sizeof slot.community));
  LmSnmpCloseSession(session.get());
  return community;
}

// The language monitor's frame: its job identifier line in place of the
// job's leading UEL. A job that went with it is followed by its row in the
// printer's job table.
constexpr char kFrame[] = "\x1B%-12345X@PJL SET JOBATTR=\"@JCID=";

// What an interruption says once the job is delivered: made before the
// job goes, so that the signal's handler only writes it; whether the job
// is delivered (the port says so the moment its printer has it whole); and
// whether the line was said.
char g_delivered_line[512];
std::atomic<size_t> g_delivered_length{0};
std::atomic<int> g_delivered_fd{STDERR_FILENO};
std::atomic<bool> g_delivered{false};
std::atomic<bool> g_delivered_said{false};

// Ends the connection of the job going out with a reset when the command
// is interrupted, so that the printer does not print a job cut short as a
// whole one. A job the printer has whole is delivered, whether or not the
// port has noticed yet (its last acknowledgement may have come an instant
// before): nothing is cut, the command says that the printer may still
// print it, and the watch is told that the print was interrupted, not
// failed. Then it ends as the signal would have.
void AbortAndEnd(int signal) {
  const bool whole = ctl::AbortPortConnections();
  // Said once, whichever of the signals (a Ctrl-C, and the end of the
  // watch that it ends too) comes first.
  const size_t length = g_delivered_length.load();
  if ((whole || g_delivered.load()) && length != 0 && !g_delivered_said.exchange(true)) {
    (void)!::write(g_delivered_fd.load(), g_delivered_line, length);
    pp_BudgetDelivered();
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// While a job goes out and the command waits for it: interruptions, and
// the end of the command that watches this one (pp_budget.h), end it as
// AbortAndEnd says, with `line` once the job is delivered (on `fd`). An
// interruption the command's caller had ignored stays ignored (a command
// started in the background, or under nohup).
class InterruptionsAbort {
 public:
  InterruptionsAbort(const std::string& line, int fd) {
    const size_t length = std::min(line.size(), sizeof g_delivered_line);
    std::memcpy(g_delivered_line, line.data(), length);
    g_delivered_fd = fd;
    g_delivered = false;
    g_delivered_said = false;
    g_delivered_length = length;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      saved_[i] = std::signal(kSignals[i], AbortAndEnd);
      if (saved_[i] == SIG_IGN) std::signal(kSignals[i], SIG_IGN);
    }
    ::prctl(PR_GET_PDEATHSIG, &death_signal_);
    if (death_signal_ != 0) ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  }
  ~InterruptionsAbort() {
    g_delivered_length = 0;
    if (death_signal_ != 0) ::prctl(PR_SET_PDEATHSIG, death_signal_);
    for (size_t i = 0; i < std::size(kSignals); ++i) std::signal(kSignals[i], saved_[i]);
  }
  InterruptionsAbort(const InterruptionsAbort&) = delete;
  InterruptionsAbort& operator=(const InterruptionsAbort&) = delete;

  // The port's printer has the job whole (on the port's thread).
  static void Delivered() { g_delivered = true; }

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  void (*saved_[std::size(kSignals)])(int) = {};
  int death_signal_ = 0;
};

// Port states as the spooler names them; 0 is no state at all (nothing
// reported, or nothing to report).
constexpr DWORD kPaperOut = 3;
constexpr DWORD kWarmingUp = 11;
// The bit of the third status word of a printing printer, and of a ready
// one; the mark in the second of a printer that does not answer.
constexpr DWORD kPrintingBit = 0x10;
constexpr DWORD kReadyBit = 0x1;
constexpr DWORD kNoAnswerBit = 0x100;
std::string PortStatusText(DWORD status) {
  static constexpr const char* kTexts[] = {"",
                                           "Offline",
                                           "Paper jam",
                                           "Paper out",
                                           "Output bin full",
                                           "Paper problem",
                                           "No toner",
                                           "Door open",
                                           "Needs attention",
                                           "Out of memory",
                                           "Toner low",
                                           "Warming up",
                                           "Power save"};
  return status < std::size(kTexts) ? kTexts[status] : "state " + std::to_string(status);
}

// The status manager of the status-monitor application, as its set-up
// leaves it beside the driver: its library in the system folder, the
// driver listed as served, and the printer's manager values naming the
// port. The language monitor binds the printer to it and publishes the
// printer's status there; the command reads it back.
class StatusManager {
 public:
  using SetValue = void (*)(LPCWSTR, LPCSTR, const BYTE*, DWORD);
  using GetValue = LONG (*)(LPCWSTR, LPCSTR, BYTE*, DWORD);

  explicit StatusManager(std::u16string printer) : printer_(std::move(printer)) {}
  ~StatusManager() {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  std::string Install(const std::u16string& port) {
    const RootStep step;
    // A manager already there and in use (loaded by this process) stays.
    if (ctl::InstallModule("stwatch", u"C:\\Windows\\System32", u"stwatch.DLL").empty() &&
        GetFileAttributesW(kManagerFile) == INVALID_FILE_ATTRIBUTES)
      return WindowsError("the status manager cannot be installed", GetLastError(), step);
    HKEY key = nullptr;
    const LONG status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServedDriverKey, 0, nullptr, 0,
                                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
      return WindowsError("the status manager cannot be set up", static_cast<DWORD>(status), step);
    RegCloseKey(key);
    module_ = LoadLibraryW(kManagerFile);
    if (module_ != nullptr) {
      set_ = reinterpret_cast<SetValue>(
          reinterpret_cast<void*>(GetProcAddress(module_, "stwatch_SetValue")));
      get_ = reinterpret_cast<GetValue>(
          reinterpret_cast<void*>(GetProcAddress(module_, "stwatch_GetValue")));
    }
    if (set_ == nullptr || get_ == nullptr)
      return WindowsError("the status manager cannot be loaded", GetLastError(), step);
    // "Port": a count and the port names, 128 characters each.
    std::vector<BYTE> ports(4 + 256 * 2, 0);
    const DWORD count = 1;
    std::memcpy(ports.data(), &count, 4);
    std::memcpy(ports.data() + 4, port.data(), std::min<size_t>(port.size(), 127) * 2);
    set_(printer_.c_str(), "Port", ports.data(), static_cast<DWORD>(ports.size()));
    const DWORD zero = 0;
    set_(printer_.c_str(), "TerminateManager", reinterpret_cast<const BYTE*>(&zero), 4);
    set_(printer_.c_str(), "JobStatus", reinterpret_cast<const BYTE*>(&zero), 4);
    const std::u16string& name = printer_;
    set_(printer_.c_str(), "PrinterName", reinterpret_cast<const BYTE*>(name.c_str()),
         static_cast<DWORD>((name.size() + 1) * 2));
    return {};
  }

  // The printer's state as the monitor published it: its three status
  // words (all 0 when it published none).
  std::array<DWORD, 3> Words() const {
    std::array<DWORD, 3> words{};
    BYTE item[12] = {};
    if (get_ != nullptr && get_(printer_.c_str(), "PrinterStatus", item, sizeof item) == 12)
      std::memcpy(words.data(), item, sizeof item);
    return words;
  }

  // Whether the printer reports a state that holds the job: anything but
  // idle (ready, toner low, power save) or nothing (no answer, no status
  // block or an unknown state, another model: only the marks of the port's
  // side and of the answer in the second word). Processing shares its bit
  // with the monitor's own mark of a job it sends, which the printer's
  // next status replaces: that holds the job a look at most.
  bool HoldsJob() const {
    constexpr DWORD kIdleBits = 0x1 | 0x2 | 0x40;  // ready, toner low, power save
    constexpr DWORD kPortBits = 0x1F00;            // no answer, neutral, port open or closed
    const std::array<DWORD, 3> words = Words();
    return words[0] != 0 || (words[1] & ~kPortBits) != 0 || (words[2] & ~kIdleBits) != 0;
  }

  // The printer's display text as it last reported it; empty when it
  // reported none.
  std::string Display() const {
    BYTE item[132] = {};
    if (get_ == nullptr || get_(printer_.c_str(), "PrinterDisplay", item, sizeof item) < 4)
      return {};
    std::string text;
    for (size_t at = 4; at + 1 < sizeof item; at += 2) {
      const char16_t c = static_cast<char16_t>(item[at] | (item[at + 1] << 8));
      if (c == 0) break;
      text.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  // What the printer reported since the last look, oldest first: its state
  // as the monitor gave it to the spooler for the port (a network
  // printer's status block read over SNMP comes this way), else, while
  // the port has no state, a new display text of its own. Nothing is said
  // that the printer did not report.
  std::vector<std::string> News(const std::u16string& port) {
    std::vector<std::string> news;
    // Only the calls since the last look are copied: a night's wait makes
    // thousands.
    const std::vector<ctl::PortStatusCall> calls = ctl::PortStatusCalls(seen_calls_);
    for (const ctl::PortStatusCall& call : calls) {
      if (call.port != port) continue;
      last_status_ = call.status;
      Note(StatusText(last_status_), news);
    }
    seen_calls_ += calls.size();
    const std::array<DWORD, 3> words = Words();
    if ((words[1] & kNoAnswerBit) == 0 && (words[2] & kReadyBit) != 0) ready_ = true;
    // The tray of a paper out may be published after the state itself.
    if (last_status_ != 0) {
      Note(StatusText(last_status_), news);
    } else {
      Note(Display(), news);
    }
    return news;
  }

  // The last thing the printer reported, for an error line: its last state
  // shown, or that it was ready (which shows nothing).
  std::string Last() const {
    if (!last_.empty()) return "it last reported \"" + last_ + "\"";
    return ready_ ? "it last reported itself ready" : "it reported nothing";
  }
  bool Reported() const { return !last_.empty(); }

  // The four toner levels the printer reported ("100 %", "?" when it knows
  // none); empty when it reported none.
  std::string Toner() const {
    BYTE levels[4] = {};
    if (get_ == nullptr || get_(printer_.c_str(), "TonerRemain", levels, sizeof levels) != 4)
      return {};
    if (std::memcmp(levels, "\xFF\xFF\xFF\xFF", 4) == 0) return {};
    std::string text = "toner";
    for (size_t k = 0; k < 4; ++k) {
      text += k == 0 ? " " : ", ";
      text += levels[k] <= 100 ? std::to_string(levels[k]) + " %" : std::string("?");
    }
    return text;
  }

 private:
  // A port state as the spooler names it; paper out with the tray the
  // printer feeds from (the first word of "ErrNoPaper2"). The monitor gives
  // a printing printer's port the state the spooler calls warming up.
  std::string StatusText(DWORD status) const {
    if (status == kWarmingUp && (Words()[2] & kPrintingBit) != 0) return "Printing";
    std::string text = PortStatusText(status);
    BYTE feeder[8] = {};
    if (status == kPaperOut && get_ != nullptr &&
        get_(printer_.c_str(), "ErrNoPaper2", feeder, sizeof feeder) == 8) {
      const unsigned tray = feeder[0] | (feeder[1] << 8);
      if (tray >= 1 && tray <= 4) text += " in Tray " + std::to_string(tray);
    }
    return text;
  }

  void Note(const std::string& text, std::vector<std::string>& news) {
    if (text.empty() || text == last_) return;
    news.push_back(text);
    last_ = text;
  }

  std::u16string printer_;
  HMODULE module_ = nullptr;
  SetValue set_ = nullptr;
  GetValue get_ = nullptr;
  size_t seen_calls_ = 0;
  DWORD last_status_ = 0;
  std::string last_;
  bool ready_ = false;  // the printer answered, ready, at some look
};

// Spools the job for the printer; its id, or 0 with the error (the job's
// files are gone then).
DWORD SpoolJob(const std::u16string& printerName, const std::vector<std::uint8_t>& bytes,
               const std::u16string& documentName, std::string& error) {
  const RootStep step;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName.c_str(), &printer, nullptr)) {
    error = WindowsError("the printer cannot be opened", GetLastError(), step);
    return 0;
  }
  std::u16string name = documentName;
  std::u16string raw = u"RAW";
  DOC_INFO_1W doc{name.data(), nullptr, raw.data()};
  const DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  DWORD written = 0;
  const bool spooled = job != 0 &&
                       WritePrinter(printer, const_cast<std::uint8_t*>(bytes.data()),
                                    static_cast<DWORD>(bytes.size()), &written) &&
                       written == bytes.size() && EndDocPrinter(printer);
  const DWORD spool_error = GetLastError();
  if (!spooled && job != 0) AbortPrinter(printer);
  ClosePrinter(printer);
  if (spooled) return job;
  if (job != 0) ctl::RemoveSpooledJob(job);
  error = WindowsError("the job cannot be spooled", spool_error, step);
  return 0;
}

// The host's first IPv4 address, as text; or the line saying why there is
// none.
std::string IPv4Address(const std::string& host, std::string& ip) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool named = ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    if (named) {
      ip = text;
      return {};
    }
  }
  hints.ai_family = AF_INET6;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
    ::freeaddrinfo(found);
    return "the printer's host name has only IPv6 addresses, which --port does not take";
  }
  return "the printer's host name is not known";
}

// A job as the spooler holds it: its status, and the text the language
// monitor gave it of what the printer says ("held at the printer",
// "canceled at the printer"), empty when none. Its own record alone is
// read. A job the spooler no longer has is deleted.
struct JobRecord {
  DWORD status = JOB_STATUS_DELETED;
  std::string text;
  DWORD reports = 0;  // the monitor's reports of it
};
JobRecord ReadJob(DWORD job) {
  JobRecord record;
  ctl::SpooledJob found;
  if (!ctl::FindSpooledJob(job, found)) return record;
  record.status = found.status;
  record.reports = found.reports;
  for (const char16_t c : found.status_text)
    record.text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return record;
}

// What the monitor says of a job while its printer's agent is silent.
constexpr char kSilentText[] = "the printer does not answer";

// What the printer's record last showed of a delivered job it did not
// report printed, for the line that gives it up: its row's state, its row
// gone or never listed (`looks` answered), its agent silent.
std::string JobShown(const JobRecord& record, size_t looks) {
  constexpr std::string_view kAtPrinter = " at the printer";
  const std::string_view text = record.text;
  if (text == "no longer listed by the printer") return "; its job table no longer listed the job";
  if (text == kSilentText) return "; its agent stopped answering";
  if (text.ends_with(kAtPrinter)) {
    std::string state(text.substr(0, text.size() - kAtPrinter.size()));
    if (state.starts_with("state ")) state = "in " + state;
    return "; its job table still showed the job " + state;
  }
  if (text.empty() && looks != 0) return "; its job table did not list the job";
  return {};
}

}  // namespace

bool PortAnswer::OwnModel() const { return answered && ::OwnModel(deviceId); }

std::string pp_AskPortPrinter(const std::string& address, const std::string& community,
                              PortAnswer& answer) {
  answer = {};
  std::string host;
  std::uint16_t number = 0;
  if (!pp_ParsePort(address, host, number)) return "bad printer address '" + address + "'";
  if (std::string error = IPv4Address(host, answer.ip); !error.empty())
    return address + ": " + error;
  if (!community.empty()) {
    if (std::string error = KeepCommunity(community); !error.empty()) return error;
  }
  answer.asked = true;
  answer.answered = AnswersDeviceQuery(answer.ip, answer.deviceId);
  answer.agentPort = MonitorAgentPort();
  answer.community = community.empty() ? SelectedCommunity() : community;
  return {};
}

std::string pp_CheckPortOptions(const PrintOptions& options) {
  if (!options.port.empty() && !options.output.empty())
    return "-o names a job file and --port a printer to send the job to: give one of them";
  if (options.port.empty() && options.portTimeout != 0)
    return "--port-timeout is the time-out of a printer's port: give it with --port";
  if (options.port.empty() && !options.snmpCommunity.empty())
    return "--snmp-community is the read community of the printer at --port: give it with --port";
  return {};
}

bool pp_ParsePort(const std::string& text, std::string& host, std::uint16_t& port) {
  const size_t colon = text.rfind(':');
  host = text.substr(0, colon);
  port = kRawPrinterPort;
  if (host.empty() || host.find_first_of(" \t:/") != std::string::npos) return false;
  if (colon == std::string::npos) return true;
  const std::string number = text.substr(colon + 1);
  unsigned value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size() || value < 1 || value > 65535)
    return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

std::string pp_KeptSettingOf(const std::u16string& key, const std::u16string& name) {
  // The community's slot and its selection, whichever of the key's name
  // or the value's still read.
  const auto same = [](std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
             return (x < 0x80 ? std::tolower(x) : x) == (y < 0x80 ? std::tolower(y) : y);
           });
  };
  if (same(key, kCommunityKey) || same(name, kCommunitySlot) || same(name, u"SelectCN"))
    return "the SNMP community kept with --snmp-community";
  return {};
}

std::u16string pp_PortPrinterName(const std::u16string& printer, const std::string& address) {
  std::string host;
  std::uint16_t number = 0;
  if (!pp_ParsePort(address, host, number)) return {};
  return PrinterOfPort(printer, PortName(host, number));
}

void pp_RemovePortPrinters() {
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 ||
      !EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count))
    return;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  std::vector<std::u16string> names;
  for (DWORD i = 0; i < count; ++i) {
    if (printers[i].pComment != nullptr &&
        printers[i].pComment == std::u16string_view(kPortPrinterComment) &&
        printers[i].pPrinterName != nullptr)
      names.emplace_back(printers[i].pPrinterName);
  }
  for (const std::u16string& name : names) ctl::RemovePrinter(name);
}

PortResult pp_SendToPort(const std::string& address, const std::vector<std::uint8_t>& bytes,
                         const std::u16string& documentName, const PortWatch& watch) {
  std::string host;
  std::uint16_t number = 0;
  if (!pp_ParsePort(address, host, number)) return {"bad printer address '" + address + "'"};
  const DWORD timeout = watch.timeoutSeconds * 1000;
  // One address serves the SNMP query and the job alike: the host's first
  // IPv4 address (IPv6 is not taken).
  const bool asked = watch.answer != nullptr && watch.answer->asked;
  std::string ip = asked ? watch.answer->ip : std::string();
  if (!asked) {
    if (std::string error = IPv4Address(host, ip); !error.empty()) return {address + ": " + error};
  }
  // A Standard TCP/IP port of the address, served by the platform's port
  // monitor: a printer that takes nothing of the job, or of its end, for
  // the time-out while it reports idle or nothing fails the write or the
  // end of the job; one that reports a state that holds the job (printing
  // another host's, out of paper) is waited for. What it reports is what
  // the command last read of it.
  const auto holds = std::make_shared<std::atomic<bool>>(false);
  const std::u16string port = PortName(host, number);
  ctl::AddPort({.name = port,
                .tcp_port = number,
                .host = ip,
                .write_timeout = timeout,
                .end_timeout = timeout,
                .holds_job = [holds] { return holds->load(); },
                .delivered = [] { InterruptionsAbort::Delivered(); }});
  std::u16string printer;
  if (std::string error =
          PortPrinter(watch.printer.empty() ? kPrinterName : watch.printer, port, printer);
      !error.empty())
    return {error};
  HANDLE opened = nullptr;
  std::u16string monitor;
  if (OpenPrinterW(printer.c_str(), &opened, nullptr)) {
    DWORD needed = 0;
    GetPrinterDriverW(opened, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> driver(needed);
    if (needed != 0 && GetPrinterDriverW(opened, nullptr, 3, driver.data(), needed, &needed)) {
      const auto* d = reinterpret_cast<const DRIVER_INFO_3W*>(driver.data());
      if (d->pMonitorName != nullptr) monitor = d->pMonitorName;
    }
    ClosePrinter(opened);
  }
  // The printer's status is followed when its driver has the language
  // monitor and the printer answers the monitor's device query over SNMP:
  // then it is bound to the status manager. Any other printer gets its job
  // through the monitor all the same, without status.
  StatusManager manager(printer);
  std::string no_status;
  // The printer answered the command's query: its device ID.
  bool answered = false;
  std::string device_id;
  if (!monitor.empty()) {
    // A monitor in use by this process (an earlier print of it) stays.
    const RootStep step;
    if (const DWORD error = ctl::InstallLanguageMonitor(kMonitorName, "jobmon");
        error != 0 && error != ERROR_SHARING_VIOLATION)
      return {WindowsError("the language monitor cannot be installed", error, step)};
    if (asked) {
      answered = watch.answer->answered;
      device_id = watch.answer->deviceId;
    } else {
      if (!watch.community.empty()) {
        if (std::string error = KeepCommunity(watch.community); !error.empty()) return {error};
      }
      answered = AnswersDeviceQuery(ip, device_id);
    }
    if (answered) {
      if (std::string error = manager.Install(port); !error.empty()) return {error};
    } else {
      // The community is a password of sorts: named by where it comes from.
      no_status =
          "no status: the printer does not answer SNMP with the read community kept "
          "(--snmp-community names the printer's)";
    }
  }
  auto last = [&] { return no_status.empty() ? manager.Last() : no_status; };
  // Said once the job has gone out (a printer switched off or out of reach
  // has no SNMP to speak of), in the past tense.
  bool no_status_said = false;
  auto say_no_status = [&] {
    if (no_status.empty() || no_status_said) return;
    no_status_said = true;
    if (watch.status) watch.status("printer: " + no_status + " (the job went without)");
  };

  std::string error;
  const DWORD job = SpoolJob(printer, bytes, documentName, error);
  if (job == 0) return {error};

  // The spooler's port thread sends the job; meanwhile the command shows
  // what the printer reports, and after it follows the job until the
  // printer's record of it ends it (docs/printing.md).
  // Calls of other ports, and of earlier prints, are not this job's news.
  if (no_status.empty()) manager.News(u"");
  auto show = [&] {
    if (!no_status.empty()) return;
    holds->store(manager.HoldsJob());
    for (const std::string& news : manager.News(port))
      if (watch.status) watch.status("printer: " + news);
  };
  const InterruptionsAbort interruptions(
      "pdfprint: " + address +
          ": the job was delivered; the printer may still print it (interrupted)\n",
      watch.interruptionFd);
  auto sending = std::async(std::launch::async, [job] { return ctl::DespoolJob(job); });
  bool delivered = false;
  bool unconfirmed = false;
  // Since when the printer has reported idle or nothing and said nothing
  // new of the job, and what its record said then; the looks the monitor
  // answered since the job was delivered, counted by its reports of the
  // job (those it made while the agent was silent aside).
  ULONGLONG quiet_since = 0;
  std::string told;
  DWORD reports = 0;
  size_t looks = 0;
  bool waiting = false;
  constexpr DWORD kEnded = JOB_STATUS_COMPLETE | JOB_STATUS_ERROR | JOB_STATUS_DELETED;
  unsigned long long news = ctl::SpoolerNews();
  for (;;) {
    // Until the spooler is told something (a state of the printer, the
    // job's record, the port thread's end of the job) or, once the job is
    // delivered, its time-out runs out.
    DWORD wait = kWatchStep;
    if (delivered) {
      const ULONGLONG now = GetTickCount64();
      const ULONGLONG until = quiet_since + timeout;
      wait = waiting || now >= until ? kWaitStep : static_cast<DWORD>(until - now);
    }
    news = ctl::AwaitSpoolerNews(news, wait);
    show();
    if (!delivered) {
      if (sending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // The job has ended while the port thread still ends its document:
        // it is waited for, not asked after in a loop.
        if ((ReadJob(job).status & kEnded) != 0) sending.wait_for(std::chrono::milliseconds(20));
        continue;
      }
      const ctl::DespoolResult sent = sending.get();
      if (!sent.reached) {
        error = address + ": " + sent.failure;
        break;
      }
      if (!sent.sent) {
        error = address + ": " + sent.failure + "; " + last();
        break;
      }
      // Delivered: whether the monitor's frame went with it, and so
      // whether the job is followed, is what the port took.
      if (no_status.empty() && answered &&
          ctl::PortBytes(port, sizeof kFrame - 1).compare(kFrame) != 0) {
        no_status = OwnModel(device_id)
                        ? "no status: the printer stopped answering SNMP"
                        : "no status: the printer is another model than this driver's";
      }
      say_no_status();
      delivered = true;
      quiet_since = GetTickCount64();
    }
    const JobRecord record = ReadJob(job);
    if ((record.status & JOB_STATUS_COMPLETE) != 0) {
      // Printed; or delivered to a printer whose job table cannot be read.
      if (record.text == "the printer's job table cannot be read") {
        no_status = "no status: " + record.text;
        if (watch.status) watch.status("printer: " + no_status + " (the job was delivered)");
      }
      break;
    }
    if ((record.status & (JOB_STATUS_ERROR | JOB_STATUS_DELETED)) != 0) {
      if (record.text == "canceled at the printer") {
        error = address + ": the job was canceled at the printer; " + last();
      } else if (record.text == "aborted by the printer") {
        error = address + ": the printer aborted the job; " + last();
      } else {
        // Its record gone: what became of it at the printer is not known.
        error = address + kUnconfirmedLine + last();
        unconfirmed = true;
      }
      break;
    }
    const bool silent = record.text == kSilentText;
    if (record.reports > reports) {
      if (!silent) looks += record.reports - reports;
      reports = record.reports;
    }
    // The job waits while the printer reports a state that holds it, or
    // its row shows it held or stopped (the job waits for someone at the
    // printer); anything new of the job starts the time-out again.
    const ULONGLONG now = GetTickCount64();
    waiting = holds->load() || (record.status & JOB_STATUS_USER_INTERVENTION) != 0;
    if (record.text != told) {
      told = record.text;
      quiet_since = now;
      if ((record.status & JOB_STATUS_USER_INTERVENTION) != 0 && watch.status)
        watch.status("printer: job " + record.text);
    }
    if (waiting) quiet_since = now;
    // Not reported: the time-out run out, with two answered looks since
    // the job was delivered, or the agent silent throughout.
    if (now - quiet_since >= timeout && (looks >= 2 || silent)) {
      error = address + kUnconfirmedLine + last() + JobShown(record, looks);
      unconfirmed = true;
      break;
    }
  }
  if (sending.valid()) sending.wait();
  if (!error.empty()) {
    // Given up: the language monitor is not to follow it, nor to hold the
    // port open for the printer's report of it.
    HANDLE handle = nullptr;
    if (OpenPrinterW(printer.c_str(), &handle, nullptr)) {
      SetJobW(handle, job, 0, nullptr, JOB_CONTROL_DELETE);
      ClosePrinter(handle);
    }
  }
  if (error.empty() && watch.status && no_status.empty()) {
    if (const std::string toner = manager.Toner(); !toner.empty())
      watch.status("printer: " + toner);
  }
  ctl::ShutdownSpoolerPorts();
  // The spooler keeps no job once the printer has it, nor one it gave up.
  ctl::RemoveSpooledJob(job);
  return {error, unconfirmed};
}
