// The job identity record: its texts by job kind, the owner rules, the
// printer and port from the spooler, and the stub ticket hook that makes
// no ticket.
#include "pjl_fixture.h"

#include "description/ddd_db.h"
#include "ddmid.h"
#include "job/tkt.h"

#include <platform/control/sysinfo.h>

namespace {

using pjl_testing::Header;
using pjl_testing::PjlTest;

// In the raw string \r stays a backslash and a letter; the quoted name in the description turns it
// into the carriage return at which tkt_GetOptionName cuts.
const std::string kDescription = Header() + R"(
document_settings:
  - {id: 266, name: Job Type, default: 1, options: [normal, secure]}
document_options:
  - {label: normal, name: "Normal print\rwith a second line", value: {word: 0}}
  - {label: secure, name: Secure print, value: {word: 1}}
)";

// Opens kDescription in place of the base fixture's pair and prepares an input that the tests
// vary. The printer and port names stay null, so they come from the spooler, and resourceModule
// stays null, so no resource text can be loaded.
class TktIdentityTest : public PjlTest {
 protected:
  void SetUp() override {
    PjlTest::SetUp();
    ddd_ClosePair(&model, &companion);
    ASSERT_EQ(Open(kDescription), DDD_OK);
    db_ = DescriptionDb{&model, &companion, nullptr};
    input_.printerHandle = printer_;
    input_.descriptionDb = &db_;
    input_.settings = settings_.get();
    input_.printerData = printerData_.get();
    input_.documentName = u"Quarterly report";
    input_.stringBase = 7;
    // With Sleep simulated, the owner test can count the waits between the user name retries
    // instead of spending them.
    ctl::SetSleepSimulated(true);
  }

  DescriptionDb db_{};
  JobIdentityInput input_{};
};

TEST_F(TktIdentityTest, TextsByJobKind) {
  struct {
    const char* name;
    std::function<void(TktIdentityTest&)> setup;
    WORD kind;
    const char* kindText;
    BYTE hour, minute;
  } cases[] = {
      {"plain job: the job type's name to its line end", nullptr, 0, "Normal print", 0, 0},
      {"secure job",
       [](TktIdentityTest& t) {
         // The job type decides the kind (1 becomes 3), while the text is looked up through
         // DDMID_OUTPUT_BIN, so both have to be set.
         t.SetWord(DDMID_JOB_TYPE, 1);
         t.SetWord(DDMID_OUTPUT_BIN, 1);
       },
       3, "Secure print", 0, 0},
      {"timed job keeps its hour and minute",
       [](TktIdentityTest& t) {
         t.SetByte(DDMID_JOB_TYPE, 4);
         t.SetByte(DDMID_DELAY_HOUR, 21);
         t.SetByte(DDMID_DELAY_MINUTE, 45);
       },
       5, "Normal print", 21, 45},
      {"suppressed job names its text setting",
       [](TktIdentityTest& t) {
         // This setting is tested ahead of the job type and gives kind 8, whose text is the save
         // file name and not an option name.
         t.SetByte(DDMID_STORE_IN_PRINTER, 1);
         t.SetText(DDMID_SAVE_FILE_NAME, u"Proof");
       },
       8, "Proof", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without clearing, the output bin of the secure case would give the timed case the text
    // "Secure print".
    std::memset(settings_.get(), 0, sizeof(SettingsBuffer));
    if (c.setup) c.setup(*this);
    JobIdentity record;
    JobIdentityDesc desc;
    ASSERT_TRUE(tkt_FillJobIdentity(&input_, &record, &desc));
    EXPECT_EQ(desc.jobKind, c.kind);
    EXPECT_STREQ(record.jobKindText, c.kindText);
    // This compares addresses, not characters: the descriptor has to point into the record.
    EXPECT_EQ(desc.jobKindText, record.jobKindText);
    EXPECT_EQ(desc.hour, c.hour);
    EXPECT_EQ(desc.minute, c.minute);
    EXPECT_STREQ(record.printerName, "M640xe");
    EXPECT_STREQ(record.portName, "LPT1:");
    EXPECT_STREQ(record.documentName, "Quarterly report");
    EXPECT_EQ(desc.documentName, record.documentName);
    EXPECT_EQ(desc.destinationName, nullptr);
  }
}

TEST_F(TktIdentityTest, Owner) {
  struct {
    const char* name;
    const char16_t* user;
    WORD kind;
    const char16_t* ownerName;
    const char* owner;
  } cases[] = {
      {"the user", u"alice", 0, nullptr, "alice"},
      {"the caller's owner", u"alice", 0, u"erin", "erin"},
      {"the owner setting", u"alice", 1, u"erin", "frank"},
      {"a service: unknown after asking again", u"SYSTEM", 0, nullptr, "UnknownUser"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ctl::SetUserName(c.user);
    std::memset(printerData_.get(), 0, sizeof(PrinterData));
    SetWord(DDMID_OWNER_SOURCE, c.kind);
    // The owner setting is filled in for all cases, but kind 0 ignores it; with kind 1 it wins
    // over the caller's "erin".
    SetText(DDMID_OWNER_NAME, u"frank");
    input_.ownerName = c.ownerName;
    JobIdentity record;
    JobIdentityDesc desc;
    ASSERT_TRUE(tkt_FillJobIdentity(&input_, &record, &desc));
    EXPECT_STREQ(record.jobOwner, c.owner);
  }
  // The last case alone sleeps: its first query runs at once, and three retries wait 1 ms each.
  EXPECT_EQ(ctl::SleptMilliseconds(), 3u);
}

TEST_F(TktIdentityTest, TheHookMakesNoTicket) {
  char ticket[64];
  std::memset(ticket, 'x', sizeof ticket);
  // The hook leaves the result at its initial 0 and the buffer as it was. A null ticket ends the
  // call before the record is built.
  EXPECT_EQ(tkt_BuildJobIdentity(&input_, ticket), 0u);
  EXPECT_EQ(ticket[0], 'x');
  EXPECT_EQ(tkt_BuildJobIdentity(&input_, nullptr), 0u);
  // Steps that cannot be done: a direct-fax job without destinations, a
  // box job without its separator text.
  input_.faxJob = 1;
  JobIdentity record;
  JobIdentityDesc desc;
  EXPECT_FALSE(tkt_FillJobIdentity(&input_, &record, &desc));
  input_.faxJob = 0;
  // Job type 3 is kind 9, whose text needs the separator from resourceModule, which is null here.
  // faxJob is reset first because a direct-fax job would not reach this path.
  SetWord(DDMID_JOB_TYPE, 3);
  EXPECT_FALSE(tkt_FillJobIdentity(&input_, &record, &desc));
}

}  // namespace
