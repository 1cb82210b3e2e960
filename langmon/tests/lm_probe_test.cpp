// The device probe end to end: printer states set in the simulator, read by
// the monitor through the port monitor (a USB port) or over SNMP (a network
// port; the simulator's agent, and Debian's snmpd), compared item by item.
#include "lm_devid.h"
#include "lm_fixture.h"
#include "lm_poll.h"
#include "lm_probe.h"
#include "printer_sim.h"

#include <snmp/lm_snmp.h>
#include <snmpd_agent.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::testing::PrinterSimulator;
using vorn::testing::PrinterStatusBlock;
using Bytes = std::vector<BYTE>;

// The simulator's agent and snmpd both serve the device ID at this OID. It is joined from string
// literals, so the macro has to stay one.
constexpr char kDeviceIdOid[] = LM_SNMP_MAKER_MIB ".8.64.4.2.1.7.2.28110202";

// The three DWORDs of PrinterStatus as raw bytes in the machine's own order, which is how the
// items store them.
Bytes Words(DWORD a, DWORD b, DWORD c) {
  Bytes out(12);
  const DWORD w[3] = {a, b, c};
  std::memcpy(out.data(), w, 12);
  return out;
}
Bytes Dword(DWORD v) {
  Bytes out(4);
  std::memcpy(out.data(), &v, 4);
  return out;
}
// The layout of the list items: a DWORD count, then the rows without gaps. The count is not taken
// from rows, so the caller has to keep the two equal.
Bytes Counted(DWORD count, const std::vector<Bytes>& rows) {
  Bytes out = Dword(count);
  for (const Bytes& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}
// A PrinterBinConfig row {id, type, paper, level, media, 0}.
Bytes Bin(WORD id, WORD type, WORD paper, BYTE level, BYTE media) {
  // Twelve zero bytes to begin with, so the last four, which no parameter fills, compare as 0.
  Bytes out(12, 0);
  std::memcpy(out.data(), &id, 2);
  std::memcpy(out.data() + 2, &type, 2);
  std::memcpy(out.data() + 4, &paper, 2);
  out[6] = level;
  out[7] = media;
  return out;
}
// A PrinterOptConfig row.
Bytes Option(WORD id, WORD value, DWORD flag) {
  Bytes out(8);
  std::memcpy(out.data(), &id, 2);
  std::memcpy(out.data() + 2, &value, 2);
  std::memcpy(out.data() + 4, &flag, 4);
  return out;
}

// An expected item. Expect compares no more bytes than value holds, so a short value checks just
// the beginning of a longer item.
struct Item {
  const char* name;
  Bytes value;
};

struct State {
  const char* name;
  bool answers;  // false: the printer gives no device ID
  PrinterStatusBlock block;
  std::vector<Item> want;
};

// Starts from a default block, the one the ready state uses, so a case changes only what it is
// about. The parameter is a plain function pointer, so the lambdas cannot capture anything.
PrinterStatusBlock With(void (*change)(PrinterStatusBlock&)) {
  PrinterStatusBlock b;
  change(b);
  return b;
}

const Bytes kReadyBins = Counted(2, {Bin(2001, 2001, 0xFFFF, 0xFE, 15), Bin(1, 1, 9, 0xFE, 2)});

// The states run one after another on the same port, so each also shows that the one before has
// left nothing behind: after "toner empty" with 0x2000, "door open" must read 0x8000 alone. A
// state that does not answer has to list PrinterStatus first, because RunStates replaces want[0]
// on a network port.
std::vector<State> States() {
  using B = PrinterStatusBlock;
  return {
      {"ready", true, B{},
       {{"PrinterStatus", Words(0, 0, 0x1)},
        {"IconState", Dword(0)},
        {"ErrCoverOpen", Dword(0)},
        {"TonerRemain", {100, 100, 100, 100}},
        {"CRURemain", {100, 100, 100, 0}},
        {"ErrSupplies", {0, 0, 0, 0}},
        {"ErrPeriodicChange", {0, 0, 0, 0}},
        {"PrinterMemory", Dword(512 * 1024)},
        {"PrinterBinConfig", kReadyBins},
        {"PrinterOptConfig", Dword(0)}}},
      {"paper out in tray 2", true, With([](B& b) {
         b.status_code = 0x0D03;
         // Filling slot 2 adds a third row with id 2. Its second argument is 2 where the trays
         // with paper have 3, and that turns into level 0 instead of 0xFE.
         b.bins[2] = B::BinWord(2, 2, 1, 6);
       }),
       {{"PrinterStatus", Words(0, 0, 0x4000000)},
        {"IconState", Dword(1)},
        {"PrinterBinConfig", Counted(3, {Bin(2001, 2001, 0xFFFF, 0xFE, 15), Bin(1, 1, 9, 0xFE, 2),
                                         Bin(2, 1, 1, 0, 0)})}}},
      {"toner low", true, With([](B& b) { b.toners[0] = 0x0A07; }),
       {{"PrinterStatus", Words(0, 0, 0x3)},
        {"IconState", Dword(2)},
        {"TonerRemain", {10, 100, 100, 100}},
        {"ErrSupplies", {3, 0, 0, 0}}}},
      {"toner empty", true, With([](B& b) { b.toners[2] = 0x0000; }),
       {{"PrinterStatus", Words(0, 0, 0x2000)},
        {"IconState", Dword(1)},
        {"TonerRemain", {100, 100, 0xFF, 100}},
        {"ErrSupplies", {0, 0, 1, 0}}}},
      {"door open", true, With([](B& b) { b.cover = 0; }),
       {{"PrinterStatus", Words(0, 0, 0x8000)}, {"IconState", Dword(1)}, {"ErrCoverOpen", Dword(1)}}},
      {"paper jam", true, With([](B& b) { b.jams = 0x2; }),
       {{"PrinterStatus", Words(0, 0, 0x10000)}, {"ErrPaperJam", Dword(2)}}},
      {"busy printing", true, With([](B& b) { b.status_code = 0x0F00; }),
       {{"PrinterStatus", Words(0, 0, 0x9)}, {"IconState", Dword(0)}}},
      {"finisher, duplex unit and disk installed", true, With([](B& b) { b.options = 0x7; }),
       {{"PrinterOptConfig",
         Counted(3, {Option(1, 1, 0), Option(7001, 7001, 1), Option(3001, 3001, 1)})}}},
      {"trays of every size", true, With([](B& b) {
         // Slot n becomes the row with id n, except slot 0, which is reported as 2001. In slot 4,
         // BinWord(3, 2, 3, 9) comes out as Bin(4, 3, 5, 0, 6): 3 gives type 3, 2 gives level 0, 3
         // gives media 6 and 9 gives paper 5.
         b.bins = {B::BinWord(1, 3, 0, 0), B::BinWord(2, 3, 1, 2), B::BinWord(3, 3, 1, 6),
                   B::BinWord(2, 3, 1, 1), B::BinWord(3, 2, 3, 9)};
       }),
       {{"PrinterBinConfig",
         Counted(5, {Bin(2001, 2001, 0xFFFF, 0xFE, 15), Bin(1, 1, 9, 0xFE, 0), Bin(2, 3, 1, 0xFE, 0),
                     Bin(3, 1, 8, 0xFE, 0), Bin(4, 3, 5, 0, 6)})}}},
      {"offline", false, B{},
       {{"PrinterStatus", Words(0, 0x100, 0)},
        {"IconState", Dword(0xFFFFFFFF)},
        {"ErrCoverOpen", Dword(0xFFFFFFFF)},
        {"TonerRemain", Dword(0xFFFFFFFF)}}},
  };
}

std::string Hex(const BYTE* data, size_t n) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    // Two digits and the terminating NUL fit in the 4 bytes of b.
    std::snprintf(b, sizeof b, "%02x", data[i]);
    out += b;
  }
  return out;
}

