/*
 * Loads the monitor as a module and drives it through its function table, as the spooler would, to
 * show that a job arrives unchanged when the port takes writes short or refuses one. The other
 * tests call the linked code directly, between LmAttach and LmDetach, to bind the status manager's
 * module, read its values and receive its change events. The fixture is the bare PlatformTest, so
 * each test loads or attaches what it needs and undoes it in reverse order.
 */
#include "lm_fixture.h"
#include "lm_stwatch.h"
#include "printer_sim.h"

#include <cstring>

namespace {

using LoadTest = vorn::testing::PlatformTest;

// Takes one job from OpenPortEx to ClosePort with a simulated printer behind the port. Only
// `written` moves the job forward, so a wrong count would show up as lost or repeated bytes in
// what the printer received.
TEST_F(LoadTest, JobThroughTheLoadedMonitorReachesThePrinterWhole) {
  ctl::SetTickCount(5000);
  ctl::SetSleepSimulated(true);
  vorn::testing::PrinterSimulator printer;
  // The simulator has to exist first: the port takes its TCP port number and device ID from it.
  ctl::AddPort(
      {.name = u"IP_127.0.0.1", .tcp_port = printer.Port(), .device_id = printer.DeviceId()});
  ctl::LanguageMonitor monitor = ctl::LoadLanguageMonitor("jobmon", u"Tarvex Monitor");
  ASSERT_NE(monitor.table, nullptr);
  HANDLE port_monitor = nullptr;
  MONITOR2* below = ctl::PortMonitorTable(&port_monitor);
  WCHAR port_name[] = u"IP_127.0.0.1";
  WCHAR printer_name[] = u"Office";
  HANDLE port = nullptr;
  ASSERT_TRUE(monitor.table->pfnOpenPortEx(monitor.handle, port_monitor, port_name, printer_name,
                                           &port, below));

  WCHAR doc_name[] = u"Drawing";
  DOC_INFO_1W doc{doc_name, nullptr, nullptr};
  ASSERT_TRUE(
      monitor.table->pfnStartDocPort(port, printer_name, 12, 1, reinterpret_cast<LPBYTE>(&doc)));
  // The PJL start lets the monitor recognise the language; the bytes after it are arbitrary.
  std::string job = "\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;0\r\n";
  // Every run of 256 bytes with the same i >> 8 holds each byte value once, including zero, so
  // treating the data as text would be noticed. The shifted part changes the order from run to
  // run, which makes a lost or repeated block visible.
  for (int i = 0; i < 70000; ++i) {
    job.push_back(static_cast<char>((i * 31) ^ (i >> 8)));
  }
  // The port takes some writes short and refuses one; the spooler writes on
  // from where the last call stopped.
  ctl::ScriptPortWrite(port_name, {.bytes = 1000});
  ctl::ScriptPortWrite(port_name, {.bytes = 1});
  ctl::ScriptPortWrite(port_name, {.error = ERROR_TIMEOUT});
  ctl::ScriptPortWrite(port_name, {.bytes = 0});
  size_t sent = 0;
  int calls = 0;
  // The limit ends the loop should the count stay at zero. Taken whole, a little over 70000 bytes
  // need five calls of up to 16384, so 100 leaves ample room for the scripted short writes.
  while (sent < job.size() && calls < 100) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(job.size() - sent, 16384));
    // A fresh copy for each call, compared afterwards: the spooler's data must stay as it was,
    // even where the monitor has to change the job's bytes on their way.
    std::string spooler_buffer = job.substr(sent, chunk);
    DWORD written = 0;
    // The result is not checked, because a refused write may fail. `written` starts at zero in
    // each round, so such a call adds nothing and the same bytes are offered again.
    monitor.table->pfnWritePort(port, reinterpret_cast<BYTE*>(spooler_buffer.data()), chunk,
                                &written);
    EXPECT_EQ(spooler_buffer, job.substr(sent, chunk)) << "the spooler's buffer was written into";
    sent += written;
    ++calls;
  }
  ASSERT_EQ(sent, job.size());
  ASSERT_TRUE(monitor.table->pfnEndDocPort(port));
  EXPECT_EQ(printer.AwaitJob(0), job);

  // The device ID of the port comes through the monitor.
  BYTE id[256] = {};
  DWORD returned = 0;
  ASSERT_TRUE(monitor.table->pfnGetPrinterDataFromPort(port, IOCTL_PAR_QUERY_DEVICE_ID, nullptr,
                                                       nullptr, 0, reinterpret_cast<LPWSTR>(id),
                                                       sizeof id, &returned));
  // The answer starts with a two-byte length, so the text begins at the third byte and is two
  // bytes shorter than the returned size.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(id + 2), returned - 2), printer.DeviceId());

  // The port goes before the module, because the table's functions live in the module.
  ASSERT_TRUE(monitor.table->pfnClosePort(port));
  ctl::UnloadLanguageMonitor(monitor);
}

