// Device information from the printer: the tray-index conditions, a
// network printer asked through devlink (snmpd on loopback answering as the
// M640xe) from the installable options page, the same page when the agent
// does not answer or answers wrongly, a local printer answered by the
// language monitor's printer-data values, and the optional tray as both
// roads count the printer's inputs.
#include "ui_fixture.h"

#include "device/dev.h"
#include "ddmid.h"

#include <platform/control/dialogs.h>
#include <platform/control/msgbox.h>
#include <platform/control/portmon.h>
#include <platform/control/printui.h>
#include <platform/control/sysinfo.h>
#include <platform/control/ui.h>

#include <printer_sim.h>
#include <snmp_responder.h>
#include <snmpd_agent.h>

#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

using ui_testing::UiTest;

constexpr char kModelObjectId[] = "1.3.6.1.4.1.32473.10898.10.51.1094472978";
constexpr char16_t kLanguageMonitor[] = u"Status Monitor Language Monitor for Vorn Color Laser M640xe";
constexpr LONGLONG kTray2 = 3, kAutoSelect = 7;

// --- Conditions -------------------------------------------------------------------

DeviceCondition Equal(WORD setting, WORD value, BYTE connector) {
  return {1, setting, VALTYPE_WORD, 2, true, value, connector};
}

TEST(DeviceConditionsTest, ClausesOfAndsAndOrs) {
  const DeviceValueItem items[] = {{4097, VALTYPE_WORD, 2, 1}, {4099, VALTYPE_WORD, 2, 0}};
  struct Case {
    const char* name;
    std::vector<DeviceCondition> conditions;
    INT holds;  // > 0 holds, 0 does not, -1 error
  } const cases[] = {
      {"an empty list holds", {}, 1},
      {"or, the first holds", {Equal(4097, 1, 2), Equal(4099, 5, 3)}, 1},
      {"or, the second holds", {Equal(4097, 7, 2), Equal(4099, 0, 3)}, 1},
      {"or, neither holds", {Equal(4097, 7, 2), Equal(4099, 5, 3)}, 0},
      {"and, both hold", {Equal(4097, 1, 1), Equal(4099, 0, 3)}, 2},
      {"and, one fails", {Equal(4097, 1, 1), Equal(4099, 5, 3)}, 0},
      {"the second clause holds", {Equal(4097, 7, 3), Equal(4099, 0, 3)}, 1},
      {"a setting no option item carries", {Equal(4100, 1, 3)}, -1},
      {"values of another type", {{1, 4097, VALTYPE_DWORD, 4, true, 1, 3}}, -1},
      {"a comparison kind that does not exist", {{9, 4097, VALTYPE_WORD, 2, true, 1, 3}}, -1},
      {"greater: the condition's value on the left", {{3, 4097, VALTYPE_WORD, 2, true, 2, 3}}, 1},
      {"no value is false", {{1, 4097, VALTYPE_WORD, 2, false, 1, 3}}, 0},
  };
  for (const Case& c : cases) {
    const INT answer = dev_EvalConditions(static_cast<WORD>(c.conditions.size()),
                                          c.conditions.data(), 2, items);
    if (c.holds > 0) {
      EXPECT_GT(answer, 0) << c.name;
    } else {
      EXPECT_EQ(answer, c.holds) << c.name;
    }
  }
}

// --- The installable options page asking the printer ---------------------------

class DeviceFetchTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A fixed tick count: an SNMP wait that runs out does so at once.
    ctl::SetTickCount(1000000);
    ctl::SetSleepSimulated(true);
    dev_ResetDevlinkPath();
    const std::u16string dir = ctl::DriverDirectory();
    ASSERT_FALSE(ctl::InstallModule("compstui", u"C:\\Windows\\System32", u"compstui.dll").empty());
    ASSERT_FALSE(ctl::InstallModule("devlink", dir, u"devlink.dll").empty());
    ASSERT_FALSE(ctl::InstallModule("devprobe", dir, u"devprobe.dll").empty());
  }

  // snmpd answering as the M640xe. Its input table, as the printer lists
  // its inputs: the bypass tray (DL envelopes), Tray 1 (A4 stationery)
  // and, with the optional tray, Tray 2 (a size of its own with the
  // user's media type).
  std::string PrinterConfig(bool optionalTray = true) {
    std::string c = std::string("sysName m640xe-desk\nsysObjectID ") + kModelObjectId + "\n";
    auto line = [&](const std::string& column, int row, const char* type, const std::string& v) {
      c += "override 1.3.6.1.2.1.43.8.2.1." + column + ".1." + std::to_string(row) + " " + type +
           " " + v + "\n";
    };
    struct Input {
      const char *type, *feed, *cross, *sheets, *name, *media;
    } const inputs[] = {
        {"5", "220000", "110000", "100", "Bypass", "envelope"},  // sheet feed, manual
        {"4", "297000", "210000", "250", "Tray1", "stationery"},
        {"4", "300000", "200000", "500", "Tray2", "custom1(Letterhead)"},
    };
    for (int row = 1; row <= (optionalTray ? 3 : 2); ++row) {
      const Input& in = inputs[row - 1];
      line("2", row, "integer", in.type);
      line("3", row, "integer", "4");
      line("6", row, "integer", in.feed);
      line("7", row, "integer", in.cross);
      line("8", row, "integer", "8");
      line("9", row, "integer", in.sheets);
      line("13", row, "octet_str", in.name);
      line("21", row, "octet_str", in.media);
    }
    return c;
  }

  static HWND Control(HWND sheet, int id) {
    return ctl::FindControl(ctl::CurrentSheetPage(sheet), id);
  }

  // What the page shows of one tray.
  struct TrayView {
    std::u16string paper, media, name;
    bool nameEnabled = false;
  };

  // What the installable options page shows after "Get Information".
  struct Fetched {
    std::u16string address = u"<not run>";
    std::vector<std::u16string> options;  // the installed options list's lines
    std::vector<TrayView> trays;
  };

  // Opens the device sheet of the printer, presses "Get Information" on
  // the installable options page, looks at the page (drawn to `picture`
  // in the folder `make sheets` names, when it names one) and at each
  // tray, and presses OK.
  Fetched Fetch(const char* picture = nullptr) {
    Fetched shown;
    ctl::QueueDialogScript([&](HWND sheet, DLGPROC) {
      ctl::SelectSheetPage(sheet, 1);
      ctl::Click(Control(sheet, 1749));
      shown.address = ctl::ReadControl(Control(sheet, 1750)).text;
      shown.options = ctl::ReadControl(Control(sheet, 1046)).items;
      const char* dir = std::getenv("VORN_SHEETS_DIR");
      if (picture != nullptr && dir != nullptr && *dir != 0) {
        const std::filesystem::path folder = std::filesystem::path(dir) / "installed-options";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(ctl::WritePng(ctl::DrawWindow(sheet), (folder / picture).string()));
      }
      const size_t count = ctl::ReadControl(Control(sheet, 1739)).items.size();
      for (size_t i = 0; i < count; ++i) {
        ctl::SelectItem(Control(sheet, 1739), static_cast<int>(i));
        const ctl::ControlView name = ctl::ReadControl(Control(sheet, 1752));
        shown.trays.push_back({ctl::ReadControl(Control(sheet, 1743)).text,
                               ctl::ReadControl(Control(sheet, 1741)).text, name.text, name.enabled});
      }
      ctl::PressSheetButton(sheet, IDOK);
    });
    ShowPrinterProperties(printer_);
    return shown;
  }

  // Installs `name` as the fixture's printer (the one before it closed).
  void Reinstall(const std::u16string& name, DWORD attributes, const std::u16string& port,
                 const std::u16string& monitor = {}) {
    if (printer_ != nullptr) ClosePrinter(printer_), printer_ = nullptr;
    if (db_ != nullptr) ddd_CloseDb(db_), db_ = nullptr;
    InstallPrinter(true, attributes, "pxlgfx", name, ui_testing::kBuiltModules, port, monitor);
  }

  // The paper source a document that asks for Tray 2 is handed back by
  // DocumentPropertiesW on printer `name`, and its dmDefaultSource.
  std::pair<LONGLONG, LONGLONG> SourceOfATray2Document(std::u16string name) {
    auto kept = PrinterSettings();
    Set(kept.get(), DDMID_PAPER_SOURCE, kTray2);
    Set(kept.get(), DDMID_DEFAULT_SOURCE, kTray2);
    auto handed = PrinterSettings();
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, name.data(), reinterpret_cast<DEVMODEW*>(handed.get()),
                                  reinterpret_cast<DEVMODEW*>(kept.get()), DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    return {Get(handed.get(), DDMID_PAPER_SOURCE), Get(handed.get(), DDMID_DEFAULT_SOURCE)};
  }

  // Opens the document sheet of the printer and clicks the web-page button
  // of the paper page, then of the layout page.
  void ClickWebPageButtons() {
    OnDocumentSheet([](HWND sheet, HWND page) {
      EXPECT_TRUE(ctl::Click(ctl::FindControl(page, 3831)));
      ASSERT_TRUE(ctl::SelectSheetPage(sheet, 1));
      EXPECT_TRUE(ctl::Click(Control(sheet, 3831)));
    });
  }

  // A printer setting as stored for the printer.
  LONGLONG Stored(WORD ddmid) {
    PrinterData data{};
    EXPECT_TRUE(pds_LoadPrinterData(printer_, &data, db_));
    LONGLONG value = -1;
    EXPECT_TRUE(ui_ReadSetting(ddmid, nullptr, &data, &value)) << ddmid;
    return value;
  }
  std::u16string StoredText(WORD ddmid) {
    PrinterData data{};
    EXPECT_TRUE(pds_LoadPrinterData(printer_, &data, db_));
    LPCWSTR text = ui_ReadText(ddmid, nullptr, &data);
    return text != nullptr ? text : u"<none>";
  }
};

