// The job-string library: short attribute texts for a job's PJL header.
// Each function writes a zero-terminated ANSI text that fits the size it
// is told (at *size) and answers 1, or 0 when the text does not fit or its
// buffer is missing. Every call is recorded; tests read the record with
// JobStrCallLog, clear it with JobStrReset and make every function answer
// 0 with JobStrSetAnswer(0).
#include <platform/win32.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex g_lock;
std::string g_log;
int g_answer = 1;

void Record(const std::string& call) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_log += call;
  g_log += '\n';
}

int Answer() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_answer;
}

// Copies text into buffer when it fits *size bytes with its NUL.
int Put(const std::string& text, char* buffer, const WORD* size) {
  if (Answer() == 0) return 0;
  if (buffer == nullptr || size == nullptr || text.size() + 1 > *size) return 0;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

std::string Size(const WORD* size) { return size != nullptr ? std::to_string(*size) : "null"; }

std::string UserName() {
  char name[257] = {};
  DWORD size = sizeof name;
  return GetUserNameA(name, &size) ? std::string(name) : std::string("unknown");
}

std::string ComputerName() {
  char name[64] = {};
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) ? std::string(name) : std::string("localhost");
}

// An owner text: the name cut so that the whole text fits.
std::string OwnerText(int mode, const std::string& owner, int pageCode, int sourceClass,
                      const WORD* size) {
  std::string head = "@JOWN=" + std::to_string(mode) + "," + std::to_string(pageCode) + "," +
                     std::to_string(sourceClass) + ",";
  std::string name = owner;
  const size_t room = size != nullptr && *size > head.size() + 1 ? *size - head.size() - 1 : 0;
  if (name.size() > room) name.resize(room);
  return head + name;
}

}  // namespace

VORN_EXPORT int FSGetMJCLStringOfNup(int layoutCode, char* buffer, WORD* size, DWORD* /*extra*/) {
  Record("Nup(" + std::to_string(layoutCode) + "," + Size(size) + ")");
  return Put("@NUPC=" + std::to_string(layoutCode), buffer, size);
}

VORN_EXPORT int FSGetMJCLStringOfHostAddress(char* buffer, WORD* size, DWORD* /*extra*/) {
  Record("HostAddress(" + Size(size) + ")");
  return Put("@HADR=127.0.0.1", buffer, size);
}

VORN_EXPORT int FSGetMJCLStringOfJobOwnerStringFromUserHostName(int mode, int pageCode,
                                                                int sourceClass, char* buffer,
                                                                WORD* size, DWORD* /*extra*/) {
  Record("OwnerFromUserHost(" + std::to_string(mode) + "," + std::to_string(pageCode) + "," +
         std::to_string(sourceClass) + "," + Size(size) + ")");
  return Put(OwnerText(mode, UserName() + "@" + ComputerName(), pageCode, sourceClass, size),
             buffer, size);
}

VORN_EXPORT int FSGetMJCLStringOfJobOwnerFromInputA(int mode, const char* owner, int pageCode,
                                                    int sourceClass, char* buffer, WORD* size,
                                                    DWORD* /*extra*/) {
  const std::string name = owner != nullptr ? owner : "";
  Record("OwnerFromInput(" + std::to_string(mode) + "," + name + "," + std::to_string(pageCode) +
         "," + std::to_string(sourceClass) + "," + Size(size) + ")");
  return Put(OwnerText(mode, name, pageCode, sourceClass, size), buffer, size);
}

#ifndef JOBSTR_NO_HOSTNAME
VORN_EXPORT int FSGetMJCLStringOfHostNameEx(int kind, char* buffer, WORD* size, void* reserved,
                                            DWORD* /*extra*/) {
  Record("HostName(" + std::to_string(kind) + "," + Size(size) + "," +
         (reserved == nullptr ? "null" : "set") + ")");
  return Put("@HNAM=" + ComputerName(), buffer, size);
}
#endif

// Test side: the calls since the last reset, one per line; answers the
// length of the whole record, copying what fits (terminated) into buffer.
VORN_EXPORT int JobStrCallLog(char* buffer, int size) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (buffer != nullptr && size > 0) {
    const size_t n =
        g_log.size() < static_cast<size_t>(size - 1) ? g_log.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, g_log.data(), n);
    buffer[n] = 0;
  }
  return static_cast<int>(g_log.size());
}

VORN_EXPORT void JobStrReset() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_log.clear();
  g_answer = 1;
}

VORN_EXPORT void JobStrSetAnswer(int answer) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_answer = answer;
}
