// The job's user name, the ANSI round trip of the mark texts and the
// message formatter of the job check.
#include "sheet/ui_docevent.h"
#include "sheet/ui_exports.h"
#include "ui_fixture.h"

#include "stores/pds.h"

#include "ddmid.h"
#include "platform_test.h"

#include <platform/control/sysinfo.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pins down the exact text and return values of four helpers that prepare job texts, mostly with
// tables whose row names are attached to failures. The user name cases depend on outside state:
// this fixture writes or removes the Winlogon default user in the registry, the loop sets the
// current user, and only then is the helper called. The other tests need no fixture, since they
// pass all input as arguments. The job line tests fill a JobInfoMarkBlock and hand it over as raw
// bytes with its size, then compare the resulting position and text pairs.
class JobUserNameTest : public vorn::testing::PlatformTest {
 protected:
  // The ASSERT macros need a void return and on failure leave only this helper, so the calling
  // test would still go on.
  static void SetWinlogonUser(const char16_t* name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // REG_SZ data is sized in bytes including the terminator, so "bob" gives (3 + 1) * 2 = 8.
    const DWORD bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(name) + 1) * 2);
    ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(name), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void ClearWinlogonUser() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                      u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                      KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, u"DefaultUserName");
      RegCloseKey(key);
    }
  }
};

// Only the exact name "SYSTEM", a blank name or a failed query leads to the Winlogon user. The
// result is FALSE just in the row where SYSTEM meets a missing value; a blank value still gives
// TRUE with the fallback text.
TEST_F(JobUserNameTest, ServiceJobsTakeTheLastLoggedOnUser) {
  struct Case {
    const char* name;
    const char16_t* user;      // null: GetUserName fails
    const char16_t* winlogon;  // null: no value
    BOOL found;
    std::u16string expected;
  } const cases[] = {
      {"ordinary user", u"alice", u"bob", TRUE, u"alice"},
      {"SYSTEM takes the Winlogon user", u"SYSTEM", u"bob", TRUE, u"bob"},
      {"SYSTEM without a Winlogon user", u"SYSTEM", nullptr, FALSE, u"FumsmthYahg"},
      {"blank Winlogon user", u"SYSTEM", u"  ", TRUE, u"FumsmthYahg"},
      {"ideographic blanks", u"\u3000 \u3000", nullptr, TRUE, u"FumsmthYahg"},
      {"failed query", nullptr, u"carol", TRUE, u"carol"},
      {"'System' is a person's name here", u"System", u"bob", TRUE, u"System"},
  };
  for (const Case& c : cases) {
    ctl::SetUserName(c.user != nullptr ? c.user : u"");
    if (c.winlogon != nullptr) {
      SetWinlogonUser(c.winlogon);
    } else {
      // The registry value outlives a loop pass, so without this the "bob" of the preceding row
      // would answer for a row that expects none.
      ClearWinlogonUser();
    }
    WCHAR buffer[257] = {};
    DWORD size = 257;
    EXPECT_EQ(ui_GetJobUserName(buffer, &size), c.found) << c.name;
    EXPECT_EQ(std::u16string(buffer), c.expected) << c.name;
  }
}

TEST(RoundTripAnsi, CutsAtTheLimitWithoutSplittingCharacters) {
  struct Case {
    const char* name;
    const char16_t* text;
    INT limit;
    INT bytes;
    std::u16string expected;
  } const cases[] = {
      {"short text", u"alice", 63, 5, u"alice"},
      {"cut at the limit", u"abcdefgh", 4, 4, u"abcd"},
      {"a character the code page lacks", u"a\u4E00b", 63, 3, u"a?b"},
      {"limit above 1023", u"abc", 1024, 0, u""},
      {"empty", u"", 10, 0, u""},
  };
  for (const Case& c : cases) {
    WCHAR out[1100];
    // The filler exposes a missing terminator: the rows returning 0 expect an empty string, so the
    // helper must write a zero even when it converts nothing.
    std::fill(std::begin(out), std::end(out), u'#');
    // The count leaves out the terminator, as "alice" gives 5.
    EXPECT_EQ(ui_RoundTripAnsi(c.text, out, c.limit), c.bytes) << c.name;
    EXPECT_EQ(std::u16string(out), c.expected) << c.name;
  }
}

