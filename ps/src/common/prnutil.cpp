// Printer and port utilities.
#include "prnutil.h"

#include "ps_core.h"

#include <cstring>

namespace {

// Reads spooler records through one helper that asks for the size and then fetches, sorts port
// names into local and network ones, and finds the next occurrence of a time of day. Port names
// are tested on an upper-cased copy, so the prefix comparisons can be case-sensitive.
// UpdatePortProtocol asks CheckLastPort first, which remembers the port in printer data, so
// "Protocol" is written only after the port has changed.
constexpr int kPortChars = 260;

bool StartsWith(LPCWSTR text, LPCWSTR prefix) {
  return wcsncmp(text, prefix, wcslen(prefix)) == 0;
}

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// On the upper-cased name.
bool IsLocalPortName(LPCWSTR port) {
  if (StartsWith(port, u"FILE:") || IsNumberedPortName(port, u"COM") ||
      IsNumberedPortName(port, u"LPT") || StartsWith(port, u"QVUSB") ||
      (port[0] == u'\\' && port[1] == u'\\')) {
    return true;
  }
  // Exactly three digits must follow: "USB001" and "USB001,x" are local, "USB0012" is not. The
  // digit tests stop at the terminator, so a short name is not read past its end.
  if (StartsWith(port, u"USB") && IsDigit(port[3]) && IsDigit(port[4]) && IsDigit(port[5])) {
    return port[6] == u',' || port[6] == 0;
  }
  return false;
}

// Copies at most the work buffer's length, upper-cased, with a ":" appended
// when it does not end in one.
void WithColon(LPCWSTR text, WCHAR (&out)[kPortChars + 2]) {
  // The copy holds at most 259 characters, so the colon lands at index 259 at the latest, and this
  // zero fill supplies the terminator after it.
  std::memset(out, 0, sizeof(out));
  lstrcpynW(out, text, kPortChars);
  const size_t length = wcslen(out);
  if (length == 0 || out[length - 1] != u':') {
    out[length] = u':';
  }
}

}  // namespace

namespace {

// The size query, then the record into a block of the size asked for.
template <typename Query>
BYTE* QueryBlock(Query query) {
  DWORD needed = 0;
  // This call is expected to fail and only fills in the size; a size still 0 means there is no
  // record to fetch.
  query(nullptr, 0, &needed);
  if (needed == 0) {
    return nullptr;
  }
  BYTE* block = allocZeroed<BYTE>(needed);
  // A record that grew since the size query fails here, and the caller gets null instead of a
  // partial block.
  if (block != nullptr && !query(block, needed, &needed)) {
    freeMem(block);
    return nullptr;
  }
  return block;
}

}  // namespace

BYTE* GetPrinterInfoBlock(HANDLE printer, DWORD level) {
  return QueryBlock([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterW(printer, level, buffer, size, needed);
  });
}

BYTE* GetDriverInfoBlock(HANDLE printer, DWORD level) {
  return QueryBlock([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterDriverW(printer, nullptr, level, buffer, size, needed);
  });
}

BYTE* GetJobInfoBlock(HANDLE printer, DWORD job_id, DWORD level) {
  return QueryBlock([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetJobW(printer, job_id, level, buffer, size, needed);
  });
}

PRINTER_INFO_2W* GetPrinterInfo2(HANDLE printer) {
  return reinterpret_cast<PRINTER_INFO_2W*>(GetPrinterInfoBlock(printer, 2));
}

void FreePrinterInfo2(PRINTER_INFO_2W* info) { freeMem(info); }

BOOL IsRawOnlyPrinter(HANDLE printer) {
  PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
  const BOOL raw = info != nullptr && (info->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) != 0;
  FreePrinterInfo2(info);
  return raw;
}

