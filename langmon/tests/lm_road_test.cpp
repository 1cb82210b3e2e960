// Jobs on the whole road: the spooler's port thread, the monitor loaded as
// the spooler loads it, the platform's TCP port monitor and a printer
// simulator on 127.0.0.1 that answers the monitor's SNMP queries, with the
// status manager stand-in bound to the printer.
#include <platform/control.h>
#include <platform/control/portmon.h>

#include "lm_nodes.h"
#include "platform_test.h"
#include "printer_sim.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vorn::testing {
namespace {

constexpr char kDeviceIdOid[] = "1.3.6.1.4.1.32473.8.64.4.2.1.7.2.28110202";
constexpr char16_t kPrinter[] = u"Office";
constexpr char16_t kPort[] = u"IP_127.0.0.1";
constexpr char kUel[] = "\x1B%-12345X";

// The status manager stand-in, as the status-monitor application drives it.
struct StatusManager {
  HMODULE module = nullptr;
  void (*set_value)(LPCWSTR, LPCSTR, const BYTE*, DWORD) = nullptr;
  LONG (*get_value)(LPCWSTR, LPCSTR, BYTE*, DWORD) = nullptr;
  DWORD (*calls)(char*, DWORD) = nullptr;
  DWORD (*open_managers)() = nullptr;
  DWORD (*registrations)() = nullptr;
  void (*reset)() = nullptr;