TEST_F(DeviceFetchTest, TheOptionsPageStoresWhatTheNetworkPrinterReports) {
  vorn::testing::Snmpd agent(Root() / "snmpd", PrinterConfig());
  ASSERT_TRUE(agent.Ready()) << agent.Log();
  const std::string port = "IP_127.0.0.1:" + std::to_string(agent.Port());
  InstallPrinter(true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx", kPrinter, ui_testing::kBuiltModules,
                 std::u16string(port.begin(), port.end()));
  ASSERT_EQ(Stored(DDMID_OPTIONAL_TRAY), 0);
  ASSERT_EQ(Stored(4610), 0) << "no optional tray, no tip over its area";

  const Fetched fetched = Fetch();
  EXPECT_EQ(fetched.address, u"127.0.0.1");
  const std::vector<TrayView>& shown = fetched.trays;
  ASSERT_EQ(shown.size(), 2u) << "Tray 1 and Tray 2 listed";
  EXPECT_EQ(shown[0].paper, u"A4");
  EXPECT_EQ(shown[0].media, u"Plain");
  EXPECT_FALSE(shown[0].nameEnabled) << "no name for a media type of the model's";
  EXPECT_NE(shown[1].paper, u"A4") << "the tray's own size (the catalogue names it by its size)";
  EXPECT_NE(shown[1].paper.find(u"200"), std::u16string::npos)
      << "named by the size the printer reported, not the one the list was first built with";
  EXPECT_EQ(shown[1].media, u"User Type 1");
  EXPECT_EQ(shown[1].name, u"Letterhead");
  EXPECT_TRUE(shown[1].nameEnabled);
  EXPECT_THAT(ctl::MessageBoxCalls(), ::testing::IsEmpty());
  EXPECT_EQ(StoredText(8209), u"127.0.0.1");
  EXPECT_EQ(Stored(DDMID_OPTIONAL_TRAY), 1) << "a third input: the optional tray is installed";
  EXPECT_EQ(Stored(4610), 1) << "its area in the printer picture is tipped with it";
  struct Tray {
    const char* name;
    WORD row;  // of the per-tray settings
    LONGLONG paper, width, height, media;
  } const trays[] = {
      {"Tray 1: A4 stationery", 0, 9, 2100, 2970, 0},
      {"Tray 2: a size of its own, the user's media type", 1, 275, 2000, 3000, 13},
  };
  for (const Tray& t : trays) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(Stored(static_cast<WORD>(6145 + t.row)), t.paper);
    EXPECT_EQ(Stored(static_cast<WORD>(6190 + t.row)), t.width);
    EXPECT_EQ(Stored(static_cast<WORD>(6205 + t.row)), t.height);
    EXPECT_EQ(Stored(static_cast<WORD>(6175 + t.row)), t.media);
    const LONGLONG orientation = Stored(static_cast<WORD>(6160 + t.row));
    EXPECT_TRUE(orientation == 1 || orientation == 2) << orientation;
  }
  EXPECT_EQ(StoredText(6401), u"Letterhead");
}

