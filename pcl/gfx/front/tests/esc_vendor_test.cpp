// The vendor escapes: the feature table per PCL XL class, the colour and
// layout overrides, the data block, and blocks that are too short or lie
// about their length.
#include "esc_fixture.h"

#include "ddmid.h"
#include "description/dm.h"
#include "job/job_settings.h"

#include <platform/win/gdi.h>

#include <gtest/gtest.h>

namespace {

using esctest::Bytes;
using esctest::BytesOf;
using esctest::EscTest;
using esctest::ValueOf;

// Sends raw input blocks to the escapes and checks the answer, the bytes returned and the fields
// left on the Pdev. Small builds the eight-byte block that Feature and the layout tests send. A
// test opens a Pdev, with the extensions enabled or not, writes the state it needs straight into
// p->extension, then calls Esc. That state lasts from call to call on one Pdev, so the order of
// calls matters within a test.
struct SmallBlock {
  DWORD size;
  WORD subCode;
  WORD value;
};

// The size argument is only what the first field claims: the block is eight bytes long even when
// Small(1, 0, 12) says 12.
Bytes Small(WORD subCode, WORD value = 0, DWORD size = 8) {
  return BytesOf(SmallBlock{size, subCode, value});
}

class Vendor : public EscTest {
 protected:
  Pdev* OpenEnabled(const std::string& calls = "") {
    Pdev* p = Open(calls);
    EnableExtensions();
    return p;
  }
  // Sub-code 3 carries the feature number in the value field. The reply needs all 18 bytes of
  // output; 17 are refused with -4.
  esctest::EscResult Feature(WORD feature) {
    return Esc(DRVESC_VENDOR_EXTENSION, Small(3, feature), 18);
  }
};

TEST_F(Vendor, FeaturesDependOnTheClassOfTheModel) {
  struct Case {
    const char* name;
    DWORD xlClass;
    LONG colorAttribute;
    WORD feature;
    LONG answer;
    WORD escape;
    DWORD flags;
  };
  // JPEG is answered on both classes and differs only in its flags, 0x10 on 2.1 and 0 on 2.0.
  // Colour is refused with -3 unless the class is 2.1 and the attribute is set.
  const Case cases[] = {
      {"extension on 2.0", kXlClass20, 1, 4353, 1, 4209, 0xF},
      {"jpeg on 2.1", kXlClass21, 1, 4354, 1, 4210, 0x10},
      {"jpeg on 2.0", kXlClass20, 1, 4354, 1, 4210, 0},
      {"colour on 2.1", kXlClass21, 1, 4355, 1, 4211, 0x1F},
      {"colour on 2.0", kXlClass20, 1, 4355, -3, 0, 0},
      {"colour without the attribute", kXlClass21, 0, 4355, -3, 0, 0},
      {"layout", kXlClass21, 1, 4356, 1, 4212, 0x31F},
      {"unknown feature", kXlClass21, 1, 4360, -3, 0, 0},
      {"class below 2.0", 0x1000000, 1, 4353, -3, 0, 0},
  };
  for (const Case& c : cases) {
    Pdev* p = OpenEnabled();
    p->extension.xlClass = c.xlClass;
    p->extension.attributeFlag = c.colorAttribute;
    p->extension.extensionSetting = 1;
    auto r = Feature(c.feature);
    EXPECT_EQ(r.answer, c.answer) << c.name;
    // A refused row has no reply to decode, so its escape and flags columns are not compared.
    if (c.answer != 1) continue;
    // The reply is packed: its fields are copied out before they are compared.
    const auto reply = ValueOf<EscFeatureReply>(r.out);
    const WORD escape = reply.escape;
    const DWORD flags = reply.flags;
    EXPECT_EQ(escape, c.escape) << c.name;
    EXPECT_EQ(flags, c.flags) << c.name;
  }
}

TEST_F(Vendor, LayoutFeatureHidesDuplexAndNupBitsWhenItsSettingIsOff) {
  Pdev* p = OpenEnabled();
  p->extension.xlClass = kXlClass21;
  p->extension.extensionSetting = 0;
  auto r = Feature(4356);
  ASSERT_EQ(r.answer, 1);
  const auto reply = ValueOf<EscFeatureReply>(r.out);
  const DWORD flags = reply.flags, value1 = reply.value1;
  // The layout row above expects 0x31F with the setting at 1; with it at 0 the bits 0x0C are gone,
  // which leaves 0x313.
  EXPECT_EQ(flags, 0x313u);
  EXPECT_EQ(value1, 0x8Bu);
}

TEST_F(Vendor, TheExtensionEscapeRefusesWhatItCannotRead) {
  Pdev* p = OpenEnabled();
  struct Case {
    const char* name;
    Bytes in;
    ULONG outSize;
    LONG answer;
  };
  // No output at all answers -1, but an output that is too small answers -4, like a wrong or short
  // input block. An unknown sub-code is -2 here, where the colour and layout escapes answer -3.
  const Case cases[] = {
      {"first field not 8", Small(1, 0, 12), 0, -4},
      {"block shorter than 8", Bytes{8, 0, 0, 0, 1, 0}, 0, -4},
      {"unknown sub-code", Small(9), 0, -2},
      {"feature reply into no output", Small(3, 4353), 0, -1},
      {"feature reply that does not fit", Small(3, 4353), 17, -4},
      {"tag into no output", Small(25989), 0, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Esc(DRVESC_VENDOR_EXTENSION, c.in, c.outSize).answer, c.answer) << c.name;
  EXPECT_EQ(Esc(DRVESC_VENDOR_EXTENSION, nullptr).answer, -1) << "no input";

  auto tag = Esc(DRVESC_VENDOR_EXTENSION, Small(25989), 4);
  EXPECT_EQ(tag.answer, 1);
  EXPECT_EQ(tag.out, (Bytes{'E', 'P', 'V', 'Q'}));

  // Sub-code 2 turns the extensions off, so it comes after the other checks. Escape 4211 is then
  // no longer reported, while 4209 still is.
  ASSERT_EQ(Esc(DRVESC_VENDOR_EXTENSION, Small(2)).answer, 1);
  EXPECT_EQ(p->extension.enabled, 0);
  EXPECT_EQ(Query(4211).answer, 0);
  EXPECT_EQ(Query(4209).answer, 1);
}

TEST_F(Vendor, WithTheExtensionsOffTheOthersAreNotHandled) {
  Pdev* p = Open();
  // Class and attribute are set as colour needs them, so the zero answers below come from the
  // extensions being off.
  p->extension.xlClass = kXlClass21;
  p->extension.attributeFlag = 1;
  EXPECT_EQ(Esc(DRVESC_EXT_COLOR_MODE, BytesOf(WORD{4609})).answer, 0);
  EXPECT_EQ(Esc(DRVESC_EXT_LAYOUT, Small(4868, 2)).answer, 0);
  EXPECT_EQ(Esc(DRVESC_JPEG_PASSTHROUGH, Bytes(64, 0)).answer, 0);
  // The data block is still kept.
  Bytes data = BytesOf(DWORD{4});
  for (BYTE b : {9, 8, 7, 6}) data.push_back(b);
  // The answer is 0 even though the block is stored, so only appBlob and appBlobSize show that it
  // was kept.
  EXPECT_EQ(Esc(DRVESC_EXT_SET_DATA, data).answer, 0);
  ASSERT_EQ(p->appBlobSize, 4u);
  EXPECT_EQ(p->appBlob[0], 9);
  EXPECT_EQ(p->extension.colorClassOn, 0);
}

TEST_F(Vendor, ColourOverrideFollowsItsOrder) {
  struct Step {
    WORD subCode;
    LONG answer;
  };
  struct Case {
    const char* name;
    bool inDocument;
    std::vector<Step> steps;
    LONG colorClassOn;
    LONG colorClass;
  };
  // 4609 turns the override on, and only then do 4611 and 4612 set class 1 or 2; too early, 4611
  // gets -6. 4610 turns it off but leaves the class, hence 0 with 2 in the third row. A class of
  // -1 means none was set.
  const Case cases[] = {
      {"class before the override", false, {{4611, -6}}, 0, -1},
      {"override then monochrome", false, {{4609, 1}, {4611, 1}}, 1, 1},
      {"override then colour then off", false, {{4609, 1}, {4612, 1}, {4610, 1}}, 0, 2},
      {"override inside a document", true, {{4609, -6}}, 0, -1},
      {"unknown sub-codes", false, {{4608, -3}, {4614, -3}}, 0, -1},
  };
  for (const Case& c : cases) {
    Pdev* p = OpenEnabled();
    p->extension.xlClass = kXlClass21;
    p->extension.attributeFlag = 1;
    if (c.inDocument) p->documentFlags |= PDEV_IN_DOCUMENT;
    for (const Step& s : c.steps)
      EXPECT_EQ(Esc(DRVESC_EXT_COLOR_MODE, BytesOf(s.subCode)).answer, s.answer) << c.name;
    EXPECT_EQ(p->extension.colorClassOn, c.colorClassOn) << c.name;
    EXPECT_EQ(p->extension.colorClass, c.colorClass) << c.name;
  }
  EXPECT_EQ(Esc(DRVESC_EXT_COLOR_MODE, Bytes{0x01}).answer, -4) << "one byte holds no sub-code";
}

TEST_F(Vendor, NupOverridesAreSetAndCleared) {
  // One Pdev serves all rows, so their order counts: the refused value 3 must leave the slots as
  // 32 set them. Value 0 puts 0xFFFF, no override, in all five slots.
  Pdev* p = OpenEnabled();
  p->extension.xlClass = kXlClass21;
  struct Case {
    WORD value;
    LONG answer;
    WORD overrides[5];
  };
  // clang-format off
  const Case cases[] = {
      {4, 1, {4, 3, 1, 0xFFFF, 0}},
      {2, 1, {2, 1, 1, 0xFFFF, 0}},
      {1, 1, {1, 0, 1, 0xFFFF, 0}},
      {32, 1, {32, 3, 1, 0xFFFF, 0}},
      {3, -5, {32, 3, 1, 0xFFFF, 0}},
      {0, 1, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Esc(DRVESC_EXT_LAYOUT, Small(4868, c.value)).answer, c.answer) << c.value;
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(p->extension.overrides[i], c.overrides[i]) << c.value << " slot " << i;
  }
  EXPECT_EQ(Esc(DRVESC_EXT_LAYOUT, Small(4868, 2, 6)).answer, -4);
  EXPECT_EQ(Esc(DRVESC_EXT_LAYOUT, Small(4870)).answer, -3);
}

TEST_F(Vendor, DuplexIsAskedAndOverriddenWithinWhatTheDevmodeAllows) {
  Pdev* p = OpenEnabled();
  p->extension.xlClass = kXlClass21;
  auto* settings = &p->settings;
  // The answer to 4865 is 4880 plus the setting, so 2 comes back as 4882.
  dm_SetValueAs(settings, nullptr, DDMID_DUPLEX, VALTYPE_SHORT, 2);
  auto asked = Esc(DRVESC_EXT_LAYOUT, Small(4865), 2);
  EXPECT_EQ(asked.answer, 1);
  EXPECT_EQ(ValueOf<WORD>(asked.out), 4882);
  EXPECT_EQ(Esc(DRVESC_EXT_LAYOUT, Small(4865)).answer, -4) << "no output";

  const DWORD fields =
      static_cast<DWORD>(dm_GetValueAs(settings, nullptr, DDMID_FIELDS, VALTYPE_DWORD));
  dm_SetValueAs(settings, nullptr, DDMID_FIELDS, VALTYPE_DWORD, fields & ~DWORD{DM_DUPLEX});
  // Without DM_DUPLEX in the fields, 4882 is refused but 4881, stored as 1, is still accepted. The
  // saved fields put the bit back afterwards.
  EXPECT_EQ(Esc(DRVESC_EXT_LAYOUT, Small(4866, 4882)).answer, -6);
  EXPECT_EQ(Esc(DRVESC_EXT_LAYOUT, Small(4866, 4881)).answer, 1);
  EXPECT_EQ(p->extension.overrides[5], 1);
  dm_SetValueAs(settings, nullptr, DDMID_FIELDS, VALTYPE_DWORD, fields | DM_DUPLEX);
  EXPECT_EQ(Esc(DRVESC_EXT_LAYOUT, Small(4866, 4883)).answer, 1);
  EXPECT_EQ(p->extension.overrides[5], 3);
  // 4884 clears the override to 0xFFFF instead of storing a 4.
  EXPECT_EQ(Esc(DRVESC_EXT_LAYOUT, Small(4866, 4884)).answer, 1);
  EXPECT_EQ(p->extension.overrides[5], 0xFFFF);
  EXPECT_EQ(Esc(DRVESC_EXT_LAYOUT, Small(4866, 4885)).answer, -5);
}

TEST_F(Vendor, TheDataBlockIsReadWithinItsInput) {
  Pdev* p = OpenEnabled();
  // The claimed length and the number of bytes that follow are set apart, so a row can make them
  // disagree.
  auto data = [](DWORD length, size_t bytes) {
    Bytes b = BytesOf(length);
    b.resize(4 + bytes, 0x42);
    return b;
  };
  struct Case {
    const char* name;
    Bytes in;
    LONG answer;
    DWORD heldSize;
  };
  // A row refused with -4 keeps the six bytes held since the first row, so the order matters. A
  // length of 3 answers -1 and drops them. 65533 is refused although all its bytes are there,
  // because 65532 is the limit.
  const Case cases[] = {
      {"held", data(6, 6), 1, 6},
      {"length beyond the input", data(100, 10), -4, 6},
      {"length beyond the largest", data(65533, 65533), -4, 6},
      {"no room for the length", Bytes{1, 0}, -4, 6},
      {"length of 3 gives the block up", data(3, 3), -1, 0},
      {"longest", data(65532, 65532), 1, 65532},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Esc(DRVESC_EXT_SET_DATA, c.in).answer, c.answer) << c.name;
    EXPECT_EQ(p->appBlobSize, c.heldSize) << c.name;
  }
}

}  // namespace