  template <class F>
  void Bind(const char* name, F* slot) {
    *slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  void Load() {
    module = LoadLibraryW(u"C:\\Windows\\System32\\stwatch.DLL");
    Bind("stwatch_SetValue", &set_value);
    Bind("stwatch_GetValue", &get_value);
    Bind("stwatch_Calls", &calls);
    Bind("stwatch_OpenManagers", &open_managers);
    Bind("stwatch_Registrations", &registrations);
    Bind("stwatch_Reset", &reset);
    reset();
  }
  void Set(const char* name, const std::string& value, const char16_t* printer = kPrinter) {
    set_value(printer, name, reinterpret_cast<const BYTE*>(value.data()),
              static_cast<DWORD>(value.size()));
  }
  std::string Get(const char* name, const char16_t* printer = kPrinter) {
    LONG size = get_value(printer, name, nullptr, 0);
    if (size < 0) return "<none>";
    std::string value(static_cast<size_t>(size), '\0');
    get_value(printer, name, reinterpret_cast<BYTE*>(value.data()), static_cast<DWORD>(size));
    return value;
  }
  std::string Calls() {
    std::string log(calls(nullptr, 0) + 1, '\0');
    calls(log.data(), static_cast<DWORD>(log.size()));
    log.resize(log.size() - 1);
    return log;
  }
};

std::string Dword(DWORD value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// "Port" as the manager holds it: a count, then slots of 128 wide characters.
std::string PortValue(const std::u16string& port) {
  std::string value(516, '\0');
  DWORD count = 1;
  std::memcpy(value.data(), &count, 4);
  std::memcpy(value.data() + 4, port.data(), port.size() * 2);
  return value;
}

// A PCL XL job as the driver writes it: PJL header, the stream, the trailer.
std::string PclXlJob(size_t body) {
  std::string job = std::string(kUel) + "@PJL JOB NAME=\"Report\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n";
  job += ") HP-PCL XL;2;1;Comment\r\n";
  for (size_t i = 0; i < body; ++i) job.push_back(static_cast<char>('A' + i % 26));
  job += std::string(kUel) + "@PJL EOJ\r\n" + kUel;
  return job;
}

class RoadTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ctl::SetTickCount(100000);
    ctl::SetSleepSimulated(true);
    printer_ = std::make_unique<PrinterSimulator>();
    printer_->SnmpText(kDeviceIdOid,
                       "MFG:Vorn;CMD:PJL,PCLXL,POSTSCRIPT;MDL:Color Laser M640xe;CLS:PRINTER;");
    // Jobs it printed show in its job table, which the monitor's polling
    // reads to learn that they are done.
    printer_->SnmpJobTableAt("1.3.6.1.4.1.32473.8.59.6.1.1");
    ASSERT_FALSE(ctl::InstallModule("stwatch", u"C:\\Windows\\System32", u"stwatch.DLL").empty());
    manager_.Load();
    ASSERT_EQ(ctl::InstallLanguageMonitor(kLmMonitorName, "jobmon"), ERROR_SUCCESS);
    // The monitor asks the simulator's SNMP agent, on its port.
    PutDword(
        std::u16string(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\") + kLmMonitorName,
        u"SnmpAgentPort", printer_->SnmpPort());
    // The status monitor serves the PCL XL driver.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"Software\\Vorn\\Status Monitor\\Printers\\Color Laser M640xe "
                              u"PCL6\\Status Variables",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    AddPort(printer_->Port());
    ctl::PrinterSetup setup;
    setup.name = kPrinter;
    setup.port = kPort;
    setup.driver_name = u"Vorn Color Laser M640xe PCL6";
    setup.monitor_name = kLmMonitorName;
    setup.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    ASSERT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
    manager_.Set("Port", PortValue(kPort));
    manager_.Set("TerminateManager", Dword(0));
    manager_.Set("PrinterName", std::string("O\0f\0f\0i\0c\0e\0\0\0", 14));
    manager_.Set("JobStatus", Dword(0));
  }
  void TearDown() override {
    ctl::ShutdownSpoolerPorts();
    if (manager_.reset != nullptr) {
      EXPECT_EQ(manager_.registrations(), 0u);  // every watcher gave its registration back
      manager_.reset();
    }
    printer_.reset();
    PlatformTest::TearDown();
  }

  // While a socket is waited on and the printer is not at work, the
  // simulated clock steps 100 ms for every 20 ms of real waiting (and
  // faster when several threads wait), so the end time-out is kept well
  // above what a slow peer (a sanitizer, a loaded machine) needs in real
  // time to close its side.
  static constexpr DWORD kEndTimeout = 20000;
  // How long a test awaits a job's end, on the platform clock: awaiting it
  // moves the clock at most 100 ms for every 20 ms of real time while
  // anything else of the process runs, so this is a minute of real time
  // for the monitor's threads however slowly they run (a job that ends
  // returns at once).
  static constexpr DWORD kJobEnd = 300000;
  void AddPort(std::uint16_t tcp_port) {
    ctl::AddPort(
        {.name = kPort, .tcp_port = tcp_port, .write_timeout = 2000, .end_timeout = kEndTimeout});
  }

  static void PutDword(const std::u16string& path, const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(key);
  }

  // Spools a RAW job on the printer; its id.
  static DWORD Spool(const std::string& bytes, const char16_t* printer_name = kPrinter) {
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer_name), &printer, nullptr));
    WCHAR name[] = u"Report";
    WCHAR raw[] = u"RAW";
    DOC_INFO_1W doc{name, nullptr, raw};
    DWORD id = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(printer, const_cast<char*>(bytes.data()),
                             static_cast<DWORD>(bytes.size()), &written));
    EXPECT_TRUE(EndDocPrinter(printer));
    ClosePrinter(printer);
    return id;
  }

  static DWORD StatusOf(DWORD id) {
    for (const ctl::SpooledJob& job : ctl::SpooledJobs()) {
      if (job.id == id) return job.status;
    }
    return 0;
  }

  std::unique_ptr<PrinterSimulator> printer_;
  StatusManager manager_;
};

TEST_F(RoadTest, JobReachesThePrinterMarkedWithItsIdentifierAndIsDone) {
  const std::string job = PclXlJob(5000);
  const DWORD id = Spool(job);
  ctl::DespoolResult result = ctl::DespoolJob(id);
  ASSERT_TRUE(result.sent) << result.failure;

  // A network port: the monitor's JOBATTR line with a GUID identifier in
  // place of the job's own leading UEL; the rest of the job unchanged and
  // no trailer of the monitor's.
  const std::string received = printer_->AwaitJob(0);
  const std::string head = std::string(kUel) + "@PJL SET JOBATTR=\"@JCID=";
  ASSERT_EQ(received.compare(0, head.size(), head), 0) << received.substr(0, 80);
  const size_t close = received.find("\"\r\n", head.size());
  ASSERT_NE(close, std::string::npos);
  const std::string jcid = received.substr(head.size(), close - head.size());
  EXPECT_GE(jcid.size(), 16u);
  EXPECT_LE(jcid.size(), 32u);
  EXPECT_EQ(jcid.find_first_not_of("0123456789ABCDEF"), std::string::npos) << jcid;
  EXPECT_EQ(received.substr(close + 3), job.substr(9));

  // The spooler hears that the job is printed once the printer's job table
  // says so (the polling thread reads it); the manager hears that it was
  // sent.
  const DWORD status = ctl::AwaitJobEnd(id, kJobEnd);
  EXPECT_NE(status & JOB_STATUS_COMPLETE, 0u);
  EXPECT_EQ(status & JOB_STATUS_ERROR, 0u);
  // Sent while the job went, emptied at its end.
  EXPECT_NE(manager_.Calls().find("UpdatePrinterStatusA SendingJobInfo 292"), std::string::npos);
  EXPECT_EQ(manager_.Get("SendingJobInfo").size(), 292u);
  EXPECT_EQ(manager_.Get("JobStatus"), Dword(0));  // the sending bit came and went
  EXPECT_NE(manager_.Calls().find("UpdatePrinterStatusA JobStatus"), std::string::npos);
  EXPECT_EQ(manager_.Get("PrinterStatus").size(), 12u);

  // A second job on the same port gets an identifier of its own.
  ASSERT_TRUE(ctl::DespoolJob(Spool(job)).sent);
  const std::string second = printer_->AwaitJob(1);
  EXPECT_EQ(second.find(jcid), std::string::npos);
  EXPECT_EQ(second.compare(0, head.size(), head), 0);
}

