// The administrator policy file: sections, the line grammar, aliases, the
// secure-print shorthand and the entries they make.
#include "policy.h"

#include "ps_fixture.h"

#include <cstring>

namespace pstest {
namespace {

class PolicyTest : public PsCoreTest {
 protected:
  void SetUp() override {
    PsCoreTest::SetUp();
    printer_ = InstallPrinter();  // driver "Vorn Color Laser M640xe PS"
  }
  void TearDown() override {
    ClosePrinter(printer_);
    PsCoreTest::TearDown();
  }
  // Replaces the whole file, so nothing of an earlier policy is left. The tests build a new
  // ConfigPolicy after this call to see the new text.
  void WritePolicy(const std::string& text) { WriteFileText(dir() + u"psfuncs.cfg", text); }
  HANDLE printer_ = nullptr;
};

struct Expect {
  const char* feature;
  const char* value;
  int enforced;
  int display;
};

// Compares the count as well as the named entries, so an entry beyond the expected ones fails too.
// A missing entry ends this helper through ASSERT_NE before its pointer is read, while the calling
// test goes on with its next case.
void CheckEntries(const ConfigPolicy& policy, std::initializer_list<Expect> expected) {
  EXPECT_EQ(policy.GetFeatureList().count(), static_cast<int>(expected.size()));
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.feature);
    const ConfigPolicyEntry* entry = policy.FindEntry(e.feature);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->value, e.value);
    EXPECT_EQ(entry->enforced, e.enforced);
    EXPECT_EQ(entry->display, e.display);
  }
}

TEST_F(PolicyTest, LinesBecomeCanonicalEntries) {
  struct Case {
    const char* name;
    std::string lines;
    std::initializer_list<Expect> entries;
  };
  // A bare name=value line gives an enforced entry with the dim display, as C=3 does; a .default
  // or .display line sets one part and leaves enforced at 0. SECURE_PRINT=on yields three entries:
  // on counts as 1 and triggers the shorthand, whereas OFF becomes the value 0 and stays a plain
  // entry. In the malformed group, A and B still get empty entries although their attributes are
  // not accepted.
  const Case cases[] = {
      {"no attribute means enforced, aliases mapped", "JobType=secure_print",
       {{"$JobType", "Secure", 1, POLICY_DISPLAY_DIM}}},
      {"secure-print shorthand", "SECURE_PRINT=on",
       {{"QVHardDisk", "True", 0, POLICY_DISPLAY_NONE},
        {"JobType", "", 0, POLICY_DISPLAY_DIM},
        {"$JobType", "Secure", 1, POLICY_DISPLAY_DIM}}},
      {"shorthand only for the value 1", "secure_print=OFF",
       {{"secure_print", "0", 1, POLICY_DISPLAY_DIM}}},
      {"display keeps the alias's own name", "Option_HardDisk.display=hide",
       {{"Option_HardDisk", "", 0, POLICY_DISPLAY_HIDE}}},
      {"later lines add to earlier ones", "$JobType.default=Proof\n$JobType.display=show",
       {{"$JobType", "Proof", 0, POLICY_DISPLAY_SHOW}}},
      {"value aliases ignore case", "QVColor.display=DIMOUT",
       {{"QVColor", "", 0, POLICY_DISPLAY_DIM}}},
      {"other features keep their case and values", "QVStaple.Default=Left\nqvstaple.default=on",
       {{"QVStaple", "Left", 0, POLICY_DISPLAY_NONE}, {"qvstaple", "on", 0, POLICY_DISPLAY_NONE}}},
      {"malformed lines are skipped",
       "NoEquals\nFeature=1.5\nA.enforced.x=1\n" + std::string(64, 'F') + "=1\nB.unknown=2\nC=3",
       {{"A", "", 0, POLICY_DISPLAY_NONE},
        {"B", "", 0, POLICY_DISPLAY_NONE},
        {"C", "3", 1, POLICY_DISPLAY_DIM}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePolicy("[DEFAULT]\n" + c.lines + "\n");
    ConfigPolicy policy(printer_);
    CheckEntries(policy, c.entries);
  }
}

TEST_F(PolicyTest, DriverSectionBeforeDefault) {
  char section[128] = {};
  // The section name is the driver name set by InstallPrinter with its spaces turned into
  // underscores.
  ASSERT_TRUE(GetDriverSectionName(printer_, section, sizeof(section)));
  EXPECT_STREQ(section, "Vorn_Color_Laser_M640xe_PS");

  WritePolicy("[DEFAULT]\nQVA=default\n[Vorn_Color_Laser_M640xe_PS]\nQVA=driver\n");
  ConfigPolicy own(printer_);
  CheckEntries(own, {{"QVA", "driver", 1, POLICY_DISPLAY_DIM}});

  WritePolicy("[DEFAULT]\nQVA=default\n[Vorn_Color_Laser_M640xe_PS]\n[Other]\nQVA=other\n");
  // The driver's own section is present but empty here, which counts like a missing one: the value
  // comes from DEFAULT, and the unrelated Other section is not used.
  ConfigPolicy fallback(printer_);
  CheckEntries(fallback, {{"QVA", "default", 1, POLICY_DISPLAY_DIM}});
}

TEST_F(PolicyTest, NoFileOrNoSectionLeavesThePolicyEmpty) {
  // Built before this test writes a file, so the lookup runs against a policy that has no source
  // and must answer null.
  ConfigPolicy none(printer_);
  EXPECT_EQ(none.FindEntry("$JobType"), nullptr);
  WritePolicy("[Something]\nQVA=1\n");
  ConfigPolicy other(printer_);
  EXPECT_EQ(other.FindEntry("QVA"), nullptr);
  WritePolicy("[DEFAULT]\n" + std::string(3000, 'x') + "=1\n");  // longer than a keyword list
  ConfigPolicy huge(printer_);
  EXPECT_EQ(huge.GetFeatureList().count(), 0);
}

}  // namespace
}  // namespace pstest
