// The trace facility: configuration, line formats and the log file.
#include "util/trc.h"

#include "description/dm.h"

#include <cstdarg>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr size_t kMaxLine = 513;     // characters of a line before its end
constexpr size_t kMaxText = 514;     // a formatted text this long is refused
constexpr int kMaxAnsiBytes = 1027;  // bytes of a line in the ANSI code page
constexpr int kFormatChars = 1024;   // what wvsprintfW writes at most
constexpr DWORD kConfigChars = 256;

constexpr const WCHAR* kConfigFile = u"pxldrv.cfg";
constexpr const WCHAR* kConfigSection = u"DEFAULT";
constexpr const WCHAR* kConfigKey = u"Log";
constexpr const WCHAR* kLogRoot = u"c:\\DEBUG_LOG";
constexpr const WCHAR* kLogFolder = u"\\WIN2000";

constexpr LONG kBitOn = 0x1;
constexpr LONG kBitEntryExit = 0x2;

enum class LogFile { Closed, Open, Failed };

// Process-wide trace state. The spooler calls in from several threads at
// once: one lock keeps each line whole and the file state consistent.
struct TraceState {
  std::mutex lock;
  bool configRead = false;
  LONG mask = 0;
  bool pathBuilt = false;
  std::u16string logPath;
  std::u16string logName = TRC_LOG_FILE_UI;
  LogFile file = LogFile::Closed;
  HANDLE handle = nullptr;
  int uses = 0;
};

TraceState& State() {
  static TraceState state;
  return state;
}

bool IsHexDigit(WCHAR c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// "0x" followed by one to eight hex digits; anything else is no mask.
bool ParseMask(const WCHAR* text, LONG* mask) {
  if (text[0] != u'0' || text[1] != u'x') {
    return false;
  }
  DWORD value = 0;
  size_t digits = 0;
  for (const WCHAR* p = text + 2; *p != 0; ++p, ++digits) {
    if (digits == 8 || !IsHexDigit(*p)) {
      return false;
    }
    const WCHAR c = *p;
    const DWORD digit = c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
    value = (value << 4) | digit;
  }
  if (digits == 0) {
    return false;
  }
  *mask = static_cast<LONG>(value);
  return true;
}

// Reads the mask; the caller holds the lock.
bool LoadConfigLocked(TraceState& s) {
  WCHAR dir[MAX_PATH] = {};
  if (!dm_GetDriverDirectory(dir, sizeof(dir)) || dir[0] == 0) {
    return false;  // nothing recorded: the next use tries again
  }
  const std::u16string path = std::u16string(dir) + kConfigFile;
  WCHAR value[kConfigChars] = {};
  GetPrivateProfileStringW(kConfigSection, kConfigKey, u"0", value, kConfigChars, path.c_str());
  LONG mask = 0;
  if (!ParseMask(value, &mask)) {
    mask = 0;
  }
  s.mask = mask;
  s.configRead = true;
  return mask != 0;
}

LONG MaskLocked(TraceState& s) {
  if (!s.configRead) {
    LoadConfigLocked(s);
  }
  return s.mask;
}

BOOL EnsureDirectory(const std::u16string& path) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(path.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    return TRUE;
  }
  return CreateDirectoryW(path.c_str(), nullptr);
}

void BuildLogPath(TraceState& s) {
  s.pathBuilt = true;
  s.logPath.clear();
  std::u16string path = kLogRoot;
  if (!EnsureDirectory(path)) {
    return;
  }
  path += kLogFolder;
  if (!EnsureDirectory(path)) {
    return;
  }
  s.logPath = path + u"\\" + s.logName;
}

