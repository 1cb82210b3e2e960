#include "store_fixture.h"

#include <platform/control.h>
#include <platform/win32.h>

namespace setstore_test {

void StoreTest::SetUp() {
  PlatformTest::SetUp();
  const std::u16string path = ctl::InstallModule("setstore", kDriverDirectory);
  ASSERT_FALSE(path.empty()) << "setstore could not be installed: " << GetLastError();
  module_ = LoadLibraryW(path.c_str());
  ASSERT_NE(module_, nullptr) << "setstore could not be loaded: " << GetLastError();
  store_.get = BindExport<PFN_dma_GetValue>(module_, "dma_GetValue");
  store_.set = BindExport<PFN_dma_SetValue>(module_, "dma_SetValue");
  ASSERT_NE(store_.get, nullptr);
  ASSERT_NE(store_.set, nullptr);
}

void StoreTest::TearDown() {
  if (module_) FreeLibrary(module_);
  PlatformTest::TearDown();
}

WORD LocationOf(WORD id) {
  for (const ValueRange& range : sst_ValueRanges()) {
    if (id >= range.first && id <= range.last) return range.location;
  }
  return 0xFFFF;
}

const ValueEntry* RowOf(WORD id) {
  for (const ValueRange& range : sst_ValueRanges()) {
    for (const ValueEntry& row : range.rows) {
      if (row.id == id) return &row;
    }
  }
  return nullptr;
}

std::vector<Field> Footprint(const ValueEntry& row, WORD location) {
  const std::size_t offset = static_cast<std::size_t>(row.offset);
  if (row.id == 14) {
    return {{location, offsetof(DEVMODEW, dmPrintQuality), 2},
            {location, offsetof(DEVMODEW, dmYResolution), 2}};
  }
  if (row.id == 311 || row.id == 364) return {{location, offset, 8}};
  if (row.storageType == VALTYPE_STRING || row.storageType == VALTYPE_LOGFONT) {
    return {{location, offset, row.maxSize}};
  }
  DWORD size = 0;
  sst_GetTypeSize(row.id, row.storageType, &size);
  return {{location, offset, size}};
}

}  // namespace setstore_test
