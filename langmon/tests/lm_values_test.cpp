// GetPrinterDataFromPort's value names on a USB port to the printer
// simulator: the commands, the device values and their sizes, the two
// device queries, and the return convention (always FALSE, the outcome in
// the last error).
#include "lm_devid.h"
#include "lm_fixture.h"
#include "lm_jobwrap.h"
#include "lm_probe.h"
#include "lm_values.h"
#include "printer_sim.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::testing::PrinterSimulator;
using vorn::testing::PrinterStatusBlock;

struct Reply {
  BOOL result;
  DWORD error;
  DWORD needed;
  std::vector<BYTE> out;
};

class ValuesTest : public vorn::testing::MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    LmClearValueCache();
    printer_ = std::make_unique<PrinterSimulator>();
    printer_->SetDeviceId("MFG:Vorn;MDL:Color Laser M640xe;");
    printer_->SetStatus(PrinterStatusBlock{});
    PrinterSimulator* printer = printer_.get();
    ctl::AddPort({.name = u"USB004",
                  .tcp_port = printer->Port(),
                  .monitor_name = u"USB Monitor",
                  .device_id_source = [printer] { return printer->DeviceId(); }});
    port_ = Open(u"USB004");
    ASSERT_NE(port_, nullptr);
  }
  void TearDown() override {
    MonitorTest::TearDown();
    printer_.reset();
  }
  // One value-name call with an output buffer of `size` bytes (none for 0).
  Reply Ask(const std::u16string& name, DWORD size) {
    Reply r{};
    r.out.assign(size, 0xAB);
    std::u16string value = name;
    r.needed = 0xDEAD;
    SetLastError(0);
    r.result = table_->pfnGetPrinterDataFromPort(port_, 0, value.data(), nullptr, 0,
                                                 size == 0 ? nullptr : reinterpret_cast<LPWSTR>(r.out.data()),
                                                 size, &r.needed);
    r.error = GetLastError();
    return r;
  }
  static DWORD Dword(const Reply& r) {
    DWORD v = 0;
    std::memcpy(&v, r.out.data(), 4);
    return v;
  }
  std::unique_ptr<PrinterSimulator> printer_;
  LmPortContext* port_ = nullptr;
};

TEST_F(ValuesTest, CommandsAnswerByTheirRules) {
  Reply r = Ask(u"IsWakeup", 0);
  EXPECT_EQ(FALSE, r.result);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), r.error);
  EXPECT_EQ(4u, r.needed);
  r = Ask(u"IsWakeup", 4);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), r.error);
  EXPECT_EQ(330u, Dword(r));

  struct Step {
    const char16_t* name;
    LONG answer;
  };
  // Wake Up holds until Stop Polling; each only once. The test holds the
  // port's I/O mutex meanwhile, so that the polling thread "Wake Up"
  // starts cannot run its cycle (and end for want of bound printers).
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(port_->io_mutex, 0));
  for (const Step& step : {Step{u"Wake Up", 0}, Step{u"Wake Up", -19}, Step{u"Stop Polling", 0},
                           Step{u"Stop Polling", -19}}) {
    r = Ask(step.name, 4);
    EXPECT_EQ(static_cast<DWORD>(step.answer), Dword(r)) << std::string(step.name, step.name + 4);
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), r.error);
  }
  EXPECT_TRUE(LmHasFlags(port_, kLmPollRunning));
  ReleaseMutex(port_->io_mutex);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(port_->poll_ended_event, 60000));
  EXPECT_EQ(0u, Dword(Ask(u"Suspend", 4)));
  // During a job: Suspend does not apply, Refresh: is busy.
  LmSetFlags(port_, kLmJobActive);
  EXPECT_EQ(static_cast<DWORD>(-19), Dword(Ask(u"Suspend", 4)));
  EXPECT_EQ(static_cast<DWORD>(-38), Dword(Ask(u"Refresh:Office", 4)));
  LmClearFlags(port_, kLmJobActive);
  // Unknown names: nothing written.
  r = Ask(u"NoSuchCommand", 4);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), r.error);
  EXPECT_EQ(0xABABABABu, Dword(r));
}

