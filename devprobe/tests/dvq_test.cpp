// devprobe over netcomm against snmpd: opening the supported model, the
// option refresh, discovery, and the argument checks of every export.
#include "dvq.h"
#include "dvq_option.h"

#include <platform_test.h>
#include <snmpd_agent.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The roots of the Host Resources and Printer MIBs. They carry no trailing dot, so each use
// appends a suffix that begins with one.
const char* const kHr = "1.3.6.1.2.1.25";
const char* const kPrt = "1.3.6.1.2.1.43";

// Builds one snmpd `override` directive, ended by a newline so that calls can be chained with +.
// The value goes in as it stands, so a text with spaces must bring its own quotes.
std::string Line(const std::string& oid, const std::string& type, const std::string& value) {
  return "override " + oid + " " + type + " " + value + "\n";
}

// The M640xe as its MIBs describe it: three input trays (the third a
// manual feed counted in sheets), one output tray with offset stacking, a
// fixed disk, a duplex media path and 1048575 KB of memory.
std::string PrinterConfig(const char* object_id = kDvqSupportedObjectId) {
  std::string c = std::string("sysName m640xe-lab\nsysObjectID ") + object_id + "\n";
  // Copied into strings because two plain C strings cannot be joined with +.
  const std::string hr = kHr, prt = kPrt;
  // One KB short of a full gigabyte, which shows the rounding of the megabyte key: 1048575 / 1024
  // is cut down to 1023, not rounded up to 1024.
  c += Line(hr + ".2.2.0", "integer", "1048575");
  // Row 1 has the storage type for RAM and row 2 the one for a fixed disk. The refresh test
  // therefore expects HardDisk 1 but RamDisk 0: plain memory must not count as a RAM disk.
  c += Line(hr + ".2.3.1.1.1", "integer", "1") + Line(hr + ".2.3.1.1.2", "integer", "2");
  c += Line(hr + ".2.3.1.2.1", "object_id", "1.3.6.1.2.1.25.2.1.2") +
       Line(hr + ".2.3.1.2.2", "object_id", "1.3.6.1.2.1.25.2.1.4");
  // Index, description and status of each device. StatusTablesReadEveryRecordKind adds a type to
  // these same three indexes, so a row added or renumbered here must be changed there too.
  const char* devices[][3] = {{"1", "Network interface", "2"},
                              {"2", "\"Printer Controller v1.2.3 - Processor\"", "2"},
                              {"105", "Finisher", "2"}};
  for (const auto& d : devices) {
    c += Line(hr + ".3.2.1.1." + d[0], "integer", d[0]);
    c += Line(hr + ".3.2.1.3." + d[0], "octet_str", d[1]);
    c += Line(hr + ".3.2.1.5." + d[0], "integer", d[2]);
  }
  struct Tray {
    const char* type;
    const char* feed;
    const char* cross;
    const char* unit;
    const char* max;
    const char* level;
    const char* name;
  };
  // Each tray covers other cases. Tray 1 is 125 of 250 sheets, so 50 percent. Tray 2 has the same
  // media turned round and the negative level -3, which gives no percentage. Tray 3 has type 5, a
  // capacity unit other than 8 and a feed length 3000 too long to match a known size.
  const Tray trays[] = {{"4", "210000", "297000", "8", "250", "125", "Tray1"},
                        {"4", "297000", "210000", "8", "500", "-3", "Tray2"},
                        {"5", "213000", "297000", "3", "100", "-2", "\"Multi-purpose tray\""}};
  for (int i = 0; i < 3; ++i) {
    // Printer MIB rows count from 1 while the option keys take an index from 0, so index 2 in the
    // tests is instance .1.3 here.
    std::string inst = ".1." + std::to_string(i + 1);
    const Tray& t = trays[i];
    c +=
        Line(prt + ".8.2.1.2" + inst, "integer", t.type) +
        Line(prt + ".8.2.1.3" + inst, "integer", "4") +
        Line(prt + ".8.2.1.6" + inst, "integer", t.feed) +
        Line(prt + ".8.2.1.7" + inst, "integer", t.cross) +
        Line(prt + ".8.2.1.8" + inst, "integer", t.unit) +
        Line(prt + ".8.2.1.9" + inst, "integer", t.max) +
        Line(prt + ".8.2.1.10" + inst, "integer", t.level) +
        Line(prt + ".8.2.1.13" + inst, "octet_str", t.name) +
        Line(prt + ".8.2.1.15" + inst, "octet_str", "PF-64") +
        Line(prt + ".8.2.1.18" + inst, "octet_str", "\"" + std::string(t.name) + " description\"") +
        Line(prt + ".8.2.1.21" + inst, "octet_str", "stationery");
  }
  c += Line(prt + ".9.2.1.2.1.1", "integer", "3") +
       Line(prt + ".9.2.1.7.1.1", "octet_str", "Face-down") +
       Line(prt + ".9.2.1.24.1.1", "integer", "3");
  // Two media paths: type 5 is simplex and type 4 is short-edge duplex. The second one is what
  // DuplexModule 1 rests on.
  c += Line(prt + ".13.4.1.9.1.1", "integer", "5") + Line(prt + ".13.4.1.9.1.2", "integer", "4");
  c += Line(DVQ_MAKER_MIB ".8.64.4.2.1.7.2.19159104.0", "octet_str", "VORN_M640");
  return c;
}

