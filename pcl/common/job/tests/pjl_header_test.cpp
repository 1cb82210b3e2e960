// The PJL job header: settings in, header lines out, for the record forms,
// the value writers, the conditions and the duplicate rule; every result
// code; the size bound; what a user's text can and cannot do to the lines.
#include "ddmid.h"
#include "pjl_fixture.h"

namespace {

using pjl_testing::Composed;
using pjl_testing::Header;
using pjl_testing::kComments;
using pjl_testing::kUel;
using pjl_testing::Lines;
using pjl_testing::PjlTest;

// The smallest description a header can be composed from here: a size allowance and no model
// flags. Records are then written in plain form, command and value joined without added quotes.
constexpr char kPlain[] = "pjl_header_size: 4096";
// Flag 0x40000 selects the JOBATTR form. A setting's text is then put in double quotes together
// with the record's value text, so value "@PAPR=" with paper 9 ends as @PJL SET
// JOBATTR="@PAPR=A4".
constexpr char kJobAttr[] = "pjl_header_size: 4096, model_flags: 0x40000";

// One table row. The attributes and records are description text for Describe, and setup may be
// null when zeroed settings are enough. An empty expected string means that no record produced a
// line, which is still a successful header.
struct ValueCase {
  const char* name;
  const char* attributes;
  const char* records;
  std::function<void(PjlTest&)> setup;
  const char* lines;  // the header after the comment lines
};

// Rows of a table share one fixture, so RunTable has to undo whatever the previous row's setup
// changed before it composes again.
class PjlHeaderTest : public PjlTest {
 protected:
  // Resets the state, describes the model, applies the row's setup and composes, in that order.
  // The setup comes last so that its changes to settings or context survive the reset. A negative
  // status ends the whole table, because the fatal assertion returns from this function and the
  // later rows are not run.
  void RunTable(const std::vector<ValueCase>& cases) {
    for (const ValueCase& c : cases) {
      SCOPED_TRACE(c.name);
      // Zero is the baseline the expected lines are written against: a bool reads as OFF and an
      // empty text stays empty. Without this, a value set in one row would leak into the next.
      std::memset(settings_.get(), 0, sizeof(SettingsBuffer));
      std::memset(printerData_.get(), 0, sizeof(PrinterData));
      context_.pageCount = 0;
      context_.pageCountOffset = 0;
      // Some rows replace the name with a longer one, so it is put back here. The pointer refers
      // to a literal and stays valid for as long as the context holds it.
      context_.documentName = u"Report";
      context_.ticketPresent = 0;
      Describe(c.attributes, c.records);
      if (c.setup) c.setup(*this);
      const Composed composed = Compose();
      ASSERT_GE(composed.status, 0);
      EXPECT_EQ(Records(composed), c.lines);
    }
  }
};

// Leaving a record out differs from writing an empty value: an empty number list, an absent ticket
// or a 13-byte document name without long names gives no line, while a box number of "000" still
// gives "@PJL SET BOX=" with nothing behind it. With model flag 0x2 the long name is cut instead,
// after 24 bytes, which is why that expected line ends in a space.
TEST_F(PjlHeaderTest, ValuesByTypeAndByWriter) {
  RunTable({
      {"no records: the exit and the comment lines alone", kPlain, "", nullptr, ""},
      {"a fixed line", kPlain,
       "  - {id: 1, ddmid: 0, command: \"@PJL ENTER LANGUAGE=\", value: PCLXL}\n", nullptr,
       "@PJL ENTER LANGUAGE=PCLXL\n"},
      {"copy count by value", kPlain, "  - {id: 1, ddmid: 12, command: \"@PJL SET QTY=\"}\n",
       [](PjlTest& t) { t.SetShort(DDMID_COPIES, 3); }, "@PJL SET QTY=3\n"},
      {"bool on and off", kPlain,
       "  - {id: 1, ddmid: 4099, command: \"@PJL SET A=\"}\n  - {id: 2, ddmid: 4123, command: "
       "\"@PJL SET B=\"}\n",
       [](PjlTest& t) { t.SetBool(DDMID_HARD_DISK, true); }, "@PJL SET A=ON\n@PJL SET B=OFF\n"},
      {"unsigned 32-bit and byte", kPlain,
       "  - {id: 1, ddmid: 8205, command: \"@PJL SET V=\"}\n  - {id: 2, ddmid: 446, command: "
       "\"@PJL SET W=\"}\n",
       [](PjlTest& t) {
         // 4000000000 is above 2147483647, the largest signed 32-bit value, and 255 does not fit a
         // signed byte. Writing either as signed would give a negative number, so these values pin
         // the unsigned conversion.
         t.SetDword(DDMID_XL_CLASS, 4000000000u);
         t.SetByte(DDMID_BOOKLET_SETS, 255);
       },
       "@PJL SET V=4000000000\n@PJL SET W=255\n"},
      {"standard paper", kPlain, "  - {id: 1, ddmid: 410, command: \"@PJL SET PAPER=\"}\n",
       [](PjlTest& t) { t.SetWord(DDMID_SPECIAL_PAPER, 9); }, "@PJL SET PAPER=A4\n"},
      {"user paper fed long edge first", kPlain,
       "  - {id: 1, ddmid: 410, command: \"@PJL SET PAPER=\"}\n",
       [](PjlTest& t) {
         // Paper 262 is a user size, written as UNFIXED and two lengths. With tray 4 the feed
         // value 1 puts 298 before 210; the next row reaches the reverse order through tray 264
         // and the second feed setting.
         t.SetWord(DDMID_SPECIAL_PAPER, 262);
         t.SetWord(DDMID_INSERT_SHEET_TRAY, 4);
         t.SetByte(DDMID_SPECIAL_FEED, 1);
       },
       "@PJL SET PAPER=UNFIXED:298:210\n"},
      {"user paper fed short edge first", kPlain,
       "  - {id: 1, ddmid: 410, command: \"@PJL SET PAPER=\"}\n",
       [](PjlTest& t) {
         // DDMID_SPECIAL_FEED stays 0 here, so the order 210:298 has to come from
         // DDMID_SPECIAL_FEED_2, the feed setting that goes with tray 264.
         t.SetWord(DDMID_SPECIAL_PAPER, 262);
         t.SetWord(DDMID_INSERT_SHEET_TRAY, 264);
         t.SetByte(DDMID_SPECIAL_FEED_2, 2);
       },
       "@PJL SET PAPER=UNFIXED:210:298\n"},
      {"feed edge of the manual tray", kPlain,
       "  - {id: 1, ddmid: 412, command: \"@PJL SET EDGE=\"}\n",
       [](PjlTest& t) {
         // The feed value 2 counts only together with the two tray settings. The following row
         // sets the same feed value without them and gets LEF instead of SEF.
         t.SetByte(DDMID_COVER_FROM_SPECIAL_TRAY, 1);
         t.SetWord(DDMID_COVER_TRAY_2, 4);
         t.SetByte(DDMID_SPECIAL_FEED, 2);
       },
       "@PJL SET EDGE=SEF\n"},
      {"feed edge of the other trays", kPlain,
       "  - {id: 1, ddmid: 412, command: \"@PJL SET EDGE=\"}\n",
       [](PjlTest& t) { t.SetByte(DDMID_SPECIAL_FEED, 2); }, "@PJL SET EDGE=LEF\n"},
      {"number list sorted without repeats or outsiders", kPlain,
       "  - {id: 1, ddmid: 1834, command: \"@PJL SET PAGES=\"}\n",
       [](PjlTest& t) {
         // Unsorted input with a repeat and values at both ends: 5 appears twice and is written
         // once, 1 and 9999 are both dropped as outsiders, and the rest is sorted, which leaves
         // 3:5.
         const WORD values[] = {5, 3, 5, 1, 9999};
         // The list occupies consecutive setting numbers, so the five values go to 1834 through
         // 1838.
         for (WORD i = 0; i < 5; ++i) t.SetWord(static_cast<WORD>(1834 + i), values[i]);
       },
       "@PJL SET PAGES=3:5\n"},
      {"empty number list leaves the record out", kPlain,
       "  - {id: 1, ddmid: 1834, command: \"@PJL SET PAGES=\"}\n", nullptr, ""},
      {"box number without leading zeros", kPlain,
       "  - {id: 1, ddmid: 435, command: \"@PJL SET BOX=\"}\n",
       [](PjlTest& t) { t.SetText(DDMID_DELAY_TEXT, u"0012"); }, "@PJL SET BOX=12\n"},
      {"box number of zeros", kPlain, "  - {id: 1, ddmid: 435, command: \"@PJL SET BOX=\"}\n",
       [](PjlTest& t) { t.SetText(DDMID_DELAY_TEXT, u"000"); }, "@PJL SET BOX=\n"},
      {"short document name", kPlain, "  - {id: 1, ddmid: 0x9026, command: \"@PJL SET DOC=\"}\n",
       nullptr, "@PJL SET DOC=Report\n"},
      {"document name past 12 bytes without long names", kPlain,
       "  - {id: 1, ddmid: 0x9026, command: \"@PJL SET DOC=\"}\n",
       [](PjlTest& t) { t.context_.documentName = u"Thirteen char"; }, ""},
      {"document name cut at 24 bytes with long names", "pjl_header_size: 4096, model_flags: 0x2",
       "  - {id: 1, ddmid: 0x9026, command: \"@PJL SET DOC=\"}\n",
       [](PjlTest& t) { t.context_.documentName = u"Quarterly report of the northern region"; },
       "@PJL SET DOC=Quarterly report of the \n"},
      {"document name rule 0 writes the text setting", kPlain,
       "  - {id: 1, ddmid: 1831, command: \"@PJL SET NAME=\"}\n",
       [](PjlTest& t) { t.SetText(DDMID_JOB_NAME, u"Plan"); }, "@PJL SET NAME=Plan\n"},
      {"document name rule 1 writes the document", kPlain,
       "  - {id: 1, ddmid: 1831, command: \"@PJL SET NAME=\"}\n",
       [](PjlTest& t) { t.SetByte(DDMID_JOB_NAME_SOURCE, 1); }, "@PJL SET NAME=Report\n"},
      {"ticket when present", kPlain, "  - {id: 1, ddmid: 8201, command: \"@PJL SET TICKET=\"}\n",
       [](PjlTest& t) {
         t.context_.ticketPresent = 1;
         // Four bytes copy the three characters and the terminating zero.
         std::memcpy(t.context_.ticketText, "T-1", 4);
       },
       "@PJL SET TICKET=T-1\n"},
      {"no ticket", kPlain, "  - {id: 1, ddmid: 8201, command: \"@PJL SET TICKET=\"}\n", nullptr,
       ""},
      {"delay time later today", kPlain,
       "  - {id: 1, ddmid: 0x8010, command: \"@PJL SET HOLD=\"}\n",
       [](PjlTest& t) {
         // The fixture's clock stands at 14:07:09 on 2026-03-05. A delay to 14:07 names the
         // current minute, and this still counts as today although nine seconds of it have gone.
         t.SetByte(DDMID_DELAY_HOUR, 14);
         t.SetByte(DDMID_DELAY_MINUTE, 7);
       },
       "@PJL SET HOLD=2026:03:05:14:07\n"},
      {"delay time passed moves to tomorrow", kPlain,
       "  - {id: 1, ddmid: 0x8010, command: \"@PJL SET HOLD=\"}\n",
       [](PjlTest& t) {
         // 09:30 is earlier than 14:07, so the date moves on from 03:05 to 03:06 while hour and
         // minute stay as set. Single digits are padded to two.
         t.SetByte(DDMID_DELAY_HOUR, 9);
         t.SetByte(DDMID_DELAY_MINUTE, 30);
       },
       "@PJL SET HOLD=2026:03:06:09:30\n"},
      {"JOBATTR form with a value text", kJobAttr,
       "  - {id: 1, ddmid: 410, command: \"@PJL SET JOBATTR=\", value: \"@PAPR=\"}\n",
       [](PjlTest& t) { t.SetWord(DDMID_SPECIAL_PAPER, 9); }, "@PJL SET JOBATTR=\"@PAPR=A4\"\n"},
      {"JOBATTR form quotes a text setting", kJobAttr,
       "  - {id: 1, ddmid: 5121, command: \"@PJL SET OWNER=\"}\n",
       [](PjlTest& t) { t.SetText(DDMID_OWNER_NAME, u"bob"); }, "@PJL SET OWNER=\"bob\"\n"},
      {"JOBATTR record whose value is left out is left out whole", kJobAttr,
       "  - {id: 1, ddmid: 8201, command: \"@PJL SET JOBATTR=\", value: \"@TCKT=\"}\n", nullptr,
       ""},
  });
}

// The text is consumed by composing: the composer empties the field in the settings it was given,
// so a second header from the same settings must not carry it again.
TEST_F(PjlHeaderTest, OnceStringIsWrittenOnceAndCleared) {
  Describe(kPlain, "  - {id: 1, ddmid: 329, command: \"@PJL SET ONCE=\"}\n");
  // The field holds single-byte text.
  LONG size = 0;
  WORD type = 0;
  // For this text setting dm_GetValue hands back the address of the field inside the settings,
  // packed into an integer. The test writes through that address.
  ULONGLONG slot = 0;
  ASSERT_EQ(
      dm_GetValue(DDMID_ONCE_STRING, settings_.get(), printerData_.get(), &type, &size, &slot),
      DMA_STATUS_OK);
  // Six bytes are the five letters of "hello" and the terminating zero.
  std::memcpy(reinterpret_cast<char*>(static_cast<ULONG_PTR>(slot)), "hello", 6);
  EXPECT_EQ(Records(Compose()), "@PJL SET ONCE=hello\n");
  // Nothing is reset between the two calls, so the empty result can only come from the first call
  // having cleared the field. The now empty text leaves the whole record out.
  EXPECT_EQ(Records(Compose()), "");
}

// Neighbouring records with the same command are alternatives, and the first one whose conditions
// hold is written. For JOBATTR the command is the same throughout, so more is compared: a
// setting's record by its whole value text, a fixed one by its key up to the equals sign. The
// quoted "@K=1" and the bare @K=2 share the key @K, so the second is dropped, while @L=3 is kept.
TEST_F(PjlHeaderTest, ConditionsAndAlternatives) {
  // The first record needs setting 4099 to be on and the second has no condition. It therefore
  // serves as the fallback, and exactly one of the two lines appears.
  const std::string duplex =
      "  - {id: 1, ddmid: 0, command: \"@PJL SET DUPLEX=\", value: \"ON\",\n"
      "     conditions: [{number: 1, op: 1, ddmid: 4099, value: {bool: true}, link: 0}]}\n"
      "  - {id: 2, ddmid: 0, command: \"@PJL SET DUPLEX=\", value: \"OFF\"}\n";
  // A record with a different command ends the run of alternatives. The DUPLEX record behind it is
  // then written even though a DUPLEX line is already in the header.
  const std::string between = "  - {id: 3, ddmid: 0, command: \"@PJL SET X=\", value: \"1\"}\n";
  const std::string again =
      "  - {id: 4, ddmid: 0, command: \"@PJL SET DUPLEX=\", value: \"AGAIN\"}\n";
  // Two blocks: (410 is 9 OR 100 < 410), then (4123 is not on). A block
  // that fails resets the count and the next block is tried.
  const std::string blocks =
      "  - {id: 1, ddmid: 0, command: \"@PJL SET OR=\", value: \"YES\",\n"
      "     conditions: [{number: 1, op: 1, ddmid: 410, value: {word: 9}, link: 2},\n"
      "                  {number: 2, op: 5, ddmid: 410, value: {word: 100}, link: 3},\n"
      "                  {number: 3, op: 2, ddmid: 4123, value: {bool: true}, link: 0}]}\n";
  RunTable({
      {"first alternative holds", kPlain, duplex.c_str(),
       [](PjlTest& t) { t.SetBool(DDMID_HARD_DISK, true); }, "@PJL SET DUPLEX=ON\n"},
      {"second alternative when the first fails", kPlain, duplex.c_str(), nullptr,
       "@PJL SET DUPLEX=OFF\n"},
      {"another record between: both written", kPlain, (duplex + between + again).c_str(),
       [](PjlTest& t) { t.SetBool(DDMID_HARD_DISK, true); },
       "@PJL SET DUPLEX=ON\n@PJL SET X=1\n@PJL SET DUPLEX=AGAIN\n"},
      {"first OR member holds", kPlain, blocks.c_str(),
       [](PjlTest& t) {
         // Switching on DDMID_RAM_DISK makes the second block fail, so YES can come only from the
         // first block, here through its first member.
         t.SetWord(DDMID_SPECIAL_PAPER, 9);
         t.SetBool(DDMID_RAM_DISK, true);
       },
       "@PJL SET OR=YES\n"},
      {"last OR member holds", kPlain, blocks.c_str(),
       [](PjlTest& t) {
         // 500 is not 9 but is above 100, so the second OR member decides. The second block is
         // kept failing as in the row before.
         t.SetWord(DDMID_SPECIAL_PAPER, 500);
         t.SetBool(DDMID_RAM_DISK, true);
       },
       "@PJL SET OR=YES\n"},
      {"both blocks fail", kPlain, blocks.c_str(),
       [](PjlTest& t) {
         // 50 is neither 9 nor above 100, and the second block fails because its setting is on.
         // With no block left the record is left out. The next row differs only in that setting
         // and gets its line.
         t.SetWord(DDMID_SPECIAL_PAPER, 50);
         t.SetBool(DDMID_RAM_DISK, true);
       },
       ""},
      {"the first block fails, the second holds", kPlain, blocks.c_str(),
       [](PjlTest& t) { t.SetWord(DDMID_SPECIAL_PAPER, 50); }, "@PJL SET OR=YES\n"},
      {"JOBATTR records of a setting compare their whole value text", kJobAttr,
       "  - {id: 1, ddmid: 410, command: \"@PJL SET JOBATTR=\", value: \"@PAPR=\"}\n"
       "  - {id: 2, ddmid: 411, command: \"@PJL SET JOBATTR=\", value: \"PAPR=\"}\n",
       [](PjlTest& t) {
         // Both records have the same command and stand next to each other, but "@PAPR=" and
         // "PAPR=" differ in one character. That is enough to keep them from being alternatives,
         // so both lines are written.
         t.SetWord(DDMID_SPECIAL_PAPER, 9);
         t.SetWord(DDMID_SPECIAL_PAPER_2, 11);
       },
       "@PJL SET JOBATTR=\"@PAPR=A4\"\n@PJL SET JOBATTR=\"PAPR=A5\"\n"},
      {"fixed JOBATTR attributes compare their key", kJobAttr,
       "  - {id: 1, ddmid: 0, command: \"@PJL SET JOBATTR=\", value: \"\\\"@K=1\\\"\"}\n"
       "  - {id: 2, ddmid: 0, command: \"@PJL SET JOBATTR=\", value: \"@K=2\"}\n"
       "  - {id: 3, ddmid: 0, command: \"@PJL SET JOBATTR=\", value: \"@L=3\"}\n",
       nullptr, "@PJL SET JOBATTR=\"@K=1\"\n@PJL SET JOBATTR=@L=3\n"},
  });
}

// Setting 336 suppresses records that do not carry extra: 1. Suppression does not release the
// command: record 2 is flagged, yet it follows record 1 with the same command and is dropped as
// its duplicate. Record 3 has no such neighbour and is the one line left.
TEST_F(PjlHeaderTest, SuppressedRecordsKeepOnlyFlaggedOnes) {
  const std::string records =
      "  - {id: 1, ddmid: 0, command: \"@PJL SET A=\", value: \"1\"}\n"
      "  - {id: 2, ddmid: 0, command: \"@PJL SET A=\", value: \"2\", extra: 1}\n"
      "  - {id: 3, ddmid: 0, command: \"@PJL SET B=\", value: \"3\", extra: 1}\n"
      "  - {id: 4, ddmid: 0, command: \"@PJL SET C=\", value: \"4\"}\n";
  RunTable({
      {"without suppression the first of each command", kPlain, records.c_str(), nullptr,
       "@PJL SET A=1\n@PJL SET B=3\n@PJL SET C=4\n"},
      {"with setting 336 only flagged records, not after a suppressed twin", kPlain,
       records.c_str(), [](PjlTest& t) { t.SetByte(DDMID_STORE_IN_PRINTER, 1); }, "@PJL SET B=3\n"},
  });
}

// The page count may be unknown when the header is composed. A count of 0 then reserves a line of
// blanks and stores its offset in the context, so that the number can be patched in afterwards. A
// known count is written directly and the offset is set to 0.
TEST_F(PjlHeaderTest, PageCountAttribute) {
  // The command starting with a percent sign is a placeholder for generated attribute lines; its
  // own value "x" does not reach the header.
  const std::string placeholder = "  - {id: 1, ddmid: 0, command: \"%JOBATTRS\", value: \"x\"}\n";
  // These three settings together ask for the page count attribute on a model with flag 0x4000000.
  auto booklet = [](PjlTest& t) {
    t.SetWord(DDMID_LAYOUT, 2);
    t.SetByte(DDMID_BOOKLET_SETS, 1);
    t.SetBool(DDMID_BOOKLET_HEADER_LAST, true);
  };
  struct {
    const char* name;
    const char* attributes;
    WORD pageCount;
    // The blanks leave room for the finished attribute. In JOBATTR form @PJL SET JOBATTR="@BKTP=3"
    // takes 26 characters of the 38, so twelve are spare for more digits. The plain form reserves
    // 20.
    std::string line;
    bool padded;
  } cases[] = {
      {"JOBATTR padding", "pjl_header_size: 4096, model_flags: 0x4040000", 0, std::string(38, ' '),
       true},
      {"JOBATTR count", "pjl_header_size: 4096, model_flags: 0x4040000", 12,
       "@PJL SET JOBATTR=\"@BKTP=12\"", false},
      {"plain padding", "pjl_header_size: 4096, model_flags: 0x4000000", 0, std::string(20, ' '),
       true},
      {"plain count", "pjl_header_size: 4096, model_flags: 0x4000000", 7, "@BKTP=7", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Describe(c.attributes, placeholder);
    booklet(*this);
    context_.pageCount = c.pageCount;
    // 99 is a marker that matches no expected offset. It shows whether the composer stored an
    // offset, reset it to 0 or left it alone.
    context_.pageCountOffset = 99;
    const Composed composed = Compose();
    ASSERT_GE(composed.status, 0);
    EXPECT_EQ(Records(composed), c.line + "\n");
    // The placeholder is the sole record, so its blanks start right after the exit sequence and
    // the comment lines.
    const size_t at = std::string(kUel).size() + kComments.size();
    EXPECT_EQ(context_.pageCountOffset, c.padded ? at : 0u);
  }
  // Without the booklet layout nothing is written and the offset stays.
  std::memset(settings_.get(), 0, sizeof(SettingsBuffer));
  Describe("pjl_header_size: 4096, model_flags: 0x4040000", placeholder);
  context_.pageCountOffset = 99;
  EXPECT_EQ(Records(Compose()), "");
  EXPECT_EQ(context_.pageCountOffset, 99u);
}

// With flag 0x80 in model_flags_2 the header is UTF-8. The job-mode record is then moved ahead of
// the comment lines, followed by the line that names the code set, so that the printer knows the
// encoding before the document name arrives.
TEST_F(PjlHeaderTest, Utf8ModeStartsWithTheJobMode) {
  const std::string attributes = "pjl_header_size: 4096, model_flags_2: [0x80]";
  const std::string mode =
      "  - {id: 1, ddmid: 0, command: \"@PJL JOB MODE=\", value: \"PRINTER\"}\n";
  const std::string other = "  - {id: 2, ddmid: 0, command: \"@PJL SET X=\", value: \"1\"}\n";
  Describe(attributes, mode + other, 0x1600);
  // U+00E9 becomes the two bytes C3 A9 in UTF-8, which shows that the name was really converted
  // and not narrowed to one byte.
  context_.documentName = u"Caf\u00e9";
  const Composed composed = Compose();
  ASSERT_GE(composed.status, 0);
  // The whole text is compared, not just the records, because the order of the first lines is the
  // point. It also proves that the job-mode record is not written a second time in its own place.
  EXPECT_EQ(composed.text, std::string(kUel) +
                               "@PJL JOB MODE=PRINTER\n@PJL SET STRINGCODESET=UTF8\n"
                               "@PJL COMMENT DATE=03/05/2026\n@PJL COMMENT TIME=14:07:09\n"
                               "@PJL COMMENT DNAME=Caf\xC3\xA9\n@PJL SET X=1\n");

  // Only the exact command counts as the job-mode record.
  Describe(attributes, "  - {id: 1, ddmid: 0, command: \"@PJL JOB MODE=X\", value: \"1\"}\n",
           0x1600);
  EXPECT_EQ(Compose().status, PJL_E_MODEL);
  // The same description on an ANSI model needs none.
  Describe("pjl_header_size: 4096",
           "  - {id: 1, ddmid: 0, command: \"@PJL JOB MODE=X\", value: \"1\"}\n", 0x1600);
  EXPECT_GE(Compose().status, 0);
}

// The name is taken from the first source that gives a usable one: the user, then for a service
// account the owner of the job, then the last logon, then the fixed text UnknownUser. A name with
// a tab or of spaces alone is refused whole, while a double quote is replaced by an apostrophe, so
// o"neil becomes o'neil.
TEST_F(PjlHeaderTest, UserNameFollowsTheJobOwner) {
  struct {
    const char* name;
    const char16_t* user;
    const char16_t* jobOwner;
    const char16_t* lastLogon;
    const char* written;
  } cases[] = {
      {"the user printing", u"alice", nullptr, u"dave", "alice"},
      {"a service: the spooler's owner of the job", u"SYSTEM", u"carol", u"dave", "carol"},
      {"a service: the other spelling", u"System", u"carol", u"dave", "carol"},
      {"a service with no owner: the last logon", u"SYSTEM", nullptr, u"dave", "dave"},
      {"nobody at all", u"SYSTEM", nullptr, nullptr, "UnknownUser"},
      {"a name outside the rules", u"tab\there", nullptr, nullptr, "UnknownUser"},
      {"a name of spaces", u"   ", nullptr, nullptr, "UnknownUser"},
      {"a quote cannot close anything", u"o\"neil", nullptr, nullptr, "o'neil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ctl::SetUserName(c.user);
    HKEY key = nullptr;
    // RegCreateKeyExW opens the key when it already exists, so each pass may call it without
    // caring what an earlier one left behind.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (c.lastLogon != nullptr) {
      const std::u16string v = c.lastLogon;
      // REG_SZ data is measured in bytes with its terminator: "dave" takes (4 + 1) * 2 = 10.
      RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                     static_cast<DWORD>((v.size() + 1) * 2));
    } else {
      // A logon name stored by an earlier row would otherwise be found here and hide the fallback
      // to UnknownUser.
      RegDeleteValueW(key, u"DefaultUserName");
    }
    RegCloseKey(key);
    context_.jobOwner = c.jobOwner;
    Describe(kJobAttr,
             "  - {id: 1, ddmid: 8193, command: \"@PJL SET JOBATTR=\", value: \"@USER=\"}\n");
    EXPECT_EQ(Records(Compose()), std::string("@PJL SET JOBATTR=\"@USER=") + c.written + "\"\n");
  }
}

// A user's text may hold anything; the header keeps exactly its lines.
TEST_F(PjlHeaderTest, UserTextsCannotAddLines) {
  // The last record holds the true quantity. The hostile texts try to set QTY to 5, so a surviving
  // line break would show up as an additional line or as a changed last line.
  const std::string records =
      "  - {id: 1, ddmid: 1831, command: \"@PJL SET JOBATTR=\", value: \"@JOBN=\"}\n"
      "  - {id: 2, ddmid: 5121, command: \"@PJL SET OWNER=\"}\n"
      "  - {id: 3, ddmid: 0, command: \"@PJL SET QTY=\", value: \"1\"}\n";
  struct {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"line feed", u"a\n@PJL SET QTY=5\nb"},
      {"carriage return", u"a\r@PJL SET QTY=5"},
      {"escape", u"a\x1B%-12345X@PJL"},
      {"form feed", u"a\fb"},
      {"quote", u"a\" @PJL SET QTY=5 \"b"},
      {"300 double-byte characters", std::u16string(300, u'\u65E5')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Describe(kJobAttr, records);
    context_.documentName = c.text.c_str();
    // The cuts at 24 and 32 characters shorten just the double-byte text. The other texts are at
    // most 20 characters long and go in whole, including the part that tries to start a command.
    SetText(DDMID_JOB_NAME, c.text.substr(0, 24));
    SetText(DDMID_OWNER_NAME, c.text.substr(0, 32));
    const Composed composed = Compose();
    ASSERT_GE(composed.status, 0);
    const std::vector<std::string> lines = Lines(composed.text);
    // Three comment lines and three records make six. The check is fatal because the lines below
    // index up to 5.
    ASSERT_EQ(lines.size(), 6u) << composed.text;
    EXPECT_EQ(lines[2].rfind("@PJL COMMENT DNAME=", 0), 0u);
    EXPECT_EQ(lines[3].rfind("@PJL SET JOBATTR=\"@JOBN=", 0), 0u);
    EXPECT_EQ(lines[4].rfind("@PJL SET OWNER=\"", 0), 0u);
    EXPECT_EQ(lines[5], "@PJL SET QTY=1");
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      // The exit sequence in front of the first line begins with an escape byte of its own, so the
      // scan for control characters starts behind it.
      const size_t from = i == 0 ? std::string(kUel).size() : 0;
      for (size_t k = from; k < line.size(); ++k) {
        // The cast matters where char is signed: the bytes of double-byte characters above 0x7F
        // would otherwise be negative and fail the comparison.
        EXPECT_GE(static_cast<unsigned char>(line[k]), 0x20) << "line " << i;
      }
      if (i >= 3 && i <= 4) {
        // Exactly the two quotes of the attribute.
        EXPECT_EQ(std::count(line.begin(), line.end(), '"'), 2) << line;
      }
    }
  }
}

