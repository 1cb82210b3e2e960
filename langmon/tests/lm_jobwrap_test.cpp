// The job wrapper's bytes: identifiers, header and trailer, the sniffing of
// a job's first bytes, and a whole job on a local port bound to the status
// manager.
#include "lm_fixture.h"
#include "lm_jobstat.h"
#include "lm_jobwrap.h"

#include <cstring>
#include <string>

namespace vorn::testing {
namespace {

using JobWrapTest = MonitorTest;

// Four upper-case digits with leading zeros, as the identifiers carry a checksum; a WORD needs no
// more, so five bytes hold the text and its terminator.
std::string Hex4(WORD value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// The identifier is "03", the first five characters of the computer name as hexadecimal bytes
// padded with zeros, the CRC of the whole name and the tick count: 2 + 10 + 4 + 8 = 24 characters.
// For "WORKSTATION7" only "WORKS" is spelled out, yet the CRC covers all 12 characters, so longer
// names with the same start still differ.
TEST_F(JobWrapTest, LocalIdentifierCarriesTheComputerNameAndTheTicks) {
  // An empty computer name takes the CRC of eight asterisks, while its five name bytes stay zero.
  // Checking the constant here ties the literal in the second row to its origin.
  const std::string stars = "********";
  const WORD stars_crc = LmCrc16Arc(reinterpret_cast<const BYTE*>(stars.data()), stars.size());
  EXPECT_EQ(stars_crc, 0xC6A0);
  struct Row {
    const char16_t* computer;
    std::string expected_prefix;
  } rows[] = {
      {u"A", "03" "41" "00000000" + Hex4(LmCrc16Arc(reinterpret_cast<const BYTE*>("A"), 1))},
      {u"", "03" "0000000000" "C6A0"},
      {u"WORKSTATION7", "03" "574F524B53" +
                            Hex4(LmCrc16Arc(reinterpret_cast<const BYTE*>("WORKSTATION7"), 12))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.computer, row.computer + std::char_traits<char16_t>::length(row.computer)));
    ctl::SetComputerName(row.computer);
    ctl::SetTickCount(0x1234ABCD);
    char jcid[81] = {};
    LmMakeLocalJcid(jcid);
    EXPECT_EQ(std::string(jcid), row.expected_prefix + "1234ABCD");
    EXPECT_EQ(std::strlen(jcid), 24u);
  }
}

// The length is only bounded, 16 to 32 characters, not fixed. The strspn check fails on a
// lower-case digit, a brace or a hyphen, so the plain GUID notation would not pass.
TEST_F(JobWrapTest, GuidIdentifiersDifferAndAreHexadecimal) {
  char a[81] = {};
  char b[81] = {};
  LmMakeGuidJcid(a);
  LmMakeGuidJcid(b);
  EXPECT_STRNE(a, b);
  for (const char* jcid : {a, b}) {
    EXPECT_GE(std::strlen(jcid), 16u);
    EXPECT_LE(std::strlen(jcid), 32u);
    EXPECT_EQ(std::strspn(jcid, "0123456789ABCDEF"), std::strlen(jcid));
  }
}

TEST_F(JobWrapTest, HeaderAndTrailerByPortKind) {
  ctl::AddPort({.name = u"USB001"});
  ctl::AddPort({.name = u"IP_10", .tcp_port = 9});  // classified as a network port below
  LmPortContext* local = Open(u"USB001");
  ASSERT_NE(local, nullptr);
  const std::string name = "030000000000C6A000000001";
  // Three switches and the job name. With all three set, the header has the USTATUS lines, INFO
  // STATUS and the job mark; the network case below sets only the second and gets the job mark
  // alone.
  LmJobHeaderOptions all{1, 1, 1, {}};
  // The copy takes the terminator along, since the name is used as a zero-terminated string.
  std::memcpy(all.job_name, name.c_str(), name.size() + 1);
  char text[512];
  const std::string uel = kLmUel;
  // The returned length does not count the terminator, although the text is terminated.
  ASSERT_EQ(LmBuildJobHeader(text, sizeof text, all, local),
            std::string(uel + "@PJL USTATUS DEVICE=ON\r\n@PJL USTATUS JOB=ON\r\n"
                              "@PJL USTATUS PAGE=ON\r\n@PJL INFO STATUS\r\n@PJL JOB NAME=\"" +
                        name + "\"\r\n")
                .size());
  EXPECT_EQ(std::string(text), uel +
                                   "@PJL USTATUS DEVICE=ON\r\n@PJL USTATUS JOB=ON\r\n"
                                   "@PJL USTATUS PAGE=ON\r\n@PJL INFO STATUS\r\n@PJL JOB NAME=\"" +
                                   name + "\"\r\n");
  // The trailer of a 24-character name is 51 bytes.
  EXPECT_EQ(LmBuildJobTrailer(text, sizeof text, all, local), 51u);
  // The 51 bytes are 15 up to the opening quote, 24 for the name, 3 for the quote and line end,
  // and 9 for the UEL that closes the job.
  EXPECT_EQ(std::string(text), "@PJL EOJ NAME=\"" + name + "\"\r\n" + uel);
  // A cancelled PostScript job: Ctrl-D and a UEL first.
  local->ctrl_d_prefix = 1;
  // The prefix adds one byte for Ctrl-D and nine for the UEL: 51 + 10 = 61.
  EXPECT_EQ(LmBuildJobTrailer(text, sizeof text, all, local), 61u);
  EXPECT_EQ(std::string(text, 10), "\x04" + uel);
  // Both builders go on using this port, so the prefix is switched off again before the empty
  // results are checked.
  local->ctrl_d_prefix = 0;
  // Nothing wanted, nothing built; a buffer too small holds nothing.
  LmJobHeaderOptions none{};
  EXPECT_EQ(LmBuildJobHeader(text, sizeof text, none, local), 0u);
  EXPECT_EQ(LmBuildJobTrailer(text, sizeof text, none, local), 0u);
  // Twenty bytes would have room for the 9-byte UEL, but the header is built whole or not at all;
  // a cut PJL line would garble the job after it.
  EXPECT_EQ(LmBuildJobHeader(text, 20, all, local), 0u);

  // A network port marks the job with a JCID attribute instead.
  LmPortContext* network = Open(u"IP_10");
  ASSERT_NE(network, nullptr);
  // The kind is set by hand after opening, so the result does not depend on how the port was
  // classified. The network flag is what turns the JOB NAME line into the JOBATTR line.
  network->port_kind = kLmPortOpen | kLmPortBidi | kLmPortNetwork;
  LmJobHeaderOptions attribute{0, 1, 0, {}};
  // Sixteen characters and the terminator.
  std::memcpy(attribute.job_name, "ABCDEF0123456789", 17);
  LmBuildJobHeader(text, sizeof text, attribute, network);
  EXPECT_EQ(std::string(text), uel + "@PJL SET JOBATTR=\"@JCID=ABCDEF0123456789\"\r\n");
}

// Each row feeds one first block to the sniffer and checks what it leaves in the port: the
// language, whether a Ctrl-D is needed (1 in the PostScript rows) and the trailer name. The
// trailer stays unnamed only for PJL without an ENTER command; an ENTER that is cut short names it
// although the language stays "other". On the network port a JCID in the data replaces the port's
// own identifier.
TEST_F(JobWrapTest, SniffingFindsTheLanguageAndTheDriversIdentifier) {
  ctl::AddPort({.name = u"USB002"});
  ctl::AddPort({.name = u"IP_11", .tcp_port = 9});
  LmPortContext* local = Open(u"USB002");
  LmPortContext* network = Open(u"IP_11");
  network->port_kind = kLmPortOpen | kLmPortBidi | kLmPortNetwork;
  const std::string uel = kLmUel;
  struct Row {
    const char* name;
    bool on_network;
    std::string data;
    LONG language;
    DWORD ctrl_d;
    bool trailer_named;  // the trailer name became the job identifier
    std::string jcid;    // the port's identifier afterwards (network)
    // Empty when the row does not check the buffer. The sniffer edits in place and keeps the
    // length: the six characters of "@JCID=" become six blanks, so no byte after them moves.
    std::string data_after;
  } rows[] = {
      {"PostScript after PJL", false, uel + "@PJL JOB\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%!PS",
       kLmLanguagePostScript, 1, true, "", ""},
      {"PCL XL after PJL", false, uel + "@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL", kLmLanguagePclXl,
       0, true, "", ""},
      {"PJL without ENTER", false, uel + "@PJL JOB\r\n", kLmLanguageOther, 0, false, "", ""},
      {"ENTER cut short", false, uel + "@PJL ENTER LANG", kLmLanguageOther, 0, true, "", ""},
      {"bare PostScript", false, "%!PS-Adobe-3.0\n", kLmLanguagePostScript, 1, true, "", ""},
      {"anything else", false, "\x1B" "E", kLmLanguageOther, 0, true, "", ""},
      {"driver's identifier", true,
       uel + "@PJL SET JOBATTR=\"@JCID=DRV42\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n", kLmLanguagePclXl,
       0, true, "DRV42", ""},
      {"empty identifier blanked", true,
       uel + "@PJL SET JOBATTR=\"@JCID=\"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n", kLmLanguagePclXl, 0,
       true, "MONITOR", uel + "@PJL SET JOBATTR=\"      \"\r\n@PJL ENTER LANGUAGE=PCLXL\r\n"},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    LmPortContext* port = row.on_network ? network : local;
    // The rows share two ports, so the results of the row before are cleared. The language matters
    // most: unless it is unknown, the sniffer does nothing and the row would test old values.
    port->job_language = kLmLanguageUnknown;
    port->ctrl_d_needed = 0;
    port->trailer_name[0] = 0;
    std::strcpy(port->job_identifier, "MONITOR");
    // A copy, because the sniffer may write into the block it is given.
    std::string data = row.data;
    LmSniffJobStream(port, reinterpret_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    EXPECT_EQ(port->job_language, row.language);
    EXPECT_EQ(port->ctrl_d_needed, row.ctrl_d);
    // The trailer is named by the job identifier: the driver's, when it has one.
    const std::string identifier = row.jcid.empty() ? "MONITOR" : row.jcid;
    EXPECT_EQ(std::string(port->trailer_name), row.trailer_named ? identifier : "");
    if (!row.jcid.empty()) {
      EXPECT_EQ(std::string(port->job_identifier), row.jcid);
    }
    if (!row.data_after.empty()) {
      EXPECT_EQ(data, row.data_after);
    }
  }
  // A known language is not sniffed again.
  std::string later = "%!PS-Adobe";
  // The data is plain PostScript, so sniffing it again would show up as a changed language. This
  // protects a running job, whose later blocks may hold anything.
  local->job_language = kLmLanguagePclXl;
  LmSniffJobStream(local, reinterpret_cast<BYTE*>(later.data()), 10);
  EXPECT_EQ(local->job_language, kLmLanguagePclXl);
}

// The port carries one job at a time. The refused start must leave job 5 in place, so that the
// EndDocPort that follows still ends the right job.
TEST_F(JobWrapTest, StartDocRefusesASecondJobAndSkipsAnEmptyDocument) {
  ctl::AddPort({.name = u"LPT2:"});
  LmPortContext* port = Open(u"LPT2:");
  WCHAR printer[] = u"Office";
  WCHAR name[] = u"Report";
  DOC_INFO_1W doc{name, nullptr, nullptr};
  ASSERT_TRUE(table_->pfnStartDocPort(port, printer, 5, 1, reinterpret_cast<LPBYTE>(&doc)));
  EXPECT_FALSE(table_->pfnStartDocPort(port, printer, 6, 1, reinterpret_cast<LPBYTE>(&doc)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  EXPECT_EQ(port->job_id, 5u);
  ASSERT_TRUE(table_->pfnEndDocPort(port));
  // Level 2 without a document name: only the next EndDocPort is skipped.
  DOC_INFO_2W empty{};
  // Counted before the empty document starts; an unchanged count afterwards shows that neither its
  // start nor its end was passed on to the port below.
  const size_t calls = ctl::PortCalls(u"LPT2:").size();
  ASSERT_TRUE(table_->pfnStartDocPort(port, printer, 7, 2, reinterpret_cast<LPBYTE>(&empty)));
  ASSERT_TRUE(table_->pfnEndDocPort(port));
  EXPECT_EQ(ctl::PortCalls(u"LPT2:").size(), calls);
  // The skipped document must not leave the port marked as busy with a job.
  EXPECT_FALSE(LmHasFlags(port, kLmJobActive));
}

// Entries are added at the tail and retired from the head. Setting a name affects the newest
// entry, so each job is named right after it is queued.
TEST_F(JobWrapTest, QueueRetiresInOrderAndFindsJobsByName) {
  ctl::AddPort({.name = u"USB003"});
  LmPortContext* port = Open(u"USB003");
  for (DWORD id : {11u, 12u, 13u}) {
    ASSERT_TRUE(LmQueueJob(id, port));
    LmSetJobEntryName(("03ABCDEF0123456789" + std::to_string(id)).c_str(), 0x1, port);
  }
  // The second argument selects one of two names an entry can hold. Job 13 now has both, and a
  // search sees only the name it asks for, which is why "SECOND" is not found under 0x1.
  LmSetJobEntryName("SECOND", 0x2, port);
  EXPECT_EQ(LmFindJobEntryByName("03ABCDEF012345678912", 0x1, port)->job_id, 12u);
  EXPECT_EQ(LmFindJobEntryByName("SECOND", 0x2, port)->job_id, 13u);
  EXPECT_EQ(LmFindJobEntryByName("SECOND", 0x1, port), nullptr);
  EXPECT_EQ(LmFindJobEntryByJcid("SECOND", port), nullptr);  // shorter than 10
  EXPECT_EQ(LmFindJobEntryByJcid("03ABCDEF012345678911", port)->job_id, 11u);
  ASSERT_TRUE(LmRetireFirstJob(port));
  EXPECT_EQ(port->job_queue_head->job_id, 12u);
  // Clears the two entries that are left. Both ends must become null, and retiring from the empty
  // queue then reports FALSE.
  LmEmptyJobQueue(port);
  EXPECT_EQ(port->job_queue_head, nullptr);
  EXPECT_EQ(port->job_queue_tail, nullptr);
  EXPECT_FALSE(LmRetireFirstJob(port));
}

}  // namespace
}  // namespace vorn::testing
