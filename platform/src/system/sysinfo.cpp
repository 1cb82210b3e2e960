// User and computer names, the system version, process and thread ids and
// the debugger output, as the control side sets them.
#include <platform/control.h>

#include "system/codepage_text.h"
#include "system/state.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

namespace {

// Answers the user and computer name, version, id and debugger-output calls from one Identity held
// in memory, which the ctl functions set and read back. Each name or version query copies what it
// needs while holding g_lock, then encodes, compares or writes to the caller's buffer after
// letting it go. The wide and ANSI name functions share one template, so their size rules can't
// drift apart. Version checks work in two steps: VerSetConditionMask packs the conditions and
// VerifyVersionInfoW unpacks them.
constexpr size_t kDebugOutputKept = size_t{1} << 20;

// Service pack and suite mask stay zero from the value-initialisation.
OSVERSIONINFOEXW DefaultVersion() {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  v.dwMajorVersion = 10;
  v.dwMinorVersion = 0;
  v.dwBuildNumber = 19045;
  v.dwPlatformId = VER_PLATFORM_WIN32_NT;
  v.wProductType = VER_NT_WORKSTATION;
  return v;
}

// The member initialisers double as the reset state, because the reset hook assigns a fresh
// Identity. A new field needs its default here.
struct Identity {
  std::u16string user = u"User";
  std::u16string computer = u"VORN-PC";
  OSVERSIONINFOEXW version = DefaultVersion();
  std::u16string debug_output;
};

std::mutex g_lock;
Identity g_identity;

const plat::ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  g_identity = Identity{};
});

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Picks the conversion by the buffer's character type; only WCHAR and CHAR have a definition.
template <typename Char>
std::basic_string<Char> Encoded(const std::u16string& text);
template <>
std::u16string Encoded<WCHAR>(const std::u16string& text) {
  return text;
}
template <>
std::string Encoded<CHAR>(const std::u16string& text) {
  return plat::WideToAnsi(text);
}

// The size rules of the name functions: a buffer too small (or none) fails
// with `too_small` and the size needed, NUL counted; on success the size
// answered counts the NUL only for GetUserName.
template <typename Char>
BOOL AnswerName(std::u16string Identity::*name, DWORD too_small, bool success_counts_nul,
                Char* buffer, LPDWORD size) {
  if (size == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  std::u16string value;
  {
    // The copy lets the conversion and the write to the caller's buffer run without the lock.
    std::lock_guard guard(g_lock);
    value = g_identity.*name;
  }
  // An empty name counts as no name at all; *size is left as it was.
  if (value.empty()) {
    return Fail(ERROR_NOT_FOUND);
  }
  std::basic_string<Char> text = Encoded<Char>(value);
  // Counted in characters of the encoded text, not bytes. "User" needs 5, and GetUserName answers
  // 5 on success; "VORN-PC" needs 8, and GetComputerName answers 7.
  auto needed = static_cast<DWORD>(text.size() + 1);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return Fail(too_small);
  }
  std::memcpy(buffer, text.c_str(), needed * sizeof(Char));
  *size = success_counts_nul ? needed : needed - 1;
  return TRUE;
}

void AppendDebugOutput(std::u16string_view text) {
  std::lock_guard guard(g_lock);
  std::u16string& out = g_identity.debug_output;
  out.append(text);
  // Only the newest 1,048,576 UTF-16 units are kept. With the buffer full, appending 10 units
  // drops the 10 oldest from the front.
  if (out.size() > kDebugOutputKept) {
    out.erase(0, out.size() - kDebugOutputKept);
  }
}

// One condition on one number.
bool Meets(ULONGLONG actual, ULONGLONG wanted, BYTE condition) {
  switch (condition) {
    case VER_EQUAL:
      return actual == wanted;
    case VER_GREATER:
      return actual > wanted;
    case VER_GREATER_EQUAL:
      return actual >= wanted;
    case VER_LESS:
      return actual < wanted;
    case VER_LESS_EQUAL:
      return actual <= wanted;
    // No condition (0) and the suite conditions VER_AND and VER_OR end here, so they fail for
    // plain numbers.
    default:
      return false;
  }
}

