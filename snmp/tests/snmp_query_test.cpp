// The SNMP client's exchange: stored communities, which replies it takes,
// and a real agent (snmpd) on loopback.
#include <snmp/lm_snmp.h>

#include <platform/control.h>
#include <platform/win32.h>
#include <platform_test.h>
#include <snmp_responder.h>

#include <arpa/inet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using vorn::testing::Bytes;
using vorn::testing::Int;
using vorn::testing::Request;
using vorn::testing::Responder;
using vorn::testing::Response;
using vorn::testing::Str;
using vorn::testing::Tlv;
using vorn::testing::UdpSocket;

// Waits for answers run on the platform's clock, which stands still and
// moves with a simulated Sleep: an answer that comes is never late.
class LmSnmpTest : public vorn::testing::PlatformTest {
 protected:
  // The tick count starts at a fixed value and Sleep is simulated before a test body runs, so
  // elapsed time can be compared exactly, as the timed cases below do.
  void SetUp() override {
    PlatformTest::SetUp();
    ctl::SetTickCount(1'000'000);
    ctl::SetSleepSimulated(true);
  }
  // Settings are installed through a free function and not held by the fixture, so they are
  // dropped here; otherwise the port of one test's responder would still be in force for the next.
  // This runs before the base class takes the platform down.
  void TearDown() override {
    LmSnmpSetSettings(nullptr);
    PlatformTest::TearDown();
  }

  // Starting from the defaults keeps every setting but the port as it is. The call replaces the
  // whole set, so a test that also needs sends or reply_timeout fills its own structure instead of
  // calling this as well.
  void UsePort(WORD port) {
    LmSnmpSettings s = LmSnmpDefaultSettings();
    s.agent_port = port;
    LmSnmpSetSettings(&s);
  }

  // Stores a community the way the status-monitor application does.
  static Bytes Scramble(const std::string& community) {
    // Each character has a key byte added to it, modulo 256, and the key repeats after 32 bytes:
    // the character at index 33 uses key[1]. The key is taken from the default settings, the same
    // ones UsePort starts from, so the client undoes exactly what is done here.
    const char* key = LmSnmpDefaultSettings().community_key;
    Bytes out;
    for (size_t i = 0; i < community.size(); ++i)
      out.push_back(static_cast<BYTE>(community[i] + key[i % 32]));
    return out;
  }

  // The key is created on the first call and opened on later ones, so several values gather under
  // it and a second call with the same name replaces the data. A failed ASSERT here leaves only
  // this helper, not the test that called it.
  static void StoreValue(const char16_t* name, const Bytes& data) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              reinterpret_cast<LPCWSTR>(u"SOFTWARE\\Vorn\\Status Monitor"), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, reinterpret_cast<LPCWSTR>(name), 0, REG_BINARY,
                                            data.data(), static_cast<DWORD>(data.size())));
    RegCloseKey(key);
  }
};

