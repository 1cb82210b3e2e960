/*
 * Exercises the port side of the monitor: how a port name is classified, opened, read, written
 * with retries and closed, and how a print job passes through. Tests add a port with ctl::AddPort,
 * open it to get its LmPortContext, script the results of coming reads or writes, then compare
 * return values, the last error, context fields and the recorded port calls. Some calls go through
 * the monitor's function table as the spooler would make them, others straight to the Lm functions
 * beneath. Waiting is measured with ctl's clock and sleep counter, and tests with a second thread
 * line it up before they go on.
 */
#include "lm_fixture.h"
#include "lm_jobwrap.h"
#include "printer_sim.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

using vorn::testing::SetVersion;
using PortTest = vorn::testing::MonitorTest;

TEST_F(PortTest, PortKinds) {
  // The connection is set for LPT2 without a colon and the row asks for LPT2: with one. It gives
  // the port kind 0x41, the same as a \\server\share name, while a path with one more part falls
  // back to 0x21.
  ctl::SetNetworkConnection(u"LPT2", u"\\\\server\\queue");
  // Bit 0 of the value named like the port under the monitor's key turns
  // the back channel off.
  const DWORD off = 1;
  // With this value LPT3: comes out as 0x03 where LPT1: gives 0x07, so bit 0x04 is the one that
  // goes.
  init_->pMonitorReg->fpSetValue(init_->hckRegistryRoot, u"LPT3:", REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&off), sizeof off, init_->hSpooler);
  ctl::AddPort({.name = u"IP_10.0.0.5", .tcp_port = 9100});
  // The USB rows fix the accepted form: three digits from 001 to 128, in either case. USB000,
  // USB129 and the one-digit USB1 get 0x21, the kind FILE: has.
  struct Row {
    const char16_t* name;
    DWORD kind;
    // clang-format off
  } rows[] = {
      {u"USB000", 0x21},        {u"USB001", 0x07},       {u"USB128", 0x07},  {u"USB129", 0x21},
      {u"usb010", 0x07},        {u"USB1", 0x21},         {u"LPT1:", 0x07},   {u"LPT2:", 0x41},
      {u"LPT3:", 0x03},         {u"LPT0:", 0x21},        {u"COM1:", 0x11},   {u"\\\\server\\share", 0x41},
      {u"\\\\server\\a\\b", 0x21}, {u"FILE:", 0x21},     {u"IP_10.0.0.5", 0x105},
  };
  // clang-format on
  for (const Row& row : rows) {
    EXPECT_EQ(LmClassifyPort(row.name), row.kind)
        << std::string(row.name, row.name + std::u16string(row.name).size());
  }
}

TEST_F(PortTest, TcpPortBeforeVistaComesFromTheRegistry) {
  // The version is changed before the monitor is initialised again, so anything it settles at
  // start is settled for 5.1. table_ and monitor_ are both replaced, because the old ones belong
  // to the instance just shut down.
  SetVersion(5, 1);
  table_->pfnShutdown(monitor_);
  table_ = InitializePrintMonitor2(init_, &monitor_);
  HKEY key = nullptr;
  // The key's presence is enough: no value is written and no port is added, yet the name is then
  // classified 0x105 like a TCP port.
  RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                  u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP "
                  u"Port\\Ports\\IP_10.0.0.7",
                  0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegCloseKey(key);
  EXPECT_EQ(LmClassifyPort(u"IP_10.0.0.7"), 0x105u);
  EXPECT_EQ(LmClassifyPort(u"ip_10.0.0.7"), 0x21u);  // exact names only
}