// An agent that does not answer, answers with the wrong type or with
// another request's id: the page says so and nothing is stored.
TEST_F(DeviceFetchTest, APrinterThatDoesNotAnswerAsItShouldChangesNothing) {
  using vorn::testing::Request;
  using vorn::testing::Responder;
  struct Case {
    const char* name;
    Responder::Script script;  // null: nobody listens
  } const cases[] = {
      {"nobody answers", nullptr},
      {"the object identifier comes as a number",
       [](const Request& r, const sockaddr_in& from, Responder& self) {
         self.Send(from, vorn::testing::Response(r.community, r.id, 0, vorn::testing::Int(5), r.oid));
       }},
      {"the answers carry another request's id",
       [](const Request& r, const sockaddr_in& from, Responder& self) {
         self.Send(from, vorn::testing::Response(r.community, r.id + 1, 0,
                                                 vorn::testing::Oid(kModelObjectId), r.oid));
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Responder> agent;
    std::uint16_t agentPort = 0;
    if (c.script) {
      agent = std::make_unique<Responder>(c.script);
      agentPort = agent->Port();
    } else {
      vorn::testing::UdpSocket idle;  // a port nobody answers on once it is closed
      agentPort = idle.Port();
    }
    const std::string port = "IP_127.0.0.1:" + std::to_string(agentPort);
    const std::u16string name = u"Silent " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    Reinstall(name, PRINTER_ATTRIBUTE_LOCAL, std::u16string(port.begin(), port.end()));
    const LONGLONG paper = Stored(6145), media = Stored(6176);
    ctl::ClearMessageBoxCalls();
    EXPECT_EQ(Fetch().address, u"");
    const auto boxes = ctl::MessageBoxCalls();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"did not answer"), std::u16string::npos);
    EXPECT_EQ(StoredText(8209), u"");
    EXPECT_EQ(Stored(DDMID_OPTIONAL_TRAY), 0);
    EXPECT_EQ(Stored(6145), paper);
    EXPECT_EQ(Stored(6176), media);
  }
}

// The web-page button of the paper and layout pages: a network printer's
// page at the address devlink finds; a local printer's device tool when it
// knows the model, started with the printer's name as one argument.
TEST_F(DeviceFetchTest, TheWebPageButtonOpensThePrintersPageOrTheLocalTool) {
  vorn::testing::Snmpd agent(Root() / "snmpd", PrinterConfig());
  ASSERT_TRUE(agent.Ready()) << agent.Log();
  const std::string port = "IP_127.0.0.1:" + std::to_string(agent.Port());
  const std::u16string networkPort(port.begin(), port.end());
  InstallPrinter(true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx", kPrinter, ui_testing::kBuiltModules, networkPort);
  ClickWebPageButtons();
  const auto shell = ctl::ShellCalls();
  ASSERT_EQ(shell.size(), 2u) << "one page each";
  for (const ctl::ShellCall& call : shell) {
    EXPECT_EQ(call.verb, u"open");
    EXPECT_EQ(call.file, u"http://127.0.0.1/");
    EXPECT_EQ(call.parameters, u"");
    EXPECT_EQ(call.directory, u"");
    EXPECT_EQ(call.show, SW_SHOW);
  }
  EXPECT_THAT(ctl::MessageBoxCalls(), ::testing::IsEmpty());

  // The tool knows the model: its key names it.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                            u"Software\\Vorn\\Device Tool\\Models\\Vorn Color Laser M640xe", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vorn\\Device Tool", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const WCHAR path[] = u"C:\\Tools\\vtool.exe";
  ASSERT_EQ(RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path),
            ERROR_SUCCESS);
  RegCloseKey(key);
  struct Case {
    const char16_t* printer;
    const char16_t* model;
    const char16_t* command;  // null: nothing started
  } const cases[] = {
      {u"Office M640xe", u"Vorn Color Laser M640xe", u"\"C:\\Tools\\vtool.exe\" /L:\"Office M640xe\""},
      {u"Office \" /X M640xe", u"Vorn Color Laser M640xe", nullptr},
      {u"Office M640xe", u"Another Model", nullptr},
  };
  for (const Case& c : cases) {
    const size_t before = ctl::ProcessLaunches().size();
    dev_LaunchLocalToolFor(c.printer, c.model);
    const auto launches = ctl::ProcessLaunches();
    if (c.command == nullptr) {
      EXPECT_EQ(launches.size(), before);
    } else {
      ASSERT_EQ(launches.size(), before + 1);
      EXPECT_EQ(launches.back().command_line, c.command);
    }
  }

  // The same printer on a local bidirectional port: the button starts the
  // tool and opens no page.
  InstallPrinter(true, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI, "pxlgfx", kPrinter,
                 ui_testing::kBuiltModules, u"USB001");
  const size_t launched = ctl::ProcessLaunches().size();
  ClickWebPageButtons();
  const auto launches = ctl::ProcessLaunches();
  ASSERT_EQ(launches.size(), launched + 2);
  EXPECT_EQ(launches.back().command_line, u"\"C:\\Tools\\vtool.exe\" /L:\"Office M640xe\"");
  EXPECT_EQ(ctl::ShellCalls().size(), 2u) << "no page opened";
}