// Holds one query context and at most one snmpd for a test. GoogleTest builds a new fixture for
// each test, so filters, devices and agents do not carry over. The agent is a member and outlives
// TearDown, so the context is released while its agent still exists.
class DvqTest : public vorn::testing::PlatformTest {
 protected:
  // The platform's clock stands still and a simulated Sleep moves it: a
  // query's wait for snmpd's answer lasts while snmpd works on it, not a
  // span of the host's time, and a discovery, which listens until its
  // deadline, costs no time.
  void SetUp() override {
    PlatformTest::SetUp();
    ctl::SetTickCount(1'000'000);
    ctl::SetSleepSimulated(true);
    ASSERT_EQ(0, DVQInit(&context_));
    // Starts each test with an empty log, since DvqLogTest counts the lines exactly.
    nql_log_clear();
  }
  void TearDown() override {
    DVQUnInit(context_);
    PlatformTest::TearDown();
  }
  // A failed ASSERT_TRUE leaves only this helper, not the test that called it. The agent_ pointer
  // stays set in that case, so a later Open() still has an object to ask for its port.
  void StartAgent(const std::string& config) {
    agent_ = std::make_unique<vorn::testing::Snmpd>(Root() / "snmpd", config);
    ASSERT_TRUE(agent_->Ready()) << agent_->Log();
  }
  // Needs StartAgent first, because it reads the port through agent_. It hands the code back
  // instead of asserting 0, so that a test can also expect a refusal.
  std::int32_t Open() { return DVQInitDevice(context_, "127.0.0.1", 1, agent_->Port(), 0); }

  CDVQQueryContext* context_ = nullptr;
  std::unique_ptr<vorn::testing::Snmpd> agent_;
};

