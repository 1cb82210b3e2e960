// Binding to the settings manager and the module paths.
#include "ddmid.h"
#include "driver_fixture.h"

#include <cstring>
#include <vector>

namespace {

using pcltest::kDriverDir;

class DmTest : public pcltest::DriverTest {
 protected:
  void TearDown() override {
    for (; loads_ > 0; --loads_) {
      dm_UnloadStore();
    }
    DriverTest::TearDown();
  }

  BOOL LoadStore() {
    ++loads_;
    return dm_LoadStore(host_);
  }

  // Calls made into the installed store so far.
  static LONG StoreCalls() {
    const HMODULE store =
        GetModuleHandleW((std::u16string(kDriverDir) + u"\\teststore.dll").c_str());
    if (store == nullptr) {
      return -1;
    }
    auto calls = reinterpret_cast<LONG (*)()>(
        reinterpret_cast<void (*)()>(GetProcAddress(store, "teststore_Calls")));
    return calls != nullptr ? calls() : -1;
  }

  static bool StoreLoaded() {
    return GetModuleHandleW((std::u16string(kDriverDir) + u"\\teststore.dll").c_str()) != nullptr;
  }

  int loads_ = 0;
  SettingsBuffer settings_{};
  BYTE* raw_ = reinterpret_cast<BYTE*>(&settings_);
  PrinterData printer_{};
};

TEST_F(DmTest, RecordsTheModulePaths) {
  LoadHost();
  EXPECT_EQ(dm_GetModuleInstance(), host_);
  WCHAR dir[260] = {};
  EXPECT_FALSE(dm_GetDriverDirectory(dir, 519));
  EXPECT_EQ(dir[0], 0);
  ASSERT_TRUE(dm_GetDriverDirectory(dir, 520));
  EXPECT_EQ(std::u16string(dir), std::u16string(kDriverDir) + u"\\");
  ASSERT_NE(dm_GetResourcePath(), nullptr);
  EXPECT_EQ(std::u16string(dm_GetResourcePath()), std::u16string(kDriverDir) + u"\\testres.dll");
}

TEST_F(DmTest, PathReferencesAreCounted) {
  LoadHost();
  dm_InitModulePaths(reinterpret_cast<HINSTANCE>(0x1234), nullptr);  // a further reference
  EXPECT_EQ(dm_GetModuleInstance(), host_);
  dm_ReleaseModulePaths();
  EXPECT_EQ(dm_GetModuleInstance(), host_);
  dm_ReleaseModulePaths();
  EXPECT_EQ(dm_GetModuleInstance(), nullptr);
  dm_ReleaseModulePaths();  // no reference left: nothing happens

  dm_InitModulePaths(host_, nullptr);
  dm_InitModulePaths(host_, nullptr);
  dm_ResetModulePaths();
  EXPECT_EQ(dm_GetModuleInstance(), nullptr);
}

TEST_F(DmTest, FallbackPathServesWhenTheModuleHasNoFile) {
  LoadHost();
  dm_ResetModulePaths();
  // A handle the loader does not know has no file name.
  dm_InitModulePaths(reinterpret_cast<HINSTANCE>(0x1234), u"C:\\Other\\Dir\\lib.dll");
  WCHAR dir[260] = {};
  ASSERT_TRUE(dm_GetDriverDirectory(dir, sizeof(dir)));
  EXPECT_EQ(std::u16string(dir), u"C:\\Other\\Dir\\");
  EXPECT_EQ(dm_GetResourcePath(), nullptr);  // no string 32767 to read
}

TEST_F(DmTest, ReadsThroughTheStoreAndTurnsOffsetsIntoAddresses) {
  pcltest::DriverTest::Install("pcl_teststore", u"teststore.dll");
  LoadHost();
  ASSERT_TRUE(LoadStore());

  struct Case {
    WORD ddmid;
    BYTE* expected;
    WORD type;
  };
  const Case cases[] = {
      {DDMID_FORM_NAME, raw_ + 102, 6},
      {DDMID_STAMP_FONT, raw_ + 588, 9},
      {DDMID_EXTENSION_FORMAT, raw_ + 1532 + 10, 6},
      {DDMID_OWNER_NAME, printer_.bytes + 20, 6},
  };
  for (const Case& c : cases) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    ASSERT_EQ(dm_GetValue(c.ddmid, &settings_, &printer_, &type, &size, &value), 0) << c.ddmid;
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(reinterpret_cast<BYTE*>(value), c.expected) << c.ddmid;
  }

  const DWORD stored = 0x12345678;
  std::memcpy(raw_ + 324, &stored, 4);
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  ASSERT_EQ(dm_GetValue(DDMID_ADJUST_GROUPS, &settings_, nullptr, &type, &size, &value), 0);
  EXPECT_EQ(value, 0x12345678u);
  EXPECT_EQ(size, 4);
}

