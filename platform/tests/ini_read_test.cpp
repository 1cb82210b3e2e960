#include <platform/control.h>

#include "platform_test.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The first section ends its lines with CR LF and the second with LF alone, and blanks stand
// around names, values and one section name. KEY and key are the same name to a reader, so a
// lookup finds "upper". The bytes E9 and E8 are expected back as é and è, which ties the results
// to the ANSI code page a test starts with.
constexpr char kFixture[] =
    "; written by hand\r\n"
    "[Header]\r\n"
    "Model Name = Vorn M640xe  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Mismatch=\"abc'\r\n"
    "Empty=\r\n"
    "  Indented Key  =  inner  blanks\tstay\t\r\n"
    "; a comment between keys\r\n"
    "NoEquals\r\n"
    "Number= 42 \r\n"
    "[ Second Section ]\n"
    "KEY=upper\n"
    "key=second spelling\n"
    "Caf\xE9=cr\xE8me\n"
    "[Empty Section]\r\n";

constexpr const char16_t* kFile = u"C:\\profile.ini";

class IniReadTest : public vorn::testing::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // The base set-up has to run first, since a stream creates no folder and c must already be
    // there. The stream is a temporary, so the file is closed before the test body opens it.
    std::ofstream(Root() / "c" / "profile.ini", std::ios::binary) << kFixture;
  }

  // The whole buffer up to the answer plus the NULs that follow it.
  static std::u16string Buffer(const WCHAR* buffer, DWORD answer, DWORD extra) {
    // The answer leaves out the closing NUL, so an extra of 1 takes it in: an answer of 11
    // compares 12 characters. Building from a length keeps NULs that a plain conversion would stop
    // at.
    return std::u16string(buffer, answer + extra);
  }
};

TEST_F(IniReadTest, Values) {
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* fallback;
    DWORD size;
    std::u16string value;
    DWORD answer;
  };
  // The size counts the closing NUL: "Vorn M640xe" has 11 characters, fits in 12, and in 11 is cut
  // to 10. A size of 1 leaves room for the NUL alone. One matching pair of quotes is taken off and
  // shields the blanks inside it, while the unmatched pair stays. An empty value is still a value,
  // so "default" is not used, and a fallback loses its trailing blanks.
  const Case cases[] = {
      {u"Header", u"Model Name", u"", 64, u"Vorn M640xe", 11},
      {u"HEADER", u"model NAME", u"", 64, u"Vorn M640xe", 11},
      {u"  Header ", u" Model Name", u"", 64, u"Vorn M640xe", 11},
      {u"Header", u"Quoted", u"", 64, u"  spaced  ", 10},
      {u"Header", u"Single", u"", 64, u"x", 1},
      {u"Header", u"Mismatch", u"", 64, u"\"abc'", 5},
      {u"Header", u"Empty", u"default", 64, u"", 0},
      {u"Header", u"Indented Key", u"", 64, u"inner  blanks\tstay", 18},
      {u"second section", u"key", u"", 64, u"upper", 5},
      {u"Second Section", u"caf\u00c9", u"", 64, u"cr\u00e8me", 5},
      {u"Header", u"Missing", u"NODATA", 64, u"NODATA", 6},
      {u"Missing", u"Key", u"fallback  ", 64, u"fallback", 8},
      {u"Missing", u"Key", nullptr, 64, u"", 0},
      {u"Header", u"; a comment between keys", u"no", 64, u"no", 2},
      {u"Header", u"Model Name", u"", 12, u"Vorn M640xe", 11},
      {u"Header", u"Model Name", u"", 11, u"Vorn M640x", 10},
      {u"Header", u"Model Name", u"", 5, u"Vorn", 4},
      {u"Header", u"Model Name", u"", 1, u"", 0},
      {u"Missing", u"Key", u"long default", 5, u"long", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.key)) + " size " + std::to_string(c.size));
    WCHAR buffer[64];
    // With the buffer full of '#', a NUL the call failed to write shows up as a wrong character
    // instead of passing by chance.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    DWORD answer = GetPrivateProfileStringW(c.section, c.key, c.fallback, buffer, c.size, kFile);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Buffer(buffer, answer, 1), c.value + u'\0');
  }
}

