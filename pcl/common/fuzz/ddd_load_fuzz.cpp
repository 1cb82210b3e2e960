// Fuzzes the description loader: each input is written as a model file
// without companion, opened, and every attribute, index and record
// location is walked. The loader must refuse damaged input without reading
// outside it.
#include "ddd.h"

#include <platform/control.h>
#include <platform/control/files.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

constexpr char16_t kPath[] = u"C:\\Fuzz\\FUZZ.DDD";

void Walk(DescriptionFile* model, DescriptionFile* companion) {
  for (WORD item = 0; item < 41; ++item) {
    ddd_GetAttributeCount(model, item);
    ddd_GetAttributeValue(model, item, 4, 1);
    for (WORD n = 0; n < 3; ++n) {
      LPWSTR text = ddd_GetAttributeString(model, item, n);
      if (text != nullptr) GlobalFree(text);
    }
  }
  const WORD kinds[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  for (WORD kind : kinds) {
    WORD count = ddd_CountRecords(model, kind);
    for (WORD position = 1; position <= count && position <= 64; ++position) {
      WORD selector = 0;
      ddd_LocateRecord(DDD_BY_POSITION, model, companion, DDD_FILE_MODEL, kind, position, &selector);
      ddd_LocateRecordOrOption(model, companion, DDD_FILE_MODEL, kind, position, 1, &selector);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  auto root = std::filesystem::temp_directory_path() / "vorn-ddd-fuzz";
  std::filesystem::create_directories(root);
  ctl::Reset(root.string());
  std::filesystem::create_directories(ctl::HostPath(u"C:\\Fuzz"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream f(ctl::HostPath(kPath), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  DescriptionFile model{};
  DescriptionFile companion{};
  if (ddd_OpenDescription(kPath, &model, &companion) == DDD_OK) {
    Walk(&model, &companion);
    ddd_ClosePair(&model, &companion);
  }
  return 0;
}
