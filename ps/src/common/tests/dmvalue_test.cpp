// Keyword namespaces and prefixes, typed conversions, and DevmodeValue with
// the policy's override.
#include "dmvalue.h"
#include "pdvalue.h"
#include "policy.h"

#include "ps_fixture.h"

#include <cstring>

namespace pstest {
namespace {

using DmValueTest = PsCoreTest;

TEST_F(DmValueTest, NamespacesByFirstCharacter) {
  EXPECT_EQ(KeywordNamespaceOf("QVHardDisk"), KWNS_PPD);
  EXPECT_EQ(KeywordNamespaceOf("Duplex"), KWNS_PPD);
  EXPECT_EQ(KeywordNamespaceOf("%Orientation"), KWNS_CORE);
  EXPECT_EQ(KeywordNamespaceOf("#Copies"), KWNS_PUBLIC);
  EXPECT_EQ(KeywordNamespaceOf("$JobType"), KWNS_PRIVATE);
  EXPECT_EQ(KeywordNamespaceOf("!DuplexBitmap"), KWNS_UI_ONLY);
}

// "QV" stands for the two device characters in a keyword. The reverse call works in place on the
// same buffer, and a text that does not begin with the pair, such as "Duplex", passes through
// unchanged and still counts as success.
TEST_F(DmValueTest, MakerPrefixTravelsBothWays) {
  const char prefix[2] = {'A', 'B'};
  char out[64] = {};
  ASSERT_TRUE(ToDevicePrefix(prefix, "QVHardDisk", out, sizeof(out)));
  EXPECT_STREQ(out, "ABHardDisk");
  ToMakerPrefix(prefix, out);
  EXPECT_STREQ(out, "QVHardDisk");
  ASSERT_TRUE(ToDevicePrefix(prefix, "Duplex", out, sizeof(out)));
  EXPECT_STREQ(out, "Duplex");
  EXPECT_FALSE(ToDevicePrefix(prefix, "QVHardDisk", out, 10));  // no room for the terminator

  char list[64] = {};
  // A list is a run of zero-terminated entries closed by an empty one. The literal's own
  // terminator supplies that closing zero.
  ASSERT_TRUE(ToDevicePrefixList(prefix, "QVA\0Other\0QVB\0", list, sizeof(list)));
  // The 15 bytes are 4 + 6 + 4 for the three entries with their terminators, plus the closing
  // zero. Comparing by length is needed because a C string comparison would stop after "ABA".
  EXPECT_EQ(std::string(list, 15), std::string("ABA\0Other\0ABB\0\0", 15));
  ToMakerPrefixList(prefix, list, sizeof(list));
  EXPECT_EQ(std::string(list, 15), std::string("QVA\0Other\0QVB\0\0", 15));
  // The list needs 9 bytes and gets 5, which is room for the first entry but not for the second,
  // so the call fails.
  EXPECT_FALSE(ToDevicePrefixList(prefix, "QVA\0QVB\0", list, 5));
}

TEST_F(DmValueTest, DevicePrefixComesFromThePpdFileName) {
  char prefix[2] = {};
  // The prefix is the first two characters of the file name without its folder, in upper case:
  // "m640xe.ppd" gives "M6". It has no terminator, hence the comparison by length below.
  PrefixFromFileName(prefix, u"C:\\drivers\\m640xe.ppd");
  EXPECT_EQ(std::string(prefix, 2), "M6");
  HANDLE printer = InstallPrinter();
  char out[3] = {'x', 'x', 'x'};
  EXPECT_STREQ(GetDataFilePrefix(out, printer), "M6");
  ClosePrinter(printer);
  EXPECT_STREQ(GetDataFilePrefix(out, nullptr), "");
}

// Bytes of a converted value, for the table below.
std::string Converted(int given, const void* value, int wanted, DWORD size = 16) {
  BYTE out[64];
  // The fill value makes stray writes visible. It also means that a converted text must bring its
  // own terminator, as no zero follows it in the buffer.
  std::memset(out, 0xEE, sizeof(out));
  if (!DevmodeValue::Convert(given, value, wanted, out, size)) {
    return "<fail>";
  }
  switch (wanted) {
    // A bit value is read back as four bytes, so a result shows the whole mask and not just 0 or
    // 1.
    case DMTYPE_BIT:
    case DMTYPE_UINT32: {
      DWORD v;
      std::memcpy(&v, out, 4);
      return std::to_string(v);
    }
    case DMTYPE_INT32: {
      LONG v;
      std::memcpy(&v, out, 4);
      return std::to_string(v);
    }
    case DMTYPE_UBYTE:
      // The second byte must still hold the fill value. A conversion that wrote more than one byte
      // would turn "240" into "240+" and fail the comparison.
      return std::to_string(out[0]) + (out[1] == 0xEE ? "" : "+");
    case DMTYPE_UINT16: {
      WORD v;
      std::memcpy(&v, out, 2);
      return std::to_string(v);
    }
    case DMTYPE_INT16: {
      SHORT v;
      std::memcpy(&v, out, 2);
      return std::to_string(v);
    }
    case DMTYPE_KEYWORD:
      return reinterpret_cast<char*>(out);
    case DMTYPE_WSTRING:
      return Narrow(reinterpret_cast<WCHAR*>(out));
    // A successful conversion to a type without a case gives "?", which matches no expected text
    // in the table.
    default:
      return "?";
  }
}

TEST_F(DmValueTest, ConversionsFollowTheTable) {
  // Bit to bit keeps the mask, so 0x200 comes back as 512, while other targets see only whether it
  // is set: 1 or "True".
  const DWORD bit = 0x200;
  // 0xF0 is 240. Widened to a signed type it counts as negative, 240 - 256 = -16, so the target's
  // signedness decides and not the source's.
  const BYTE ubyte = 0xF0;
  // The top bit is set for the same reason: 0x8001 is 32769 unsigned and 32769 - 65536 = -32767
  // signed. Its low byte alone is 1.
  const WORD u16 = 0x8001;
  // Narrowing keeps the low bits without a range check: 0x5678 is 22136.
  const DWORD u32 = 0x12345678;
  // As a byte, -2 is 0xFE. An unsigned target therefore gets 254, and a signed one keeps -2.
  const signed char sbyte = -2;
  const SHORT i16 = -300;
  // This does not fit 16 bits: the low half read as signed is -70000 + 65536 = -4464, and the
  // conversion still succeeds.
  const LONG i32 = -70000;
  struct Case {
    const char* name;
    int given;
    const void* value;
    int wanted;
    const char* expected;
  };
  const Case cases[] = {
      {"bit to bool keeps the mask", DMTYPE_BIT, &bit, DMTYPE_BIT, "512"},
      {"bit to byte", DMTYPE_BIT, &bit, DMTYPE_UBYTE, "1"},
      {"bit to text", DMTYPE_BIT, &bit, DMTYPE_KEYWORD, "True"},
      {"unsigned byte to i16 sign-extends", DMTYPE_UBYTE, &ubyte, DMTYPE_INT16, "-16"},
      {"unsigned byte to u16 zero-extends", DMTYPE_UBYTE, &ubyte, DMTYPE_UINT16, "240"},
      {"unsigned byte to text", DMTYPE_UBYTE, &ubyte, DMTYPE_KEYWORD, "240"},
      {"u16 to i32 sign-extends", DMTYPE_UINT16, &u16, DMTYPE_INT32, "-32767"},
      {"u16 to u32 zero-extends", DMTYPE_UINT16, &u16, DMTYPE_UINT32, "32769"},
      {"u16 to byte takes the low byte", DMTYPE_UINT16, &u16, DMTYPE_UBYTE, "1"},
      {"u32 to u16 takes the low bits", DMTYPE_UINT32, &u32, DMTYPE_UINT16, "22136"},
      {"u32 to bool", DMTYPE_UINT32, &u32, DMTYPE_BIT, "1"},
      {"signed byte to u32 zero-extends", DMTYPE_SBYTE, &sbyte, DMTYPE_UINT32, "254"},
      {"signed byte to i32", DMTYPE_SBYTE, &sbyte, DMTYPE_INT32, "-2"},
      {"signed byte to text", DMTYPE_SBYTE, &sbyte, DMTYPE_KEYWORD, "-2"},
      {"i16 to wide text", DMTYPE_INT16, &i16, DMTYPE_WSTRING, "-300"},
      {"i32 to i16 low bits", DMTYPE_INT32, &i32, DMTYPE_INT16, "-4464"},
      {"text to u16", DMTYPE_KEYWORD, "1234", DMTYPE_UINT16, "1234"},
      {"text False to bool", DMTYPE_KEYWORD, "False", DMTYPE_BIT, "0"},
      {"text false (lower case) to bool", DMTYPE_KEYWORD, "false", DMTYPE_BIT, "1"},
      {"wide text to i32", DMTYPE_WSTRING, u"-15", DMTYPE_INT32, "-15"},
      {"wide text to text", DMTYPE_WSTRING, u"Ab", DMTYPE_KEYWORD, "Ab"},
      {"to byte arrays fails", DMTYPE_UINT32, &u32, DMTYPE_BYTES, "<fail>"},
      {"from byte arrays fails", DMTYPE_BYTES, &u32, DMTYPE_UINT32, "<fail>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Converted(c.given, c.value, c.wanted), c.expected) << c.name;
  }
  // Texts are cut to the out size.
  EXPECT_EQ(Converted(DMTYPE_KEYWORD, "abcdefgh", DMTYPE_KEYWORD, 4), "abc");
  // The size counts bytes, also for wide text. Ten bytes are five units, and the expected text is
  // two units shorter, so three characters remain; nine bytes are four whole units and leave two.
  EXPECT_EQ(Converted(DMTYPE_KEYWORD, "abcdefgh", DMTYPE_WSTRING, 10), "abc");
  EXPECT_EQ(Converted(DMTYPE_WSTRING, u"abcdefgh", DMTYPE_WSTRING, 10), "abc");
  EXPECT_EQ(Converted(DMTYPE_WSTRING, u"abcdefgh", DMTYPE_WSTRING, 9), "ab");  // odd: kept inside
  // Unlike a text, a number is not cut: three bytes cannot hold the four of a DWORD, so the
  // conversion fails.
  EXPECT_EQ(Converted(DMTYPE_UINT32, &u32, DMTYPE_UINT32, 3), "<fail>");
}

TEST_F(DmValueTest, UnsupportedWantedTypeIsLogged) {
  // The level has to be in the registry before Restart(), so that the restarted driver can pick it
  // up.
  SetDriverKeyDWord(u"DebugLevel", 4);
  Restart();
  const DWORD v = 1;
  BYTE out[8];
  EXPECT_FALSE(DevmodeValue::Convert(DMTYPE_UINT32, &v, DMTYPE_BYTES, out, sizeof(out)));
  // The search text ends at the opening parenthesis, so the test does not depend on what the log
  // prints inside it.
  EXPECT_NE(ReadLog().find("QVPS[ERROR]: dmvalue.cpp("), std::string::npos);
  EXPECT_NE(ReadLog().find("Unsupported dmTypeOut(1)."), std::string::npos);
}

TEST_F(DmValueTest, PolicyOverridesWhenEnforcedOrForDefaults) {
  HANDLE printer = InstallPrinter();
  // The file must exist before the ConfigPolicy is constructed for the printer. A plain key is
  // enforced, while a key ending in ".default" only supplies a starting value.
  WriteFileText(dir() + u"psfuncs.cfg",
                "[DEFAULT]\n$JobType=Secure\n$GraphicsMode.default=Expert\n");
  ConfigPolicy policy(printer);
  OemPrivateDevmode part{};
  InitPrivateDevmode(&part);
  DevmodeValue values(&part, &policy, nullptr);
  char text[32] = {};
  ASSERT_TRUE(values.Get("$JobType", DMTYPE_KEYWORD, text, sizeof(text), FALSE));
  EXPECT_STREQ(text, "Secure");  // enforced: whatever the DEVMODE holds
  ASSERT_TRUE(values.Get("$GraphicsMode", DMTYPE_KEYWORD, text, sizeof(text), FALSE));
  EXPECT_STREQ(text, "General");  // a default only counts for a fresh document
  // The last argument marks a fresh document. With FALSE the same keyword gave "General" from the
  // initialised part, and with TRUE the policy's default wins.
  ASSERT_TRUE(values.Get("$GraphicsMode", DMTYPE_KEYWORD, text, sizeof(text), TRUE));
  EXPECT_STREQ(text, "Expert");
  ClosePrinter(printer);
}

TEST_F(DmValueTest, DefaultsWithoutAPartAndTypedWrites) {
  HANDLE printer = InstallPrinter();
  SetSupportSecurePrint(printer, 2);
  PrinterDataValue printer_values(printer);
  // With neither a private part nor a policy, Get() still succeeds and has to answer with
  // defaults.
  DevmodeValue fresh(nullptr, nullptr, &printer_values);
  char text[32] = {};
  ASSERT_TRUE(fresh.Get("$SpecifyDocName", DMTYPE_KEYWORD, text, sizeof(text), TRUE));
  EXPECT_STREQ(text, "Auto");
  DWORD frame = 0;
  ASSERT_TRUE(fresh.Get("$DisableFrameNup", DMTYPE_BIT, &frame, sizeof(frame), FALSE));
  // A bit field comes back as its mask, here 0x200, so callers must test for nonzero and not
  // compare with 1.
  EXPECT_EQ(frame, 0x200u);

  OemPrivateDevmode part{};
  InitPrivateDevmode(&part);
  DevmodeValue values(&part, nullptr, nullptr);
  // Set() converts from the given type to the field's own: text becomes a number here, a wide
  // string for the document name, and a single bit in flags for the saddle margin.
  ASSERT_TRUE(values.Set("$StartPrintTime", DMTYPE_KEYWORD, "1234"));
  EXPECT_EQ(part.startPrintTime, 1234);
  ASSERT_TRUE(values.Set("$DocumentName", DMTYPE_KEYWORD, "Minutes"));
  EXPECT_EQ(std::u16string(part.documentName), u"Minutes");
  ASSERT_TRUE(values.Set("$SaddleMargin", DMTYPE_KEYWORD, "True"));
  EXPECT_TRUE(part.flags & kFlagSaddleMargin);
  // An unknown keyword is reported as a failure.
  EXPECT_FALSE(values.Set("$NoSuchField", DMTYPE_KEYWORD, "1"));
  EXPECT_FALSE(values.Set("$ColorDensity", DMTYPE_KEYWORD, "1"));  // bytes take no conversion
  ClosePrinter(printer);
}

}  // namespace
}  // namespace pstest
