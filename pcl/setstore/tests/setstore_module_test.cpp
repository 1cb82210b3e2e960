// The module as the drivers find it: its exports by name, and no entry point.
#include "store_fixture.h"

#include <gtest/gtest.h>

namespace setstore_test {
namespace {

using ModuleTest = StoreTest;

TEST_F(ModuleTest, ExportsItsFunctionsByNameAndDeclaresNoEntryPoint) {
  for (const char* name : {"dma_GetValue", "dma_SetValue", "DllMain"}) {
    EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
  }
  // DllMain is there for those who look for it, but the loader runs only a
  // declared entry point, and setstore declares none.
  EXPECT_EQ(GetProcAddress(module_, VORN_MODULE_ENTRY_SYMBOL), nullptr);
  const auto dllMain = BindExport<PDLL_ENTRY_POINT>(module_, "DllMain");
  EXPECT_EQ(dllMain(reinterpret_cast<HINSTANCE>(module_), DLL_PROCESS_ATTACH, nullptr), TRUE);
}

TEST_F(ModuleTest, TwoLoadsFromTwoDirectoriesWorkOnTheCallersBuffersAlone) {
  // A second copy, as a second driver directory would hold it: whatever one
  // copy writes, the other reads from the same buffers.
  const std::u16string other = ctl::InstallModule("setstore", u"C:\\Program Files\\Vorn");
  ASSERT_FALSE(other.empty());
  HMODULE second = LoadLibraryW(other.c_str());
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, module_);
  const auto get = BindExport<PFN_dma_GetValue>(second, "dma_GetValue");
  ASSERT_EQ(Set<WORD>(5123, VALTYPE_WORD, 4321), DMA_STATUS_OK);
  WORD type = 0, location = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  EXPECT_EQ(get(5123, nullptr, buffers_.printer.get(), &type, &size, &value, &location),
            DMA_STATUS_OK);
  EXPECT_EQ(value, 4321u);
  EXPECT_TRUE(FreeLibrary(second));
}

}  // namespace
}  // namespace setstore_test
