// Any bytes as the core driver's stored "FeatureKeyword" list, rewritten
// with the options a printer reported: the rewrite reads only inside the
// list and writes only entries of the report.
#include "pg_devinfo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<pg::InstalledOption> kReport = {{"Option1", "2TrayModule"}, {"Option2", "HardDisk"}};
  const std::vector<BYTE> list = pg::RewriteFeatureKeywordList(data, size, kReport);
  size_t expected = 2;
  for (const auto& option : kReport) expected += option.keyword.size() + option.value.size() + 3;
  if (list.size() != expected || list.back() != 0) std::abort();
  // Every entry written is one of the report's.
  size_t at = 0;
  while (at < list.size() && list[at] != 0) {
    const char* keyword = reinterpret_cast<const char*>(&list[at]);
    bool known = false;
    for (const auto& option : kReport) {
      if (option.keyword == keyword) {
        known = true;
        at += option.keyword.size() + 1 + option.value.size() + 1 + 1;
      }
    }
    if (!known) std::abort();
  }
  return 0;
}