TEST_F(LoadTest, StatusManagerIsBoundByName) {
  // Puts the module where LmLoadStatusManager finds it; the binding below depends on this.
  ASSERT_FALSE(ctl::InstallModule("stwatch", u"C:\\Windows\\System32", u"stwatch.DLL").empty());
  LmAttach(nullptr);
  LmStatusManager manager{};
  ASSERT_TRUE(LmLoadStatusManager(&manager));
  using SetValue = void (*)(LPCWSTR, LPCSTR, const BYTE*, DWORD);
  using Calls = DWORD (*)(char*, DWORD);
  auto set_value = reinterpret_cast<SetValue>(
      reinterpret_cast<void*>(GetProcAddress(manager.module, "stwatch_SetValue")));
  auto calls = reinterpret_cast<Calls>(
      reinterpret_cast<void*>(GetProcAddress(manager.module, "stwatch_Calls")));
  auto reset = reinterpret_cast<void (*)()>(
      reinterpret_cast<void*>(GetProcAddress(manager.module, "stwatch_Reset")));
  ASSERT_NE(set_value, nullptr);
  reset();

  HANDLE handle = nullptr;
  ASSERT_TRUE(LmOpenManager(&manager, u"Office", &handle));
  // "Port": a count, then slots of 128 wide characters.
  auto port_value = [](std::initializer_list<const char16_t*> ports) {
    // 516 bytes are the 4-byte count and two slots of 256 bytes; the second slot starts at byte
    // 260. Filling with zeros first also terminates the names.
    std::string value(516, '\0');
    DWORD count = static_cast<DWORD>(ports.size());
    std::memcpy(value.data(), &count, 4);
    size_t slot = 0;
    for (const char16_t* port : ports) {
      std::memcpy(value.data() + 4 + slot * 256, port, std::u16string(port).size() * 2);
      ++slot;
    }
    return value;
  };
  struct Row {
    const char* name;
    std::string value;
    BOOL serves;
  } rows[] = {
      {"this port", port_value({u"USB001"}), TRUE},
      {"no port", port_value({}), FALSE},
      {"another port", port_value({u"USB002"}), FALSE},
      {"two ports", port_value({u"USB001", u"LPT1:"}), FALSE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    set_value(u"Office", "Port", reinterpret_cast<const BYTE*>(row.value.data()), 516);
    // The manager serves the port only if it names this port and no other: the last row has USB001
    // in its first slot and is still refused.
    EXPECT_EQ(LmManagerServesPort(&manager, handle, u"USB001"), row.serves);
  }

  // Values whose size is asked first.
  const char refresh[] = "PrinterStatus;TonerRemain";
  // The size includes the terminator, 26 bytes here, so the value read back can be used as a
  // string.
  set_value(u"Office", "RefreshStatus", reinterpret_cast<const BYTE*>(refresh), sizeof refresh);
  DWORD size = 0;
  BYTE* value = LmReadManagerValue(&manager, handle, "RefreshStatus", &size);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(size, sizeof refresh);
  EXPECT_STREQ(reinterpret_cast<char*>(value), refresh);
  // The buffer belongs to the caller. The value read next was never set and gives null instead of
  // an empty buffer.
  LmFree(value);
  EXPECT_EQ(LmReadManagerValue(&manager, handle, "JobStatus", &size), nullptr);

  // A registered value's change signals its event.
  HANDLE events[4];
  for (HANDLE& event : events) {
    // Auto-reset and not signalled, so only a change made after the registration can end the wait
    // below.
    event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  }
  DWORD cookie = 0;
  // One call registers four value names; each name signals the event at its own index.
  ASSERT_EQ(manager.SetNotificationEventExA(handle, 4, kLmStwatchNotifications, events, &cookie),
            0);
  const DWORD ended = 1;
  set_value(u"Office", "TerminateManager", reinterpret_cast<const BYTE*>(&ended), 4);
  // "TerminateManager" is the third name. The wait reports the lowest signalled index, so 2 also
  // shows that the first two events stayed quiet. A timeout of zero requires the signal to be
  // there already.
  EXPECT_EQ(WaitForMultipleObjects(4, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  // The registration is ended while the handle is still open, and the events are closed only when
  // nothing can signal them.
  EXPECT_EQ(manager.KillNotificationEvent(handle, cookie), 0);
  EXPECT_EQ(manager.CloseManager(handle), 0);
  for (HANDLE event : events) {
    CloseHandle(event);
  }
  // The first call only asks for the length, the second fills the text. Just its first line is
  // compared: the printer name and access the manager was opened with.
  std::string log(calls(nullptr, 0) + 1, '\0');
  calls(log.data(), static_cast<DWORD>(log.size()));
  EXPECT_EQ(log.substr(0, log.find('\n')), "OpenManagerExW Office \\\\.\\tarvex 1");
  LmUnloadStatusManager(&manager);
  LmDetach();
}

// Nothing is installed here, so the load fails, and the structure must not keep a module handle
// that a caller could take for a bound manager.
TEST_F(LoadTest, MissingStatusManagerLeavesNothingBound) {
  LmAttach(nullptr);
  LmStatusManager manager{};
  EXPECT_FALSE(LmLoadStatusManager(&manager));
  EXPECT_EQ(manager.module, nullptr);
  LmDetach();
}

}  // namespace