// The button of a printer whose address cannot be found, on a network port
// nobody answers on, opens nothing and says nothing.
TEST_F(DeviceFetchTest, TheWebPageButtonOfAPrinterNotFoundOpensNothing) {
  std::uint16_t silentPort = 0;
  {
    vorn::testing::UdpSocket idle;  // a port nobody answers on once it is closed
    silentPort = idle.Port();
  }
  const std::string port = "IP_127.0.0.1:" + std::to_string(silentPort);
  InstallPrinter(true, PRINTER_ATTRIBUTE_LOCAL, "pxlgfx", kPrinter, ui_testing::kBuiltModules,
                 std::u16string(port.begin(), port.end()));
  ClickWebPageButtons();
  EXPECT_THAT(ctl::ShellCalls(), ::testing::IsEmpty());
  EXPECT_THAT(ctl::ProcessLaunches(), ::testing::IsEmpty());
  EXPECT_THAT(ctl::MessageBoxCalls(), ::testing::IsEmpty());
}

// Only an address a URL holds as its host is opened: anything that would
// add a path, a user, a query or a second argument is refused.
TEST(WebPageUrlTest, OnlyAPlainHostBecomesTheUrl) {
  struct Case {
    const char* name;
    const char16_t* address;
    const char16_t* url;  // empty: refused
  } const cases[] = {
      {"IPv4", u"127.0.0.1", u"http://127.0.0.1/"},
      {"host name", u"m640xe-desk.example", u"http://m640xe-desk.example/"},
      {"IPv6 with a port", u"[fe80::1]:8080", u"http://[fe80::1]:8080/"},
      {"nothing", u"", u""},
      {"a path", u"127.0.0.1/admin", u""},
      {"a user", u"user@127.0.0.1", u""},
      {"a query", u"127.0.0.1?x=1", u""},
      {"a second argument", u"127.0.0.1 /c calc", u""},
      {"a quote", u"127.0.0.1\"&calc", u""},
      {"an escaped slash", u"127.0.0.1%2F", u""},
      {"a line break", u"127.0.0.1\n", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(dev_WebPageUrl(c.address), c.url) << c.name;
}

// A printer on a local bidirectional port is answered by the language
// monitor's printer-data values: no devlink call, no address.
TEST_F(DeviceFetchTest, ALocalPrinterIsAnsweredByTheLanguageMonitorsValues) {
  InstallPrinter(true, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI, "pxlgfx", kPrinter,
                 ui_testing::kBuiltModules, u"USB001");
  // The table as the language monitor fills it: the output bin, Tray 1
  // and Tray 2; index, class, variant, media type, paper, along and across
  // the feed in 0.1 mm, direction.
  const DWORD trays[] = {3,                                                 //
                         1, 5, 0, 0, 10000, 0xFFFFFFFF, 0xFFFFFFFF, 3,      //
                         2, 4, 0, 1, 25,    2100,       2970,       3,      //
                         3, 4, 0, 6, 26,    1480,       2100,       3};
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LM_InputTray"), REG_BINARY,
                            reinterpret_cast<const BYTE*>(trays), sizeof trays),
            DWORD(ERROR_SUCCESS));
  const WORD disk = 1;
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LM_HardDisk"), REG_BINARY,
                            reinterpret_cast<const BYTE*>(&disk), sizeof disk),
            DWORD(ERROR_SUCCESS));
  DeviceInfoResult* result = nullptr;
  ASSERT_EQ(dev_FetchDeviceInfoFor(printer_, nullptr, db_, u"USB001", u"Vorn Color Laser M640xe", 0,
                                   nullptr, &result),
            1);
  EXPECT_EQ(result->address, nullptr);
  std::map<WORD, ULONGLONG> values;
  for (WORD i = 0; i < result->optionCount; ++i) values[result->options[i].setting] = result->options[i].value;
  for (WORD i = 0; i < result->trayCount; ++i) values[result->trays[i].setting] = result->trays[i].value;
  dev_FreeDeviceInfo(result);
  EXPECT_EQ(values[DDMID_HARD_DISK], 1u);
  EXPECT_EQ(values[DDMID_OPTIONAL_TRAY], 1u);
  EXPECT_EQ(values[6145], 9u) << "tray 1: A4";
  EXPECT_EQ(values[6175], 0u) << "tray 1: stationery";
  EXPECT_EQ(values[6146], 11u) << "tray 2: A5";
  EXPECT_EQ(values[6176], 6u) << "tray 2: recycled";

  // Tray values asked one by one: a device index at the tray count is not
  // answered; a text value counts only at its full size.
  WORD flag = 0;
  EXPECT_TRUE(dev_QueryValue(DEV_QUERY_BOOL, printer_, nullptr, u"InTrayEx1", 0, &flag));
  EXPECT_EQ(flag, 1) << "one unit of the optional tray";
  EXPECT_TRUE(dev_QueryValue(DEV_QUERY_BOOL, printer_, nullptr, u"InTrayEx2", 0, &flag));
  EXPECT_EQ(flag, 0);
  LONG index = 0;
  EXPECT_TRUE(dev_QueryValue(DEV_QUERY_INTEGER, printer_, nullptr, u"InputTrayIndex", 2, &index));
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(dev_QueryValue(DEV_QUERY_INTEGER, printer_, nullptr, u"InputTrayIndex", 3, &index));
  const WCHAR shortText[] = u"short";
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"LM_SysName"), REG_BINARY,
                            reinterpret_cast<const BYTE*>(shortText), sizeof shortText),
            DWORD(ERROR_SUCCESS));
  WCHAR text[DEV_TEXT_CHARS] = {};
  EXPECT_FALSE(dev_QueryValue(DEV_QUERY_TEXT, printer_, nullptr, u"SysName", 0, text));
}