class ProbeTest : public vorn::testing::MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    printer_ = std::make_unique<PrinterSimulator>();
    printer_->SetDeviceId("MFG:Vorn;CMD:PJL,PCLXL,POSTSCRIPT;MDL:Color Laser M640xe;");
  }
  // The monitor goes down first, while the simulator its ports talk to still exists. The SNMP
  // settings are global and would otherwise carry this test's agent port into the next one.
  void TearDown() override {
    MonitorTest::TearDown();
    printer_.reset();
    LmSnmpSetSettings(nullptr);
  }
  void Expect(LmPortContext* port, const std::vector<Item>& want) {
    for (const Item& item : want) {
      LmStatusItem* row = LmLookupStatusItem(item.name, port->status_items, port);
      ASSERT_NE(nullptr, row) << item.name;
      ASSERT_NE(nullptr, row->data) << item.name;
      const DWORD size = LmStatusItemSize(row);
      // The item's own size caps the comparison, so no byte past its data is read. If the item is
      // shorter than the expected value, the hex strings differ in length and the check fails.
      EXPECT_EQ(Hex(item.value.data(), item.value.size()),
                Hex(row->data, std::min<size_t>(size, item.value.size())))
          << item.name;
    }
  }
  void RunStates(LmPortContext* port, bool network) {
    for (const State& state : States()) {
      SCOPED_TRACE(state.name);
      printer_->SetStatus(state.block);
      // A silent printer is set up for both routes at once: no status and an empty device ID for
      // the USB port, no SNMP answers for the network port.
      if (!state.answers) printer_->ClearStatus();
      printer_->SetDeviceId(state.answers ? "MFG:Vorn;MDL:Color Laser M640xe;" : "");
      printer_->SetSnmpSilent(!state.answers);
      EXPECT_EQ(state.answers ? TRUE : FALSE, LmProbeDevice(port));
      // The own-model flag has to follow every state, being set by a probe that was answered and
      // cleared by one that was not.
      EXPECT_EQ(state.answers, LmHasFlags(port, kLmOwnModelDevice));
      std::vector<Item> want = state.want;
      // A network printer that does not answer has no status words at all.
      if (network && !state.answers) want[0].value = Words(0, 0, 0);
      Expect(port, want);
      if (!network && state.answers) {
        // The device values the "LM_" queries answer.
        EXPECT_EQ(512u, LmReadValueCache().memory_mb);
      }
    }
  }
  // A network port to the simulator, whose agent hands out its device ID.
  LmPortContext* OpenNetworkPort() {
    ctl::AddPort({.name = u"IP_127.0.0.1", .tcp_port = printer_->Port()});
    printer_->SnmpDeviceIdAt(kDeviceIdOid);
    // Only the agent's port departs from the defaults. The settings are in place before the port
    // is opened, so no request goes to the usual SNMP port.
    LmSnmpSettings settings = LmSnmpDefaultSettings();
    settings.agent_port = printer_->SnmpPort();
    LmSnmpSetSettings(&settings);
    return Open(u"IP_127.0.0.1");
  }
  std::unique_ptr<PrinterSimulator> printer_;
};