TEST_F(RoadTest, JobWithItsOwnIdentifierPassesUnchanged) {
  std::string job = std::string(kUel) + "@PJL SET JOBATTR=\"@JCID=DRIVER0001JOB\"\r\n" +
                    "@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;1\r\n" + kUel;
  ASSERT_TRUE(ctl::DespoolJob(Spool(job)).sent);
  // Every byte, its leading UEL too: the monitor wrote no header of its
  // own in its place.
  EXPECT_EQ(printer_->AwaitJob(0), job);
}

// Printers that misbehave: each job fails, is never reported complete, and
// the port is fit for the next job.
TEST_F(RoadTest, FaultsOfThePrinterFailTheJob) {
  struct Row {
    const char* name;
    void (*arrange)(PrinterSimulator&);
    size_t body;
  } rows[] = {
      // Larger than what the two sockets' buffers can hold between them, so
      // the close always meets data still to be written.
      {"connection closed in the middle", [](PrinterSimulator& p) { p.CloseAfter(3000); },
       16u << 20},
      {"printer stops reading", [](PrinterSimulator& p) { p.StallAfter(1000); }, 2000000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange(*printer_);
    const DWORD id = Spool(PclXlJob(row.body));
    const ULONGLONG began = GetTickCount64();
    ctl::DespoolResult result = ctl::DespoolJob(id);
    EXPECT_FALSE(result.sent);
    EXPECT_NE(result.error, 0u);
    const DWORD status = StatusOf(id);
    EXPECT_NE(status & JOB_STATUS_ERROR, 0u);
    EXPECT_EQ(status & (JOB_STATUS_COMPLETE | JOB_STATUS_PRINTED), 0u);
    // Within the port's time-outs on the platform clock, with room for
    // the monitor's own retries.
    EXPECT_LT(GetTickCount64() - began, 200000u);
    printer_->Release();
    EXPECT_EQ(ctl::OpenPortDocuments(), 0);
    // The next job goes through.
    printer_->CloseAfter(0);
    const size_t before = printer_->Jobs().size();
    ASSERT_TRUE(ctl::DespoolJob(Spool(PclXlJob(100))).sent);
    EXPECT_EQ(printer_->AwaitJob(before).substr(0, 9), kUel);
  }
}

// A printer that has read the job, its end too, has the job whether it
// closes its side, resets the connection or keeps it open: its job table
// says the job is printed, and the port is fit for the next job.
TEST_F(RoadTest, APrinterThatHasTheWholeJobHasItHoweverItLeaves) {
  struct Row {
    const char* name;
    void (*arrange)(PrinterSimulator&);
  } rows[] = {
      {"never closes its side", [](PrinterSimulator& p) { p.NeverClose(); }},
      {"resets the connection", [](PrinterSimulator& p) { p.ResetAtEnd(); }},
  };
  size_t index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange(*printer_);
    const std::string job = PclXlJob(2000);
    const DWORD id = Spool(job);
    ctl::DespoolResult result = ctl::DespoolJob(id);
    EXPECT_TRUE(result.sent) << result.failure;
    const DWORD status = ctl::AwaitJobEnd(id, kJobEnd);
    EXPECT_NE(status & JOB_STATUS_COMPLETE, 0u);
    EXPECT_EQ(status & JOB_STATUS_ERROR, 0u);
    printer_->Release();
    const std::string received = printer_->AwaitJob(index++);
    const std::string body = job.substr(9);  // after the monitor's frame
    ASSERT_GE(received.size(), body.size());
    EXPECT_EQ(received.substr(received.size() - body.size()), body);
    EXPECT_EQ(ctl::OpenPortDocuments(), 0);
    ASSERT_TRUE(ctl::DespoolJob(Spool(PclXlJob(100))).sent);
    EXPECT_EQ(printer_->AwaitJob(index++).substr(0, 9), kUel);
  }
}