// A null key asks for the key names of a section, a null section for the section names. Each name
// ends in a NUL and one more closes the list; the answer counts all but that last one, so 7 + 15 +
// 14 gives 36 out of 37 characters. A list that is cut answers size - 2 and still ends in two
// NULs: size 10 gives 8.
TEST_F(IniReadTest, NameListsAndTheirSmallBuffers) {
  struct Case {
    const char* name;
    const char16_t* section;  // null: the section names
    DWORD size;
    std::u16string list;  // with every NUL up to the end of the answer
    DWORD answer;
  };
  // clang-format off
  const Case cases[] = {
      {"sections", nullptr, 64, std::u16string(u"Header\0Second Section\0Empty Section\0\0", 37), 36},
      {"keys", u"header", 80,
       std::u16string(u"Model Name\0Quoted\0Single\0Mismatch\0Empty\0Indented Key\0NoEquals\0Number\0\0", 70), 69},
      {"keys, each once", u"Second Section", 64, std::u16string(u"KEY\0Caf\u00e9\0\0", 10), 9},
      {"empty section", u"Empty Section", 64, std::u16string(u"\0\0", 2), 0},
      {"missing section", u"Missing", 64, std::u16string(u"\0\0", 2), 0},
      {"sections cut", nullptr, 10, std::u16string(u"Header\0S\0\0", 10), 8},
      {"keys cut as the policy probe does", u"Header", 8, std::u16string(u"Model \0\0", 8), 6},
      {"room for the NULs only", nullptr, 2, std::u16string(u"\0\0", 2), 0},
      {"room for one NUL", nullptr, 1, std::u16string(u"\0", 1), 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR buffer[80];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The fallback must not turn up in a list: even the missing section gives bare NULs and an
    // answer of 0.
    DWORD answer = GetPrivateProfileStringW(c.section, nullptr, u"unused", buffer, c.size, kFile);
    EXPECT_EQ(answer, c.answer);
    // Compares by the list's own length rather than the answer, so the closing NULs are checked
    // too.
    EXPECT_EQ(std::u16string(buffer, c.list.size()), c.list);
  }
  WCHAR names[64];
  EXPECT_EQ(GetPrivateProfileSectionNamesW(names, 64, kFile), 36u);
  EXPECT_EQ(std::u16string(names, 37),
            std::u16string(u"Header\0Second Section\0Empty Section\0\0", 37));
}

TEST_F(IniReadTest, SectionLines) {
  WCHAR buffer[64];
  DWORD answer = GetPrivateProfileSectionW(u"SECOND SECTION", buffer, 64, kFile);
  // Unlike the key names, the lines of a section keep both spellings of the repeated key. Blanks
  // around the brackets of the section name do not matter, nor does its case.
  std::u16string expected(u"KEY=upper\0key=second spelling\0Caf\u00e9=cr\u00e8me\0\0", 42);
  EXPECT_EQ(answer, expected.size() - 1);
  EXPECT_EQ(std::u16string(buffer, expected.size()), expected);
  // Ten characters fit beside the two closing NULs: "KEY=upper" and its own NUL. The buffer still
  // holds the longer answer from before, so the NULs after them must have been written by this
  // call.
  EXPECT_EQ(GetPrivateProfileSectionW(u"Second Section", buffer, 12, kFile), 10u);
  EXPECT_EQ(std::u16string(buffer, 12), std::u16string(u"KEY=upper\0\0\0", 12));
  EXPECT_EQ(GetPrivateProfileSectionW(u"Missing", buffer, 64, kFile), 0u);

  char narrow[64];
  // Each character here is one byte in the ANSI code page, so the narrow answer has the same
  // length as the wide one.
  answer = GetPrivateProfileSectionA("Second Section", narrow, 64, "C:\\profile.ini");
  std::string expected_narrow("KEY=upper\0key=second spelling\0Caf\xE9=cr\xE8me\0\0", 42);
  EXPECT_EQ(answer, expected_narrow.size() - 1);
  EXPECT_EQ(std::string(narrow, expected_narrow.size()), expected_narrow);
}

// The default of 77 is for a missing key only: a key that is empty or holds a word gives 0. Digits
// are read up to the first other character, so 12abc gives 12. A number too large stops at
// 0xFFFFFFFF; wrapped to 32 bits, 99999999999 would be 1215752191 instead.
TEST_F(IniReadTest, Numbers) {
  std::ofstream(Root() / "c" / "numbers.ini", std::ios::binary)
      << "[N]\nplain=42\nnegative=-5\nleading=12abc\nword=abc\nempty=\nquoted=\"9\"\nhuge="
         "99999999999\n";
  struct Case {
    const char16_t* key;
    UINT value;
  };
  // clang-format off
  const Case cases[] = {
      {u"plain", 42},  {u"negative", static_cast<UINT>(-5)}, {u"leading", 12},        {u"word", 0},
      {u"empty", 0},   {u"quoted", 9},                        {u"huge", 0xFFFFFFFFu}, {u"missing", 77},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.key)));
    EXPECT_EQ(GetPrivateProfileIntW(u"n", c.key, 77, u"C:\\numbers.ini"), c.value);
  }
  EXPECT_EQ(GetPrivateProfileIntW(u"Header", u"Number", 0, kFile), 42u);
  EXPECT_EQ(GetPrivateProfileIntA("Header", "number", 0, "C:\\profile.ini"), 42u);
  EXPECT_EQ(GetPrivateProfileIntW(nullptr, u"x", 3, kFile), 3u);
}

