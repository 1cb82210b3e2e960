// The layer's one UTF-8 decoder, seen through every place that decodes
// outside text: the code page functions, the stores behind the registry,
// and host file names. Bad forms are errors (or U+FFFD where a converter
// promises it), never another character.
#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"
#include "test_data.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

namespace {

class Utf8DecoderTest : public vorn::testing::PlatformTest {
 protected:
  static std::string ReadFile(const std::filesystem::path& file) {
    return vorn::testing::ReadFileText(file);
  }
  static void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
};

TEST_F(Utf8DecoderTest, EveryPlaceDecodesStrictly) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::u16string> text;  // nullopt: not UTF-8
  };
  const Case cases[] = {
      {"one byte", "A", u"A"},
      {"last one-byte form", "\x7F", u"\x7F"},
      {"first two-byte form", "\xC2\x80", u"\u0080"},
      {"two bytes", "\xC3\xA9", u"\u00e9"},
      {"last two-byte form", "\xDF\xBF", u"\u07ff"},
      {"first three-byte form", "\xE0\xA0\x80", u"\u0800"},
      {"three bytes", "\xE3\x81\x82", u"\u3042"},
      {"last before the surrogates", "\xED\x9F\xBF", u"\ud7ff"},
      {"first after the surrogates", "\xEE\x80\x80", u"\ue000"},
      {"last three-byte form", "\xEF\xBF\xBF", u"\uffff"},
      {"first four-byte form", "\xF0\x90\x80\x80", u"\U00010000"},
      {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"overlong NUL", std::string("\xC0\x80", 2), std::nullopt},
      {"overlong two-byte", "\xC1\xBF", std::nullopt},
      {"overlong slash", "\xE0\x80\xAF", std::nullopt},
      {"overlong three-byte", "\xE0\x9F\xBF", std::nullopt},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", std::nullopt},
      {"high surrogate", "\xED\xA0\x80", std::nullopt},
      {"low surrogate", "\xED\xBF\xBF", std::nullopt},
      {"two-byte form cut", "\xC3", std::nullopt},
      {"three-byte form cut", "\xE3\x81", std::nullopt},
      {"four-byte form cut", "\xF0\x9F\x98", std::nullopt},
      {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
      {"lead byte F5", "\xF5\x80\x80\x80", std::nullopt},
      {"lead byte F7", "\xF7\xBF\xBF\xBF", std::nullopt},
      {"byte FF", "\xFF", std::nullopt},
      {"stray continuation", "\x80", std::nullopt},
  };
  const std::filesystem::path store = ctl::RegistryFile(HKEY_LOCAL_MACHINE);
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++row;
    // The code page functions: the strict form fails, the lenient one
    // gives the text or nothing but replacement characters.
    const int size = static_cast<int>(c.bytes.size());
    WCHAR wide[16] = {};
    SetLastError(ERROR_SUCCESS);
    int strict = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), size, wide, 16);
    if (c.text) {
      EXPECT_EQ(std::u16string(wide, strict), *c.text);
    } else {
      EXPECT_EQ(strict, 0);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
      int lenient = MultiByteToWideChar(CP_UTF8, 0, c.bytes.data(), size, wide, 16);
      ASSERT_GT(lenient, 0);
      EXPECT_EQ(std::u16string(wide, lenient), std::u16string(lenient, u'\uFFFD'));
    }

    // A store with the bytes in a value reads them, or is damaged: it
    // answers ERROR_BADDB and is left as it is.
    // (A store as the layer wrote them before they carried a seal: the
    // text form alone, after its comment line.)
    const std::string text =
        "; Value store: [key] lines name the keys, the lines below each key its values.\n"
        "[Row]\n\"v\"=sz:\"" +
        c.bytes + "\"\n";
    WriteFile(store, text);
    ctl::Reset(Root().string());
    HKEY key = nullptr;
    LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Row", 0, KEY_ALL_ACCESS, &key);
    if (c.text) {
      ASSERT_EQ(opened, ERROR_SUCCESS);
      WCHAR value[16] = {};
      DWORD bytes = sizeof value;
      EXPECT_EQ(
          RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes),
          ERROR_SUCCESS);
      EXPECT_EQ(std::u16string(value), *c.text);
      RegCloseKey(key);
    } else {
      EXPECT_EQ(opened, ERROR_BADDB);
      EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Other", 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
                ERROR_BADDB);
      EXPECT_EQ(ReadFile(store), text);
    }

    // A host file name lists as its text, or not at all.
    const std::string folder = "Files" + std::to_string(row);
    WriteFile(Root() / "c" / folder / "ok", "");
    WriteFile(Root() / "c" / folder / ("x" + c.bytes), "");
    std::set<std::u16string> listed;
    WIN32_FIND_DATAW found;
    const std::u16string pattern = u"C:\\" + std::u16string(folder.begin(), folder.end()) + u"\\*";
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
      listed.insert(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    listed.erase(u".");
    listed.erase(u"..");
    std::set<std::u16string> expected{u"ok"};
    if (c.text) expected.insert(u"x" + *c.text);
    EXPECT_EQ(listed, expected);
  }
}

TEST_F(Utf8DecoderTest, NamesWithUnpairedSurrogatesHaveNoHostFile) {
  // UTF-8 has no spelling for them: they would land on another name's file.
  for (const char16_t* name : {u"C:\\x\xD800", u"C:\\x\xDC00y", u"C:\\dir\xDBFF\\file"}) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  }
  HANDLE pair =
      CreateFileW(u"C:\\x\xD83D\xDE00", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(pair, INVALID_HANDLE_VALUE);
  CloseHandle(pair);
}

}  // namespace