TEST_F(ProbeTest, PrinterStatesReadFromTheDeviceIdOfAUsbPort) {
  PrinterSimulator* printer = printer_.get();
  // The source is asked at the time of each query, so a later SetStatus or SetDeviceId reaches the
  // monitor without opening the port again. The lambda holds a plain pointer, which is why the
  // simulator has to outlive the port.
  ctl::AddPort({.name = u"USB001",
                .tcp_port = printer->Port(),
                .monitor_name = u"USB Monitor",
                .device_id_source = [printer] { return printer->DeviceId(); }});
  LmPortContext* port = Open(u"USB001");
  ASSERT_NE(port, nullptr);
  // The kind is asserted first, since with another one the states would not be read by the route
  // this test is about.
  ASSERT_EQ(0x7u, port->port_kind);
  RunStates(port, false);
}

TEST_F(ProbeTest, PrinterStatesReadOverSnmpOnANetworkPort) {
  LmPortContext* port = OpenNetworkPort();
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(0x105u, port->port_kind);
  RunStates(port, true);
}

// A poll cycle probes the printer unless writes stalled less than 20
// seconds ago; once that is past, the stall is forgotten.
TEST_F(ProbeTest, APollCycleLeavesAStalledPrinterAloneForTwentySeconds) {
  LmPortContext* port = OpenNetworkPort();
  ASSERT_NE(port, nullptr);
  struct Case {
    const char* name;
    DWORD stalled_ago;  // 0: no stall remembered
    bool probed;
  };
  for (const Case& c : {Case{"no stall", 0, true}, Case{"a stall 10 s ago", 10000, false},
                        Case{"a stall just under 20 s ago", 19999, false},
                        Case{"a stall 20 s ago", 20000, true}}) {
    SCOPED_TRACE(c.name);
    // The case's 0 is translated to 0xFFFFFFFF, the context's mark for no stall; other cases are
    // set back from the current tick count.
    port->stall_tick = c.stalled_ago == 0 ? 0xFFFFFFFF : GetTickCount() - c.stalled_ago;
    const DWORD stall_tick = port->stall_tick;
    // The agent's request count is the evidence: if it does not grow during the poll, the printer
    // was left alone.
    const size_t before = printer_->SnmpRequests();
    LmPollOnce(port);
    EXPECT_EQ(c.probed, printer_->SnmpRequests() > before);
    EXPECT_EQ(c.probed, LmHasFlags(port, kLmOwnModelDevice)) << "the device ID was read";
    // A skipped poll must keep the tick as it was. Renewing it would push the end of the twenty
    // seconds further away with every cycle.
    EXPECT_EQ(c.probed ? 0xFFFFFFFFu : stall_tick, port->stall_tick);
    // Cleared so that the flag found in the next round can come only from that round's probe.
    LmClearFlags(port, kLmOwnModelDevice);
  }
}