// Once the printer has a job, its job table says what became of it: the
// job's own row (the first that carries its identifier) ends it, whatever a
// second row of the identifier says, also when the printer restarted and
// lists it again; meanwhile the spooler's record of the job says what the
// table shows (held at the printer, the printer silent). A table the agent
// refuses ends the job as delivered, and says so.
TEST_F(RoadTest, TheJobsOwnRowInThePrintersTableEndsIt) {
  using Phase = PrinterSimulator::Phase;
  struct Row {
    const char* name;
    std::function<void(PrinterSimulator&)> arrange;
    DWORD end;            // the job's status at its end
    std::u16string seen;  // what its record said while it waited
    std::u16string last;  // what its record says at its end
  } rows[] = {
      {"held, then printed; a second row of it canceled",
       [](PrinterSimulator& p) {
         p.SetSecondRow({7});
         p.AfterJob(0, {{.row = 3, .held = true}});
       },
       JOB_STATUS_COMPLETE, u"held at the printer", u"held at the printer"},
      {"canceled while a second row of it printed",
       [](PrinterSimulator& p) {
         p.SetSecondRow({17});
         p.AfterJob(0, {{.held = true}});
         p.SetJobRowStates({7});
       },
       JOB_STATUS_ERROR, u"processing at the printer", u"canceled at the printer"},
      {"listed again on a lower row after a restart",
       [](PrinterSimulator& p) {
         p.SnmpOldJobs(5);
         p.AfterJob(
             0,
             {Phase{.looks = 2},
              Phase{.silent = true, .restart = true, .others = {17}, .relisted = true, .held = true},
              Phase{.looks = 2}});
       },
       JOB_STATUS_COMPLETE, u"the printer does not answer", u"processing at the printer"},
      {"job table refused",
       [](PrinterSimulator& p) { p.SetJobTableAnswer(PrinterSimulator::TableAnswer::kRefused); },
       JOB_STATUS_COMPLETE, u"", u"the printer's job table cannot be read"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ctl::ShutdownSpoolerPorts();
    printer_ = std::make_unique<PrinterSimulator>();
    // Its device ID asked is a status look, by which the printer paces
    // what it does with the job.
    printer_->SnmpDeviceIdAt(kDeviceIdOid);
    printer_->SnmpJobTableAt("1.3.6.1.4.1.32473.8.59.6.1.1");
    row.arrange(*printer_);
    PutDword(
        std::u16string(u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\") + kLmMonitorName,
        u"SnmpAgentPort", printer_->SnmpPort());
    AddPort(printer_->Port());
    const DWORD id = Spool(PclXlJob(2000));
    ASSERT_TRUE(ctl::DespoolJob(id).sent);
    std::set<std::u16string> said;
    DWORD status = 0;
    ctl::SpooledJob job;
    // The printer stays in the phase the record must show until the record
    // has shown it.
    bool proceeded = false;
    for (const ULONGLONG began = GetTickCount64();
         status == 0 && GetTickCount64() - began < 600000;) {
      status = ctl::AwaitJobEnd(id, 1000);
      if (ctl::FindSpooledJob(id, job)) said.insert(job.status_text);
      if (!proceeded && !row.seen.empty() && said.count(row.seen) == 1) {
        printer_->Proceed();
        proceeded = true;
      }
    }
    EXPECT_NE(status & row.end, 0u) << status;
    if (!row.seen.empty()) {
      EXPECT_EQ(said.count(row.seen), 1u);
    }
    ASSERT_TRUE(ctl::FindSpooledJob(id, job));
    EXPECT_EQ(job.status_text, row.last);
    // Done with: the port is free for the next.
    EXPECT_EQ(ctl::OpenPortDocuments(), 0);
  }
}

TEST_F(RoadTest, RefusedPortFailsTheJobAtItsStart) {
  std::uint16_t closed = 0;
  {
    PrinterSimulator gone;
    closed = gone.Port();
  }
  AddPort(closed);
  const DWORD id = Spool(PclXlJob(10));
  ctl::DespoolResult result = ctl::DespoolJob(id);
  EXPECT_FALSE(result.sent);
  EXPECT_EQ(result.error, static_cast<DWORD>(WSAECONNREFUSED));
  EXPECT_NE(StatusOf(id) & JOB_STATUS_ERROR, 0u);
  EXPECT_EQ(StatusOf(id) & JOB_STATUS_COMPLETE, 0u);
}

// A network printer whose agent refuses the device query (noSuchName, as
// snmpd answers an object it does not have, or a value of another type) is
// there all the same, its connection open: it gets its job whole, without
// the monitor's frame, and is not asked as fast as the data is offered.
TEST_F(RoadTest, RefusedDeviceQueriesLetTheJobGoWithoutTheFrame) {
  struct Row {
    const char* name;
    void (*arrange)(PrinterSimulator&);
  } rows[] = {
      {"noSuchName", [](PrinterSimulator&) {}},
      {"an INTEGER for the text", [](PrinterSimulator& p) { p.SnmpInteger(kDeviceIdOid, 7); }},
  };
  size_t index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    printer_->SnmpForget(kDeviceIdOid);
    row.arrange(*printer_);
    const size_t asked = printer_->SnmpRequests();
    const std::string job = PclXlJob(1000);
    const DWORD id = Spool(job);
    const ULONGLONG began = GetTickCount64();
    auto sending = std::async(std::launch::async, [id] { return ctl::DespoolJob(id); });
    // A monitor that asks as fast as the data is offered moves no clock:
    // the flood is cut off by silencing the agent, so that the job ends.
    bool flooded = false;
    while (sending.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
      if (!flooded && printer_->SnmpRequests() - asked > 400) {
        flooded = true;
        printer_->SetSnmpSilent(true);
      }
    }
    const ctl::DespoolResult result = sending.get();
    printer_->SetSnmpSilent(false);
    EXPECT_FALSE(flooded) << printer_->SnmpRequests() - asked << " requests";
    EXPECT_TRUE(result.sent) << result.failure;
    EXPECT_EQ(printer_->AwaitJob(index++), job) << "whole, without the frame";
    EXPECT_NE(ctl::AwaitJobEnd(id, kJobEnd) & JOB_STATUS_COMPLETE, 0u);
    const ULONGLONG spent = GetTickCount64() - began;
    // About one query for each pause, besides the polling thread's own.
    EXPECT_LE(printer_->SnmpRequests() - asked, spent / 1000 + 5)
        << spent << " ms on the platform clock";
    EXPECT_EQ(ctl::OpenPortDocuments(), 0);
  }
}

TEST_F(RoadTest, GarbageFromThePrinterLeavesTheJobWhole) {
  // Noise on the back channel, and an SNMP answer that names no model: the
  // device is foreign, so the job goes as it is, whole.
  std::string noise;
  for (int i = 0; i < 3000; ++i) noise.push_back(static_cast<char>(i * 37));
  printer_->GreetWith(noise);
  printer_->SnmpText(kDeviceIdOid, std::string("MDL:\0\xFF;;;:::", 12));
  const std::string job = PclXlJob(20000);
  ASSERT_TRUE(ctl::DespoolJob(Spool(job)).sent);
  EXPECT_EQ(printer_->AwaitJob(0), job);
}

TEST_F(RoadTest, TwoJobsOnOnePortGoOneAfterTheOther) {
  const std::string first = PclXlJob(300000);
  const std::string second = PclXlJob(200000);
  const DWORD a = Spool(first);
  const DWORD b = Spool(second);
  ctl::DespoolResult results[2];
  std::thread other([&] { results[1] = ctl::DespoolJob(b); });
  results[0] = ctl::DespoolJob(a);
  other.join();
  EXPECT_TRUE(results[0].sent) << results[0].failure;
  EXPECT_TRUE(results[1].sent) << results[1].failure;
  // Each connection carried one whole job.
  std::string jobs[2] = {printer_->AwaitJob(0), printer_->AwaitJob(1)};
  for (const std::string& job : jobs) {
    const size_t body = job.find(") HP-PCL XL");
    ASSERT_NE(body, std::string::npos);
    const bool is_first = job.size() - body == first.size() - first.find(") HP-PCL XL");
    const std::string& sent = is_first ? first : second;
    EXPECT_EQ(job.substr(body), sent.substr(sent.find(") HP-PCL XL")));
  }
  EXPECT_NE(ctl::AwaitJobEnd(a, kJobEnd) & JOB_STATUS_COMPLETE, 0u);
  EXPECT_NE(ctl::AwaitJobEnd(b, kJobEnd) & JOB_STATUS_COMPLETE, 0u);
}

TEST_F(RoadTest, ClosingThePortEndsTheWatcherAndGivesTheManagerBack) {
  ASSERT_TRUE(ctl::DespoolJob(Spool(PclXlJob(10))).sent);
  // The node's watcher listens (it registers on its own thread).
  EXPECT_TRUE(WaitUntil([&] { return manager_.registrations() != 0; }));
  EXPECT_EQ(manager_.registrations(), 1u);
  ctl::ShutdownSpoolerPorts();
  EXPECT_EQ(manager_.registrations(), 0u);
  EXPECT_EQ(manager_.open_managers(), 0u);
}

// Polling, steered through printer data the spooler does not hold: the
// spooler asks the printer's language monitor.
class PollingTest : public RoadTest {
 protected:
  // One command: its 4-byte answer (0xDEADBEEF when none was written).
  DWORD Command(const char16_t* name, const char16_t* printer_name = kPrinter) {
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer_name), &printer, nullptr));
    DWORD answer = 0xDEADBEEF;
    DWORD needed = 0;
    GetPrinterDataW(printer, name, nullptr, reinterpret_cast<BYTE*>(&answer), 4, &needed);
    ClosePrinter(printer);
    EXPECT_EQ(4u, needed) << std::u16string(name).size();
    return answer;
  }
  // Waits for the monitor's threads to get somewhere (the clock stands
  // still: their waits are cut short by events, not by time).
  // With `cycles` the clock moves half a second between looks, each move
  // seen by every resting thread before the next, so that the polling
  // thread's rests end too.
  static bool RunUntil(const std::function<bool()>& done, bool cycles = false) {
    return WaitUntil(done, [cycles] {
      if (!cycles) return;
      ctl::AdvanceClock(500);
      ctl::AwaitClockSeen();
    });
  }
  bool PollingActive() {
    const std::string ext = manager_.Get("PrinterExtStatus");
    DWORD value = 0;
    if (ext.size() == 4) std::memcpy(&value, ext.data(), 4);
    return (value & 0x10) != 0;
  }
};

