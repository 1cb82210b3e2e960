// The status exports of an opened printer: its jobs with their texts and
// times, its character sets and its printer status, read from a MIB the
// test writes byte by byte (dates and bit strings hold zero bytes).
#include "dvq.h"
#include "dvq_fixture.h"
#include "dvq_option.h"

#include <platform/control.h>
#include <platform_test.h>
#include <snmp_responder.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using vorn::testing::Bytes;
using vorn::testing::Int;
using vorn::testing::MibScript;
using vorn::testing::Oid;
using vorn::testing::Responder;
using vorn::testing::Str;
using vorn::testing::Tlv;

const std::string kMaker = DVQ_MAKER_MIB;
const std::string kJob = kMaker + ".8.59.6.1.1.";
const std::string kTimes = kMaker + ".8.59.16.1.1.";
const std::string kUsage = kMaker + ".8.59.10.1.1.";
const std::string kStrings = kMaker + ".8.51.5.1.1.4.";
constexpr std::int32_t kPrivateSet = 106;

Bytes DateAndTime(int year, int month, int day, int hour, int minutes, int seconds) {
  return Tlv(0x04, Bytes{static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year),
                         static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day),
                         static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minutes),
                         static_cast<std::uint8_t>(seconds), 0});
}

struct Job {
  int number;
  int type_arc;
  int state;
  int strings[3];
  const char* texts[3];
};

const Job kJobs[] = {
    {101, 3, 17, {5, 6, 7}, {"report.pdf", "maria", "Office PC"}},
    {102, 13, 5, {8, 9, 10}, {"scan", "jonas", "Lab"}},
    {103, 1, 17, {11, 12, 13}, {"memo", "ines", "Desk"}},
};

// The supported printer: two localizations, three jobs under string index
// 1, a printer status with an error bit string whose first byte is 0.
std::map<std::string, Bytes> PrinterMib() {
  std::map<std::string, Bytes> mib = {
      {"1.3.6.1.2.1.1.2.0", Oid(kDvqSupportedObjectId)},
      {"1.3.6.1.2.1.43.5.1.1.2.1", Int(2)},
      {"1.3.6.1.2.1.43.7.1.1.4.1.2", Int(3)},
      {kMaker + ".8.51.3.1.1.1.1", Int(4)},
      {kMaker + ".8.51.4.1.1.7.1.4", Int(kPrivateSet)},
      {"1.3.6.1.2.1.25.3.5.1.1.1", Int(5)},
      {"1.3.6.1.2.1.25.3.5.1.2.1", Tlv(0x04, Bytes{0x00, 0x80})},
  };
  for (const Job& j : kJobs) {
    const std::string row = "1." + std::to_string(j.number);
    mib[kJob + "4." + row] = Oid(kMaker + ".8.58.2." + std::to_string(j.type_arc));
    mib[kJob + "9." + row] = Int(j.state);
    mib[kJob + "5." + row] = Int(j.strings[0]);
    mib[kJob + "6." + row] = Int(j.strings[1]);
    mib[kTimes + "4." + row] = Int(j.strings[2]);
    mib[kTimes + "5." + row] = DateAndTime(2026, 12, 15, 0, 7, 9);
    mib[kTimes + "6." + row] = DateAndTime(2026, 12, 15, 10, 0, 0);
    mib[kTimes + "7." + row] = DateAndTime(2026, 12, 31, 23, 59, j.number - 100);
    mib[kUsage + "7." + row] = Int(j.number * 2);
    mib[kUsage + "10." + row] = Int(1);
    for (int i = 0; i < 3; ++i) {
      mib[kStrings + "1." + std::to_string(j.strings[i]) + "." + std::to_string(kPrivateSet)] =
          Str(j.texts[i]);
    }
  }
  return mib;
}

class DvqStatusTest : public vorn::testing::DvqAgentTest {
 protected:
  std::vector<std::int32_t> JobNumbersOf(std::int32_t list, std::int32_t* code) {
    std::int32_t count = -1;
    *code = DVQGetNumberOfJobInfo(context_, list, &count);
    std::vector<std::int32_t> numbers;
    for (std::int32_t i = 0; i < count; ++i) {
      DVQJobInfo job{};
      EXPECT_EQ(0, DVQGetJobInfo(context_, static_cast<std::uint32_t>(i), &job));
      numbers.push_back(job.numbers[0] / 2);
    }
    return numbers;
  }
};

