// The command printing to a printer's port: the job goes through the
// installed printer's language monitor and the platform's TCP port monitor
// to a printer simulator on 127.0.0.1.
#include "pp_fixture.h"
#include "pp_port.h"

#include <host_tools.h>
#include <platform/control/portmon.h>
#include <printer_sim.h>
#include <snmpd_agent.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace pptest {
namespace {

constexpr char kDeviceIdOid[] = "1.3.6.1.4.1.32473.8.64.4.2.1.7.2.28110202";

// A printed job, on the platform clock (ms): the monitor's queries
// (two-second waits each) and its report of the job printed, well under the
// port's time-out.
constexpr ULONGLONG kPrinted = 30000;

// A job with its dates and times blanked (its PJL comments', and the
// stream's own "[2026,12/17,10:17:25]"): two prints of one PDF differ in
// them only.
std::string Unstamped(std::string job) {
  for (const char* key : {"@PJL COMMENT DATE=", "@PJL COMMENT TIME="}) {
    const size_t at = job.find(key);
    if (at == std::string::npos) continue;
    const size_t from = at + std::strlen(key);
    const size_t end = job.find('\n', from);
    if (end != std::string::npos) job.replace(from, end - from, end - from, '-');
  }
  const std::string shape = "[dddd,dd/dd,dd:dd:dd]";
  for (size_t at = job.find('['); at != std::string::npos && at + shape.size() <= job.size();
       at = job.find('[', at + 1)) {
    bool fits = true;
    for (size_t i = 0; i < shape.size() && fits; ++i)
      fits = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(job[at + i])) != 0
                             : job[at + i] == shape[i];
    if (!fits) continue;
    for (size_t i = 0; i < shape.size(); ++i)
      if (shape[i] == 'd') job[at + i] = '-';
  }
  return job;
}

// Another host's job, sent to the printer's port and ended there.
void SendOthersJob(std::uint16_t port, const std::string& job) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::send(fd, job.data(), job.size(), MSG_NOSIGNAL), static_cast<ssize_t>(job.size()));
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

class PortCommandTest : public PortTest {
 protected:
  // The printers a user meets, each a row: the fast ones, or the slow
  // ones (paced, or answering late), so that the two halves run side by
  // side.
  void CheckPrinters(bool slow);