TEST_F(PollingTest, WakeUpStartsPollingAndStopPollingEndsIt) {
  EXPECT_EQ(330u, Command(u"IsWakeup"));
  EXPECT_EQ(0u, Command(u"Wake Up"));
  EXPECT_TRUE(RunUntil([&] { return PollingActive(); }));
  // The thread reads the printer: its status arrives at the manager.
  EXPECT_TRUE(RunUntil([&] { return manager_.Get("PrinterModel").rfind("Color Laser", 0) == 0; }));
  EXPECT_EQ(static_cast<DWORD>(-19), Command(u"Wake Up"));
  EXPECT_EQ(0u, Command(u"Stop Polling"));
  EXPECT_TRUE(RunUntil([&] { return !PollingActive(); }));
}

// Between cycles the thread rests on the platform's clock: 4 seconds when
// it polls only because it was woken up. Each cycle asks the printer's
// agent; between cycles the thread and the printer's watcher wait.
TEST_F(PollingTest, AnIdleCycleComesEveryFourSeconds) {
  EXPECT_EQ(0u, Command(u"Wake Up"));
  size_t asked = 0;
  auto cycle_done = [&] {
    return RunUntil([&] { return printer_->SnmpRequests() > asked && ctl::BlockedWaits() >= 2; });
  };
  ASSERT_TRUE(cycle_done());
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(cycle);
    ctl::AwaitBlockedWaits(2);
    const unsigned resting = ctl::BlockedWaits();
    asked = printer_->SnmpRequests();
    ctl::AdvanceClock(3999);
    // The thread's rest, woken by the clock, goes on: a rest that ran out
    // early would have ended its wait by the time the move is seen.
    ctl::AwaitClockSeen();
    EXPECT_EQ(ctl::BlockedWaits(), resting);
    EXPECT_EQ(printer_->SnmpRequests(), asked);
    ctl::AdvanceClock(1);
    EXPECT_TRUE(cycle_done());
  }
  EXPECT_EQ(0u, Command(u"Stop Polling"));
  EXPECT_TRUE(RunUntil([&] { return !PollingActive(); }, true));
}

