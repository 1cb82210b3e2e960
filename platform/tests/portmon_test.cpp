/*
 * Exercises the platform's port monitor and the spooler calls around it, mostly through the
 * monitor's own function table. Scripted ports take their answers from ctl calls made beforehand,
 * while TCP ports talk to a printer simulator living in the test. A port is added first, then
 * opened through OpenedPort, which holds the handle for one scope; a document then runs as start,
 * writes or reads, and end. Time-out tests set the tick count and simulate sleeping, so the
 * expected times are plain arithmetic. The last tests cover port listing, port status, network
 * connections and a monitor's registry access.
 */
#include <platform/control.h>
#include <platform/control/portmon.h>

#include "platform_test.h"
#include "test_data.h"
#include "printer_sim.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <sys/mman.h>

namespace {

using PortMonitorTest = vorn::testing::PlatformTest;

using vorn::testing::ReadFileText;

// An open port of the platform's port monitor, closed at the end.
struct OpenedPort {
  MONITOR2* table = nullptr;
  HANDLE handle = nullptr;
  // Opens through a writable copy because pfnOpenPort takes a non-const name. Keep calls that
  // could change the last error out of the failure path: UnknownPortIsRefused reads it after the
  // constructor has returned.
  explicit OpenedPort(const char16_t* name) {
    HANDLE monitor = nullptr;
    table = ctl::PortMonitorTable(&monitor);
    std::u16string copy(name);
    if (!table->pfnOpenPort(monitor, copy.data(), &handle)) {
      handle = nullptr;
    }
  }
  // A port that did not open has no handle to give back. Where a simulator is declared before the
  // port in the same scope, the port closes first, because locals are destroyed in reverse order.
  ~OpenedPort() {
    if (handle != nullptr) {
      table->pfnClosePort(handle);
    }
  }
  // Sends a private copy because pfnWritePort takes a non-const pointer. A TRUE result may still
  // come with fewer bytes written than given, and the caller then has to send the rest.
  BOOL Write(const std::string& bytes, DWORD* written) {
    std::string copy = bytes;
    return table->pfnWritePort(handle, reinterpret_cast<BYTE*>(copy.data()),
                               static_cast<DWORD>(copy.size()), written);
  }
  // Passes level 1 without a document record. The printer name is the same for each job, so the
  // job id is what tells the starts apart in the call log.
  BOOL Start(DWORD job_id) {
    WCHAR printer[] = u"Office";
    return table->pfnStartDocPort(handle, printer, job_id, 1, nullptr);
  }
};

TEST_F(PortMonitorTest, FilePortTakesEachDocumentWithScriptedAnswers) {
  ctl::AddPort({.name = u"LPT1:", .file = Root() / "lpt1.out"});
  // Scripted answers are used up one per write, in order: the first write takes 3 bytes, the
  // second fails, and the third finds no script and takes all it is given. The mixed case shows
  // that port names ignore case.
  ctl::ScriptPortWrite(u"lpt1:", {.bytes = 3});
  ctl::ScriptPortWrite(u"LPT1:", {.error = ERROR_TIMEOUT});
  OpenedPort port(u"lpt1:");
  ASSERT_NE(port.handle, nullptr);
  ASSERT_TRUE(port.Start(7));
  DWORD written = 99;
  EXPECT_TRUE(port.Write("abcdef", &written));
  EXPECT_EQ(written, 3u);  // short by script
  EXPECT_FALSE(port.Write("def", &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  // The variable still held 3 from the write before, so a failing write has to set the count to 0
  // itself.
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(port.Write("def", &written));
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(port.table->pfnEndDocPort(port.handle));
  // The first write left "abc" and the third "def"; the failed one in between added nothing, so
  // the file and the recorded bytes agree on "abcdef".
  EXPECT_EQ(ReadFileText(Root() / "lpt1.out"), "abcdef");
  EXPECT_EQ(ctl::PortBytes(u"LPT1:"), "abcdef");
  // A write is logged as the bytes asked and the bytes taken, so "WritePort 6 3" is the short one
  // and "WritePort 3 0" the failed one. No close appears because the port is still open here.
  EXPECT_EQ(ctl::PortCalls(u"LPT1:"),
            (std::vector<std::string>{"OpenPort", "StartDocPort 7", "WritePort 6 3",
                                      "WritePort 3 0", "WritePort 3 3", "EndDocPort"}));
}

TEST_F(PortMonitorTest, ReadsAnswerTheScriptAndNothingElse) {
  ctl::AddPort({.name = u"USB001"});
  ctl::ScriptPortRead(u"USB001", {.data = "@PJL INFO STATUS\r\n"});
  ctl::ScriptPortRead(u"USB001", {.error = ERROR_GEN_FAILURE});
  OpenedPort port(u"USB001");
  BYTE buffer[8] = {};
  DWORD read = 99;
  // The script holds 18 bytes and the buffer 8. The 10 left over are dropped, not kept for later:
  // the next read already gets the scripted error.
  ASSERT_TRUE(port.table->pfnReadPort(port.handle, buffer, sizeof buffer, &read));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), read), "@PJL INF");  // no more than asked
  EXPECT_FALSE(port.table->pfnReadPort(port.handle, buffer, sizeof buffer, &read));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  EXPECT_EQ(read, 0u);
  // With the script used up, a read succeeds with zero bytes instead of failing.
  EXPECT_TRUE(port.table->pfnReadPort(port.handle, buffer, sizeof buffer, &read));
  EXPECT_EQ(read, 0u);
}

