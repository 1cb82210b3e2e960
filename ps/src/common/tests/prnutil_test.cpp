// Printer and port utilities, lengths in several units, and the
// document-monitor notice without a transport.
#include "docmon.h"
#include "dmvalue.h"
#include "jobinfo.h"
#include "multiunitvalue.h"
#include "prnutil.h"

#include "ps_fixture.h"

#include <cstring>

namespace pstest {
namespace {

using PrnUtilTest = PsCoreTest;

TEST_F(PrnUtilTest, LocalAndNetworkPorts) {
  struct Case {
    const char16_t* port;
    bool network;
  };
  // A local port is COM or LPT, in either case, with a number and a colon; LPT: has no number and
  // so counts as a network port. USB names follow another form: USB001 alone or with a comma is
  // local, but the colon in USB001: makes it network. An empty name is not a network port.
  const Case cases[] = {
      {u"LPT1:", false},   {u"COM12:", false},        {u"lpt2:", false},   {u"LPT:", true},
      {u"FILE:", false},   {u"USB001", false},        {u"USB001,", false}, {u"USB001:", true},
      {u"USBPRINT", true}, {u"QVUSB_1", false},       {u"\\\\server\\queue", false},
      {u"IP_10.0.0.5", true}, {u"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNetworkPort(nullptr, c.port) != FALSE, c.network) << Narrow(c.port);
  }
  EXPECT_FALSE(IsNetworkPort(nullptr, nullptr));
  EXPECT_TRUE(IsNumberedPortName(u"COM3:", u"COM"));
  EXPECT_FALSE(IsNumberedPortName(u"COM3", u"COM"));
}

TEST_F(PrnUtilTest, ProtocolIsWrittenWhenThePortChanges) {
  HANDLE printer = InstallPrinter();
  // The 99 stands for a value that was not read, so a missing Protocol cannot pass for the 0
  // expected later.
  auto protocol = [&] {
    DWORD value = 99, type = 0, needed = 0;
    GetPrinterDataW(printer, u"Protocol", &type, reinterpret_cast<LPBYTE>(&value), 4, &needed);
    return value;
  };
  EXPECT_TRUE(UpdatePortProtocol(printer, u"IP_10.0.0.5"));
  EXPECT_EQ(protocol(), 16u);
  EXPECT_FALSE(UpdatePortProtocol(printer, u"IP_10.0.0.5"));   // the same port
  EXPECT_FALSE(UpdatePortProtocol(printer, u"ip_10.0.0.5:"));  // case and colon do not count
  EXPECT_TRUE(UpdatePortProtocol(printer, u"COM1"));  // local once its colon is added
  EXPECT_EQ(protocol(), 0u);
  // Answers 0 for the port stored last and 1 for a different one; COM1: equals the stored COM1
  // because the colon does not count.
  EXPECT_EQ(CheckLastPort(printer, u"COM1:"), 0);
  EXPECT_EQ(CheckLastPort(printer, u"LPT1:"), 1);
  EXPECT_FALSE(IsRawOnlyPrinter(printer));
  PRINTER_INFO_2W* info = GetPrinterInfo2(printer);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->pPrinterName), u"PS Printer");
  FreePrinterInfo2(info);
  ClosePrinter(printer);
}

TEST_F(PrnUtilTest, NextTimeOfDay) {
  // With a zero bias local time equals UTC, which the expected hours rely on.
  ctl::SetTimeZoneBias(0);
  // 2026-03-07 10:30:15 UTC.
  const time_t now = 1772879415;
  struct Case {
    WORD time;
    int mday;
    int hour;
    int minute;
  };
  // The high byte is the hour and the low byte the minute: 0x0A1E is 10:30, 0x1700 is 23:00. The
  // current minute still counts as today although 15 seconds of it have passed; 10:29 is over, so
  // it moves to the 8th.
  const Case cases[] = {{0x0A1E, 7, 10, 30}, {0x0A1D, 8, 10, 29}, {0x1700, 7, 23, 0}};
  for (const Case& c : cases) {
    const struct tm* next = NextTimeOfDay(now, c.time);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->tm_mday, c.mday);
    EXPECT_EQ(next->tm_hour, c.hour);
    EXPECT_EQ(next->tm_min, c.minute);
    EXPECT_EQ(next->tm_sec, 0);
  }
}

TEST_F(PrnUtilTest, LengthsKeepBothScales) {
  MultiUnitValue a4;
  a4.Set(210, UNIT_MILLIMETRE);
  // The inch scale counts 1/100000 inch: 210 / 25.4 = 8.267716, cut to 826771. Text is cut as
  // well, giving 8.26, until rounding is switched on and gives 8.27.
  EXPECT_EQ(a4.micrometres(), 210000u);
  EXPECT_EQ(a4.inch_scale(), 826771u);
  char text[64] = {};
  a4.Format(text, 1, UNIT_MILLIMETRE);
  EXPECT_STREQ(text, "210.0");
  a4.Format(text, 2, UNIT_INCH);
  EXPECT_STREQ(text, "8.26");
  a4.set_rounding(true);
  a4.Format(text, 2, UNIT_INCH);
  EXPECT_STREQ(text, "8.27");
  a4.Format(text, 0, UNIT_MILLIMETRE);
  EXPECT_STREQ(text, "210");

  MultiUnitValue letter;
  letter.ParseText(u"8.5", UNIT_INCH);
  EXPECT_EQ(letter.inch_scale(), 850000u);
  EXPECT_EQ(letter.micrometres(), 215900u);
  letter.Format(text, 1, UNIT_POINT);
  EXPECT_STREQ(text, "612.0");
  // Text that is no number sets the length to 0 instead of keeping the 8.5 inches from before.
  letter.ParseText(u"not a number", UNIT_MILLIMETRE);
  EXPECT_EQ(letter.micrometres(), 0u);

  // The level is read when the core starts, so Restart has to come before the call whose log line
  // is checked.
  SetDriverKeyDWord(u"DebugLevel", 4);
  Restart();
  EXPECT_EQ(a4.Get(2, 7), 0u);
  EXPECT_NE(ReadLog().find("multiunitvalue.cpp("), std::string::npos);
  EXPECT_NE(ReadLog().find("Unknown aUnit(7)."), std::string::npos);
}

TEST_F(PrnUtilTest, DocumentMonitorNeverOpens) {
  DocMonitorNotice notice;
  JobInfo job;
  OemPrivateDevmode part{};
  InitPrivateDevmode(&part);
  DevmodeValue values(&part, nullptr, nullptr);
  EXPECT_FALSE(notice.Prepare(&job, &values));
  EXPECT_FALSE(notice.IsDocMonitorAvailable());
  EXPECT_FALSE(notice.Stamp());
  EXPECT_FALSE(notice.Commit());
  notice.Close();
  EXPECT_FALSE(job.IsItemSet(JOBINFO_DOCMON_TARGET));
  DWORD head[4];
  std::memcpy(head, notice.job_part(), sizeof(head));
  EXPECT_EQ(head[0], 608u);
  EXPECT_EQ(head[1], 1u);
  EXPECT_EQ(head[2], 3u);
  EXPECT_EQ(head[3], 11u);
}

}  // namespace
}  // namespace pstest
