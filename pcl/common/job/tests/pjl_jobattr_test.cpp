// The job attribute lines from the job-string library: what the composer
// passes to each of its functions (the library records its calls), the
// lines it writes, and the answers when the library or a function is
// missing or fails.
#include "ddmid.h"
#include "pjl_fixture.h"

namespace {

using pjl_testing::Composed;
using pjl_testing::PjlTest;

// The composer replaces this record by the generated attribute lines. Its value "x" is there
// because a fixed record without a value is an error.
const std::string kPlaceholder = "  - {id: 1, ddmid: 0, command: \"%JOBATTRS\", value: \"x\"}\n";

// The flags are passed as text because they are pasted into the description as they stand, so hex
// and decimal both work.
std::string Attributes(const char* flags) {
  return std::string("pjl_header_size: 4096, named_text_3: vnjobstr.dll, model_flags: ") + flags;
}

class PjlJobAttrTest : public PjlTest {
 protected:
  void SetUp() override {
    PjlTest::SetUp();
    // Without this switch the placeholder would not reach the library. It is set after the base
    // class has prepared the context.
    context_.writeJobAttributes = 1;
  }
};

// Each row checks both sides: what the library was asked and what the composer made of the answer.
// They can differ. For 3 pages per sheet no n-up call is made at all, yet an empty line is still
// written ahead of the owner line.
TEST_F(PjlJobAttrTest, CallsAndLines) {
  struct {
    const char* name;
    const char* flags;
    std::function<void(PjlTest&)> setup;
    // The library's own log, one call per line in the order made, with the arguments as it
    // received them.
    const char* calls;
    const char* lines;
  } cases[] = {
      {"owner of the user and host, plain form", "0", nullptr, "OwnerFromUserHost(3,0,11,47)\n",
       "@JOWN=3,0,11,alice@VORN-PC\n"},
      {"owner from the settings, JOBATTR form", "0x40000",
       [](PjlTest& t) {
         // Owner source 1 takes the name from the settings, so OwnerFromInput is called with "bob"
         // in place of the call that uses the user and host.
         t.SetWord(DDMID_OWNER_SOURCE, 1);
         t.SetText(DDMID_OWNER_NAME, u"bob");
         t.SetWord(DDMID_PAGES_PER_SHEET, 4);
         t.SetWord(DDMID_PAPER_SOURCE, 7);
       },
       "OwnerFromInput(3,bob,4,0,47)\n", "@PJL SET JOBATTR=\"@JOWN=3,4,0,bob\"\n"},
      {"owner kind 2 writes no line", "0", [](PjlTest& t) { t.SetWord(DDMID_OWNER_SOURCE, 2); }, "",
       ""},
      {"every attribute", "0x20000C",
       [](PjlTest& t) {
         // Flags 0x20000C combine 0x4, 0x8 and 0x200000, which add the n-up, host address and host
         // name lines. The owner line needs no flag and stands between the last two.
         t.SetWord(DDMID_LAYOUT, 2);  // booklet: n-up code 1
       },
       "Nup(1,18)\nHostAddress(28)\nOwnerFromUserHost(5,0,0,47)\nHostName(32,47,null)\n",
       "@NUPC=1\n@HADR=127.0.0.1\n@JOWN=5,0,0,alice@VORN-PC\n@HNAM=VORN-PC\n"},
      {"poster grid", "0x4",
       [](PjlTest& t) {
         t.SetWord(DDMID_LAYOUT, 1);
         // The grid 0x303 with layout 1 is passed to the library as n-up code 10.
         t.SetWord(DDMID_POSTER_GRID, 0x303);
       },
       "Nup(10,18)\nOwnerFromUserHost(1,0,0,47)\n", "@NUPC=10\n@JOWN=1,0,0,alice@VORN-PC\n"},
      {"n-up value not in the table: an empty line", "0x4",
       [](PjlTest& t) { t.SetWord(DDMID_PAGES_PER_SHEET, 3); }, "OwnerFromUserHost(1,0,0,47)\n",
       "\n@JOWN=1,0,0,alice@VORN-PC\n"},
      {"prompted owner under the print-time rules", "0x2000000",
       [](PjlTest& t) {
         t.SetByte(DDMID_OWNER_PROMPT, 1);
         // The library receives the text unchanged, with its line feed and quote. Cleaning happens
         // when the answer is written: the line feed becomes a space, and the quote may stay
         // because the plain form has no quotes to close.
         t.SetText(DDMID_PROMPTED_OWNER, u"line\nbreak\"");
       },
       "OwnerFromInput(3,line\nbreak\",0,11,47)\n", "@JOWN=3,0,11,line break\"\n"},
      {"manual tray paper class", "0",
       [](PjlTest& t) {
         // With paper source 4 the number in the call comes from the bypass paper type: type 3
         // gives 9, where the first row has 11.
         t.SetWord(DDMID_PAPER_SOURCE, 4);
         t.SetWord(DDMID_BYPASS_PAPER_TYPE, 3);
       },
       "OwnerFromUserHost(3,0,9,47)\n", "@JOWN=3,0,9,alice@VORN-PC\n"},
  };
  InstallLibrary();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(settings_.get(), 0, sizeof(SettingsBuffer));
    std::memset(printerData_.get(), 0, sizeof(PrinterData));
    // Clears the call log, so that a row is compared with its own calls alone. The library is
    // loaded once for the whole table and would otherwise keep adding to it.
    Call<void (*)()>("JobStrReset")();
    Describe(Attributes(c.flags), kPlaceholder);
    if (c.setup) c.setup(*this);
    const Composed composed = Compose();
    ASSERT_GE(composed.status, 0);
    EXPECT_EQ(LibraryCalls(), c.calls);
    EXPECT_EQ(Records(composed), c.lines);
  }
}

