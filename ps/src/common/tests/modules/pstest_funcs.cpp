// A printer-function module for the tests: answers a few functions from
// values the test sets and counts every call.
#include "inputcheck.h"

#include <platform/win32.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

// Stands in for a printer module: OupmFunction picks an answer by function id and writes it
// through out, in a type that depends on the id. The pstest_ functions set those answers
// beforehand in globals that last as long as the module is loaded, so pstest_Reset has to run
// between tests.
#define PSTEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::set<LONG> g_supported;
std::map<LONG, int> g_calls;
DWORD g_disk_built_in = 0;
std::string g_disk_keyword;
WORD g_printer_type = 0;
// The table is kept by pointer, so the caller's rows must outlive their use.
const InputLimitRow* g_rows = nullptr;

}  // namespace

PSTEST_EXPORT void pstest_Reset() {
  g_supported.clear();
  g_calls.clear();
  g_disk_built_in = 0;
  g_disk_keyword.clear();
  g_printer_type = 0;
  g_rows = nullptr;
}
PSTEST_EXPORT void pstest_Support(LONG id) { g_supported.insert(id); }
// Asking for an id that was never called adds it to the map with a count of 0.
PSTEST_EXPORT int pstest_Calls(LONG id) { return g_calls[id]; }
PSTEST_EXPORT void pstest_SetDisk(DWORD built_in, const char* keyword) {
  g_disk_built_in = built_in;
  g_disk_keyword = keyword != nullptr ? keyword : "";
}
PSTEST_EXPORT void pstest_SetPrinterType(WORD type) { g_printer_type = type; }
PSTEST_EXPORT void pstest_SetAttributeRows(const InputLimitRow* rows) { g_rows = rows; }

PSTEST_EXPORT void OupmFunction(LONG id, DWORD /*printer_type*/, LPVOID in, LPVOID out) {
  ++g_calls[id];
  switch (id) {
    // Here the input pointer carries the function id itself and must not be dereferenced.
    case 0:
      *static_cast<DWORD*>(out) =
          g_supported.count(static_cast<LONG>(reinterpret_cast<uintptr_t>(in))) ? 1 : 0;
      break;
    case 1:
      *static_cast<WORD*>(out) =
          std::strcmp(static_cast<const char*>(in), "Color Laser M640xe") == 0 ? g_printer_type : 0;
      break;
    case 400:
      std::strcpy(static_cast<char*>(out), g_disk_keyword.c_str());
      break;
    case 450:
      *static_cast<DWORD*>(out) = g_disk_built_in;
      break;
    case 1005:
      *static_cast<const InputLimitRow**>(out) = g_rows;
      break;
    // An unknown id is counted, but its output is left untouched.
    default:
      break;
  }
}