TEST_F(PjlHeaderTest, LongNamesStayInsideTheBufferAndTheBound) {
  Describe(kPlain, "");
  // The bound is what a caller allocates, so the test composes into a buffer of exactly that size.
  const INT bound = pjl_GetHeaderMaxSize(&model, &companion);
  ASSERT_GT(bound, 0);
  // 260 characters of three UTF-8 bytes each would take 780 bytes.
  const std::u16string name(260, u'\u65E5');
  context_.documentName = name.c_str();
  for (const char* page : {"ansi", "utf8"}) {
    SCOPED_TRACE(page);
    // The first pass keeps the plain description from the top of the test; the second replaces it
    // with a UTF-8 model, which needs a job-mode record to compose at all.
    if (std::string(page) == "utf8")
      Describe("pjl_header_size: 4096, model_flags_2: [0x80]",
               "  - {id: 1, ddmid: 0, command: \"@PJL JOB MODE=\", value: \"P\"}\n", 0x1600);
    const Composed composed = Compose(static_cast<DWORD>(bound));
    ASSERT_GE(composed.status, 0);
    const std::vector<std::string> lines = Lines(composed.text);
    const std::string& dname = lines.back();
    ASSERT_EQ(dname.rfind("@PJL COMMENT DNAME=", 0), 0u);
    // 19 is the length of "@PJL COMMENT DNAME=", so the difference is the name's own size in
    // bytes.
    EXPECT_LE(dname.size() - 19, 645u);
    if (std::string(page) == "utf8") {
      // Cut after a whole character: 215 of them.
      EXPECT_EQ(dname.size() - 19, 645u);
    }
  }
  // A buffer too small fails without writing past it.
  const Composed tiny = Compose(40);
  EXPECT_EQ(tiny.status, PJL_E_COPY);
}

