// The printer's installed options as the command knows them: stated with
// --installed for a print into a file, and asked of a printer at --port
// over SNMP (a scripted printer on 127.0.0.1 answering as the model); the
// optional tray's Tray 2 then prints on both drivers, read back from the
// job.
#include "pp_fixture.h"

#include <platform/control/portmon.h>
#include <printer_sim.h>

#include <gmock/gmock.h>

namespace pptest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kTrayRefused[] =
    "pdfprint: Paper Source: Tray 2 conflicts with Optional Paper Tray : Not Installed\n";
// The PCL XL MediaSource of Tray 2, and its attribute on BeginPage.
constexpr unsigned kTray2Source = 5;
constexpr std::uint16_t kMediaSourceAttribute = 0x26;
constexpr std::uint8_t kBeginPage = 0x43;

// The MediaSource of each page of a PCL XL job.
std::vector<unsigned> PageSources(const std::string& job) {
  std::vector<unsigned> sources;
  const pxl::Job read = pxl::ReadJob(std::vector<std::uint8_t>(job.begin(), job.end()));
  for (const pxl::Token& t : read.tokens) {
    if (t.kind != pxl::TokenKind::Operator || t.op != kBeginPage) continue;
    const pxl::Attribute* source = t.Find(kMediaSourceAttribute);
    sources.push_back(source != nullptr && !source->value.items.empty()
                          ? static_cast<unsigned>(source->value.items[0])
                          : 0);
  }
  return sources;
}

// Whether a job of either driver feeds every page from Tray 2.
bool FromTray2(bool postscript, const std::string& job) {
  if (postscript)
    return job.find("%%BeginFeature: *InputSlot Tray2\n<</ManualFeed false /MediaPosition 2>> "
                    "setpagedevice") != std::string::npos;
  const std::vector<unsigned> sources = PageSources(job);
  return !sources.empty() &&
         std::all_of(sources.begin(), sources.end(), [](unsigned s) { return s == kTray2Source; });
}

// A file print states the printer's installed options, which the system
// root keeps for the prints after it, as the printer's device page keeps
// them: Tray 2 prints while the optional tray is installed, on both
// drivers.
TEST_F(CommandTest, InstalledOptionsStatedForAFilePrintAreKept) {
  const std::string pdf = Put("two.pdf", MinimalPdf(false, 2));
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool printed;
  } steps[] = {
      {"a fresh root has no optional tray", {"--tray", "tray2"}, false},
      {"stated installed", {"--installed", "tray2", "--tray", "tray2"}, true},
      {"kept for the next print", {"--tray", "tray2"}, true},
      {"stated not installed", {"--installed", "none", "--tray", "tray2"}, false},
      {"kept so", {"--tray", "tray2"}, false},
      // Stated and used in one print, whatever the order of the options.
      {"stated after the tray", {"--tray", "tray2", "--installed", "tray2"}, true},
  };
  for (const bool postscript : {false, true}) {
    SCOPED_TRACE(postscript ? "PostScript" : "PCL XL");
    for (const auto& step : steps) {
      SCOPED_TRACE(step.name);
      std::filesystem::remove(File("out.prn"));
      std::vector<std::string> args = {"-q", "-o", File("out.prn")};
      if (postscript) args.insert(args.end(), {"--driver", "ps"});
      args.insert(args.end(), step.args.begin(), step.args.end());
      args.push_back(pdf);
      if (!step.printed) {
        EXPECT_EQ(Run(args), kExitUsage) << err_;
        EXPECT_EQ(err_, kTrayRefused);
        EXPECT_FALSE(std::filesystem::exists(File("out.prn")));
        continue;
      }
      ASSERT_EQ(Run(args), kExitPrinted) << err_;
      const std::string job = Read(File("out.prn"));
      EXPECT_TRUE(FromTray2(postscript, job));
      if (!postscript) {
        EXPECT_EQ(PageSources(job).size(), 2u);
        EXPECT_EQ(JobProblems(std::vector<std::uint8_t>(job.begin(), job.end())),
                  std::vector<std::string>{});
      }
    }
  }
}

