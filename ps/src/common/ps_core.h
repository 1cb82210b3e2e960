// The core every PostScript module carries: module state, start and stop,
// the private heap of tagged blocks, the driver key settings, companion
// paths beside the module, the debug log and the loader of the
// printer-function module.
#pragma once

#include <platform/win32.h>

#include <cstdarg>
#include <new>
#include <utility>

// --- Private heap (memory.cpp) ---------------------------------------------

// Tag of every block: 'QVpD' as a multi-character constant.
inline constexpr DWORD kMemBlockTag = 0x51567044;

// Header in front of the caller's bytes; callers only see `user`.
struct MemBlock {
  DWORD tag;
  HANDLE heap;
  DWORD size;
  void* user;
};

// Takes `size` user bytes plus the header from `heap` (null: the module
// heap), zero-filled with `zero`. Answers the header, or null.
MemBlock* allocMemBlock(HANDLE heap, DWORD size, BOOL zero);
// TRUE when the block is a live block of a heap this module took it from,
// carries the tag and points at its own user bytes. A failing block is
// logged at INFO.
BOOL checkMemBlock(const MemBlock* block);
// FALSE (nothing allocated, nothing logged) for a null out pointer or size 0.
BOOL allocMem(HANDLE heap, void** user, DWORD size);
BOOL allocZeroedMem(void** user, DWORD size);
// The header of a user pointer, or null when it is no block of ours.
MemBlock* memBlockOf(const void* user);
BOOL freeMemBlock(MemBlock* block);
// Frees a user pointer; null is ignored, anything that is not a block of
// ours is logged and left alone.
void freeMem(void* user);
// Grows or shrinks a block (may_move 0: in place only, falling back to a
// copy into a new block). Null when that fails too; the old block then stays.
MemBlock* reallocMemBlock(MemBlock* block, DWORD size, BOOL may_move);
BOOL reallocMem(void** user, DWORD size, BOOL may_move);

// Typed helpers over allocZeroedMem / freeMem.
template <typename T>
T* allocZeroed(DWORD count = 1) {
  void* p = nullptr;
  if (count == 0 || static_cast<ULONGLONG>(sizeof(T)) * count > 0xFFFFFFFFull ||
      !allocZeroedMem(&p, static_cast<DWORD>(sizeof(T) * count))) {
    return nullptr;
  }
  return static_cast<T*>(p);
}

// Releases a module-heap block when it goes out of scope.
template <typename T>
class HeapPtr {
 public:
  HeapPtr() = default;
  explicit HeapPtr(T* p) : p_(p) {}
  ~HeapPtr() { freeMem(p_); }
  HeapPtr(const HeapPtr&) = delete;
  HeapPtr& operator=(const HeapPtr&) = delete;
  T* get() const { return p_; }
  T* release() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  void reset(T* p = nullptr) {
    freeMem(p_);
    p_ = p;
  }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Objects in the module heap: null when the heap refuses.
template <typename T, typename... Args>
T* HeapNew(Args&&... args) {
  void* memory = nullptr;
  if (!allocZeroedMem(&memory, sizeof(T))) {
    return nullptr;
  }
  return new (memory) T(std::forward<Args>(args)...);
}

template <typename T>
void HeapDelete(T* object) {
  if (object != nullptr) {
    object->~T();
    freeMem(object);
  }
}

// --- Debug log (debuglog.cpp) ----------------------------------------------

enum LogLevel : int {
  LOG_NONE = 0,
  LOG_INFO = 1,
  LOG_NOTICE = 2,
  LOG_WARN = 3,
  LOG_ERROR = 4,
  LOG_ASSERT = 5,
};

// Writes one line to the module's log file when the level reaches the
// module's debug level (0: log off). -1 for a null format, else 0.
int DebugLog(int level, const char* source, int line, const char* function, const char* format,
             ...) __attribute__((format(printf, 5, 6)));
void LogPrefixedV(int level, const char* source, int line, const char* function, const char* format,
                  va_list args);
void WriteLogV(int level, const char* prefix, const char* format, va_list args);
void AppendLogLine(const char* text);

#define PSLOG(level, ...) DebugLog((level), __FILE__, __LINE__, "", __VA_ARGS__)

// --- Module core (coremain.cpp) --------------------------------------------

inline constexpr int kCoreMaxPath = 260;

BOOL ModuleDllMain(HINSTANCE instance, DWORD reason);
BOOL CoreInitialize(HINSTANCE instance);
void CoreTerminate();
HINSTANCE GetModuleInstance();
HANDLE GetModuleHeap();
int GetDebugLevel();
BOOL InitModulePaths();
// The module's file name with its extension (names the log file).
LPCWSTR GetModuleFileNamePart();
BOOL GetModuleDirW(LPWSTR buffer, DWORD capacity);
BOOL GetModuleDirA(LPSTR buffer, DWORD capacity);
// A DWORD value of the driver key (string resource 1) under
// HKEY_LOCAL_MACHINE; 0 when anything is missing or of another type.
DWORD ReadDriverKeyDWord(LPCWSTR value_name);
void ReadDebugLevel();
// Reads string resource `id` of the module into `out`; FALSE when missing.
BOOL LoadModuleString(UINT id, LPWSTR out, int capacity);
BOOL BuildCompanionPath(LPWSTR out, DWORD capacity, LPCWSTR extension);
BOOL GetCompanionPath(LPWSTR out, DWORD capacity, LPCWSTR extension);
BOOL GetCompanionPathA(LPSTR out, DWORD capacity, LPCSTR extension);
// Whole-string conversions with the terminator: 0 for a null pointer, else
// what the system call answers.
int WideToMultiByte(LPSTR out, LPCWSTR text, int capacity, UINT code_page);
int MultiByteToWide(LPWSTR out, LPCSTR text, int capacity, UINT code_page);
// "Version a.b.c (Build d)" from the module's version resource 1.
BOOL GetVersionText(LPWSTR out, DWORD capacity);
// Clean-up routines run last first at stop; no caller registers one today.
BOOL RegisterCleanupHandler(void (*handler)());
void ResetCleanupHandlers();
void RunCleanupHandlers();
int StubReturnZero();
void StubNoOperation();

// --- Printer-function module (coremain.cpp) ---------------------------------

// The export of the printer-function module: (function, printer type in the
// low 16 bits, in, out); it answers through `out` only.
using OUPMFUNCTION = void(WINAPI*)(LONG function, DWORD printer_type, LPVOID in, LPVOID out);
inline constexpr char kOupmFunctionName[] = "OupmFunction";

BOOL LoadFunctionModule();
// Asks function 0 whether `function` is supported for the printer type and
// only then calls it. FALSE (out untouched) when the module is missing or
// the function is not supported.
BOOL CallPrinterFunction(DWORD function, WORD printer_type, void* in, void* out);
HMODULE GetFunctionModule();
void UnloadFunctionModule();