TEST_F(ProbeTest, ANetworkPrinterServedBySnmpd) {
  PrinterStatusBlock low;
  // The high byte, 0x0A, is the 10 expected in the second place of TonerRemain; the other toners
  // keep their 100.
  low.toners[1] = 0x0A07;
  const std::string id = "MFG:Vorn;MDL:Color Laser M640xe;STS:" + low.Field() + ";";
  // The override line makes snmpd answer this OID with the given string. The ID stands inside
  // quotes there, so it must not contain any itself.
  vorn::testing::Snmpd agent(Root() / "snmpd", std::string("override ") + kDeviceIdOid +
                                                   " octet_str \"" + id + "\"\n");
  ASSERT_TRUE(agent.Ready()) << agent.Log();
  ctl::AddPort({.name = u"IP_127.0.0.1", .tcp_port = printer_->Port()});
  LmSnmpSettings settings = LmSnmpDefaultSettings();
  settings.agent_port = agent.Port();
  settings.default_community[0] = 0;
  std::strcpy(settings.default_community, "public");
  LmSnmpSetSettings(&settings);
  LmPortContext* port = Open(u"IP_127.0.0.1");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(TRUE, LmProbeDevice(port));
  // The 0 after "Vorn" is part of the comparison, so a longer name with the same beginning would
  // not pass.
  Expect(port, {{"PrinterStatus", Words(0, 0, 0x3)},
                {"TonerRemain", {100, 10, 100, 100}},
                {"PrinterManufacturer", {'V', 'o', 'r', 'n', 0}}});
}

TEST_F(ProbeTest, AnotherModelIsNeutralAndAnIncompleteIdChangesNothing) {
  PrinterSimulator* printer = printer_.get();
  ctl::AddPort({.name = u"USB002",
                .tcp_port = printer->Port(),
                .monitor_name = u"USB Monitor",
                .device_id_source = [printer] { return printer->DeviceId(); }});
  LmPortContext* port = Open(u"USB002");
  ASSERT_NE(port, nullptr);
  printer->SetStatus(PrinterStatusBlock{});
  // Sets the starting point: the own model is recognised and ready, so the next probe has a state
  // it could wrongly change.
  ASSERT_EQ(TRUE, LmProbeDevice(port));
  // Cut before its last ';': ignored, the state stays.
  printer->ClearStatus();
  printer->SetDeviceId("MFG:Vorn;MDL:Color Laser M640xe");
  EXPECT_EQ(FALSE, LmProbeDevice(port));
  EXPECT_TRUE(LmHasFlags(port, kLmOwnModelDevice));
  Expect(port, {{"PrinterStatus", Words(0, 0, 0x1)}});
  // Valid with trailing spaces, but another model.
  printer->SetDeviceId("MFG:Acme;MODEL:Laser 9;" + std::string(10, ' '));
  // FALSE is returned both for an ID that is ignored and for another maker's printer. The flag
  // tells them apart: it survived the incomplete ID above and is cleared here.
  EXPECT_EQ(FALSE, LmProbeDevice(port));
  EXPECT_FALSE(LmHasFlags(port, kLmOwnModelDevice));
  // The middle word is 512, or 0x200, where a USB printer that does not answer gives 0x100. The
  // model is compared by its first five letters.
  Expect(port, {{"PrinterStatus", Words(0, 512, 0)}, {"PrinterModel", {'L', 'a', 's', 'e', 'r'}}});
  // Too many trailing spaces: ignored.
  printer->SetDeviceId("MFG:Vorn;MDL:Color Laser M640xe;" + std::string(300, ' '));
  EXPECT_EQ(FALSE, LmProbeDevice(port));
  // The ID names the own model again, but being ignored it cannot bring the flag back, so the
  // outcome of the previous probe stands.
  EXPECT_FALSE(LmHasFlags(port, kLmOwnModelDevice));
}

}  // namespace

