// File version information as the About and version dialogs read it: the
// size and copy of a module file's version resource, the fixed part, the
// translation table and the texts by language, and blocks that do not hold
// together.
#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using vorn::testing::kSystem32;

class VersionTest : public vorn::testing::PlatformTest {
 protected:
  // The version resource of a file, copied as a caller does.
  std::vector<BYTE> Copy(const std::u16string& path) {
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0) return {};
    std::vector<BYTE> block(size);
    EXPECT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    return block;
  }
};

std::u16string Text(const void* value, UINT length) {
  const auto* text = static_cast<const char16_t*>(value);
  return length == 0 ? std::u16string() : std::u16string(text, length - 1);
}

TEST_F(VersionTest, AModulesVersionResourceGivesItsFixedPartTranslationsAndTexts) {
  const std::u16string path = ctl::InstallModule("modtest", kSystem32);
  ASSERT_FALSE(path.empty());
  const std::vector<BYTE> block = Copy(path);
  ASSERT_FALSE(block.empty());

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00030001u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00040638u);  // 4.1592
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00030001u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00000007u);
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_DLL));

  // The translation table: language in the low word, code page in the high.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 8u);
  DWORD translations[2];
  std::memcpy(translations, value, sizeof translations);
  EXPECT_EQ(translations[0], 0x04B00409u);
  EXPECT_EQ(translations[1], 0x03A40411u);

  // Texts by language and code page, named in any case; the length counts
  // the characters with the NUL.
  struct Case {
    const char16_t* path;
    bool found;
    std::u16string text;
  };
  // clang-format off
  const Case cases[] = {
      {u"\\StringFileInfo\\040904b0\\ProductVersion", true,  u"3.1 (build 7)"},
      {u"\\StringFileInfo\\040904B0\\FileVersion",    true,  u"3.1.4.1592"},
      {u"\\stringfileinfo\\040904B0\\companyname",    true,  u"Vorn"},
      {u"StringFileInfo\\040904B0\\CompanyName",      true,  u"Vorn"},  // the leading backslash may go
      {u"\\StringFileInfo",                           true,  u""},      // a block without a value
      {u"\\StringFileInfo\\040904B0\\LegalCopyright", false, u""},
      {u"\\StringFileInfo\\041103A4\\ProductVersion", false, u""},      // a language it has no texts in
      {u"\\VarFileInfo\\Nothing",                     false, u""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    value = reinterpret_cast<void*>(1);
    length = 99;
    EXPECT_EQ(VerQueryValueW(block.data(), c.path, &value, &length), c.found ? TRUE : FALSE);
    EXPECT_EQ(Text(value, length), c.text);
    if (!c.found) {
      EXPECT_EQ(value, nullptr);
      EXPECT_EQ(length, 0u);
    }
  }
}

