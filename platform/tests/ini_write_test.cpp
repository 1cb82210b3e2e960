#include <platform/control.h>

#include "platform_test.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Names the same file as HostFile(), so the two have to change together.
constexpr const char16_t* kIni = u"C:\\settings.ini";

class IniWriteTest : public vorn::testing::PlatformTest {
 protected:
  fs::path HostFile() const { return Root() / "c" / "settings.ini"; }

  // Replaces the whole file, and closes it before returning, so no stream of the test's own is
  // open when a profile function writes.
  void Put(const std::string& bytes) { std::ofstream(HostFile(), std::ios::binary) << bytes; }

  // Binary mode keeps CR LF as it stands, which the comparisons rely on. A missing file gives an
  // empty string.
  std::string Get() const {
    std::ifstream in(HostFile(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

// An edit touches as little as it can. A changed key keeps the file's spelling but loses the
// blanks around its equals sign: "Alpha = 1" becomes "Alpha=9". A new key goes after the last key
// of its section, ahead of the blank line. Removing Beta leaves the comment above it, while
// removing [One] takes its comments and blank line along.
TEST_F(IniWriteTest, ChangesKeepTheRestOfTheFile) {
  const std::string start =
      "; settings\r\n"
      "[One]\r\n"
      "Alpha = 1\r\n"
      "; about beta\r\n"
      "Beta=2\r\n"
      "\r\n"
      "[Two]\r\n"
      "Gamma=3\r\n";
  struct Case {
    const char* name;
    // Held as a function so that the write runs only after the starting text has been put back.
    std::function<BOOL()> write;
    std::string after;
  };
  // clang-format off
  const Case cases[] = {
      {"new file, section and key",
       [] { return WritePrivateProfileStringW(u"Header", u"Model Name", u"Vorn", u"C:\\new.ini"); }, start},
      {"change a key, keeping its spelling", [] { return WritePrivateProfileStringW(u"one", u"ALPHA", u"9", kIni); },
       "; settings\r\n[One]\r\nAlpha=9\r\n; about beta\r\nBeta=2\r\n\r\n[Two]\r\nGamma=3\r\n"},
      {"new key after the last one of its section",
       [] { return WritePrivateProfileStringW(u"One", u"Delta", u"4", kIni); },
       "; settings\r\n[One]\r\nAlpha = 1\r\n; about beta\r\nBeta=2\r\nDelta=4\r\n\r\n[Two]\r\nGamma=3\r\n"},
      {"new section at the end", [] { return WritePrivateProfileStringW(u"Three", u"k", u"v", kIni); },
       start + "[Three]\r\nk=v\r\n"},
      {"remove a key", [] { return WritePrivateProfileStringW(u"One", u"beta", nullptr, kIni); },
       "; settings\r\n[One]\r\nAlpha = 1\r\n; about beta\r\n\r\n[Two]\r\nGamma=3\r\n"},
      {"remove a section", [] { return WritePrivateProfileStringW(u"ONE", nullptr, nullptr, kIni); },
       "; settings\r\n[Two]\r\nGamma=3\r\n"},
      {"remove what is not there", [] { return WritePrivateProfileStringW(u"Nine", u"x", nullptr, kIni); }, start},
      {"replace a section", [] { return WritePrivateProfileSectionW(u"Two", u"a=1\0b=2\0", kIni); },
       "; settings\r\n[One]\r\nAlpha = 1\r\n; about beta\r\nBeta=2\r\n\r\n[Two]\r\na=1\r\nb=2\r\n"},
      {"remove a section through the section writer",
       [] { return WritePrivateProfileSectionW(u"Two", nullptr, kIni); },
       "; settings\r\n[One]\r\nAlpha = 1\r\n; about beta\r\nBeta=2\r\n\r\n"},
      {"the ANSI form", [] { return WritePrivateProfileStringA("Two", "Caf\xE9", "cr\xE8me", "C:\\settings.ini"); },
       start + "Caf\xE9=cr\xE8me\r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(start);
    EXPECT_TRUE(c.write());
    // Only the first case makes this second file. It is removed at once, so that later cases do
    // not check it again.
    if (fs::exists(Root() / "c" / "new.ini")) {
      std::ifstream in(Root() / "c" / "new.ini", std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      EXPECT_EQ(bytes.str(), "[Header]\r\nModel Name=Vorn\r\n");
      fs::remove(Root() / "c" / "new.ini");
    }
    EXPECT_EQ(Get(), c.after);
  }
}

TEST_F(IniWriteTest, WrittenValuesReadBack) {
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sel Comment", u"String1", u"  first line  ", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sel Comment", u"Num", u"1", kIni));
  WCHAR buffer[32];
  // The blanks around the written value do not come back: 10 characters remain of 14.
  EXPECT_EQ(GetPrivateProfileStringW(u"sel comment", u"string1", u"", buffer, 32, kIni), 10u);
  EXPECT_EQ(std::u16string(buffer), u"first line");
  EXPECT_EQ(GetPrivateProfileIntW(u"Sel Comment", u"Num", 0, kIni), 1u);
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sel Comment", u"Num", nullptr, kIni));
  // The default differs from the 1 written before, so a key that was not really removed would
  // show.
  EXPECT_EQ(GetPrivateProfileIntW(u"Sel Comment", u"Num", 7, kIni), 7u);
}

TEST_F(IniWriteTest, RefusedWrites) {
  EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));  // a flush
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\no folder\\x.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", u"\\\\server\\x.ini"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_NETPATH));
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", nullptr, kIni));  // nothing to remove
  // Removing from a file that does not exist succeeds without creating it. This must be checked
  // before the Put below makes the file.
  EXPECT_FALSE(fs::exists(HostFile()));

  Put("[s]\r\nk=old\r\n");
  // The holder shares the file for reading only, so a writer is turned away as long as this handle
  // is open. It is closed before the next step, which expects a full disk as the reason and not a
  // sharing violation.
  HANDLE holder =
      CreateFileW(kIni, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"new", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(holder);

  // "much longer" needs 8 bytes more than "old", and 2 are free.
  ctl::SetDiskFreeBytes(2);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"much longer", kIni));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // Neither refused write has touched the file: no part of the new value is in it.
  EXPECT_EQ(Get(), "[s]\r\nk=old\r\n");
  EXPECT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"", kIni));  // shorter needs no room
  // Nothing but the file itself is left in its folder.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Root() / "c")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(std::count(names.begin(), names.end(), "settings.ini"), 1);
  for (const auto& name : names) {
    EXPECT_EQ(name.find(".~"), std::string::npos) << name;
  }
}

