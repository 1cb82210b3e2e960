// The command printing to a printer's port: the job goes through the
// installed printer's language monitor and the platform's TCP port monitor
// to a printer simulator on 127.0.0.1.
#include "pp_fixture.h"
#include "pp_port.h"

#include <host_tools.h>
#include <platform/control/portmon.h>
#include <printer_sim.h>

#include <cstring>

namespace pptest {
namespace {

constexpr char kDeviceIdOid[] = "1.3.6.1.4.1.32473.8.64.4.2.1.7.2.28110202";
constexpr char16_t kMonitorKey[] =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Status Monitor Language Monitor for "
    u"Vorn Color Laser M640xe";

class PortCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_EQ(pp_UseSystemRoot((Root() / "sysroot").string()), "");
    ctl::SetTickCount(100000);
    ctl::SetSleepSimulated(true);
  }
  void TearDown() override {
    ctl::ShutdownSpoolerPorts();
    CommandTest::TearDown();
  }

  void PointMonitorAt(std::uint16_t snmp_port) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMonitorKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD value = snmp_port;
    RegSetValueExW(key, u"SnmpAgentPort", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
  }

  // The job files left in the spool folder (.spl, .job, .job.lock).
  std::vector<std::string> SpoolLeft() const {
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(Root() / "sysroot" / "spool" / "jobs", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".spl") != std::string::npos || name.find(".job") != std::string::npos)
        left.push_back(name);
    }
    return left;
  }
};