TEST_F(PollingTest, APrinterThatStopsAnsweringMidPollAndAPortDeletedWhileItPolls) {
  EXPECT_EQ(0u, Command(u"Wake Up"));
  EXPECT_TRUE(RunUntil([&] { return PollingActive(); }));
  EXPECT_TRUE(RunUntil([&] { return manager_.Get("PrinterModel").rfind("Color Laser", 0) == 0; }));
  // Silent from now on: at the next cycle the status says nothing is known.
  printer_->SetSnmpSilent(true);
  EXPECT_TRUE(
      RunUntil([&] { return manager_.Get("PrinterStatus") == std::string(12, '\0'); }, true));
  EXPECT_EQ(manager_.Get("ErrCoverOpen"), Dword(0xFFFFFFFF));
  // The port goes while the thread still polls: the thread ends first, and
  // every registration comes back (TearDown checks them; the sanitizers
  // check the rest).
  ctl::ShutdownSpoolerPorts();
  EXPECT_EQ(manager_.open_managers(), 0u);
}

TEST_F(PollingTest, APrinterDroppedByItsNamedEventWhileAJobRuns) {
  printer_->StallAfter(1000);
  const DWORD id = Spool(PclXlJob(2000000));
  ctl::DespoolResult result;
  std::thread job([&] { result = ctl::DespoolJob(id); });
  // The job's printer is bound (its node made at the job's start).
  EXPECT_TRUE(RunUntil([&] { return manager_.open_managers() == 1; }));
  HANDLE dropped = CreateEventW(nullptr, TRUE, FALSE, u"VNPWD:DEL_PRN:Office");
  ASSERT_NE(dropped, nullptr);
  SetEvent(dropped);
  EXPECT_TRUE(RunUntil([&] { return manager_.open_managers() == 0; }));
  printer_->Release();
  job.join();
  CloseHandle(dropped);
  ctl::ShutdownSpoolerPorts();
  EXPECT_EQ(manager_.registrations(), 0u);
}