TEST_F(IniWriteTest, Utf16FilesStayUtf16) {
  std::string bytes = "\xFF\xFE";
  // The starting text is plain ASCII, yet the new key and value are not, so they survive only if
  // the writer keeps to two bytes a character.
  for (char16_t c : std::u16string(u"[S]\r\nk=v\r\n")) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  Put(bytes);
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"\u540d\u524d", u"\u5024", kIni));
  std::string after = Get();
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after.substr(0, 2), "\xFF\xFE");
  std::u16string text;
  for (size_t i = 2; i + 1 < after.size(); i += 2) {
    // Goes through unsigned char because a plain char may be signed: a low byte of 0x80 or more
    // would then spread ones over the high byte.
    text.push_back(static_cast<char16_t>(static_cast<unsigned char>(after[i]) |
                                         (static_cast<unsigned char>(after[i + 1]) << 8)));
  }
  EXPECT_EQ(text, u"[S]\r\nk=v\r\n\u540d\u524d=\u5024\r\n");
  WCHAR buffer[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"\u540d\u524d", u"", buffer, 8, kIni), 1u);
}

// Each write changes one key but has to keep what the other threads wrote to the same file. If two
// of them worked from the same old text, one key would be lost.
TEST_F(IniWriteTest, WritersInParallelLoseNothing) {
  constexpr int kThreads = 6;
  constexpr int kKeys = 15;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int k = 0; k < kKeys; ++k) {
        // Thread and key number each give a letter, from "kaa" to "kfo", so no two writes share a
        // key.
        std::u16string key = u"k" + std::u16string(1, static_cast<char16_t>(u'a' + t)) +
                             std::u16string(1, static_cast<char16_t>(u'a' + k));
        WritePrivateProfileStringW(u"S", key.c_str(), u"1", kIni);
      }
    });
  }
  for (auto& writer : writers) {
    writer.join();
  }
  WCHAR section[2048];
  DWORD length = GetPrivateProfileSectionW(u"S", section, 2048, kIni);
  // Each line ends in one NUL and the answer leaves out the list's closing one, so the NULs count
  // the lines: 6 * 15 = 90. At 6 characters a line they take 540, well within the buffer.
  EXPECT_EQ(std::count(section, section + length, u'\0'), kThreads * kKeys);
}

}  // namespace