TEST_F(PortTest, OpenPortExRefusals) {
  ctl::AddPort({.name = u"USB001"});
  // NExx: is a port that exists, so its refusal comes from the monitor's own check and differs
  // from the ERROR_UNKNOWN_PORT that USB002 gets below.
  ctl::AddPort({.name = u"NExx:"});
  EXPECT_EQ(Open(u"NExx:"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINT_MONITOR));
  LmPortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  // The same port in other letter case counts as already open, so a second context for one device
  // cannot come about this way.
  EXPECT_EQ(Open(u"usb001"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  // The port monitor's own refusal comes back, and no context stays behind.
  EXPECT_EQ(Open(u"USB002"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
  EXPECT_EQ(LmFindPortContext(u"USB002"), nullptr);
  LmEnterLock(nullptr);
  // Lookup ignores case too: usb001 finds the context opened as USB001.
  EXPECT_EQ(LmFindPortContext(u"usb001"), port);
  LmLeaveLock(nullptr);
  EXPECT_EQ(port->signature, kLmPortSignature);
  EXPECT_EQ(port->port_kind, 0x07u);
  // 0xFFFFFFFF is the mark for no stall remembered; a stalled write puts the current tick count
  // here.
  EXPECT_EQ(port->stall_tick, 0xFFFFFFFFu);
  // PrinterStatus holds three DWORDs, and the one in the middle carries the port's own state.
  DWORD words[3];
  std::memcpy(words, LmLookupStatusItem("PrinterStatus", port->status_items, port)->data, 12);
  EXPECT_EQ(words[1], kLmStatusPortBidi);
  DWORD ext = 0;
  std::memcpy(&ext, LmLookupStatusItem("PrinterExtStatus", port->status_items, port)->data, 4);
  EXPECT_EQ(ext, 0x7u);
  // A null handle is an error, but a handle that matches no context is answered with TRUE.
  EXPECT_FALSE(table_->pfnClosePort(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(table_->pfnClosePort(reinterpret_cast<HANDLE>(0x1234)));  // not ours: nothing done
}

TEST_F(PortTest, UsbReadThatMovedNothingAnswersNothing) {
  ctl::AddPort({.name = u"USB001"});
  LmPortContext* port = Open(u"USB001");
  struct Row {
    const char* name;
    DWORD major, minor;
    // step is what the port monitor is scripted to answer; ok, read and error are what the caller
    // of pfnReadPort must then see.
    ctl::PortStep step;
    BOOL ok;
    DWORD read;
    DWORD error;
  } rows[] = {
      {"XP, nothing moved", 5, 1, {.error = ERROR_GEN_FAILURE}, TRUE, 0, ERROR_SUCCESS},
      {"2000 keeps the failure", 5, 0, {.error = ERROR_GEN_FAILURE}, FALSE, 0, ERROR_GEN_FAILURE},
      {"another error stays", 10, 0, {.error = ERROR_TIMEOUT}, FALSE, 0, ERROR_TIMEOUT},
      {"a reply", 10, 0, {.data = "@PJL USTATUS DEVICE\r\n"}, TRUE, 21, ERROR_SUCCESS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetVersion(row.major, row.minor);
    // The monitor is restarted for each version while the port opened before the loop stays in
    // use, so the context has to outlive the shutdown.
    table_->pfnShutdown(monitor_);
    table_ = InitializePrintMonitor2(init_, &monitor_);
    ctl::ScriptPortRead(u"USB001", row.step);
    BYTE buffer[1023];
    std::memset(buffer, 'Z', sizeof buffer);
    // 77 is a value no row expects, so a read count of 0 proves that the call stored it.
    DWORD read = 77;
    // Cleared so that the ERROR_SUCCESS rows cannot pass or fail on an error left over from the
    // restart.
    SetLastError(0);
    EXPECT_EQ(table_->pfnReadPort(port, buffer, sizeof buffer, &read), row.ok);
    EXPECT_EQ(read, row.read);
    EXPECT_EQ(GetLastError(), row.error);
  }
  // Each read ran inside the monitor's own document.
  auto calls = ctl::PortCalls(u"USB001");
  // 4294967295 is 0xFFFFFFFF, the job number the monitor's own document is opened with. Four rows
  // give four starts and four ends, so the failed reads close their document as well.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartDocPort 4294967295"), 4);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "EndDocPort"), 4);
  EXPECT_EQ(port->state_flags & kLmOwnDocOpen, 0);
}

TEST_F(PortTest, ReadWaitsThirtySecondsForTheDeviceAndGoesOn) {
  ctl::AddPort({.name = u"LPT1:"});
  LmPortContext* port = Open(u"LPT1:");
  ctl::ScriptPortRead(u"LPT1:", {.data = "@PJL"});
  // Another thread holds the I/O mutex and does not give it back.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    WaitForSingleObject(port->io_mutex, INFINITE);
    WaitForSingleObject(release, INFINITE);
    // A mutex can be released only by the thread that owns it, so the holder does this itself once
    // the event is set.
    ReleaseMutex(port->io_mutex);
  });
  // Without this wait the reader could take the mutex first and would never run into the timeout.
  ctl::AwaitBlockedWaits(1);  // the holder has the mutex and waits on its event
  std::atomic<BOOL> ok{FALSE};
  std::atomic<DWORD> read{0};
  std::thread reader([&] {
    BYTE buffer[16];
    DWORD count = 0;
    ok = table_->pfnReadPort(port, buffer, sizeof buffer, &count);
    read = count;
  });
  ctl::AwaitBlockedWaits(2);  // the holder on its event, the reader on the mutex
  // One millisecond short of the limit the reader is still waiting; the next millisecond makes
  // 30000 and lets it go on.
  ctl::AdvanceClock(29999);
  EXPECT_EQ(read.load(), 0u);
  ctl::AdvanceClock(1);
  reader.join();
  // The holder still owns the mutex here, so the read succeeded without it and returned the four
  // bytes of "@PJL".
  EXPECT_TRUE(ok.load());
  EXPECT_EQ(read.load(), 4u);
  SetEvent(release);
  holder.join();
  CloseHandle(release);
}

// A job's start names the port's printer anew on the spooler's thread while
// another thread opens the monitor's own document for that printer.
TEST_F(PortTest, PrinterNamedAnewWhileAReadOpensTheOwnDocument) {
  ctl::AddPort({.name = u"LPT1:"});
  LmPortContext* port = Open(u"LPT1:");
  ASSERT_NE(port, nullptr);
  constexpr int kRounds = 300;
  std::thread reader([&] {
    // The results are ignored, as no read is scripted; what matters is that each call opens the
    // own document while the name is changing.
    for (int i = 0; i < kRounds; ++i) {
      BYTE buffer[16];
      DWORD count = 0;
      table_->pfnReadPort(port, buffer, sizeof buffer, &count);
    }
  });
  WCHAR office[] = u"Office";
  WCHAR lab[] = u"Lab";
  for (int i = 0; i < kRounds; ++i) {
    // A document without a name: the job is skipped, its printer taken.
    EXPECT_TRUE(LmStartDocWrapped(port, i % 2 == 0 ? lab : office, 1, 2, nullptr));
    // The skipped job leaves a flag behind for an EndDocPort this test does not send, so it is
    // cleared before the next round.
    LmClearFlags(port, kLmSkipNextEndDoc);
  }
  reader.join();
  // The last round has i = 299, which is odd, so Office is the name that must remain whole.
  EXPECT_EQ(std::u16string(port->printer_name), u"Office");
  auto calls = ctl::PortCalls(u"LPT1:");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartDocPort 4294967295"), kRounds);
}

TEST_F(PortTest, ReadOfANullHandleIsRefused) {
  // Buffer, length and count are valid in these calls, which leaves the handle as the one reason
  // for the refusal.
  BYTE buffer[4];
  DWORD read = 0;
  EXPECT_FALSE(table_->pfnReadPort(nullptr, buffer, 4, &read));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD written = 0;
  EXPECT_FALSE(table_->pfnWritePort(nullptr, buffer, 4, &written));
  EXPECT_FALSE(table_->pfnEndDocPort(nullptr));
}

TEST_F(PortTest, TailHoldsTheLastBytesOfTheFirstChunk) {
  ctl::AddPort({.name = u"FILE:"});
  LmPortContext* port = Open(u"FILE:");
  ASSERT_TRUE(LmOpenOwnDocument(port));
  // The first chunk is 4096 bytes and the tail 80: 5000 bytes give a tail from 4096 - 80 = 4016,
  // not from 4920. Shorter data ends its chunk early, so 100 bytes start at 20, and 30 bytes are
  // kept whole.
  struct Row {
    DWORD length;
    DWORD tail_from;
    DWORD tail_length;
  } rows[] = {{5000, 4016, 80}, {4096, 4016, 80}, {100, 20, 80}, {30, 0, 30}};
  for (const Row& row : rows) {
    std::string data(row.length, 0);
    for (DWORD i = 0; i < row.length; ++i) {
      // i * 13 alone repeats every 256 bytes; adding i / 256 makes bytes that far apart differ by
      // one, so a tail from the wrong block is noticed.
      data[i] = static_cast<char>(i * 13 + i / 256);
    }
    DWORD written = 0;
    ASSERT_TRUE(LmWriteRecordingTail(port, reinterpret_cast<const BYTE*>(data.data()), row.length,
                                     &written));
    EXPECT_EQ(written, row.length);
    EXPECT_EQ(port->tail_length, row.tail_length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(port->tail), port->tail_length),
              data.substr(row.tail_from, row.tail_length))
        << row.length;
  }
  // A reset connection or a cancelled print fails the write; others do not.
  struct Failure {
    DWORD error;
    BOOL ok;
  } failures[] = {{WSAECONNRESET, FALSE}, {ERROR_PRINT_CANCELLED, FALSE}, {ERROR_TIMEOUT, TRUE}};
  // ERROR_TIMEOUT must stay the last row, since last_write_error is checked after the loop. That
  // write returns TRUE with 0 bytes written, so the count and the stored error are what tell of
  // the failure.
  for (const Failure& failure : failures) {
    ctl::ScriptPortWrite(u"FILE:", {.error = failure.error});
    DWORD written = 9;
    EXPECT_EQ(LmWriteRecordingTail(port, reinterpret_cast<const BYTE*>("abc"), 3, &written),
              failure.ok);
    EXPECT_EQ(written, 0u);
  }
  EXPECT_EQ(port->last_write_error, ERROR_TIMEOUT);
  LmCloseOwnDocument(port);
}

TEST_F(PortTest, RetriedWritesKeepWhatTheDeviceDidNotTake) {
  ctl::AddPort({.name = u"LPT1:"});
  LmPortContext* port = Open(u"LPT1:");
  const std::string first = "0123456789";
  // Three refusals, then the device takes 4 bytes: 3 s of retries.
  for (int i = 0; i < 3; ++i) {
    ctl::ScriptPortWrite(u"LPT1:", {.bytes = 0});
  }
  ctl::ScriptPortWrite(u"LPT1:", {.bytes = 4});
  const ULONGLONG before = ctl::SleptMilliseconds();
  DWORD written = 0;
  ASSERT_TRUE(LmWriteWithRetry(port, reinterpret_cast<const BYTE*>(first.data()), 10, &written,
                               false, false));
  EXPECT_EQ(written, 4u);
  // Each of the three refusals costs a sleep of one second. The partial write then ends the call,
  // and the 6 bytes not taken become the pending data.
  EXPECT_EQ(ctl::SleptMilliseconds() - before, 3000u);
  ASSERT_EQ(port->pending_length, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(port->pending_buffer), 6), "456789");
  // The next call sends the pending bytes first; one more byte moves and
  // the stall tick is set; the new data goes behind the rest.
  ctl::ScriptPortWrite(u"LPT1:", {.bytes = 1});
  // Of "456789" the device takes "4". The call returns FALSE, yet "AB" is not lost: it is queued
  // behind "56789", so the caller must not send it again.
  ASSERT_FALSE(
      LmWriteWithRetry(port, reinterpret_cast<const BYTE*>("AB"), 2, &written, true, false));
  EXPECT_EQ(port->stall_tick, GetTickCount());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(port->pending_buffer), port->pending_length),
            "56789AB");
  // A call without data just sends what is pending. No result is scripted any more, so the port
  // takes it all, and the bytes arrive once each and in order.
  ASSERT_TRUE(LmWriteWithRetry(port, nullptr, 0, &written, false, false));
  EXPECT_EQ(port->pending_length, 0u);
  EXPECT_EQ(ctl::PortBytes(u"LPT1:"), "0123456789AB");
  // Every exchange ran in the monitor's own document.
  EXPECT_EQ(port->state_flags & kLmOwnDocOpen, 0);
}

TEST_F(PortTest, WriteThatNeverMovesGivesUpAfterFiftyTries) {
  ctl::AddPort({.name = u"LPT1:"});
  LmPortContext* port = Open(u"LPT1:");
  // Exactly fifty failures are scripted; a further try would meet a port that accepts the data,
  // and the checks below would fail.
  for (int i = 0; i < 50; ++i) {
    ctl::ScriptPortWrite(u"LPT1:", {.error = ERROR_TIMEOUT});
  }
  const ULONGLONG before = ctl::SleptMilliseconds();
  DWORD written = 5;
  EXPECT_FALSE(
      LmWriteWithRetry(port, reinterpret_cast<const BYTE*>("data"), 4, &written, true, false));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(written, 0u);
  // Fifty tries have 49 pauses of one second between them. Giving up still leaves "data" in the
  // pending buffer.
  EXPECT_EQ(ctl::SleptMilliseconds() - before, 49000u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(port->pending_buffer), port->pending_length),
            "data");
  // Output that needs the own device is not sent to an unknown one.
  EXPECT_FALSE(
      LmWriteWithRetry(port, reinterpret_cast<const BYTE*>("x"), 1, &written, false, true));
}

