// PJL replies handed to the parser chunk by chunk, as the back-channel
// reader would: complete, cut, given up, and each kind's items.
#include "lm_fixture.h"
#include "lm_jobstat.h"
#include "lm_pjlreply.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class PjlReplyTest : public vorn::testing::MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    ctl::AddPort({.name = u"FILE:"});
    port_ = Open(u"FILE:");
    ASSERT_NE(port_, nullptr);
  }
  // One call of the parser on `text` from `from`.
  int Feed(const std::string& text, size_t* cursor, DWORD* flags = nullptr) {
    DWORD own = 0;
    return LmHandlePjlReply(text, cursor, port_, flags != nullptr ? flags : &own, false);
  }
  // Feeds the text reply by reply, as the reader does; the cursor at the end.
  size_t FeedAll(const std::string& text, DWORD* flags = nullptr) {
    size_t cursor = 0;
    while (cursor < text.size() && Feed(text, &cursor, flags) == kLmPjlReplyDone) {
    }
    return cursor;
  }
  LmStatusItem* Item(const char* name) {
    return LmLookupStatusItem(name, port_->status_items, port_);
  }
  DWORD Number(const char* name) {
    LmStatusItem* row = Item(name);
    DWORD v = 0xDEADBEEF;
    if (row != nullptr && row->data != nullptr) std::memcpy(&v, row->data, 4);
    return v;
  }
  std::u16string Display() {
    LmStatusItem* row = Item("PrinterDisplay");
    if (row == nullptr || row->data == nullptr) return u"<none>";
    DWORD kind = 0;
    std::memcpy(&kind, row->data, 4);
    if (kind != 16) return u"<kind>";
    std::u16string text;
    for (size_t i = 0; i < 32; ++i) {
      char16_t c = 0;
      std::memcpy(&c, row->data + 4 + 2 * i, 2);
      if (c == 0) break;
      text.push_back(c);
    }
    return text;
  }
  LmPortContext* port_ = nullptr;
};

const std::string kReady =
    "@PJL USTATUS DEVICE\r\nCODE=10001\r\nDISPLAY=\"Ready\"\r\nONLINE=TRUE\r\n\f";

TEST_F(PjlReplyTest, ADeviceReplyWholeOrInChunks) {
  size_t cursor = 0;
  EXPECT_EQ(kLmPjlReplyDone, Feed(kReady, &cursor));
  EXPECT_EQ(kReady.size(), cursor);
  EXPECT_EQ(u"Ready", Display());
  EXPECT_EQ(1u, Item("PrinterDisplay")->dirty);

  // Cut inside the DISPLAY line: the cursor waits at that line, and the
  // rest put behind it completes the reply.
  const std::string busy =
      "@PJL INFO STATUS\r\nCODE=10023\r\nDISPLAY=\"Printing \xE2\x9C\x93\"\r\nONLINE=TRUE\r\n\f";
  const size_t cut = busy.find("DISPLAY") + 3;
  std::string chunk = busy.substr(0, cut);
  cursor = 0;
  EXPECT_EQ(kLmPjlReplyWaiting, Feed(chunk, &cursor));
  EXPECT_EQ(busy.find("DISPLAY"), cursor);
  std::string next = chunk.substr(cursor) + busy.substr(cut);
  cursor = 0;
  EXPECT_EQ(kLmPjlReplyDone, Feed(next, &cursor));
  EXPECT_EQ(next.size(), cursor);
  EXPECT_EQ(u"Printing V", Display());  // the check mark shows as V
}