bool OpenLog(TraceState& s) {
  if ((s.mask & kBitOn) == 0 || s.mask < 0) {
    return true;
  }
  if (!s.pathBuilt) {
    BuildLogPath(s);
  }
  if (s.file == LogFile::Open) {
    ++s.uses;
    return true;
  }
  if (s.file == LogFile::Failed) {
    return false;  // once failed, no line reaches the file again
  }
  HANDLE handle = s.logPath.empty() ? INVALID_HANDLE_VALUE
                                    : CreateFileW(s.logPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    s.file = LogFile::Failed;
    return false;
  }
  if (SetFilePointer(handle, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    CloseHandle(handle);
    s.file = LogFile::Failed;
    return false;
  }
  s.handle = handle;
  s.file = LogFile::Open;
  s.uses = 0;
  return true;
}

bool CloseLogFile(TraceState& s) {
  switch (s.file) {
    case LogFile::Closed:
      return true;
    case LogFile::Failed:
      return false;
    case LogFile::Open:
      break;
  }
  if (s.uses > 0) {
    --s.uses;
    return true;
  }
  CloseHandle(s.handle);
  s.handle = nullptr;
  s.file = LogFile::Closed;
  return true;
}

BOOL WriteLineLocked(TraceState& s, const std::u16string& line) {
  if (line.size() >= kMaxText) {
    return FALSE;
  }
  if (s.mask < 0) {
    OutputDebugStringW((line + u"\r\n").c_str());
    return TRUE;
  }
  char bytes[kMaxAnsiBytes + 2] = {};
  int length = 0;
  if (!line.empty()) {
    length = WideCharToMultiByte(CP_ACP, 0, line.data(), static_cast<int>(line.size()), bytes,
                                 kMaxAnsiBytes, nullptr, nullptr);
    if (length <= 0) {
      return FALSE;
    }
  }
  bytes[length++] = '\r';
  bytes[length++] = '\n';

  const bool wasOpen = s.file == LogFile::Open;
  if (!wasOpen && (!OpenLog(s) || s.file != LogFile::Open)) {
    return FALSE;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(s.handle, bytes, static_cast<DWORD>(length), &written, nullptr) &&
                  written == static_cast<DWORD>(length);
  if (!wasOpen) {
    CloseLogFile(s);
  }
  return ok;
}

// Every field of the prefix has a fixed width ("MM-DD-YYYY HH:MM:SS
// P[pppppppp] T[tttttttt] "), so a line's length is known before the clock
// and the ids are asked, which is done only for lines that are written.
constexpr size_t kPrefixChars = 44;

std::u16string Prefix() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  WCHAR text[64] = {};
  wsprintfW(text, u"%02d-%02d-%04d %02d:%02d:%02d P[%08x] T[%08x] ", now.wMonth, now.wDay,
            now.wYear, now.wHour, now.wMinute, now.wSecond, GetCurrentProcessId(),
            GetCurrentThreadId());
  return text;
}

// The caller's text; none when it is too long to be traced.
std::optional<std::u16string> FormatText(LPCWSTR format, va_list args) {
  if (format == nullptr) {
    return std::nullopt;
  }
  WCHAR buffer[kFormatChars] = {};
  wvsprintfW(buffer, format, args);
  std::u16string text = buffer;
  if (text.size() >= kMaxText) {
    return std::nullopt;
  }
  return text;
}

BOOL WriteExitLine(const std::u16string& text) {
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  const std::u16string_view exitMark = u"OUT>>";
  if (kPrefixChars + exitMark.size() + text.size() > kMaxLine) {
    return FALSE;
  }
  const LONG mask = MaskLocked(s);
  if ((mask & kBitOn) == 0 || (mask & kBitEntryExit) == 0) {
    return TRUE;
  }
  std::u16string line = Prefix();
  line += exitMark;
  // The text is written as it stands; the line end here and the one the
  // writer adds leave an empty line after every exit.
  line += text;
  line += u"\r\n";
  return WriteLineLocked(s, line);
}

BOOL WriteTextLine(const std::u16string& text) {
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  if ((MaskLocked(s) & kBitOn) == 0) {
    return TRUE;
  }
  return WriteLineLocked(s, text);
}

}  // namespace

void trc_UseLogFile(LPCWSTR fileName) {
  if (fileName == nullptr || fileName[0] == 0) {
    return;
  }
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  s.logName = fileName;
  s.pathBuilt = false;
}

BOOL trc_LoadConfig() {
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  return LoadConfigLocked(s) ? TRUE : FALSE;
}

INT trc_Reload() {
  trc_LoadConfig();
  return 1;
}

BOOL trc_IsEnabled() {
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  return (MaskLocked(s) & kBitOn) != 0 ? TRUE : FALSE;
}

BOOL trc_Enter(LPCWSTR exportName) {
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  const LONG mask = MaskLocked(s);
  if ((mask & kBitOn) == 0 || (mask & kBitEntryExit) == 0) {
    return TRUE;
  }
  std::u16string line = Prefix() + u"IN <<";
  if (exportName != nullptr) {
    line += exportName;
  }
  if (line.size() > kMaxLine) {
    return FALSE;
  }
  return WriteLineLocked(s, line);
}

BOOL trc_Leave(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const std::optional<std::u16string> text = FormatText(format, args);
  va_end(args);
  return text ? WriteExitLine(*text) : FALSE;
}

BOOL trc_Printf(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const std::optional<std::u16string> text = FormatText(format, args);
  va_end(args);
  return text ? WriteTextLine(*text) : FALSE;
}

void trc_Reset() {
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  if (s.file == LogFile::Open) {
    CloseHandle(s.handle);
  }
  s.handle = nullptr;
  s.file = LogFile::Closed;
  s.uses = 0;
  s.configRead = false;
  s.mask = 0;
  s.pathBuilt = false;
  s.logPath.clear();
}