TEST_F(PortTest, UsbWriteFailureIsNotRetried) {
  ctl::AddPort({.name = u"USB004"});
  LmPortContext* port = Open(u"USB004");
  ctl::ScriptPortWrite(u"USB004", {.error = ERROR_GEN_FAILURE});
  const ULONGLONG before = ctl::SleptMilliseconds();
  DWORD written = 0;
  EXPECT_FALSE(
      LmWriteWithRetry(port, reinterpret_cast<const BYTE*>("data"), 4, &written, false, false));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  // No sleep at all shows that the first failure ended the call, unlike on LPT1:, where a refusal
  // is followed by retries.
  EXPECT_EQ(ctl::SleptMilliseconds(), before);
  EXPECT_EQ(port->write_refused, 1);
  EXPECT_EQ(port->last_write_error, ERROR_GEN_FAILURE);
}

TEST_F(PortTest, ClosePortWaitsForQueuedJobsAtMostTwoMinutes) {
  ctl::AddPort({.name = u"LPT1:"});
  LmPortContext* port = Open(u"LPT1:");
  // Jobs that never finish.
  LmQueueJob(1, port);
  LmQueueJob(2, port);
  const DWORD began = GetTickCount();
  // The context is freed by this call, so the checks after it use the global state and the
  // recorded calls, not port.
  EXPECT_TRUE(table_->pfnClosePort(port));
  const DWORD waited = GetTickCount() - began;
  EXPECT_GE(waited, 120000u);
  EXPECT_LT(waited, 121000u);
  EXPECT_EQ(LmState().ports, nullptr);
  EXPECT_EQ(ctl::PortCalls(u"LPT1:").back(), "ClosePort");
}