TEST(PortOptionTest, AddressesAreHostAndPort) {
  struct Row {
    const char* text;
    bool ok;
    const char* host;
    std::uint16_t port;
  } rows[] = {
      {"127.0.0.1", true, "127.0.0.1", 9100}, {"printer:9101", true, "printer", 9101},
      {"127.0.0.1:0", false, "", 0},          {"127.0.0.1:65536", false, "", 0},
      {":9100", false, "", 0},                {"host:91x", false, "", 0},
      {"a b:9100", false, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string host;
    std::uint16_t port = 0;
    EXPECT_EQ(pp_ParsePort(row.text, host, port), row.ok);
    if (row.ok) {
      EXPECT_EQ(host, row.host);
      EXPECT_EQ(port, row.port);
    }
  }
  EXPECT_NE(pp_ParseOptions({"--port", "x:0", "a.pdf"}).error, "");
  EXPECT_EQ(pp_ParseOptions({"--port", "127.0.0.1:9", "a.pdf"}).options.port, "127.0.0.1:9");
}

TEST_F(PortCommandTest, PdfReachesThePrinterWrappedAndWhole) {
  vorn::testing::PrinterSimulator printer;
  // Its device ID, with the status block of a ready printer, over SNMP.
  printer.SnmpDeviceIdAt(kDeviceIdOid);
  printer.SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;CLS:PRINTER;");
  printer.SetStatus({});
  // The printer's job table tells the monitor that the job is printed.
  printer.SnmpJobTableAt("1.3.6.1.4.1.32473.8.59.6.1.1");
  printer.SetDisplay("Ready");
  const std::string address = "127.0.0.1:" + std::to_string(printer.Port());
  PointMonitorAt(printer.SnmpPort());
  const std::string pdf = Put("two.pdf", MinimalPdf(false, 2));
  ASSERT_EQ(Run({"--port", address, pdf}), kExitPrinted) << err_;
  EXPECT_NE(out_.find(address + ": 2 pages"), std::string::npos) << out_;
  // The command set the status manager up itself: the printer's status
  // came back through the language monitor.
  EXPECT_NE(err_.find("printer: Ready\n"), std::string::npos) << err_;
  EXPECT_NE(err_.find("printer: toner 100 %, 100 %, 100 %, 100 %\n"), std::string::npos) << err_;
  EXPECT_EQ(SpoolLeft(), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(File("two.prn")));

  const std::string received = printer.AwaitJob(0);
  const std::string head = "\x1B%-12345X@PJL SET JOBATTR=\"@JCID=";
  ASSERT_EQ(received.compare(0, head.size(), head), 0) << received.substr(0, 60);
  const std::vector<std::uint8_t> bytes(received.begin(), received.end());
  EXPECT_EQ(JobProblems(bytes), std::vector<std::string>{});
  // The driver's own PJL follows the monitor's line whole.
  EXPECT_NE(received.find("@PJL ENTER LANGUAGE=PCLXL"), std::string::npos);
}

// Printers that go wrong while the job goes: each ends the command with
// one line naming the printer and what it last reported, within about
// twice the port's time-out, and leaves nothing in the spool folder.
TEST_F(PortCommandTest, PrinterFaultsEndTheJobInBoundedTimeWithoutLitter) {
  struct Case {
    const char* name;
    std::function<void(vorn::testing::PrinterSimulator&)> fault;
    std::vector<std::string> said;  // in the error or status lines
    bool sample = false;
  };
  // Platform clock, ms: twice the time-out (5 s), and the monitor's own
  // fixed pauses (a cancel, the probes of a silent printer) of some seconds.
  constexpr ULONGLONG kBound = 2 * 5000 + 15000;
  const std::vector<Case> cases = {
      // Out of paper, the printer stops reading once its buffer is full.
      {.name = "paper out in tray 2",
       .fault =
           [](vorn::testing::PrinterSimulator& p) {
             p.StallAfter(200);
             vorn::testing::PrinterStatusBlock block;
             block.status_code = 0x0D01;  // paper out
             block.bins[2] = vorn::testing::PrinterStatusBlock::BinWord(2, 2, 1, 2);
             block.feeder = 0x4102;  // fed from tray 2
             p.SetStatus(block);
           },
       .said = {"printer: Paper out in Tray 2\n", "; it last reported \"Paper out in Tray 2\"\n"}},
      {.name = "stops reading",
       .fault = [](vorn::testing::PrinterSimulator& p) { p.StallAfter(200); },
       .said = {"pdfprint: 127.0.0.1:", "; it last reported \"Ready\"\n"}},
      {.name = "stops reading in a large job",
       .fault = [](vorn::testing::PrinterSimulator& p) { p.StallAfter(200); },
       .said = {"pdfprint: 127.0.0.1:", "; it last reported \"Ready\"\n"},
       .sample = true},
      {.name = "closes early",
       .fault = [](vorn::testing::PrinterSimulator& p) { p.CloseAfter(200); },
       .said = {"pdfprint: 127.0.0.1:", "; it last reported \"Ready\"\n"},
       .sample = true},
      {.name = "silent SNMP agent",
       .fault = [](vorn::testing::PrinterSimulator& p) { p.SetSnmpSilent(true); },
       .said = {"pdfprint: 127.0.0.1:", "took nothing"}},
      {.name = "SNMP agent sending empty datagrams and junk",
       .fault = [](vorn::testing::PrinterSimulator& p) { p.SetSnmpJunk(true); },
       .said = {"pdfprint: 127.0.0.1:", "took nothing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vorn::testing::PrinterSimulator printer;
    printer.SnmpDeviceIdAt(kDeviceIdOid);
    printer.SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;CLS:PRINTER;");
    printer.SetStatus({});
    printer.SnmpJobTableAt("1.3.6.1.4.1.32473.8.59.6.1.1");
    c.fault(printer);
    PointMonitorAt(printer.SnmpPort());
    // A printer that closes early is seen only by a job larger than what
    // the connection buffers: the sample's page images (raster mode).
    const std::string pdf =
        c.sample ? std::string(PDFPRINT_SAMPLE) : Put("two.pdf", MinimalPdf(false, 2));
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(Run({"--port", "127.0.0.1:" + std::to_string(printer.Port()), "--port-timeout", "5",
                   "--mode", "raster", pdf}),
              kExitFailed)
        << err_;
    EXPECT_LE(GetTickCount64() - start, kBound);
    for (const std::string& text : c.said) EXPECT_NE(err_.find(text), std::string::npos) << err_;
    EXPECT_EQ(err_.rfind("pdfprint: "), err_.find("pdfprint: ")) << "one error line";
    EXPECT_EQ(SpoolLeft(), std::vector<std::string>{});
    // Junk is no answer to ask again at once for: each query waits out its
    // own time.
    EXPECT_LE(printer.SnmpRequests(), kBound / 1000) << "SNMP requests";
    ctl::ShutdownSpoolerPorts();
  }
}

// The command as a user runs it, a program of its own on the real clock,
// against a printer on 127.0.0.1: a job framed and followed, then a
// printer that stops reading given up after the port's time-out.
TEST_F(PortCommandTest, TheProgramPrintsToAPrinterAndGivesAStalledOneUp) {
  const std::filesystem::path root = Root() / "program-root";
  ASSERT_EQ(pp_UseSystemRoot(root.string()), "");
  vorn::testing::PrinterSimulator printer;
  printer.SnmpDeviceIdAt(kDeviceIdOid);
  printer.SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;CLS:PRINTER;");
  printer.SetStatus({});
  printer.SnmpJobTableAt("1.3.6.1.4.1.32473.8.59.6.1.1");
  PointMonitorAt(printer.SnmpPort());
  const std::string pdf = Put("two.pdf", MinimalPdf(false, 2));
  const std::string address = "127.0.0.1:" + std::to_string(printer.Port());
  const std::string command = "VORN_MODULE_DIR='" + std::string(VORN_MODULE_DIR) + "' '" +
                              VORN_BINARY_DIR + "/tools/pdfprint/pdfprint' --sysroot '" +
                              root.string() + "' --port " + address + " --port-timeout 2 '" + pdf +
                              "'";
  const vorn::testing::CommandRun printed = vorn::testing::RunCommand(command);
  EXPECT_EQ(printed.status, 0) << printed.output;
  EXPECT_NE(printed.output.find("printer: Ready\n"), std::string::npos) << printed.output;
  EXPECT_NE(printed.output.find(address + ": 2 pages"), std::string::npos) << printed.output;
  const std::string received = printer.AwaitJob(0);
  const std::string head = "\x1B%-12345X@PJL SET JOBATTR=\"@JCID=";
  EXPECT_EQ(received.compare(0, head.size(), head), 0) << received.substr(0, 60);

  printer.StallAfter(200);
  const auto started = std::chrono::steady_clock::now();
  const vorn::testing::CommandRun stalled = vorn::testing::RunCommand(command);
  EXPECT_NE(stalled.status, 0) << stalled.output;
  EXPECT_NE(stalled.output.find("pdfprint: " + address + ": "), std::string::npos)
      << stalled.output;
  EXPECT_NE(stalled.output.find("; it last reported \"Ready\"\n"), std::string::npos)
      << stalled.output;
  // Bounded by the time-out (2 s) and the monitor's own pauses, not by
  // minutes.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  printer.Release();
  std::vector<std::string> left;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root / "spool" / "jobs", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".spl") != std::string::npos || name.find(".job") != std::string::npos)
      left.push_back(name);
  }
  EXPECT_EQ(left, std::vector<std::string>{});
}

TEST_F(PortCommandTest, PrinterThatIsNotThereFailsTheCommand) {
  std::uint16_t closed = 0;
  {
    vorn::testing::PrinterSimulator gone;
    closed = gone.Port();
  }
  const std::string pdf = Put("one.pdf", MinimalPdf(false));
  EXPECT_EQ(Run({"--port", "127.0.0.1:" + std::to_string(closed), pdf}), kExitFailed);
  EXPECT_NE(err_.find("refused"), std::string::npos) << err_;
  EXPECT_EQ(SpoolLeft(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pptest