TEST_F(DmTest, SlotOfAReadWritesBack) {
  pcltest::DriverTest::Install("pcl_teststore", u"teststore.dll");
  LoadHost();
  ASSERT_TRUE(LoadStore());
  SettingsBuffer source{};
  const char16_t name[] = u"A4 Custom";
  std::memcpy(source.extension.bytes + 10, name, sizeof(name));
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  ASSERT_EQ(dm_GetValue(DDMID_EXTENSION_FORMAT, &source, nullptr, &type, &size, &value), 0);
  ASSERT_EQ(dm_SetValue(DDMID_EXTENSION_FORMAT, &settings_, nullptr, type, size, &value), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(raw_ + 1532 + 10)), name);
}

TEST_F(DmTest, TypedConveniencesCheckTheSize) {
  pcltest::DriverTest::Install("pcl_teststore", u"teststore.dll");
  LoadHost();
  ASSERT_TRUE(LoadStore());
  const SHORT paper = 9;
  std::memcpy(raw_ + 78, &paper, 2);
  EXPECT_EQ(dm_GetValueAs(&settings_, nullptr, DDMID_PAPER_SIZE, 2), 9u);
  EXPECT_EQ(dm_GetValueAs(&settings_, nullptr, DDMID_PAPER_SIZE, 1), 0u);  // size 2 is not 4
  EXPECT_EQ(dm_GetValueAs(&settings_, nullptr, DDMID_PAPER_SIZE, 7), 0u);
  EXPECT_EQ(dm_GetValueAs(nullptr, nullptr, DDMID_PAPER_SIZE, 2), 0u);
  const SHORT minusOne = -1;
  std::memcpy(raw_ + 78, &minusOne, 2);
  EXPECT_EQ(dm_GetValueAs(&settings_, nullptr, DDMID_PAPER_SIZE, 2), 65535u);
  EXPECT_EQ(dm_GetValueAs(&settings_, nullptr, DDMID_FORM_NAME, 6),
            reinterpret_cast<ULONGLONG>(raw_ + 102));

  EXPECT_EQ(dm_SetValueAs(&settings_, nullptr, DDMID_PAPER_SIZE, 2, 0xABCD0011), 0);
  SHORT written = 0;
  std::memcpy(&written, raw_ + 78, 2);
  EXPECT_EQ(written, 0x0011);
  EXPECT_EQ(dm_SetValueAs(&settings_, nullptr, DDMID_PAPER_SIZE, 4, 5),
            0);  // refused size: still 0
  EXPECT_EQ(dm_SetValueAs(nullptr, nullptr, DDMID_PAPER_SIZE, 2, 5), -1);
  const LONG before = StoreCalls();
  EXPECT_EQ(dm_SetValueAs(&settings_, nullptr, DDMID_PAPER_SIZE, 6, 5), 0);  // writes nothing
  EXPECT_EQ(StoreCalls(), before);
}

// The settings manager itself, under the name the host's resources give.
TEST_F(DmTest, WorksWithTheSettingsManager) {
  pcltest::DriverTest::Install("setstore", u"teststore.dll");
  LoadHost();
  ASSERT_TRUE(LoadStore());
  settings_.dmPublic.dmPaperSize = 9;
  EXPECT_EQ(dm_GetValueAs(&settings_, nullptr, DDMID_PAPER_SIZE, VALTYPE_SHORT), 9u);
  EXPECT_EQ(dm_GetValueAs(&settings_, nullptr, DDMID_PAPER_SIZE, VALTYPE_BOOL), 0u);
  EXPECT_EQ(dm_SetValueAs(&settings_, nullptr, DDMID_PAPER_SIZE, VALTYPE_SHORT, 0x10005), 0);
  EXPECT_EQ(settings_.dmPublic.dmPaperSize, 5);

  struct Case {
    WORD ddmid;
    const BYTE* expected;
  };
  // clang-format off
  const Case cases[] = {
      {DDMID_FORM_NAME, raw_ + 102},                        // the DEVMODE
      {1795, settings_.extension.bytes + 4},   // the SettingsExtension
      {DDMID_OWNER_NAME, printer_.bytes + 18},             // the PrinterData block
  };
  // clang-format on
  for (const Case& c : cases) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    ASSERT_EQ(dm_GetValue(c.ddmid, &settings_, &printer_, &type, &size, &value), 0) << c.ddmid;
    EXPECT_EQ(type, VALTYPE_STRING);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(value), c.expected) << c.ddmid;
  }

  // A text written from the slot of another buffer's read.
  PrinterData source{};
  const char16_t name[] = u"Accounting";
  std::memcpy(source.bytes + 18, name, sizeof(name));
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  ASSERT_EQ(dm_GetValue(DDMID_OWNER_NAME, &settings_, &source, &type, &size, &value), 0);
  EXPECT_EQ(size, static_cast<LONG>(sizeof(name)));
  ASSERT_EQ(dm_SetValue(DDMID_OWNER_NAME, &settings_, &printer_, type, size, &value), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(printer_.bytes + 18)), name);
}