// A worker that reads and writes the context until the port closes, as the
// polling and watcher threads do.
struct Worker {
  LmPortContext* port;
  // Atomic because the test thread polls it to learn that the worker has begun.
  std::atomic<int> rounds{0};
};

DWORD WINAPI WorkUntilClosed(LPVOID parameter) {
  auto* worker = static_cast<Worker*>(parameter);
  for (;;) {
    // The lock covers just the touch and is given up before the wait and the sleep, so the closing
    // thread can get it.
    LmEnterLock(worker->port);
    worker->port->device_free_bytes += 1;  // touches the context
    LmLeaveLock(worker->port);
    ++worker->rounds;
    // A timeout of 0 only looks at the event. Three workers poll the same one, so it has to stay
    // set after the first has seen it.
    if (WaitForSingleObject(worker->port->closing_event, 0) == WAIT_OBJECT_0) {
      // A late last touch after the signal: the context must still be there.
      LmEnterLock(worker->port);
      worker->port->device_free_bytes += 1;
      LmLeaveLock(worker->port);
      return 0;
    }
    Sleep(10);
  }
}

TEST_F(PortTest, ClosePortJoinsThePortsThreadsBeforeFreeing) {
  ctl::AddPort({.name = u"USB005"});
  LmPortContext* port = Open(u"USB005");
  // The workers live on this stack frame while their threads use them, which is sound only because
  // ClosePort joins the threads before it returns.
  Worker workers[3];
  for (Worker& worker : workers) {
    worker.port = port;
    ASSERT_TRUE(LmStartPortThread(port, WorkUntilClosed, &worker));
  }
  for (Worker& worker : workers) {
    // Closing waits until each worker has finished a round, so the join is tested on threads that
    // really run.
    while (worker.rounds.load() == 0) {
      std::this_thread::yield();
    }
  }
  // Under AddressSanitizer a touch after the free would stop the test here.
  EXPECT_TRUE(table_->pfnClosePort(port));
  EXPECT_EQ(LmState().ports, nullptr);
}

