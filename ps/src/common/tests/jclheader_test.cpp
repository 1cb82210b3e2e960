// Job-owner and host-address attributes: encodings, name checks, the local
// address through the socket library, and the builder over a printer.
#include "jclheader.h"

#include "jobinfo.h"
#include "pdvalue.h"

#include "ps_fixture.h"

#include <cstring>
#include <vector>

namespace pstest {
namespace {

// Fixture that can put a scripted socket library in the system's place. It holds its own reference
// to the module in ws2_, through which a test sets the answers and reads the start count.
class JclTest : public PsCoreTest {
 protected:
  // The library is released before the base class tears down the environment it was loaded in.
  void TearDown() override {
    if (ws2_ != nullptr) {
      FreeLibrary(ws2_);
    }
    PsCoreTest::TearDown();
  }
  // Installs the test socket library as the system's "Ws2_32" with the
  // given answers.
  void InstallSockets(int startup_rc, WORD version, bool hostname_ok, bool host_found,
                      std::vector<DWORD> addresses) {
    // A failed ASSERT leaves only this helper and not the calling test, so later uses of ws2_ rely
    // on the set-up having worked.
    ASSERT_FALSE(ctl::InstallModule("pstest_ws2", u"C:\\Windows\\System32", u"Ws2_32.dll").empty());
    // This reference keeps the module loaded, and with it the scripted answers, while the tested
    // code loads and frees the library itself.
    ws2_ = LoadLibraryW(u"Ws2_32");
    ASSERT_NE(ws2_, nullptr);
    // The signature is spelled out by hand and must match the export, as the compiler cannot check
    // a pointer from GetProcAddress.
    auto set = reinterpret_cast<void (*)(int, WORD, int, int, const DWORD*, int)>(
        reinterpret_cast<void*>(GetProcAddress(ws2_, "pstest_ws2_Set")));
    set(startup_rc, version, hostname_ok, host_found, addresses.data(), static_cast<int>(addresses.size()));
  }
  // Counts starts that have not been ended yet. It needs InstallSockets() first, because the count
  // is read through ws2_.
  int OpenStarts() {
    return reinterpret_cast<int (*)()>(
        reinterpret_cast<void*>(GetProcAddress(ws2_, "pstest_ws2_OpenStarts")))();
  }
  HMODULE ws2_ = nullptr;
};

DWORD Address(BYTE a, BYTE b, BYTE c, BYTE d) {
  // Copying the bytes in written order gives the network order of a socket address, whatever the
  // byte order of the machine.
  const BYTE bytes[4] = {a, b, c, d};
  DWORD v = 0;
  std::memcpy(&v, bytes, 4);
  return v;
}

std::string Joau(int kind, const std::string& text, WORD pages = 1, WORD tray = 0,
                 const char* extra = nullptr) {
  char out[128] = {};
  // The size goes in as the capacity and comes back as the text length without the terminator,
  // which the check below confirms for every successful call.
  DWORD size = sizeof(out);
  int status = -1;
  if (!FormatJoau(kind, text.c_str(), pages, tray, out, extra, &size, &status)) {
    return "<status " + std::to_string(status) + ">";
  }
  EXPECT_EQ(size, std::strlen(out));
  return out;
}

TEST_F(JclTest, Base85TakesBytesAsSigned) {
  struct Case {
    std::string text;
    std::string encoded;
  };
  // Bytes are added as signed values. In "A\xE9" the second byte is -23, so the group is
  // 0x41000000 - 0x170000 = 0x40E90000. Its base-85 digits 20, 73 and 23, each plus 33, are "5j8";
  // an unsigned byte would make the first character "6".
  const Case cases[] = {
      {"A", "5l"}, {"Man ", "9jqo^"}, {"Man sure", "9jqo^F*2M7"}, {"A\xE9", "5j8"},
  };
  for (const Case& c : cases) {
    char out[32] = {};
    ASSERT_TRUE(EncodeBase85(c.text.c_str(), out)) << c.text;
    EXPECT_EQ(std::string(out), c.encoded);
  }
  char out[32] = "untouched";
  // Text over 24 bytes and empty text are both refused before anything is written to the output.
  EXPECT_FALSE(EncodeBase85(std::string(25, 'x').c_str(), out));
  EXPECT_FALSE(EncodeBase85("", out));
  EXPECT_STREQ(out, "untouched");
  ASSERT_TRUE(EncodeBase85(std::string(24, 'x').c_str(), out));
  // Each 4 bytes become 5 characters, so 24 bytes give 30.
  EXPECT_EQ(std::strlen(out), 30u);
}

TEST_F(JclTest, OwnerFormsAndTheirSizes) {
  EXPECT_EQ(Joau(JOAU_PLAIN, "alice"), "@JOAU=@alice");
  EXPECT_EQ(Joau(JOAU_BASE85, "Man "), "@JOAU=$9jqo^");
  // The encoder refuses 25 bytes, yet the attribute is still formed and ends after its "$" mark.
  EXPECT_EQ(Joau(JOAU_BASE85, std::string(25, 'x')), "@JOAU=$");
  // The character after "#" is chosen by page count and tray. One page and tray 0 pick the first
  // column and row, which is "A"; 100 pages and tray 12 pick column 5 and row 11.
  EXPECT_EQ(Joau(JOAU_SELECTOR, "Man ", 1, 0), "@JOAU=#A9jqo^");
  EXPECT_EQ(Joau(JOAU_SELECTOR, "Man ", 100, 12), "@JOAU=#]9jqo^");
  // Owner and extra text are joined before encoding, so the result equals that of "Man sure" in
  // one piece.
  EXPECT_EQ(Joau(JOAU_SELECTOR_HOST, "Man", 2, 1, " sure"), "@JOAU=#H9jqo^F*2M7");
  EXPECT_EQ(Joau(JOAU_BARE, "bob"), "@JOAU=bob");
  EXPECT_EQ(Joau(6, "bob"), "<status 9>");

  char out[10] = {};
  DWORD size = sizeof(out);
  int status = 0;
  EXPECT_FALSE(FormatJoau(JOAU_PLAIN, std::string(31, 'n').c_str(), 1, 0, out, nullptr, &size, &status));
  EXPECT_EQ(status, JCL_BUFFER_SMALL);
  // On a short buffer the size reports the bytes needed, this time with the terminator: 7 for
  // "@JOAU=@", 31 for the name and 1 more.
  EXPECT_EQ(size, 39u);
  EXPECT_FALSE(FormatJoau(JOAU_PLAIN, "n", 1, 0, nullptr, nullptr, &size, &status));
  EXPECT_EQ(status, JCL_BAD_ARGUMENT);

  const struct {
    WORD pages;
    int column;
  } columns[] = {{1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}, {0, 4}, {100, 5}};
  for (const auto& c : columns) {
    EXPECT_EQ(MapJoauColumn(c.pages), c.column) << c.pages;
  }
  EXPECT_EQ(MapJoauRow(10), 10);
  EXPECT_EQ(MapJoauRow(11), 11);
  // Rows are capped at 11, so any larger tray number shares the last row.
  EXPECT_EQ(MapJoauRow(500), 11);
}

TEST_F(JclTest, NamesThatCouldAlterTheJobBecomeUnknownUser) {
  struct Case {
    const char* name;
    std::string owner;
    DWORD flags;
    std::string result;
  };
  // An unusable name is replaced as a whole and not repaired. Flags of 0xFFFF turn off the
  // character check but not this rule, so a line feed still leads to UnknownUser. Excess length
  // alone only cuts the name, here to 31 bytes.
  const Case cases[] = {
      {"plain name", "alice", 0, "@JOAU=@alice"},
      {"double-byte space inside", "al\x81\x40ice", 0, "@JOAU=@al\x81\x40ice"},
      {"blanks only", "   ", 0, "@JOAU=@UnknownUser"},
      {"line feed and a command", "x\n@PJL SET COPIES=99", 0, "@JOAU=@UnknownUser"},
      {"carriage return", "x\r", 0, "@JOAU=@UnknownUser"},
      {"escape", "\x1B%-12345X", 0, "@JOAU=@UnknownUser"},
      {"quote", "a\"b", 0, "@JOAU=@UnknownUser"},
      {"control character with the check off", "a\nb", 0xFFFF, "@JOAU=@UnknownUser"},
      {"longer than the kind allows", std::string(40, 'l'), 0, "@JOAU=@" + std::string(31, 'l')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[128] = {};
    DWORD size = sizeof(out);
    int status = -1;
    ASSERT_TRUE(BuildJoauForName(JOAU_PLAIN, c.owner.c_str(), 1, 0, out, nullptr, &size, c.flags, &status));
    EXPECT_EQ(std::string(out), c.result);
  }
}

TEST_F(JclTest, LogonUserWithHostName) {
  struct Case {
    const char* name;
    std::u16string user;
    std::u16string host;
    std::string result;
  };
  // User, backslash and host share 31 bytes: "bobby" takes 5 and the separator 1, which leaves 25
  // for the host. A user of 31 bytes leaves no room, so the separator is dropped too.
  const Case cases[] = {
      {"user and host", u"alice", u"DESK-7", "@JOAU=@alice\\DESK-7"},
      {"long host is cut", u"bobby", std::u16string(38, u'h'), "@JOAU=@bobby\\" + std::string(25, 'h')},
      {"user of 31 bytes has no host", std::u16string(31, u'u'), u"DESK", "@JOAU=@" + std::string(31, 'u')},
      {"system account takes the default user", u"SYSTEM", u"DESK", "@JOAU=@winlogon\\DESK"},
  };
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes with the terminator: 9 units of 2 bytes. The value must be there before
  // the loop, as the SYSTEM row takes its name from it.
  RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"winlogon"), 18);
  RegCloseKey(key);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctl::SetUserName(c.user);
    ctl::SetComputerName(c.host);
    char out[128] = {};
    DWORD size = sizeof(out);
    int status = -1;
    ASSERT_TRUE(BuildJoauFromLogon(JOAU_PLAIN, 1, 0, out, &size, &status));
    EXPECT_EQ(std::string(out), c.result);
  }
}