// What reached the printer: its connections that carried bytes (the probe
// of a local port opens one that carries none).
std::vector<std::string> Sent(PrinterSimulator& printer) {
  std::vector<std::string> sent;
  for (std::string& job : printer.Jobs()) {
    if (!job.empty()) sent.push_back(std::move(job));
  }
  return sent;
}

// "Refresh:" has one printer's items read again at once, by the groups its
// "RefreshStatus" names: over SNMP for the network printer, with one PJL
// request for a printer on a local port of the same simulator.
TEST_F(PollingTest, RefreshAsksThePrinterForTheGroupsNamed) {
  constexpr char16_t kDesk[] = u"Desk";
  PrinterSimulator* printer = printer_.get();
  printer->SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;");
  printer->SetStatus(PrinterStatusBlock{});
  printer->SetServiceTag("ABC1234");
  printer->SnmpInteger("1.3.6.1.2.1.43.5.1.1.10", 3);
  ctl::AddPort({.name = u"USB009",
                .tcp_port = printer->Port(),
                .monitor_name = u"USB Monitor",
                .device_id_source = [printer] { return printer->DeviceId(); }});
  ctl::PrinterSetup setup;
  setup.name = kDesk;
  setup.port = u"USB009";
  setup.driver_name = u"Vorn Color Laser M640xe PCL6";
  setup.monitor_name = kLmMonitorName;
  setup.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  ASSERT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
  manager_.Set("Port", PortValue(u"USB009"), kDesk);
  manager_.Set("TerminateManager", Dword(0), kDesk);

  struct Case {
    const char* name;
    const char16_t* printer;
    const char16_t* command;
    std::string groups;  // "RefreshStatus"
    bool polling;
    DWORD answer;
  };
  const Case cases[] = {
      {"nothing the monitor knows", kPrinter, u"Refresh:Office", "NoSuchItem", false,
       static_cast<DWORD>(-19)},
      {"a printer of no node", kPrinter, u"Refresh:Nobody", "PrinterStatus", false,
       static_cast<DWORD>(-19)},
      {"status items while polling runs", kPrinter, u"Refresh:Office", "PrinterStatus;TonerRemain",
       true, static_cast<DWORD>(-19)},
      {"the display language of a network printer", kPrinter, u"Refresh:Office", "DisplayLang",
       false, 0},
      {"display and service tag of a local printer", kDesk, u"Refresh:Desk",
       "PrinterDisplay;ServiceTag", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager_.Set("RefreshStatus", c.groups + std::string(1, '\0'), c.printer);
    if (c.polling) {
      EXPECT_EQ(0u, Command(u"Wake Up", c.printer));
      EXPECT_TRUE(RunUntil([&] { return PollingActive(); }));
    }
    const size_t sent = Sent(*printer).size();
    EXPECT_EQ(c.answer, Command(c.command, c.printer));
    if (c.polling) {
      EXPECT_EQ(0u, Command(u"Stop Polling", c.printer));
      EXPECT_TRUE(RunUntil([&] { return !PollingActive(); }));
    }
    if (c.printer == kDesk) {
      // One request, in one write, and the replies published.
      ASSERT_EQ(sent + 1, Sent(*printer).size());
      EXPECT_EQ(std::string(kUel) + "@PJL INFO STATUS\r\n@PJL INFO SERVICETAG\r\n" + kUel,
                Sent(*printer).back());
      EXPECT_EQ("ABC1234", manager_.Get("ServiceTag", kDesk).substr(0, 7));
    } else {
      EXPECT_EQ(sent, Sent(*printer).size()) << "nothing is sent to a network printer";
    }
  }
  EXPECT_EQ(Dword(3), manager_.Get("DisplayLang"));

  // A driver asks the local printer's input trays as printer data: the
  // count of bins present and a row each, from the status block just read.
  HANDLE desk = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kDesk), &desk, nullptr));
  BYTE trays[164] = {};
  DWORD needed = 0;
  GetPrinterDataW(desk, const_cast<LPWSTR>(u"LM_InputTray"), nullptr, trays, sizeof trays, &needed);
  ClosePrinter(desk);
  DWORD count = 0;
  std::memcpy(&count, trays, 4);
  EXPECT_EQ(2u, count) << "the output bin and tray 1";
  EXPECT_EQ(4 + 32 * count, needed);
}

