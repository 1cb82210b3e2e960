// The rewrite of the core driver's list of installed options with what the
// printer reported, and the address a printer's web page is opened at.
#include "pg_devinfo.h"

#include <gtest/gtest.h>

#include <string>

namespace pgtest {
namespace {

// Both lists use zero bytes as separators, so the old one goes in as pointer and length and the
// new one comes back whole, zeros included, to be compared byte by byte.
std::string Rewritten(const std::string& old_list, const std::vector<pg::InstalledOption>& report) {
  const auto list = pg::RewriteFeatureKeywordList(reinterpret_cast<const BYTE*>(old_list.data()), old_list.size(),
                                                  report);
  return std::string(list.begin(), list.end());
}

TEST(FeatureKeywordTest, OnlyReportedEntriesStayWithTheReportedValues) {
  const std::vector<pg::InstalledOption> report = {{"Option1", "2TrayModule"}, {"Option2", "HardDisk"}};
  // An entry takes its name, its value and three bytes more: a zero after each and a line feed.
  // With 2 bytes over, that is 2 + 21 + 18 = 41 for every row, even the one with no old list, as
  // the size follows the report.
  const size_t size = 2 + (7 + 11 + 3) + (7 + 8 + 3);
  struct Row {
    const char* name;
    std::string old_list;
    std::string expected_start;
  };
  // The explicit lengths keep the zeros inside the literals. A literal is split where a digit
  // follows \0, since \02 would be read as one octal escape.
  const Row rows[] = {
      {"three entries, two reported",
       std::string("Option1\0" "1TrayModule\0\nOption2\0None\0\nInstalledMemory\0" "512MB\0\n\0", 59),
       std::string("Option1\0" "2TrayModule\0\nOption2\0HardDisk\0\n\0", 40)},
      {"an entry cut short ends the walk", std::string("Option2\0None\0\nOption1\0Tr", 24),
       std::string("Option2\0HardDisk\0\n\0", 19)},
      {"no old list: an empty new one", std::string(), std::string("\0", 1)},
      {"entries without their line feeds", std::string("Option1\0x\0Option2\0y\0\0", 21),
       std::string("Option1\0" "2TrayModule\0\nOption2\0HardDisk\0\n\0", 40)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string list = Rewritten(row.old_list, report);
    ASSERT_EQ(list.size(), size) << "the size counts every reported entry";
    EXPECT_EQ(list.substr(0, row.expected_start.size()), row.expected_start);
    // An expected start of 19 bytes leaves 22 of the 41, which must all be zero.
    EXPECT_EQ(list.find_first_not_of('\0', row.expected_start.size()), std::string::npos) << "zero after the end";
  }
}

TEST(NetworkAddressTest, OnlyHostCharactersMakeAUrl) {
  struct Row {
    const char* address;
    bool plain;
  };
  // Dots, hyphens and a bracketed IPv6 address pass; an empty string, a slash, a space, a quote or
  // an at sign refuses the whole address.
  const Row rows[] = {
      {"192.168.0.5", true},       {"printer-3.example", true}, {"[fe80::1]", true}, {"", false},
      {"1.2.3.4/../x", false},     {"host name", false},        {"a\"b", false},     {"x@evil", false},
  };
  for (const auto& row : rows) EXPECT_EQ(pg::IsPlainNetworkAddress(row.address), row.plain) << row.address;
}

}  // namespace
}  // namespace pgtest