TEST_F(JclTest, LocalAddressIsTheLastOfTheHostsList) {
  InstallSockets(0, 0x0202, true, true, {Address(10, 0, 0, 1), Address(192, 168, 1, 20)});
  char hex[9] = {};
  int status = -1;
  ASSERT_TRUE(GetLocalAddressHex(hex, &status));
  // Two hex digits per byte in address order: 192 is C0, 168 is A8, 1 is 01 and 20 is 14.
  EXPECT_STREQ(hex, "C0A80114");
  char out[32] = {};
  DWORD size = sizeof(out);
  ASSERT_TRUE(FormatHoad(out, &size, &status));
  EXPECT_STREQ(out, "@HOAD=IC0A80114");
  EXPECT_EQ(size, 15u);
  // The host form appends "~" and the address to the owner before encoding, so both calls encode
  // the same text.
  EXPECT_EQ(Joau(JOAU_SELECTOR_HOST, "ab"), Joau(JOAU_SELECTOR, "ab~C0A80114"));
  EXPECT_EQ(OpenStarts(), 0);  // every start was ended
}

TEST_F(JclTest, PlatformSocketLibraryGivesALocalAddress) {
  // The platform's own library is used here, so the address depends on the machine and only its
  // form can be checked: eight upper-case hex digits.
  ASSERT_FALSE(ctl::InstallModule("ws2_32", u"C:\\Windows\\System32", u"Ws2_32.dll").empty());
  char hex[9] = {};
  int status = -1;
  ASSERT_TRUE(GetLocalAddressHex(hex, &status));
  EXPECT_EQ(status, JCL_OK);
  EXPECT_EQ(std::strlen(hex), 8u);
  EXPECT_EQ(std::strspn(hex, "0123456789ABCDEF"), 8u);
  char out[32] = {};
  DWORD size = sizeof(out);
  ASSERT_TRUE(FormatHoad(out, &size, &status));
  EXPECT_EQ(std::string(out), std::string("@HOAD=I") + hex);
}