TEST_F(VersionTest, FilesWithoutVersionInformationAnswerZeroWithTheReason) {
  const std::u16string noResources = ctl::InstallModule("comtest", kSystem32);
  ASSERT_FALSE(noResources.empty());
  struct Case {
    const char* name;
    std::u16string path;
    DWORD error;
  };
  const Case cases[] = {
      {"missing file", u"C:\\Windows\\System32\\gone.dll", ERROR_FILE_NOT_FOUND},
      {"module without resources", noResources, ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DWORD handle = 7;
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(c.path.c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), c.error);
    BYTE block[64];
    SetLastError(0);
    EXPECT_FALSE(GetFileVersionInfoW(c.path.c_str(), 0, sizeof block, block));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(GetFileVersionInfoW(noResources.c_str(), 0, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(VersionTest, AShortCopyHoldsOnlyWhatFits) {
  const std::u16string path = ctl::InstallModule("modtest", kSystem32);
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  ASSERT_GT(size, 120u);
  // The root's header, its key and part of the fixed information.
  std::vector<BYTE> block(60, 0xEE);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
  EXPECT_EQ(block[0] | block[1] << 8, 60);
  void* value = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\", &value, &length));
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
}

// Version blocks built byte by byte: the root, then a child whose fields
// each row damages.
std::vector<BYTE> Block(const std::u16string& key, WORD type, const std::vector<BYTE>& value,
                        WORD valueLength, const std::vector<std::vector<BYTE>>& children) {
  std::vector<BYTE> out(6, 0);
  for (char16_t c : key + u'\0') {
    out.push_back(static_cast<BYTE>(c));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  while (out.size() % 4 != 0) out.push_back(0);
  out.insert(out.end(), value.begin(), value.end());
  for (const auto& child : children) {
    while (out.size() % 4 != 0) out.push_back(0);
    out.insert(out.end(), child.begin(), child.end());
  }
  out[0] = static_cast<BYTE>(out.size());
  out[1] = static_cast<BYTE>(out.size() >> 8);
  out[2] = static_cast<BYTE>(valueLength);
  out[3] = static_cast<BYTE>(valueLength >> 8);
  out[4] = static_cast<BYTE>(type);
  return out;
}

TEST_F(VersionTest, BlocksThatDoNotHoldTogetherFindNothing) {
  const std::vector<BYTE> word = {0x09, 0x04, 0xB0, 0x04};
  struct Case {
    const char* name;
    std::vector<BYTE> block;
    bool found;
  };
  std::vector<BYTE> keyWithoutNul = Block(u"VarFileInfo", 1, {}, 0, {});
  keyWithoutNul.resize(6 + 2 * 11);  // the key fills the block to its end
  keyWithoutNul[0] = static_cast<BYTE>(keyWithoutNul.size());
  std::vector<BYTE> valuePastEnd = Block(u"VarFileInfo", 1, {}, 0, {Block(u"Translation", 0, word, 4, {})});
  // Translation starts at 32: VarFileInfo's header and key, aligned.
  valuePastEnd[32 + 2] = 200;  // Translation's wValueLength
  std::vector<BYTE> childPastParent = Block(u"VarFileInfo", 1, {}, 0, {Block(u"Translation", 0, word, 4, {})});
  childPastParent[32] = 0xF0;  // Translation's wLength
  // clang-format off
  const Case cases[] = {
      {"whole",                    Block(u"VS_VERSION_INFO", 0, {}, 0, {Block(u"VarFileInfo", 1, {}, 0, {Block(u"Translation", 0, word, 4, {})})}), true},
      {"another root",             Block(u"VS_VERSION_NFO", 0, {}, 0, {Block(u"VarFileInfo", 1, {}, 0, {Block(u"Translation", 0, word, 4, {})})}), false},
      {"a key without its NUL",    Block(u"VS_VERSION_INFO", 0, {}, 0, {keyWithoutNul}), false},
      {"a value past its block",   Block(u"VS_VERSION_INFO", 0, {}, 0, {valuePastEnd}), false},
      {"a child past its parent",  Block(u"VS_VERSION_INFO", 0, {}, 0, {childPastParent}), false},
      {"a length below a header",  {4, 0, 0, 0, 0, 0, 0, 0}, false},
      {"a value of neither type",  Block(u"VS_VERSION_INFO", 0, {}, 0, {Block(u"VarFileInfo", 1, {}, 0, {Block(u"Translation", 40, word, 4, {})})}), false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* value = nullptr;
    UINT length = 0;
    EXPECT_EQ(VerQueryValueW(c.block.data(), u"\\VarFileInfo\\Translation", &value, &length),
              c.found ? TRUE : FALSE);
    EXPECT_EQ(length, c.found ? 4u : 0u);
  }
}

// A string table's values are read as text by every caller: one stored as
// binary bytes would be read past its end, so it is no answer.
TEST_F(VersionTest, AStringTableValueThatIsNotTextFindsNothing) {
  const std::vector<BYTE> bytes = {'1', 0, '.', 0, '0', 0, 0, 0};
  for (WORD type : {WORD{1}, WORD{0}}) {
    SCOPED_TRACE(type);
    // As text the length counts characters, as binary bytes.
    const WORD length = type == 1 ? 4 : 8;
    const std::vector<BYTE> block = Block(
        u"VS_VERSION_INFO", 0, {}, 0,
        {Block(u"StringFileInfo", 1, {}, 0,
               {Block(u"040904B0", 1, {}, 0, {Block(u"FileVersion", type, bytes, length, {})})})});
    void* value = nullptr;
    UINT found = 0;
    EXPECT_EQ(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\FileVersion", &value, &found),
              type == 1 ? TRUE : FALSE);
    EXPECT_EQ(found, type == 1 ? 4u : 0u);
  }
}

}  // namespace