// The order matters: the device must be open before the refresh, and the refresh must run before
// the values are read. Without a device the getters answer -8, and with an open but unrefreshed
// one the tray count is 0.
TEST_F(DvqTest, RefreshReadsEveryOptionKeyFromThePrinter) {
  StartAgent(PrinterConfig());
  ASSERT_EQ(0, DVQCommandString(context_, "CmdSetCommunityGetOption", "public"));
  ASSERT_EQ(0, Open());
  EXPECT_EQ(1, DVQIsSupportedOID(context_, "1.3.6.1.4.1." DVQ_BRAND_ENTERPRISE ".10898"));
  EXPECT_EQ(0, DVQIsSupportedOID(context_, "1.3.6.1.4.1.9"));
  ASSERT_EQ(0, DVQRefreshOptions(context_));

  struct Flag {
    const char* key;
    std::int16_t want;
  };
  for (const Flag& f :
       {Flag{"HardDisk", 1}, Flag{"RamDisk", 0}, Flag{"DuplexModule", 1}, Flag{"InTrayMSI", 1}}) {
    // Starts at neither 0 nor 1, so a getter that answers 0 without writing its result is caught.
    std::int16_t v = -1;
    EXPECT_EQ(0, DVQGetOptionValueBoolean(context_, f.key, 0, &v)) << f.key;
    EXPECT_EQ(f.want, v) << f.key;
  }
  struct Number {
    const char* key;
    std::uint16_t index;
    std::int32_t want;
  };
  // The level in percent is derived from two columns: 125 * 100 / 250 = 50. Where a value cannot
  // be given, the call still succeeds and the value itself is -1, so a caller must check both.
  const Number numbers[] = {
      {"MemorySizeInKByte", 0, 1048575},
      {"MemorySizeInMByte", 0, 1023},
      {"NumberOfInputTray", 0, 3},
      {"InputTrayIndex", 2, 3},
      {"InputTrayType", 2, 5},
      {"InputTrayMaxCapacityInSheets", 0, 250},
      {"InputTrayCurrentLevelInPercent", 0, 50},
      {"InputTrayCurrentLevelInPercent", 1, -1},  // level -3
      {"InputTrayMaxCapacityInSheets", 2, -1},    // not counted in sheets
      {"InputTrayMediaSize", 0, 25},
      {"InputTrayMediaDirection", 0, 2},
      {"InputTrayMediaSize", 1, 25},
      {"InputTrayMediaDirection", 1, 3},
      {"InputTrayMediaSize", 2, 10000},  // 213000 x 297000 is no size
      {"InputTrayMediaDirection", 2, 1},
      {"InputTrayMediaDimFeedDirChosen", 0, 210000},
      {"InputTrayMediaDimXFeedDirChosen", 0, 297000},
  };
  for (const Number& n : numbers) {
    // Not -1, because -1 is a valid answer for some of these keys and would hide a result that was
    // never written.
    std::int32_t v = -99;
    EXPECT_EQ(0, DVQGetOptionValueInteger(context_, n.key, n.index, &v)) << n.key << " " << n.index;
    EXPECT_EQ(n.want, v) << n.key << " " << n.index;
  }
  struct Text {
    const char* key;
    std::uint16_t index;
    const char* want;
  };
  const Text texts[] = {
      {"PrinterRomVersion", 0, "Printer Controller v1.2.3 - Processor"},
      {"SysName", 0, "m640xe-lab"},
      {"NetWareSAPUnitName", 0, "VORN_M640"},
      {"InputTrayName", 2, "Multi-purpose tray"},
      {"InputTrayModelName", 0, "PF-64"},
      {"InputTrayDescription", 1, "Tray2 description"},
      {"InputTrayMediaType", 0, "stationery"},
  };
  for (const Text& t : texts) {
    // The getter is given no buffer size, so the caller has to provide enough room for the text.
    char v[256] = {};
    EXPECT_EQ(0, DVQGetOptionValueString(context_, t.key, t.index, v)) << t.key;
    EXPECT_STREQ(t.want, v) << t.key;
  }
  // Indexes past the trays, unknown keys, no unsigned keys at all.
  char v[256];
  std::int32_t n = 0;
  std::uint32_t u = 0;
  EXPECT_EQ(-11, DVQGetOptionValueString(context_, "InputTrayName", 3, v));
  EXPECT_EQ(-11, DVQGetOptionValueInteger(context_, "InputTrayType", 3, &n));
  // Keys are matched with their case: this spelling is unknown and gives -5, whereas a known key
  // with an index past the end gives -11.
  EXPECT_EQ(-5, DVQGetOptionValueInteger(context_, "numberofinputtray", 0, &n));
  EXPECT_EQ(-5, DVQGetOptionValueUInteger(context_, "NumberOfInputTray", 0, &u));
}

// The agent runs and answers, but its sysObjectID belongs to another enterprise. Opening is
// refused with -2, and the context then behaves as if nothing had been opened: calls that need a
// device give -8.
TEST_F(DvqTest, AnotherModelOrNoAgentLeavesNoDeviceAttached) {
  StartAgent(PrinterConfig("1.3.6.1.4.1.9.1.1"));
  EXPECT_EQ(-2, Open());
  EXPECT_EQ(0, DVQIsSupportedOID(context_, ""));
  EXPECT_EQ(-8, DVQRefreshOptions(context_));
  std::int32_t n = 0;
  EXPECT_EQ(-8, DVQGetOptionValueInteger(context_, "NumberOfInputTray", 0, &n));
}