TEST_F(ValuesTest, DeviceValuesComeFromTheLastStatusBlock) {
  PrinterStatusBlock all;
  all.bins = {0x7000, 0xB102, 0xB102, 0xF106, 0xB101};
  all.options = 0x4003;  // duplex, disk, RAM disk
  printer_->SetStatus(all);
  Reply r = Ask(u"LM_InputTray", 0);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), r.error);
  EXPECT_EQ(164u, r.needed);
  r = Ask(u"LM_InputTray", 164);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), r.error);
  EXPECT_EQ(164u, r.needed);
  EXPECT_EQ(5u, Dword(r));
  struct Flag {
    const char16_t* name;
    WORD want;
  };
  for (const Flag& f : {Flag{u"LM_HardDisk", 1}, Flag{u"LM_RamDisk", 1}, Flag{u"LM_DuplexModule", 1}}) {
    r = Ask(f.name, 2);
    WORD v = 0;
    std::memcpy(&v, r.out.data(), 2);
    EXPECT_EQ(f.want, v);
    EXPECT_EQ(2u, r.needed);
  }
  EXPECT_EQ(512u, Dword(Ask(u"LM_MemorySizeInMByte", 4)));
  r = Ask(u"LM_SysName", 32);
  EXPECT_STREQ("Color Laser M640xe", reinterpret_cast<char*>(r.out.data()));
  // A name that begins like a value but is none: nothing written.
  r = Ask(u"LM_HardDiskX", 4);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), r.error);
  EXPECT_EQ(0xABABABABu, Dword(r));

  // Three bins a second later: the cache is stale and read again.
  PrinterStatusBlock three;
  three.bins = {0x7000, 0xB102, 0xB102, 0, 0};
  printer_->SetStatus(three);
  ctl::AdvanceClock(1000);
  EXPECT_EQ(100u, Ask(u"LM_InputTray", 0).needed);

  // A printer that does not answer: -1 in the first four bytes.
  printer_->ClearStatus();
  printer_->SetDeviceId("");
  ctl::AdvanceClock(1000);
  r = Ask(u"LM_SysName", 32);
  EXPECT_EQ(0xFFFFFFFFu, Dword(r));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), r.error);
}

TEST_F(ValuesTest, TheServiceTagAndTheDisplayLanguageAreAskedOfThePrinter) {
  printer_->SetServiceTag("ABC1234");
  printer_->SetLanguage("GERMAN");
  Reply r = Ask(u"LM_ServiceTag", 16);
  EXPECT_STREQ("ABC1234", reinterpret_cast<char*>(r.out.data()));
  EXPECT_EQ(0u, Dword(Ask(u"LM_ServiceTagStatus", 4)));
  r = Ask(u"LM_DisplayLang", 4);
  WORD code = 0;
  std::memcpy(&code, r.out.data(), 2);
  EXPECT_EQ(3, code);
  EXPECT_EQ(0u, Dword(Ask(u"LM_DisplayLangStatus", 4)));

  // With a job queued the printer is not asked: zero bytes, status 1906.
  ASSERT_TRUE(LmQueueJob(7, port_));
  r = Ask(u"LM_ServiceTag", 16);
  EXPECT_EQ(std::vector<BYTE>(16, 0), r.out);
  EXPECT_EQ(1906u, Dword(Ask(u"LM_ServiceTagStatus", 4)));
  LmEmptyJobQueue(port_);
  // A printer that does not answer: 1167.
  printer_->ClearStatus();
  printer_->SetDeviceId("");
  Ask(u"LM_DisplayLang", 4);
  EXPECT_EQ(1167u, Dword(Ask(u"LM_DisplayLangStatus", 4)));
}

}  // namespace