// A printer at --port is asked what it has installed before its job is
// made (the device-query library over SNMP, as its device page asks): a
// third input tray beside Tray 1 and the bypass tray is the optional tray.
class InstalledOptionsPortTest : public PortTest {
 protected:
  // The model's agent: its device ID and job table as the language monitor
  // reads them, and the MIBs the device-query library reads its options
  // from, with `trays` inputs listed as the printer lists them: the bypass
  // tray, Tray 1, Tray 2.
  static void AnswerAsTheModel(vorn::testing::PrinterSimulator& printer, int trays) {
    printer.SnmpDeviceIdAt("1.3.6.1.4.1.32473.8.64.4.2.1.7.2.28110202");
    printer.SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL,POSTSCRIPT;MDL:Color Laser M640xe;CLS:PRINTER;");
    printer.SetStatus({});
    printer.SnmpJobTableAt("1.3.6.1.4.1.32473.8.59.6.1.1");
    printer.SnmpText("1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.32473.10898.10.51.1094472978");
    printer.SnmpText("1.3.6.1.2.1.1.5.0", "m640xe");
    printer.SnmpInteger("1.3.6.1.2.1.25.2.2.0", 262144);
    for (int input = 1; input <= trays; ++input) {
      const std::string row = ".1." + std::to_string(input);
      const bool bypass = input == 1;  // sheet feed, manual
      printer.SnmpInteger("1.3.6.1.2.1.43.8.2.1.2" + row, bypass ? 5 : 4);
      printer.SnmpText("1.3.6.1.2.1.43.8.2.1.13" + row,
                       bypass ? "Bypass Tray" : "Tray " + std::to_string(input - 1));
    }
    // A duplex path: the duplex unit is there.
    printer.SnmpInteger("1.3.6.1.2.1.43.13.4.1.9.1.1", 3);
  }
};

TEST_F(InstalledOptionsPortTest, TheSecondTrayPrintsOnAPrinterThatReportsItsOptionalTray) {
  const std::string pdf = Put("two.pdf", MinimalPdf(false, 2));
  const struct {
    const char* name;
    int trays;  // the printer's input trays
    std::vector<std::string> args;
    bool printed;
  } rows[] = {
      {"the optional tray reported", 3, {}, true},
      {"Tray 1 and the bypass tray alone", 2, {}, false},
      // What the person states holds on the port road too.
      {"none reported, installed stated", 2, {"--installed", "tray2"}, true},
  };
  for (const bool postscript : {false, true}) {
    SCOPED_TRACE(postscript ? "PostScript" : "PCL XL");
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      vorn::testing::PrinterSimulator printer;
      AnswerAsTheModel(printer, row.trays);
      PointMonitorAt(printer.SnmpPort());
      std::vector<std::string> args = {"-q", "--port",
                                       "127.0.0.1:" + std::to_string(printer.Port()), "--tray",
                                       "tray2"};
      if (postscript) args.insert(args.end(), {"--driver", "ps"});
      args.insert(args.end(), row.args.begin(), row.args.end());
      args.push_back(pdf);
      if (!row.printed) {
        EXPECT_EQ(Run(args), kExitUsage) << err_;
        EXPECT_EQ(err_, kTrayRefused);
        ctl::ShutdownSpoolerPorts();
        continue;
      }
      ASSERT_EQ(Run(args), kExitPrinted) << err_;
      const std::string job = printer.AwaitJob(0);
      EXPECT_TRUE(FromTray2(postscript, job)) << job.substr(0, 200);
      EXPECT_THAT(err_, Not(HasSubstr("no status")));
      ctl::ShutdownSpoolerPorts();
    }
  }
}

}  // namespace
}  // namespace pptest