// The optional tray is what the printer counts beyond its own inputs
// (models/m640xe/README.md, "Counting input trays"): its input table over
// SNMP lists the bypass tray first, the language monitor's tray table the
// output bin; Tray 1 is the second input, Tray 2 the third. "Get
// Information" on a printer with Tray 1 alone stores Not Installed, with
// the optional tray Installed, whatever was stored before; the trays'
// paper is that of the printer's tray of the same name; and a document
// that asks for Tray 2 keeps it only while the tray is installed.
TEST_F(DeviceFetchTest, TheOptionalTrayIsWhatThePrinterCountsBeyondItsOwnInputs) {
  ASSERT_EQ(ctl::InstallLanguageMonitor(kLanguageMonitor, "jobmon"), DWORD(ERROR_SUCCESS));
  using vorn::testing::PrinterStatusBlock;
  // Language-monitor bins: loaded, media code 1 (stationery) or 6
  // (recycled), paper code 2 (A4) or 3 (A5).
  const std::uint16_t tray1Bin = PrinterStatusBlock::BinWord(2, 3, 1, 2);
  const std::uint16_t tray2Bin = PrinterStatusBlock::BinWord(2, 3, 6, 3);
  struct Row {
    const char* name;
    bool languageMonitor;
    bool optionalTray;
    const char16_t* shown;  // the option's line on the page
    LONGLONG tray2Paper, tray2Media;  // read only while installed
  } const rows[] = {
      {"devlink, Tray 1 and the bypass tray", false, false,
       u"Optional Paper Tray\tNot Installed", 0, 0},
      {"devlink, the optional tray too", false, true, u"Optional Paper Tray\tInstalled", 275, 13},
      {"language monitor, Tray 1 and the output bin", true, false,
       u"Optional Paper Tray\tNot Installed", 0, 0},
      {"language monitor, the optional tray too", true, true, u"Optional Paper Tray\tInstalled",
       11, 6},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The monitor's device values are read anew once they are a second old.
    ctl::SetTickCount(2000000 + 100000 * n);
    const std::u16string name = u"Counted " + std::u16string(1, static_cast<char16_t>(u'A' + n));
    std::unique_ptr<vorn::testing::Snmpd> agent;
    std::unique_ptr<vorn::testing::PrinterSimulator> printer;
    if (row.languageMonitor) {
      printer = std::make_unique<vorn::testing::PrinterSimulator>();
      printer->SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;");
      PrinterStatusBlock status;
      status.bins = {status.bins[0], tray1Bin,
                     static_cast<std::uint16_t>(row.optionalTray ? tray2Bin : 0), 0, 0};
      printer->SetStatus(status);
      const std::u16string port = u"USB00" + std::u16string(1, static_cast<char16_t>(u'1' + n));
      vorn::testing::PrinterSimulator* answering = printer.get();
      ctl::AddPort({.name = port,
                    .tcp_port = printer->Port(),
                    .monitor_name = u"USB Monitor",
                    .device_id_source = [answering] { return answering->DeviceId(); }});
      Reinstall(name, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI, port, kLanguageMonitor);
    } else {
      agent = std::make_unique<vorn::testing::Snmpd>(Root() / ("snmpd" + std::to_string(n)),
                                                     PrinterConfig(row.optionalTray));
      ASSERT_TRUE(agent->Ready()) << agent->Log();
      const std::string port = "IP_127.0.0.1:" + std::to_string(agent->Port());
      Reinstall(name, PRINTER_ATTRIBUTE_LOCAL, std::u16string(port.begin(), port.end()));
    }
    ++n;
    // What was stored before is the other answer, with the tray's area in
    // the printer picture following it as the option's rules keep it.
    SetPrinterSetting(DDMID_OPTIONAL_TRAY, row.optionalTray ? 0 : 1);
    SetPrinterSetting(4610, row.optionalTray ? 0 : 1);
    ctl::ClearMessageBoxCalls();
    const std::string picture = std::string(row.languageMonitor ? "monitor" : "devlink") +
                                (row.optionalTray ? "-tray2.png" : "-tray1.png");
    const Fetched fetched = Fetch(picture.c_str());
    EXPECT_THAT(ctl::MessageBoxCalls(), ::testing::IsEmpty());
    EXPECT_THAT(fetched.options, ::testing::Contains(std::u16string(row.shown)));
    EXPECT_EQ(Stored(DDMID_OPTIONAL_TRAY), row.optionalTray ? 1 : 0);
    EXPECT_EQ(Stored(4610), row.optionalTray ? 1 : 0) << "Tray 2's area in the printer picture";
    EXPECT_EQ(Stored(6145), 9) << "Tray 1 holds A4, not what the printer's first input holds";
    EXPECT_EQ(Stored(6175), 0) << "Tray 1 holds stationery";
    if (row.optionalTray) {
      EXPECT_EQ(Stored(6146), row.tray2Paper);
      EXPECT_EQ(Stored(6176), row.tray2Media);
    }
    const auto [source, defaultSource] = SourceOfATray2Document(name);
    EXPECT_EQ(source, row.optionalTray ? kTray2 : kAutoSelect);
    EXPECT_EQ(defaultSource, row.optionalTray ? kTray2 : kAutoSelect);
    ctl::ShutdownSpoolerPorts();
  }
}

}  // namespace