TEST_F(PortMonitorTest, UnknownPortIsRefused) {
  OpenedPort port(u"LPT9:");
  EXPECT_EQ(port.handle, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
}

TEST_F(PortMonitorTest, DeviceIdComesWithItsLengthBytes) {
  ctl::AddPort({.name = u"USB002", .device_id = "MFG:Vorn;MDL:M640xe;"});
  ctl::AddPort({.name = u"USB003"});
  OpenedPort port(u"USB002");
  BYTE out[64] = {};
  DWORD returned = 0;
  ASSERT_TRUE(port.table->pfnGetPrinterDataFromPort(port.handle, IOCTL_PAR_QUERY_DEVICE_ID, nullptr,
                                                    nullptr, 0, reinterpret_cast<LPWSTR>(out),
                                                    sizeof out, &returned));
  // The 20 characters of the id follow a two-byte length that counts itself: 2 + 20 = 22. The high
  // byte comes first, hence 0 and then 22.
  EXPECT_EQ(returned, 22u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 22);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 2), 20), "MFG:Vorn;MDL:M640xe;");
  // Ten bytes cannot hold the 22 of the answer, so the call fails rather than cutting the id
  // short.
  EXPECT_FALSE(port.table->pfnGetPrinterDataFromPort(port.handle, IOCTL_PAR_QUERY_DEVICE_ID,
                                                     nullptr, nullptr, 0,
                                                     reinterpret_cast<LPWSTR>(out), 10, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  OpenedPort without(u"USB003");
  EXPECT_FALSE(without.table->pfnGetPrinterDataFromPort(
      without.handle, IOCTL_PAR_QUERY_DEVICE_ID, nullptr, nullptr, 0, reinterpret_cast<LPWSTR>(out),
      sizeof out, &returned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(PortMonitorTest, WritePortLeavesTheCallersBufferAlone) {
  ctl::AddPort({.name = u"LPT2:"});
  OpenedPort port(u"LPT2:");
  ASSERT_TRUE(port.Start(1));
  // A page the process may only read: any write into it would crash.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Mapped writable at first because the page has to be filled before mprotect takes the write
  // permission away.
  void* block = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(block, MAP_FAILED);
  std::memset(block, 'x', page);
  ASSERT_EQ(mprotect(block, page, PROT_READ), 0);
  DWORD written = 0;
  EXPECT_TRUE(port.table->pfnWritePort(port.handle, static_cast<BYTE*>(block),
                                       static_cast<DWORD>(page), &written));
  EXPECT_EQ(written, page);
  munmap(block, page);
}

TEST_F(PortMonitorTest, TcpPortCarriesAJobToThePrinterAndBack) {
  // The port's time-outs run on a clock that waits for the printer while
  // it works, not on the host's.
  ctl::SetTickCount(1000);
  // With sleeping simulated, waits inside the port move the tick count set above, so a time-out
  // costs the test no real time.
  ctl::SetSleepSimulated(true);
  vorn::testing::PrinterSimulator printer;
  printer.Answer("@PJL INFO STATUS", "@PJL INFO STATUS\r\nCODE=10001\r\nONLINE=TRUE\r\n\f");
  ctl::AddPort({.name = u"IP_127.0.0.1", .tcp_port = printer.Port()});
  OpenedPort port(u"IP_127.0.0.1");
  ASSERT_NE(port.handle, nullptr);
  ASSERT_TRUE(port.Start(3));
  std::string job = "\x1B%-12345X@PJL INFO STATUS\r\n";
  // Since 7 is odd, i * 7 runs through all 256 byte values every 256 steps. The job therefore
  // holds zeros and control bytes too, and must arrive without any translation.
  for (int i = 0; i < 50000; ++i) {
    job.push_back(static_cast<char>(i * 7));
  }
  DWORD written = 0;
  ASSERT_TRUE(port.Write(job, &written));
  EXPECT_EQ(written, job.size());
  // Waits for the printer's one reply before reading, so that the read below does not depend on
  // how fast the simulator's side runs.
  printer.AwaitReplies(1);
  // The read limit is the multiplier times the buffer size plus the constant: 0 * 128 + 100 = 100
  // ms. The two write values stay 0.
  COMMTIMEOUTS timeouts{10, 0, 100, 0, 0};
  ASSERT_TRUE(port.table->pfnSetPortTimeOuts(port.handle, &timeouts, 0));
  char reply[128] = {};
  DWORD read = 0;
  ASSERT_TRUE(
      port.table->pfnReadPort(port.handle, reinterpret_cast<BYTE*>(reply), sizeof reply, &read));
  EXPECT_EQ(std::string(reply, read), "@PJL INFO STATUS\r\nCODE=10001\r\nONLINE=TRUE\r\n\f");
  ASSERT_TRUE(port.table->pfnEndDocPort(port.handle));
  // EndDocPort returns once the printer has closed its side: the job is whole.
  EXPECT_EQ(printer.Jobs(), std::vector<std::string>{job});
}

TEST_F(PortMonitorTest, TcpReadTimesOutOnThePlatformClock) {
  vorn::testing::PrinterSimulator printer;
  ctl::AddPort({.name = u"IP_LOOP", .tcp_port = printer.Port()});
  ctl::SetTickCount(1000);
  ctl::SetSleepSimulated(true);
  OpenedPort port(u"IP_LOOP");
  ASSERT_TRUE(port.Start(4));
  // A total read limit of 0 * 16 + 100 = 100 ms. The clock starts at 1000, so the read may give up
  // at 1100 at the earliest, which the tick count check below relies on.
  COMMTIMEOUTS timeouts{10, 0, 100, 0, 0};
  port.table->pfnSetPortTimeOuts(port.handle, &timeouts, 0);
  BYTE buffer[16];
  DWORD read = 7;
  // The printer was given no answer to send. Running out of time is a success with zero bytes, not
  // an error, and the count must replace the 7 put there before.
  EXPECT_TRUE(port.table->pfnReadPort(port.handle, buffer, sizeof buffer, &read));
  EXPECT_EQ(read, 0u);
  EXPECT_GE(GetTickCount(), 1100u);
  EXPECT_TRUE(port.table->pfnEndDocPort(port.handle));
}

// A TCP document ends as the printer took it: what its side acknowledged,
// not what went into this side's buffers, and how it left the connection
// once it had the document (in order, with a reset, or not at all).
TEST_F(PortMonitorTest, TcpDocumentEndsAsThePrinterTookIt) {
  using vorn::testing::PrinterSimulator;
  struct Row {
    const char* name;
    // Sets how the simulator will behave; it runs before the port is opened, so the behaviour is
    // in place when the document starts.
    std::function<void(PrinterSimulator&)> arrange;
    DWORD write_error;  // of the write that fails, 0: every byte went
    DWORD end_error;    // of EndDocPort, 0: it succeeds
  };
  constexpr DWORD kTimeout = 2000;
  // In the first three rows the printer reads the whole document, and the end succeeds however the
  // connection is left. In the last two it stops after 1000 bytes, and both the write and the end
  // must report why.
  const Row rows[] = {
      {"closes in order", [](PrinterSimulator&) {}, 0, 0},
      {"resets once it has read the document", [](PrinterSimulator& p) { p.ResetAtEnd(); }, 0, 0},
      {"keeps the connection open once it has read the document",
       [](PrinterSimulator& p) { p.NeverClose(); }, 0, 0},
      {"resets in the middle", [](PrinterSimulator& p) { p.CloseAfter(1000); }, WSAECONNRESET,
       WSAECONNRESET},
      {"stops reading in the middle", [](PrinterSimulator& p) { p.StallAfter(1000); },
       ERROR_TIMEOUT, ERROR_TIMEOUT},
  };
  // Larger than what the two sides' buffers hold.
  const std::string document(4 << 20, 'x');
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PrinterSimulator printer;
    row.arrange(printer);
    // The same name is added again for each row with the new simulator's port number, so the open
    // below has to find the latest definition.
    ctl::AddPort({.name = u"IP_ROW",
                  .tcp_port = printer.Port(),
                  .write_timeout = kTimeout,
                  .end_timeout = kTimeout});
    ctl::SetTickCount(1000);
    ctl::SetSleepSimulated(true);
    OpenedPort port(u"IP_ROW");
    ASSERT_TRUE(port.Start(7));
    const ULONGLONG start = GetTickCount64();
    size_t done = 0;
    DWORD write_error = 0;
    // A write may take only part of the rest, so the loop sends what is left from done onwards. It
    // counts on each successful write taking at least one byte.
    while (done < document.size()) {
      DWORD written = 0;
      if (!port.Write(document.substr(done), &written)) {
        write_error = GetLastError();
        break;
      }
      done += written;
    }
    EXPECT_EQ(write_error, row.write_error);
    // Called after a failed write as well: the end has to report the failure again instead of
    // passing the document off as printed.
    const BOOL ended = port.table->pfnEndDocPort(port.handle);
    EXPECT_EQ(ended, row.end_error == 0 ? TRUE : FALSE);
    if (row.end_error != 0) {
      EXPECT_EQ(GetLastError(), row.end_error);
    }
    // A printer that takes nothing is given up once, after the time-out:
    // not again for bytes that only filled this side's buffers.
    EXPECT_LE(GetTickCount64() - start, kTimeout + 1000);
    // Some rows leave the simulator holding the connection or no longer reading, so it is released
    // before its job is awaited.
    printer.Release();
    if (row.write_error == 0) {
      EXPECT_EQ(printer.AwaitJob(0), document);
    }
  }
}

TEST_F(PortMonitorTest, TcpPortWithoutPrinterFailsToStart) {
  // The simulator lives only long enough to lend its port number. Once the block ends nobody
  // listens there, so the connection made by StartDocPort is refused.
  std::uint16_t unused = 0;
  {
    vorn::testing::PrinterSimulator gone;
    unused = gone.Port();
  }
  ctl::AddPort({.name = u"IP_GONE", .tcp_port = unused});
  OpenedPort port(u"IP_GONE");
  EXPECT_FALSE(port.Start(5));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAECONNREFUSED));
}

TEST_F(PortMonitorTest, EnumPortsListsPortsWithTheirMonitors) {
  ctl::AddPort({.name = u"LPT1:"});
  ctl::AddPort({.name = u"IP_10", .tcp_port = 9100});
  DWORD needed = 0;
  DWORD count = 0;
  // The usual two calls: one without a buffer to learn the size, then one with exactly that many
  // bytes.
  EXPECT_FALSE(EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPortsW(nullptr, 2, buffer.data(), needed, &needed, &count));
  ASSERT_EQ(count, 2u);
  const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
  // IP_10 comes first although it was added second, so the list does not follow the order of
  // adding. The monitor name follows from whether the port has a TCP port number.
  EXPECT_EQ(std::u16string(ports[0].pPortName), u"IP_10");
  EXPECT_EQ(std::u16string(ports[0].pMonitorName), u"TCPMON.DLL");
  EXPECT_EQ(std::u16string(ports[1].pPortName), u"LPT1:");
  EXPECT_EQ(std::u16string(ports[1].pMonitorName), u"Local Port");
  EXPECT_FALSE(EnumPortsW(nullptr, 3, buffer.data(), needed, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(PortMonitorTest, SpoolerRecordsPortStatusAndNetworkConnections) {
  WCHAR text[] = u"Paper jam";
  PORT_INFO_3W status{0, text, 2};
  WCHAR port_name[] = u"USB001";
  ASSERT_TRUE(SetPortW(nullptr, port_name, 3, reinterpret_cast<LPBYTE>(&status)));
  auto calls = ctl::PortStatusCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].port, u"USB001");
  EXPECT_EQ(calls[0].text, u"Paper jam");
  EXPECT_EQ(calls[0].severity, 2u);

  WCHAR remote[64];
  DWORD size = 64;
  EXPECT_EQ(WNetGetConnectionW(u"LPT1", remote, &size), static_cast<DWORD>(ERROR_NOT_CONNECTED));
  ctl::SetNetworkConnection(u"lpt1", u"\\\\server\\printer");
  // The size counts characters, not bytes. The 16 characters of the remote name and its terminator
  // need 17, which the failing call writes back, and the next call passes that 17 on as its
  // capacity.
  size = 4;
  EXPECT_EQ(WNetGetConnectionW(u"LPT1", remote, &size), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(size, 17u);
  EXPECT_EQ(WNetGetConnectionW(u"LPT1", remote, &size), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(std::u16string(remote), u"\\\\server\\printer");
}

TEST_F(PortMonitorTest, MonitorInitReachesOnlyTheMonitorsKey) {
  MONITORINIT* init = ctl::SpoolerMonitorInit(u"Tarvex Monitor");
  ASSERT_NE(init, nullptr);
  const DWORD value = 1;
  // Writes through the function table handed to the monitor. The value is then read through the
  // ordinary registry calls, which shows under which real key the monitor's root lies.
  ASSERT_EQ(init->pMonitorReg->fpSetValue(init->hckRegistryRoot, u"LPT1:", REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&value), sizeof value,
                                          init->hSpooler),
            ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Tarvex Monitor", 0,
                          KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD read = 0;
  DWORD size = sizeof read;
  EXPECT_EQ(
      RegQueryValueExW(key, u"LPT1:", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(read, 1u);
  RegCloseKey(key);
  // A caller without the spooler's handle gets nothing.
  HANDLE opened = nullptr;
  EXPECT_EQ(init->pMonitorReg->fpOpenKey(init->hckRegistryRoot, u"", KEY_READ, &opened, nullptr),
            ERROR_INVALID_HANDLE);
  // The same open with hSpooler succeeds, so it was the handle and not the key or the access that
  // was refused before.
  ASSERT_EQ(
      init->pMonitorReg->fpOpenKey(init->hckRegistryRoot, u"", KEY_READ, &opened, init->hSpooler),
      ERROR_SUCCESS);
  DWORD type = 0;
  size = sizeof read;
  EXPECT_EQ(init->pMonitorReg->fpQueryValue(opened, u"LPT1:", &type, reinterpret_cast<BYTE*>(&read),
                                            &size, init->hSpooler),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  init->pMonitorReg->fpCloseKey(opened, init->hSpooler);
}

}  // namespace