  // The job files left in the spool folder (.spl, .job, .job.lock).
  std::vector<std::string> SpoolLeft() const { return SpoolLeftOn(Root() / "sysroot"); }
  static std::vector<std::string> SpoolLeftOn(const std::filesystem::path& root) {
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root / "spool" / "jobs", ec)) {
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
      {"127.0.0.1", true, "127.0.0.1", 9100},
      {"printer:9101", true, "printer", 9101},
      {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:65536", false, "", 0},
      {":9100", false, "", 0},
      {"host:91x", false, "", 0},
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

// Options of the port road given where they do nothing are refused with
// one line, as a bad command line, before anything is installed.
TEST_F(CommandTest, PortOptionsThatDoNothingAreRefused) {
  const std::string pdf = Put("one.pdf", MinimalPdf(false));
  struct Row {
    std::vector<std::string> args;
    const char* said;
  } rows[] = {
      {{"--port", "127.0.0.1:9", "-o", File("x.prn"), pdf}, "-o names a job file and --port"},
      {{"-o", File("x.prn"), "--port", "127.0.0.1:9", pdf}, "-o names a job file and --port"},
      {{"--port-timeout", "5", pdf}, "--port-timeout is the time-out of a printer's port"},
      {{"--snmp-community", "private", pdf},
       "--snmp-community is the read community of the printer at --port"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.said);
    EXPECT_EQ(Run(row.args), kExitUsage);
    EXPECT_NE(err_.find(row.said), std::string::npos) << err_;
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << err_;
    EXPECT_FALSE(std::filesystem::exists(File("x.prn")));
    EXPECT_FALSE(std::filesystem::exists(Root() / "sysroot")) << "nothing installed";
  }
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
  // came back through the language monitor. A ready printer's network
  // status has nothing to show (its display text does not come over
  // SNMP), and nothing is made up for it.
  EXPECT_EQ(err_.find("printer: Ready"), std::string::npos) << err_;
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

// Printers that go wrong while the job goes, reporting idle or nothing
// (one out of paper is waited for: a row of the table below): each ends
// the command with one line naming the printer and what it last reported,
// within about twice the port's time-out, and leaves nothing in the spool
// folder.
TEST_F(PortCommandTest, PrinterFaultsEndTheJobInBoundedTimeWithoutLitter) {
  struct Case {
    const char* name;
    std::function<void(vorn::testing::PrinterSimulator&)> fault;
    std::vector<std::string> said;  // in the error or status lines
    bool sample = false;
    int exit = kExitFailed;
  };
  // Platform clock, ms: twice the time-out (5 s), and the monitor's own
  // fixed pauses (a cancel, the probes of a silent printer) of some seconds.
  constexpr ULONGLONG kBound = 2 * 5000 + 15000;
  const std::vector<Case> cases = {
      // A job small enough for the connection's buffers: the printer's
      // side acknowledged it whole (delivered), and its row shows it
      // processing for good while the printer is idle.
      {.name = "stops reading",
       .fault = [](vorn::testing::PrinterSimulator& p) { p.StallAfter(200); },
       .said = {"pdfprint: 127.0.0.1:", ": the job was delivered, but ",
                "; it last reported itself ready; its job table still showed the job "
                "processing\n"},
       .exit = kExitUnconfirmed},
      {.name = "stops reading in a large job",
       .fault = [](vorn::testing::PrinterSimulator& p) { p.StallAfter(200); },
       .said = {"pdfprint: 127.0.0.1:", ": the printer took nothing for too long; ",
                "; it last reported itself ready\n"},
       .sample = true},
      {.name = "closes early",
       .fault = [](vorn::testing::PrinterSimulator& p) { p.CloseAfter(200); },
       .said = {"pdfprint: 127.0.0.1:", ": the printer dropped the job; ",
                "; it last reported itself ready\n"},
       .sample = true},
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
              c.exit)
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

// The command as a user runs it, a program of its own, against a printer
// on 127.0.0.1: a job framed and followed, then a printer that stops
// reading given up (how soon, on the platform clock, the table of
// printers below says).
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
  // The program keeps the host's clock: the printer that answers is given
  // a time-out no load on the machine reaches (its verdict comes as soon as
  // the printer reports), the stalled one a short one.
  const auto command = [&](int timeout) {
    return "VORN_MODULE_DIR='" + std::string(VORN_MODULE_DIR) + "' '" + VORN_BINARY_DIR +
           "/tools/pdfprint/pdfprint' --sysroot '" + root.string() + "' --port " + address +
           " --port-timeout " + std::to_string(timeout) + " '" + pdf + "'";
  };
  const vorn::testing::CommandRun printed = vorn::testing::RunCommand(command(120));
  EXPECT_EQ(printed.status, 0) << printed.output;
  EXPECT_EQ(printed.output.find("printer: Ready"), std::string::npos) << printed.output;
  EXPECT_NE(printed.output.find("printer: toner 100 %"), std::string::npos) << printed.output;
  EXPECT_NE(printed.output.find(address + ": 2 pages"), std::string::npos) << printed.output;
  const std::string received = printer.AwaitJob(0);
  const std::string head = "\x1B%-12345X@PJL SET JOBATTR=\"@JCID=";
  EXPECT_EQ(received.compare(0, head.size(), head), 0) << received.substr(0, 60);

  printer.StallAfter(200);
  const vorn::testing::CommandRun stalled = vorn::testing::RunCommand(command(2));
  EXPECT_NE(stalled.status, 0) << stalled.output;
  EXPECT_NE(stalled.output.find("pdfprint: " + address + ": "), std::string::npos)
      << stalled.output;
  EXPECT_NE(stalled.output.find("; it last reported itself ready"), std::string::npos)
      << stalled.output;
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

// The printers a user meets, each with what the command must end with:
// its exit status, the bytes the printer kept, what it said, and the spool
// folder empty, within a bound on the platform clock.
void PortCommandTest::CheckPrinters(bool slow) {
  using vorn::testing::PrinterSimulator;
  using vorn::testing::PrinterStatusBlock;
  // What the printer kept, judged against the job file the same print
  // makes: the job byte for byte, framed by the monitor (its line in place
  // of the job's leading UEL) or as the driver made it, or either of the
  // two; its first bytes up to where it reset or closed the connection,
  // what it read before it stopped reading, or nothing (nobody there).
  enum class Kept {
    kWholeFramed,
    kWholeUnframed,
    kWholeEither,
    kUpToTheReset,
    kUpToTheClose,
    kUpToTheStall,
    kNothing
  };
  constexpr unsigned kTimeout = 5;  // --port-timeout of most rows
  constexpr size_t kResetAt = 400;
  constexpr size_t kStallAt = 200;
  constexpr size_t kLargeStallAt = 65536;
  constexpr size_t kCloseAt = 12000;  // about half the vector sample's job
  struct Row {
    const char* name;
    std::function<void(PrinterSimulator&)> arrange;
    std::vector<std::string> args = {};  // besides --port, the time-out and the PDF
    int exit = kExitPrinted;
    Kept kept = Kept::kWholeFramed;
    std::vector<std::string> said = {};
    std::vector<std::string> unsaid = {};
    ULONGLONG bound = 0;  // platform clock, ms
    bool sample = false;          // the sample in raster mode
    bool sample_vector = false;   // the sample in vector mode (some 24 KB)
    unsigned timeout = kTimeout;  // --port-timeout
    // SNMP requests allowed besides one a second and ten.
    size_t more_requests = 0;
    // The address is a port nobody listens on (a printer switched off, its
    // agent silent too).
    bool switched_off = false;
    size_t stall_at = kStallAt;  // what a printer that stops reading has read
    // How the printer saw the connection end ("reset", "closed"); empty:
    // not looked at.
    std::string end = {};
    bool slow = false;  // paced, or answering late: the other half
    const char* host = "127.0.0.1";  // the address's host
    // The printer's job that is the command's: others' came first.
    size_t job_index = 0;
  };
  PrinterStatusBlock paper_out;
  paper_out.status_code = 0x0D01;
  paper_out.bins[2] = PrinterStatusBlock::BinWord(2, 2, 1, 2);
  paper_out.feeder = 0x4102;  // fed from tray 2
  // A printer's slow pace, with a small receive buffer, so that what it
  // reads is what its side acknowledges.
  auto paced = [](PrinterSimulator::Pace pace) {
    pace.receive_buffer = 4096;
    return [pace](PrinterSimulator& p) { p.SetPace(pace); };
  };
  constexpr ULONGLONG kPaced = 90000;  // a paced printer's job, on the platform clock
  // A status look of a printer that holds the job, on the platform clock at
  // most: the monitor's three seconds, and the simulated sleeps of the
  // command's and the spooler's threads, which move the same clock
  // meanwhile (rows of many looks are bounded by their count of looks).
  constexpr ULONGLONG kLook = 5000;
  // A failed job: about twice the time-out, and the monitor's own fixed
  // pauses (a cancel, the probes of a silent printer) of some seconds.
  constexpr ULONGLONG kFailed = 2 * kTimeout * 1000 + 15000;
  // A stalled printer is given up once it has taken nothing for the
  // time-out, and the job's end then waits for nothing more: the time-out
  // and a few seconds.
  constexpr unsigned kStallTimeout = 10;
  constexpr ULONGLONG kStalled = kStallTimeout * 1000 + 5000;
  constexpr char kNotReported[] =
      ": the job was delivered, but the printer did not report it printed (whether it printed is "
      "not known); ";
  constexpr char kNoTable[] =
      "printer: no status: the printer's job table cannot be read (the job was delivered)\n";
  PrinterStatusBlock printing;
  printing.status_code = 0x1100;  // printing
  // What the printer does once it has the job whole: `looks` status looks
  // (some three seconds each) of printing, paper out, ...
  using Phase = PrinterSimulator::Phase;
  auto after = [](std::vector<Phase> phases) {
    return [phases](PrinterSimulator& p) { p.AfterJob(0, phases); };
  };
  // A printer restarting once it has the job: its agent silent for some
  // seconds (or not at all), its table emptied, then rows of other hosts'
  // jobs, and the job listed again or not.
  auto restart = [](size_t silent_looks, std::vector<long> others, bool relisted,
                    bool keep_up_time = false) {
    return std::vector<Phase>{{.looks = 2},
                              {.looks = silent_looks,
                               .silent = silent_looks != 0,
                               .restart = true,
                               .keep_up_time = keep_up_time,
                               .others = others,
                               .relisted = relisted},
                              {.looks = 2}};
  };
  const std::vector<Row> rows = {
      {.name = "no SNMP agent",
       .arrange = [](PrinterSimulator& p) { p.SetSnmpSilent(true); },
       .exit = kExitPrinted,
       .kept = Kept::kWholeUnframed,
       .said = {"printer: no status: the printer does not answer SNMP with the read community "
                "kept (--snmp-community names the printer's) (the job went without)"},
       .unsaid = {"printer: Ready", "tamber"},
       .bound = kPrinted},
      {.name = "SNMP agent sending empty datagrams and junk",
       .arrange = [](PrinterSimulator& p) { p.SetSnmpJunk(true); },
       .exit = kExitPrinted,
       .kept = Kept::kWholeUnframed,
       .said = {"no status: the printer does not answer SNMP"},
       .bound = kPrinted},
      {.name = "agent on another community",
       .arrange = [](PrinterSimulator& p) { p.SetSnmpCommunity("public"); },
       .exit = kExitPrinted,
       .kept = Kept::kWholeUnframed,
       .said = {"no status: the printer does not answer SNMP with the read community kept"},
       .bound = kPrinted},
      {.name = "agent on another community, named to the command",
       .arrange = [](PrinterSimulator& p) { p.SetSnmpCommunity("public"); },
       .args = {"--snmp-community", "public"},
       .exit = kExitPrinted,
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .unsaid = {"no status"},
       .bound = kPrinted},
      {.name = "agent refusing the device query (noSuchName)",
       .arrange = [](PrinterSimulator& p) { p.SnmpForget(kDeviceIdOid); },
       .exit = kExitPrinted,
       .kept = Kept::kWholeUnframed,
       .said = {"no status: the printer does not answer SNMP"},
       .bound = kPrinted},
      {.name = "agent answering the device query with a number",
       .arrange =
           [](PrinterSimulator& p) {
             p.SnmpForget(kDeviceIdOid);
             p.SnmpInteger(kDeviceIdOid, 7);
           },
       .exit = kExitPrinted,
       .kept = Kept::kWholeUnframed,
       .said = {"no status: the printer does not answer SNMP"},
       .bound = kPrinted},
      // Out of paper in the middle of a job larger than the connection's
      // buffers for some 30 s, three times the time-out: it takes nothing
      // meanwhile, and is waited for until it has paper again.
      {.name = "paper out in the middle of the job",
       .arrange = paced({.burst = 65536,
                         .pause_looks = 10,
                         .pauses = 1,
                         .paused_status = true,
                         .while_paused = paper_out}),
       .kept = Kept::kWholeFramed,
       .said = {"printer: Paper out in Tray 2\n", "printer: toner 100 %"},
       .unsaid = {"Ready", "too long"},
       .bound = kPaced,
       .sample = true,
       .timeout = 10,
       .more_requests = 20,
       .slow = true},
      // The whole job fits in the connection's buffers: the printer's side
      // has acknowledged every byte when it drops the job, as a printer
      // that reads it whole before its reset would have. Its row, cut
      // short, shows the job processing for good, the printer idle: it was
      // delivered, and whether it printed is not known.
      {.name = "small job dropped with a reset",
       .arrange = [](PrinterSimulator& p) { p.CloseAfter(kResetAt); },
       .exit = kExitUnconfirmed,
       .kept = Kept::kUpToTheReset,
       .said = {kNotReported},
       .unsaid = {" pages, "},
       .bound = kFailed},
      // Some printers end every job with a reset once they have read it.
      {.name = "reset once it has the whole job",
       .arrange = [](PrinterSimulator& p) { p.ResetAtEnd(); },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .unsaid = {"dropped"},
       .bound = kPrinted},
      {.name = "reset once it has the whole job, no SNMP agent",
       .arrange =
           [](PrinterSimulator& p) {
             p.ResetAtEnd();
             p.SetSnmpSilent(true);
           },
       .kept = Kept::kWholeUnframed,
       .said = {"no status: the printer does not answer SNMP"},
       .unsaid = {"dropped"},
       .bound = kPrinted,
       .sample = true},
      {.name = "reads the whole job and never closes",
       .arrange = [](PrinterSimulator& p) { p.NeverClose(); },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .unsaid = {"confirm"},
       .bound = kPrinted},
      // Stops reading after 64 KiB of a job larger than the connection's
      // buffers: what the printer took, not what went into this side's
      // buffers or trickled in at the end of a wait, is what counts.
      {.name = "stalls in the middle of a large job",
       .arrange = [](PrinterSimulator& p) { p.StallAfter(kLargeStallAt); },
       .exit = kExitFailed,
       .kept = Kept::kUpToTheStall,
       .said = {": the printer took nothing for too long; "},
       .bound = kStalled,
       .sample = true,
       .timeout = kStallTimeout,
       .stall_at = kLargeStallAt},
      {.name = "agent answers the first query, then refuses",
       .arrange = [](PrinterSimulator& p) { p.SnmpFailAfter(1, false); },
       .kept = Kept::kWholeUnframed,
       .said = {"printer: no status: the printer stopped answering SNMP (the job went without)\n"},
       .unsaid = {"too long", "toner"},
       .bound = kPrinted},
      {.name = "agent answers the first query, then falls silent",
       .arrange = [](PrinterSimulator& p) { p.SnmpFailAfter(1, true); },
       .kept = Kept::kWholeUnframed,
       .said = {"printer: no status: the printer stopped answering SNMP (the job went without)\n"},
       .unsaid = {"too long", "toner"},
       .bound = kPrinted},
      {.name = "agent's first answer lost",
       .arrange = [](PrinterSimulator& p) { p.LoseFirstSnmpAnswer(); },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .unsaid = {"no status"},
       .bound = kPrinted},
      {.name = "agent's first answer 2.5 s late",
       .arrange = [](PrinterSimulator& p) { p.DelayFirstSnmpAnswer(2500); },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .unsaid = {"no status"},
       .bound = kPrinted},
      // Idle, while its job table shows the job "processing" for good: the
      // line says so.
      {.name = "job row stays processing",
       .arrange = [](PrinterSimulator& p) { p.SetJobRowState(5); },
       .exit = kExitUnconfirmed,
       .kept = Kept::kWholeFramed,
       .said = {kNotReported,
                "; it last reported itself ready; its job table still showed the job "
                "processing\n"},
       .unsaid = {"toner"},
       .bound = kFailed},
      // The job's row comes after 300 rows of earlier jobs: found without
      // reading them at every look.
      {.name = "job table of 300 earlier jobs",
       .arrange = [](PrinterSimulator& p) { p.SnmpOldJobs(300); },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .bound = kPrinted,
       .more_requests = 2 * 9},
      {.name = "switched off",
       .arrange = [](PrinterSimulator& p) { p.SetSnmpSilent(true); },
       .exit = kExitFailed,
       .kept = Kept::kNothing,
       .said = {": the printer refused the connection\n"},
       .unsaid = {"no status", "SNMP", "printer: "},
       .bound = kFailed,
       .switched_off = true},
      {.name = "stalls",
       .arrange = [](PrinterSimulator& p) { p.StallAfter(kStallAt); },
       .exit = kExitFailed,
       .kept = Kept::kUpToTheStall,
       .said = {": the printer took nothing for too long; "},
       .bound = kFailed,
       .sample = true,
       .end = "reset"},
      // The whole job fits in the connection's buffers: the stall comes
      // while the job's end waits, and is given up the same way.
      {.name = "stalls with the whole job in the connection's buffers",
       .arrange = [](PrinterSimulator& p) { p.StallAfter(kStallAt); },
       .exit = kExitFailed,
       .kept = Kept::kUpToTheStall,
       .said = {": the printer took nothing for too long; "},
       .bound = kFailed,
       .sample_vector = true,
       .end = "reset"},
      // Out of paper in the middle of a job for some 20 s (seven looks of
      // its status, a few seconds apart), then printing it.
      {.name = "paper out for 20 s in the middle of the job",
       .arrange = paced({.burst = 8192,
                         .pause_looks = 7,
                         .pauses = 1,
                         .paused_status = true,
                         .while_paused = paper_out}),
       .kept = Kept::kWholeFramed,
       .said = {"printer: Paper out in Tray 2\n", "printer: toner 100 %"},
       .bound = kPaced,
       .sample_vector = true,
       .timeout = kPortTimeoutDefault,
       .more_requests = 20,
       .end = "closed",
       .slow = true},
      // The same while the job is still being written (larger than what
      // the connection buffers): the monitor looks at the job table between
      // the writes, before the job has ended on this side. A pause of a
      // second on the host's clock, far below the time-out.
      {.name = "paper out while the job is written, then read in bursts",
       .arrange =
           [&](PrinterSimulator& p) {
             p.SetPace({.burst = 262144,
                        .pause_real_ms = 1000,
                        .pauses = 1,
                        .paused_status = true,
                        .while_paused = paper_out});
           },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .bound = kPaced,
       .sample = true,
       .timeout = kPortTimeoutDefault,
       .more_requests = 20,
       .end = "closed",
       .slow = true},
      // A pause of one status look: some three seconds.
      {.name = "reads in bursts 2.5 s apart, reporting itself idle",
       .arrange = paced({.burst = 8192, .pause_looks = 1}),
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .bound = kPaced,
       .sample_vector = true,
       .timeout = 10,
       .slow = true},
      {.name = "pauses of 3.5 s",
       .arrange = paced({.burst = 8192, .pause_looks = 1}),
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .bound = kPaced,
       .sample_vector = true,
       .slow = true},
      {.name = "reads 2 KB/s",
       .arrange = paced({.bytes_per_look = 6144}),
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .bound = kPaced,
       .sample_vector = true,
       .timeout = 10,
       .slow = true},
      // Closes its side in order after half the job: the rest never
      // reached it, whatever the printer's agent says or not.
      {.name = "closes in order after half the job, no agent",
       .arrange =
           [&](PrinterSimulator& p) {
             paced({})(p);
             p.CloseInOrderAfter(kCloseAt);
             p.SetSnmpSilent(true);
           },
       .exit = kExitFailed,
       .kept = Kept::kUpToTheClose,
       .said = {": the printer dropped the job; "},
       .unsaid = {" pages, "},
       .bound = kFailed,
       .sample_vector = true},
      {.name = "closes in order after half the job",
       .arrange =
           [&](PrinterSimulator& p) {
             paced({})(p);
             p.CloseInOrderAfter(kCloseAt);
           },
       .exit = kExitFailed,
       .kept = Kept::kUpToTheClose,
       .said = {": the printer dropped the job; "},
       .unsaid = {" pages, "},
       .bound = kFailed,
       .sample_vector = true},
      {.name = "closes in order after half the job, PostScript",
       .arrange =
           [&](PrinterSimulator& p) {
             paced({})(p);
             p.CloseInOrderAfter(kCloseAt);
           },
       .args = {"--driver", "ps"},
       .exit = kExitFailed,
       .kept = Kept::kUpToTheClose,
       .said = {": the printer dropped the job"},
       .unsaid = {" pages, "},
       .bound = kFailed,
       .sample_vector = true},
      // The agent answers the command's query, then goes wrong: the job
      // goes whole either way, its first bytes too.
      {.name = "agent answers once, then 2.5 s late",
       .arrange = [](PrinterSimulator& p) { p.DelaySnmpAnswers(2, 1000, 2500); },
       .kept = Kept::kWholeEither,
       .bound = kPaced,
       .slow = true},
      {.name = "agent answers once, then loses two datagrams",
       .arrange =
           [](PrinterSimulator& p) {
             p.LoseSnmpAnswer(2);
             p.LoseSnmpAnswer(3);
           },
       .kept = Kept::kWholeEither,
       .bound = kPaced,
       .slow = true},
      {.name = "another model's agent",
       .arrange =
           [](PrinterSimulator& p) {
             p.SetDeviceId("MFG:Acme;CMD:PJL,PCLXL;MDL:Office Laser 9;CLS:PRINTER;");
           },
       .kept = Kept::kWholeUnframed,
       .said = {"printer: no status: the printer is another model than this driver's (the job "
                "went without)\n"},
       .unsaid = {"stopped answering", "toner"},
       .bound = kPrinted},
      // A device ID longer than an SNMP value's 1024 bytes: read as far as
      // it goes, the printer is this model's and its job is followed.
      {.name = "device ID longer than 1024 bytes",
       .arrange =
           [](PrinterSimulator& p) {
             p.SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;CLS:PRINTER;DES:" +
                           std::string(1100, 'x') + ";");
           },
       .kept = Kept::kWholeFramed,
       .unsaid = {"no status"},
       .bound = kPrinted},
      // A host name: one address of it serves the query and the job.
      {.name = "host name",
       .arrange = [](PrinterSimulator&) {},
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .unsaid = {"no status"},
       .bound = kPrinted,
       .host = "localhost"},
      // Framed and followed to printed, though it reports no status block.
      {.name = "device ID without a status block",
       .arrange = [](PrinterSimulator& p) { p.ClearStatus(); },
       .kept = Kept::kWholeFramed,
       .unsaid = {"no status"},
       .bound = kPrinted},
      // Idle, its row unchanged at two looks (some 6 s): within a time-out
      // of 10 s.
      {.name = "job row processing at two looks, printed at the third",
       .arrange =
           [](PrinterSimulator& p) {
             p.SetJobRowStates({5, 5, 17});
           },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .bound = kPrinted,
       .timeout = 10,
       // Each look at a row not yet final reads the printer's up-time,
       // the row and its state: requests besides one a second.
       .more_requests = 4},
      // The row is known by its place once seen: its name cleared while
      // the job comes does not lose it.
      {.name = "job row's name cleared once read",
       .arrange =
           [&](PrinterSimulator& p) {
             paced({.burst = 8192, .pause_looks = 1})(p);
             p.ClearRowIdentifierWhenRead();
           },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .bound = kPaced,
       .sample_vector = true,
       .slow = true},
      // The line says what the printer reported: ready (which shows
      // nothing), the job canceled.
      {.name = "job row canceled",
       .arrange = [](PrinterSimulator& p) { p.SetJobRowStates({7}); },
       .exit = kExitFailed,
       .kept = Kept::kWholeFramed,
       .said = {": the job was canceled at the printer; it last reported itself ready\n"},
       .unsaid = {"toner", "did not report"},
       .bound = kFailed},
      {.name = "job row aborted",
       .arrange = [](PrinterSimulator& p) { p.SetJobRowStates({8}); },
       .exit = kExitFailed,
       .kept = Kept::kWholeFramed,
       .said = {": the printer aborted the job; it last reported itself ready\n"},
       .unsaid = {"toner", "did not report"},
       .bound = kFailed},
      // Once it has the job the printer's own record decides, however long
      // it takes: printing for 270 s (90 looks), each state shown.
      {.name = "printing 270 s after delivery",
       .arrange = after({{.looks = 90, .has_status = true, .status = printing}}),
       .kept = Kept::kWholeFramed,
       .said = {"printer: Printing\n", "printer: toner 100 %"},
       .unsaid = {"Warming up", "did not report"},
       .bound = kPrinted + 90 * kLook,
       .timeout = 10,
       .more_requests = 100,
       .slow = true},
      {.name = "paper out 180 s after delivery, then printed",
       .arrange = after({{.looks = 60, .has_status = true, .status = paper_out}}),
       .kept = Kept::kWholeFramed,
       .said = {"printer: Paper out in Tray 2\n", "printer: toner 100 %"},
       .unsaid = {"did not report"},
       .bound = kPrinted + 60 * kLook,
       .timeout = 10,
       .more_requests = 70,
       .slow = true},
      // Held at the printer until someone releases it at its panel, some
      // 60 s, twelve times the time-out: the job waits for someone there.
      {.name = "held job released after 60 s",
       .arrange = after({{.looks = 20, .row = 3}}),
       .kept = Kept::kWholeFramed,
       .said = {"printer: job held at the printer\n", "printer: toner 100 %"},
       .unsaid = {"did not report"},
       .bound = kPrinted + 20 * kLook,
       .more_requests = 30,
       .slow = true},
      // A second row carrying the job's identifier (a stored copy) is
      // another job: its own row decides.
      {.name = "second row of the identifier canceled",
       .arrange = [](PrinterSimulator& p) { p.SetSecondRow({7}); },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .unsaid = {"canceled"},
       .bound = kPrinted},
      {.name = "second row printed while the job's own row processes",
       .arrange =
           [after](PrinterSimulator& p) {
             p.SetSecondRow({17});
             after({{.looks = 5, .row = 5}})(p);
             p.SetJobRowStates({7});
           },
       .exit = kExitFailed,
       .kept = Kept::kWholeFramed,
       .said = {": the job was canceled at the printer; "},
       .unsaid = {"toner"},
       .bound = kFailed + 15000,
       .timeout = 20,
       // Each look at a row not yet final reads the printer's up-time,
       // the row and its state: requests besides one a second.
       .more_requests = 10},
      // Restarting once it has the job (its agent silent for some 20 s,
      // its table emptied), it prints other hosts' jobs on the old row
      // numbers: their ends are not this job's, which is gone. While the
      // job is listed nowhere each look reads the table from its start as
      // well: requests besides one a second.
      {.name = "restart with other hosts' jobs printed on the old rows",
       .arrange =
           [after, restart](PrinterSimulator& p) {
             p.SnmpOldJobs(3);
             after(restart(4, {17, 17, 17, 17, 17}, false))(p);
           },
       .exit = kExitUnconfirmed,
       .kept = Kept::kWholeFramed,
       .said = {kNotReported},
       .unsaid = {"toner"},
       .bound = kFailed + 60000,
       .timeout = 30,
       .more_requests = 60,
       .slow = true},
      {.name = "restart with other hosts' jobs canceled on the old rows",
       .arrange =
           [after, restart](PrinterSimulator& p) {
             p.SnmpOldJobs(3);
             after(restart(4, {7, 7, 7, 7, 7}, false))(p);
           },
       .exit = kExitUnconfirmed,
       .kept = Kept::kWholeFramed,
       .said = {kNotReported},
       .unsaid = {"toner", "canceled"},
       .bound = kFailed + 60000,
       .timeout = 30,
       .more_requests = 60,
       .slow = true},
      // Restarting once it has the job (its agent silent some 20 s, its
      // table emptied), it takes other hosts' jobs on rows 1 to 3, their
      // names empty while they go. The job was row 3: its number went with
      // the table, and a row whose name is empty is nobody's. While the job
      // is listed nowhere each look reads the table from its start as
      // well: requests besides one a second.
      {.name = "restart with other hosts' unnamed jobs, the one on the job's old row printed",
       .arrange =
           [after](PrinterSimulator& p) {
             p.SnmpOldJobs(2);
             after({{.looks = 2},
                    {.looks = 4,
                     .silent = true,
                     .restart = true,
                     .others = {5, 5, 17},
                     .others_unnamed = true},
                    {.looks = 2}})(p);
           },
       .exit = kExitUnconfirmed,
       .kept = Kept::kWholeFramed,
       .said = {kNotReported, "; its job table no longer listed the job\n"},
       .unsaid = {"toner"},
       .bound = kFailed + 60000,
       .timeout = 30,
       .more_requests = 60,
       .slow = true},
      {.name = "restart with other hosts' unnamed jobs, the one on the job's old row canceled",
       .arrange =
           [after](PrinterSimulator& p) {
             p.SnmpOldJobs(2);
             after({{.looks = 2},
                    {.looks = 4,
                     .silent = true,
                     .restart = true,
                     .others = {5, 5, 7},
                     .others_unnamed = true},
                    {.looks = 2}})(p);
           },
       .exit = kExitUnconfirmed,
       .kept = Kept::kWholeFramed,
       .said = {kNotReported, "; its job table no longer listed the job\n"},
       .unsaid = {"toner", "canceled"},
       .bound = kFailed + 60000,
       .timeout = 30,
       .more_requests = 60,
       .slow = true},
      // The same restart, quick (its agent never silent), by a printer up
      // 248 days and more: its up-time counter, past 2^31 hundredths, comes
      // in five bytes, and its fall to 0 is the only sign of the restart.
      {.name = "quick restart of a printer up 248 days, other hosts' unnamed jobs on the old rows",
       .arrange =
           [after](PrinterSimulator& p) {
             p.SetUpTime(0x80000000u + 12345);
             p.SnmpOldJobs(2);
             after({{.looks = 2},
                    {.looks = 0, .restart = true, .others = {5, 5, 17}, .others_unnamed = true},
                    {.looks = 2}})(p);
           },
       .exit = kExitUnconfirmed,
       .kept = Kept::kWholeFramed,
       .said = {kNotReported, "; its job table no longer listed the job\n"},
       .unsaid = {"toner"},
       .bound = kFailed + 40000,
       .timeout = 20,
       .more_requests = 60,
       .slow = true},
      // Its up-time counter wraps past 2^32 - 1 while the job prints, its
      // row known by its number (its name cleared once read): a counter
      // that wrapped did not restart, and the number stands.
      {.name = "up-time counter wrapping while the job prints, its row's name cleared",
       .arrange =
           [after](PrinterSimulator& p) {
             p.SetUpTime(0xFFFFFFFFu - 3 * 300);
             p.ClearRowIdentifierWhenRead();
             after({{.looks = 6}})(p);
           },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .unsaid = {"did not report"},
       .bound = kPrinted + 30000,
       .timeout = 20,
       .more_requests = 20,
       .slow = true},
      // A table that numbers its rows round a ring, rows 1 to 10 holding
      // earlier jobs: the job takes row 1, below where the table ended, and
      // is found there. Where the table ends is found first (requests
      // twice as many as the rows' numbers have bits).
      {.name = "ring table, the job on its first row",
       .arrange = [](PrinterSimulator& p) { p.SnmpRingTable(10); },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .unsaid = {"did not report"},
       .bound = kPrinted,
       .more_requests = 2 * 4 + 4},
      // A time-out shorter than the looks (three seconds apart): the job
      // is given up no sooner than the second look after delivery, which
      // may see it printed, or still processing.
      {.name = "time-out of a second, printed at the second look",
       .arrange = [](PrinterSimulator& p) { p.SetJobRowStates({5, 17}); },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .unsaid = {"did not report"},
       .bound = kPrinted,
       .timeout = 1,
       .more_requests = 4},
      {.name = "time-out of a second, the job's row processing for good",
       .arrange = [](PrinterSimulator& p) { p.SetJobRowState(5); },
       .exit = kExitUnconfirmed,
       .kept = Kept::kWholeFramed,
       .said = {kNotReported, "; its job table still showed the job processing\n"},
       .unsaid = {"toner"},
       .bound = kFailed,
       .timeout = 1,
       .more_requests = 4},
      // One that keeps its jobs lists the job again on a lower row: the
      // table, gone back, is walked again from its start, whichever way
      // the restart shows (the agent silent, its up-time counter, no row
      // where the walk started). That walk reads the earlier jobs' rows
      // again at one look: requests besides the pace of the looks.
      {.name = "restart that lists the job again",
       .arrange =
           [after, restart](PrinterSimulator& p) {
             p.SnmpOldJobs(10);
             after(restart(4, {17, 17}, true))(p);
           },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .bound = kPrinted + 40000,
       .timeout = 30,
       .more_requests = 20,
       .slow = true},
      {.name = "quick restart (up-time counter) that lists the job again",
       .arrange =
           [after, restart](PrinterSimulator& p) {
             p.SnmpOldJobs(10);
             after(restart(0, {17, 17}, true))(p);
           },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .bound = kPrinted + 20000,
       .timeout = 20,
       .more_requests = 20,
       .slow = true},
      {.name = "table cut below the walk's start, the job listed again",
       .arrange =
           [after, restart](PrinterSimulator& p) {
             p.SnmpOldJobs(10);
             after(restart(0, {17, 17}, true, true))(p);
           },
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .bound = kPrinted + 20000,
       .timeout = 20,
       .more_requests = 20,
       .slow = true},
      // A job table the agent does not give while it answers the device
      // query (a site's SNMP view, firmware without it): the job is
      // delivered and not followed.
      {.name = "job table refused",
       .arrange =
           [](PrinterSimulator& p) {
             p.SetJobTableAnswer(PrinterSimulator::TableAnswer::kRefused);
           },
       .kept = Kept::kWholeFramed,
       .said = {kNoTable},
       .unsaid = {"toner", "did not report"},
       .bound = kPrinted,
       .timeout = 10},
      {.name = "job table answered with genErr",
       .arrange =
           [](PrinterSimulator& p) { p.SetJobTableAnswer(PrinterSimulator::TableAnswer::kError); },
       .kept = Kept::kWholeFramed,
       .said = {kNoTable},
       .unsaid = {"toner", "did not report"},
       .bound = kPrinted,
       .timeout = 10},
      {.name = "job table silent",
       .arrange =
           [](PrinterSimulator& p) { p.SetJobTableAnswer(PrinterSimulator::TableAnswer::kSilent); },
       .kept = Kept::kWholeFramed,
       .said = {kNoTable},
       .unsaid = {"toner", "did not report"},
       .bound = kPrinted + 20000,
       .timeout = 20},
      // A printer reading 4 KB/s from a 128 KiB buffer while it reports
      // idle: its side has acknowledged the job long before it has read
      // it, and its row says processing until it has.
      {.name = "reads 4 KB/s from a 128 KiB buffer",
       .arrange =
           [](PrinterSimulator& p) {
             p.SetPace({.bytes_per_look = 12288, .receive_buffer = 65536});
           },
       .args = {"--pages", "2"},
       .kept = Kept::kWholeFramed,
       .said = {"printer: toner 100 %"},
       .bound = kPaced + 60000,
       .sample = true,
       .timeout = kPortTimeoutDefault,
       .more_requests = 30,
       .slow = true},
      // Busy with another host's job for some 90 s (30 looks) when the
      // command's connection comes: it waits in the printer's backlog,
      // its writes taking nothing, while the printer reports printing.
      {.name = "busy port whose first job takes 90 s",
       .arrange =
           [printing](PrinterSimulator& p) {
             p.AfterJob(0, {{.looks = 30, .has_status = true, .status = printing}});
             SendOthersJob(p.Port(), "another host's job");
             p.AwaitJob(0);
           },
       .kept = Kept::kWholeFramed,
       .said = {"printer: Printing\n", "printer: toner 100 %"},
       .unsaid = {"too long"},
       .bound = kPaced + 30 * kLook,
       .sample = true,
       .more_requests = 40,
       .slow = true,
       .job_index = 1},
  };
  for (const Row& row : rows) {
    if (row.slow != slow) continue;
    SCOPED_TRACE(row.name);
    PrinterSimulator printer;
    printer.SnmpDeviceIdAt(kDeviceIdOid);
    printer.SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;CLS:PRINTER;");
    printer.SetStatus({});
    printer.SnmpJobTableAt("1.3.6.1.4.1.32473.8.59.6.1.1");
    row.arrange(printer);
    PointMonitorAt(printer.SnmpPort());
    std::uint16_t port = printer.Port();
    if (row.switched_off) {
      PrinterSimulator gone;
      port = gone.Port();
    }
    const std::string pdf = row.sample || row.sample_vector ? std::string(PDFPRINT_SAMPLE)
                                                            : Put("two.pdf", MinimalPdf(false, 2));
    // The same print into a job file, to judge what the printer kept.
    const bool postscript =
        std::find(row.args.begin(), row.args.end(), "ps") != row.args.end();
    std::vector<std::string> road;
    if (!postscript) road = {"--mode", row.sample_vector ? "vector" : "raster"};
    for (size_t i = 0; i < row.args.size(); ++i) {
      if (row.args[i] == "--snmp-community") {
        ++i;
      } else {
        road.push_back(row.args[i]);
      }
    }
    const bool judged = row.kept == Kept::kWholeFramed || row.kept == Kept::kWholeUnframed ||
                        row.kept == Kept::kWholeEither || row.kept == Kept::kUpToTheClose;
    std::vector<std::string> to_file = road;
    to_file.insert(to_file.end(), {"-o", File("expected.prn"), pdf});
    if (judged) {
      ASSERT_EQ(Run(to_file), kExitPrinted) << err_;
    }
    const std::string job = judged ? Unstamped(Read(File("expected.prn"))) : std::string();
    std::vector<std::string> args = {"--port", row.host + (":" + std::to_string(port)),
                                     "--port-timeout", std::to_string(row.timeout)};
    if (!postscript) args.insert(args.end(), {"--mode", row.sample_vector ? "vector" : "raster"});
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.push_back(pdf);
    const size_t asked = printer.SnmpRequests();
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(Run(args), row.exit) << err_;
    const ULONGLONG spent = GetTickCount64() - start;
    EXPECT_LE(spent, row.bound);
    for (const std::string& text : row.said) EXPECT_NE(err_.find(text), std::string::npos) << err_;
    for (const std::string& text : row.unsaid)
      EXPECT_EQ(err_.find(text), std::string::npos) << err_;
    if (row.exit != kExitPrinted) {
      EXPECT_EQ(err_.rfind("pdfprint: "), err_.find("pdfprint: ")) << "one error line";
    }
    EXPECT_EQ(err_.find("Windows error"), std::string::npos) << err_;
    EXPECT_EQ(SpoolLeft(), std::vector<std::string>{});
    // Nothing is asked as fast as the data is offered (a request with every
    // write would be thousands). A look at the printer asks several objects
    // (its device ID, its job table's rows), and how many looks and queries
    // fall within the print's time on the platform clock moves with how
    // the print's threads ran (one more on a loaded machine, at a request a
    // second and ten): twice that pace is the bound.
    EXPECT_LE(printer.SnmpRequests() - asked, 2 * (spent / 1000) + 10 + row.more_requests)
        << "SNMP requests";
    if (row.kept == Kept::kUpToTheStall) {
      EXPECT_EQ(printer.Receiving(), row.stall_at);
    }
    printer.Release();
    const std::string kept =
        row.kept == Kept::kNothing ? "" : Unstamped(printer.AwaitJob(row.job_index));
    const std::string framed = "\x1B%-12345X@PJL SET JOBATTR=\"@JCID=";
    const std::vector<std::uint8_t> bytes(kept.begin(), kept.end());
    // Framed: the monitor's one line, then the job after its leading UEL.
    const bool is_framed = kept.compare(0, framed.size(), framed) == 0;
    const size_t frame_end = kept.find("\r\n") == std::string::npos ? 0 : kept.find("\r\n") + 2;
    const bool whole_framed = is_framed && job.compare(0, 9, "\x1B%-12345X") == 0 &&
                              kept.compare(frame_end, std::string::npos, job, 9) == 0;
    switch (row.kept) {
      case Kept::kWholeFramed:
        EXPECT_TRUE(whole_framed) << kept.substr(0, 80);
        EXPECT_EQ(JobProblems(bytes), std::vector<std::string>{});
        break;
      case Kept::kWholeUnframed:
        EXPECT_TRUE(kept == job) << kept.substr(0, 80);
        break;
      case Kept::kWholeEither:
        EXPECT_TRUE(is_framed ? whole_framed : kept == job) << kept.substr(0, 80);
        // Status is followed exactly when the job went framed.
        EXPECT_EQ(err_.find("printer: no status") == std::string::npos, is_framed) << err_;
        break;
      case Kept::kUpToTheReset:
        EXPECT_EQ(kept.size(), kResetAt);
        break;
      case Kept::kUpToTheClose:
        EXPECT_EQ(kept.size(), kCloseAt);
        if (!is_framed) {
          EXPECT_TRUE(kept == job.substr(0, kCloseAt));
        }
        break;
      case Kept::kUpToTheStall:
        break;  // what it read once released does not count
      case Kept::kNothing:
        EXPECT_EQ(printer.Jobs(), std::vector<std::string>{});
        break;
    }
    if (!row.end.empty()) {
      const std::vector<std::string> ends = printer.Ends();
      EXPECT_EQ(ends.empty() ? "" : ends.front(), row.end);
    }
    ctl::ShutdownSpoolerPorts();
  }
}

TEST_F(PortCommandTest, EachPrinterGetsWhatTheCommandReports) { CheckPrinters(false); }
// The slow half, a suite of its own so that it runs beside the other.
class SlowPortCommandTest : public PortCommandTest {};
TEST_F(SlowPortCommandTest, EachPrinterGetsWhatTheCommandReports) { CheckPrinters(true); }

// A printer whose agent is snmpd on the community "public" (a common
// factory setting): asked with the monitor's default community it does not
// answer; named to the command, the community reaches it, and snmpd refuses
// the maker's device-ID object. Either way the printer gets its job whole,
// without status, and the command says SNMP gave none.
TEST_F(PortCommandTest, APrinterWhoseAgentIsSnmpdOnPublicGetsItsJob) {
  vorn::testing::Snmpd agent(Root() / "snmpd", "");
  if (!agent.Ready()) GTEST_SKIP() << "snmpd did not start: " << agent.Log();
  PointMonitorAt(agent.Port());
  const std::string pdf = Put("two.pdf", MinimalPdf(false, 2));
  const std::vector<std::vector<std::string>> asked = {{}, {"--snmp-community", "public"}};
  for (size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "default community" : "community public");
    vorn::testing::PrinterSimulator printer;
    std::vector<std::string> args = {"--port", "127.0.0.1:" + std::to_string(printer.Port()),
                                     "--port-timeout", "5"};
    args.insert(args.end(), asked[i].begin(), asked[i].end());
    args.push_back(pdf);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(Run(args), kExitPrinted) << err_;
    EXPECT_LE(GetTickCount64() - start, 30000u);
    EXPECT_NE(err_.find("printer: no status: the printer does not answer SNMP with the read "
                        "community kept"),
              std::string::npos)
        << err_;
    const std::string kept = printer.AwaitJob(0);
    EXPECT_EQ(kept.find("@JCID="), std::string::npos);
    EXPECT_EQ(JobProblems(std::vector<std::uint8_t>(kept.begin(), kept.end())),
              std::vector<std::string>{});
    EXPECT_EQ(SpoolLeft(), std::vector<std::string>{});
    ctl::ShutdownSpoolerPorts();
  }
}

// On a fresh system root, the PostScript printer's job goes to the port as
// it is, through a printer of that port with the PostScript driver, as soon
// on the platform clock as a PCL XL job. The command starts the platform
// afresh when it names another root than the one in use (its clock the
// host's again, sleeps real): the root is taken first, then the clock set,
// and the command names the root in use.
TEST_F(PortCommandTest, PostScriptJobsGoToThePortOnAFreshRoot) {
  vorn::testing::PrinterSimulator printer;
  const std::filesystem::path root = Root() / "ps-root";
  ASSERT_EQ(pp_UseSystemRoot(root.string()), "");
  ctl::SetTickCount(100000);
  ctl::SetSleepSimulated(true);
  const std::string pdf = Put("one.pdf", MinimalPdf(false));
  const ULONGLONG start = GetTickCount64();
  ASSERT_EQ(Run({"--sysroot", root.string(), "--driver", "ps", "--port",
                 "127.0.0.1:" + std::to_string(printer.Port()), pdf}),
            kExitPrinted)
      << err_;
  EXPECT_LE(GetTickCount64() - start, kPrinted);
  const std::string kept = printer.AwaitJob(0);
  EXPECT_NE(kept.find("%!PS-Adobe"), std::string::npos) << kept.substr(0, 80);
  EXPECT_EQ(kept.find("PCLXL"), std::string::npos);
  // Nothing is asked over SNMP on this road: no status to speak of.
  EXPECT_EQ(err_.find("no status"), std::string::npos) << err_;
  EXPECT_EQ(SpoolLeftOn(root), std::vector<std::string>{});
}

// The command as programs of their own on one system root: two at once to
// two printers each print whole; one killed while its printer stalls
// leaves its job only until the next print's sweep.
TEST_F(PortCommandTest, ProgramsShareARootAndAKilledOneLeavesNothingForLong) {
  using vorn::testing::PrinterSimulator;
  const std::filesystem::path root = Root() / "program-root";
  ASSERT_EQ(pp_UseSystemRoot(root.string()), "");
  std::vector<std::unique_ptr<PrinterSimulator>> printers;
  for (int i = 0; i < 3; ++i) {
    auto printer = std::make_unique<PrinterSimulator>();
    printer->SnmpDeviceIdAt(kDeviceIdOid);
    printer->SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;CLS:PRINTER;");
    printer->SetStatus({});
    printer->SnmpJobTableAt("1.3.6.1.4.1.32473.8.59.6.1.1");
    printers.push_back(std::move(printer));
  }
  // The monitor has one agent port for every printer on 127.0.0.1: a
  // silent one, so that each printer gets its job without status (and no
  // printer answers for another).
  printers[0]->SetSnmpSilent(true);
  PointMonitorAt(printers[0]->SnmpPort());
  const std::string pdf = Put("two.pdf", MinimalPdf(false, 2));
  auto command = [&](const PrinterSimulator& printer, const std::string& exec = "") {
    return "VORN_MODULE_DIR='" + std::string(VORN_MODULE_DIR) + "' " + exec + "'" +
           VORN_BINARY_DIR + "/tools/pdfprint/pdfprint' --sysroot '" + root.string() +
           "' --port 127.0.0.1:" + std::to_string(printer.Port()) + " --port-timeout 5 '" + pdf +
           "'";
  };
  // Installed once; then two at once.
  ASSERT_EQ(vorn::testing::RunCommand(command(*printers[0])).status, 0);
  ASSERT_EQ(printers[0]->AwaitJob(0).empty(), false);
  auto first = std::async(std::launch::async,
                          [&] { return vorn::testing::RunCommand(command(*printers[0])); });
  auto second = std::async(std::launch::async,
                           [&] { return vorn::testing::RunCommand(command(*printers[1])); });
  const vorn::testing::CommandRun one = first.get(), two = second.get();
  EXPECT_EQ(one.status, 0) << one.output;
  EXPECT_EQ(two.status, 0) << two.output;
  for (const auto& [printer, index] :
       {std::pair{printers[0].get(), size_t{1}}, std::pair{printers[1].get(), size_t{0}}}) {
    const std::string kept = printer->AwaitJob(index);
    EXPECT_EQ(JobProblems(std::vector<std::uint8_t>(kept.begin(), kept.end())),
              std::vector<std::string>{});
  }
  EXPECT_EQ(SpoolLeftOn(root), std::vector<std::string>{});

  // Killed while its printer holds the job.
  printers[2]->StallAfter(200);
  const std::string killed = command(*printers[2], "exec ") + " >/dev/null 2>&1";
  const char* argv[] = {"/bin/sh", "-c", killed.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // Until the printer has its first bytes (a guard against a command that
  // never comes, not a verdict).
  for (int waited = 0; printers[2]->Receiving() < 200 && waited < 120000; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(printers[2]->Receiving(), 200u);
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_NE(SpoolLeftOn(root), std::vector<std::string>{}) << "the killed command's job";
  printers[2]->Release();
  // The next print, here, on the same root.
  PrinterSimulator next;
  EXPECT_EQ(
      Run({"--sysroot", root.string(), "--port", "127.0.0.1:" + std::to_string(next.Port()), pdf}),
      kExitPrinted)
      << err_;
  EXPECT_EQ(SpoolLeftOn(root), std::vector<std::string>{});
  // Nor the lock by which it held its jobs.
  EXPECT_FALSE(
      std::filesystem::exists(root / "spool" / "owners" / (std::to_string(pid) + ".lock")));
}

// The command as a user runs it, interrupted while its printer holds the
// job (Ctrl-C, a kill): the printer's connection ends with a reset, so that
// it does not take what it has for a whole job.
TEST_F(PortCommandTest, AnInterruptedPrintResetsThePrintersConnection) {
  const std::filesystem::path root = Root() / "program-root";
  ASSERT_EQ(pp_UseSystemRoot(root.string()), "");
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    vorn::testing::PrinterSimulator printer;
    printer.SetSnmpSilent(true);
    printer.StallAfter(200);
    PointMonitorAt(printer.SnmpPort());
    const std::string command = "exec env VORN_MODULE_DIR='" + std::string(VORN_MODULE_DIR) +
                                "' '" + VORN_BINARY_DIR + "/tools/pdfprint/pdfprint' --sysroot '" +
                                root.string() + "' --port 127.0.0.1:" +
                                std::to_string(printer.Port()) + " --mode raster '" +
                                PDFPRINT_SAMPLE + "' >/dev/null 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
    // Until the printer has its first bytes (a guard against a command that
    // never comes, not a verdict).
    for (int waited = 0; printer.Receiving() < 200 && waited < 120000; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(printer.Receiving(), 200u);
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));
    printer.Release();
    const std::string kept = printer.AwaitJob(0);
    EXPECT_EQ(printer.Ends(), std::vector<std::string>{"reset"});
    // What reached its buffers before the reset, far from the whole job
    // (some 800 KB).
    EXPECT_LT(kept.size(), 600000u);
  }
}

// The stores the command keeps on the system root, as a power loss can
// leave one now that store commits do not wait for the disk: emptied, cut
// short, a byte changed. A file print and a port print each name the
// damaged store on one line, put it right keeping what can still be read
// (the community kept with --snmp-community, the monitor's settings), and
// go on; the print after them says nothing.
TEST_F(PortCommandTest, ADamagedStoreOfTheRootIsNamedAndPutRight) {
  vorn::testing::PrinterSimulator printer;
  printer.SnmpDeviceIdAt(kDeviceIdOid);
  printer.SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;CLS:PRINTER;");
  printer.SetStatus({});
  printer.SnmpJobTableAt("1.3.6.1.4.1.32473.8.59.6.1.1");
  // An agent that answers its own community alone.
  printer.SetSnmpCommunity("backroom");
  PointMonitorAt(printer.SnmpPort());
  const std::string pdf = Put("one.pdf", MinimalPdf(false));
  const std::string address = "127.0.0.1:" + std::to_string(printer.Port());
  const std::filesystem::path root = Root() / "sysroot";
  ASSERT_EQ(Run({"--port", address, "--snmp-community", "backroom", pdf}), kExitPrinted) << err_;
  ASSERT_EQ(Run({"-o", File("out.prn"), pdf}), kExitPrinted) << err_;
  ASSERT_EQ(err_, "");
  // The port's printer's folder: the one whose name says the port.
  std::filesystem::path portStore;
  for (const auto& entry : std::filesystem::directory_iterator(root / "spool" / "printers")) {
    std::string folder = entry.path().filename().string();
    std::transform(folder.begin(), folder.end(), folder.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (folder.ends_with(" on ip_127.0.0.1_" + std::to_string(printer.Port())))
      portStore = entry.path() / "printer.reg";
  }
  ASSERT_TRUE(std::filesystem::exists(portStore)) << portStore;

  enum class Damage { kEmptied, kCut, kByteChanged };
  const struct {
    const char* name;
    std::filesystem::path store;
    bool port;  // the port's printer's own: a file print does not use it
  } stores[] = {
      {"the registry", root / "registry" / "machine.reg", false},
      {"the spooler's forms", root / "spool" / "forms.reg", false},
      {"the port's printer's settings", portStore, true},
  };
  // Each row begins on the sound stores.
  std::vector<std::pair<std::filesystem::path, std::string>> sound;
  for (const auto& store : stores) {
    if (std::filesystem::exists(store.store)) sound.emplace_back(store.store, Read(store.store));
  }
  for (const auto& store : stores) {
    ASSERT_TRUE(std::filesystem::exists(store.store)) << store.store;
    for (const Damage damage : {Damage::kEmptied, Damage::kCut, Damage::kByteChanged}) {
      SCOPED_TRACE(std::string(store.name) + (damage == Damage::kEmptied ? ", emptied"
                                              : damage == Damage::kCut   ? ", cut"
                                                                         : ", a byte changed"));
      for (const auto& [file, text] : sound)
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
      // What a power loss leaves of a file written but not yet on the
      // disk: nothing, its start (cut inside its last line), or a byte of
      // its seal changed.
      const auto harm = [&] {
        std::string text = Read(store.store);
        if (damage == Damage::kEmptied) text.clear();
        if (damage == Damage::kCut) text.resize(text.rfind("\n;end ") - 4);
        if (damage == Damage::kByteChanged) text[text.find(" generation ") + 1] ^= 0x20;
        std::ofstream(store.store, std::ios::binary | std::ios::trunc) << text;
      };
      const std::string named = "pdfprint: " + store.store.string() + ": damaged (";
      // A file print.
      harm();
      ASSERT_EQ(Run({"-o", File("out.prn"), pdf}), kExitPrinted) << err_;
      if (store.port) {
        EXPECT_EQ(err_, "");
      } else {
        EXPECT_EQ(err_.rfind(named, 0), 0u) << err_;
        EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
        harm();
      }
      // A port print, the community not named again.
      const bool kept = damage != Damage::kEmptied || store.store.filename() != "machine.reg";
      EXPECT_EQ(Run({"--port", address, pdf}), kExitPrinted) << err_;
      EXPECT_EQ(err_.rfind(named, 0), 0u) << err_;
      EXPECT_EQ(err_.find("Windows error"), std::string::npos) << err_;
      EXPECT_EQ(err_.find("code 1009"), std::string::npos) << err_;
      // Framed and followed: the printer answered the community kept
      // (lost with the emptied registry that kept it).
      EXPECT_EQ(err_.find("no status") == std::string::npos, kept) << err_;
      // Put right once.
      EXPECT_EQ(Run({"--port", address, "--snmp-community", "backroom", pdf}), kExitPrinted)
          << err_;
      EXPECT_EQ(err_.find("damaged"), std::string::npos) << err_;
    }
  }
  EXPECT_EQ(SpoolLeft(), std::vector<std::string>{});
}

// A byte changed inside the community kept with --snmp-community leaves a
// line that still reads, with another community. The repair leaves it out
// and says to give it again; the port print after goes without status
// rather than ask with a community the printer never had, and once the
// community is given again the printer answers.
TEST_F(PortCommandTest, AChangedByteInTheKeptCommunityIsNamedAndNotKept) {
  vorn::testing::PrinterSimulator printer;
  printer.SnmpDeviceIdAt(kDeviceIdOid);
  printer.SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;CLS:PRINTER;");
  printer.SetStatus({});
  printer.SnmpJobTableAt("1.3.6.1.4.1.32473.8.59.6.1.1");
  printer.SetSnmpCommunity("backroom");
  PointMonitorAt(printer.SnmpPort());
  const std::string pdf = Put("one.pdf", MinimalPdf(false));
  const std::string address = "127.0.0.1:" + std::to_string(printer.Port());
  const std::filesystem::path registry = Root() / "sysroot" / "registry" / "machine.reg";
  ASSERT_EQ(Run({"--port", address, "--snmp-community", "backroom", pdf}), kExitPrinted) << err_;
  ASSERT_EQ(err_.find("no status"), std::string::npos) << err_;
  // A digit of the kept community's bytes changed for another.
  std::string text = Read(registry);
  const size_t at = text.find("\"IvdubfvIM\"=binary:");
  ASSERT_NE(at, std::string::npos) << text;
  char& digit = text[at + std::strlen("\"IvdubfvIM\"=binary:")];
  digit = digit == '0' ? '1' : '0';
  std::ofstream(registry, std::ios::binary | std::ios::trunc) << text;

  ASSERT_EQ(Run({"-o", File("out.prn"), pdf}), kExitPrinted) << err_;
  EXPECT_EQ(err_, "pdfprint: " + registry.string() +
                      ": damaged (the system root's registry); what could still be read of it was "
                      "kept, and the printers are installed again from the driver's files; the "
                      "SNMP community kept with --snmp-community was changed there and is left "
                      "out: give it again\n");
  EXPECT_EQ(Read(registry).find("\"IvdubfvIM\"="), std::string::npos);
  EXPECT_EQ(Run({"--port", address, pdf}), kExitPrinted) << err_;
  EXPECT_NE(err_.find("no status"), std::string::npos) << err_;
  EXPECT_EQ(Run({"--port", address, "--snmp-community", "backroom", pdf}), kExitPrinted) << err_;
  EXPECT_EQ(err_.find("no status"), std::string::npos) << err_;
  EXPECT_EQ(err_.find("damaged"), std::string::npos) << err_;
}

// Waits until `done` holds, or a minute on the host's clock has passed (a
// guard against a command that never comes, not a verdict).
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Whether a connection to the printer at 127.0.0.1:`port` has had its end
// acknowledged: the sender's side is past FIN-WAIT-1 (FIN-WAIT-2, or
// TIME-WAIT once the printer closed too), every byte and the end
// acknowledged by then. The host's table of TCP sockets says so.
bool EndAcknowledged(std::uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (remote.ends_with(wanted) && (state == "05" || state == "06")) return true;
  }
  return false;
}

// The command as a user runs it, interrupted from the moment the printer
// has the job whole: at once (its last acknowledgement just in), or while
// the printer holds it and the command waits for it printed; by Ctrl-C to
// the command and its worker, or a signal to either of them alone. One
// line says that the job was delivered and the printer may still print it,
// and the command ends as the signal says (the status of an interrupted
// print, never that of a failed one); the printer has the job whole, its
// connection ended in order. Run with the interruption ignored (in the
// background, under nohup), the command goes on and the job ends printed.
TEST_F(PortCommandTest, AnInterruptionOnceTheJobIsDeliveredSaysSo) {
  const std::filesystem::path root = Root() / "program-root";
  ASSERT_EQ(pp_UseSystemRoot(root.string()), "");
  const std::string pdf = Put("two.pdf", MinimalPdf(false, 2));
  enum class To { kBoth, kCommand, kWorker };
  enum class When { kWhole, kHeld };
  const struct Row {
    const char* name;
    int signal;
    To to;
    When when;
    bool ignored = false;
  } rows[] = {
      {"Ctrl-C as the printer has the job whole", SIGINT, To::kBoth, When::kWhole},
      {"SIGTERM to the worker as the printer has the job whole", SIGTERM, To::kWorker,
       When::kWhole},
      {"Ctrl-C while the printer holds the job", SIGINT, To::kBoth, When::kHeld},
      {"SIGHUP while the printer holds the job", SIGHUP, To::kBoth, When::kHeld},
      {"SIGTERM to the worker alone while the printer holds the job", SIGTERM, To::kWorker,
       When::kHeld},
      {"SIGTERM to the command alone while the printer holds the job", SIGTERM, To::kCommand,
       When::kHeld},
      {"Ctrl-C ignored while the printer holds the job", SIGINT, To::kBoth, When::kHeld, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    vorn::testing::PrinterSimulator printer;
    printer.SnmpDeviceIdAt(kDeviceIdOid);
    printer.SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL;MDL:Color Laser M640xe;CLS:PRINTER;");
    printer.SetStatus({});
    printer.SnmpJobTableAt("1.3.6.1.4.1.32473.8.59.6.1.1");
    // Held at the printer once it has the job: a line the command says
    // only once the job is delivered. Interrupted, it is held for good;
    // else released after three looks.
    printer.AfterJob(0, {{.looks = row.ignored ? 3u : 100000u, .row = 3}});
    PointMonitorAt(printer.SnmpPort());
    const std::filesystem::path said = Root() / "said.txt";
    std::filesystem::remove(said);
    const char* name = row.signal == SIGINT ? "INT" : row.signal == SIGHUP ? "HUP" : "TERM";
    const std::string command =
        std::string(row.ignored ? "trap '' " + std::string(name) + "; " : "") +
        "exec env VORN_MODULE_DIR='" + VORN_MODULE_DIR + "' '" + VORN_BINARY_DIR +
        "/tools/pdfprint/pdfprint' --sysroot '" + root.string() + "' --port 127.0.0.1:" +
        std::to_string(printer.Port()) + " '" + pdf + "' >/dev/null 2>'" + said.string() + "'";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    // A group of its own, as a shell's job, and the signal's default action
    // whatever the test's own is (a test run in the background ignores
    // Ctrl-C).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, row.signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ),
              0);
    posix_spawnattr_destroy(&attributes);
    auto text = [&] { return Read(said.string()); };
    // The command's worker, which sends the job.
    pid_t worker = 0;
    const std::string children =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    if (row.when == When::kWhole) {
      // The printer has read the job to its end and acknowledged every byte
      // and the end: the command may not have seen it yet.
      ASSERT_TRUE(WaitUntil([&] {
        if (worker == 0) std::ifstream(children) >> worker;
        return !printer.Jobs().empty() && EndAcknowledged(printer.Port());
      }));
    } else {
      ASSERT_TRUE(WaitUntil([&] {
        if (worker == 0) std::ifstream(children) >> worker;
        return text().find("printer: job held") != std::string::npos;
      })) << text();
    }
    ASSERT_NE(worker, 0);
    if (row.to == To::kBoth) ::kill(-pid, row.signal);
    if (row.to == To::kCommand) ::kill(pid, row.signal);
    if (row.to == To::kWorker) ::kill(worker, row.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string line =
        ": the job was delivered; the printer may still print it (interrupted)\n";
    if (row.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text();
      EXPECT_NE(text().find("printer: toner 100 %"), std::string::npos) << text();
      EXPECT_EQ(text().find(line), std::string::npos) << text();
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << status << text();
      // The worker says it as it ends, maybe after the command it ran under.
      EXPECT_TRUE(WaitUntil([&] { return text().find(line) != std::string::npos; })) << text();
      EXPECT_EQ(text().find(line), text().rfind(line)) << "one line";
      // Nothing else of the command's own: no line of a failed print.
      EXPECT_EQ(text().find("pdfprint: "), text().rfind("pdfprint: ")) << text();
    }
    EXPECT_EQ(text().find("the print stopped"), std::string::npos) << text();
    EXPECT_EQ(text().find("cannot be printed"), std::string::npos) << text();
    const std::string kept = printer.AwaitJob(0);
    const std::string head = "\x1B%-12345X@PJL SET JOBATTR=\"@JCID=";
    EXPECT_EQ(kept.compare(0, head.size(), head), 0) << kept.substr(0, 60);
    EXPECT_EQ(JobProblems(std::vector<std::uint8_t>(kept.begin(), kept.end())),
              std::vector<std::string>{});
    EXPECT_EQ(printer.Ends(), std::vector<std::string>{"closed"});
    // Once the worker is gone (the command may end first).
    WaitUntil([&] { return ::kill(worker, 0) != 0; });
  }
}

TEST_F(PortCommandTest, PrinterThatIsNotThereFailsTheCommand) {
  std::uint16_t closed = 0;
  {
    vorn::testing::PrinterSimulator gone;
    closed = gone.Port();
  }
  const std::string pdf = Put("one.pdf", MinimalPdf(false));
  EXPECT_EQ(Run({"--port", "127.0.0.1:" + std::to_string(closed), pdf}), kExitFailed);
  EXPECT_NE(err_.find(": the printer refused the connection\n"), std::string::npos) << err_;
  EXPECT_EQ(SpoolLeft(), std::vector<std::string>{});

  // A host that never answers the connection, as a printer switched off
  // or out of reach: a listener whose queue is full drops every new
  // connection's first packet.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(filler);
  }
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(Run({"--port", "127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "--port-timeout",
                 "5", pdf}),
            kExitFailed);
  EXPECT_LE(GetTickCount64() - start, 2 * 5000u + 15000u);
  EXPECT_NE(err_.find(": the printer cannot be reached"), std::string::npos) << err_;
  EXPECT_EQ(err_.find("refused"), std::string::npos) << err_;
  // A printer nobody reached has no SNMP to speak of: one line, the reason.
  EXPECT_EQ(err_.find("no status"), std::string::npos) << err_;
  EXPECT_EQ(err_.find('\n'), err_.size() - 1) << err_;
  EXPECT_EQ(SpoolLeft(), std::vector<std::string>{});
  for (int fd : fillers) ::close(fd);
  ::close(listener);
}

}  // namespace
}  // namespace pptest
