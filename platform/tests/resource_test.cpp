/*
 * Exercises string loading and the finding, sizing, locking and enumerating of resources, first on
 * a good module, then on compiled resource files with altered bytes. ResourceTest keeps one module
 * loaded as data while a test runs, and its tests compare results and last errors with tables of
 * cases. The DamagedResourceTest tests read a good file into memory, locate its fields through
 * Layout, change them with Put16 and Put32, write the result below the test root and load it by
 * its C: path. Loops that check errors clear the last error before the call, so one left by an
 * earlier case cannot pass for the expected one.
 */
#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"
#include "test_data.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using vorn::testing::kSystem32;

// Loads the test module's resources; code or data as the test asks.
class ResourceTest : public vorn::testing::PlatformTest {
 protected:
  // A failed ASSERT here skips the test body but not TearDown, so module_ may still be null there.
  void SetUp() override {
    PlatformTest::SetUp();
    path_ = ctl::InstallModule("modtest", kSystem32);
    ASSERT_FALSE(path_.empty());
    module_ = LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_ != nullptr) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
    PlatformTest::TearDown();
  }

  // Takes the type first, while FindResourceW takes the name first. The bytes are copied out
  // because the locked pointer is good only while the module stays loaded. A resource that is not
  // found gives an empty vector, just as one of length zero would.
  std::vector<BYTE> Bytes(LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(module_, name, type);
    if (found == nullptr) {
      return {};
    }
    auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module_, found)));
    return std::vector<BYTE>(data, data + SizeofResource(module_, found));
  }

  std::u16string path_;
  HMODULE module_ = nullptr;
};

// Strings are stored in blocks of 16: an id's block is id / 16 + 1 and its slot is id % 16. So 17
// is slot 1 of block 2, and 65535 is slot 15 of block 4096.
TEST_F(ResourceTest, LoadStringCopiesTheTextOrAnswersZero) {
  struct Case {
    UINT id;
    std::u16string_view text;  // empty: missing
  };
  // clang-format off
  const Case cases[] = {
      {1, u"Hello"},
      {2, u"Gr\u00fc\u00dfe, \"quoted\"\tand tabbed"},
      {3, u"Gr\u00f6\u00dfe in UTF-8"},
      {17, u"second block"},
      {65535, u"last id"},
      {0, u""},        // the first slot of a block that exists
      {4, u""},        // an empty slot in the same block
      {16, u""},       // a block that does not exist
      {70000, u""},    // beyond the 16-bit ids
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    WCHAR buffer[64];
    // The filler shows whether a missing string still writes its terminator: without one, the
    // buffer would read as '#' characters instead of as empty text.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(LoadStringW(module_, c.id, buffer, 64), static_cast<int>(c.text.size()));
    EXPECT_EQ(std::u16string(buffer), c.text);
  }
}

// With size 0 the buffer argument is taken as the address of a pointer, hence the cast of &text.
// The call stores a pointer to the resource's own text there and returns its length. That text has
// no terminator to rely on, so it is compared by its 12 characters.
TEST_F(ResourceTest, LoadStringWithSizeZeroHandsOutTheText) {
  const WCHAR* text = nullptr;
  EXPECT_EQ(LoadStringW(module_, 17, reinterpret_cast<LPWSTR>(&text), 0), 12);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string_view(text, 12), u"second block");
  EXPECT_EQ(LoadStringW(module_, 4, reinterpret_cast<LPWSTR>(&text), 0), 0);
}

// The size counts the terminator and the result does not: 3 units hold "He" and a NUL and answer
// 2, while 1 unit holds the NUL alone and answers 0.
TEST_F(ResourceTest, LoadStringCutsToTheBuffer) {
  WCHAR buffer[3] = {u'#', u'#', u'#'};
  EXPECT_EQ(LoadStringW(module_, 1, buffer, 3), 2);
  EXPECT_EQ(std::u16string(buffer), u"He");
  WCHAR one[1] = {u'#'};
  EXPECT_EQ(LoadStringW(module_, 1, one, 1), 0);
  EXPECT_EQ(one[0], 0);
}

