// The printer identifier, per-user keys and values, and key-tree copies.
#include "stores/ureg.h"

#include "ddd_db_fixture.h"

#include <platform/control/files.h>
#include <platform/control/sysinfo.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Two lower-case digits for each byte, so 0x0A gives "0a". A byte never needs more than two
// digits, and the third character of the buffer holds the terminator.
std::string Hex(const BYTE* bytes, size_t n) {
  std::string text;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    text += two;
  }
  return text;
}

// Digest of a message passed in one piece. The context must be initialized before the update, and
// the digest exists only after the final call.
std::string Md5Hex(const std::string& message) {
  Md5Context context;
  ureg_Md5Init(&context);
  ureg_Md5Update(&context, message.data(), message.size());
  BYTE digest[16];
  ureg_Md5Final(&context, digest);
  return Hex(digest, 16);
}

TEST(UregMd5Test, RfcTestSuite) {
  // The lengths cover the padding cases. The empty message is padding alone; 62 characters plus
  // the 9 bytes MD5 needs at least for padding exceed one 64-byte block; 80 characters fill more
  // than one block by themselves.
  const struct {
    std::string message;
    const char* digest;
    // clang-format off
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(Md5Hex(c.message), c.digest) << c.message;
  // Fed in uneven pieces the digest is the same.
  Md5Context context;
  ureg_Md5Init(&context);
  const std::string text = cases[6].message;
  // The 80 characters go in as six pieces of 13 and one of 2. The fifth piece covers offsets 52 to
  // 64 and so crosses the 64-byte block boundary; the minimum keeps the last piece inside the
  // text.
  for (size_t i = 0; i < text.size(); i += 13)
    ureg_Md5Update(&context, text.data() + i, std::min<size_t>(13, text.size() - i));
  BYTE digest[16];
  ureg_Md5Final(&context, digest);
  EXPECT_EQ(Hex(digest, 16), cases[6].digest);
}

class UregStoreTest : public ddb_testing::M640xeStoreTest {
 protected:
  // The part of the path before the printer's identifier. It ends in a backslash so that the hex
  // digits can be appended directly.
  std::u16string Base() { return u"Software\\Vorn\\Vorn Color Laser M640xe PCL XL\\User\\"; }

  // Opens the full path under HKEY_CURRENT_USER without the ureg functions, so a path they build
  // wrongly is noticed.
  bool UserKeyExists(const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    RegCloseKey(key);
    return true;
  }
};

TEST_F(UregStoreTest, PrinterIdIsTheDigestOfTimeAndNameCheckedWithMd5sum) {
  // The third field of SYSTEMTIME is the weekday, so the day of the month is the fourth. With the
  // clock set, the time read below for the expected bytes is the one the identifier was made from.
  SYSTEMTIME when{2026, 12, 1, 14, 9, 30, 15, 0};
  ctl::SetClock(when);
  BYTE id[UREG_ID_BYTES];
  ASSERT_TRUE(ureg_CreatePrnId(printer_, id));

  // The same bytes hashed by the system's own md5sum.
  const time64_t now = _time64(nullptr);
  std::string bytes;
  // The digest covers the 64-bit time, low byte first, then the printer name as UTF-16, also low
  // byte first and without a terminator: 8 bytes plus 13 characters of 2 bytes, 34 in all.
  for (int i = 0; i < 8; ++i) bytes += char(ULONGLONG(now) >> (8 * i));
  for (char16_t c : std::u16string(u"Office M640xe")) {
    bytes += char(c & 0xFF);
    bytes += char(c >> 8);
  }
  const std::filesystem::path file = Root() / "prnid.bin";
  // The stream is a temporary that ends with this statement, so the file is flushed and closed
  // before md5sum opens it.
  std::ofstream(file, std::ios::binary) << bytes;
  std::string line(64, '\0');
  FILE* md5sum = popen(("md5sum '" + file.string() + "'").c_str(), "r");
  ASSERT_NE(md5sum, nullptr);
  ASSERT_NE(fgets(line.data(), int(line.size()), md5sum), nullptr);
  pclose(md5sum);
  // md5sum prints the 32 digits first and the file name after them. Its digits are lower-case, as
  // are those of Hex.
  EXPECT_EQ(Hex(id, 16), line.substr(0, 32));
}

TEST_F(UregStoreTest, PrinterIdIsWrittenOnceAndNeverReplaced) {
  BYTE first[UREG_ID_BYTES];
  // Counting bytes give every position its own value, so a swapped or dropped byte would show in
  // the key name below.
  for (int i = 0; i < 16; ++i) first[i] = BYTE(i);
  ASSERT_TRUE(ureg_WritePrnIdOnce(printer_, first));
  BYTE second[UREG_ID_BYTES] = {0xFF};
  // Success here means that the printer has an identifier, not that this one was stored. The read
  // that follows still finds the first.
  EXPECT_TRUE(ureg_WritePrnIdOnce(printer_, second));
  BYTE read[UREG_ID_BYTES];
  ASSERT_TRUE(ureg_ReadPrnId(printer_, read));
  EXPECT_EQ(Hex(read, 16), Hex(first, 16));

  // The key of that printer carries the id in upper-case hex.
  HKEY key = nullptr;
  ASSERT_TRUE(ureg_OpenKey(printer_, u"Paper Margin", &key));
  RegCloseKey(key);
  EXPECT_TRUE(UserKeyExists(Base() + u"000102030405060708090A0B0C0D0E0F\\Paper Margin"));
  WCHAR path[UREG_PATH_CHARS];
  ASSERT_TRUE(ureg_GetStampsKeyPath(printer_, path, 1));
  // Kind 1 leads to the Others key, while 2 is not accepted and yields no path.
  EXPECT_EQ(std::u16string(path), Base() + u"000102030405060708090A0B0C0D0E0F\\Stamps\\Others");
  EXPECT_FALSE(ureg_GetStampsKeyPath(printer_, path, 2));
}

TEST_F(UregStoreTest, AnEmptyPrinterIdCountsAsMissing) {
  // The value exists but holds no bytes, which differs from a value that was never written. Both
  // must read as no identifier.
  ASSERT_EQ(SetPrinterDataW(printer_, u"PRNID", REG_BINARY, nullptr, 0),
            DWORD(ERROR_SUCCESS));
  BYTE id[UREG_ID_BYTES];
  EXPECT_FALSE(ureg_ReadPrnId(printer_, id));
  // The first write of the per-user store gives the printer an identifier.
  const DWORD value = 1;
  // A null subkey places the value directly in the printer's own key. That key is named after the
  // identifier, so one has to exist before anything can be stored.
  ASSERT_TRUE(ureg_SetValue(printer_, &value, 4, REG_DWORD, nullptr, u"N_DevSize"));
  ASSERT_TRUE(ureg_ReadPrnId(printer_, id));
  DWORD read = 0;
  EXPECT_EQ(ureg_QueryValue(printer_, &read, sizeof read, nullptr, u"N_DevSize"), 0);
  EXPECT_EQ(read, 1u);
  // From then on it is kept.
  BYTE other[UREG_ID_BYTES] = {0xAB};
  EXPECT_TRUE(ureg_WritePrnIdOnce(printer_, other));
  BYTE again[UREG_ID_BYTES];
  ASSERT_TRUE(ureg_ReadPrnId(printer_, again));
  EXPECT_EQ(Hex(again, 16), Hex(id, 16));
}

TEST_F(UregStoreTest, ReadingNeverCreatesAnId) {
  BYTE buffer[8];
  EXPECT_EQ(ureg_QueryValue(printer_, buffer, sizeof buffer, nullptr, u"UserSettingInfo"), 1);
  EXPECT_FALSE(ureg_HasUserSettingInfo(printer_));
  BYTE id[UREG_ID_BYTES];
  // This check has to follow the two reads above, since it is there to catch an identifier made by
  // either of them.
  EXPECT_FALSE(ureg_ReadPrnId(printer_, id));
  // A write makes one and stores it.
  const DWORD value = 7;
  ASSERT_TRUE(ureg_SetValue(printer_, &value, 4, REG_DWORD, nullptr, u"N_DevSize"));
  EXPECT_TRUE(ureg_ReadPrnId(printer_, id));
  DWORD read = 0;
  DWORD got = 0;
  EXPECT_EQ(ureg_QueryValue(printer_, &read, sizeof read, nullptr, u"N_DevSize", &got), 0);
  EXPECT_EQ(read, 7u);
  EXPECT_EQ(got, 4u);
  // A value of four bytes is not cut to fit a buffer of two; the query fails with 1.
  BYTE small[2];
  EXPECT_EQ(ureg_QueryValue(printer_, small, sizeof small, nullptr, u"N_DevSize"), 1)
      << "does not fit";
}

TEST_F(UregStoreTest, KeyPathsThatDoNotFitAreRefused) {
  BYTE id[UREG_ID_BYTES] = {};
  WCHAR path[40];
  // Two characters of prefix, 32 hex digits and the terminator make exactly 35. One more prefix
  // character needs 36 and is refused.
  EXPECT_TRUE(ureg_BuildKeyPath(u"ab", id, nullptr, path, 35));
  EXPECT_EQ(std::u16string(path), u"ab00000000000000000000000000000000");
  EXPECT_FALSE(ureg_BuildKeyPath(u"abc", id, nullptr, path, 35));
  // A subkey costs its own length plus a backslash: 2 + 32 + 1 + 1 and the terminator are 37, so
  // 36 is one short. The buffer itself has 40, so only the limit passed in decides.
  EXPECT_FALSE(ureg_BuildKeyPath(u"ab", id, u"x", path, 36));
  EXPECT_TRUE(ureg_BuildKeyPath(u"ab", id, u"x", path, 37));
}

TEST_F(UregStoreTest, KeyTreesCopyThreeLevelsWithTheirValues) {
  HKEY source = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Src", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &source, nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  RegSetValueExW(source, u"top", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  HKEY mid = nullptr;
  RegCreateKeyExW(source, u"mid", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &mid, nullptr);
  // Six bytes are two characters and the terminator at two bytes each.
  RegSetValueExW(mid, u"text", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"hi"), 6);
  HKEY leaf = nullptr;
  RegCreateKeyExW(mid, u"leaf", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &leaf, nullptr);
  RegSetValueExW(leaf, u"bytes", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\1\2\3"), 3);
  RegCloseKey(leaf);
  RegCloseKey(mid);

  HKEY target = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Dst", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &target, nullptr),
            ERROR_SUCCESS);
  // The target comes first, as in memcpy.
  EXPECT_TRUE(ureg_CopyKeyTree(target, source));
  RegCloseKey(target);
  RegCloseKey(source);

  BYTE data[8] = {};
  DWORD size = sizeof data;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"Software\\Dst\\mid\\leaf", u"bytes", RRF_RT_ANY,
                         nullptr, data, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(data[2], 3);
  // RegGetValueW overwrites size with the number of bytes it returned, so the full capacity is set
  // again before each call. Otherwise the 3 bytes of the leaf would become the limit for the next
  // value.
  size = sizeof data;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"Software\\Dst\\mid", u"text", RRF_RT_ANY, nullptr,
                         data, &size),
            ERROR_SUCCESS);
  size = sizeof data;
  EXPECT_EQ(
      RegGetValueW(HKEY_CURRENT_USER, u"Software\\Dst", u"top", RRF_RT_ANY, nullptr, data, &size),
      ERROR_SUCCESS);
}

}  // namespace
