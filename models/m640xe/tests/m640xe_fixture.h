// Test fixture over the M640xe description the build compiled: the pair
// opened from the driver directory, the settings manager bound, and a
// zeroed SettingsBuffer and PrinterData block to store values in.
#pragma once

#include "ddd_fixture.h"

#include <functional>
#include <memory>

namespace m640xe_testing {

class M640xeTest : public ddd_testing::DescriptionTest {
 protected:
  void SetUp() override {
    DescriptionTest::SetUp();
    ASSERT_EQ(OpenM640xe(), DDD_OK);
    ASSERT_TRUE(LoadStore());
    std::memset(settings_.get(), 0, sizeof(SettingsBuffer));
    std::memset(printerData_.get(), 0, sizeof(PrinterData));
  }

  SettingsBuffer* settings() { return settings_.get(); }
  PrinterData* printerData() { return printerData_.get(); }

  // Calls each(n, value) for option n (1-based) of a numeric setting.
  void ForEachOption(WORD ddmid, const std::function<void(WORD, ULONGLONG)>& each) {
    for (WORD n = 1;; ++n) {
      LPWSTR name = nullptr;
      void* value = nullptr;
      WORD type = 0;
      if (ddd_GetOptionValueCopy(&model, &companion, ddmid, n, &name, &value, &type) != DDD_OK)
        break;
      ULONGLONG slot = 0;
      if (value != nullptr && type != VALTYPE_STRING) {
        std::memcpy(&slot, value,
                    type == VALTYPE_BYTE                              ? 1
                    : (type == VALTYPE_SHORT || type == VALTYPE_WORD) ? 2
                                                                      : 4);
      }
      ddd_FreeMemory(name);
      ddd_FreeMemory(value);
      each(n, slot);
    }
  }

 private:
  std::unique_ptr<SettingsBuffer> settings_ = std::make_unique<SettingsBuffer>();
  std::unique_ptr<PrinterData> printerData_ = std::make_unique<PrinterData>();
};

}  // namespace m640xe_testing