namespace {

// The back channel of a USB port to the simulator: what the monitor asks
// in its own document, read back reply by reply.
class BackChannelTest : public ProbeTest {
 protected:
  LmPortContext* OpenUsb() {
    PrinterSimulator* printer = printer_.get();
    ctl::AddPort({.name = u"USB003",
                  .tcp_port = printer->Port(),
                  .monitor_name = u"USB Monitor",
                  .device_id_source = [printer] { return printer->DeviceId(); }});
    return Open(u"USB003");
  }
  void Write(LmPortContext* port, const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(LmWriteWithRetry(port, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size()), &written, false, false));
    // The whole text has to be taken in one call; a rest left pending would only go out with a
    // later write.
    ASSERT_EQ(bytes.size(), written);
  }
  // Reads until `done` holds (each read may end inside a reply).
  template <typename Done>
  bool ReadUntil(LmPortContext* port, Done done) {
    // done is tried before each read, so nothing is read once it holds, and 200 rounds keep a
    // reply that never comes from hanging the test.
    for (int round = 0; round < 200 && !done(); ++round) {
      EXPECT_TRUE(LmReadBackChannel(port, false));
    }
    return done();
  }
  DWORD Number(LmPortContext* port, const char* name) {
    LmStatusItem* row = LmLookupStatusItem(name, port->status_items, port);
    // An item without data reads as 0, so a caller has to wait for a value other than 0.
    DWORD v = 0;
    if (row != nullptr && row->data != nullptr) std::memcpy(&v, row->data, 4);
    return v;
  }
};

TEST_F(BackChannelTest, RepliesSplitAcrossReadsAndUnaskedOnesBetweenJobData) {
  LmPortContext* port = OpenUsb();
  ASSERT_NE(port, nullptr);
  printer_->SetPageCount(4242);
  ASSERT_TRUE(LmOpenOwnDocument(port));
  // One write both turns on the unasked device reports and asks for the page count, so replies of
  // two kinds share the channel.
  Write(port, "\x1B%-12345X@PJL USTATUS DEVICE=ON\r\n@PJL INFO PAGECOUNT\r\n");
  EXPECT_TRUE(ReadUntil(port, [&] { return Number(port, "PageCount") == 4242; }));
  // Job data, and the printer's state changing while it comes.
  Write(port, std::string(3000, 'x') + "\n");
  // Changed between two pieces of job data, so the report arrives without a question having been
  // sent for it.
  printer_->SetDisplay("Warming up", 10002);
  Write(port, std::string(3000, 'y') + "\n");
  auto display = [&] {
    LmStatusItem* row = LmLookupStatusItem("PrinterDisplay", port->status_items, port);
    // The first 4 bytes are the DWORD ahead of the text; 20 bytes are the ten UTF-16 characters of
    // "Warming up".
    return row->data != nullptr && std::memcmp(row->data + 4, u"Warming up", 20) == 0;
  };
  EXPECT_TRUE(ReadUntil(port, display));
  // A reply longer than one read: its last variable still counts.
  for (int i = 0; i < 150; ++i) printer_->SetVariable("COPIES" + std::to_string(i), "1");
  printer_->SetVariable("PAPERTYPE3", "HEAVY");
  Write(port, "@PJL INFO VARIABLES\r\n");
  // 18 is the value HEAVY is stored as, so it shows that the value was parsed and not merely that
  // something arrived.
  EXPECT_TRUE(ReadUntil(port, [&] { return Number(port, "OppPaperType3") == 18; }));
  LmCloseOwnDocument(port);
}

TEST_F(BackChannelTest, ALineOfMegabytesIsReadInBoundedStepsAndDropped) {
  LmPortContext* port = OpenUsb();
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(LmOpenOwnDocument(port));
  Write(port, "@PJL ECHO hello\r\n");
  // It begins with "@" as a reply does, but no line end follows in 2 MiB, so the text cannot be
  // settled as a line and must not pile up either.
  printer_->Say("@" + std::string(2 * 1024 * 1024, 'A'));
  // The form feed ends the overlong line, and the page count right behind it has to be read as a
  // reply of its own.
  printer_->Say("\f@PJL INFO PAGECOUNT\r\nPAGECOUNT=77\r\n\f");
  EXPECT_TRUE(ReadUntil(port, [&] {
    // Checked before every read, so the limit holds all along and not just at the end. The 200
    // rounds of ReadUntil have to cover the 2 MiB, which takes a little over 10 KiB a call on
    // average.
    EXPECT_LE(port->carried_length, kLmCarriedReplyMax);
    return Number(port, "PageCount") == 77;
  }));
  LmCloseOwnDocument(port);
}

}  // namespace