// Flags 0x2040000 join the print-time rules, 0x2000000, with the JOBATTR form, 0x40000. Unlike in
// the plain form, the quote in the owner's name now turns into an apostrophe, since it would end
// the attribute early.
TEST_F(PjlJobAttrTest, QuotedLibraryTextStaysInItsQuotes) {
  InstallLibrary();
  Describe(Attributes("0x2040000"), kPlaceholder);
  SetByte(DDMID_OWNER_PROMPT, 1);
  SetText(DDMID_PROMPTED_OWNER, u"a\"\n@PJL SET QTY=9");
  const Composed composed = Compose();
  ASSERT_GE(composed.status, 0);
  EXPECT_EQ(Records(composed), "@PJL SET JOBATTR=\"@JOWN=3,0,11,a' @PJL SET QTY=9\"\n");
}

TEST_F(PjlJobAttrTest, MissingOrFailingLibrary) {
  struct {
    const char* name;
    const char* module;  // null: none installed
    const char* attributes;
    bool failing;
    // A negative value is compared exactly. Any other value only says that composing must succeed,
    // and then the lines are checked.
    INT status;
    const char* lines;
    // clang-format off
  } cases[] = {
      {"no library file", nullptr, "pjl_header_size: 4096, named_text_3: vnjobstr.dll, model_flags: 0", false,
       PJL_E_LIBRARY, nullptr},
      {"no library named", "jobstr", "pjl_header_size: 4096", false, PJL_E_LIBRARY, nullptr},
      {"a path instead of a name", "jobstr",
       "pjl_header_size: 4096, named_text_3: \"..\\\\Drivers\\\\vnjobstr.dll\", model_flags: 0", false,
       PJL_E_LIBRARY, nullptr},
      {"host-name export missing", "jobstr_nohostname",
       "pjl_header_size: 4096, named_text_3: vnjobstr.dll, model_flags: 0x200000", false, PJL_E_LIBRARY, nullptr},
      {"the variant serves the other lines", "jobstr_nohostname",
       "pjl_header_size: 4096, named_text_3: vnjobstr.dll, model_flags: 0", false, 1,
       "@JOWN=3,0,11,alice@VORN-PC\n"},
      {"a function answering 0", "jobstr", "pjl_header_size: 4096, named_text_3: vnjobstr.dll, model_flags: 0", true,
       PJL_E_LIBRARY, nullptr},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous row's module is unloaded before its file is deleted, since Windows does not
    // delete a DLL that is still loaded. Clearing the handle prevents a second release.
    if (library_ != nullptr) {
      FreeLibrary(library_);
      library_ = nullptr;
    }
    // The result is ignored on purpose: the first row may find no file to delete.
    DeleteFileW(u"C:\\Drivers\\vnjobstr.dll");
    if (c.module != nullptr) InstallLibrary(c.module);
    // The answer is set in the loaded module, so this has to come after the installation.
    if (c.failing) Call<void (*)(int)>("JobStrSetAnswer")(0);
    Describe(c.attributes, kPlaceholder);
    const Composed composed = Compose();
    if (c.status < 0) {
      EXPECT_EQ(composed.status, c.status);
    } else {
      ASSERT_GE(composed.status, 0);
      EXPECT_EQ(Records(composed), c.lines);
    }
  }
}

// The calls differ in weight. A failing owner call fails the header with PJL_E_LIBRARY, as the
// table above shows, while a failing host address merely loses its own line.
TEST_F(PjlJobAttrTest, FailingHostAddressIsLeftOutSilently) {
  InstallLibrary();
  // The owner kind 2 needs no library call; the host address fails alone.
  Describe(Attributes("0x8"), kPlaceholder);
  SetWord(DDMID_OWNER_SOURCE, 2);
  Call<void (*)(int)>("JobStrSetAnswer")(0);
  const Composed composed = Compose();
  ASSERT_GE(composed.status, 0);
  EXPECT_EQ(Records(composed), "");
  // The log proves that the call was made and its failure ignored, not that the attribute was
  // skipped beforehand.
  EXPECT_EQ(LibraryCalls(), "HostAddress(28)\n");
}

}  // namespace
