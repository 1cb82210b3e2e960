// The trace facility: configuration, line formats, log file and debugger.
#include "driver_fixture.h"

#include <sstream>
#include <thread>
#include <vector>

namespace {

using pcltest::kDriverDir;

// Checks the trace facility from its configuration file to the bytes it writes. A test writes the
// mask into pxldrv.cfg, has it loaded, calls the entry, exit and text functions, and compares the
// log file or the debugger output with the exact lines expected. Clock and time zone are fixed in
// the fixture so that time stamps can be predicted. Mask and log choice are state of the facility,
// so a changed file counts only after a new load.
constexpr const char16_t* kUiLog = u"C:\\DEBUG_LOG\\WIN2000\\DDI_PRNUI_TRACE_LOG.txt";
constexpr const char16_t* kGfxLog = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";

class TrcTest : public pcltest::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    LoadHost();
    SYSTEMTIME utc{};
    utc.wYear = 2026;
    utc.wMonth = 3;
    utc.wDay = 7;
    utc.wHour = 14;
    utc.wMinute = 5;
    utc.wSecond = 9;
    ctl::SetClock(utc);
    // With no bias local time equals UTC, so the stamp reads 14:05:09 on any machine.
    ctl::SetTimeZoneBias(0);
  }

  void Configure(const std::string& log) {
    WriteFile(std::u16string(kDriverDir) + u"\\pxldrv.cfg", "[DEFAULT]\r\nLog=" + log + "\r\n");
    trc_LoadConfig();
  }

  // Holds the id of the calling thread, so it matches only lines written by that same thread. It
  // is 44 characters long: 22 up to "P[", 8 for the process, 4 for "] T[", 8 for the thread and 2
  // for "] ".
  static std::string Prefix() {
    char text[64];
    std::snprintf(text, sizeof(text), "03-07-2026 14:05:09 P[%08x] T[%08x] ", GetCurrentProcessId(),
                  GetCurrentThreadId());
    return text;
  }
};

TEST_F(TrcTest, AcceptsOnlyLowerCaseHexMasks) {
  struct Case {
    const char* value;
    BOOL configured;  // answer of trc_LoadConfig: a non-zero mask
    BOOL enabled;     // bit 0
  };
  // clang-format off
  const Case cases[] = {
      {"0x3", TRUE, TRUE},          {"0x1", TRUE, TRUE},        {"0x2", TRUE, FALSE},
      {"0xFFFFFFFF", TRUE, TRUE},   {"0x0000000a", TRUE, FALSE}, {"0X3", FALSE, FALSE},
      {"3", FALSE, FALSE},          {"0x123456789", FALSE, FALSE}, {"0x3g", FALSE, FALSE},
      {"0x", FALSE, FALSE},         {"0x0", FALSE, FALSE},      {" 0x3", TRUE, TRUE},
      {"", FALSE, FALSE},
  };
  // clang-format on
  for (const Case& c : cases) {
    WriteFile(std::u16string(kDriverDir) + u"\\pxldrv.cfg",
              std::string("[DEFAULT]\r\nLog=") + c.value + "\r\n");
    // The "x" must be lower case, while the digits A to F pass in either case. At most eight
    // digits are taken and a leading blank is allowed. 0xa is a valid mask with bit 0 clear, so it
    // counts as configured but not enabled.
    EXPECT_EQ(trc_LoadConfig(), c.configured) << c.value;
    EXPECT_EQ(trc_IsEnabled(), c.enabled) << c.value;
  }
}

TEST_F(TrcTest, OffWithoutConfigurationFileOrKey) {
  EXPECT_FALSE(trc_LoadConfig());
  EXPECT_FALSE(trc_IsEnabled());
  WriteFile(std::u16string(kDriverDir) + u"\\pxldrv.cfg", "[OTHER]\r\nLog=0x3\r\n");
  EXPECT_FALSE(trc_LoadConfig());
  // With tracing off the call still reports success; it just writes nothing.
  EXPECT_TRUE(trc_Enter(u"DrvStartDoc"));
  EXPECT_TRUE(ReadFile(kUiLog).empty());
}