TEST_F(ResourceTest, LoadStringAConvertsToTheAnsiCodePage) {
  char buffer[64];
  // All 26 characters, the two umlaut-range letters included, take one byte each in the code page,
  // so the count equals that of the wide text.
  EXPECT_EQ(LoadStringA(module_, 2, buffer, 64), 26);
  // The literal is split because a hex escape takes every hex digit that follows: "\xdfe" would
  // read the letter e as part of the number.
  EXPECT_EQ(std::string(buffer),
            "Gr\xfc\xdf"
            "e, \"quoted\"\tand tabbed");
  EXPECT_EQ(LoadStringA(module_, 2, buffer, 4), 3);
  EXPECT_EQ(std::string(buffer), "Gr\xfc");
  EXPECT_EQ(LoadStringA(module_, 4, buffer, 64), 0);
  EXPECT_EQ(buffer[0], '\0');
  // Size 0 is an error here, unlike in LoadStringW, where it asks for a pointer to the text.
  EXPECT_EQ(LoadStringA(module_, 1, buffer, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(LoadStringA(module_, 1, nullptr, 8), 0);
}

TEST_F(ResourceTest, LoadStringRejectsBadArguments) {
  WCHAR buffer[8];
  int not_a_module = 0;
  HMODULE no_resources = LoadLibraryW(ctl::InstallModule("modtest_noentry", kSystem32).c_str());
  ASSERT_NE(no_resources, nullptr);
  struct Case {
    const char* what;
    HMODULE module;
    LPWSTR buffer;
    int size;
    DWORD error;
  };
  // Each row spoils one argument and keeps the others usable; string 1 exists in module_, so a
  // missing id cannot be what makes those rows fail.
  const Case cases[] = {
      {"null buffer", module_, nullptr, 8, ERROR_INVALID_PARAMETER},
      {"negative size", module_, buffer, -1, ERROR_INVALID_PARAMETER},
      {"unknown module", reinterpret_cast<HMODULE>(&not_a_module), buffer, 8, ERROR_INVALID_HANDLE},
      {"null module", nullptr, buffer, 8, ERROR_INVALID_HANDLE},
      {"module without resources", no_resources, buffer, 8, ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(LoadStringW(c.module, 1, c.buffer, c.size), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(FreeLibrary(no_resources));
}

TEST_F(ResourceTest, FindResourceByNumberAndByName) {
  const std::vector<BYTE> glyphs{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<BYTE> from_file{'b', 'i', 'n', 'a',  'r', 'y', ' ', 'd',
                                    'a', 't', 'a', '\n', 0,   1,   2};
  struct Case {
    const char* what;
    LPCWSTR type;
    LPCWSTR name;
    std::vector<BYTE> bytes;
  };
  // "#260" as text means the same key as the number 260. Names match whatever their case: "Config"
  // finds the entry that the enumeration test lists as "CONFIG".
  const Case cases[] = {
      {"numbers", MAKEINTRESOURCE(260), MAKEINTRESOURCE(6), glyphs},
      {"numbers written as #text", u"#260", u"#6", glyphs},
      {"data from a file", RT_RCDATA, MAKEINTRESOURCE(7), from_file},
      {"name, other case", RT_RCDATA, u"Config", {'c', 'o', 'n', 'f', 'i', 'g'}},
      {"named type", u"presets", MAKEINTRESOURCE(3), {0xff, 0xfe}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Bytes(c.type, c.name), c.bytes);
  }
  // A string table block is a resource like any other.
  HRSRC block = FindResourceW(module_, MAKEINTRESOURCE(1), RT_STRING);
  ASSERT_NE(block, nullptr);
  // A block holds 16 length words, one for each slot even when empty, and then the text without
  // terminators. Strings 1, 2 and 3 have 5, 26 and 14 characters, so the size is 32 + 2 * 45 = 122
  // bytes.
  EXPECT_EQ(SizeofResource(module_, block), 16u * 2 + 2 * (5 + 26 + 14));
}

TEST_F(ResourceTest, FindResourceFailuresAnswerTheWindowsError) {
  int not_a_module = 0;
  // The type is judged before the name: RT_BITMAP with 6 fails on the type, while 260 with 7 has a
  // known type and fails on the name. "CONFIGS" is one letter longer than a real name, so a match
  // on the beginning alone would show.
  struct Case {
    const char* what;
    HMODULE module;
    LPCWSTR type;
    LPCWSTR name;
    DWORD error;
  };
  // clang-format off
  const Case cases[] = {
      {"missing type", module_, RT_BITMAP, MAKEINTRESOURCE(6), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"missing number", module_, MAKEINTRESOURCE(260), MAKEINTRESOURCE(7), ERROR_RESOURCE_NAME_NOT_FOUND},
      {"missing name", module_, RT_RCDATA, u"CONFIGS", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"null type", module_, nullptr, MAKEINTRESOURCE(6), ERROR_INVALID_PARAMETER},
      {"null name", module_, RT_RCDATA, nullptr, ERROR_INVALID_PARAMETER},
      {"unknown module", reinterpret_cast<HMODULE>(&not_a_module), RT_RCDATA, MAKEINTRESOURCE(7),
       ERROR_INVALID_HANDLE},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    // This call takes the type before the name, the reverse of FindResourceW.
    EXPECT_EQ(FindResourceExW(c.module, c.type, c.name, 0), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(ResourceTest, ResourceHandlesAreCheckedAgainstTheModule) {
  HRSRC found = FindResourceW(module_, MAKEINTRESOURCE(6), MAKEINTRESOURCE(260));
  ASSERT_NE(found, nullptr);
  HMODULE other = LoadLibraryExW(ctl::InstallModule("modtest_data", kSystem32).c_str(), nullptr, 0);
  ASSERT_NE(other, nullptr);
  int not_a_resource = 0;
  struct Case {
    const char* what;
    HMODULE module;
    HRSRC resource;
  };
  // The last row pairs a valid handle with a valid module it was not found in, so passing needs a
  // check of the pair and not just of each alone.
  const Case cases[] = {
      {"null resource", module_, nullptr},
      {"stray pointer", module_, reinterpret_cast<HRSRC>(&not_a_resource)},
      {"resource of another module", other, found},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(SizeofResource(c.module, c.resource), 0u);
    EXPECT_EQ(LoadResource(c.module, c.resource), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(LockResource(nullptr), nullptr);
  // FreeResource answers FALSE for success, so the expectation is not a failure case.
  EXPECT_FALSE(FreeResource(LoadResource(module_, found)));
  EXPECT_TRUE(FreeLibrary(other));
}

TEST_F(ResourceTest, EnumResourceNamesListsOneType) {
  std::vector<std::u16string> names;
  // The lambda captures nothing, because only then does it convert to the plain callback pointer;
  // the vector travels through param instead.
  auto collect = [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
    auto* out = reinterpret_cast<std::vector<std::u16string>*>(param);
    // Makes one digit, so it serves ids 0 to 9: id 7 gives '7' and the entry "#7". For a string
    // name the value is computed from the pointer but not used.
    auto id = static_cast<char16_t>(u'0' + reinterpret_cast<ULONG_PTR>(name));
    out->push_back(IS_INTRESOURCE(name) ? u"#" + std::u16string(1, id) : std::u16string(name));
    return TRUE;
  };
  EXPECT_TRUE(EnumResourceNamesW(module_, RT_RCDATA, collect, reinterpret_cast<LONG_PTR>(&names)));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"#7", u"CONFIG"}));

  auto stop = [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR) -> BOOL { return FALSE; };
  EXPECT_FALSE(EnumResourceNamesW(module_, RT_RCDATA, stop, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_ENUM_USER_STOP));
  // The 0 passed as param would be a null vector for collect, which is fine only because a missing
  // type means no call of it.
  EXPECT_FALSE(EnumResourceNamesW(module_, RT_BITMAP, collect, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_FALSE(EnumResourceNamesW(module_, RT_RCDATA, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace

namespace {

using vorn::testing::ReadFileBytes;

// The stream is a temporary, so it is flushed and closed when the statement ends, and the file is
// complete before a caller loads it.
void WriteFile(const std::filesystem::path& file, const std::vector<BYTE>& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Reads low byte first: 34 12 00 00 gives 0x1234. The top byte is widened to DWORD before its
// shift because a BYTE promotes to int, where 0x80 << 24 does not fit. An offset past the end
// throws through at().
DWORD Get32(const std::vector<BYTE>& b, size_t at) {
  return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) |
         (static_cast<DWORD>(b.at(at + 3)) << 24);
}

void Put16(std::vector<BYTE>& b, size_t at, WORD value) {
  b.at(at) = static_cast<BYTE>(value);
  b.at(at + 1) = static_cast<BYTE>(value >> 8);
}

// Writes the low half first, so 0x10000 becomes the bytes 00 00 01 00.
void Put32(std::vector<BYTE>& b, size_t at, DWORD value) {
  Put16(b, at, static_cast<WORD>(value));
  Put16(b, at + 2, static_cast<WORD>(value >> 16));
}

// Where things are in a compiled resource file (see tools/rescomp/README.md).
struct Layout {
  // The header words are read at offsets 8 to 23, so the file must have at least 24 bytes. The
  // values are copies: they go on describing the undamaged file after a test changes its bytes.
  explicit Layout(const std::vector<BYTE>& b)
      : count(Get32(b, 8)), table(Get32(b, 12)), pool(Get32(b, 16)), pool_size(Get32(b, 20)) {}
  // An entry is 16 bytes: type at +0, name at +4, data offset at +8 and data size at +12. A type
  // or name with its top bit set is no number but refers to text in the pool, which starts with a
  // length word.
  size_t Entry(size_t i) const { return table + 16 * i; }
  DWORD count, table, pool, pool_size;
};

using DamagedResourceTest = vorn::testing::PlatformTest;

TEST_F(DamagedResourceTest, DamagedFilesFailTheLoadCleanly) {
  const std::vector<BYTE> good =
      ReadFileBytes(std::filesystem::path(ctl::ModuleSourceDir()) / "modtest_data.rsrc");
  // Comes before Layout, whose reads would throw on a file too short for a header.
  ASSERT_GT(good.size(), 64u);
  const Layout at(good);
  // The first named entry: the test script has one named type and one name.
  size_t named = 0;
  while (named < at.count && (Get32(good, at.Entry(named) + 4) & 0x80000000u) == 0) {
    ++named;
  }
  ASSERT_LT(named, at.count);

  // The huge values also try sums that wrap at 32 bits: offset 0xFFFFFFF8 plus a size of 16 comes
  // to 8, which looks in range. That offset is a multiple of 8, so alignment is not what refuses
  // it. The cut entry table keeps 8 of the last entry's 16 bytes.
  struct Case {
    const char* what;
    std::function<void(std::vector<BYTE>&)> damage;
  };
  // clang-format off
  const Case cases[] = {
      {"empty file", [](auto& b) { b.clear(); }},
      {"header cut short", [](auto& b) { b.resize(20); }},
      {"wrong magic", [](auto& b) { b[3] = 'X'; }},
      {"unknown version", [](auto& b) { Put16(b, 4, 2); }},
      {"wrong header size", [](auto& b) { Put16(b, 6, 16); }},
      {"entry table cut short", [&](auto& b) { b.resize(at.Entry(at.count - 1) + 8); }},
      {"entry count past the end", [](auto& b) { Put32(b, 8, 0xFFFFFFFFu); }},
      {"entry table past the end", [](auto& b) { Put32(b, 12, static_cast<DWORD>(b.size())); }},
      {"name pool past the end", [](auto& b) { Put32(b, 20, 0xFFFFFFF0u); }},
      {"data past the end", [&](auto& b) { Put32(b, at.Entry(0) + 12, 0xFFFFFFFFu); }},
      {"data offset past the end", [&](auto& b) { Put32(b, at.Entry(0) + 8, 0xFFFFFFF8u); }},
      {"data offset misaligned", [&](auto& b) { Put32(b, at.Entry(0) + 8, Get32(b, at.Entry(0) + 8) + 2); }},
      {"id above 16 bits", [&](auto& b) { Put32(b, at.Entry(0), 0x10000u); }},
      {"name outside the pool", [&](auto& b) { Put32(b, at.Entry(named) + 4, 0x80000000u | at.pool_size); }},
      {"name running out of the pool",
       [&](auto& b) { Put16(b, at.pool + (Get32(b, at.Entry(named) + 4) & 0xFFFF), 0xFFFF); }},
      {"empty name", [&](auto& b) { Put16(b, at.pool + (Get32(b, at.Entry(named) + 4) & 0xFFFF), 0); }},
      {"NUL in a name", [&](auto& b) { Put16(b, at.pool + (Get32(b, at.Entry(named) + 4) & 0xFFFF) + 2, 0); }},
  };
  // clang-format on
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from the good bytes each time, so that one kind of damage at a time is tested.
    std::vector<BYTE> bytes = good;
    c.damage(bytes);
    std::string file = "bad" + std::to_string(++n) + ".xrs";
    WriteFile(Root() / "c/Res" / file, bytes);
    std::u16string path = u"C:\\Res\\" + std::u16string(file.begin(), file.end());
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  }

  // Beside a code module (or one loaded as data), damaged resources fail
  // the load before any of its code runs. The sidecar is read whatever its
  // first bytes; the empty one was found by fuzzing.
  std::u16string code = ctl::InstallModule("modtest", u"C:\\Windows\\System32");
  ASSERT_FALSE(code.empty());
  const Case beside[] = {
      {"empty sidecar", [](auto& b) { b.clear(); }},
      {"sidecar data past the end", [&](auto& b) { Put32(b, at.Entry(0) + 12, 0xFFFFFFFFu); }},
  };
  for (const auto& c : beside) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = good;
    c.damage(bytes);
    WriteFile(Root() / "c/Windows/System32/modtest.rsrc", bytes);
    // Each sidecar is tried both as part of a normal load and as part of a load as data.
    for (DWORD flags : {DWORD{0}, DWORD{LOAD_LIBRARY_AS_DATAFILE}}) {
      SetLastError(0);
      EXPECT_EQ(LoadLibraryExW(code.c_str(), nullptr, flags), nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Root() / "modtest.log"));
}

// Lookups answer as the file lists its entries, whatever their order: the
// first entry of a key wins, and a missing name tells its type apart from
// a missing type, in a file in the compiler's order (found by halves) as
// in one in any other.
TEST_F(DamagedResourceTest, LookupsAnswerTheFirstEntryOfAKeyInAnyOrder) {
  const std::vector<BYTE> good =
      ReadFileBytes(std::filesystem::path(ctl::ModuleSourceDir()) / "modtest_data.rsrc");
  const Layout at(good);
  ASSERT_GE(at.count, 3u);
  // Swaps whole entries from both ends inward; with five, 0 goes with 4, 1 with 3, and 2 stays.
  // The data need not move, as each entry carries its offset from the start of the file.
  const auto reverse = [&](std::vector<BYTE>& b) {
    for (size_t i = 0; i < at.count / 2; ++i) {
      std::swap_ranges(b.begin() + static_cast<std::ptrdiff_t>(at.Entry(i)),
                       b.begin() + static_cast<std::ptrdiff_t>(at.Entry(i) + 16),
                       b.begin() + static_cast<std::ptrdiff_t>(at.Entry(at.count - 1 - i)));
    }
  };
  // Entry 1 given entry 0's key (string block 1): the key then stands twice.
  const auto twice = [&](std::vector<BYTE>& b) {
    Put32(b, at.Entry(1), Get32(b, at.Entry(0)));
    Put32(b, at.Entry(1) + 4, Get32(b, at.Entry(0) + 4));
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<BYTE>&)> change;
  };
  const Case cases[] = {
      {"as compiled", [](auto&) {}},
      {"entries reversed", reverse},
      {"a key twice, in order", twice},
      {"a key twice, reversed", [&](auto& b) {
         // The key must be doubled before the reversal, since both steps go by position.
         // Afterwards the old entry 1 stands ahead of the old entry 0, and its data must be the
         // answer.
         twice(b);
         reverse(b);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = good;
    c.change(bytes);
    // What a look through the entries in file order answers.
    const auto expected = [&](DWORD type, DWORD name) -> std::pair<DWORD, std::vector<BYTE>> {
      bool type_seen = false;
      for (size_t i = 0; i < at.count; ++i) {
        if (Get32(bytes, at.Entry(i)) != type) continue;
        type_seen = true;
        if (Get32(bytes, at.Entry(i) + 4) != name) continue;
        const auto from = bytes.begin() + Get32(bytes, at.Entry(i) + 8);
        return {ERROR_SUCCESS, std::vector<BYTE>(from, from + Get32(bytes, at.Entry(i) + 12))};
      }
      return {static_cast<DWORD>(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND),
              {}};
    };
    const std::string file = "order" + std::to_string(++n) + ".xrs";
    WriteFile(Root() / "c/Res" / file, bytes);
    HMODULE module = LoadLibraryExW((u"C:\\Res\\" + std::u16string(file.begin(), file.end())).c_str(),
                                    nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << GetLastError();
    std::vector<std::pair<DWORD, DWORD>> keys = {{6, 9999}, {2, 1}, {0xFFFF, 1}};
    // Asks for each numbered entry and for the names just above and below it, where a search by
    // halves is likeliest to be off by one. A neighbour may be an entry itself; expected settles
    // that.
    for (size_t i = 0; i < at.count; ++i) {
      const DWORD type = Get32(bytes, at.Entry(i)), name = Get32(bytes, at.Entry(i) + 4);
      if ((type | name) & 0x80000000u) continue;  // named keys: asked by name elsewhere
      keys.emplace_back(type, name);
      keys.emplace_back(type, name + 1);
      if (name > 1) keys.emplace_back(type, name - 1);  // 0 is no resource name
    }
    for (const auto& [type, name] : keys) {
      SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(name));
      const auto [error, data] = expected(type, name);
      SetLastError(0);
      HRSRC found = FindResourceW(module, MAKEINTRESOURCE(name), MAKEINTRESOURCE(type));
      if (error != ERROR_SUCCESS) {
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(GetLastError(), error);
        continue;
      }
      ASSERT_NE(found, nullptr);
      const auto* p = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
      EXPECT_EQ(std::vector<BYTE>(p, p + SizeofResource(module, found)), data);
    }
    EXPECT_TRUE(FreeLibrary(module));
  }
}

// The load succeeds although the block's content is wrong; the damage shows only when a string is
// asked for.
TEST_F(DamagedResourceTest, DamagedStringBlockAnswersMissing) {
  std::vector<BYTE> bytes =
      ReadFileBytes(std::filesystem::path(ctl::ModuleSourceDir()) / "modtest_data.rsrc");
  const Layout at(bytes);
  // Entries are sorted, so string block 1 (type 6, name 1) is the first.
  ASSERT_EQ(Get32(bytes, at.Entry(0)), 6u);
  ASSERT_EQ(Get32(bytes, at.Entry(0) + 4), 1u);
  // Slot 0's length word is at +0 and slot 1's at +2. The word written below claims 32767
  // characters, or 65534 bytes. String 3 is reached by stepping over string 1, so it is lost too,
  // while 17 lies in block 2 and still reads.
  const size_t block = Get32(bytes, at.Entry(0) + 8);
  Put16(bytes, block + 2, 0x7FFF);  // string 1 claims more than the block holds
  WriteFile(Root() / "c/Res/strings.xrs", bytes);
  HMODULE module = LoadLibraryW(u"C:\\Res\\strings.xrs");
  ASSERT_NE(module, nullptr) << GetLastError();
  WCHAR buffer[32];
  EXPECT_EQ(LoadStringW(module, 1, buffer, 32), 0);
  EXPECT_EQ(LoadStringW(module, 3, buffer, 32), 0);  // behind it in the same block
  EXPECT_EQ(LoadStringW(module, 17, buffer, 32), 12);
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