TEST_F(JclTest, SocketFailuresHaveTheirStatus) {
  struct Case {
    const char* name;
    int startup_rc;
    WORD version;
    bool hostname_ok;
    bool host_found;
    int status;
  };
  // 0x0202 is Winsock 2.2. In the second row the start itself succeeds with another version, so it
  // has to be ended again even though the call reports a start-up failure.
  const Case cases[] = {
      {"start-up refused", 10091, 0x0202, true, true, JCL_STARTUP_FAILED},
      {"another version", 0, 0x0101, true, true, JCL_STARTUP_FAILED},
      {"no host name", 0, 0x0202, false, true, JCL_HOSTNAME_FAILED},
      {"host not found", 0, 0x0202, true, false, JCL_HOSTBYNAME_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallSockets(c.startup_rc, c.version, c.hostname_ok, c.host_found, {Address(1, 2, 3, 4)});
    char hex[9] = {};
    int status = -1;
    EXPECT_FALSE(GetLocalAddressHex(hex, &status));
    EXPECT_EQ(status, c.status);
    // Must be read before the library is released, because the count comes from the module itself.
    EXPECT_EQ(OpenStarts(), 0);
    FreeLibrary(ws2_);
    // Cleared so that TearDown() does not free the same handle a second time after the last row.
    ws2_ = nullptr;
  }
}

TEST_F(JclTest, WithoutSocketsTheOwnerGetsBlanksAndTheHostAttributeFails) {
  char hex[9] = {};
  int status = -1;
  EXPECT_FALSE(GetLocalAddressHex(hex, &status));
  EXPECT_EQ(status, JCL_NO_SOCKETS);
  // The owner attribute is still built, with eight blanks in place of the eight hex digits, so the
  // text keeps its length.
  EXPECT_EQ(Joau(JOAU_SELECTOR_HOST, "ab"), Joau(JOAU_SELECTOR, "ab~        "));
  char out[32] = {};
  DWORD size = sizeof(out);
  EXPECT_FALSE(FormatHoad(out, &size, &status));
  EXPECT_EQ(status, JCL_NO_SOCKETS);
  char text[kJclTextBytes] = "ab";
  // With TRUE a missing address is an error, and the text is left without even the "~".
  EXPECT_FALSE(AppendHostAddress(text, TRUE, &status));
  EXPECT_STREQ(text, "ab");
}

// A public DEVMODE with a private part behind it.
struct DevmodeBlock {
  // Both structures share one zeroed block, with the private part directly behind
  // sizeof(DEVMODEW). The 328 bytes allocated and the value in dmDriverExtra must stay equal.
  DevmodeBlock() : bytes(sizeof(DEVMODEW) + 328, 0) {
    auto* dm = devmode();
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = 328;
    InitPrivateDevmode(part());
  }
  DEVMODEW* devmode() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  OemPrivateDevmode* part() { return reinterpret_cast<OemPrivateDevmode*>(bytes.data() + sizeof(DEVMODEW)); }
  // The accessors point into this storage, so it must not be resized while a builder or a caller
  // holds one of those pointers.
  std::vector<BYTE> bytes;
};

TEST_F(JclTest, BuilderFollowsTheOwnerModeAndStyle) {
  HANDLE printer = InstallPrinter();
  PrinterDataValue values(printer);
  values.SetJobOwnerName(u"Nadia", DATASOURCE_PRINTERDATA);
  SetSupportJCL(printer, 2);
  ctl::SetUserName(u"logon");
  ctl::SetComputerName(u"HOST");
  DevmodeBlock block;
  JobInfo job;
  struct Case {
    const char* name;
    WORD mode;
    WORD filestead;
    std::string result;
  };
  const Case cases[] = {
      {"stored owner, plain", 1, 0, "@JOAU=@Nadia"},
      {"no owner", 2, 0, ""},
      {"logon user, plain", 7, 0, "@JOAU=@logon\\HOST"},
      {"stored owner, encoded", 1, 1, Joau(JOAU_SELECTOR, "Nadia", 0, 0)},
      {"mode above 8", 9, 0, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    values.SetSpecifyJobOwner(c.mode, DATASOURCE_PRINTERDATA);
    SetSupportFilestead(printer, c.filestead);
    // Built anew for each row, after the row's settings are stored, so no state from an earlier
    // mode can carry over.
    JclHeaderBuilder builder(block.devmode(), &values, &job);
    EXPECT_EQ(builder.jcl_mode(), 2);
    char out[128] = {};
    DWORD size = sizeof(out);
    EXPECT_EQ(builder.BuildJoau(out, &size) ? std::string(out) : "<none>", c.result);
  }

  // The loop ended with mode 9, which yields no attribute, so a working mode is restored before
  // JobInfo is filled.
  values.SetSpecifyJobOwner(1, DATASOURCE_PRINTERDATA);
  SetSupportFilestead(printer, 0);
  job.FillJclStrings(&values, block.devmode());
  EXPECT_STREQ(job.GetItemString(JOBINFO_JOAU), "@JOAU=@Nadia");
  EXPECT_FALSE(job.IsItemSet(JOBINFO_HOAD));  // no socket library here
  ClosePrinter(printer);
}

TEST_F(JclTest, StyleRowsAndModelLimits) {
  HANDLE printer = InstallPrinter();
  PrinterDataValue values(printer);
  DevmodeBlock block;
  struct Case {
    WORD filestead;
    DWORD capability;
    int style;
    int password;
  };
  // Setting 2 gets its password entry only with capability bit 0x200, while 3 has it without that
  // bit. Setting 4 gives the same entries as 0.
  const Case cases[] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}, {2, 0x200, 2, 1}, {3, 0, 2, 1}, {4, 0, 0, 0}};
  for (const Case& c : cases) {
    SetSupportFilestead(printer, c.filestead);
    values.SetSupportCapability(c.capability);
    JclHeaderBuilder builder(block.devmode(), &values, nullptr);
    EXPECT_EQ(builder.GetJoauStyle(&values)[0], c.style) << c.filestead;
    EXPECT_EQ(builder.GetJoauStyle(&values)[2], c.password) << c.filestead;
  }

  InstallFunctionModule();
  // The all-zero row ends the list. The rows are in place before the builder below is created.
  const InputLimitRow model[] = {{8, 0, 0x1, {}, 1, 10, {}}, {99, 0, 0x2, {}, 0, 5, {}}, {0, 0, 0, {}, 0, 0, {}}};
  FunctionModuleExport<void (*)(const InputLimitRow*)>("pstest_SetAttributeRows")(model);
  FunctionModuleExport<void (*)(LONG)>("pstest_Support")(1005);
  JclHeaderBuilder builder(block.devmode(), &values, nullptr);
  ASSERT_NE(builder.FindLimitRow(8), nullptr);
  EXPECT_EQ(builder.FindLimitRow(8)->maxLength, 10);
  EXPECT_EQ(builder.FindLimitRow(8)->flags, 0x1u);
  // The model list has no row 1, so the lookup falls back to other limits instead of returning
  // null.
  EXPECT_EQ(builder.FindLimitRow(1)->flags, 0x8000Fu);
  // A row in the model list is not enough to be found: 99 is listed above, yet the lookup returns
  // null.
  EXPECT_EQ(builder.FindLimitRow(99), nullptr);
  ClosePrinter(printer);
}

}  // namespace
}  // namespace pstest