// Jobs, polling and status reads on three ports at once: the monitor's
// spooler threads, polling threads and watcher threads meet on shared
// state. Run under ThreadSanitizer too (make tsan), which checks the order
// the locks are taken in: the global lock before a port's, a port's I/O
// mutex before its critical section.
TEST_F(PollingTest, JobsPollingAndStatusReadsOnSeveralPortsAtOnce) {
  const char16_t* printers[3] = {kPrinter, u"Office B", u"Office C"};
  const char16_t* ports[3] = {kPort, u"IP_B", u"IP_C"};
  std::unique_ptr<PrinterSimulator> others[2];
  for (int i = 1; i < 3; ++i) {
    others[i - 1] = std::make_unique<PrinterSimulator>();
    ctl::AddPort({.name = ports[i],
                  .tcp_port = others[i - 1]->Port(),
                  .write_timeout = 2000,
                  .end_timeout = kEndTimeout});
    ctl::PrinterSetup setup;
    setup.name = printers[i];
    setup.port = ports[i];
    setup.driver_name = u"Vorn Color Laser M640xe PCL6";
    setup.monitor_name = kLmMonitorName;
    setup.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    ASSERT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
    manager_.Set("Port", PortValue(ports[i]), printers[i]);
    manager_.Set("TerminateManager", Dword(0), printers[i]);
  }
  std::vector<std::thread> threads;
  bool sent[3][2] = {};
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&, i] {
      for (int j = 0; j < 2; ++j)
        sent[i][j] = ctl::DespoolJob(Spool(PclXlJob(30000), printers[i])).sent;
    });
  }
  threads.emplace_back([&] {
    const char16_t* names[] = {u"Wake Up",       u"LM_InputTray", u"IsWakeup",
                               u"LM_ServiceTag", u"Stop Polling", u"Refresh:Office"};
    for (int round = 0; round < 12; ++round) {
      HANDLE printer = nullptr;
      if (!OpenPrinterW(const_cast<LPWSTR>(printers[round % 3]), &printer, nullptr)) continue;
      BYTE out[164];
      DWORD needed = 0;
      GetPrinterDataW(printer, names[round % 6], nullptr, out, sizeof out, &needed);
      ClosePrinter(printer);
    }
  });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(sent[i][0] && sent[i][1]) << i;
  }
  ctl::ShutdownSpoolerPorts();
  EXPECT_EQ(manager_.open_managers(), 0u);
}

}  // namespace
}  // namespace vorn::testing
