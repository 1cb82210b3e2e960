/*
 * Tests the Win32 registry calls over a store kept as text files, one for HKEY_LOCAL_MACHINE and
 * one for HKEY_USERS. The fixture opens keys, remembers their handles and closes them when the
 * test ends. Several tests also go behind the calls: they read the store's file, compare its
 * generation or inode, or damage it, and then check what the calls answer. ctl::Reset makes a test
 * start again from the files and closes every handle, so opened_ is cleared after it and the keys
 * are opened anew. Where a forked child writes to the same root, its result comes back through the
 * exit code.
 */
#include <platform/control.h>
#include <platform/win32.h>

#include "platform_test.h"
#include "test_data.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<BYTE>;

using vorn::testing::Utf16Bytes;

using vorn::testing::ReadFileText;

// The generation a store's header carries (one more at each commit).
unsigned long long Generation(const std::string& text) {
  // The number runs from the end of this text to the line break, so a first line ending in
  // "generation 7" gives 7. The check below only records a mismatch and goes on to the parsing.
  const std::string head = ";vorn value store 2 generation ";
  EXPECT_EQ(text.rfind(head, 0), 0u) << text.substr(0, 80);
  return std::stoull(text.substr(head.size(), text.find('\n') - head.size()));
}
// Reads the file anew at each call, so two calls around a change show how many commits it took.
unsigned long long Generation(const std::filesystem::path& file) {
  return Generation(ReadFileText(file));
}

// Tells a file that was left alone from one replaced by another with the same text, which a
// comparison of contents cannot do. The answer is 0 when the file cannot be examined.
ino_t InodeOf(const std::filesystem::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Handles from Create belong to the fixture. A test that closes one itself, or resets the
// platform, has to take it out of opened_; a handle opened by other means is closed by the test or
// added to the list by hand.
class RegistryTest : public vorn::testing::PlatformTest {
 protected:
  // A fresh key below HKEY_CURRENT_USER, closed at the end of the test.
  HKEY Create(const char16_t* path, HKEY parent = HKEY_CURRENT_USER,
              REGSAM access = KEY_ALL_ACCESS) {
    // Stays null if the call fails. The check is an EXPECT because the ASSERT macros return
    // without a value and so cannot be used in a function that returns the key.
    HKEY key = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                              &key, &disposition),
              ERROR_SUCCESS);
    opened_.push_back(key);
    return key;
  }

  // Closes the handles before the base class takes down the platform they belong to. The results
  // are not checked.
  void TearDown() override {
    for (HKEY key : opened_) {
      RegCloseKey(key);
    }
    PlatformTest::TearDown();
  }

  static LSTATUS Set(HKEY key, const char16_t* name, DWORD type, const Bytes& data) {
    return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
  }

  // Asks for the size first and then reads into a buffer of just that size. The type, if wanted,
  // is filled in by the same calls.
  static Bytes Query(HKEY key, const char16_t* name, DWORD* type = nullptr) {
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) {
      // Stands for any failure of the size query, such as a missing value or a dead handle. Tests
      // compare with this single byte to say "not there", so no test should store exactly that
      // byte and read it through here.
      return {0xEE};
    }
    Bytes data(size);
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, type, data.data(), &size), ERROR_SUCCESS);
    return data;
  }

  // Handles in the order they were opened; BadInputAnswersTheErrorAndChangesNothing relies on its
  // first key being at the front.
  std::vector<HKEY> opened_;
};

// Every type goes in and comes back byte for byte, through the size query,
// an exact buffer and one byte too few.
TEST_F(RegistryTest, ValuesOfEveryTypeAnswerSizeQueries) {
  struct Case {
    const char* what;
    const char16_t* name;
    DWORD type;
    Bytes data;
  };
  // The data need not fit the type: a string of three bytes, a REG_DWORD of two and a type number
  // without a name must all come back unchanged. The multi-string is built with an explicit length
  // of 8 because a plain literal would end at its first NUL; with the terminator added it is 9
  // units, or 18 bytes. Names with a line break, a tab and a quote test the escaping of the text
  // form.
  const Case cases[] = {
      {"string", u"Text", REG_SZ, Utf16Bytes(u"Vorn M640xe \"quoted\" \\ back")},
      {"string without terminator", u"Bare", REG_SZ, Utf16Bytes(u"abc", false)},
      {"odd-sized string", u"Odd", REG_SZ, Bytes{0x41, 0x00, 0x42}},
      {"expandable string", u"Path", REG_EXPAND_SZ, Utf16Bytes(u"%TEMP%\\x")},
      {"multi-string", u"List", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"one\0two\0", 8))},
      {"empty multi-string", u"NoList", REG_MULTI_SZ, Utf16Bytes(u"")},
      {"dword", u"Count", REG_DWORD, Bytes{0x2A, 0x00, 0x00, 0x80}},
      {"short dword", u"Short", REG_DWORD, Bytes{0x01, 0x02}},
      {"qword", u"Big", REG_QWORD, Bytes{1, 2, 3, 4, 5, 6, 7, 0xFF}},
      {"binary", u"Blob", REG_BINARY, Bytes{0x00, 0x0A, 0x0D, 0xFF, 0x22}},
      {"empty binary", u"Nothing", REG_BINARY, Bytes{}},
      {"unusual type", u"Other", 0x1234, Bytes{9, 8, 7}},
      {"default value", nullptr, REG_SZ, Utf16Bytes(u"default")},
      {"control characters", u"Ctl\n\t\"", REG_SZ, Utf16Bytes(u"line\r\nnext\x01")},
      {"non-ASCII", u"Größe", REG_SZ, Utf16Bytes(u"Ä日本\U0001F600")},
      {"unpaired surrogate", u"Sur", REG_SZ, Utf16Bytes(u"\xD800x")},
  };
  HKEY key = Create(u"Software\\Vorn\\Types");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Set(key, c.name, c.type, c.data), ERROR_SUCCESS);
  }
  // Read back after a reload so the stored text form is what is checked.
  ctl::Reset(Root().string());
  // These handles ended with the reset. They are dropped before Create adds the new one, so that
  // TearDown sees only live handles.
  opened_.clear();
  key = Create(u"Software\\Vorn\\Types");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD type = 0;
    DWORD size = 0;
    // With a null buffer the call succeeds and reports type and size without copying anything.
    ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
    // The spare byte keeps the pointer non-null for the empty value, where an empty vector could
    // hand over null and turn the read into another size query. The call is still told the exact
    // size.
    Bytes data(size + 1, 0xCC);
    EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
    data.resize(size);
    EXPECT_EQ(data, c.data);
    // An empty value has no "one byte too few": 0 - 1 would wrap round to the largest DWORD.
    if (!c.data.empty()) {
      // For the four-byte "Count" this offers 3 bytes; the call must refuse and set the size to
      // the 4 it needs.
      DWORD small = static_cast<DWORD>(c.data.size() - 1);
      Bytes buffer(small + 1, 0xCC);
      EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, nullptr, buffer.data(), &small),
                ERROR_MORE_DATA);
      EXPECT_EQ(small, c.data.size());
    }
  }
  // Type and existence alone.
  EXPECT_EQ(RegQueryValueExW(key, u"Count", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, nullptr),
            ERROR_FILE_NOT_FOUND);
}