TEST_F(PortTest, UnwrappedJobPassesThroughAndEjectsTheLastPage) {
  ctl::PrinterSetup setup;
  setup.name = u"Office";
  setup.port = u"LPT1:";
  setup.driver_name = u"Vorn Color Laser M640xe PCL XL";
  ASSERT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
  ctl::AddPort({.name = u"LPT1:", .file = Root() / "lpt1.out"});
  LmPortContext* port = Open(u"LPT1:");
  WCHAR printer[] = u"Office";
  WCHAR doc_name[] = u"Report";
  DOC_INFO_1W doc{doc_name, nullptr, nullptr};
  ASSERT_TRUE(table_->pfnStartDocPort(port, printer, 41, 1, reinterpret_cast<LPBYTE>(&doc)));
  // The job's document is open on the port monitor with the job's identity.
  ctl::ScriptPortWrite(u"LPT1:", {.bytes = 2});
  std::string data = "%!PS\n";
  DWORD written = 0;
  ASSERT_TRUE(table_->pfnWritePort(port, reinterpret_cast<BYTE*>(data.data()), 5, &written));
  EXPECT_EQ(written, 2u);
  ASSERT_TRUE(table_->pfnWritePort(port, reinterpret_cast<BYTE*>(data.data() + 2), 3, &written));
  ASSERT_TRUE(table_->pfnEndDocPort(port));
  EXPECT_EQ(ctl::PortBytes(u"LPT1:"), "%!PS\n");
  auto calls = ctl::PortCalls(u"LPT1:");
  // The job's document carries the job's number 41, not the 4294967295 of the monitor's own.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartDocPort 41"), 1);
  auto ejects = ctl::JobControlCalls();
  // Ending the document reports the last page as ejected, once, for the job that was started.
  ASSERT_EQ(ejects.size(), 1u);
  EXPECT_EQ(ejects[0].job_id, 41u);
  EXPECT_EQ(ejects[0].command, static_cast<DWORD>(JOB_CONTROL_LAST_PAGE_EJECTED));
  EXPECT_EQ(port->state_flags & kLmJobActive, 0);

  // A job that wrote nothing still opens and closes its document.
  ASSERT_TRUE(table_->pfnStartDocPort(port, printer, 42, 1, reinterpret_cast<LPBYTE>(&doc)));
  ASSERT_TRUE(table_->pfnEndDocPort(port));
  calls = ctl::PortCalls(u"LPT1:");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartDocPort 42"), 1);
  // The list keeps the first job's entry, so two means the empty job was reported too.
  EXPECT_EQ(ctl::JobControlCalls().size(), 2u);
}

}  // namespace