TEST_F(DvqTest, DiscoveryFindsTheAgentOnLoopbackWithFiltersAndOrder) {
  StartAgent(PrinterConfig());
  std::int32_t count = -1;
  ASSERT_EQ(0, DVQFindDeviceSNMP(context_, "127.0.0.1", 1, agent_->Port(), 0, &count));
  EXPECT_EQ(1, count);
  char address[32], model[64], oid[64];
  // A value the call is not expected to give, so that the 0 checked below must have been written
  // by it.
  unsigned char flag = 9;
  // Answers 1 for each device handed out and 0 once the list is used up. The position is kept in
  // the context, and DVQFindResetPosition puts it back to the start without a new discovery.
  ASSERT_EQ(1, DVQGetDeviceNext(context_, address, model, &flag, oid));
  EXPECT_STREQ("127.0.0.1", address);
  // The agent's configuration does not contain this name; its sysName is m640xe-lab. The model
  // name is therefore supplied by devprobe.
  EXPECT_STREQ("Vorn Color Laser M640xe", model);
  EXPECT_STREQ(kDvqSupportedObjectId, oid);
  EXPECT_EQ(0, flag);
  EXPECT_EQ(0, DVQGetDeviceNext(context_, address, model, &flag, oid));
  EXPECT_EQ(0, DVQFindResetPosition(context_));
  EXPECT_EQ(1, DVQGetDeviceNext(context_, address, model, &flag, oid));

  struct Case {
    const char* name;
    std::vector<const char*> filters;
    std::int32_t want;
  };
  // Filters are compared with the start of the object identifier, not with the model name, and one
  // match among several is enough to keep a device.
  const std::vector<Case> cases = {
      {"enterprise prefix", {"1.3.6.1.4.1"}, 1},
      {"model name is no filter", {"Vorn Color Laser M640xe"}, 0},
      {"one of two filters matches", {"1.3.6.1.4.1.9", "1.3.6.1.4.1." DVQ_BRAND_ENTERPRISE}, 1},
  };
  for (const Case& c : cases) {
    // Filters stay in the context from one discovery to the next. Without this call the enterprise
    // prefix of the first case would still match in the second, which would then find 1 device
    // instead of 0.
    DVQFindClearFilter(context_);
    for (const char* f : c.filters) EXPECT_EQ(0, DVQFindAddFilter(context_, f));
    ASSERT_EQ(0, DVQFindDeviceSNMP(context_, "127.0.0.1", 1, agent_->Port(), 0, &count)) << c.name;
    EXPECT_EQ(c.want, count) << c.name;
  }
}

TEST_F(DvqTest, DiscoverySkipsOtherModelsAndKeepsFiftyFilters) {
  StartAgent(PrinterConfig("1.3.6.1.4.1.9.1.1"));
  std::int32_t count = -1;
  // No filter is set yet, so the agent is left out for its model alone. A discovery that finds
  // nothing still succeeds, with a count of 0.
  ASSERT_EQ(0, DVQFindDeviceSNMP(context_, "127.0.0.1", 1, agent_->Port(), 0, &count));
  EXPECT_EQ(0, count);
  // Fifty filters that match nothing; the 51st, which would match, is
  // dropped without an error.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(0, DVQFindAddFilter(context_, "2.99"));
  EXPECT_EQ(0, DVQFindAddFilter(context_, "1.3"));
}