// Keys and values are found whatever the case of the name asked for, while enumeration gives back
// the spelling used when the name was first stored.
TEST_F(RegistryTest, NamesIgnoreCaseAndKeepIt) {
  HKEY key = Create(u"Software\\Vorn\\MixedCase");
  ASSERT_EQ(Set(key, u"ValueName", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  ASSERT_EQ(Set(key, u"VALUENAME", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS);  // the same value
  ASSERT_EQ(Set(key, u"Straße", REG_DWORD, {3, 0, 0, 0}), ERROR_SUCCESS);

  HKEY again = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\vorn\\mixedcase", 0, nullptr, 0,
                            KEY_READ, nullptr, &again, &disposition),
            ERROR_SUCCESS);
  // This second handle to the same key did not come from Create, so it is added by hand to be
  // closed in TearDown.
  opened_.push_back(again);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(Query(again, u"valuename"), (Bytes{2, 0, 0, 0}));
  // Bytes{0xEE} is Query's answer for a missing value. Folding to "SS" would make the six
  // characters of "Straße" into seven, which must not match; the ß itself stays as it is in the
  // next line.
  EXPECT_EQ(Query(again, u"STRASSE"), Bytes{0xEE});  // folding is per character
  EXPECT_EQ(Query(again, u"STRAßE"), (Bytes{3, 0, 0, 0}));

  WCHAR name[64];
  DWORD chars = 64;
  ASSERT_EQ(RegEnumValueW(again, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // The second Set changed the data to 2 but left the name as first written. On return the count
  // holds the length without the terminator, 9 here.
  EXPECT_EQ(std::u16string(name, chars), u"ValueName");
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(again, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // Three calls to Set, but two of them named the same value.
  EXPECT_EQ(values, 2u);

  HKEY parent = Create(u"software\\VORN");
  chars = 64;
  ASSERT_EQ(RegEnumKeyExW(parent, 0, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // Opening the key as "mixedcase" above has not changed its stored spelling either.
  EXPECT_EQ(std::u16string(name, chars), u"MixedCase");
}

// Sub-keys are listed in alphabetical order without regard to case, values in the order they were
// first stored. Both lists end with ERROR_NO_MORE_ITEMS at the index one past the last entry.
TEST_F(RegistryTest, EnumerationOrderEndAndShortNames) {
  HKEY key = Create(u"Software\\Enum");
  for (const char16_t* sub : {u"beta", u"Alpha", u"gamma", u"ALPHA2"}) {
    Create(sub, key);
  }
  for (const char16_t* value : {u"zeta", u"Eta", u"theta"}) {
    ASSERT_EQ(Set(key, value, REG_DWORD, {0, 0, 0, 0}), ERROR_SUCCESS);
  }

  std::vector<std::u16string> keys;
  WCHAR name[16];
  DWORD chars = 16;
  // The count is both input and output: it goes in as the room in the buffer and comes back as the
  // length of the name. It is set to 16 again before each call; otherwise "Alpha" would leave 5,
  // and the next name would no longer fit.
  for (DWORD i = 0; RegEnumKeyExW(key, i, name, &(chars = 16), nullptr, nullptr, nullptr,
                                  nullptr) == ERROR_SUCCESS;
       ++i) {
    keys.emplace_back(name, chars);
  }
  // Created as beta, Alpha, gamma, ALPHA2. A comparison that minds case would put "ALPHA2" before
  // "Alpha"; ignoring case, the shorter name comes first.
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"ALPHA2", u"beta", u"gamma"}));
  chars = 16;
  EXPECT_EQ(RegEnumKeyExW(key, 4, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  std::vector<std::u16string> values;
  for (DWORD i = 0; RegEnumValueW(key, i, name, &(chars = 16), nullptr, nullptr, nullptr,
                                  nullptr) == ERROR_SUCCESS;
       ++i) {
    values.emplace_back(name, chars);
  }
  // The order of storing, not of the alphabet, in which "Eta" would be first.
  EXPECT_EQ(values, (std::vector<std::u16string>{u"zeta", u"Eta", u"theta"}));
  chars = 16;
  EXPECT_EQ(RegEnumValueW(key, 3, name, &chars, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  // A name needs room for its terminator.
  struct Case {
    DWORD index;
    DWORD chars;
    LSTATUS key_answer;
    LSTATUS value_answer;
  };
  // "Alpha" needs 6 characters with its terminator and "zeta" needs 5, so room for 5 is enough for
  // the value only. At index 1, room for 3 is too little for both "ALPHA2" and "Eta". At index 3
  // there is a fourth key but no fourth value, and the end of the list is reported even though the
  // buffer has no room at all.
  const Case cases[] = {{0, 5, ERROR_MORE_DATA, ERROR_SUCCESS},  // "Alpha" / "zeta"
                        {0, 6, ERROR_SUCCESS, ERROR_SUCCESS},
                        {1, 3, ERROR_MORE_DATA, ERROR_MORE_DATA},
                        {3, 0, ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS}};
  for (const auto& c : cases) {
    // Names the case by one number: index 1 with room for 3 shows as 103.
    SCOPED_TRACE(c.index * 100 + c.chars);
    DWORD n = c.chars;
    EXPECT_EQ(RegEnumKeyExW(key, c.index, name, &n, nullptr, nullptr, nullptr, nullptr),
              c.key_answer);
    n = c.chars;
    EXPECT_EQ(RegEnumValueW(key, c.index, name, &n, nullptr, nullptr, nullptr, nullptr),
              c.value_answer);
  }

  // Data of an enumerated value answers like a query.
  ASSERT_EQ(Set(key, u"eta", REG_BINARY, {1, 2, 3}), ERROR_SUCCESS);
  // One byte less than the three just stored. Writing to "eta" replaced the data of "Eta", which
  // keeps its place at index 1 and its spelling.
  DWORD size = 2;
  BYTE data[3];
  DWORD type = 0;
  chars = 16;
  EXPECT_EQ(RegEnumValueW(key, 1, name, &chars, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 3u);
  // The size is not set again here: the refused call has already raised it to the 3 bytes needed,
  // which is just the room in the buffer.
  EXPECT_EQ(RegEnumValueW(key, 1, name, &(chars = 16), nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(std::u16string(name, chars), u"Eta");

  DWORD sub_keys = 0, max_key = 0, count = 0, max_name = 0, max_data = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &sub_keys, &max_key, nullptr, &count,
                             &max_name, &max_data, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 4u);
  // Lengths are in characters without the terminator: 6 for "ALPHA2" and, below, 5 for "theta".
  // The longest data is the 4 bytes of a REG_DWORD, since "Eta" now holds only 3.
  EXPECT_EQ(max_key, 6u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(max_name, 5u);
  EXPECT_EQ(max_data, 4u);
}

// RegDeleteKeyW takes a key only once it has no sub-keys, while its values do not matter;
// RegDeleteTreeW takes everything below. Open handles do not prevent a deletion.
TEST_F(RegistryTest, DeletingKeysAndValues) {
  HKEY top = Create(u"Software\\Del");
  HKEY child = Create(u"Child", top);
  // The handle to Grand stays open in opened_ while the key is deleted below.
  Create(u"Child\\Grand", top);
  ASSERT_EQ(Set(child, u"v", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKeyW(top, u"Child"), ERROR_ACCESS_DENIED);  // still has a sub-key
  EXPECT_EQ(RegDeleteKeyW(top, u"child\\GRAND"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(top, u"Child\\Grand"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(child, u"V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(child, u"v"), ERROR_FILE_NOT_FOUND);
  // Now that Grand is gone the same call succeeds, although the child handle is still open.
  EXPECT_EQ(RegDeleteKeyW(top, u"Child"), ERROR_SUCCESS);
  // The handle outlives its key.
  EXPECT_EQ(Set(child, u"v", REG_DWORD, {1, 0, 0, 0}), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExW(child, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);

  Create(u"A\\B\\C", top);
  ASSERT_EQ(Set(top, u"kept?", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(top, u"A"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(top, u"A"), ERROR_FILE_NOT_FOUND);
  Create(u"D\\E", top);
  // Without a sub-key the call empties the key itself, values included, but leaves the key in
  // place: the handle still answers the query below.
  EXPECT_EQ(RegDeleteTreeW(top, nullptr), ERROR_SUCCESS);
  // Both start at 1 so that a query which fails to fill them in cannot pass for an empty key.
  DWORD sub_keys = 1, values = 1;
  ASSERT_EQ(RegQueryInfoKeyW(top, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 0u);
  EXPECT_EQ(values, 0u);
  // An empty path means the key of the handle itself, and a predefined key cannot be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
}

// RegSetKeyValueW makes the missing keys on the way and stores the value
// in one change of the store; without a sub-key it stores in the key itself.
TEST_F(RegistryTest, SetKeyValueCreatesTheKeysAndStoresInOneChange) {
  HKEY top = Create(u"Software\\Both", HKEY_LOCAL_MACHINE);
  const auto file = ctl::RegistryFile(HKEY_LOCAL_MACHINE);
  // Taken after Create, whose own commit would otherwise be counted as part of the change under
  // test.
  const unsigned long long before = Generation(file);
  const std::u16string stamp = u"[2026,12/15,08:30:00]";
  // The size is in bytes and includes the terminator: 21 characters and one NUL make 44.
  ASSERT_EQ(RegSetKeyValueW(top, u"New\\Deeper", nullptr, REG_SZ, stamp.c_str(),
                            static_cast<DWORD>((stamp.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  // Two new keys and a value, yet one commit. A commit for each step would let another process see
  // the keys without their value.
  EXPECT_EQ(Generation(file), before + 1);
  HKEY made = nullptr;
  ASSERT_EQ(RegOpenKeyExW(top, u"new\\DEEPER", 0, KEY_READ, &made), ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(Query(made, nullptr, &type), Utf16Bytes(stamp));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  RegCloseKey(made);

  const BYTE seven[4] = {7, 0, 0, 0};
  ASSERT_EQ(RegSetKeyValueW(top, nullptr, u"Own", REG_DWORD, seven, 4), ERROR_SUCCESS);
  // An empty sub-key counts as none, just like null.
  ASSERT_EQ(RegSetKeyValueW(top, u"", u"Empty", REG_DWORD, seven, 4), ERROR_SUCCESS);
  EXPECT_EQ(Query(top, u"Own"), (Bytes{7, 0, 0, 0}));
  EXPECT_EQ(Query(top, u"Empty"), (Bytes{7, 0, 0, 0}));
  DWORD sub_keys = 0;
  ASSERT_EQ(RegQueryInfoKeyW(top, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // Only "New": "Deeper" lies one level further down, and neither the null nor the empty sub-key
  // has made a key.
  EXPECT_EQ(sub_keys, 1u);
}

// A call that leaves the store as it is (the same value again, opening a
// key through RegCreateKeyExW) commits nothing: the file is the very one it
// was; a real change is committed as ever.
TEST_F(RegistryTest, ChangesThatChangeNothingLeaveTheFileAlone) {
  HKEY key = Create(u"Software\\Same", HKEY_LOCAL_MACHINE);
  const BYTE one[4] = {1, 0, 0, 0};
  ASSERT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, one, 4), ERROR_SUCCESS);
  const auto file = ctl::RegistryFile(HKEY_LOCAL_MACHINE);
  // The text and the inode are taken once the key and value exist, so that any later difference
  // comes from the calls in the table.
  const std::string text = ReadFileText(file);
  const ino_t inode = InodeOf(file);

  // The calls are kept as functions so that each runs inside the loop, with a check of the file
  // right after it. They hold references to key, one and the other locals, which must outlive the
  // table. The first case writes "V" over "v": a different spelling of the name is not a change.
  struct Case {
    const char* what;
    std::function<LSTATUS()> call;
  };
  // clang-format off
  const Case cases[] = {
      {"the same value", [&] { return RegSetValueExW(key, u"V", 0, REG_DWORD, one, 4); }},
      {"the same value below", [&] { return RegSetKeyValueW(HKEY_LOCAL_MACHINE, u"Software\\Same", u"v", REG_DWORD, one, 4); }},
      {"an existing key created", [&] { HKEY k = nullptr; LSTATUS r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"software\\same", 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr); RegCloseKey(k); return r; }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), ERROR_SUCCESS);
    EXPECT_EQ(ReadFileText(file), text);
  }
  // The same text in a new file would pass the comparison above; the inode shows that the file was
  // not replaced.
  EXPECT_EQ(InodeOf(file), inode);

  const BYTE two[4] = {2, 0, 0, 0};
  ASSERT_EQ(RegSetValueExW(key, u"v", 0, REG_DWORD, two, 4), ERROR_SUCCESS);
  // Compared with the text saved before the table ran, so this also shows that none of those calls
  // used up a generation.
  EXPECT_EQ(Generation(file), Generation(text) + 1);
  // Makes the read below come from the file rather than from anything still held in memory.
  ctl::Reset(Root().string());
  opened_.clear();
  key = Create(u"Software\\Same", HKEY_LOCAL_MACHINE);
  EXPECT_EQ(Query(key, u"v"), (Bytes{2, 0, 0, 0}));
}

// Each case breaks one rule and names the error it must give. The cases run in order on shared
// variables, and the counts taken afterwards show that no refused call left a key or value behind.
TEST_F(RegistryTest, BadInputAnswersTheErrorAndChangesNothing) {
  HKEY key = Create(u"Software\\Bad");
  // A second handle to the same key with read access only, so a refusal comes from the handle's
  // rights and not from the key.
  HKEY reader = Create(u"Software\\Bad", HKEY_CURRENT_USER, KEY_READ);
  // Key names may have up to 255 characters, so this and the next line sit on either side of the
  // limit. The value name below, at 16384, is one over its own limit; setting it is an invalid
  // parameter, but querying it just finds nothing.
  const std::u16string long_key(256, u'k');
  const std::u16string longest_key(255, u'k');
  const std::u16string long_value(16384, u'v');
  const HKEY unknown = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x1234560));
  HKEY out = nullptr;
  DWORD size = 4;
  BYTE data[4] = {};
  WCHAR name[8];
  DWORD chars = 8;

  // Some failures come only after the path has been accepted, such as setting below "x" without
  // data or with too long a value name. They must not leave "x" behind. Only the last case makes a
  // key, and its handle ends up in out.
  struct Case {
    const char* what;
    std::function<LSTATUS()> call;
    LSTATUS expected;
  };
  // clang-format off
  const Case cases[] = {
      {"create without result", [&] { return RegCreateKeyExW(key, u"x", 0, nullptr, 0, KEY_READ, nullptr, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"create without path", [&] { return RegCreateKeyExW(key, nullptr, 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr); }, ERROR_INVALID_PARAMETER},
      {"create with a long name", [&] { return RegCreateKeyExW(key, long_key.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr); }, ERROR_INVALID_PARAMETER},
      {"create with a leading backslash", [&] { return RegCreateKeyExW(key, u"\\x", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr); }, ERROR_BAD_PATHNAME},
      {"create with an empty name inside", [&] { return RegCreateKeyExW(key, u"a\\\\b", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr); }, ERROR_INVALID_PARAMETER},
      {"create on an unknown handle", [&] { return RegCreateKeyExW(unknown, u"x", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr); }, ERROR_INVALID_HANDLE},
      {"create below a read-only handle", [&] { return RegCreateKeyExW(reader, u"x", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr); }, ERROR_ACCESS_DENIED},
      {"open without result", [&] { return RegOpenKeyExW(key, u"x", 0, KEY_READ, nullptr); }, ERROR_INVALID_PARAMETER},
      {"open a missing key", [&] { return RegOpenKeyExW(key, u"missing", 0, KEY_READ, &out); }, ERROR_FILE_NOT_FOUND},
      {"open with a long name", [&] { return RegOpenKeyExW(key, long_key.c_str(), 0, KEY_READ, &out); }, ERROR_INVALID_PARAMETER},
      {"open on an unknown handle", [&] { return RegOpenKeyExW(unknown, nullptr, 0, KEY_READ, &out); }, ERROR_INVALID_HANDLE},
      {"set with a long name", [&] { return RegSetValueExW(key, long_value.c_str(), 0, REG_DWORD, data, 4); }, ERROR_INVALID_PARAMETER},
      {"set without data", [&] { return RegSetValueExW(key, u"v", 0, REG_DWORD, nullptr, 4); }, ERROR_NOACCESS},
      {"set through a read-only handle", [&] { return RegSetValueExW(reader, u"v", 0, REG_DWORD, data, 4); }, ERROR_ACCESS_DENIED},
      {"set on an unknown handle", [&] { return RegSetValueExW(unknown, u"v", 0, REG_DWORD, data, 4); }, ERROR_INVALID_HANDLE},
      {"set on a null handle", [&] { return RegSetValueExW(nullptr, u"v", 0, REG_DWORD, data, 4); }, ERROR_INVALID_HANDLE},
      {"query into a buffer without size", [&] { return RegQueryValueExW(key, u"v", nullptr, nullptr, data, nullptr); }, ERROR_INVALID_PARAMETER},
      {"query with a long name", [&] { return RegQueryValueExW(key, long_value.c_str(), nullptr, nullptr, data, &size); }, ERROR_FILE_NOT_FOUND},
      {"query on an unknown handle", [&] { return RegQueryValueExW(unknown, u"v", nullptr, nullptr, data, &size); }, ERROR_INVALID_HANDLE},
      {"enumerate without name", [&] { return RegEnumValueW(key, 0, nullptr, &chars, nullptr, nullptr, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"enumerate keys without count", [&] { return RegEnumKeyExW(key, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"set below a read-only handle", [&] { return RegSetKeyValueW(reader, u"x", u"v", REG_DWORD, data, 4); }, ERROR_ACCESS_DENIED},
      {"set below with a leading backslash", [&] { return RegSetKeyValueW(key, u"\\x", u"v", REG_DWORD, data, 4); }, ERROR_BAD_PATHNAME},
      {"set below without data", [&] { return RegSetKeyValueW(key, u"x", u"v", REG_DWORD, nullptr, 4); }, ERROR_NOACCESS},
      {"set below with a long value name", [&] { return RegSetKeyValueW(key, u"x", long_value.c_str(), REG_DWORD, data, 4); }, ERROR_INVALID_PARAMETER},
      {"set below on an unknown handle", [&] { return RegSetKeyValueW(unknown, u"x", u"v", REG_DWORD, data, 4); }, ERROR_INVALID_HANDLE},
      {"delete without path", [&] { return RegDeleteKeyW(key, nullptr); }, ERROR_INVALID_PARAMETER},
      {"delete on an unknown handle", [&] { return RegDeleteKeyW(unknown, u"x"); }, ERROR_INVALID_HANDLE},
      {"delete a value through a read-only handle", [&] { return RegDeleteValueW(reader, u"v"); }, ERROR_ACCESS_DENIED},
      {"close an unknown handle", [&] { return RegCloseKey(unknown); }, ERROR_INVALID_HANDLE},
      {"flush an unknown handle", [&] { return RegFlushKey(unknown); }, ERROR_INVALID_HANDLE},
      {"close a predefined key", [&] { return RegCloseKey(HKEY_LOCAL_MACHINE); }, ERROR_SUCCESS},
      {"longest key name", [&] { return RegCreateKeyExW(key, longest_key.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr); }, ERROR_SUCCESS},
  };
  // clang-format on
  // Registry functions answer their error and leave the thread's last
  // error as it was.
  constexpr DWORD kSentinel = 0x5EC7E1u;
  for (const auto& c : cases) {
    // Set anew before each call, so a changed last error points to the case that changed it.
    SetLastError(kSentinel);
    EXPECT_EQ(c.call(), c.expected) << c.what;
    EXPECT_EQ(GetLastError(), kSentinel) << c.what;
  }
  // The handle of the key with the longest name, which Create did not make and TearDown would not
  // close.
  RegCloseKey(out);
  DWORD sub_keys = 0, values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(sub_keys, 1u);  // only the key with the longest allowed name
  EXPECT_EQ(values, 0u);
  EXPECT_FALSE(CloseHandle(key));  // keys have a closer of their own
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  // The key has been closed above, and it was the first one opened. The read-only handle remains
  // for TearDown.
  opened_.erase(opened_.begin());
}

// RegGetValueW adds to a plain query: it checks the type against the flags, supplies a missing
// terminator and expands environment variables. The value is asked for once through the open key
// and once by its path from HKEY_CURRENT_USER.
TEST_F(RegistryTest, GetValueRestrictsTypesAndTerminatesStrings) {
  HKEY key = Create(u"Software\\Get");
  ASSERT_EQ(Set(key, u"Bare", REG_SZ, Utf16Bytes(u"abc", false)), ERROR_SUCCESS);
  ASSERT_EQ(Set(key, u"Num", REG_DWORD, {7, 0, 0, 0}), ERROR_SUCCESS);
  ASSERT_EQ(Set(key, u"Bin4", REG_BINARY, {1, 2, 3, 4}), ERROR_SUCCESS);
  ASSERT_EQ(Set(key, u"Bin3", REG_BINARY, {1, 2, 3}), ERROR_SUCCESS);
  ::setenv("VORN_REGISTRY_TEST", "expanded", 1);
  // One variable that is set and one that is not; the unset one must stay in the text as it was
  // written.
  ASSERT_EQ(
      Set(key, u"Exp", REG_EXPAND_SZ, Utf16Bytes(u"<%VORN_REGISTRY_TEST%><%VORN_UNSET_NAME%>")),
      ERROR_SUCCESS);

  // For a case that is expected to fail, type and data are only placeholders: the loop goes on to
  // the next case before looking at them.
  struct Case {
    const char* what;
    const char16_t* name;
    DWORD flags;
    LSTATUS expected;
    DWORD type;
    Bytes data;
  };
  // clang-format off
  const Case cases[] = {
      {"terminator added", u"Bare", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, Utf16Bytes(u"abc")},
      {"wrong type", u"Bare", RRF_RT_REG_DWORD, ERROR_UNSUPPORTED_TYPE, 0, {}},
      {"dword", u"Num", RRF_RT_DWORD, ERROR_SUCCESS, REG_DWORD, {7, 0, 0, 0}},
      {"binary as dword", u"Bin4", RRF_RT_DWORD, ERROR_SUCCESS, REG_BINARY, {1, 2, 3, 4}},
      {"short binary as dword", u"Bin3", RRF_RT_DWORD, ERROR_UNSUPPORTED_TYPE, 0, {}},
      {"any", u"Bin3", RRF_RT_ANY, ERROR_SUCCESS, REG_BINARY, {1, 2, 3}},
      {"expanded", u"Exp", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, Utf16Bytes(u"<expanded><%VORN_UNSET_NAME%>")},
      {"not expanded", u"Exp", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, ERROR_SUCCESS, REG_EXPAND_SZ,
       Utf16Bytes(u"<%VORN_REGISTRY_TEST%><%VORN_UNSET_NAME%>")},
      {"expansion asked for an expandable type", u"Exp", RRF_RT_REG_EXPAND_SZ, ERROR_INVALID_PARAMETER, 0, {}},
      {"missing", u"None", RRF_RT_ANY, ERROR_FILE_NOT_FOUND, 0, {}},
      {"no types", u"Num", 0, ERROR_INVALID_PARAMETER, 0, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = RegGetValueW(key, nullptr, c.name, c.flags, &type, nullptr, &size);
    ASSERT_EQ(status, c.expected);
    if (status != ERROR_SUCCESS) {
      continue;
    }
    // The buffer is not cut down after the read, so the size query must already be exact and count
    // what is added: "Bare" is stored in 6 bytes but answers 8.
    Bytes data(size);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"Software\\Get", c.name, c.flags, &type, data.data(),
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
    if (size > 0) {
      DWORD small = size - 1;
      EXPECT_EQ(RegGetValueW(key, nullptr, c.name, c.flags, nullptr, data.data(), &small),
                ERROR_MORE_DATA);
      EXPECT_EQ(small, size);
    }
  }
  // Filled with nines so that the zeros can only come from RRF_ZEROONFAILURE, which clears the
  // buffer even though the type was refused.
  BYTE zeroed[4] = {9, 9, 9, 9};
  DWORD size = 4;
  EXPECT_EQ(RegGetValueW(key, nullptr, u"Bare", RRF_RT_REG_DWORD | RRF_ZEROONFAILURE, nullptr,
                         zeroed, &size),
            ERROR_UNSUPPORTED_TYPE);
  EXPECT_EQ(Bytes(zeroed, zeroed + 4), (Bytes{0, 0, 0, 0}));
}

// A profile named apart from its user: HKEY_CURRENT_USER and the user's
// temporary folder are the profile's, and the user's name stays their own;
// without one, both are the user's.
TEST_F(RegistryTest, TheCurrentUsersKeyAndFoldersAreTheProfilesNamed) {
  ctl::SetUserName(u"Ann");
  ctl::SetUserProfile(u"User");
  Create(u"Software\\Vorn\\Kept");
  // Gives the status of an open and closes the key at once, so the checks below leave no handles
  // behind.
  const auto opens = [](const char16_t* path, HKEY parent = HKEY_USERS) {
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(parent, path, 0, KEY_READ, &key);
    if (status == ERROR_SUCCESS) RegCloseKey(key);
    return status;
  };
  // Create worked below HKEY_CURRENT_USER; the same key must show up in HKEY_USERS under the
  // profile's name and not under the user's.
  EXPECT_EQ(opens(u"User\\Software\\Vorn\\Kept"), ERROR_SUCCESS);
  EXPECT_EQ(opens(u"Ann\\Software\\Vorn\\Kept"), ERROR_FILE_NOT_FOUND);
  WCHAR text[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  ASSERT_TRUE(GetUserNameW(text, &size));
  EXPECT_EQ(std::u16string(text), u"Ann");
  ASSERT_GT(GetTempPathW(MAX_PATH, text), 0u);
  EXPECT_EQ(std::u16string(text), u"C:\\Users\\User\\AppData\\Local\\Temp\\");

  ctl::SetUserProfile(u"");
  // HKEY_CURRENT_USER now means Ann's key, and the key made above lies below "User", so it is not
  // found.
  EXPECT_EQ(opens(u"Software\\Vorn\\Kept", HKEY_CURRENT_USER), ERROR_FILE_NOT_FOUND);
  ASSERT_GT(GetTempPathW(MAX_PATH, text), 0u);
  EXPECT_EQ(std::u16string(text), u"C:\\Users\\Ann\\AppData\\Local\\Temp\\");
}

// The stores live in the system root as text, survive a reset of the
// platform, and keep the current user's key under HKEY_USERS.
TEST_F(RegistryTest, PersistsAsReadableTextAcrossAReload) {
  ctl::SetUserName(u"Ann");
  HKEY machine = Create(u"Software\\Vorn\\Machine", HKEY_LOCAL_MACHINE);
  ASSERT_EQ(Set(machine, u"Tmp Count", REG_DWORD, {3, 0, 0, 0}), ERROR_SUCCESS);
  HKEY user = Create(u"Software\\Vorn\\User");
  ASSERT_EQ(Set(user, u"Name", REG_SZ, Utf16Bytes(u"Ann \"A\"")), ERROR_SUCCESS);
  // HKEY_CLASSES_ROOT has no store of its own: the key is expected below Software\Classes in the
  // machine's file and is later opened from there.
  HKEY classes = Create(u".vset", HKEY_CLASSES_ROOT);
  ASSERT_EQ(Set(classes, nullptr, REG_SZ, Utf16Bytes(u"VornSet")), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(classes), ERROR_SUCCESS);

  // Each search spans the key's line and the value's line, which shows that the value stands
  // directly below its key. The bytes 3, 0, 0, 0 are written as the number 00000003, the default
  // value is written as @, and quotes inside a string get a backslash.
  std::string machine_text = ReadFileText(ctl::RegistryFile(HKEY_LOCAL_MACHINE));
  EXPECT_NE(machine_text.find("[Software\\Vorn\\Machine]\n\"Tmp Count\"=dword:00000003\n"),
            std::string::npos)
      << machine_text;
  EXPECT_NE(machine_text.find("[Software\\Classes\\.vset]\n@=sz:\"VornSet\"\n"), std::string::npos)
      << machine_text;
  std::string users_text = ReadFileText(ctl::RegistryFile(HKEY_USERS));
  EXPECT_NE(users_text.find("[Ann\\Software\\Vorn\\User]\n\"Name\"=sz:\"Ann \\\"A\\\"\"\n"),
            std::string::npos)
      << users_text;

  ctl::Reset(Root().string());
  opened_.clear();  // a reset closes every handle
  // Shows that the reset really ended the old handles and did not leave them pointing at the
  // reloaded store.
  EXPECT_EQ(RegCloseKey(user), ERROR_INVALID_HANDLE);
  HKEY reopened = nullptr;
  // The reset brought back the default user, who has a key of their own.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vorn\\User", 0, KEY_READ, &reopened),
            ERROR_FILE_NOT_FOUND);
  // The key written as the current user is still there under Ann's name, and that part of the path
  // ignores case as well.
  ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, u"ANN\\Software\\Vorn\\User", 0, KEY_READ, &reopened),
            ERROR_SUCCESS);
  EXPECT_EQ(Query(reopened, u"name"), Utf16Bytes(u"Ann \"A\""));
  RegCloseKey(reopened);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\classes\\.VSET", 0, KEY_READ, &reopened),
            ERROR_SUCCESS);
  EXPECT_EQ(Query(reopened, nullptr), Utf16Bytes(u"VornSet"));
  RegCloseKey(reopened);
}

// Another process on the same root sees each change once it is written,
// also after this one has read the older state.
TEST_F(RegistryTest, ChangesAreSeenByAnotherProcess) {
  HKEY key = Create(u"Software\\Shared");
  ASSERT_EQ(Set(key, u"Round", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  // Makes this process read the store before the child changes it, so the checks at the end would
  // notice a stale copy.
  EXPECT_EQ(Query(key, u"Round"), (Bytes{1, 0, 0, 0}));

  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports by exit code, since a failed check in its copy of the test would not reach
  // the parent. _exit also keeps it from returning into the test runner and going through
  // TearDown.
  if (child == 0) {
    HKEY k = nullptr;
    int bad = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_ALL_ACCESS, &k) !=
              ERROR_SUCCESS;
    BYTE two[4] = {2, 0, 0, 0};
    bad |= RegSetValueExW(k, u"Round", 0, REG_DWORD, two, 4) != ERROR_SUCCESS;
    bad |= RegSetValueExW(k, u"FromChild", 0, REG_DWORD, two, 4) != ERROR_SUCCESS;
    _exit(bad);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The handle dates from before the child's change and needs no reopening to see it.
  EXPECT_EQ(Query(key, u"Round"), (Bytes{2, 0, 0, 0}));
  EXPECT_EQ(Query(key, u"FromChild"), (Bytes{2, 0, 0, 0}));
}

// Writers in several threads of two processes at once: every value lands.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kValues = 25;
  // Starts the threads, waits for them all and returns the number of failed calls, so that both
  // processes can run the same work and judge it in their own way.
  auto write_all = [](const std::u16string& prefix) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
      // t is copied because the loop goes on changing it. The rest is used by reference, which
      // works because all threads are joined before the lambda returns.
      threads.emplace_back([&, t] {
        HKEY k = nullptr;
        // Each thread creates the key for itself, so the first creation is a race too. One that
        // gets no key counts a single failure and stops.
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Busy", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &k, nullptr) != ERROR_SUCCESS) {
          ++failures;
          return;
        }
        for (int i = 0; i < kValues; ++i) {
          // Thread 1 with i = 2 in the child writes "child-Bc". Prefix, thread and index each have
          // a place in the name, so no two writers share a value even though case is ignored; 25
          // values reach from a to y.
          std::u16string name =
              prefix + static_cast<char16_t>(u'A' + t) + static_cast<char16_t>(u'a' + i);
          DWORD v = static_cast<DWORD>(t * 100 + i);
          if (RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4) !=
              ERROR_SUCCESS) {
            ++failures;
          }
        }
        RegCloseKey(k);
      });
    }
    for (auto& t : threads) {
      t.join();
    }
    return failures.load();
  };
  // Forks before this process starts its own threads: a child gets only the thread that called
  // fork, and a lock held by another would stay locked in it for good.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    _exit(write_all(u"child-") == 0 ? 0 : 1);
  }
  // Runs before waitpid so that both processes write at the same time.
  EXPECT_EQ(write_all(u"parent-"), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  HKEY key = Create(u"Software\\Busy", HKEY_LOCAL_MACHINE);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // Two processes with 4 threads and 25 values each make 200. A writer that saved an outdated copy
  // of the store would lower this number even if all its calls had succeeded.
  EXPECT_EQ(values, static_cast<DWORD>(2 * kThreads * kValues));
}

// What a crash in the middle of a write leaves behind (a temporary file)
// changes nothing, and a damaged store is refused rather than overwritten.
TEST_F(RegistryTest, CommittedStateSurvivesBrokenWrites) {
  HKEY key = Create(u"Software\\Safe", HKEY_LOCAL_MACHINE);
  ASSERT_EQ(Set(key, u"Kept", REG_DWORD, {5, 0, 0, 0}), ERROR_SUCCESS);
  auto file = ctl::RegistryFile(HKEY_LOCAL_MACHINE);
  // Provides the id of a process that has ended; it is used in the name of the temporary file
  // below. waitpid has to come first so that the process is fully gone.
  pid_t crashed = fork();  // a writer that is gone
  if (crashed == 0) {
    _exit(0);
  }
  ASSERT_EQ(waitpid(crashed, nullptr, 0), crashed);
  {
    // The block closes the stream, so the half-written text is on disk before the reset.
    std::ofstream partial(file.string() + ".tmp-" + std::to_string(crashed) + "-0");
    partial << "[Software\\Safe]\n\"Kept\"=dwo";
  }
  ctl::Reset(Root().string());
  opened_.clear();
  key = Create(u"Software\\Safe", HKEY_LOCAL_MACHINE);
  EXPECT_EQ(Query(key, u"Kept"), (Bytes{5, 0, 0, 0}));
  // A new value, so this really commits; storing the same data again would write nothing and give
  // no occasion to clear up.
  ASSERT_EQ(Set(key, u"Next", REG_DWORD, {6, 0, 0, 0}), ERROR_SUCCESS);

  int temp_files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    temp_files += entry.path().filename().string().find(".tmp-") != std::string::npos;
  }
  EXPECT_EQ(temp_files, 0);  // the next write removed the one the "crash" left

  // Kept to repair the file at the end of the test.
  std::string good = ReadFileText(file);
  {
    std::ofstream damaged(file, std::ios::app);
    // Two digits, where the store itself writes eight for a dword.
    damaged << "\"Broken\"=dword:12\n";
  }
  std::string bad = ReadFileText(file);
  EXPECT_EQ(Set(key, u"Lost", REG_DWORD, {7, 0, 0, 0}), ERROR_BADDB);
  // Reading is refused as well, even for a value whose own line is intact: the damage counts for
  // the whole store.
  EXPECT_EQ(RegQueryValueExW(key, u"Kept", nullptr, nullptr, nullptr, nullptr), ERROR_BADDB);
  // The refused write has left the damaged file byte for byte as it was, so its contents can still
  // be repaired by hand.
  EXPECT_EQ(ReadFileText(file), bad);
  {
    std::ofstream repaired(file, std::ios::trunc);
    repaired << good;
  }
  // Once the file is good again the same handle works without a reset, and "Next" shows that
  // nothing committed was lost.
  EXPECT_EQ(Query(key, u"Next"), (Bytes{6, 0, 0, 0}));
}

// A key name holding a NUL could not be named by any caller, and opening
// it by its name would reach its parent: a store with one is damaged.
TEST_F(RegistryTest, StoreWithANulInAKeyNameIsRefused) {
  HKEY key = Create(u"Software\\Safe", HKEY_LOCAL_MACHINE);
  ASSERT_EQ(Set(key, u"Kept", REG_DWORD, {5, 0, 0, 0}), ERROR_SUCCESS);
  const auto file = ctl::RegistryFile(HKEY_LOCAL_MACHINE);
  const std::string legacy =
      "; Value store: [key] lines name the keys, the lines below each key its values.\n";
  for (const std::string& line :
       {std::string("[Software\\a\0b]\n"), std::string("[Software\\a%0000b]\n")}) {
    SCOPED_TRACE(line);
    {
      // Replaces the whole store in each round. Binary mode writes the bytes as they are, and the
      // block closes the file before the key is opened.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << legacy << line << "\"v\"=dword:12345678\n";
    }
    HKEY opened = nullptr;
    // Asks for Software and not for the key in the altered line, because the store as a whole is
    // to be refused.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &opened), ERROR_BADDB);
    if (opened != nullptr) RegCloseKey(opened);
  }
}

}  // namespace
