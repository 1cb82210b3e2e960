// The private DEVMODE part: layout and defaults, finding it in a DEVMODE,
// the field table, merging and the conversion of older versions.
#include "devmode.h"
#include "pdvalue.h"

#include "ps_fixture.h"

#include <cstring>
#include <vector>

namespace pstest {
namespace {

using DevmodeTest = PsCoreTest;

// Checks the 328-byte private part that sits at the end of a DEVMODE's driver extra area: its
// defaults, how it is found, access to fields by keyword, merging and conversion from older
// versions. Tests usually start from Defaults(), change fields directly or by keyword, and read
// them back through Keyword(), which ties stored numbers and flag bits to option names. Older
// parts are laid out by hand as bytes, because their layouts differ from the current structure.
// The layout offsets and sizes here are therefore part of what is tested.
OemPrivateDevmode Defaults() {
  OemPrivateDevmode part{};
  InitPrivateDevmode(&part);
  return part;
}

std::string Keyword(const OemPrivateDevmode& part, const char* keyword) {
  char text[64] = {};
  int type = 0;
  // A failed read becomes "<fail>", which matches no option name, so it shows up in the comparison
  // instead of passing as an empty text.
  return GetDevmodeField(&part, keyword, &type, text, sizeof(text)) ? text : "<fail>";
}

TEST_F(DevmodeTest, DefaultsAndHeaderBytes) {
  const OemPrivateDevmode part = Defaults();
  const auto* bytes = reinterpret_cast<const BYTE*>(&part);
  // The size takes bytes 0 to 3, the signature 4 to 7 and the version 8 to 11; the last two are
  // compared as one text.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 4), 8), "KWBZ0140");
  EXPECT_EQ(part.size, 328u);
  EXPECT_EQ(part.flags, kFlagUseDocumentMonitor | kFlagDisableFrameNup);
  DWORD size = 0;
  EXPECT_TRUE(GetPrivateDevmodeSize(&size));
  EXPECT_EQ(size, 328u);
  EXPECT_FALSE(GetPrivateDevmodeSize(nullptr));
  const struct {
    const char* keyword;
    const char* value;
  } options[] = {{"$JobType", "Normal"},          {"$SpecifyDocName", "Auto"},
                 {"$BannerSheet", "UsePrinterSetting"}, {"$BindMarginLocation", "None"},
                 {"$MixSizedOrientation", "Portrait"},  {"$GraphicsMode", "General"},
                 {"$ColorBalanceTarget", "Black"},      {"$ImageRotation", "None"}};
  for (const auto& o : options) {
    EXPECT_EQ(Keyword(part, o.keyword), o.value) << o.keyword;
  }
  int count = 0;
  DevmodeFieldTable(&count);
  // A field added to or removed from the table has to be reflected here.
  EXPECT_EQ(count, 37);
}

TEST_F(DevmodeTest, PartIsFoundAtTheEndOfTheDriverExtraArea) {
  struct Case {
    const char* name;
    WORD extra;
    bool damaged;
    bool found;
  };
  const Case cases[] = {
      {"exactly the part", 328, false, true},  {"more before it", 400, false, true},
      {"one byte short", 327, false, false},   {"0xFFFF", 0xFFFF, false, false},
      {"wrong signature", 328, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For 0xFFFF the block really has only 328 extra bytes, so the finder has to refuse the
    // claimed size itself and must not follow it past the block.
    const size_t extra = c.extra == 0xFFFF ? 328 : c.extra;
    std::vector<BYTE> block(sizeof(DEVMODEW) + extra + 8, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(block.data());
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = c.extra;
    OemPrivateDevmode part = Defaults();
    if (c.damaged) {
      // Turns "KWBZ" into "KWBX" while size and position stay right, so only the signature can
      // cause the refusal.
      part.signature[3] = 'X';
    }
    // The part is aligned to the end of the extra area: with 400 bytes it starts 72 bytes in. With
    // 327 it would start one byte before the area, which is why that case must not be found.
    std::memcpy(block.data() + sizeof(DEVMODEW) + extra - 328, &part, sizeof(part));
    OemPrivateDevmode* found = FindPrivateDevmode(dm);
    EXPECT_EQ(found != nullptr, c.found);
    if (c.found) {
      EXPECT_EQ(reinterpret_cast<BYTE*>(found), block.data() + sizeof(DEVMODEW) + extra - 328);
    }
  }
  EXPECT_EQ(FindPrivateDevmode(nullptr), nullptr);
}

TEST_F(DevmodeTest, FieldsReadAndWriteByKeyword) {
  OemPrivateDevmode part = Defaults();
  // With both bits set, reading reports "Secure": it wins over the proof bit.
  part.flags |= kFlagSecureJob | kFlagProofJob;
  EXPECT_EQ(Keyword(part, "$JobType"), "Secure");
  ASSERT_TRUE(SetDevmodeField(&part, "$JobType", DMTYPE_KEYWORD, "Delay"));
  // Choosing a job type clears the bits of the other types, so exactly one of the three remains.
  EXPECT_EQ(part.flags & (kFlagSecureJob | kFlagProofJob | kFlagDelayedJob), kFlagDelayedJob);

  ASSERT_TRUE(SetDevmodeField(&part, "$ImageRotation", DMTYPE_KEYWORD, "PortOnly"));
  EXPECT_TRUE(part.flags & kFlagImageRotation);
  EXPECT_EQ(part.imageRotation, 1);
  ASSERT_TRUE(SetDevmodeField(&part, "$ImageRotation", DMTYPE_KEYWORD, "None"));
  EXPECT_FALSE(part.flags & kFlagImageRotation);
  // "None" clears only the flag and keeps the stored rotation, so the flag decides what is read
  // back and the number alone must not be trusted.
  EXPECT_EQ(part.imageRotation, 1);
  EXPECT_EQ(Keyword(part, "$ImageRotation"), "None");

  DWORD bit = 0;
  int type = 0;
  ASSERT_TRUE(GetDevmodeField(&part, "$DisableFrameNup", &type, &bit, sizeof(bit)));
  EXPECT_EQ(type, DMTYPE_BIT);
  // A bit field is read as its mask in place, 0x200, and not as 1.
  EXPECT_EQ(bit, 0x200u);
  const DWORD off = 0;
  ASSERT_TRUE(SetDevmodeField(&part, "$DisableFrameNup", DMTYPE_BIT, &off));
  EXPECT_FALSE(part.flags & kFlagDisableFrameNup);

  const signed char density = -3;
  ASSERT_TRUE(SetDevmodeField(&part, "$ColorDensity_CyanHigh", DMTYPE_SBYTE, &density));
  // The value must keep its sign, and this keyword must reach element 5 of the array.
  EXPECT_EQ(part.colorDensity[5], -3);

  // The name field must be smaller than the buffer; a text as long as the
  // field keeps its terminator.
  WCHAR name[32] = {};
  EXPECT_FALSE(GetDevmodeField(&part, "$DocumentName", &type, name, 50));
  std::u16string long_name(25, u'n');
  std::vector<WCHAR> value(long_name.begin(), long_name.end());
  // Padding with zeros ends the 25-character text and gives the setter more than a full field to
  // read.
  value.resize(32, 0);
  ASSERT_TRUE(SetDevmodeField(&part, "$DocumentName", DMTYPE_WSTRING, value.data()));
  // The field takes 50 bytes, so 50 was refused above and 52 is accepted.
  ASSERT_TRUE(GetDevmodeField(&part, "$DocumentName", &type, name, 52));
  // Of the 25 characters 24 remain; the last place goes to the terminator.
  EXPECT_EQ(std::u16string(name), std::u16string(24, u'n'));
}

TEST_F(DevmodeTest, RefusalsLeaveThePartUnchanged) {
  SetDriverKeyDWord(u"DebugLevel", 4);
  Restart();
  OemPrivateDevmode part = Defaults();
  part.specifyDocName = 7;  // beyond its option list
  // Taken after the bad index is planted, so the comparison covers the whole part exactly as the
  // setters found it.
  const OemPrivateDevmode before = part;
  int type = 0;
  char text[64] = {};
  struct Case {
    const char* name;
    const char* keyword;
    const char* value;
  };
  // Keywords and option names are matched with case, so "$jobtype" and "expert" are refused like
  // unknown names.
  const Case cases[] = {
      {"unknown keyword", "$NoSuchField", "x"},
      {"keyword of another case", "$jobtype", "Secure"},
      {"option not in the list", "$BannerSheet", "Sometimes"},
      {"option of another case", "$GraphicsMode", "expert"},
      {"job type", "$JobType", "Urgent"},
      {"rotation", "$ImageRotation", "Upside"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(SetDevmodeField(&part, c.keyword, DMTYPE_KEYWORD, c.value)) << c.name;
  }
  EXPECT_EQ(std::memcmp(&part, &before, sizeof(part)), 0);
  EXPECT_NE(ReadLog().find("Invalid Option Keyword."), std::string::npos);
  // Index 7 has no option name, so the read fails rather than reaching beyond the list.
  EXPECT_FALSE(GetDevmodeField(&part, "$SpecifyDocName", &type, text, sizeof(text)));
  EXPECT_FALSE(GetDevmodeField(&part, "$BannerSheet", &type, text, 17));  // 17 letters need 18
  EXPECT_TRUE(GetDevmodeField(&part, "$BannerSheet", &type, text, 18));
  EXPECT_FALSE(GetDevmodeField(nullptr, "$JobType", &type, text, sizeof(text)));
}

TEST_F(DevmodeTest, MergeKeepsTheTargetsPrinterAndTakesTheFields) {
  struct Case {
    const char* name;
    WORD target_type;
    WORD expected_type;
  };
  // A target without a printer type takes the source's 4242; one that has a type keeps it.
  const Case cases[] = {{"target has a type", 9009, 9009}, {"target has none", 0, 4242}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OemPrivateDevmode source = Defaults();
    source.prnType = 4242;
    source.trayCode = 5;
    source.printerGuid.Data1 = 0xABCD;
    SetDevmodeField(&source, "$JobType", DMTYPE_KEYWORD, "Proof");
    SetDevmodeField(&source, "$GraphicsMode", DMTYPE_KEYWORD, "Expert");
    const DWORD width = 2100;
    SetDevmodeField(&source, "$IntUserPtWidth", DMTYPE_UINT32, &width);
    OemPrivateDevmode target = Defaults();
    target.prnType = c.target_type;
    // Differs from the source's 5, so the check below proves that the tray was copied.
    target.trayCode = 1;
    ASSERT_TRUE(MergePrivateDevmode(&target, &source, 328));
    EXPECT_EQ(target.prnType, c.expected_type);
    EXPECT_EQ(target.trayCode, 5);
    EXPECT_EQ(target.printerGuid.Data1, 0xABCDu);
    EXPECT_EQ(Keyword(target, "$JobType"), "Proof");
    EXPECT_EQ(Keyword(target, "$GraphicsMode"), "Expert");
    EXPECT_EQ(target.intUserPtWidth, 2100u);
  }
  OemPrivateDevmode a = Defaults(), b = Defaults();
  // One byte less than the full part is refused.
  EXPECT_FALSE(MergePrivateDevmode(&a, &b, 327));
  EXPECT_FALSE(MergePrivateDevmode(&a, nullptr, 328));
}

// An older part: header then its own layout (offsets from byte 12).
std::vector<BYTE> OldPart(const char* version, size_t body) {
  std::vector<BYTE> bytes(12 + body, 0);
  // The size field counts the header too: a body of 764 gives 776.
  const DWORD size = static_cast<DWORD>(bytes.size());
  std::memcpy(bytes.data(), &size, 4);
  std::memcpy(bytes.data() + 4, "KWBZ", 4);
  std::memcpy(bytes.data() + 8, version, 4);
  return bytes;
}
// The offsets count from the end of the 12-byte header, and copying bytes avoids any demand on
// alignment.
void Put16(std::vector<BYTE>& b, size_t at, WORD v) { std::memcpy(b.data() + 12 + at, &v, 2); }
void Put32(std::vector<BYTE>& b, size_t at, DWORD v) { std::memcpy(b.data() + 12 + at, &v, 4); }
void PutText(std::vector<BYTE>& b, size_t at, const std::u16string& t) {
  // No terminator is copied; the zero fill of the block ends the text.
  std::memcpy(b.data() + 12 + at, t.data(), t.size() * 2);
}

TEST_F(DevmodeTest, VersionThirtyConvertsWithItsFlagsAndCustomSize) {
  std::vector<BYTE> old = OldPart("0030", 764);
  Put16(old, 0, 9009);
  Put32(old, 132, kFlagSecureJob | kFlagIntUserSize);
  Put16(old, 136, 3);
  Put16(old, 138, 1);
  PutText(old, 140, u"Quarterly report");
  // The name is stored in two places. Joined, its 16 characters take 8 more from this piece, " and
  // not", and the cut at 24 leaves room for the terminator.
  PutText(old, 424, u" and notes for all");
  Put16(old, 450, 0x0A1E);
  PutText(old, 508, u"Postcard");
  Put32(old, 572, 4000);
  Put32(old, 576, 6000);
  OemPrivateDevmode target = Defaults();
  // Set to something other than the default on purpose: conversion must reset what the old part
  // does not carry, so "General" is expected afterwards.
  SetDevmodeField(&target, "$GraphicsMode", DMTYPE_KEYWORD, "Expert");
  ASSERT_TRUE(ConvertPrivateDevmode(&target, old.data(), static_cast<DWORD>(old.size())));
  EXPECT_TRUE(HasPrivateDevmodeHeader(&target));
  EXPECT_EQ(target.prnType, 9009);
  // An exact match: the default flags must not be mixed into those of the old part.
  EXPECT_EQ(target.flags, kFlagSecureJob | kFlagIntUserSize);
  EXPECT_EQ(target.trayCode, 3);
  EXPECT_EQ(Keyword(target, "$SpecifyDocName"), "Input");
  EXPECT_EQ(std::u16string(target.documentName), u"Quarterly report and not");
  EXPECT_EQ(target.startPrintTime, 0x0A1E);
  EXPECT_EQ(std::u16string(target.intUserSizeName), u"Postcard");
  EXPECT_EQ(target.intUserPtWidth, 4000u);
  EXPECT_EQ(target.intUserPtHeight, 6000u);
  EXPECT_EQ(Keyword(target, "$GraphicsMode"), "General");
  static const GUID kZero{};
  EXPECT_EQ(std::memcmp(&target.printerGuid, &kZero, sizeof(GUID)), 0);
}

TEST_F(DevmodeTest, OldestVersionStepsThroughEveryConversion) {
  std::vector<BYTE> old = OldPart("0010", 788);
  Put16(old, 0, 77);
  PutText(old, 2, u"ignored in the end");
  Put16(old, 132, 1);
  Put16(old, 134, 1);
  // The last two bytes of the 788-byte body, so this value also shows that the layout is read to
  // its very end.
  Put16(old, 786, 4);
  OemPrivateDevmode target = Defaults();
  ASSERT_TRUE(ConvertPrivateDevmode(&target, old.data(), static_cast<DWORD>(old.size())));
  EXPECT_EQ(target.prnType, 77);
  // The default bit for disabling frame N-up is gone, so the flags are built from the old part and
  // not added to the defaults.
  EXPECT_EQ(target.flags, kFlagUseDocumentMonitor | kFlagStapleNotification);
  EXPECT_EQ(target.trayCode, 4);
  EXPECT_EQ(target.colorDensity[0], 0);
}

TEST_F(DevmodeTest, ConversionFallsBackToDefaults) {
  SetDriverKeyDWord(u"DebugLevel", 4);
  Restart();
  const OemPrivateDevmode defaults = Defaults();
  struct Case {
    const char* name;
    std::vector<BYTE> source;
    const char* target_version;
    bool logged;
  };
  std::vector<BYTE> wrong_signature = OldPart("0030", 764);
  // Byte 4 is the first letter of the signature.
  wrong_signature[4] = 'X';
  std::vector<BYTE> forty = OldPart("0040", 316);
  // A printer type that would break the comparison with the defaults if any of this part were
  // taken over.
  Put16(forty, 0, 5);
  const Case cases[] = {
      {"wrong signature", wrong_signature, "0140", false},
      {"unknown version", OldPart("0099", 316), "0140", false},
      {"newer than the target wants", forty, "0030", true},
      {"too short to hold a header", std::vector<BYTE>(8, 0), "0140", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OemPrivateDevmode target = Defaults();
    // Must be gone afterwards: a fallback replaces the whole target and does not keep its earlier
    // values.
    target.prnType = 1234;
    // The version already in the target says which one is wanted, so "0030" makes the "0040"
    // source too new. The fallback also restores this field to "0140".
    std::memcpy(target.version, c.target_version, 4);
    // Falling back to defaults still counts as success, so a caller cannot tell it from a real
    // conversion by the result.
    ASSERT_TRUE(ConvertPrivateDevmode(&target, c.source.data(), static_cast<DWORD>(c.source.size())));
    EXPECT_EQ(std::memcmp(&target, &defaults, sizeof(target)), 0);
  }
  // Equal first and last positions mean at most one such line; the next check shows that the
  // message was written.
  EXPECT_EQ(ReadLog().find("QVPS[ERROR]: devmode_convert.cpp("), ReadLog().rfind("QVPS[ERROR]: devmode_convert.cpp("));
  EXPECT_NE(ReadLog().find("Unknown OEM Private DEVMODE signature."), std::string::npos);

  // The same version is copied as it stands; a null argument fails.
  OemPrivateDevmode source = Defaults();
  source.prnType = 42;
  OemPrivateDevmode target = Defaults();
  ASSERT_TRUE(ConvertPrivateDevmode(&target, &source, sizeof(source)));
  EXPECT_EQ(target.prnType, 42);
  EXPECT_FALSE(ConvertPrivateDevmode(nullptr, &source, sizeof(source)));
}

TEST_F(DevmodeTest, DefaultDocumentNameChoiceFollowsSecurePrintSupport) {
  HANDLE printer = InstallPrinter();
  PrinterDataValue values(printer);
  struct Case {
    WORD support;
    const char* choice;
  };
  // The choice does not follow a threshold: 3 gives "Input" although 2 and 5 give "Auto".
  const Case cases[] = {{0, "Input"}, {2, "Auto"}, {5, "Auto"}, {6, "Auto"}, {3, "Input"}};
  for (const Case& c : cases) {
    // The values object was made before the loop, so each new setting has to be visible through an
    // object that already exists.
    SetSupportSecurePrint(printer, c.support);
    // The defaults already say "Auto", so it is the "Input" cases that prove the call writes the
    // field.
    OemPrivateDevmode part = Defaults();
    ASSERT_TRUE(InitSpecifyDocName(&values, &part));
    EXPECT_EQ(Keyword(part, "$SpecifyDocName"), c.choice) << c.support;
  }
  ClosePrinter(printer);
}

}  // namespace
}  // namespace pstest