TEST_F(TrcTest, ConfigurationIsReadOnFirstUse) {
  WriteFile(std::u16string(kDriverDir) + u"\\pxldrv.cfg", "[DEFAULT]\r\nLog=0x3\r\n");
  EXPECT_TRUE(trc_IsEnabled());
  // Later changes count only once the configuration is read again.
  WriteFile(std::u16string(kDriverDir) + u"\\pxldrv.cfg", "[DEFAULT]\r\nLog=0x0\r\n");
  EXPECT_TRUE(trc_IsEnabled());
  // The answer is 1 although the mask read is zero, unlike trc_LoadConfig, which answers whether
  // the mask is non-zero.
  EXPECT_EQ(trc_Reload(), 1);
  EXPECT_FALSE(trc_IsEnabled());
}

TEST_F(TrcTest, WritesEntryAndExitLines) {
  Configure("0x3");
  EXPECT_TRUE(trc_Enter(u"DrvDocumentEvent"));
  EXPECT_TRUE(trc_Leave(u"DrvDocumentEvent RetValue = %d", -1));
  EXPECT_TRUE(trc_Printf(u"text %s", u"line"));
  // Entry and exit lines carry the prefix, plain texts do not, and an empty line follows each exit
  // line.
  EXPECT_EQ(ReadFile(kUiLog), Prefix() + "IN <<DrvDocumentEvent\r\n" + Prefix() +
                                  "OUT>>DrvDocumentEvent RetValue = -1\r\n\r\n" + "text line\r\n");
}

TEST_F(TrcTest, BitOneAloneTracesOnlyTexts) {
  Configure("0x1");
  // Bit 1 of the mask asks for entry and exit lines. With 0x1 it is clear, so both calls succeed
  // without writing.
  EXPECT_TRUE(trc_Enter(u"DrvStartDoc"));
  EXPECT_TRUE(trc_Leave(u"DrvStartDoc RetValue = %d", 1));
  EXPECT_TRUE(ReadFile(kUiLog).empty());
  EXPECT_TRUE(trc_Printf(u"only this"));
  EXPECT_EQ(ReadFile(kUiLog), "only this\r\n");
}

TEST_F(TrcTest, ResultTextIsWrittenAsItStands) {
  Configure("0x3");
  // The formatted result must not serve as a format again, or its "%d" would read an argument that
  // was not passed.
  EXPECT_TRUE(trc_Leave(u"%s", u"100% done %d"));
  EXPECT_EQ(ReadFile(kUiLog), Prefix() + "OUT>>100% done %d\r\n\r\n");
}

TEST_F(TrcTest, LinesAreWrittenInTheAnsiCodePage) {
  Configure("0x1");
  EXPECT_TRUE(trc_Printf(u"Größe"));
  // The literal is split before "e" because a hex escape would otherwise take that letter as
  // another digit.
  EXPECT_EQ(ReadFile(kUiLog),
            "Gr\xf6\xdf"
            "e\r\n");
}

TEST_F(TrcTest, RefusesLinesBeyondTheLimit) {
  Configure("0x3");
  // A line may hold 513 characters before its line end. The prefix takes 44 and "IN <<" or "OUT>>"
  // 5, which leaves 464 for the name.
  const std::u16string fits(513 - Prefix().size() - 5, u'n');
  EXPECT_TRUE(trc_Enter(fits.c_str()));
  EXPECT_FALSE(trc_Enter((fits + u"n").c_str()));
  const std::u16string text(514, u't');
  EXPECT_FALSE(trc_Leave(u"%s", text.c_str()));
  EXPECT_FALSE(trc_Printf(u"%s", text.c_str()));
  // One character less than the refused text: 513 without a prefix just fits.
  EXPECT_TRUE(trc_Printf(u"%s", text.substr(1).c_str()));
}

// Exit lines that are not written (tracing off, or entry and exit lines not
// asked for) are still refused by the length they would have.
TEST_F(TrcTest, ExitLinesNotWrittenAreRefusedByTheirLength) {
  const std::u16string fits(513 - Prefix().size() - 5, u'n');
  for (const char* mask : {"0x0", "0x1"}) {
    SCOPED_TRACE(mask);
    Configure(mask);
    // The prefix and "OUT>>" count towards the limit even though no line is written: 44 + 5 + 464
    // = 513.
    EXPECT_TRUE(trc_Leave(u"%s", fits.c_str()));
    EXPECT_FALSE(trc_Leave(u"%s", (fits + u"n").c_str()));
  }
}

