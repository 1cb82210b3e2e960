// Printer-data values: reading by data source with its fall-backs, the
// built-in defaults, writing, and the value family's accessors.
#include "pdvalue.h"
#include "userkeys.h"

#include "ps_fixture.h"

#include <cstring>

namespace pstest {
namespace {

// Tests PrinterDataValue against a printer that is installed and given an id before each test.
// SetData, SetDWord and SetUser store values without going through the class, so reading is
// checked independently of its own writing. The tests then cover the order of sources on a read,
// the target of a write, and the accessors built on both. A failed ASSERT in one of these helpers
// leaves the helper but not the test that called it.
class PdValueTest : public PsCoreTest {
 protected:
  void SetUp() override {
    PsCoreTest::SetUp();
    printer_ = InstallPrinter();
    ASSERT_TRUE(EnsurePrinterId(printer_, nullptr));
  }
  void TearDown() override {
    // The handle is closed before the base class takes down its environment, the reverse of SetUp.
    ClosePrinter(printer_);
    PsCoreTest::TearDown();
  }
  void SetData(const WCHAR* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(printer_, name, type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  void SetDWord(const WCHAR* name, DWORD value) { SetData(name, REG_DWORD, &value, 4); }
  void SetUser(const WCHAR* name, DWORD value) {
    ASSERT_EQ(WriteUserValue(printer_, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4, FALSE),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  HANDLE printer_ = nullptr;
};

// Each place holds its own number, 10, 20, 30 or the built-in 7, so the value read tells where it
// came from. Missing printer data goes straight to the built-in value. A missing user value tries
// the "Default" entry first and never falls back to plain printer data.
TEST_F(PdValueTest, ReadFallsBackThroughTheSources) {
  enum Where { kNone = 0, kData = 1, kUser = 2, kDefault = 4 };
  struct Case {
    const char* name;
    int stored;  // Where bits: value 10 in printer data, 20 per user, 30 as "...Default"
    int source;
    bool ok;
    DWORD value;
  };
  const Case cases[] = {
      {"printer data", kData | kUser | kDefault, 1, true, 10},
      {"printer data missing: built-in", kUser | kDefault, 1, true, 7},
      {"per user", kData | kUser | kDefault, 2, true, 20},
      {"per user missing: Default value", kData | kDefault, 2, true, 30},
      {"per user and Default missing: built-in", kData, 2, true, 7},
      {"Default value", kData | kUser | kDefault, 3, true, 30},
      {"Default missing: built-in", kData, 3, true, 7},
      {"built-in", kData | kUser | kDefault, 0, true, 7},
      {"unimplemented", kData, 4, false, 0xEEEEEEEE},
      {"unknown source", kData, 9, false, 0xEEEEEEEE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the three places first, so a case sees just what its own bits store.
    DeletePrinterDataW(printer_, u"OEMSpecifyJobOwner");
    DeletePrinterDataW(printer_, u"OEMSpecifyJobOwnerDefault");
    DeleteUserSettings(printer_);
    if (c.stored & kData) {
      SetDWord(u"OEMSpecifyJobOwner", 10);
    }
    if (c.stored & kUser) {
      SetUser(u"OEMSpecifyJobOwner", 20);
    }
    if (c.stored & kDefault) {
      SetDWord(u"OEMSpecifyJobOwnerDefault", 30);
    }
    PrinterDataValue values(printer_);
    // A pattern that no source holds: the two refused sources must leave it in place.
    DWORD value = 0xEEEEEEEE;
    EXPECT_EQ(values.ReadValue(u"OEMSpecifyJobOwner", reinterpret_cast<LPBYTE>(&value), 4, c.source),
              c.ok);
    EXPECT_EQ(value, c.value);
  }
}

// The caller's size is an upper bound, not the amount copied. This row is one byte long, so a
// 4-byte read succeeds and the bytes after the first keep their 0xEE.
TEST_F(PdValueTest, BuiltInRowsCopyTheirOwnSizeOnly) {
  PrinterDataValue values(printer_);
  BYTE buffer[8];
  std::memset(buffer, 0xEE, sizeof(buffer));
  ASSERT_TRUE(values.ReadValue(u"SupportJobOwnerTool", buffer, 4, DATASOURCE_BUILTIN));
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[1], 0xEE);
  EXPECT_EQ(buffer[3], 0xEE);
  // A buffer smaller than the row, a name of another case, no row at all.
  EXPECT_FALSE(values.ReadValue(u"OEMJobOwnerName", buffer, 8, DATASOURCE_BUILTIN));
  EXPECT_FALSE(values.ReadValue(u"oemspecifyjobowner", buffer, 8, DATASOURCE_BUILTIN));
  EXPECT_FALSE(values.ReadValue(u"OEMSupportJCL", buffer, 8, DATASOURCE_BUILTIN));

  WCHAR owner[16] = {};
  // Sizes are in bytes: 16 wide characters give 32, enough for the 24 bytes of "UnknownUser" with
  // its terminator.
  ASSERT_TRUE(values.ReadJobOwnerName(owner, sizeof(owner), DATASOURCE_PRINTERDATA));
  EXPECT_EQ(std::u16string(owner), u"UnknownUser");
  EXPECT_TRUE(values.IsFunctionEnabled(0x2, 1, DATASOURCE_BUILTIN));
  EXPECT_EQ(values.GetSupportType(0), 0);
  EXPECT_EQ(values.GetJobAccountMode(DATASOURCE_PRINTERDATA), 1u);
}

TEST_F(PdValueTest, StoredValueLargerThanTheBufferIsAnErrorNotAFallBack) {
  // The level is stored before Restart so that it is in force when the log is read below.
  SetDriverKeyDWord(u"DebugLevel", 4);
  Restart();
  // 17 characters and the terminator make 36 bytes, more than the 16 offered below. The value
  // exists, so the read fails and does not go on to the built-in name.
  SetData(u"OEMJobOwnerName", REG_SZ, u"A long owner name", 36);
  PrinterDataValue values(printer_);
  WCHAR owner[8] = {};
  EXPECT_FALSE(values.ReadJobOwnerName(owner, sizeof(owner), DATASOURCE_PRINTERDATA));
  EXPECT_EQ(std::u16string(owner), u"");
  EXPECT_NE(ReadLog().find("QVPS[ERROR]: pdvalue.cpp("), std::string::npos);
  EXPECT_NE(ReadLog().find("Insufficient buffer size more than 36."), std::string::npos);
}

// Built-in values cannot be written, and the unimplemented and unknown sources are refused too.
// The three writable sources get different numbers, so reading each one back shows that no write
// landed in another's place.
TEST_F(PdValueTest, WritesGoToTheChosenSource) {
  SetDriverKeyDWord(u"DebugLevel", 4);
  Restart();
  PrinterDataValue values(printer_);
  EXPECT_FALSE(values.SetSpecifyJobOwner(3, DATASOURCE_BUILTIN));
  EXPECT_NE(ReadLog().find("Cannot set the default value."), std::string::npos);
  EXPECT_FALSE(values.SetSpecifyJobOwner(3, DATASOURCE_UNIMPLEMENTED));
  EXPECT_FALSE(values.SetSpecifyJobOwner(3, 7));
  EXPECT_NE(ReadLog().find("Invalid DataSource type(7)."), std::string::npos);

  ASSERT_TRUE(values.SetSpecifyJobOwner(4, DATASOURCE_PRINTERDATA));
  ASSERT_TRUE(values.SetSpecifyJobOwner(5, DATASOURCE_USER));
  ASSERT_TRUE(values.SetSpecifyJobOwner(6, DATASOURCE_PRINTERDEFAULT));
  EXPECT_EQ(values.GetSpecifyJobOwner(DATASOURCE_PRINTERDATA), 4);
  EXPECT_EQ(values.GetSpecifyJobOwner(DATASOURCE_USER), 5);
  EXPECT_EQ(values.GetSpecifyJobOwner(DATASOURCE_PRINTERDEFAULT), 6);
  // A null string is refused rather than stored as an empty value.
  EXPECT_FALSE(values.WriteString(u"OEMMailAddress", nullptr, DATASOURCE_PRINTERDATA));
}

TEST_F(PdValueTest, RefusedWriteIsRetriedWithFullAccess) {
  HANDLE user_handle = nullptr;
  // A handle opened for use alone may not set printer data, so the first attempt on it is refused
  // and success depends on the retry.
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(u"PS Printer", &user_handle, &use));
  PrinterDataValue values(user_handle);
  EXPECT_TRUE(values.SetMailAddress(u"a@b.example", DATASOURCE_PRINTERDATA));
  WCHAR mail[32] = {};
  EXPECT_TRUE(values.ReadMailAddress(mail, sizeof(mail), DATASOURCE_PRINTERDATA));
  EXPECT_EQ(std::u16string(mail), u"a@b.example");

  // Without administration rights the retry fails as well, and the caller is told so.
  ctl::SetPrinterAdministration(false);
  EXPECT_FALSE(values.SetMailAddress(u"c@d.example", DATASOURCE_PRINTERDATA));
  ClosePrinter(user_handle);
}

TEST_F(PdValueTest, FunctionSlotsAndFeatureSwitches) {
  SetDriverKeyDWord(u"DebugLevel", 4);
  Restart();
  PrinterDataValue values(printer_);
  EXPECT_FALSE(values.IsMailNoticeEnabled(DATASOURCE_PRINTERDATA));
  EXPECT_TRUE(values.IsAccountToolEnabled(DATASOURCE_PRINTERDATA));
  // The mail notice and the account tool share slot 1. The account tool's 0x2 comes from the
  // built-in value, so the write has to read the slot first and change just its own bit.
  ASSERT_TRUE(values.SetMailNoticeEnabled(TRUE, DATASOURCE_PRINTERDATA));
  EXPECT_TRUE(values.IsMailNoticeEnabled(DATASOURCE_PRINTERDATA));
  EXPECT_TRUE(values.IsAccountToolEnabled(DATASOURCE_PRINTERDATA));  // slot 1 kept its 0x2
  // Slots 0 and 5 lie just outside the accepted range, and both reading and writing log the
  // number.
  EXPECT_FALSE(values.SetFunctionEnabled(0x1, 5, TRUE, DATASOURCE_PRINTERDATA));
  EXPECT_FALSE(values.IsFunctionEnabled(0x1, 0, DATASOURCE_PRINTERDATA));
  EXPECT_NE(ReadLog().find("Invalid slot no = 5."), std::string::npos);
  EXPECT_NE(ReadLog().find("Invalid slot no = 0."), std::string::npos);

  EXPECT_FALSE(values.ArePSFeaturesDisabled(0));
  ASSERT_TRUE(values.DisablePSFeatures(0));
  EXPECT_TRUE(values.ArePSFeaturesDisabled(0));
  ASSERT_TRUE(values.EnablePSFeatures(0));
  EXPECT_FALSE(values.ArePSFeaturesDisabled(0));
  // Written past the class, so the getter must look at the stored value and not remember its own
  // last write.
  SetDWord(u"OEMDisablePSFeatures", 0x80000000);  // set from outside
  EXPECT_TRUE(values.ArePSFeaturesDisabled(0));

  ASSERT_TRUE(values.SetSupportCapability(0x93E7C));
  EXPECT_EQ(values.GetSupportCapability(), 0x93E7Cu);
  // Capabilities are tested as bits: 0x93E7C contains 0x10000, but neither 0x20000 nor 0x1.
  EXPECT_TRUE(values.IsCapabilitySupported(0x10000));
  EXPECT_FALSE(values.IsCapabilitySupported(0x20000));
  EXPECT_FALSE(values.IsCapabilitySupported(0x1));
  ASSERT_TRUE(SetSupportJCL(printer_, 2));
  EXPECT_EQ(values.GetSupportType(0), 2);
  WORD filestead = 9;
  // With nothing stored the getter reports failure, which lets a caller tell "not set" from a
  // stored value.
  EXPECT_FALSE(GetSupportFilestead(printer_, &filestead));
  ASSERT_TRUE(SetSupportFilestead(printer_, 1));
  EXPECT_TRUE(GetSupportFilestead(printer_, &filestead));
  EXPECT_EQ(filestead, 1);
}

TEST_F(PdValueTest, AccountInfoIsStoredAsNamedItems) {
  PrinterDataValue values(printer_);
  JobAccountInfo info{};
  ASSERT_TRUE(values.ReadJobAccountInfo(&info, DATASOURCE_PRINTERDATA));
  // With nothing stored the flags come from the built-in defaults.
  EXPECT_EQ(info.Flags, 0x1Cu);

  // A stored value with a Flags item and a UserId item only.
  const char16_t stored[] = u"Flags=5\0UserId=alice\0Other=x\0";
  // The array size includes the literal's own terminator, which closes the multi-string. The
  // unknown name "Other" is ignored, and fields without an item come back empty.
  SetData(u"OEMJobAccountInfo", REG_MULTI_SZ, stored, sizeof(stored));
  ASSERT_TRUE(values.ReadJobAccountInfo(&info, DATASOURCE_PRINTERDATA));
  EXPECT_EQ(info.Flags, 5u);
  EXPECT_EQ(std::u16string(info.UserId), u"alice");
  EXPECT_EQ(std::u16string(info.AccountId), u"");
  EXPECT_EQ(std::u16string(info.PopupChargePassword), u"");

  JobAccountInfo written{};
  InitJobAccountInfo(&written);
  written.Flags = 0x22;
  std::u16string long_id(40, u'x');  // stored cut to the field
  // 33 counts the terminator, so the 40 characters are cut to 32 before the value is written.
  lstrcpynW(written.AccountId, long_id.c_str(), 33);
  lstrcpynW(written.PopupPassword, u"secret", 17);
  ASSERT_TRUE(values.WriteJobAccountInfo(&written, DATASOURCE_USER));
  JobAccountInfo back{};
  ASSERT_TRUE(values.ReadJobAccountInfo(&back, DATASOURCE_USER));
  // Compares whole structures, so the bytes behind each text's terminator must match too; both
  // sides start out zeroed for that reason.
  EXPECT_EQ(std::memcmp(&back, &written, sizeof(back)), 0);
  EXPECT_EQ(std::u16string(back.AccountId), std::u16string(32, u'x'));
}

TEST_F(PdValueTest, PlainPrinterValues) {
  ASSERT_TRUE(SetUserModeDriverName(printer_, u"psbridge.dll"));
  EXPECT_FALSE(HasEulaResult(printer_));
  ASSERT_TRUE(SetEulaResult(printer_, TRUE));
  EXPECT_TRUE(HasEulaResult(printer_));
  WCHAR eula[8] = {};
  DWORD type = 0, needed = 0;
  GetPrinterDataW(printer_, u"OEMEULAResult", &type, reinterpret_cast<LPBYTE>(eula), sizeof(eula), &needed);
  // The result is stored as a word of text, not as a number.
  EXPECT_EQ(std::u16string(eula), u"Agree");

  ASSERT_TRUE(SetNetAddress(printer_, u"10.1.2.3"));
  WCHAR address[4] = {};
  // The size has two meanings on return. On failure it is the bytes needed with the terminator, (8
  // + 1) * 2 = 18; on success it is the bytes of text without it, 8 * 2 = 16.
  DWORD size = sizeof(address);
  EXPECT_FALSE(GetNetAddress(printer_, address, &size));
  EXPECT_EQ(size, 18u);  // the needed bytes
  WCHAR whole[16] = {};
  size = sizeof(whole);
  ASSERT_TRUE(GetNetAddress(printer_, whole, &size));
  EXPECT_EQ(size, 16u);  // without the terminator
  EXPECT_EQ(std::u16string(whole), u"10.1.2.3");
}

// The holder must be released through DestroyPrinterDataValue, which takes the pointer's address
// and sets it to null.
TEST_F(PdValueTest, HolderComesFromTheModuleHeap) {
  PrinterDataValue* holder = nullptr;
  ASSERT_TRUE(CreatePrinterDataValue(&holder, printer_));
  ASSERT_NE(holder, nullptr);
  EXPECT_NE(memBlockOf(holder), nullptr);
  // Nothing is stored for this printer, so the built-in 7 is returned.
  EXPECT_EQ(holder->GetSpecifyJobOwnerOwnSource(), 7);
  DestroyPrinterDataValue(&holder);
  EXPECT_EQ(holder, nullptr);
  EXPECT_FALSE(CreatePrinterDataValue(nullptr, printer_));
}

}  // namespace
}  // namespace pstest