BOOL IsNumberedPortName(LPCWSTR port, LPCWSTR prefix) {
  if (port == nullptr || prefix == nullptr || !StartsWith(port, prefix)) {
    return FALSE;
  }
  LPCWSTR p = port + wcslen(prefix);
  // "COM:" stops here; "COM12:" passes, while "COM12" fails at the final colon test.
  if (!IsDigit(*p)) {
    return FALSE;
  }
  while (IsDigit(*p)) {
    ++p;
  }
  return *p == u':';
}

BOOL IsNetworkPort(HANDLE /*printer*/, LPCWSTR port) {
  if (port == nullptr || port[0] == 0) {
    return FALSE;
  }
  WCHAR upper[kPortChars + 1] = {};
  lstrcpynW(upper, port, kPortChars);
  CharUpperW(upper);
  return !IsLocalPortName(upper);
}

int CheckLastPort(HANDLE printer, LPCWSTR port) {
  if (port == nullptr) {
    return 0;
  }
  WCHAR stored[kPortChars + 2] = {};
  DWORD type = 0, needed = 0;
  const DWORD rc = GetPrinterDataW(printer, u"OEMLastCheckedPort", &type,
                                   reinterpret_cast<LPBYTE>(stored),
                                   kPortChars * sizeof(WCHAR), &needed);
  if (rc == ERROR_SUCCESS && type == REG_SZ) {
    // Registry strings may come back without a terminator. The query may fill 260 characters, and
    // the array has room for this one after them.
    stored[kPortChars] = 0;
    WCHAR a[kPortChars + 2], b[kPortChars + 2];
    // Both sides get a colon, so "LPT1" and "lpt1:" count as the same port.
    WithColon(stored, a);
    WithColon(port, b);
    if (lstrcmpiW(a, b) == 0) {
      return 0;
    }
  }
  // A missing value, one of another type and a different port all end up here.
  SetPrinterDataW(printer, u"OEMLastCheckedPort", REG_SZ,
                  reinterpret_cast<LPBYTE>(const_cast<LPWSTR>(port)),
                  static_cast<DWORD>((wcslen(port) + 1) * sizeof(WCHAR)));
  return 1;
}

BOOL UpdatePortProtocol(HANDLE printer, LPCWSTR port) {
  if (port == nullptr || CheckLastPort(printer, port) == 0) {
    return FALSE;
  }
  WCHAR upper[kPortChars + 2] = {};
  lstrcpynW(upper, port, kPortChars);
  CharUpperW(upper);
  bool network = !IsLocalPortName(upper);
  // The bare name has to be tested first: "USB001" is local, but "USB001:" would fail the USB
  // rule.
  if (network) {
    // "COM1" without its colon is still a local port.
    const size_t length = wcslen(upper);
    if (length == 0 || upper[length - 1] != u':') {
      upper[length] = u':';
      upper[length + 1] = 0;
    }
    network = !IsLocalPortName(upper);
  }
  DWORD protocol = network ? 16 : 0;
  return SetPrinterDataW(printer, u"Protocol", REG_DWORD, reinterpret_cast<LPBYTE>(&protocol),
                         sizeof(protocol)) == ERROR_SUCCESS;
}

struct tm* NextTimeOfDay(time_t now, WORD time_of_day) {
  static struct tm result;
  const int hour = HIBYTE(time_of_day);
  const int minute = LOBYTE(time_of_day);
  // The system's local time (its time zone), not the host's.
  struct tm today {};
  const time64_t now64 = now;
  if (_localtime64_s(&today, &now64) != 0) {
    return nullptr;
  }
  time64_t day = now64;
  // The current minute still counts as today: at 10:30, 0x0A1E (10:30, 630 minutes) stays today
  // and 10:29 moves to tomorrow.
  if (hour * 60 + minute < today.tm_hour * 60 + today.tm_min) {
    day = now64 + 86400;
  }
  // Converting the shifted time lets the runtime carry over month and year ends.
  if (_localtime64_s(&result, &day) != 0) {
    return nullptr;
  }
  result.tm_hour = hour;
  result.tm_min = minute;
  result.tm_sec = 0;
  return &result;
}
