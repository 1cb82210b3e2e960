// Fuzzes the administrator policy file: any bytes as the file, its DEFAULT
// section read through the profile API as the library reads it, and any
// bytes as the section's lines.
#include "fuzz_heap.h"
#include "fuzz_root.h"
#include "policy.h"

#include <platform/control.h>

#include <vector>

namespace {

constexpr char16_t kPath[] = u"C:\\Fuzz\\psfuncs.cfg";
constexpr char kPathA[] = "C:\\Fuzz\\psfuncs.cfg";
const char* const kFeatures[] = {"$JobType", "JobType", "QVHardDisk", "Option_HardDisk", "SECURE_PRINT"};

void Ask(const ConfigPolicy& policy) {
  for (const char* feature : kFeatures) {
    policy.FindEntry(feature);
  }
  for (int i = 0; i < policy.GetFeatureList().count(); ++i) {
    policy.FindEntry(policy.GetFeatureList().At(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("ps_policy");
  StartFuzzHeap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn::fuzz::WriteHostFile(ctl::HostPath(kPath), data, size);
  std::vector<char> section(size + 2, 0);
  if (GetPrivateProfileSectionA("DEFAULT", section.data(), static_cast<DWORD>(section.size()), kPathA) > 0) {
    ConfigPolicy policy(nullptr);
    policy.LoadSection(section.data(), static_cast<DWORD>(section.size()));
    Ask(policy);
  }
  std::vector<char> raw(data, data + size);
  raw.push_back(0);
  raw.push_back(0);
  ConfigPolicy policy(nullptr);
  policy.LoadSection(raw.data(), static_cast<DWORD>(raw.size()));
  Ask(policy);
  return 0;
}
