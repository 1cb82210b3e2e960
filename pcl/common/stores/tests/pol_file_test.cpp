// Reading the customisation file: one small INI per case, checked through
// the questions the settings model asks.
#include "stores/pol.h"

#include "ddmid.h"
#include "platform_test.h"

#include <gtest/gtest.h>

#include <limits>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// Feeds small INI files to the policy parser and checks the answers drawn from them. A case runs
// from WriteIni through Parse to pol_GetItemState, pol_FindEntry and pol_MapValue, so the file has
// to be written before it is parsed. The policy that comes back belongs to the test, which hands
// it to pol_FreePolicy. Further tests cover entry order, a very long section, absent input, the
// model's sample file, and the value and section-name helpers, which need no file.
constexpr LONG kLargest = std::numeric_limits<LONG>::max();
// Must name the file that WriteIni creates as c/drv/m640xe.cfg under the test root, so change both
// together.
constexpr const WCHAR* kPolicyPath = u"C:\\drv\\m640xe.cfg";
// Blanks, a slash and a hyphen: the section is "Vorn_M640_xe_PS".
constexpr const WCHAR* kPsModel = u"Vorn M640-xe/PS";

// The answers test asks about each of these in each case, so an entry that a case does not list is
// caught too. A setting missing here would go unchecked.
constexpr WORD kAllSettings[] = {5153, 270,  1295, 334,  16,   332, 320,
                                 341,  1335, 292,  5163, 5164, 5165};

// What one setting must answer. The flags are compared as a whole, so a surplus flag fails; an
// empty optional means that pol_MapValue must return false in that mode.
struct PolicyRow {
  WORD ddmid;
  WORD flags;
  std::optional<LONG> asDefault;   // mapped value in mode 0
  std::optional<LONG> asEnforced;  // mapped value in mode 1
};

struct Case {
  const char* name;
  const char* ini;
  std::vector<PolicyRow> entries;  // every other setting has no entry
};

class PolicyFileTest : public vorn::testing::PlatformTest {
 protected:
  void WriteIni(const std::string& text) {
    std::filesystem::create_directories(Root() / "c" / "drv");
    // Opening the stream truncates the file, so each case replaces the one before. The temporary
    // stream closes at the end of the statement, which puts the text on disk before the caller
    // goes on to parse.
    std::ofstream(Root() / "c" / "drv" / "m640xe.cfg", std::ios::binary) << text;
  }

  static CustomPolicy* Parse(const WCHAR* model = kPsModel) {
    return pol_ParsePolicyFile(model, kPolicyPath, pol_ItemTable(), pol_WordTable(),
                               pol_PlainKeyTable());
  }
};

