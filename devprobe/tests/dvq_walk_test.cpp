// devprobe against agents that misbehave or are many: tables that never
// end, answers that do not move on, discovery over the loopback network's
// broadcast address, and a discovery whose request cannot leave the
// machine. The platform's clock stands still; a simulated Sleep and the
// agents move it.
#include "dvq.h"
#include "dvq_fixture.h"
#include "dvq_option.h"

#include <platform/control.h>
#include <platform_test.h>
#include <snmp_responder.h>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vorn::testing::Int;
using vorn::testing::Oid;
using vorn::testing::Request;
using vorn::testing::Responder;
using vorn::testing::Response;
using vorn::testing::Str;

constexpr char kTrayColumn[] = "1.3.6.1.2.1.43.8.2.1.2";
constexpr char kSysObjectId[] = "1.3.6.1.2.1.1.2.0";

// How the agent answers a GetNext inside the input-tray column.
enum class Walk { kEndless, kEndlessSlow, kRepeats, kGoesBack, kThree };

// The next instance the agent hands out after `asked` in the column.
std::string NextInColumn(Walk walk, const std::string& asked) {
  const std::string column = kTrayColumn;
  const bool at_column = asked == column;
  const long last = at_column ? 0 : std::stol(asked.substr(column.size() + 1));
  switch (walk) {
    case Walk::kRepeats:
      return column + ".1";
    case Walk::kGoesBack:
      return column + (at_column ? ".5" : ".3");
    case Walk::kThree:
      return last < 3 ? column + "." + std::to_string(last + 1) : "1.3.6.1.99";
    default:
      return column + "." + std::to_string(last + 1);
  }
}

// A printer of the supported model whose input-tray column walks as asked;
// every other column is empty (its GetNext leaves the column at once).
Responder::Script Printer(Walk walk, std::atomic<int>* walked) {
  return [walk, walked](const Request& r, const sockaddr_in& from, Responder& self) {
    if (r.pdu == 0xA0) {
      if (r.oid == kSysObjectId) {
        self.Send(from, Response(r.community, r.id, 0, Oid(kDvqSupportedObjectId), r.oid));
      } else {
        self.Send(from, Response(r.community, r.id, 0, Int(1024), r.oid));
      }
      return;
    }
    const std::string column = kTrayColumn;
    if (r.oid != column && r.oid.compare(0, column.size() + 1, column + ".") != 0) {
      self.Send(from, Response(r.community, r.id, 0, Int(0), "1.3.6.1.99"));
      return;
    }
    ++*walked;
    if (walk == Walk::kEndlessSlow) ctl::AdvanceClock(1000);
    self.Send(from, Response(r.community, r.id, 0, Int(4), NextInColumn(walk, r.oid)));
  };
}

using DvqWalkTest = vorn::testing::DvqAgentTest;

TEST_F(DvqWalkTest, TableWalksEndAtTheirBoundsAndAtAnswersThatDoNotMoveOn) {
  struct Case {
    const char* name;
    Walk walk;
    std::int32_t refresh;  // what the refresh answers
    std::int32_t trays;    // trays kept
    int max_walked;        // GetNext requests inside the column at most
  };
  const std::vector<Case> cases = {
      {"three rows", Walk::kThree, 0, 3, 4},
      {"the same OID again", Walk::kRepeats, 0, 1, 2},
      {"an earlier OID", Walk::kGoesBack, 0, 1, 2},
      {"endless table: bounded by rows", Walk::kEndless, NNqlResult::kTableTooLong, 0,
       kNqlMaxTableRows},
      {"endless slow table: bounded by time", Walk::kEndlessSlow, NNqlResult::kTableTooLong, 0,
       static_cast<int>(kNqlMaxWalkMilliseconds / 1000) + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nql_log_clear();
    std::atomic<int> walked{0};
    Responder agent(Printer(c.walk, &walked));
    ASSERT_EQ(0, DVQInitDevice(context_, "127.0.0.1", 1, agent.Port(), 0));
    EXPECT_EQ(c.refresh, DVQRefreshOptions(context_));
    EXPECT_LE(walked.load(), c.max_walked);
    if (c.refresh == 0) {
      std::int32_t trays = -1;
      EXPECT_EQ(0, DVQGetOptionValueInteger(context_, "NumberOfInputTray", 0, &trays));
      EXPECT_EQ(c.trays, trays);
    } else {
      ASSERT_EQ(1, nql_log_count());
      EXPECT_EQ("DVQ 1 pGetData->get_data() " + std::to_string(c.refresh),
                std::string(nql_log_line(0)));
    }
  }
}

// Discovery over the loopback network's broadcast address (127.255.255.255):
// the discovery never leaves the machine, and two printers on 127.0.0.2 and
// 127.0.0.3 answer it.
TEST_F(DvqWalkTest, DiscoveryHearsEveryPrinterOfTheBroadcast) {
  std::atomic<int> unused{0};
  Responder a(Printer(Walk::kThree, &unused), "127.0.0.2", 0, "127.255.255.255");
  Responder b(Printer(Walk::kThree, &unused), "127.0.0.3", a.Port(), "127.255.255.255");
  std::int32_t count = -1;
  ASSERT_EQ(0, DVQFindDeviceSNMP(context_, "127.255.255.255", 1, a.Port(), 0, &count));
  EXPECT_EQ(2, count);
  std::vector<std::string> found;
  char address[32], model[64], oid[64];
  unsigned char flag = 9;
  while (DVQGetDeviceNext(context_, address, model, &flag, oid) == 1) found.push_back(address);
  // Newest first: the replies come sorted by address and are put in front.
  EXPECT_EQ((std::vector<std::string>{"127.0.0.3", "127.0.0.2"}), found);
  EXPECT_EQ(0, nql_log_count());
}

// A discovery without an address goes to the limited broadcast address. In
// a network namespace of its own, which has no network to send to, the
// request cannot leave: the discovery fails with the network library's
// code and logs the step, instead of answering "no printers".
TEST_F(DvqWalkTest, ADiscoveryThatCannotBeSentIsAnError) {
  int result[2];
  ASSERT_EQ(0, pipe(result));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(result[0]);
    std::int32_t answer[3] = {1, 0, 0};  // [0] 1: no namespace could be made
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0) {
      CDVQQueryContext* context = nullptr;
      std::int32_t count = -1;
      nql_log_clear();
      answer[0] = 0;
      if (DVQInit(&context) == 0) {
        answer[1] = DVQFindDeviceSNMP(context, nullptr, 1, 0, 0, &count);
        const char* line = nql_log_line(0);
        answer[2] = line != nullptr &&
                    std::string(line) == "DVQ 1 m_pFindDeviceSnmp->send_broad_cast() " +
                                             std::to_string(NNqlResult::kNotSent);
        DVQUnInit(context);
      }
    }
    (void)!write(result[1], answer, sizeof answer);
    _exit(0);
  }
  close(result[1]);
  std::int32_t answer[3] = {};
  ssize_t got = read(result[0], answer, sizeof answer);
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(static_cast<ssize_t>(sizeof answer), got);
  if (answer[0] == 1) GTEST_SKIP() << "no network namespace can be made here";
  EXPECT_EQ(NNqlResult::kNotSent, answer[1]);
  EXPECT_EQ(1, answer[2]) << "the failed step is logged";
}

}  // namespace
