// Scrambler: the key setting and the whole-value and text forms of the PCL XL
// driver (the byte routines have their tests beside them in scramble/).
#include "util/scr.h"

#include "platform_test.h"

#include <string>
#include <vector>

namespace {

using ScrTest = vorn::testing::PlatformTest;

// Drives the scrambler through its C entry points and compares the text it returns with fixed
// strings. One helper writes the machine-wide key value to the registry and the other scrambles
// and encodes a string, so a test can change the key and see the effect on the next call. Tests
// that set no key value rely on the built-in default key.
void SetKeyValue(const BYTE* bytes, DWORD size, DWORD type = REG_BINARY) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, SCR_KEY_PATH, 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, SCR_KEY_VALUE, 0, type, bytes, size), ERROR_SUCCESS);
  RegCloseKey(key);
}

// A failing call comes back as "rc=" and the code, so a comparison shows the error instead of an
// empty text. The produced count leaves out the terminator: 4 for "abc".
std::string ScrambleEncodeText(const std::string& text) {
  char out[64] = {};
  INT produced = 0;
  const INT rc = scr_ScrambleEncode(reinterpret_cast<const BYTE*>(text.data()),
                                    static_cast<INT>(text.size()), out, &produced, sizeof(out));
  return rc == SCR_OK ? std::string(out, static_cast<size_t>(produced))
                      : "rc=" + std::to_string(rc);
}

// What other components read back: the default key's output is fixed.
TEST_F(ScrTest, DefaultKeyGivesTheFixedScrambledTexts) {
  EXPECT_EQ(ScrambleEncodeText("abc"), "O6F9");
  EXPECT_EQ(ScrambleEncodeText("secret12"), "KaZ95D+3L6Q=");
  EXPECT_EQ(ScrambleEncodeText("1234"), "a/Etog==");
}

TEST_F(ScrTest, MachineValueReplacesTheKeyOnlyWhenItIsFourBytes) {
  const BYTE zeros[4] = {0, 0, 0, 0};
  SetKeyValue(zeros, 4);
  EXPECT_EQ(ScrambleEncodeText("abc"), "YWJj");  // XOR with zeros: plain base64

  // Each write replaces the value before it. Five bytes bring the default key's text back, so an
  // unusable value is ignored, not cut to four.
  const BYTE five[5] = {1, 2, 3, 4, 5};
  SetKeyValue(five, 5);
  EXPECT_EQ(ScrambleEncodeText("abc"), "O6F9");

  // The type counts as well as the size: four bytes stored as REG_DWORD are refused.
  SetKeyValue(zeros, 4, REG_DWORD);
  EXPECT_EQ(ScrambleEncodeText("abc"), "O6F9");
}

// Four characters for each started group of three bytes, plus one: 4 bytes make two groups, 2 x 4
// + 1 = 9.
TEST_F(ScrTest, EncodedSizeCountsTheTerminator) {
  EXPECT_EQ(scr_EncodedSize(0), 1);
  EXPECT_EQ(scr_EncodedSize(1), 5);
  EXPECT_EQ(scr_EncodedSize(3), 5);
  EXPECT_EQ(scr_EncodedSize(4), 9);
  EXPECT_EQ(scr_EncodedSize(-1), SCR_ERR_FAILED);
}

TEST_F(ScrTest, DecodeUnscrambleReadsWhatScrambleEncodeWrote) {
  const std::string encoded = ScrambleEncodeText("secret12");
  BYTE out[16] = {};
  INT produced = 0;
  ASSERT_EQ(scr_DecodeUnscramble(encoded.c_str(), static_cast<INT>(encoded.size()), out, &produced,
                                 sizeof(out)),
            SCR_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(produced)), "secret12");
}

TEST_F(ScrTest, TextRoundTripsThroughTheAnsiCodePage) {
  LPWSTR scrambled = nullptr;
  // Mode 1 scrambles and mode 2 turns the text back. Each result is a global block that the caller
  // frees.
  ASSERT_TRUE(scr_ScrambleText(1, u"Zürich-1", &scrambled));
  ASSERT_NE(scrambled, nullptr);
  EXPECT_NE(std::u16string(scrambled), u"Zürich-1");
  LPWSTR plain = nullptr;
  ASSERT_TRUE(scr_ScrambleText(2, scrambled, &plain));
  EXPECT_EQ(std::u16string(plain), u"Zürich-1");
  GlobalFree(scrambled);
  GlobalFree(plain);

  LPWSTR none = nullptr;
  EXPECT_FALSE(scr_ScrambleText(1, u"", &none));
  EXPECT_FALSE(scr_ScrambleText(1, nullptr, &none));
  EXPECT_EQ(none, nullptr);
}

}  // namespace