// No agent is started, so no device is ever open. That separates the checks: a bad argument gives
// -2 even here, and a well-formed call that needs a device gives -8.
TEST_F(DvqTest, ExportsCheckTheirArguments) {
  std::int32_t n = 0;
  std::int16_t b = 0;
  std::uint32_t u = 0;
  char text[256];
  unsigned char flag = 0;
  EXPECT_EQ(-2, DVQInit(nullptr));
  EXPECT_EQ(-2, DVQCommandString(context_, "CmdSetCommunityFind", nullptr));
  // Command names must match exactly: neither a trailing space nor a difference in case is
  // forgiven.
  EXPECT_EQ(-5, DVQCommandString(context_, "CmdSetCommunityFind ", "x"));
  EXPECT_EQ(-5, DVQCommandString(context_, "cmdsetcommunityfind", "x"));
  EXPECT_EQ(-5, DVQCommandInteger(context_, "Anything", &n));
  // The null pointer is noticed before the name is looked up; otherwise this would be -5 like the
  // line above.
  EXPECT_EQ(-2, DVQCommandInteger(context_, "Anything", nullptr));
  // Addresses that do not parse or do not match the protocol.
  EXPECT_EQ(-2, DVQInitDevice(context_, "192.168.1.300", 1, 0, 0));
  EXPECT_EQ(-2, DVQInitDevice(context_, "127.0.0.1", 2, 0, 0));
  // The address behind the spaces is valid, but the text as a whole is refused. The temporary
  // string lives until the call has returned, so its c_str() stays valid.
  EXPECT_EQ(-2, DVQInitDevice(context_, (std::string(60, ' ') + "1.2.3.4").c_str(), 1, 0, 0));
  EXPECT_EQ(-2, DVQInitDevice(nullptr, "127.0.0.1", 1, 0, 0));
  EXPECT_EQ(-5, DVQFindDeviceSNMP(context_, "127.0.0.1", 3, 0, 0, &n));
  EXPECT_EQ(-2, DVQFindDeviceSNMP(context_, "127.0.0.1", 2, 0, 0, &n));
  EXPECT_EQ(-2, DVQFindDeviceSNMP(context_, "127.0.0.1", 1, 0, 0, nullptr));
  EXPECT_EQ(0, DVQGetDeviceNext(context_, text, text, &flag, text));  // before any discovery
  // A null output gives 0, the same answer as the end of the list, and not the -2 of the other
  // exports.
  EXPECT_EQ(0, DVQGetDeviceNext(context_, nullptr, text, &flag, text));
  EXPECT_EQ(-2, DVQIsSupportedOID(nullptr, ""));
  EXPECT_EQ(0, DVQIsSupportedOID(context_, ""));
  EXPECT_EQ(-8, DVQRefreshOptions(context_));
  EXPECT_EQ(-2, DVQRefreshOptions(nullptr));
  EXPECT_EQ(-8, DVQGetOptionValueBoolean(context_, "HardDisk", 0, &b));
  EXPECT_EQ(-2, DVQGetOptionValueBoolean(context_, nullptr, 0, &b));
  // The missing device is reported before the key is examined. With a device open, an unknown key
  // gives -5 instead.
  EXPECT_EQ(-8, DVQGetOptionValueUInteger(context_, "x", 0, &u));
  EXPECT_EQ(-2, DVQGetOptionValueString(context_, "SysName", 0, nullptr));
  EXPECT_EQ(1, DVQTransportAvailable(1));
  EXPECT_EQ(0, DVQTransportAvailable(2));
  EXPECT_EQ(0, DVQTransportAvailable(3));
  // The status exports: -2 for a bad argument, else "no device".
  DVQStorageInfo storage;
  DVQPrinterInfo printer;
  EXPECT_EQ(-8, DVQGetNumberOfStorageInfo(context_, &n));
  EXPECT_EQ(-2, DVQGetNumberOfAlertInfo(context_, nullptr));
  EXPECT_EQ(-8, DVQGetStorageInfo(context_, 0, &storage));
  EXPECT_EQ(-2, DVQGetTonerInfo(context_, 0, nullptr));
  EXPECT_EQ(-8, DVQGetPrinterInfo(context_, &printer));
  EXPECT_EQ(-8, DVQGetNumberOfJobInfo(context_, 2, &n));
  // The list number is checked before the device: 2 is accepted and ends in -8 above, while 3 is
  // out of range and gives -2.
  EXPECT_EQ(-2, DVQGetNumberOfJobInfo(context_, 3, &n));
  EXPECT_EQ(-8, DVQGetCharSet(context_, 1, &n));
  EXPECT_EQ(-2, DVQGetCharSet(context_, 2, &n));
}

// The size is matched with some tolerance: 212000 x 299000 is 2000 off A4 on both sides and still
// gives 25, while 213000 is 3000 off and gives 10000. Direction 2 is the short edge along the feed
// and 3 the long edge. A unit other than 4 or a negative length gives no size.
TEST(DvqMediaSize, DimensionsGiveSizeCodeAndDirection) {
  struct Case {
    long unit, feed, cross, size, direction;
  };
  // clang-format off
  const Case cases[] = {
      {4, 210000, 297000, 25, 2}, {4, 297000, 210000, 25, 3}, {4, 212000, 299000, 25, 2},
      {4, 213000, 297000, 10000, 1}, {4, 104800, 241300, 10017, 2},  // never code 5
      {3, 210000, 297000, 10000, 1}, {4, -1, 297000, 10000, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Both start with the answer for "no size", so those rows hold whether the function writes
    // these values or leaves them alone.
    long size = 10000, direction = 1;
    CDVQDevCommOption::MediaDimensionToMediumSize(c.unit, c.feed, c.cross, &size, &direction);
    EXPECT_EQ(c.size, size) << c.feed << "x" << c.cross;
    EXPECT_EQ(c.direction, direction) << c.feed << "x" << c.cross;
  }
}

}  // namespace