TEST_F(DmTest, LoadCountKeepsTheStoreUntilTheLastUnload) {
  pcltest::DriverTest::Install("pcl_teststore", u"teststore.dll");
  LoadHost();
  ASSERT_TRUE(LoadStore());
  ASSERT_TRUE(LoadStore());
  dm_UnloadStore();
  --loads_;
  EXPECT_TRUE(StoreLoaded());
  dm_UnloadStore();
  --loads_;
  EXPECT_FALSE(StoreLoaded());
  // Bound exports went with it: reads answer 16 again.
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  EXPECT_EQ(dm_GetValue(DDMID_PAPER_SIZE, &settings_, nullptr, &type, &size, &value), 16);
  dm_UnloadStore();  // unbalanced: ignored
  ASSERT_TRUE(LoadStore());
  EXPECT_EQ(dm_GetValue(DDMID_PAPER_SIZE, &settings_, nullptr, &type, &size, &value), 0);
}

TEST_F(DmTest, MissingStoreAnswers16WithoutCalling) {
  LoadHost();
  EXPECT_FALSE(LoadStore());
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  EXPECT_EQ(dm_GetValue(DDMID_PAPER_SIZE, &settings_, nullptr, &type, &size, &value), 16);
  EXPECT_EQ(dm_SetValue(DDMID_PAPER_SIZE, &settings_, nullptr, 2, 2, &value), 16);
  EXPECT_EQ(dm_GetValueAs(&settings_, nullptr, DDMID_PAPER_SIZE, 2), 0u);
  // The count was raised all the same: a second load reports success.
  EXPECT_TRUE(LoadStore());
}

TEST_F(DmTest, LoadWithoutInstanceFails) {
  LoadHost();
  EXPECT_FALSE(dm_LoadStore(nullptr));
  dm_UnloadStore();
}

TEST_F(DmTest, MissingExportAnswers16AndIsLookedUpAgain) {
  pcltest::DriverTest::Install("pcl_halfstore", u"teststore.dll");
  LoadHost();
  ASSERT_TRUE(LoadStore());
  ULONGLONG value = 9;
  EXPECT_EQ(dm_SetValue(DDMID_PAPER_SIZE, &settings_, nullptr, 2, 2, &value), 16);
  EXPECT_EQ(dm_SetValue(DDMID_PAPER_SIZE, &settings_, nullptr, 2, 2, &value), 16);
  const LONG before = StoreCalls();
  WORD type = 0;
  LONG size = 0;
  EXPECT_EQ(dm_GetValue(DDMID_PAPER_SIZE, &settings_, nullptr, &type, &size, &value), 0);
  EXPECT_EQ(StoreCalls(), before + 1);
}

TEST_F(DmTest, MissingArgumentsAnswer16WithoutCalling) {
  pcltest::DriverTest::Install("pcl_teststore", u"teststore.dll");
  LoadHost();
  ASSERT_TRUE(LoadStore());
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  const LONG before = StoreCalls();
  EXPECT_EQ(dm_GetValue(DDMID_PAPER_SIZE, &settings_, nullptr, nullptr, &size, &value), 16);
  EXPECT_EQ(dm_GetValue(DDMID_PAPER_SIZE, &settings_, nullptr, &type, nullptr, &value), 16);
  EXPECT_EQ(dm_GetValue(DDMID_PAPER_SIZE, &settings_, nullptr, &type, &size, nullptr), 16);
  EXPECT_EQ(dm_SetValue(DDMID_PAPER_SIZE, &settings_, nullptr, 2, 2, nullptr), 16);
  EXPECT_EQ(StoreCalls(), before);
}

TEST_F(DmTest, ExceptionInsideTheStoreIsTracedAndAnswered16) {
  pcltest::DriverTest::Install("pcl_teststore", u"teststore.dll");
  LoadHost();
  WriteFile(std::u16string(kDriverDir) + u"\\pxldrv.cfg", "[DEFAULT]\r\nLog=0x1\r\n");
  ASSERT_TRUE(LoadStore());
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  EXPECT_EQ(dm_GetValue(0xDEAD, &settings_, nullptr, &type, &size, &value), 16);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(ReadFile(u"C:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_TRACE_LOG.txt"),
            "An exception occurred in dma_GetValue. wFuncID[0xdead]\r\n");
}

}  // namespace
