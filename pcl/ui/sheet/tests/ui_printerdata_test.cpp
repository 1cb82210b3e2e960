// The size answers of GetUpgradedPrinterData.
#include <platform/win32.h>

#include "setstore.h"

#include <gtest/gtest.h>

#include <vector>

// Checks which calls GetUpgradedPrinterData refuses: a null buffer with size 0 learns the size
// needed, while a size without a buffer, a short buffer, or a null size pointer fails.
extern "C" BOOL WINAPI GetUpgradedPrinterData(HANDLE printer, BYTE* buffer, DWORD* size);

namespace {

TEST(GetUpgradedPrinterDataTest, SizeQueriesAndShortBuffers) {
  DWORD size = 0;
  EXPECT_TRUE(GetUpgradedPrinterData(nullptr, nullptr, &size));
  EXPECT_EQ(size, DWORD(PRINTER_DATA_SIZE));
  size = 10;
  EXPECT_FALSE(GetUpgradedPrinterData(nullptr, nullptr, &size)) << "no buffer with a size";
  std::vector<BYTE> buffer(PRINTER_DATA_SIZE);
  size = PRINTER_DATA_SIZE - 1;
  EXPECT_FALSE(GetUpgradedPrinterData(nullptr, buffer.data(), &size));
  EXPECT_FALSE(GetUpgradedPrinterData(nullptr, buffer.data(), nullptr));
  // Buffer and size now suffice, which leaves the null printer as the reason to fail.
  size = PRINTER_DATA_SIZE;
  EXPECT_FALSE(GetUpgradedPrinterData(nullptr, buffer.data(), &size)) << "no printer";
}

}  // namespace