TEST(FormatResourceMessage, CopiesWhatFitsAndCountsTheWholeText) {
  WCHAR one[1] = {u'#'};
  DWORD needed = 0;
  ui_FormatResourceMessage(nullptr, one, 1, &needed, u"Invalid DEVMODE structure.");
  EXPECT_EQ(one[0], 0);
  // The needed size includes the terminator, 26 + 1, although only the terminator fitted.
  EXPECT_EQ(needed, 27u);

  WCHAR buffer[64];
  // A null string prints as one space, and the unknown %q loses its percent sign and prints q. The
  // result has 20 characters, hence 21 needed.
  ui_FormatResourceMessage(nullptr, buffer, 64, &needed, u"%s|%s|%d|%u|%x|%X|%c|%%|%q", u"a",
                           static_cast<const char16_t*>(nullptr), -5, 7u, 255u, 255u, u'Z');
  EXPECT_EQ(std::u16string(buffer), u"a| |-5|7|ff|FF|Z|%|q");
  EXPECT_EQ(needed, 21u);

  WCHAR cut[6];
  // Six places hold five characters and the terminator, while the full text needs 8 + 1 = 9.
  ui_FormatResourceMessage(nullptr, cut, 6, &needed, u"abcdefgh");
  EXPECT_EQ(std::u16string(cut), u"abcde");
  EXPECT_EQ(needed, 9u);
}

// Lines follow the first item that uses each code, not the code's value: 0x303 comes before 0x103
// because the document precedes the page. Position 0xFFFF leaves an item out.
TEST(JobInfoLines, ItemsOfOneCodeShareALineInItemOrder) {
  struct Case {
    const char* name;
    WORD positions[ESC_ITEM_COUNT];  // user, host, document, page, date, time
    const char16_t* host;
    std::vector<std::pair<WORD, std::u16string>> lines;
    // clang-format off
  } const cases[] = {
      {"user and date together", {0x101, 0xFFFF, 0xFFFF, 0xFFFF, 0x101, 0xFFFF}, u"alice\\PC",
       {{0x101, u"alice : 2026/12/14"}}},
      {"each apart", {0x101, 0xFFFF, 0x303, 0x103, 0xFFFF, 0xFFFF}, u"",
       {{0x101, u"alice"}, {0x303, u"Report"}, {0x103, u"7 p."}}},
      {"an empty host is not joined", {0x202, 0x202, 0xFFFF, 0xFFFF, 0xFFFF, 0x202}, u"",
       {{0x202, u"alice : 10:30"}}},
      {"a host is joined", {0x202, 0x202, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, u"alice\\PC",
       {{0x202, u"alice : alice\\PC"}}},
      {"nothing printed", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, u"x", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    JobInfoMarkBlock block{};
    block.enabled = 1;
    std::memcpy(block.position, c.positions, sizeof block.position);
    // Copies no terminator and checks no bounds; the zeroed block ends the text, so it must be
    // shorter than its field.
    auto put = [](WCHAR* field, std::u16string text) {
      std::copy(text.begin(), text.end(), field);
    };
    put(block.userName, u"alice");
    put(block.hostText, c.host);
    put(block.documentName, u"Report");
    put(block.date, u"2026/12/14");
    put(block.time, u"10:30");
    block.pageNumber = 7;
    std::vector<UiJobInfoLine> lines;
    ASSERT_TRUE(
        ui_BuildJobInfoLines(reinterpret_cast<const BYTE*>(&block), sizeof block, u" p.", &lines))
        << c.name;
    // Must stop the test on a mismatch, since the loop below indexes both vectors by the same
    // count.
    ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].position, c.lines[i].first) << c.name;
      EXPECT_EQ(lines[i].text, c.lines[i].second) << c.name;
    }
  }
}

// Fills the fields completely, leaving no terminator inside them, so a reader that relied on one
// would run into neighbouring data. The enabled member stays 0 here, and lines are still built.
TEST(JobInfoLines, TextsEndWithinTheirFields) {
  JobInfoMarkBlock block{};
  std::fill(std::begin(block.userName), std::end(block.userName), u'u');
  std::fill(std::begin(block.date), std::end(block.date), u'd');
  std::fill(std::begin(block.time), std::end(block.time), u't');
  for (WORD& p : block.position) p = 0xFFFF;
  block.position[ESC_ITEM_USER] = 1;
  block.position[ESC_ITEM_TIME] = 2;
  std::vector<UiJobInfoLine> lines;
  ASSERT_TRUE(
      ui_BuildJobInfoLines(reinterpret_cast<const BYTE*>(&block), sizeof block, nullptr, &lines));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, std::u16string(64, u'u'));
  EXPECT_EQ(lines[1].text, std::u16string(7, u't'));
  // A block even one byte short is refused.
  EXPECT_FALSE(ui_BuildJobInfoLines(reinterpret_cast<const BYTE*>(&block), sizeof block - 1,
                                    nullptr, &lines));
}

}  // namespace