// The bound is the description's own allowance of 100 plus fixed amounts for whatever the model
// flags can add. Flags 0x420000C combine 0x4000000, 0x200000, 0x8 and 0x4, and each brings its own
// term. In JOBATTR form the terms 18, 28 and 47 grow by 19, the length of @PJL SET JOBATTR=""
// around a value, to 37, 47 and 66. A fax model adds 5 lines of 40, that is 200, and 21 more.
TEST_F(PjlHeaderTest, SizeBound) {
  struct {
    const char* name;
    const char* attributes;
    // The expected result is either a byte count or, when no sensible count exists, the negative
    // code PJL_E_SIZE. An allowance of 0xFFFFFFFF reads as -1 and is refused like 0.
    INT bound;
  } cases[] = {
      {"plain", "pjl_header_size: 100", 100 + 989 + 47},
      {"JOBATTR", "pjl_header_size: 100, model_flags: 0x40000", 100 + 989 + 20 + 66},
      {"plain with every attribute", "pjl_header_size: 100, model_flags: 0x420000C",
       100 + 989 + 47 + 23 + 18 + 28 + 47},
      {"JOBATTR with every attribute", "pjl_header_size: 100, model_flags: 0x424000C",
       100 + 989 + 20 + 66 + 41 + 37 + 47 + 66},
      {"fax model",
       "pjl_header_size: 100, fax_capability: 1, fax_line_count: 5, fax_line_length: 40",
       100 + 989 + 47 + 200 + 21},
      {"no allowance", "pjl_header_size: 0", PJL_E_SIZE},
      {"negative allowance", "pjl_header_size: 0xFFFFFFFF", PJL_E_SIZE},
      {"fax model without a line length",
       "pjl_header_size: 100, fax_capability: 1, fax_line_count: 5", PJL_E_SIZE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Describe(c.attributes, "");
    EXPECT_EQ(pjl_GetHeaderMaxSize(&model, &companion), c.bound);
  }
}

// One bad record fails the entire header with its own code. Close neighbours are kept apart on
// purpose: setting 289 lies in a known range but has no row, while 0x7000 lies outside the ranges;
// a bool compared with a word is a type mismatch, while a bool compared by size is an operator
// error.
TEST_F(PjlHeaderTest, EveryResultCode) {
  struct {
    const char* name;
    const char* attributes;
    std::string records;
    std::function<void(PjlTest&)> setup;
    INT status;
  } cases[] = {
      {"record without command", kPlain, "  - {id: 1, ddmid: 12}\n", nullptr, PJL_E_NO_COMMAND},
      {"fixed line without value", kPlain, "  - {id: 1, ddmid: 0, command: \"@PJL X=\"}\n", nullptr,
       PJL_E_NO_VALUE_TEXT},
      {"unknown operator", kPlain,
       "  - {id: 1, ddmid: 0, command: C, value: V, conditions: [{number: 1, op: 9, ddmid: 410, "
       "value: {word: 1}, "
       "link: 0}]}\n",
       nullptr, PJL_E_OPERATOR},
      {"condition on a font record", kPlain,
       "  - {id: 1, ddmid: 0, command: C, value: V, conditions: [{number: 1, op: 1, ddmid: 304, "
       "value: {logfont: "
       "{hex: \"00\"}}, link: 0}]}\n",
       nullptr, PJL_E_VALUE_TYPE},
      {"bool compared by size", kPlain,
       "  - {id: 1, ddmid: 0, command: C, value: V, conditions: [{number: 1, op: 3, ddmid: 4099, "
       "value: {bool: "
       "true}, link: 0}]}\n",
       nullptr, PJL_E_TEXT_OPERATOR},
      {"setting without a row", kPlain, "  - {id: 1, ddmid: 289, command: \"@PJL X=\"}\n", nullptr,
       PJL_E_SETTING},
      {"font record as a value", kPlain, "  - {id: 1, ddmid: 304, command: \"@PJL X=\"}\n", nullptr,
       PJL_E_WRITER},
      {"DDMID outside every range", kPlain, "  - {id: 1, ddmid: 0x7000, command: \"@PJL X=\"}\n",
       nullptr, PJL_E_RANGE},
      {"condition of another type", kPlain,
       "  - {id: 1, ddmid: 0, command: C, value: V, conditions: [{number: 1, op: 1, ddmid: 4099, "
       "value: {word: 1}, "
       "link: 0}]}\n",
       nullptr, PJL_E_TYPE_MISMATCH},
      {"JOBATTR key without =", kJobAttr,
       "  - {id: 1, ddmid: 0, command: \"@PJL SET JOBATTR=\", value: \"@KEY\"}\n", nullptr,
       PJL_E_JOBATTR_KEY},
      {"job-string library missing", kPlain,
       "  - {id: 1, ddmid: 0, command: \"%ATTRS\", value: x}\n",
       [](PjlTest& t) { t.context_.writeJobAttributes = 1; }, PJL_E_LIBRARY},
      {"unknown paper code", kPlain, "  - {id: 1, ddmid: 410, command: \"@PJL X=\"}\n",
       [](PjlTest& t) { t.SetWord(DDMID_SPECIAL_PAPER, 4242); }, PJL_E_MODEL},
      {"user paper without its form", kPlain, "  - {id: 1, ddmid: 410, command: \"@PJL X=\"}\n",
       [](PjlTest& t) {
         // Paper 263 is a user size like 262 in the value tests, but no form stands behind it, so
         // there are no lengths to write and composing fails.
         t.SetWord(DDMID_SPECIAL_PAPER, 263);
         t.SetWord(DDMID_INSERT_SHEET_TRAY, 4);
       },
       PJL_E_MODEL},
      {"document name rule 2", kPlain, "  - {id: 1, ddmid: 1831, command: \"@PJL X=\"}\n",
       [](PjlTest& t) { t.SetByte(DDMID_JOB_NAME_SOURCE, 2); }, PJL_E_NAME_RULE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(settings_.get(), 0, sizeof(SettingsBuffer));
    // The row for the job-string library switches this on. Left on, it could change the result of
    // rows that come later.
    context_.writeJobAttributes = 0;
    Describe(c.attributes, c.records);
    if (c.setup) c.setup(*this);
    EXPECT_EQ(Compose().status, c.status);
  }
}

// The model is compiled intact and its bytes are damaged afterwards, because the compiler would
// not produce such a record itself. Describe is bypassed for that reason.
TEST_F(PjlHeaderTest, DamagedRecordFailsTheHeader) {
  dddc::Output out =
      Compile(Header() +
              "attributes: {pjl_header_size: 4096}\npjl:\n"
              "  - {id: 1, ddmid: 0, command: \"@PJL SET LONGER=\", value: \"ABCDEFGH\"}\n");
  for (const auto& place : out.modelLayout.records) {
    if (place.kind == 15) {
      // The command's length runs past the record.
      for (std::uint32_t i = 4; i < place.size; ++i) out.model[place.offset + i] = 0xFF;
    }
  }
  // Opening still succeeds, so this damage is noticed only when the composer reads the record.
  // Callers have to check the composer's status as well as that of the open.
  ASSERT_EQ(Open(Install(out)), DDD_OK);
  EXPECT_EQ(Compose().status, PJL_E_RECORD);
}

}  // namespace
