// The SNMP client against hostile and broken peers: junk before the
// answer, junk instead of the answer, answers of the wrong kind, and the
// broadcast of a discovery. Waits run on the platform's clock, which these
// tests hold still and move with a simulated Sleep.
#include <snmp/lm_snmp.h>

#include <platform/control.h>
#include <platform/win32.h>
#include <platform_test.h>
#include <snmp_responder.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorn::testing::Bytes;
using vorn::testing::Int;
using vorn::testing::Oid;
using vorn::testing::Request;
using vorn::testing::Responder;
using vorn::testing::Response;
using vorn::testing::Str;
using vorn::testing::Tlv;

class LmSnmpFaultTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ctl::SetTickCount(1'000'000);
    ctl::SetSleepSimulated(true);
  }
  void TearDown() override {
    LmSnmpSetSettings(nullptr);
    PlatformTest::TearDown();
  }
  static void UsePort(WORD port) {
    LmSnmpSettings s = LmSnmpDefaultSettings();
    s.agent_port = port;
    LmSnmpSetSettings(&s);
  }
};

// Datagrams that are no answer to the request r.
std::vector<Bytes> Junk(const Request& r) {
  return {
      Bytes{0x30, 0x03, 0x02, 0x01},                      // cut short
      Bytes(300, 0xFF),                                   // noise
      Response(r.community, r.id + 7, 0, Int(666)),       // another request
      Response("intruder", r.id, 0, Int(666)),            // another community
      Response(r.community, r.id, 0, Int(666), "1.3.6.1.9", 1),  // version 2c
  };
}

// Bytes waiting unread in the receive queue of this host's UDP socket on
// `port`; none when there is no such socket.
std::optional<size_t> UnreadAt(std::uint16_t port) {
  std::ifstream table("/proc/net/udp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    const size_t colon = local.find(':'), split = queues.find(':');
    if (colon == std::string::npos || split == std::string::npos) continue;
    if (std::stoul(local.substr(colon + 1), nullptr, 16) != port) continue;
    return std::stoul(queues.substr(split + 1), nullptr, 16);
  }
  return std::nullopt;
}

TEST_F(LmSnmpFaultTest, ReadsTheAnswerBehindThreeHundredJunkDatagrams) {
  Responder agent([](const Request& r, const sockaddr_in& from, Responder& self) {
    const std::vector<Bytes> junk = Junk(r);
    for (int i = 0; i < 300; ++i) {
      // Paced by what the client has yet to read, so that its receive
      // buffer never overflows; the agent is at work meanwhile, so the
      // client's wait does not move the clock.
      std::optional<size_t> unread;
      while ((unread = UnreadAt(ntohs(from.sin_port))) && *unread >= 16384)
        std::this_thread::yield();
      if (!unread) return;  // the query has closed its socket
      self.Send(from, junk[static_cast<size_t>(i) % junk.size()]);
    }
    self.Send(from, Response(r.community, r.id, 0, Int(3)));
  });
  UsePort(agent.Port());
  LONG value = 0;
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(1, LmSnmpGetIntegerAt("127.0.0.1", &value, "1.3.6.1.9"));
  EXPECT_EQ(3, value);
  EXPECT_LE(GetTickCount64() - start, LM_SNMP_REPLY_TIMEOUT);
}

TEST_F(LmSnmpFaultTest, JunkDoesNotExtendTheWaitPastTheQuerysDeadline) {
  // The agent never answers; it sends junk, and half a second passes with
  // each datagram. The query gives up once its own deadline has passed,
  // however much junk keeps coming. The agent keeps a few datagrams
  // waiting for the client, never more than 4 KiB of them: the client
  // always finds junk to read, and what it reads before it gives up does
  // not hang on how soon either thread runs.
  constexpr size_t kAhead = 4096;
  std::atomic<bool> done{false};
  std::atomic<int> sent{0};
  Responder agent([&](const Request& r, const sockaddr_in& from, Responder& self) {
    const std::vector<Bytes> junk = Junk(r);
    for (size_t i = 0; i < 2000 && !done; ++i) {
      std::optional<size_t> unread;
      while (!done && (unread = UnreadAt(ntohs(from.sin_port))) && *unread >= kAhead)
        std::this_thread::yield();
      if (!unread) break;  // the query has closed its socket
      self.Send(from, junk[i % junk.size()]);
      ++sent;
      ctl::AdvanceClock(500);
    }
  });
  UsePort(agent.Port());
  LONG value = 77;
  EXPECT_EQ(0, LmSnmpGetIntegerAt("127.0.0.1", &value, "1.3.6.1.9"));
  done = true;
  EXPECT_EQ(77, value);
  // The deadline passes with the fourth datagram; the client reads one more
  // and the agent is a few ahead. A query that read on while junk came
  // would take all 2000.
  EXPECT_LE(sent.load(), 40) << "the wait went on while junk came";
}