TEST_F(TrcTest, NegativeMaskSendsLinesToTheDebugger) {
  // The top bit makes the mask negative as a signed number. Lines then go to the debugger instead
  // of the file, and the log folder is not even created.
  Configure("0x80000003");
  ctl::ClearDebugOutput();
  EXPECT_TRUE(trc_Enter(u"DrvEnablePDEV"));
  EXPECT_TRUE(trc_Leave(u"DrvEnablePDEV RetValue = %d", 1));
  const std::string prefix = Prefix();
  const std::u16string widePrefix(prefix.begin(), prefix.end());
  EXPECT_EQ(ctl::DebugOutput(), widePrefix + u"IN <<DrvEnablePDEV\r\n" + widePrefix +
                                    u"OUT>>DrvEnablePDEV RetValue = 1\r\n\r\n");
  EXPECT_EQ(GetFileAttributesW(u"C:\\DEBUG_LOG"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(TrcTest, GraphicsLibraryWritesItsOwnLog) {
  // The choice of log outlives the test, so the last line sets it back. The checks between do not
  // abort the test, so that line is reached.
  trc_UseLogFile(TRC_LOG_FILE_GFX);
  Configure("0x1");
  EXPECT_TRUE(trc_Printf(u"from the graphics side"));
  EXPECT_EQ(ReadFile(kGfxLog), "from the graphics side\r\n");
  EXPECT_TRUE(ReadFile(kUiLog).empty());
  trc_UseLogFile(TRC_LOG_FILE_UI);
}

TEST_F(TrcTest, LogThatCannotBeCreatedIsNotRetried) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\DEBUG_LOG", nullptr));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\DEBUG_LOG\\WIN2000", nullptr));
  ASSERT_TRUE(CreateDirectoryW(kUiLog, nullptr));  // a folder where the file goes
  Configure("0x3");
  EXPECT_FALSE(trc_Enter(u"DrvStartDoc"));
  ASSERT_TRUE(RemoveDirectoryW(kUiLog));
  // The path is free again, but the first failure is remembered: calls keep failing and no file
  // appears.
  EXPECT_FALSE(trc_Enter(u"DrvStartDoc"));
  EXPECT_FALSE(trc_Printf(u"text"));
  EXPECT_EQ(GetFileAttributesW(kUiLog), INVALID_FILE_ATTRIBUTES);
}

TEST_F(TrcTest, LinesStayWholeWhenThreadsTraceAtOnce) {
  Configure("0x3");
  constexpr int kThreads = 4;
  constexpr int kLines = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        trc_Enter(u"DrvBitBlt");
        // The number differs for each thread and turn, so exit lines differ from each other.
        trc_Leave(u"DrvBitBlt RetValue = %d", t * 1000 + i);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  // Each line: time stamp, process and thread, then the entry or exit text.
  auto isLine = [](const std::string& line, const std::string& text) {
    const std::string head = "03-07-2026 14:05:09 P[";
    // Thread ids vary, so only the fixed parts are compared. The 20 characters skipped are 8 for
    // the process, "] T[" and 8 for the thread. getline removes the line feed but leaves the
    // carriage return.
    return line.size() == head.size() + 20 + text.size() &&
           line.compare(0, head.size(), head) == 0 &&
           line.compare(head.size() + 8, 4, "] T[") == 0 &&
           line.compare(head.size() + 20, text.size(), text) == 0 && line.back() == '\r';
  };
  std::istringstream log(ReadFile(kUiLog));
  int entries = 0, exits = 0, empty = 0;
  for (std::string line; std::getline(log, line);) {
    if (isLine(line, "] IN <<DrvBitBlt\r")) {
      // An exit line supplies its own expected text, so this checks that "] OUT>>" stands at the
      // right column; two lines run together would fail.
      ++entries;
    } else if (line.find("] OUT>>DrvBitBlt RetValue = ") != std::string::npos &&
               isLine(line, line.substr(line.find("] OUT>>")))) {
      ++exits;
    } else if (line == "\r") {
      ++empty;
    } else {
      ADD_FAILURE() << "broken line: " << line;
    }
  }
  EXPECT_EQ(entries, kThreads * kLines);
  EXPECT_EQ(exits, kThreads * kLines);
  EXPECT_EQ(empty, kThreads * kLines);
}

}  // namespace