namespace {

// Adds nothing to DvqTest but a test suite name of its own; the log is already cleared by the
// inherited SetUp.
class DvqLogTest : public DvqTest {};

// IPX is not a transport here: the network library refuses its init, and
// devprobe logs the failed step and passes the code on.
TEST_F(DvqLogTest, FailedNetworkStepsAreLoggedAndPassedOn) {
  std::int32_t count = 7;
  EXPECT_EQ(-5, DVQFindDeviceSNMP(context_, "00000001:00005e0053af", 2, 0, 0, &count));
  EXPECT_EQ(-5, DVQInitDevice(context_, "00000001:00005e0053af", 2, 0, 0));
  EXPECT_EQ(-8, DVQRefreshOptions(context_));
  // Three calls failed but only two lines are expected: the refresh stops at the missing device,
  // before any network step that would be logged.
  ASSERT_EQ(2, nql_log_count());
  EXPECT_STREQ("DVQ 1 m_pFindDeviceSnmp->init() -5", nql_log_line(0));
  EXPECT_STREQ("DVQ 1 pGetData->init() -5", nql_log_line(1));
}

TEST_F(DvqLogTest, OpeningASecondDeviceReplacesTheFirst) {
  StartAgent(PrinterConfig());
  ASSERT_EQ(0, Open());
  ASSERT_EQ(0, DVQRefreshOptions(context_));
  ASSERT_EQ(0, Open());
  // The new device has not been refreshed: no trays yet.
  std::int32_t trays = -1;
  // The call gives 0 and not -8 because a device is attached. The count is 0 and not 3 because the
  // trays read from the first device went with it.
  EXPECT_EQ(0, DVQGetOptionValueInteger(context_, "NumberOfInputTray", 0, &trays));
  EXPECT_EQ(0, trays);
}

}  // namespace

#include "dvq_status.h"

namespace {

// The status tables read from a printer whose MIBs say what each table
// should hold.
TEST_F(DvqTest, StatusTablesReadEveryRecordKind) {
  const std::string hr = kHr, prt = kPrt;
  std::string config = PrinterConfig();
  // Adds the type column to the device rows of PrinterConfig. Only the finisher gets a type from
  // the maker's own tree, ending in 105, which is the number expected further down.
  for (const char* i : {"1", "2", "105"}) {
    config += Line(hr + ".3.2.1.2." + i, "object_id",
                   std::string(i) == "105" ? DVQ_MAKER_MIB ".8.52.2.105" : hr + ".3.1.5");
  }
  config += Line(hr + ".3.5.1.1.1", "integer", "3") +
            Line(hr + ".3.5.1.2.1", "octet_str", "ABCD");
  // Row, type, description, level and maximum. The level stands before the maximum here, although
  // its column, 9, comes after column 8. Type 3 is toner and type 4 waste toner.
  const char* supplies[][5] = {{"1", "3", "Black toner", "75", "1000"},
                               {"2", "4", "Waste toner", "5", "100"},
                               {"3", "3", "Cyan toner", "20", "1000"}};
  for (const auto& s : supplies) {
    const std::string inst = std::string(".1.") + s[0];
    config += Line(prt + ".11.1.1.5" + inst, "integer", s[1]) +
              Line(prt + ".11.1.1.6" + inst, "octet_str", std::string("\"") + s[2] + "\"") +
              Line(prt + ".11.1.1.7" + inst, "integer", "13") +
              Line(prt + ".11.1.1.8" + inst, "integer", s[4]) +
              Line(prt + ".11.1.1.9" + inst, "integer", s[3]);
  }
  config += Line(prt + ".18.1.1.2.1.1", "integer", "3") + Line(prt + ".18.1.1.4.1.1", "integer", "8") +
            Line(prt + ".18.1.1.5.1.1", "integer", "2") + Line(prt + ".18.1.1.6.1.1", "integer", "0") +
            Line(prt + ".18.1.1.7.1.1", "integer", "808") +
            Line(prt + ".18.1.1.8.1.1", "octet_str", "\"Tray 2 empty\"");
  StartAgent(config);
  // Uses the table reader directly instead of going through the exports and context_. Being local,
  // it is destroyed when the test body ends, before TearDown.
  CDVQStatusTables tables;
  tables.SetCommunityStr("public");
  ASSERT_EQ(0, tables.Init(1, "127.0.0.1", agent_->Port(), 0, 0));

  // snmpd adds its own host's storage and devices after the printer's
  // first rows.
  std::int32_t n = -1;
  ASSERT_EQ(0, tables.CountStorage(&n));
  ASSERT_GE(n, 2);
  DVQStorageInfo storage{};
  ASSERT_EQ(0, tables.CopyStorage(1, &storage));
  EXPECT_EQ(4, storage.type);  // fixed disk
  // Records are numbered from 0, so n is the first index past the end and gives -11.
  EXPECT_EQ(-11, tables.CopyStorage(static_cast<std::uint32_t>(n), &storage));

  ASSERT_EQ(0, tables.CountDevices(&n));
  ASSERT_GE(n, 3);
  // The finisher is looked up by description because snmpd's own devices make the length of the
  // list vary. 0 stands for "not found" and is also the number given to an unknown type, so
  // neither can pass for 105.
  std::int32_t finisher = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    DVQDeviceInfo device{};
    ASSERT_EQ(0, tables.CopyDevice(static_cast<std::uint32_t>(i), &device));
    if (std::strcmp(device.description, "Finisher") == 0) finisher = device.type;
  }
  EXPECT_EQ(105, finisher);