// Reads the three bits that VerSetConditionMask stored for one type. `type` must be a single bit:
// VER_BUILDNUMBER is 0x4, bit 2, so its condition sits at bits 6 to 8. Any other value answers 0,
// meaning no condition.
BYTE ConditionOf(ULONGLONG mask, DWORD type) {
  for (int bit = 0; bit < 8; ++bit) {
    if (type == (1U << bit)) {
      return static_cast<BYTE>((mask >> (bit * 3)) & 7);
    }
  }
  return 0;
}

}  // namespace

BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size) {
  return AnswerName(&Identity::user, ERROR_INSUFFICIENT_BUFFER, true, buffer, size);
}
BOOL WINAPI GetUserNameA(LPSTR buffer, LPDWORD size) {
  return AnswerName(&Identity::user, ERROR_INSUFFICIENT_BUFFER, true, buffer, size);
}
BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  return AnswerName(&Identity::computer, ERROR_BUFFER_OVERFLOW, false, buffer, size);
}
BOOL WINAPI GetComputerNameA(LPSTR buffer, LPDWORD size) {
  return AnswerName(&Identity::computer, ERROR_BUFFER_OVERFLOW, false, buffer, size);
}

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  if (info == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  DWORD size = info->dwOSVersionInfoSize;
  // The size tells which of the two structures the caller passed, so it must be filled in before
  // the call.
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  OSVERSIONINFOEXW version;
  {
    std::lock_guard guard(g_lock);
    version = g_identity.version;
  }
  // The short structure is the leading part of the long one, so copying `size` bytes serves both.
  // The size is put back first so that the copy leaves the caller's field unchanged.
  version.dwOSVersionInfoSize = size;
  std::memcpy(info, &version, size);
  return TRUE;
}

ULONGLONG WINAPI VerSetConditionMask(ULONGLONG condition_mask, DWORD type_mask, BYTE condition) {
  if (condition == 0) {
    return condition_mask;
  }
  for (int bit = 0; bit < 8; ++bit) {
    if ((type_mask & (1U << bit)) != 0) {
      // Clearing the old three bits first makes a second call for the same type replace the
      // condition instead of mixing with it. VER_MAJORVERSION (bit 1) with VER_GREATER_EQUAL (3)
      // stores 3 << 3 = 0x18.
      condition_mask &= ~(ULONGLONG{7} << (bit * 3));
      condition_mask |= ULONGLONG{static_cast<BYTE>(condition & 7)} << (bit * 3);
    }
  }
  return condition_mask;
}

BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD type_mask, ULONGLONG condition_mask) {
  constexpr DWORD kKnownTypes = 0xFF;
  if (info == nullptr || type_mask == 0 || (type_mask & ~kKnownTypes) != 0 || condition_mask == 0) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Every type asked for needs a condition. A gap is a bad parameter, to be told apart from a
  // version that doesn't match.
  for (int bit = 0; bit < 8; ++bit) {
    if ((type_mask & (1U << bit)) != 0 && ConditionOf(condition_mask, 1U << bit) == 0) {
      return Fail(ERROR_INVALID_PARAMETER);
    }
  }
  OSVERSIONINFOEXW system;
  {
    std::lock_guard guard(g_lock);
    system = g_identity.version;
  }
  // Major, minor and service-pack numbers form one version number, compared
  // under the condition of its most significant part asked for.
  struct Part {
    DWORD type;
    ULONGLONG actual;
    ULONGLONG wanted;
  };
  // The order matters: the loop below takes both the condition and the deciding difference from
  // the earliest entries that qualify.
  const Part parts[] = {
      {VER_MAJORVERSION, system.dwMajorVersion, info->dwMajorVersion},
      {VER_MINORVERSION, system.dwMinorVersion, info->dwMinorVersion},
      {VER_SERVICEPACKMAJOR, system.wServicePackMajor, info->wServicePackMajor},
      {VER_SERVICEPACKMINOR, system.wServicePackMinor, info->wServicePackMinor},
  };
  BYTE version_condition = 0;
  int order = 0;
  for (const Part& part : parts) {
    if ((type_mask & part.type) == 0) {
      continue;
    }
    if (version_condition == 0) {
      version_condition = ConditionOf(condition_mask, part.type);
    }
    // The first part that differs settles the order, and later ones can't change it. System 10.0
    // against a wanted 6.1 gives 1 from the major number, so the lower minor number doesn't count.
    if (order == 0 && part.actual != part.wanted) {
      order = part.actual < part.wanted ? -1 : 1;
    }
  }
  // Shifting the order by one turns -1, 0, 1 into 0, 1, 2 for the unsigned comparison with 1. When
  // no version part was asked for, the condition is 0 and this step passes.
  bool ok =
      version_condition == 0 || Meets(static_cast<ULONGLONG>(order + 1), 1, version_condition);
  // The build number is checked by itself, even if the major number already differs: 10.0.19045
  // fails "at least" 9.0.20000.
  if ((type_mask & VER_BUILDNUMBER) != 0) {
    ok = ok && Meets(system.dwBuildNumber, info->dwBuildNumber,
                     ConditionOf(condition_mask, VER_BUILDNUMBER));
  }
  if ((type_mask & VER_PLATFORMID) != 0) {
    ok = ok && Meets(system.dwPlatformId, info->dwPlatformId,
                     ConditionOf(condition_mask, VER_PLATFORMID));
  }
  if ((type_mask & VER_PRODUCT_TYPE) != 0) {
    ok = ok && Meets(system.wProductType, info->wProductType,
                     ConditionOf(condition_mask, VER_PRODUCT_TYPE));
  }
  if ((type_mask & VER_SUITENAME) != 0) {
    // VER_AND wants all the given suite bits, VER_OR at least one. With no bits given, VER_AND
    // passes and VER_OR fails.
    BYTE how = ConditionOf(condition_mask, VER_SUITENAME);
    WORD have = system.wSuiteMask & info->wSuiteMask;
    ok = ok && (how == VER_AND ? have == info->wSuiteMask : how == VER_OR ? have != 0 : false);
  }
  if (!ok) {
    return Fail(ERROR_OLD_WIN_VERSION);
  }
  return TRUE;
}

// Fixed pseudo-handle values, as on Windows; no handle is made for them.
HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }
HANDLE WINAPI GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }
DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
// The kernel's thread id, which for the main thread equals the process id.
DWORD WINAPI GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

void WINAPI OutputDebugStringW(LPCWSTR text) {
  if (text != nullptr) {
    AppendDebugOutput(text);
  }
}

void WINAPI OutputDebugStringA(LPCSTR text) {
  if (text != nullptr) {
    AppendDebugOutput(plat::AnsiToWide(text));
  }
}

namespace ctl {

void SetUserName(const std::u16string& name) {
  std::lock_guard guard(g_lock);
  g_identity.user = name;
}

void SetComputerName(const std::u16string& name) {
  std::lock_guard guard(g_lock);
  g_identity.computer = name;
}

void SetOsVersion(const OSVERSIONINFOEXW& version) {
  std::lock_guard guard(g_lock);
  g_identity.version = version;
  // Set here so that the stored size is right whatever the caller left in the field.
  g_identity.version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
}

std::u16string DebugOutput() {
  std::lock_guard guard(g_lock);
  return g_identity.debug_output;
}

void ClearDebugOutput() {
  std::lock_guard guard(g_lock);
  g_identity.debug_output.clear();
}

}  // namespace ctl