// Cases differ in what is stored, and the responder refuses every request so that the client has
// to go through all its communities. What arrives at the responder, in order, is then compared
// with the expected list. Without a selection the stored communities are ignored and one request
// with the default goes out.
TEST_F(LmSnmpTest, CommunitiesComeFromTheStoreWithTheDefaultForSlotZero) {
  struct Case {
    const char* name;
    bool select;
    const char* slot0;  // null: not stored
    const char* slot1;
    std::vector<std::string> sent;  // in sending order
    // Differences are compared because the first id is not fixed by the test. With both slots
    // stored the second id is one above the first (0, 1); when slot 0 falls back to the default,
    // slot 1's id is two below it (0, -2).
    std::vector<LONG> id_steps;     // id of each request minus the first's
  };
  // 32 characters are one case's example of a community that is too long to be used. The string
  // must outlive the table, since the case keeps only the pointer from c_str().
  const std::string long_community(32, 'x');
  const std::vector<Case> cases = {
      {"no key", false, nullptr, nullptr, {"tamber"}, {0}},
      {"no selection", false, "alpha", "beta", {"tamber"}, {0}},
      {"both stored", true, "alpha", "beta", {"alpha", "beta"}, {0, 1}},
      {"only slot 1", true, nullptr, "beta", {"tamber", "beta"}, {0, -2}},
      {"slot 0 too long", true, long_community.c_str(), nullptr, {"tamber"}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest has already run SetUp once, so each pass ends that state and begins a new one, which
    // keeps values stored by one case from reaching the next. The last SetUp is matched by the
    // TearDown gtest runs after the test.
    TearDown();
    SetUp();
    // The selection is written as plain bytes, while both communities go through Scramble.
    if (c.select) StoreValue(u"SelectCN", {'I', 'v', 'd'});
    if (c.slot0) StoreValue(u"IvdubfvIM", Scramble(c.slot0));
    if (c.slot1) StoreValue(u"UvjuarOU62", Scramble(c.slot1));
    if (!c.select && !c.slot0 && !c.slot1) {
      // nothing stored at all
    }
    // Every request is refused with noSuchName, so the query ends once
    // each community has had its answer.
    Responder agent([](const Request& r, const sockaddr_in& from, Responder& self) {
      self.Send(from, Response(r.community, r.id, 2, Int(0)));
    });
    UsePort(agent.Port());
    // 77 is a marker: a query in which each community is refused must return 0 and leave the
    // caller's variable alone.
    LONG value = 77;
    EXPECT_EQ(0, LmSnmpGetIntegerAt("127.0.0.1", &value, "1.3.6.1.9"));
    EXPECT_EQ(77, value);
    // The loop below indexes the received requests by the expected count, so a mismatch has to
    // stop the test here and not read past the end.
    ASSERT_EQ(c.sent.size(), agent.Requests().size());
    for (size_t i = 0; i < c.sent.size(); ++i) {
      EXPECT_EQ(c.sent[i], agent.Requests()[i].community);
      EXPECT_EQ(c.id_steps[i], agent.Requests()[i].id - agent.Requests()[0].id);
      // Zero is not a usable request id; the next test has the matching case, in which a reply
      // with id 0 is passed over.
      EXPECT_NE(0, agent.Requests()[i].id);
    }
  }
}

// Each case sends a wrong reply first and the true one right after it. A client that took the
// wrong one would return 666, and one that gave up on it would return 0, so a result of 3 shows
// that it dropped the datagram and kept waiting.
TEST_F(LmSnmpTest, TakesOnlyTheReplyFromTheAgentToItsOwnRequest) {
  struct Case {
    const char* name;
    std::function<void(const Request&, const sockaddr_in&, Responder&)> forge;
  };
  const std::vector<Case> cases = {
      {"other port",
       [](const Request& r, const sockaddr_in& to, Responder& self) {
         // Community and id are right here; only the sending socket differs, so the source address
         // is the one thing that can rule the reply out.
         self.Other().SendTo(to, Response(r.community, r.id, 0, Int(666)));
       }},
      {"other community",
       [](const Request& r, const sockaddr_in& to, Responder& self) {
         self.Send(to, Response("intruder", r.id, 0, Int(666)));
       }},
      {"other id",
       [](const Request& r, const sockaddr_in& to, Responder& self) {
         self.Send(to, Response(r.community, r.id + 1, 0, Int(666)));
       }},
      {"id 0", [](const Request& r, const sockaddr_in& to,
                  Responder& self) { self.Send(to, Response(r.community, 0, 0, Int(666))); }},
      {"garbage",
       [](const Request&, const sockaddr_in& to, Responder& self) {
         // Four bytes are too few to hold a community and a request id, so the client has nothing
         // to match and must treat the datagram as no answer.
         self.Send(to, Bytes{0x30, 0x03, 0x02, 0x01});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Responder agent([&c](const Request& r, const sockaddr_in& from, Responder& self) {
      c.forge(r, from, self);
      self.Send(from, Response(r.community, r.id, 0, Int(3)));
    });
    UsePort(agent.Port());
    LONG value = 0;
    EXPECT_EQ(1, LmSnmpGetIntegerAt("127.0.0.1", &value, "1.3.6.1.9"));
    EXPECT_EQ(3, value);
  }
}

// A query sent several times asks again, with the same request id, only
// while nothing answers: an answer to any of its sends counts, a refusal
// ends it, and silence costs each send its wait.
TEST_F(LmSnmpTest, AQuerySentSeveralTimesTakesAnAnswerToAnyOfItsSends) {
  struct Case {
    const char* name;
    DWORD sends;
    // Answers the request numbered `n` (from 1) as the agent does.
    std::function<void(size_t n, const Request&, const sockaddr_in&, Responder&)> agent;
    bool answered;
    size_t requests;
  };
  // The cases below hold this lambda by reference, so it has to be declared before them and live
  // as long as they do.
  auto answer = [](const Request& r, const sockaddr_in& to, Responder& self) {
    self.Send(to, Response(r.community, r.id, 0, Int(3)));
  };
  const std::vector<Case> cases = {
      {"first datagram lost", 3,
       [&](size_t n, const Request& r, const sockaddr_in& to, Responder& self) {
         if (n == 2) answer(r, to, self);
       },
       true, 2},
      {"answer to the first send comes after the third", 3,
       [&](size_t n, const Request&, const sockaddr_in& to, Responder& self) {
         // The reply is built from the first request but sent on the third. It counts because all
         // sends of one query carry the same id, which the loop below checks.
         if (n == 3) answer(self.Requests().front(), to, self);
       },
       true, 3},
      {"silent", 3, [](size_t, const Request&, const sockaddr_in&, Responder&) {}, false, 3},
      {"refused", 3,
       [](size_t, const Request& r, const sockaddr_in& to, Responder& self) {
         self.Send(to, Response(r.community, r.id, 2, Int(0)));
       },
       false, 1},
      {"sent once, first datagram lost", 1,
       [&](size_t n, const Request& r, const sockaddr_in& to, Responder& self) {
         if (n == 2) answer(r, to, self);
       },
       false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the responder, whose callback holds it by reference, so that it is still
    // there when the responder is destroyed. It restarts at zero for each case, which makes n the
    // number of the send within one query.
    size_t count = 0;
    Responder agent([&](const Request& r, const sockaddr_in& from, Responder& self) {
      c.agent(++count, r, from, self);
    });
    LmSnmpSettings s = LmSnmpDefaultSettings();
    s.agent_port = agent.Port();
    s.sends = c.sends;
    // A round wait makes the time limits below easy to follow: three unanswered sends cost 3000
    // ms, with 500 ms allowed on top.
    s.reply_timeout = 1000;
    LmSnmpSetSettings(&s);
    const ULONGLONG began = GetTickCount64();
    LONG value = 0;
    EXPECT_EQ(c.answered ? 1 : 0, LmSnmpGetIntegerAt("127.0.0.1", &value, "1.3.6.1.9"));
    if (c.answered) {
      EXPECT_EQ(3, value);
    }
    const std::vector<Request> asked = agent.Requests();
    ASSERT_EQ(asked.size(), c.requests);
    for (const Request& r : asked) EXPECT_EQ(r.id, asked.front().id);
    // Silence costs each send its wait, no more.
    if (!c.answered && c.requests == c.sends) {
      EXPECT_GE(GetTickCount64() - began, c.sends * 1000ull);
      EXPECT_LE(GetTickCount64() - began, c.sends * 1000ull + 500);
    }
  }
}

TEST_F(LmSnmpTest, AnErrorStatusIsAFailureAndALongValueIsKeptWhole) {
  {
    // The refusal carries a text as well, to show that the error status decides and the value
    // beside it is not copied out. The enclosing block ends this responder before the next one
    // starts.
    Responder agent([](const Request& r, const sockaddr_in& from, Responder& self) {
      self.Send(from, Response(r.community, r.id, 2, Str("echo")));
    });
    UsePort(agent.Port());
    char value[64] = "unchanged";
    EXPECT_EQ(0, LmSnmpGetString("127.0.0.1", value, sizeof value, "1.3.6.1.9"));
    EXPECT_STREQ("unchanged", value);
  }
  // The text is 348 characters long, more than one length byte can express, so the reply has to be
  // read with a multi-byte length.
  const std::string id =
      "MFG:Vorn;CMD:PCLXL,PJL;MDL:M640xe;" + std::string(300, 'x') + ";STATUS:READY;";
  Responder agent([&id](const Request& r, const sockaddr_in& from, Responder& self) {
    self.Send(from, Response(r.community, r.id, 0, Str(id)));
  });
  UsePort(agent.Port());
  std::vector<char> big(1024, 0);
  ASSERT_EQ(1, LmSnmpGetDeviceId("127.0.0.1", big.data(), big.size()));
  EXPECT_EQ(id, std::string(big.data()));
  // A buffer that is too small still counts as success: 15 characters and the terminator fit,
  // which gives \"MFG:Vorn;CMD:PC\".
  char small[16];
  ASSERT_EQ(1, LmSnmpGetDeviceId("127.0.0.1", small, sizeof small));
  EXPECT_EQ(id.substr(0, 15), std::string(small));
}

TEST_F(LmSnmpTest, RowsSortByAddressText) {
  // Rows are filled in by hand, so the sort is tested without an agent or a query.
  auto session = std::make_unique<LmSnmpSession>();
  std::memset(session.get(), 0, sizeof *session);
  const char* addresses[] = {"9.1.1.1", "10.0.0.5", "10.0.0.50", "10.0.0.4"};
  for (int i = 0; i < 4; ++i) std::strcpy(session->rows[i].address, addresses[i]);
  session->row_count = 4;
  LmSnmpSortRows(session.get());
  std::vector<std::string> got;
  for (int i = 0; i < 4; ++i) got.push_back(session->rows[i].address);
  // Texts compare character by character, so every 10.x comes before 9.x;
  // "10.0.0.5" and "10.0.0.50" agree as far as the shorter goes and are
  // never exchanged, so they keep the order the passes left them in.
  EXPECT_EQ((std::vector<std::string>{"10.0.0.4", "10.0.0.50", "10.0.0.5", "9.1.1.1"}), got);
}

TEST_F(LmSnmpTest, UnresolvableAddressAndNullArgumentsFail) {
  LONG value = 5;
  char text[8] = "keep";
  // The name holds spaces and ends in the reserved .invalid domain, so it cannot resolve. No
  // responder runs in this test: each call has to fail on its arguments, and the markers in value
  // and text must survive.
  EXPECT_EQ(0, LmSnmpGetIntegerAt("no such host.invalid", &value, "1.3.6"));
  EXPECT_EQ(0, LmSnmpGetConsoleLanguage(nullptr, &value));
  EXPECT_EQ(0, LmSnmpGetConsoleLanguage("127.0.0.1", nullptr));
  EXPECT_EQ(0, LmSnmpGetDeviceId("127.0.0.1", nullptr, 8));
  EXPECT_EQ(0, LmSnmpWalkJobTable(nullptr, text, sizeof text, text, sizeof text));
  EXPECT_EQ(5, value);
  EXPECT_STREQ("keep", text);
}

// ---- against snmpd -----------------------------------------------------

constexpr char kDeviceId[] = "MFG:Vorn;CMD:PCLXL,PJL,PS;MDL:Color Laser M640xe;CLS:PRINTER;";
// A macro and not a constant, because it is joined to neighbouring string literals at compile
// time.
#define JOB_COLUMN LM_SNMP_MAKER_MIB ".8.59.6.1.1.3"

// Each override line makes snmpd answer that OID with the given value. The job column has three
// text rows, and the column after it starts with an integer; the walk test depends on that order
// to see where the texts end.
std::string AgentConfig() {
  return std::string("sysName m640xe-test\n") +
         "override " LM_SNMP_MAKER_MIB ".8.64.4.2.1.7.2.28110202 octet_str \"" + kDeviceId +
         "\"\n" +
         "override 1.3.6.1.2.1.43.5.1.1.10 integer 3\n"
         "override " JOB_COLUMN
         ".1 octet_str \"first job\"\n"
         "override " JOB_COLUMN
         ".2 octet_str \"second job\"\n"
         "override " JOB_COLUMN
         ".3 octet_str \"third job\"\n"
         "override " LM_SNMP_MAKER_MIB ".8.59.6.1.1.4.1 integer 7\n";
}

class LmSnmpAgentTest : public LmSnmpTest {
 protected:
  // The agent has to be up before its port goes into the settings. If it is not ready, the ASSERT
  // leaves SetUp with the agent's log as the message and gtest skips the test body.
  void SetUp() override {
    LmSnmpTest::SetUp();
    agent_ = std::make_unique<vorn::testing::Snmpd>(Root() / "snmpd", AgentConfig());
    ASSERT_TRUE(agent_->Ready()) << agent_->Log();
    LmSnmpSettings s = LmSnmpDefaultSettings();
    s.agent_port = agent_->Port();
    LmSnmpSetSettings(&s);
    StoreValue(u"SelectCN", {'I'});
    StoreValue(u"IvdubfvIM", Scramble("public"));
  }
  void TearDown() override {
    // The agent is stopped first, since it was started on a directory below Root(), which belongs
    // to the base fixture.
    agent_.reset();
    LmSnmpTest::TearDown();
  }
  std::unique_ptr<vorn::testing::Snmpd> agent_;
};

TEST_F(LmSnmpAgentTest, ReadsDeviceIdConsoleLanguageAndScalars) {
  char id[256] = {};
  ASSERT_EQ(1, LmSnmpGetDeviceId("127.0.0.1", id, sizeof id));
  EXPECT_STREQ(kDeviceId, id);
  LONG language = -1;
  ASSERT_EQ(1, LmSnmpGetConsoleLanguage("127.0.0.1", &language));
  EXPECT_EQ(3, language);
  char name[256] = {};
  ASSERT_EQ(1, LmSnmpGetString("127.0.0.1", name, sizeof name, "1.3.6.1.2.1.1.5.0"));
  EXPECT_STREQ("m640xe-test", name);
  // An object the agent does not have: noSuchName, a failure.
  LONG missing = 99;
  EXPECT_EQ(0, LmSnmpGetIntegerAt("127.0.0.1", &missing, "1.3.6.1.2.1.43.5.1.1.99.1"));
  EXPECT_EQ(99, missing);
}

TEST_F(LmSnmpAgentTest, AnswersThroughTheCommunityTheAgentKnows) {
  // Slot 0 holds a community the agent does not know and stays
  // unanswered; slot 1's request gets the answer.
  StoreValue(u"IvdubfvIM", Scramble("private"));
  StoreValue(u"UvjuarOU62", Scramble("public"));
  LONG language = -1;
  EXPECT_EQ(1, LmSnmpGetConsoleLanguage("127.0.0.1", &language));
  EXPECT_EQ(3, language);
}

// The OID buffer is both input and output: each successful step overwrites it with the OID it
// reached, and the next step goes on from there. Starting at the bare column, three steps give
// rows 1 to 3 and the fourth meets the integer in the next column and fails.
TEST_F(LmSnmpAgentTest, WalksTheJobTableToTheEndOfTheColumnAndOfTheMib) {
  char oid[256] = JOB_COLUMN;
  char value[256];
  std::vector<std::string> jobs;
  char prev[256];
  // The limit of ten steps ends the test even if the walk never stops by itself.
  for (int step = 0; step < 10; ++step) {
    // The position is saved before the call because the call overwrites it, and the check for
    // progress needs both the old and the new one.
    std::strcpy(prev, oid);
    if (LmSnmpWalkJobTable("127.0.0.1", value, sizeof value, oid, sizeof oid) != 1) break;
    if (!LmSnmpOidAdvances(JOB_COLUMN, prev, oid)) break;
    jobs.push_back(value);
  }
  EXPECT_EQ((std::vector<std::string>{"first job", "second job", "third job"}), jobs);
  EXPECT_STREQ(JOB_COLUMN ".3", prev);
  // The next column holds numbers: a text walk refuses the first of them
  // and leaves the OID where the column ended.
  EXPECT_STREQ(JOB_COLUMN ".3", oid);

  // Past the last object of the agent: noSuchName ends the walk.
  char end[256] = "1.3.6.1.99";
  std::strcpy(value, "keep");
  EXPECT_EQ(0, LmSnmpWalkJobTable("127.0.0.1", value, sizeof value, end, sizeof end));
  EXPECT_STREQ("1.3.6.1.99", end);
  EXPECT_STREQ("keep", value);
}

}  // namespace
