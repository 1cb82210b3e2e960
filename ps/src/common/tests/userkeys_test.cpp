// Per-user printer keys named by the printer's GUID, their clean-up, and
// the obscured form of stored passwords and PINs.
#include "pdvalue.h"
#include "userkeys.h"

#include "ps_fixture.h"

#include <scr_bytes.h>

#include <cstring>

namespace pstest {
namespace {

// Ends in a backslash because the key names are appended directly: a printer's GUID, or the
// invented stale names.
constexpr WCHAR kRoot[] = u"Software\\Vorn\\Vorn PostScript Printer Driver\\PrinterDriverData\\";

class UserKeysTest : public PsCoreTest {
 protected:
  void SetUp() override {
    PsCoreTest::SetUp();
    printer_ = InstallPrinter();
  }
  void TearDown() override {
    ClosePrinter(printer_);
    PsCoreTest::TearDown();
  }
  // A per-user key as another printer would have left it.
  void MakeKey(const std::u16string& name, DWORD attributes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (kRoot + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The unnamed default value carries the attributes as four bytes of REG_BINARY, the same form
    // the library writes for its own keys. The purge tells local printers from connections by it.
    RegSetValueExW(key, nullptr, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&attributes), 4);
    RegCloseKey(key);
  }
  bool KeyExists(const std::u16string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (kRoot + name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
    return true;
  }
  std::u16string PrinterId() {
    WCHAR id[64] = {};
    EXPECT_TRUE(ReadPrinterId(printer_, id, sizeof(id)));
    return id;
  }
  HANDLE printer_ = nullptr;
};

TEST_F(UserKeysTest, PrinterIdIsMadeOnceAndReadBack) {
  GUID first{};
  ASSERT_TRUE(EnsurePrinterId(printer_, &first));
  static const GUID kZero{};
  EXPECT_NE(std::memcmp(&first, &kZero, sizeof(GUID)), 0);
  const std::u16string text = PrinterId();
  EXPECT_EQ(text.size(), 36u);  // no braces
  GUID second{};
  ASSERT_TRUE(EnsurePrinterId(printer_, &second));
  // The second call answers the stored GUID rather than a new one; the per-user keys are named by
  // it, so a change would orphan the user's settings.
  EXPECT_EQ(std::memcmp(&first, &second, sizeof(GUID)), 0);
  EXPECT_FALSE(EnsurePrinterId(nullptr, &second));

  // A caller's GUID is stored when the printer has none.
  HANDLE other = InstallPrinter(u"Other");
  GUID given{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_TRUE(EnsurePrinterId(other, &given));
  WCHAR stored[64] = {};
  ASSERT_TRUE(ReadPrinterId(other, stored, sizeof(stored)));
  // The first three fields are printed as numbers and the last eight bytes in order, so the bytes
  // 1 to 8 appear as 0102-030405060708.
  EXPECT_EQ(std::u16string(stored), u"12345678-1234-5678-0102-030405060708");
  ClosePrinter(other);
}

TEST_F(UserKeysTest, FirstWriteMakesTheKeyAndPurgesStaleOnes) {
  // The GUID has to exist first, since it names the key; without it there is no path to write to.
  // Null is accepted when the caller does not need the GUID.
  ASSERT_TRUE(EnsurePrinterId(printer_, nullptr));
  // None of these three names belongs to an installed printer. Local keys, shared or not, are
  // taken as left over and removed; the connection's key stays although no printer matches it
  // either.
  MakeKey(u"stale-local-1", PRINTER_ATTRIBUTE_LOCAL);
  MakeKey(u"stale-local-2", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED);
  MakeKey(u"stale-connection", PRINTER_ATTRIBUTE_NETWORK);
  const DWORD value = 3;
  // FALSE selects the per-user key. This first write creates it and sets off the purge, so the
  // stale keys have to be in place beforehand.
  ASSERT_EQ(WriteUserValue(printer_, u"OEMSpecifyJobOwner", REG_DWORD,
                           reinterpret_cast<const BYTE*>(&value), 4, FALSE),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(KeyExists(u"stale-local-1"));
  EXPECT_FALSE(KeyExists(u"stale-local-2"));
  EXPECT_TRUE(KeyExists(u"stale-connection"));
  ASSERT_TRUE(KeyExists(PrinterId()));

  // The key's default value holds the printer's attributes.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, (kRoot + PrinterId()).c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD attributes = 0, type = 0, size = 4;
  ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(&attributes), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));

  DWORD read = 0, needed = 0;
  EXPECT_EQ(ReadUserValue(printer_, u"OEMSpecifyJobOwner", &type, reinterpret_cast<LPBYTE>(&read), 4,
                          &needed, FALSE),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(needed, 4u);

  ASSERT_TRUE(DeleteUserSettings(printer_));
  // PrinterId still succeeds here: the user's key is gone, but the printer keeps its GUID.
  EXPECT_FALSE(KeyExists(PrinterId()));
}

TEST_F(UserKeysTest, ValueAccessAnswersTheRegistryErrors) {
  DWORD data = 0, needed = 0;
  // The order of the calls matters: the missing GUID gives ERROR_INVALID_HANDLE, and once it
  // exists the same read gives ERROR_FILE_NOT_FOUND because nothing has been written.
  EXPECT_EQ(ReadUserValue(nullptr, u"X", nullptr, reinterpret_cast<LPBYTE>(&data), 4, &needed, FALSE),
            static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(ReadUserValue(printer_, nullptr, nullptr, reinterpret_cast<LPBYTE>(&data), 4, &needed, FALSE),
            static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // No GUID yet: no key path.
  EXPECT_EQ(ReadUserValue(printer_, u"X", nullptr, reinterpret_cast<LPBYTE>(&data), 4, &needed, FALSE),
            static_cast<DWORD>(ERROR_INVALID_HANDLE));
  ASSERT_TRUE(EnsurePrinterId(printer_, nullptr));
  EXPECT_EQ(ReadUserValue(printer_, u"X", nullptr, reinterpret_cast<LPBYTE>(&data), 4, &needed, FALSE),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  const DWORD value = 9;
  // TRUE redirects the value to the printer's own data, under the name with Default appended,
  // instead of the per-user key.
  ASSERT_EQ(WriteUserValue(printer_, u"X", REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4, TRUE),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(ReadUserValue(printer_, u"X", nullptr, reinterpret_cast<LPBYTE>(&data), 4, &needed, TRUE),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(data, 9u);  // stored as printer data "XDefault"
  EXPECT_EQ(GetPrinterDataW(printer_, u"XDefault", nullptr, reinterpret_cast<LPBYTE>(&data), 4, &needed),
            static_cast<DWORD>(ERROR_SUCCESS));
}

// Turns a refusal into a text that can be compared; capacity is passed on as given and must not
// exceed the 256 bytes of out.
std::string Obscure(const std::string& text, DWORD capacity = 128) {
  char out[256] = {};
  return ObscureStoredText(text.c_str(), out, capacity) ? std::string(out) : "<refused>";
}

std::string Reveal(const std::string& text) {
  char out[128] = {};
  return RevealStoredText(text.c_str(), out, sizeof(out)) ? std::string(out) : "<refused>";
}

TEST_F(UserKeysTest, ObscuredTextsAreThoseOfTheSharedScrambler) {
  struct Case {
    const char* name;
    std::string clear;
    std::string stored;  // "*": any stored form that reads back
  };
  // The stored form takes four characters for each started group of three bytes: 3 bytes give 4, 8
  // give 12. Clear text ends at 64 bytes, so 65 are refused. The fixed strings pin the stored
  // format, since a change would make values already stored unreadable.
  const Case cases[] = {
      {"empty stays empty", "", ""},
      // The PCL XL driver stores "abc" the same way: one key for both drivers.
      {"three bytes", "abc", "O6F9"},
      {"eight bytes", "secret12", "KaZ95D+3L6Q="},
      {"64 bytes", std::string(64, 'p'), "*"},
      {"65 bytes", std::string(65, 'p'), "<refused>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stored = Obscure(c.clear);
    if (c.stored != "*") {
      EXPECT_EQ(stored, c.stored);
    }
    if (stored != "<refused>") {
      EXPECT_EQ(Reveal(stored), c.clear);
    }
  }
  EXPECT_EQ(Obscure("abc", 4), "<refused>");  // no room for the terminator
  EXPECT_EQ(Reveal(std::string(200, 'A')), "<refused>");
}

TEST_F(UserKeysTest, WideSecretsRoundTripInTheAnsiCodePage) {
  WCHAR stored[128] = {};
  ASSERT_TRUE(EncodeStoredSecret(u"Zürich-1", stored));
  EXPECT_NE(std::u16string(stored), u"Zürich-1");
  WCHAR clear[128] = {};
  ASSERT_TRUE(DecodeStoredSecret(stored, clear));
  EXPECT_EQ(std::u16string(clear), u"Zürich-1");
  // The buffer still holds the previous secret, so an empty text must overwrite it and not just be
  // skipped.
  ASSERT_TRUE(DecodeStoredSecret(u"", clear));
  EXPECT_EQ(std::u16string(clear), u"");
}

TEST_F(UserKeysTest, StoredPinNeverReachesTheLog) {
  SetDriverKeyDWord(u"DebugLevel", 1);
  Restart();
  ASSERT_TRUE(EnsurePrinterId(printer_, nullptr));
  WCHAR stored[128] = {};
  ASSERT_TRUE(EncodeStoredSecret(u"482913", stored));
  PrinterDataValue values(printer_);
  ASSERT_TRUE(values.SetSecurePrintPIN(stored, DATASOURCE_USER));
  // Four characters are too few for the stored form, which makes the read fail and write to the
  // log while the PIN is at hand.
  WCHAR small[4] = {};
  EXPECT_FALSE(values.ReadSecurePrintPIN(small, sizeof(small), DATASOURCE_USER));
  const std::string log = ReadLog();
  // Shows that the log was written; otherwise the two searches below would pass on an empty log.
  EXPECT_NE(log.find("Insufficient buffer size"), std::string::npos);
  EXPECT_EQ(log.find("482913"), std::string::npos);
  EXPECT_EQ(log.find(Narrow(stored)), std::string::npos);
}

}  // namespace
}  // namespace pstest