TEST_F(PjlReplyTest, AReplyThatNeverEndsIsGivenUpWhenItsRestRepeats) {
  struct Case {
    const char* name;
    std::vector<std::string> rests;
    size_t given_up_at;  // 0: never
  };
  const std::vector<Case> cases = {
      {"X, Y, Y", {"X1\r\n", "Y1\r\n", "Y1\r\n"}, 3},
      {"X, X", {"X1\r\n", "X1\r\n"}, 0},
      {"X, Y, Z, Z", {"X1\r\n", "Y1\r\n", "Z1\r\n", "Z1\r\n"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LmResetPjlParser(port_->reply_parser, true);
    // The first line opens a device reply; a line no field names stops it.
    const std::string first = "@PJL USTATUS DEVICE\r\n";
    size_t cursor = 0;
    ASSERT_EQ(kLmPjlReplyWaiting, Feed(first + c.rests[0], &cursor));
    ASSERT_EQ(first.size(), cursor);
    size_t given_up = 0;
    for (size_t i = 1; i < c.rests.size(); ++i) {
      cursor = 0;
      EXPECT_EQ(kLmPjlReplyWaiting, Feed(c.rests[i], &cursor));
      if (cursor == c.rests[i].size() && given_up == 0) given_up = i + 1;
    }
    EXPECT_EQ(c.given_up_at, given_up);
    // Once given up, text goes up to the next form feed.
    if (given_up != 0) {
      cursor = 0;
      EXPECT_EQ(kLmPjlReplyDone, Feed("more of it\f" + kReady, &cursor));
      EXPECT_EQ(11u, cursor);
    }
  }
}

TEST_F(PjlReplyTest, TextThatIsNoReplyIsDroppedAndAFirstLineIsAwaited) {
  size_t cursor = 0;
  EXPECT_EQ(kLmPjlReplyDiscarding, Feed("garbage without end", &cursor));
  EXPECT_EQ(19u, cursor);
  cursor = 0;
  EXPECT_EQ(kLmPjlReplyDone, Feed("still garbage\f", &cursor));
  EXPECT_EQ(14u, cursor);
  cursor = 0;
  EXPECT_EQ(kLmPjlReplyWaiting, Feed("@PJL USTA", &cursor));
  EXPECT_EQ(0u, cursor);
  // NUL bytes are bytes: the reply completes and shows them as spaces.
  const char raw[] = "@PJL INFO STATUS\r\nDISPLAY=\"Re\0dy\"\r\n\f";
  const std::string with_nul(raw, sizeof raw - 1);
  EXPECT_EQ(with_nul.size(), FeedAll(with_nul));
  EXPECT_EQ(u"Re dy", Display());
  // An unknown reply is dropped whole; the next one is read.
  EXPECT_EQ(std::string("@PJL INFO UNKNOWN\r\nX=1\r\n\f").size() + kReady.size(),
            FeedAll("@PJL INFO UNKNOWN\r\nX=1\r\n\f" + kReady));
}

TEST_F(PjlReplyTest, VariablesInquiriesAndTheSmallQueries) {
  port_->device_mask = kLmOwnModel;  // OppPaperType5 exists for the own model
  struct Case {
    const char* name;
    std::string reply;
    const char* item;
    DWORD want;
    bool variables;  // sets the reader's variables bit
  };
  const std::vector<Case> cases = {
      {"INQUIRE OUTBIN", "@PJL INQUIRE OUTBIN\r\nOUTTRAY2\r\n\f", "OppOuttray", 2, false},
      {"INQUIRE PAPERTYPE3", "@PJL INQUIRE PAPERTYPE3\r\nHEAVY\r\n\f", "OppPaperType3", 18, false},
      {"variables: power save time", "@PJL INFO VARIABLES\r\nPOWERSAVE=ON\r\nPOWERSAVETIME=30\r\n\f",
       "OppPowerSaveTime", 30, true},
      {"variables: the second power save time",
       "@PJL INFO VARIABLES\r\nPOWERSAVETIME2=240 [2 RANGE]\r\n\t5\r\n\t240\r\n\f",
       "OppPowerSaveTime2", 240, true},
      {"variables: paper type 5", "@PJL INFO VARIABLES\r\nPAPERTYPE5=ENVELOPE\r\n\f", "OppPaperType5",
       7, true},
      {"variables: multi-purpose direction", "@PJL INFO VARIABLES\r\nINTRAYMTDIR=LONG\r\n\f",
       "OppIntrayMTDir", 1, true},
      {"page count", "@PJL INFO PAGECOUNT\r\nPAGECOUNT=12345\r\n\f", "PageCount", 12345, false},
      {"display language asked", "@PJL DINQUIRE LANG\r\nGERMAN\r\n\f", "DisplayLang", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port_->query_flag = 1;
    DWORD flags = 0x5;
    EXPECT_EQ(c.reply.size(), FeedAll(c.reply, &flags));
    EXPECT_EQ(c.want, Number(c.item));
    EXPECT_EQ(c.variables ? 0x80000005u : 0x5u, flags);
  }
  // COPIES reaches no item; the reply still completes.
  const std::string copies = "@PJL INFO VARIABLES\r\nCOPIES=1 [2 RANGE]\r\n\t1\r\n\t999\r\n\f";
  EXPECT_EQ(copies.size(), FeedAll(copies));
  // An INQUIRE waits for its form feed without consuming anything.
  size_t cursor = 0;
  EXPECT_EQ(kLmPjlReplyWaiting, Feed("@PJL INQUIRE OUTBIN\r\nOUTTRAY1\r\n", &cursor));
  EXPECT_EQ(2u, Number("OppOuttray"));
  // The service tag, seven characters at most.
  LmResetPjlParser(port_->reply_parser, true);
  port_->query_flag = 1;
  FeedAll("@PJL INFO SERVICETAG\r\nABC1234567\r\n\f");
  EXPECT_STREQ("ABC1234", port_->service_tag);
  EXPECT_STREQ("ABC1234", reinterpret_cast<char*>(Item("ServiceTag")->data));
}

TEST_F(PjlReplyTest, JobRepliesCarryTheJobIdIntoTheJobInformation) {
  LmStatusItem* info = Item("PrintingJobInfo2");
  // A NAME line with no START or END before it changes nothing.
  FeedAll("@PJL USTATUS JOB\r\nNAME=\"MSJOB 42\"\r\n\f");
  EXPECT_EQ(nullptr, info->data);
  FeedAll("@PJL USTATUS JOB\r\nSTART\r\nNAME=\"MSJOB 42\"\r\n\f");
  ASSERT_NE(nullptr, info->data);
  DWORD job = 0;
  std::memcpy(&job, info->data + kLmInfoJobId, 4);
  EXPECT_EQ(42u, job);
  EXPECT_EQ(1u, info->dirty);
  EXPECT_EQ(kLmInfoStarted, info->flags & (kLmInfoStarted | kLmInfoEnded));
  // Pages count up from the first report.
  FeedAll("@PJL USTATUS PAGE\r\n3\r\n\f");
  DWORD pages = 0;
  std::memcpy(&pages, info->data + kLmInfoPageCount, 4);
  EXPECT_EQ(3u, pages);
  FeedAll("@PJL USTATUS JOB\r\nEND\r\nNAME=\"MSJOB 42\"\r\nPAGES=3\r\n\f");
  EXPECT_EQ(kLmInfoStarted | kLmInfoEnded, info->flags & (kLmInfoStarted | kLmInfoEnded));
}

TEST_F(PjlReplyTest, ConfigurationAddsOptionsAndTrayTypes) {
  LmResetDisplayItems(port_, false);  // the default bins, trays 1 to 4 of type 3
  const std::string config =
      "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\nINTRAY2TYPE=NORMAL\r\nDUPLEX\r\n"
      "OUT TRAYS OUTTRAY2\r\nMEMORY=524288\r\n\f";
  // Lines of no section are passed over.
  EXPECT_EQ(config.size(), FeedAll(config));
  LmStatusItem* options = Item("PrinterOptConfig");
  ASSERT_NE(nullptr, options->data);
  DWORD count = 0;
  std::memcpy(&count, options->data, 4);
  EXPECT_EQ(2u, count);
  WORD ids[2] = {};
  std::memcpy(&ids[0], options->data + 4, 2);
  std::memcpy(&ids[1], options->data + 12, 2);
  EXPECT_EQ(1, ids[0]);
  EXPECT_EQ(6001, ids[1]);
  WORD type = 0;
  std::memcpy(&type, Item("PrinterBinConfig")->data + 4 + 12 * 2 + 2, 2);
  EXPECT_EQ(2, type);
}

}  // namespace
