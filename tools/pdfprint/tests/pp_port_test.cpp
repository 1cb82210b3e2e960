// The command printing to a printer's port: the job goes through the
// installed printer's language monitor and the platform's TCP port monitor
// to a printer simulator on 127.0.0.1.
#include "pp_fixture.h"
#include "pp_port.h"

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

  // The status-monitor application as it is installed beside the driver:
  // it serves the PCL XL driver, and its manager lists the port.
  void InstallStatusMonitor(const std::u16string& port) {
    ASSERT_FALSE(ctl::InstallModule("stwatch", u"C:\\Windows\\System32", u"stwatch.DLL").empty());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"Software\\Vorn\\Status Monitor\\Printers\\Color Laser M640xe "
                              u"PCL6\\Status Variables",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    manager_ = LoadLibraryW(u"C:\\Windows\\System32\\stwatch.DLL");
    using SetValue = void (*)(LPCWSTR, LPCSTR, const BYTE*, DWORD);
    auto set = reinterpret_cast<SetValue>(
        reinterpret_cast<void*>(GetProcAddress(manager_, "stwatch_SetValue")));
    ASSERT_NE(set, nullptr);
    std::string value(516, '\0');
    const DWORD count = 1;
    std::memcpy(value.data(), &count, 4);
    std::memcpy(value.data() + 4, port.data(), port.size() * 2);
    set(kPrinterName, "Port", reinterpret_cast<const BYTE*>(value.data()), 516);
    const DWORD zero = 0;
    set(kPrinterName, "TerminateManager", reinterpret_cast<const BYTE*>(&zero), 4);
    set(kPrinterName, "JobStatus", reinterpret_cast<const BYTE*>(&zero), 4);
    std::u16string name = kPrinterName;
    set(kPrinterName, "PrinterName", reinterpret_cast<const BYTE*>(name.c_str()),
        static_cast<DWORD>((name.size() + 1) * 2));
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

  HMODULE manager_ = nullptr;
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
  printer.SnmpText(kDeviceIdOid, "MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;CLS:PRINTER;");
  // The printer's job table tells the monitor that the job is printed.
  printer.SnmpJobTableAt("1.3.6.1.4.1.32473.8.59.6.1.1");
  const std::string address = "127.0.0.1:" + std::to_string(printer.Port());
  const std::string number = std::to_string(printer.Port());
  InstallStatusMonitor(u"IP_127.0.0.1_" + std::u16string(number.begin(), number.end()));
  PointMonitorAt(printer.SnmpPort());
  const std::string pdf = Put("two.pdf", MinimalPdf(false, 2));
  ASSERT_EQ(Run({"--port", address, pdf}), kExitPrinted) << err_;
  EXPECT_NE(out_.find(address + ": 2 pages"), std::string::npos) << out_;
  EXPECT_FALSE(std::filesystem::exists(File("two.prn")));

  const std::string received = printer.AwaitJob(0);
  const std::string head = "\x1B%-12345X@PJL SET JOBATTR=\"@JCID=";
  ASSERT_EQ(received.compare(0, head.size(), head), 0) << received.substr(0, 60);
  const std::vector<std::uint8_t> bytes(received.begin(), received.end());
  EXPECT_EQ(JobProblems(bytes), std::vector<std::string>{});
  // The driver's own PJL follows the monitor's line whole.
  EXPECT_NE(received.find("@PJL ENTER LANGUAGE=PCLXL"), std::string::npos);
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
}

}  // namespace
}  // namespace pptest