TEST_F(DvqStatusTest, JobsComeWithTheirTextsAndTimesByList) {
  Responder agent(MibScript(PrinterMib()));
  ASSERT_EQ(0, DVQInitDevice(context_, "127.0.0.1", 1, agent.Port(), 0));

  struct Case {
    std::int32_t list;
    std::vector<std::int32_t> jobs;
  };
  for (const Case& c : {Case{0, {101, 102, 103}}, Case{1, {102}}, Case{2, {101, 103}}}) {
    SCOPED_TRACE(c.list);
    std::int32_t code = -1;
    EXPECT_EQ(c.jobs, JobNumbersOf(c.list, &code));
    EXPECT_EQ(0, code);
  }

  // The last count was list 2: its first job whole.
  DVQJobInfo job{};
  ASSERT_EQ(0, DVQGetJobInfo(context_, 0, &job));
  EXPECT_EQ(3, job.type);
  EXPECT_EQ(17, job.state);
  EXPECT_EQ(202, job.numbers[0]);
  EXPECT_EQ(1, job.numbers[1]);
  EXPECT_STREQ("report.pdf", job.texts[0]);
  EXPECT_STREQ("maria", job.texts[1]);
  EXPECT_STREQ("Office PC", job.texts[2]);
  const DVQDateTime submitted{2026, 12, 15, 0, 7, 9};
  EXPECT_EQ(0, std::memcmp(&submitted, &job.times[0], sizeof submitted)) << job.times[0].minutes;
  EXPECT_EQ(1, job.times[2].seconds);
  EXPECT_EQ(-11, DVQGetJobInfo(context_, 2, &job));

  std::int32_t count = 0;
  EXPECT_EQ(-2, DVQGetNumberOfJobInfo(context_, 1, nullptr));
  EXPECT_EQ(-2, DVQGetNumberOfJobInfo(context_, 3, &count));
  ASSERT_EQ(0, DVQGetNumberOfJobInfo(context_, 1, &count));
  ASSERT_EQ(0, DVQGetJobInfo(context_, 0, &job));
  EXPECT_EQ(0, job.type) << "type 13 is no known job type";

  std::int32_t set = -1;
  EXPECT_EQ(0, DVQGetCharSet(context_, 0, &set));
  EXPECT_EQ(3, set);
  EXPECT_EQ(0, DVQGetCharSet(context_, 1, &set));
  EXPECT_EQ(kPrivateSet, set);

  DVQPrinterInfo printer{};
  ASSERT_EQ(0, DVQGetPrinterInfo(context_, &printer));
  EXPECT_EQ(5, printer.status);
  const unsigned char errors[4] = {0x00, 0x80, 0, 0};
  EXPECT_EQ(0, std::memcmp(errors, &printer.detected_errors, 4));
}

// A job whose text the printer does not hold ends the list there: the jobs
// before it stay, and the count answers the network library's failure.
TEST_F(DvqStatusTest, AJobTextThatCannotBeReadKeepsTheJobsBeforeIt) {
  std::map<std::string, Bytes> mib = PrinterMib();
  mib.erase(kStrings + "1.12." + std::to_string(kPrivateSet));
  Responder agent(MibScript(mib));
  ASSERT_EQ(0, DVQInitDevice(context_, "127.0.0.1", 1, agent.Port(), 0));
  std::int32_t code = 0;
  EXPECT_EQ((std::vector<std::int32_t>{101, 102}), JobNumbersOf(0, &code));
  EXPECT_EQ(NNqlResult::kNoAnswer, code);
}

// The status calls reach a printer only once it is open: before, after a
// printer of another model, and after the supported one.
TEST_F(DvqStatusTest, StatusCallsAnswerNoDeviceUntilAPrinterIsOpen) {
  std::map<std::string, Bytes> other = PrinterMib();
  other["1.3.6.1.2.1.1.2.0"] = Oid(kMaker + ".1.2.3");
  Responder wrong(MibScript(other));
  Responder right(MibScript(PrinterMib()));
  std::int32_t set = 0;
  EXPECT_EQ(-8, DVQGetCharSet(context_, 1, &set));
  EXPECT_EQ(-2, DVQInitDevice(context_, "127.0.0.1", 1, wrong.Port(), 0));
  EXPECT_EQ(-8, DVQGetCharSet(context_, 1, &set));
  ASSERT_EQ(0, DVQInitDevice(context_, "127.0.0.1", 1, right.Port(), 0));
  EXPECT_EQ(0, DVQGetCharSet(context_, 1, &set));
  EXPECT_EQ(kPrivateSet, set);
  // Opening another printer drops the first one's tables with it.
  EXPECT_EQ(-2, DVQInitDevice(context_, "127.0.0.1", 1, wrong.Port(), 0));
  EXPECT_EQ(-8, DVQGetCharSet(context_, 1, &set));
}

}  // namespace