// An integer query takes only a number, a text query only a text; the
// caller's value stays as it was ("77") when the answer is refused.
TEST_F(LmSnmpFaultTest, AnswersOfAnotherKindThanAskedAreRefused) {
  enum class Query { kInteger, kText };
  struct Case {
    const char* name;
    Bytes value;
    Query query;
    int want_ok;
    const char* want;
    int version = 0;
  };
  const Bytes five_bytes = Tlv(0x02, {0x00, 0x80, 0x00, 0x00, 0x00});
  const std::vector<Case> cases = {
      {"integer", Int(42), Query::kInteger, 1, "42"},
      {"counter", Int(43, 0x41), Query::kInteger, 1, "43"},
      {"version 2c reply", Int(42), Query::kInteger, 0, "77", 1},
      {"four-byte text for an integer", Str("\x2A\x00\x00\x00"), Query::kInteger, 0, "77"},
      {"text for an integer", Str("42"), Query::kInteger, 0, "77"},
      {"integer of five bytes", five_bytes, Query::kInteger, 0, "77"},
      {"null for an integer", Tlv(0x05, {}), Query::kInteger, 0, "77"},
      {"integer without content bytes", Tlv(0x02, {}), Query::kInteger, 0, "77"},
      {"counter without content bytes", Tlv(0x41, {}), Query::kInteger, 0, "77"},
      {"text", Str("MFG:Vorn;"), Query::kText, 1, "MFG:Vorn;"},
      {"empty text", Str(""), Query::kText, 1, ""},
      {"integer for a text", Int(42), Query::kText, 0, "77"},
      {"counter for a text", Int(42, 0x41), Query::kText, 0, "77"},
      {"null for a text", Tlv(0x05, {}), Query::kText, 0, "77"},
      {"object identifier for a text", Oid("1.3.6.1.4"), Query::kText, 0, "77"},
      {"ip address for a text", Tlv(0x40, {127, 0, 0, 1}), Query::kText, 0, "77"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Responder agent([&c](const Request& r, const sockaddr_in& from, Responder& self) {
      self.Send(from, Response(r.community, r.id, 0, c.value, "1.3.6.1.9", c.version));
    });
    UsePort(agent.Port());
    if (c.query == Query::kInteger) {
      LONG value = 77;
      EXPECT_EQ(c.want_ok, LmSnmpGetIntegerAt("127.0.0.1", &value, "1.3.6.1.9"));
      EXPECT_EQ(c.want, std::to_string(value));
    } else {
      char value[64] = "77";
      EXPECT_EQ(c.want_ok, LmSnmpGetString("127.0.0.1", value, sizeof value, "1.3.6.1.9"));
      EXPECT_STREQ(c.want, value);
    }
  }
}

// An empty datagram is junk like any other: it neither ends the query nor,
// when nothing else comes, makes the client ask again and again.
TEST_F(LmSnmpFaultTest, EmptyDatagramsArePassedOver) {
  struct Case {
    const char* name;
    int empties;
    bool answer;
    int want_ok;
  };
  const std::vector<Case> cases = {
      {"one empty datagram before the answer", 1, true, 1},
      {"fifty empty datagrams before the answer", 50, true, 1},
      {"only empty datagrams", 50, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Responder agent([&c](const Request& r, const sockaddr_in& from, Responder& self) {
      for (int i = 0; i < c.empties; ++i) self.Send(from, Bytes{});
      if (c.answer) self.Send(from, Response(r.community, r.id, 0, Int(9)));
    });
    UsePort(agent.Port());
    LONG value = 77;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(c.want_ok, LmSnmpGetIntegerAt("127.0.0.1", &value, "1.3.6.1.9"));
    EXPECT_EQ(c.answer ? 9 : 77, value);
    EXPECT_LE(GetTickCount64() - start, LM_SNMP_REPLY_TIMEOUT + 200u);
    // One request per community in use: junk makes the client ask nothing more.
    EXPECT_EQ(1u, agent.Requests().size());
  }
}

// Two agents on 127.0.0.2 and 127.0.0.3 that also listen on the loopback
// network's broadcast address: a discovery reaches both, a plain request
// may not broadcast at all.
TEST_F(LmSnmpFaultTest, OnlyADiscoveryMayBroadcastAndItHearsEveryAgent) {
  auto script = [](const char* name) {
    return [name](const Request& r, const sockaddr_in& from, Responder& self) {
      self.Send(from, Response(r.community, r.id, 0, Str(name)));
    };
  };
  Responder first(script("first"), "127.0.0.3", 0, "127.255.255.255");
  Responder second(script("second"), "127.0.0.2", first.Port(), "127.255.255.255");
  std::vector<LmSnmpRow> rows(4);
  size_t count = 0;
  LmSnmpTarget target{"127.255.255.255", first.Port(), "public", true};
  ASSERT_EQ(LM_SNMP_REQUEST_OK,
            LmSnmpRequest(target, LM_SNMP_GET, "1.3.6.1.9", LM_BER_OCTET_STRING, rows.data(),
                          rows.size(), &count));
  ASSERT_EQ(2u, count);
  EXPECT_STREQ("127.0.0.2", rows[0].address);
  EXPECT_STREQ("second", rows[0].value);
  EXPECT_STREQ("127.0.0.3", rows[1].address);
  EXPECT_STREQ("first", rows[1].value);

  target.discovery = false;
  EXPECT_EQ(LM_SNMP_REQUEST_NOT_SENT,
            LmSnmpRequest(target, LM_SNMP_GET, "1.3.6.1.9", LM_BER_OCTET_STRING, rows.data(),
                          rows.size(), &count));
  EXPECT_EQ(0u, count);
}

}  // namespace
