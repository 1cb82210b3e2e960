/*
 * Checks the monitor's entry table and its initialisation, then the helpers for comparing,
 * buffers, text conversion and model masks. MonitorTest has initialised the monitor before each
 * test and passes monitor_ to pfnShutdown afterwards. A test that shuts the monitor down therefore
 * has to initialise it again and store the new handle in monitor_.
 */
#include "lm_fixture.h"

#include <cstring>

namespace {

using vorn::testing::SetVersion;
using ModuleTest = vorn::testing::MonitorTest;

TEST_F(ModuleTest, TableHoldsExactlyTheMonitorsEntries) {
  ASSERT_NE(table_, nullptr);
  // Eight bytes for cbSize and its padding, and 19 function pointers of eight bytes: 8 + 152 =
  // 160. The spooler reads this size to learn which entries the table has.
  EXPECT_EQ(table_->cbSize, 160u);
  EXPECT_NE(table_->pfnOpenPortEx, nullptr);
  EXPECT_NE(table_->pfnStartDocPort, nullptr);
  EXPECT_NE(table_->pfnWritePort, nullptr);
  EXPECT_NE(table_->pfnReadPort, nullptr);
  EXPECT_NE(table_->pfnEndDocPort, nullptr);
  EXPECT_NE(table_->pfnClosePort, nullptr);
  EXPECT_NE(table_->pfnGetPrinterDataFromPort, nullptr);
  EXPECT_NE(table_->pfnShutdown, nullptr);
  // The spooler takes a null entry as "not supported", so an entry filled by accident would change
  // how it treats the monitor.
  for (const void* entry : {reinterpret_cast<const void*>(table_->pfnEnumPorts),
                            reinterpret_cast<const void*>(table_->pfnOpenPort),
                            reinterpret_cast<const void*>(table_->pfnAddPort),
                            reinterpret_cast<const void*>(table_->pfnAddPortEx),
                            reinterpret_cast<const void*>(table_->pfnConfigurePort),
                            reinterpret_cast<const void*>(table_->pfnDeletePort),
                            reinterpret_cast<const void*>(table_->pfnSetPortTimeOuts),
                            reinterpret_cast<const void*>(table_->pfnXcvOpenPort),
                            reinterpret_cast<const void*>(table_->pfnXcvDataPort),
                            reinterpret_cast<const void*>(table_->pfnXcvClosePort),
                            reinterpret_cast<const void*>(table_->pfnSendRecvBidiDataFromPort)}) {
    EXPECT_EQ(entry, nullptr);
  }
  // The handle is the cell that holds the spooler's record.
  EXPECT_EQ(*static_cast<MONITORINIT**>(monitor_), init_);
  EXPECT_EQ(LmMonitorInit(), init_);
}

// Each row spoils one field of a copy, so init_ stays complete for the shutdown in TearDown.
TEST_F(ModuleTest, IncompleteMonitorInitIsRefused) {
  struct Row {
    const char* name;
    void (*spoil)(MONITORINIT&);
  } rows[] = {
      {"no registry callbacks", [](MONITORINIT& init) { init.pMonitorReg = nullptr; }},
      {"no registry root", [](MONITORINIT& init) { init.hckRegistryRoot = nullptr; }},
      {"no spooler", [](MONITORINIT& init) { init.hSpooler = nullptr; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MONITORINIT init = *init_;
    row.spoil(init);
    HANDLE handle = nullptr;
    // Cleared so that an error left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(InitializePrintMonitor2(&init, &handle), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

// Versions from 5.1 on add the bit 0x1000 to the mask: 0x195 becomes 0x1195. The Vista test starts
// at 6.0, and 10.0 must pass both, so major and minor have to be compared together.
TEST_F(ModuleTest, PendingJobMaskFollowsTheSystemVersion) {
  struct Row {
    DWORD major, minor, mask;
    bool xp, vista;
    // clang-format off
  } rows[] = {
      {5, 0, 0x195, false, false},
      {5, 1, 0x1195, true, false},
      {5, 2, 0x1195, true, false},
      {6, 0, 0x1195, true, true},
      {10, 0, 0x1195, true, true},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.major << "." << row.minor);
    SetVersion(row.major, row.minor);
    // The mask is read from the state after a new initialisation, so the monitor is ended and
    // started again for each version. TearDown then gets the handle of the last row.
    table_->pfnShutdown(monitor_);
    ASSERT_NE(InitializePrintMonitor2(init_, &monitor_), nullptr);
    EXPECT_EQ(LmState().pending_job_mask, row.mask);
    EXPECT_EQ(LmIsXpOrLater(), row.xp);
    EXPECT_EQ(LmIsVistaOrLater(), row.vista);
  }
}

TEST_F(ModuleTest, ShutdownEndsTheInitialisedState) {
  table_->pfnShutdown(monitor_);
  EXPECT_EQ(LmMonitorInit(), nullptr);
  HANDLE again = nullptr;
  ASSERT_NE(InitializePrintMonitor2(init_, &again), nullptr);
  EXPECT_EQ(LmMonitorInit(), init_);
  // The old handle ended with the shutdown; TearDown must be given the new one.
  monitor_ = again;
}

// Differs from the C library on purpose of these checks: strncmp would stop at the shared zero
// byte and call both arrays equal, while here the fourth byte decides. Bytes compare as signed, so
// 0x80 counts as -128 and sorts before 1.
TEST_F(ModuleTest, StrNCmpComparesPastZeroBytes) {
  const char a[4] = {'A', 'B', 0, 'C'};
  const char b[4] = {'A', 'B', 0, 'D'};
  const char high[1] = {static_cast<char>(0x80)};
  const char low[1] = {0x01};
  EXPECT_LT(LmStrNCmp(a, b, 4), 0);
  EXPECT_EQ(LmStrNCmp(a, b, 3), 0);
  EXPECT_EQ(LmStrNCmp(a, b, 0), 0);
  EXPECT_LT(LmStrNCmp(high, low, 1), 0);  // signed bytes
  const char* text = "abc";
  EXPECT_EQ(LmStrChr(text, 'c'), text + 2);
  // strchr would return the address of the terminator here; LmStrChr reports nothing found.
  EXPECT_EQ(LmStrChr(text, 0), nullptr);
  EXPECT_EQ(LmStrChr(nullptr, 'a'), nullptr);
}

TEST_F(ModuleTest, BuffersGrowAndShrinkOnTheHeap) {
  BYTE* buffer = nullptr;
  DWORD length = 0;
  const BYTE one[] = {1, 2, 3};
  const BYTE two[] = {4, 5};
  // An append with no bytes or no source is refused and must leave both the pointer and the length
  // untouched.
  EXPECT_FALSE(LmAppendBuffer(&buffer, &length, one, 0));
  EXPECT_FALSE(LmAppendBuffer(&buffer, &length, nullptr, 3));
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(length, 0u);
  ASSERT_TRUE(LmAppendBuffer(&buffer, &length, one, 3));
  ASSERT_TRUE(LmAppendBuffer(&buffer, &length, two, 2));
  ASSERT_EQ(length, 5u);
  EXPECT_EQ(std::memcmp(buffer, "\1\2\3\4\5", 5), 0);
  // Trimming takes bytes from the front and moves the rest up: of 1 2 3 4 5, the last three
  // remain.
  ASSERT_TRUE(LmTrimBuffer(&buffer, &length, 2));
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(std::memcmp(buffer, "\3\4\5", 3), 0);
  // Trimming the whole length leaves a null pointer, not an empty block, the same state an append
  // can start from.
  ASSERT_TRUE(LmTrimBuffer(&buffer, &length, 3));
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_FALSE(LmTrimBuffer(&buffer, &length, 0));

  char* text = nullptr;
  // Starts from a null pointer, so the first append creates the string; the caller frees it with
  // LmFreeA.
  ASSERT_TRUE(LmAppendString(&text, "@PJL "));
  ASSERT_TRUE(LmAppendString(&text, "INFO"));
  EXPECT_STREQ(text, "@PJL INFO");
  LmFreeA(text);
}

TEST_F(ModuleTest, TextConversions) {
  // Fixed so that the result does not depend on the system's setting: in code page 1252 the
  // accented letter is the single byte E9.
  ctl::SetAnsiCodePage(1252);
  char* ansi = LmWideToAnsi(u"Caf\u00e9");
  ASSERT_NE(ansi, nullptr);
  EXPECT_STREQ(ansi, "Caf\xe9");
  LmFreeA(ansi);
  // Three UTF-8 bytes, E2 80 93, become the one wide character U+2013.
  WCHAR* wide = LmUtf8ToWide("Bereit \xe2\x80\x93 Fach 2");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::u16string(wide), u"Bereit \u2013 Fach 2");
  LmFreeW(wide);
  EXPECT_EQ(LmWideToAnsi(nullptr), nullptr);
  EXPECT_EQ(LmStrDupW(nullptr), nullptr);
}

// A mask is two DWORDs. `own` has its bit in the second and `other` in the first, so a helper that
// looked at only one of them would fail here.
TEST_F(ModuleTest, ModelMasks) {
  const LmModelMask own = {0, 0x20};
  const LmModelMask other = {0x1, 0};
  const LmModelMask all = {0xFFFFFFFF, 0xFFFFFFFF};
  EXPECT_TRUE(LmMaskIntersects(own, all));
  EXPECT_FALSE(LmMaskIntersects(own, other));
  EXPECT_TRUE(LmMaskDiffers(own, other));
  EXPECT_FALSE(LmMaskDiffers(own, own));
  LmModelMask target{};
  LmMaskAssign(&target, own);
  EXPECT_FALSE(LmMaskDiffers(target, own));
}

}  // namespace
