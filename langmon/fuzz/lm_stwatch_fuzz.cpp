// The status manager's answers as outside bytes: the "Port" value and a
// value read size-first, from a manager that answers whatever it is given.
#include "lm_stwatch.h"

#include <cstdint>
#include <cstring>

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;

LONG WINAPI AnswerW(HANDLE, LPCWSTR, BYTE* buffer, DWORD size, DWORD* needed) {
  *needed = static_cast<DWORD>(g_size);
  if (buffer != nullptr) {
    std::memcpy(buffer, g_data, g_size < size ? g_size : size);
  }
  return 0;
}

LONG WINAPI AnswerA(HANDLE, LPCSTR, BYTE* buffer, DWORD size, DWORD* needed) {
  // The first byte says how the manager misbehaves: a size that differs
  // from what it then writes, or a too-small answer.
  DWORD claimed = g_size == 0 ? 0 : static_cast<DWORD>(g_data[0]) * 3;
  *needed = claimed;
  if (buffer == nullptr) {
    return -33;
  }
  if (size < claimed) {
    return -36;
  }
  std::memcpy(buffer, g_data, g_size < size ? g_size : size);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool attached = [] {
    LmAttach(nullptr);
    return true;
  }();
  (void)attached;
  g_data = data;
  g_size = size;
  LmStatusManager manager{};
  manager.GetPrinterStatusW = AnswerW;
  manager.GetPrinterStatusA = AnswerA;
  LmManagerServesPort(&manager, nullptr, u"USB001");
  LmManagerServesPort(&manager, nullptr,
                      u"IP_127.0.0.1_WITH_A_NAME_LONGER_THAN_ANY_SLOT_OF_THE_VALUE_SO_THAT_"
                      u"IT_RUNS_TO_THE_END_OF_THE_FIRST_SLOT_AND_PAST_ITS_LAST_CHARACTER_XYZ");
  DWORD read = 0;
  LmFree(LmReadManagerValue(&manager, nullptr, "RefreshStatus", &read));
  return 0;
}
