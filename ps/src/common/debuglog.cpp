// The debug log: one appended line per message in the module's file in the
// temporary folder, when the administrator set a debug level.
#include "ps_core.h"

#include <cstdio>
#include <cstring>

namespace {

// Besides capping the text, this is the bound the `used` checks compare against; the prefix and
// the final line share it, so a long prefix leaves less room for the message.
constexpr int kLineLimit = 256;  // items after the time stamp: at most 255 characters

const char* LevelName(int level) {
  static const char* const kNames[] = {"NONE", "INFO", "NOTICE", "WARN", "ERROR", "ASSERT"};
  return (level >= 0 && level <= LOG_ASSERT) ? kNames[level] : "NONE";
}

// The part of a source path after its last separator.
const char* SourceName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != 0; ++p) {
    if (*p == '\\' || *p == '/') {
      name = p + 1;
    }
  }
  return name;
}

}  // namespace

int DebugLog(int level, const char* source, int line, const char* function, const char* format,
             ...) {
  if (format == nullptr) {
    return -1;
  }
  // A threshold of 0 turns logging off. Otherwise it is the lowest level written: with 3, a level
  // 2 message is dropped and a level 4 message is kept. Both cases return 0; -1 is kept for a null
  // format.
  const int threshold = GetDebugLevel();
  if (threshold == 0 || level < threshold) {
    return 0;
  }
  va_list args;
  va_start(args, format);
  LogPrefixedV(level, source, line, function, format, args);
  va_end(args);
  return 0;
}

void LogPrefixedV(int level, const char* source, int line, const char* function, const char* format,
                  va_list args) {
  char prefix[kLineLimit] = {};
  int used = std::snprintf(prefix, sizeof(prefix), "QVPS[%s]: ", LevelName(level));
  // snprintf returns the length it wanted to write, which can exceed the buffer. Without the range
  // check, prefix + used would point past the end and the remaining size would wrap.
  if (source != nullptr && source[0] != 0 && used >= 0 && used < kLineLimit) {
    used += std::snprintf(prefix + used, sizeof(prefix) - static_cast<size_t>(used), "%s(%d): ",
                          SourceName(source), line);
  }
  if (function != nullptr && function[0] != 0 && used >= 0 && used < kLineLimit) {
    std::snprintf(prefix + used, sizeof(prefix) - static_cast<size_t>(used), "%s: ", function);
  }
  WriteLogV(level, prefix, format, args);
}

void WriteLogV(int /*level*/, const char* prefix, const char* format, va_list args) {
  char text[kLineLimit] = {};
  // The prefix goes through "%s", so a percent sign in a file or function name is not taken as a
  // format.
  const int used = std::snprintf(text, sizeof(text), "%s", prefix != nullptr ? prefix : "");
  if (used >= 0 && used < kLineLimit - 1) {
    std::vsnprintf(text + used, sizeof(text) - static_cast<size_t>(used), format, args);
  }
  AppendLogLine(text);
}

void AppendLogLine(const char* text) {
  if (text == nullptr) {
    return;
  }
  SYSTEMTIME now{};
  GetLocalTime(&now);
  WCHAR path[kCoreMaxPath] = {};
  const DWORD dir = GetTempPathW(259, path);
  // On success the result is the length without the terminator; a value above 259 is the size that
  // would have been needed.
  if (dir == 0 || dir > 259) {
    return;
  }
  const WCHAR* name = GetModuleFileNamePart();
  const size_t name_length = wcslen(name);
  // The 4 counts ".log", and >= keeps one place for the terminator that the 5-character copy below
  // brings along.
  if (dir + name_length + 4 >= kCoreMaxPath) {
    return;
  }
  std::memcpy(path + dir, name, name_length * sizeof(WCHAR));
  std::memcpy(path + dir + name_length, u".log", 5 * sizeof(WCHAR));
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return;
  }
  // OPEN_ALWAYS keeps existing content but starts at offset 0, so without this move each message
  // would overwrite the oldest lines.
  SetFilePointer(file, 0, nullptr, FILE_END);
  char stamp[64] = {};
  std::snprintf(stamp, sizeof(stamp), "%04d/%02d/%02d %02d:%02d:%02d ", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  DWORD written = 0;
  WriteFile(file, stamp, static_cast<DWORD>(std::strlen(stamp)), &written, nullptr);
  size_t length = std::strlen(text);
  // Messages end in a line feed of their own; the line ends in CR LF.
  if (length > 0 && std::strchr(text, '\n') != nullptr) {
    --length;
  }
  WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
  WriteFile(file, "\r\n", 2, &written, nullptr);
  CloseHandle(file);
}
