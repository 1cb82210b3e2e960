// The one rule by which the layer compares names without regard to case:
// every place that matches names (text compares, registry keys and values,
// printers, INI sections and keys, file names) answers the same for each
// pair.
#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <fstream>
#include <string>

namespace {

class NameRuleTest : public vorn::testing::PlatformTest {};

// Decimal digits are ASCII, so widening them one by one gives the same text in UTF-16.
std::u16string Number(int n) {
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// For each pair the first name creates an object and the second looks it up, so a hit must come
// exactly when the row says the names are the same. The two text compares are asked directly.
TEST_F(NameRuleTest, EveryPlaceMatchesTheSameNames) {
  struct Case {
    const char* what;
    std::u16string a;
    std::u16string b;
    bool same;
  };
  // Matching names have the same length throughout: the rule pairs single characters and never
  // expands one, which is why sharp s does not match SS.
  const Case cases[] = {
      {"ASCII", u"Abc", u"aBC", true},
      {"Latin-1", u"\u00e9t\u00e9", u"\u00c9T\u00c9", true},
      {"y with diaeresis", u"\u00ff", u"\u0178", true},
      {"Latin Extended-A", u"\u0142\u017e", u"\u0141\u017d", true},
      {"Greek", u"\u03b1\u03c9", u"\u0391\u03a9", true},
      {"Greek final sigma", u"\u03c2", u"\u03a3", true},
      {"Cyrillic", u"\u0434\u044f", u"\u0414\u042f", true},
      {"Cyrillic io", u"\u0451", u"\u0401", true},
      {"full-width", u"\uff41", u"\uff21", true},
      {"dotless i", u"\u0131", u"I", true},
      {"dotted capital I", u"\u0130", u"i", true},
      {"long s", u"\u017f", u"S", true},
      {"sharp s is no SS", u"\u00df", u"SS", false},
      {"kana have no case", u"\u3042", u"\u30a2", false},
      {"multiplication and division signs", u"\u00d7", u"\u00f7", false},
      {"Latin and Greek capitals", u"A", u"\u0391", false},
      {"Cyrillic and Latin look-alikes", u"\u0430", u"a", false},
      {"different letters", u"a", u"b", false},
  };
  // A UTF-16 profile, so that every name is kept as it was written.
  {
    std::ofstream ini(ctl::HostPath(u"C:\\names.ini"), std::ios::binary);
    // These two bytes are the byte order mark of little-endian UTF-16. The enclosing block closes
    // the stream, so the mark is in the file before the profile calls use it.
    ini.write("\xFF\xFE", 2);
  }
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The row number keeps each pair apart in the registry, the profile, the folders and the
    // printers. Without it, row 17 would look up "a" and find the "A" made by row 16.
    const std::u16string n = Number(++row);
    EXPECT_EQ(lstrcmpiW(c.a.c_str(), c.b.c_str()) == 0, c.same) << "lstrcmpiW";
    EXPECT_EQ(_wcsicmp(c.a.c_str(), c.b.c_str()) == 0, c.same) << "_wcsicmp";

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (u"Software\\Names\\" + n + u"\\" + c.a).c_str(),
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(
        RegSetValueExW(key, c.a.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
        ERROR_SUCCESS);
    // No buffers are passed, since only the value's existence is asked. The key is still open from
    // its creation, so this result does not depend on the key lookup below.
    EXPECT_EQ(
        RegQueryValueExW(key, c.b.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS,
        c.same)
        << "registry value";
    RegCloseKey(key);
    HKEY other = nullptr;
    LSTATUS opened = RegOpenKeyExW(
        HKEY_CURRENT_USER, (u"Software\\Names\\" + n + u"\\" + c.b).c_str(), 0, KEY_READ, &other);
    EXPECT_EQ(opened == ERROR_SUCCESS, c.same) << "registry key";
    if (opened == ERROR_SUCCESS) RegCloseKey(other);

    // One entry serves two lookups. Each changes only the section or only the key to the second
    // name, so a failure tells which compare went wrong.
    ASSERT_TRUE(WritePrivateProfileStringW((n + c.a).c_str(), c.a.c_str(), u"1", u"C:\\names.ini"));
    WCHAR value[8];
    GetPrivateProfileStringW((n + c.b).c_str(), c.a.c_str(), u"", value, 8, u"C:\\names.ini");
    EXPECT_EQ(std::u16string(value) == u"1", c.same) << "INI section";
    GetPrivateProfileStringW((n + c.a).c_str(), c.b.c_str(), u"", value, 8, u"C:\\names.ini");
    EXPECT_EQ(std::u16string(value) == u"1", c.same) << "INI key";

    const std::u16string folder = u"C:\\Names" + n;
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // The file is made in a folder of its own, so the lookups below can only meet this one name.
    HANDLE file = CreateFileW((folder + u"\\" + c.a).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_EQ(GetFileAttributesW((folder + u"\\" + c.b).c_str()) != INVALID_FILE_ATTRIBUTES, c.same)
        << "file";
    WIN32_FIND_DATAW found;
    // The second name is given as a search pattern without wildcards, so the search must match
    // names as the plain lookup above does.
    HANDLE search = FindFirstFileW((folder + u"\\" + c.b).c_str(), &found);
    EXPECT_EQ(search != INVALID_HANDLE_VALUE, c.same) << "file search";
    if (search != INVALID_HANDLE_VALUE) FindClose(search);

    ctl::PrinterSetup setup;
    setup.name = u"Printer " + n + u" " + c.a;
    setup.driver_name = u"Vorn M640xe PCL XL";
    ASSERT_EQ(ctl::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE printer = nullptr;
    // OpenPrinterW takes a pointer to non-const text, so the name needs a variable of its own.
    // Only the part after the number differs from the installed name.
    std::u16string other_name = u"Printer " + n + u" " + c.b;
    EXPECT_EQ(OpenPrinterW(other_name.data(), &printer, nullptr) != FALSE, c.same) << "printer";
    if (printer != nullptr) ClosePrinter(printer);
  }
}

}  // namespace