// Values take two steps, from text to number and from number to setting value: duplex 0, 1 and 2
// map to 1, 2 and 3, and 3 maps to nothing. An empty duplex value reads as 0 and so still enforces
// 1. The number 4294967297 is 2^32 + 1; cut to 32 bits it would be 1, but it is held at the
// largest LONG, which has no mapping.
TEST_F(PolicyFileTest, AnswersPerFile) {
  // clang-format off
  const Case cases[] = {
      {"enforced beats default",
       "[Vorn_M640_xe_PS]\nduplex.default=0\nduplex.enforced=1\n",
       {{16, POL_FLAG_ENFORCED, 2, 2}}},
      {"a default alone is no enforcement",
       "[Vorn_M640_xe_PS]\nduplex.default=1\n",
       {{16, POL_FLAG_DEFAULT, 2, std::nullopt}}},
      {"plain key beats the item of its setting",
       "[Vorn_M640_xe_PS]\nColorMode.enforced=color\nMONOCOLOR_PRINT=1\n",
       {{270, POL_FLAG_ENFORCED | POL_FLAG_DIMOUT, 1, 1}, {1295, POL_FLAG_ENFORCED, 0, 0}}},
      {"plain key of value 0 sets nothing",
       "[Vorn_M640_xe_PS]\nColorMode.enforced=color\nMONOCOLOR_PRINT=0\n",
       {{270, POL_FLAG_ENFORCED, 2, 2}}},
      {"plain key of value 2 sets nothing",
       "[Vorn_M640_xe_PS]\nSECURE_PRINT=2\n",
       {}},
      {"USE_SPECIAL1 enforces and shows",
       "[Vorn_M640_xe_PS]\nUSE_SPECIAL1=on\nSpecial1.enforced=off\n",
       {{5153, POL_FLAG_ENFORCED | POL_FLAG_SHOW, 1, 1}}},
      {"SECURE_PRINT over the job type item",
       "[Vorn_M640_xe_PS]\nJobType.enforced=sample_print\nsecure_print=true\n",
       {{334, POL_FLAG_ENFORCED | POL_FLAG_DIMOUT, 1, 1}}},
      {"value words in any case",
       "[Vorn_M640_xe_PS]\nSpecial1.enforced=ON\nfonttype.default=False\nJobType.default=Delay_Print\n"
       "ColorMode.default=Auto_Color\n",
       {{5153, POL_FLAG_ENFORCED, 1, 1},
        {1335, POL_FLAG_DEFAULT, 0, std::nullopt},
        {334, POL_FLAG_DEFAULT, 4, std::nullopt},
        {270, POL_FLAG_DEFAULT, 0, std::nullopt}}},
      {"value maps",
       "[Vorn_M640_xe_PS]\nstaple.enforced=9\nfont_subst.default=0\nbanner.enforced=2\n"
       "popup_admin.enforced=1\n",
       {{320, POL_FLAG_ENFORCED, 10, 10},
        {292, POL_FLAG_DEFAULT, 2, std::nullopt},
        {332, POL_FLAG_ENFORCED, 2, 2},
        {5164, POL_FLAG_ENFORCED, 1, 1}}},
      {"staple 10 maps to 9",
       "[Vorn_M640_xe_PS]\nstaple.enforced=10\n",
       {{320, POL_FLAG_ENFORCED, 9, 9}}},
      {"unmapped values are not applied",
       "[Vorn_M640_xe_PS]\nduplex.enforced=3\npunch.default=6\nfonttype.enforced=color\n",
       {{16, POL_FLAG_ENFORCED, std::nullopt, std::nullopt},
        {341, POL_FLAG_DEFAULT, std::nullopt, std::nullopt},
        {1335, POL_FLAG_ENFORCED, std::nullopt, std::nullopt}}},
      {"leading digits, letters and empty values",
       "[Vorn_M640_xe_PS]\npunch.enforced=3holes\nbanner.enforced=x2\nduplex.enforced=\n",
       {{341, POL_FLAG_ENFORCED, 3, 3}, {332, POL_FLAG_ENFORCED, 0, 0}, {16, POL_FLAG_ENFORCED, 1, 1}}},
      {"digits too many for a number do not wrap around",
       "[Vorn_M640_xe_PS]\npunch.enforced=4294967297\nbanner.default=4294967296\n",
       {{341, POL_FLAG_ENFORCED, std::nullopt, std::nullopt},
        {332, POL_FLAG_DEFAULT, std::nullopt, std::nullopt}}},
      {"a value of NODATA counts as missing",
       "[Vorn_M640_xe_PS]\nduplex.enforced=NODATA\nduplex.default=2\n",
       {{16, POL_FLAG_DEFAULT, 3, std::nullopt}}},
      {"section and key names in any case",
       "[VORN_m640_XE_ps]\nDUPLEX.Enforced=1\n",
       {{16, POL_FLAG_ENFORCED, 2, 2}}},
      {"missing section falls back to default",
       "[Other]\nduplex.enforced=0\n[default]\nduplex.enforced=2\n",
       {{16, POL_FLAG_ENFORCED, 3, 3}}},
      {"the model name as it stands is not the section",
       "[Vorn M640-xe/PS]\nduplex.enforced=0\n[default]\nbanner.default=1\n",
       {{332, POL_FLAG_DEFAULT, 1, std::nullopt}}},
      {"a model section without keys falls back to default",
       "[Vorn_M640_xe_PS]\n; nothing here\n[default]\nbanner.default=1\n",
       {{332, POL_FLAG_DEFAULT, 1, std::nullopt}}},
      {"a model section with keys hides default",
       "[default]\nbanner.default=1\n[Vorn_M640_xe_PS]\nstaple.default=2\n",
       {{320, POL_FLAG_DEFAULT, 2, std::nullopt}}},
      {"display states alone change no value",
       "[Vorn_M640_xe_PS]\nJobType.display=dimout\npopup_user.display=HIDE\npopup_admin.display=Show\n"
       "AccountMode.display=grey\n",
       {{334, POL_FLAG_DIMOUT, std::nullopt, std::nullopt},
        {5165, POL_FLAG_HIDE, std::nullopt, std::nullopt},
        {5164, POL_FLAG_SHOW, std::nullopt, std::nullopt}}},
      {"display with a value",
       "[Vorn_M640_xe_PS]\nAccountMode.enforced=1\nAccountMode.display=hide\n",
       {{5163, POL_FLAG_ENFORCED | POL_FLAG_HIDE, 1, 1}}},
      {"keys of unknown items are never read",
       "[Vorn_M640_xe_PS]\nfoo.enforced=1\nduplex=1\nMONOCOLOR=1\n",
       {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.ini);
    CustomPolicy* policy = Parse();
    ASSERT_NE(policy, nullptr);
    for (WORD ddmid : kAllSettings) {
      SCOPED_TRACE(ddmid);
      const PolicyRow* expected = nullptr;
      for (const PolicyRow& e : c.entries) {
        if (e.ddmid == ddmid) expected = &e;
      }
      // Starts from a value no answer has, so the zero expected below for an unlisted setting must
      // have been written by the call.
      WORD flags = 0xFFFF;
      BOOL found = pol_GetItemState(ddmid, policy, &flags);
      if (expected == nullptr) {
        EXPECT_FALSE(found);
        EXPECT_EQ(flags, 0);
        continue;
      }
      ASSERT_TRUE(found);
      EXPECT_EQ(flags, expected->flags);
      LONG policyValue = 0;
      // This is the number before mapping: duplex.enforced=1 is kept as 1, and pol_MapValue below
      // turns it into 2.
      ASSERT_TRUE(pol_FindEntry(policy, ddmid, &policyValue, &flags));
      // No case expects -1, so a call that returns true without storing a value fails the
      // comparison.
      LONG mapped = -1;
      // Default mode takes enforced entries as well as defaults, so an enforced value that can be
      // mapped stands in both columns.
      EXPECT_EQ(pol_MapValue(POL_MODE_DEFAULT, ddmid, flags, policyValue, &mapped),
                expected->asDefault.has_value());
      if (expected->asDefault) {
        EXPECT_EQ(mapped, *expected->asDefault);
      }
      // Both modes often expect the same number; without this reset the result of the first call
      // could hide a second one that stores nothing.
      mapped = -1;
      // Enforced mode leaves defaults out: duplex.default=1 maps to 2 in default mode and to
      // nothing here.
      EXPECT_EQ(pol_MapValue(POL_MODE_ENFORCED, ddmid, flags, policyValue, &mapped),
                expected->asEnforced.has_value());
      if (expected->asEnforced) {
        EXPECT_EQ(mapped, *expected->asEnforced);
      }
    }
    pol_FreePolicy(policy);
  }
}

// The file names Special1, duplex and popup_user in that order, and the items come back as 5165,
// 16 and 5153. The two plain keys are reversed likewise, in an array of their own.
TEST_F(PolicyFileTest, EntriesComeInReverseTableOrder) {
  WriteIni(
      "[Vorn_M640_xe_PS]\nSpecial1.default=1\nduplex.enforced=1\npopup_user.display=hide\n"
      "USE_SPECIAL1=0\nSECURE_PRINT=1\n");
  CustomPolicy* policy = Parse();
  ASSERT_NE(policy, nullptr);
  ASSERT_EQ(policy->itemCount, 3);
  EXPECT_EQ(policy->items[0].ddmid, 5165);
  EXPECT_EQ(policy->items[1].ddmid, 16);
  EXPECT_EQ(policy->items[1].value, 1);
  EXPECT_EQ(policy->items[2].ddmid, 5153);
  ASSERT_EQ(policy->plainKeyCount, 2);
  EXPECT_EQ(policy->plainKeys[0].code, POL_KEY_SECURE_PRINT);
  EXPECT_EQ(policy->plainKeys[1].code, POL_KEY_USE_SPECIAL1);
  // A plain key of value 0 is stored all the same; it is pol_GetItemState that later lets it count
  // for nothing.
  EXPECT_EQ(policy->plainKeys[1].value, 0);
  pol_FreePolicy(policy);
}

// However long the section, every key is read: an administrator's enforced
// settings must not vanish behind a pile of other keys.
TEST_F(PolicyFileTest, LongSectionKeepsEveryKey) {
  std::string ini = "[Vorn_M640_xe_PS]\n";
  // Each filler line has 210 to 213 characters, which brings the section to about 425,000.
  for (int i = 0; i < 2000; ++i) {
    ini += "comment" + std::to_string(i) + "=" + std::string(200, 'x') + "\n";
  }
  // The keys that matter stand last, where a section cut short at any length would lose them.
  ini += "popup_user.enforced=1\nSECURE_PRINT=1\n";
  WriteIni(ini);
  CustomPolicy* policy = Parse();
  ASSERT_NE(policy, nullptr);
  WORD flags = 0;
  EXPECT_TRUE(pol_GetItemState(DDMID_ACCOUNT_OWNER_PROMPT, policy, &flags));
  EXPECT_EQ(flags, POL_FLAG_ENFORCED);
  EXPECT_TRUE(pol_GetItemState(DDMID_JOB_TYPE, policy, &flags));
  EXPECT_EQ(flags, POL_FLAG_ENFORCED | POL_FLAG_DIMOUT);
  pol_FreePolicy(policy);
}

TEST_F(PolicyFileTest, MissingFileOrArguments) {
  // An absent file is no failure: the policy exists and is empty. Null is the answer to a null
  // model or path instead.
  CustomPolicy* policy = Parse();  // no file written
  ASSERT_NE(policy, nullptr);
  EXPECT_EQ(policy->itemCount, 0);
  EXPECT_EQ(policy->plainKeyCount, 0);
  pol_FreePolicy(policy);

  EXPECT_EQ(pol_ParsePolicyFile(nullptr, kPolicyPath, pol_ItemTable(), pol_WordTable(),
                                pol_PlainKeyTable()),
            nullptr);
  EXPECT_EQ(
      pol_ParsePolicyFile(kPsModel, nullptr, pol_ItemTable(), pol_WordTable(), pol_PlainKeyTable()),
      nullptr);

  WORD flags = 0xFFFF;
  EXPECT_FALSE(pol_GetItemState(DDMID_DUPLEX, nullptr, &flags));
  EXPECT_EQ(flags, 0);
  LONG value = 0;
  EXPECT_FALSE(pol_FindEntry(nullptr, DDMID_DUPLEX, &value, &flags));
  pol_FreePolicy(nullptr);
}

// The model's sample file shows every key an administrator may use, and
// changes nothing as shipped.
TEST_F(PolicyFileTest, SampleFileDocumentsEveryKey) {
  std::ifstream in(std::string(VORN_SOURCE_DIR) + "/models/m640xe/M640XE.cfg", std::ios::binary);
  ASSERT_TRUE(in);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto narrow = [](const WCHAR* text) { return std::string(text, text + wcslen(text)); };
  for (const PolicyItemDef& item : pol_ItemTable()) {
    for (const char* suffix : {".enforced", ".default", ".display"}) {
      const std::string key = narrow(item.name) + suffix;
      // Looks for the key behind a semicolon and spelled as in the table, since find respects case
      // even though the parser does not.
      EXPECT_NE(sample.find(";" + key + "="), std::string::npos) << key;
    }
  }
  for (const PolicyPlainKeyDef& key : pol_PlainKeyTable()) {
    EXPECT_NE(sample.find(narrow(key.name)), std::string::npos) << narrow(key.name);
  }
  for (const PolicyWord& word : pol_WordTable()) {
    EXPECT_NE(sample.find(narrow(word.text)), std::string::npos) << narrow(word.text);
  }
  WriteIni(sample);
  // The section asked for is Vorn_Color_Laser_M640xe. A known key left active there would raise
  // one of the counts.
  CustomPolicy* policy = Parse(u"Vorn Color Laser M640xe");
  ASSERT_NE(policy, nullptr);
  EXPECT_EQ(policy->itemCount, 0);
  EXPECT_EQ(policy->plainKeyCount, 0);
  pol_FreePolicy(policy);
}

// A text that is a known word as a whole, in any case, gives the word's number; otherwise its
// leading digits count. So 12abc is 12, while on1, abc12, -3 and a 7 behind a blank give 0. Larger
// numbers stop at the largest LONG: 2147483648 gives 2147483647.
TEST(PolicyValue, WordsDigitsAndClamping) {
  const struct {
    const WCHAR* text;
    LONG value;
    // clang-format off
  } cases[] = {
      {u"on", 1},           {u"OFF", 0},          {u"True", 1},         {u"false", 0},
      {u"gray", 1},         {u"color", 2},        {u"dimout", 1},       {u"show", 2},
      {u"box_print", 3},    {u"12abc", 12},       {u"abc12", 0},        {u"", 0},
      {u"-3", 0},           {u" 7", 0},           {u"007", 7},          {u"2147483647", kLargest},
      {u"2147483648", kLargest}, {u"99999999999999999999999999999", kLargest},
      {u"colour", 0},       {u"on1", 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(pol_ParseValue(c.text, pol_WordTable()), c.value)
        << std::string(c.text, c.text + wcslen(c.text));
  }
  EXPECT_EQ(pol_ParseValue(nullptr, pol_WordTable()), 0);
}

TEST(PolicySection, BlanksSlashesAndHyphensBecomeUnderscores) {
  WCHAR section[16];
  ASSERT_TRUE(pol_MakeSectionName(u"A b/c-d", section, 16));
  EXPECT_EQ(std::u16string(section), u"A_b_c_d");
  // The size counts the terminator, so 5 leaves four characters. A shortened name is still a
  // success, but a size of 0 has no room even for the terminator and fails.
  ASSERT_TRUE(pol_MakeSectionName(u"abcdefgh", section, 5));
  EXPECT_EQ(std::u16string(section), u"abcd");
  EXPECT_FALSE(pol_MakeSectionName(u"x", section, 0));
}

}  // namespace
