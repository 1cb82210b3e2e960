#include "pp_port.h"

#include "pp_printer.h"

#include <platform/control.h>
#include <platform/control/portmon.h>
#include <platform/win32.h>

#include <charconv>

namespace {

// The language monitor of the model's drivers, as their driver names it.
constexpr const char16_t* kMonitorName =
    u"Status Monitor Language Monitor for Vorn Color Laser M640xe";
// How long the command waits for the printer to take the job (platform
// clock, milliseconds), beyond the port's own time-outs.
constexpr DWORD kJobWait = 600000;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string WindowsError(const std::string& what, DWORD error) {
  return what + " (Windows error " + std::to_string(error) + ")";
}

// The installed printer, moved to the port: its port name, the monitor
// that frames its jobs.
std::string BindPrinterToPort(const std::u16string& port) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(kPrinterName, &printer, &access))
    return WindowsError("the printer cannot be opened", GetLastError());
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  std::string error;
  if (needed == 0 || !GetPrinterW(printer, 2, info.data(), needed, &needed)) {
    error = WindowsError("the printer cannot be read", GetLastError());
  } else {
    auto* p = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    std::u16string name = port;
    p->pPortName = name.data();
    if (!SetPrinterW(printer, 2, info.data(), 0))
      error = WindowsError("the printer cannot be moved to the port", GetLastError());
  }
  ClosePrinter(printer);
  return error;
}

}  // namespace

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

std::string pp_SendToPort(const std::string& address, const std::vector<std::uint8_t>& bytes,
                          const std::u16string& documentName) {
  std::string host;
  std::uint16_t number = 0;
  if (!pp_ParsePort(address, host, number)) return "bad printer address '" + address + "'";
  // A Standard TCP/IP port of the address, served by the platform's port
  // monitor, and the monitor the printer's driver names.
  const std::u16string port = u"IP_" + Wide(host) + u"_" + Wide(std::to_string(number));
  ctl::AddPort({.name = port, .tcp_port = number, .host = host});
  if (const DWORD error = ctl::InstallLanguageMonitor(kMonitorName, "jobmon"); error != 0)
    return WindowsError("the language monitor cannot be installed", error);
  if (std::string error = BindPrinterToPort(port); !error.empty()) return error;

  HANDLE printer = nullptr;
  if (!OpenPrinterW(kPrinterName, &printer, nullptr))
    return WindowsError("the printer cannot be opened", GetLastError());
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
  ClosePrinter(printer);
  if (!spooled) return WindowsError("the job cannot be spooled", spool_error);

  ctl::DespoolResult sent = ctl::DespoolJob(job);
  std::string error;
  if (!sent.sent) {
    error = address + ": " + sent.failure;
  } else {
    const DWORD status = ctl::AwaitJobEnd(job, kJobWait);
    if ((status & JOB_STATUS_COMPLETE) == 0)
      error = address + ": the printer did not report the job printed";
  }
  ctl::ShutdownSpoolerPorts();
  return error;
}