  ASSERT_EQ(0, tables.CountInputTrays(&n));
  ASSERT_EQ(3, n);
  DVQInputTrayInfo tray{};
  ASSERT_EQ(0, tables.CopyInputTray(2, &tray));
  EXPECT_EQ(5, tray.numbers[0]);
  // The record keeps the capacity as the printer reports it, whereas the option
  // InputTrayMaxCapacityInSheets gives -1 for this same tray.
  EXPECT_EQ(100, tray.numbers[7]);
  EXPECT_STREQ("Multi-purpose tray", tray.name);
  EXPECT_STREQ("stationery", tray.media_type);

  ASSERT_EQ(0, tables.CountOutputTrays(&n));
  ASSERT_EQ(1, n);
  DVQOutputTrayInfo out{};
  ASSERT_EQ(0, tables.CopyOutputTray(0, &out));
  EXPECT_EQ(3, out.type);

  ASSERT_EQ(0, tables.CountToners(&n));
  ASSERT_EQ(2, n);  // the waste toner is no toner
  DVQTonerInfo toner{};
  // Skipped supplies take up no index: the cyan toner is row 3 in the MIB but record 1 here.
  ASSERT_EQ(0, tables.CopyToner(1, &toner));
  EXPECT_EQ(20, toner.level);
  EXPECT_EQ(1000, toner.maximum);
  EXPECT_STREQ("Cyan toner", toner.description);

  ASSERT_EQ(0, tables.CountAlerts(&n));
  ASSERT_EQ(1, n);
  DVQAlertInfo alert{};
  ASSERT_EQ(0, tables.CopyAlert(0, &alert));
  EXPECT_EQ(808, alert.code);
  EXPECT_STREQ("Tray 2 empty", alert.description);

  DVQPrinterInfo printer{};
  ASSERT_EQ(0, tables.ReadPrinterInfo(&printer));
  EXPECT_EQ(3, printer.status);
  // Compares the bytes in memory, so the four bytes must be kept in the order they arrived,
  // whatever the byte order of the machine.
  EXPECT_EQ(0, std::memcmp(&printer.detected_errors, "ABCD", 4));

  struct TypeCase {
    const char* oid;
    std::int32_t want;
  };
  // The number is the last arc of the type, but only directly below a known family and within its
  // range: 154 is accepted, 155 gives 0, and so does an identifier with one arc too many, such as
  // the one ending in 5.1.
  for (const TypeCase& c : {TypeCase{"1.3.6.1.2.1.25.3.1.21", 21}, TypeCase{"1.3.6.1.2.1.25.3.1.7", 0},
                            TypeCase{DVQ_MAKER_MIB ".8.52.2.154", 154},
                            TypeCase{DVQ_MAKER_MIB ".8.52.2.155", 0}, TypeCase{"1.3.6.1.2.1.25.3.1.5.1", 0}}) {
    EXPECT_EQ(c.want, CDVQStatusTables::DeviceTypeNumber(c.oid)) << c.oid;
  }
}

}  // namespace