TEST_F(IniReadTest, MissingFilesAndBadArguments) {
  WCHAR buffer[16];
  // A missing file still delivers the fallback and its length; only the last error tells it from a
  // key that was found. That error has to be read before the next profile call can change it.
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"K", u"dflt", buffer, 16, u"C:\\none.ini"), 4u);
  EXPECT_EQ(std::u16string(buffer), u"dflt");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, 16, u"C:\\none.ini"), 0u);
  EXPECT_EQ(GetPrivateProfileStringW(u"S", u"K", u"dflt", buffer, 16, u"\\\\server\\x.ini"), 4u);
  EXPECT_EQ(GetPrivateProfileStringW(u"Header", u"Single", u"", nullptr, 16, kFile), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetPrivateProfileStringW(u"Header", u"Single", u"", buffer, 0, kFile), 0u);
  EXPECT_EQ(GetPrivateProfileSectionW(nullptr, buffer, 16, kFile), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A file without a folder is looked for in the Windows folder.
  std::ofstream(Root() / "c" / "Windows" / "bare.ini", std::ios::binary) << "[s]\nk=in windows\n";
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", buffer, 16, u"bare.ini"), 10u);
}

TEST_F(IniReadTest, Utf16FilesWithAByteOrderMark) {
  std::u16string text = u"[\u540d\u524d]\r\n\u30ad\u30fc = \u5024 \r\nplain=\"quoted\"\r\n";
  // The mark FF FE announces low byte first, the order in which the loop splits each character.
  // The string carries its own length, so the zero high bytes of plain letters reach the file as
  // well.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  bytes.push_back('\x41');  // a stray last byte is no character
  std::ofstream(Root() / "c" / "wide.ini", std::ios::binary) << bytes;
  WCHAR buffer[16];
  // The answer counts characters, not bytes: one for the value, once the blanks around it are
  // gone.
  EXPECT_EQ(
      GetPrivateProfileStringW(u"\u540d\u524d", u"\u30ad\u30fc", u"", buffer, 16, u"C:\\wide.ini"),
      1u);
  EXPECT_EQ(std::u16string(buffer), u"\u5024");
  EXPECT_EQ(GetPrivateProfileStringW(u"\u540d\u524d", u"PLAIN", u"", buffer, 16, u"C:\\wide.ini"),
            6u);
  EXPECT_EQ(std::u16string(buffer), u"quoted");
}

// A read parses the file once and keeps the parse for the next read of the
// same bytes: every change of the file (in place, same size) or of the ANSI
// code page is still seen, and of sections named twice the first is read.
TEST_F(IniReadTest, EveryReadSeesTheFileAsItIsNow) {
  const auto path = Root() / "c" / "live.ini";
  // The fallback "-" stands for "not found", as no value in the file is a dash.
  auto read = [](const char16_t* section, const char16_t* key) {
    WCHAR buffer[32] = {};
    GetPrivateProfileStringW(section, key, u"-", buffer, 32, u"C:\\live.ini");
    return std::u16string(buffer);
  };
  std::ofstream(path, std::ios::binary) << "[a]\r\nk=1\r\n[A]\r\nk=9\r\nj=8\r\n[b]\r\nk=\x82\xA0\r\n";
  EXPECT_EQ(read(u"a", u"k"), u"1");
  EXPECT_EQ(read(u"A", u"j"), u"-");  // the second [A] is never read
  // The bytes 82 A0 are two characters in the starting code page and a single one, U+3042, in code
  // page 932 below.
  EXPECT_EQ(read(u"b", u"k"), u"\u201a\u00a0");
  // Differs from the first text in one byte and not in length, so a comparison of sizes alone
  // would give the old 1.
  std::ofstream(path, std::ios::binary) << "[a]\r\nk=2\r\n[A]\r\nk=9\r\nj=8\r\n[b]\r\nk=\x82\xA0\r\n";
  EXPECT_EQ(read(u"a", u"k"), u"2");
  // The file stays untouched here; only the meaning of its bytes changes.
  ASSERT_TRUE(ctl::SetAnsiCodePage(932));
  EXPECT_EQ(read(u"b", u"k"), u"\u3042");
  ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"k", u"3", u"C:\\live.ini"));
  EXPECT_EQ(read(u"a", u"k"), u"3");
  std::filesystem::remove(path);
  // With the file gone, a kept parse must not answer for it.
  EXPECT_EQ(read(u"a", u"k"), u"-");
}

}  // namespace
