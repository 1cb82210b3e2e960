// The core's PPD reader on damaged descriptions (each refused with one
// line naming the PPD line), on defaults its constraints forbid together
// (settled) and read once for all its users; the model's own PPD keeps
// every default it gives.
#include "ps_ppd.h"

#include <gmock/gmock.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace pscore {
namespace {

using ::testing::HasSubstr;

// Runs PPD texts through ParsePpd and files through SharedPpd, then compares the error string or
// the default options that come back. Most inputs are put together in memory: this two-line head,
// then features written out by Feature or by hand, then any constraints. ParsePpd is handed text
// and SharedPpd a path, so only the sharing test writes a file, and its steps build on each other
// in order. The last test takes its expected values from the PPD text itself, through a regular
// expression.
const std::string kHead = "*PPD-Adobe: \"4.3\"\n*Product: \"(Test)\"\n";

// A feature with its default and options (no code).
std::string Feature(const std::string& name, const std::string& fallback,
                    const std::vector<std::string>& options) {
  // The fallback goes in as given and is not checked against the options, so a caller has to list
  // it there too if it is to name a real option.
  std::string text = "*OpenUI *" + name + ": PickOne\n*Default" + name + ": " + fallback + "\n";
  for (const std::string& o : options) text += "*" + name + " " + o + ": \"\"\n";
  return text + "*CloseUI: *" + name + "\n";
}

TEST(PsPpd, DamagedDescriptionsAreRefusedNamingTheLine) {
  // clang-format off
  const struct {
    const char* what;
    // A std::string, since a NUL would end a plain literal; the NUL cases join one in as
    // std::string(1, '\0'). The escape case splits its literal after \x1b because the following e
    // would otherwise be read as another hex digit.
    std::string ppd;
    const char* error;  // empty: read
  } cases[] = {
      {"closed invocations over lines",
       kHead + "*OpenUI *Duplex: PickOne\n*DefaultDuplex: None\n*Duplex None: \"\n<</Duplex false>>\nsetpagedevice\"\n*End\n"
               "*Duplex Long: \"<</Duplex true>> setpagedevice\"\n*CloseUI: *Duplex\n", ""},
      {"a line of code that begins with a star",
       kHead + "*OpenUI *Duplex: PickOne\n*Duplex None: \"\n*x 2 mul\n\"\n*End\n*CloseUI: *Duplex\n", ""},
      {"an invocation without its closing quote",
       kHead + "*OpenUI *Duplex: PickOne\n*DefaultDuplex: None\n*Duplex None: \"<</Duplex false>>\n*End\n"
               "*Duplex Long: \"<</Duplex true>> setpagedevice\"\n*CloseUI: *Duplex\n",
       "line 5: the quoted value of *Duplex None is not closed"},
      {"the last quote missing",
       kHead + "*OpenUI *Duplex: PickOne\n*Duplex None: \"<</Duplex false>>\n", "line 4: a quoted value is not closed"},
      {"a NUL byte in an option keyword",
       kHead + "*OpenUI *Duplex: PickOne\n*Duplex No" + std::string(1, '\0') + "ne: \"x\"\n*CloseUI: *Duplex\n",
       "line 4: a control byte in the name of *Duplex"},
      {"a NUL byte in a translation",
       kHead + "*OpenUI *Duplex: PickOne\n*Duplex None/O" + std::string(1, '\0') + "ff: \"x\"\n*CloseUI: *Duplex\n",
       "line 4: a control byte in the name of *Duplex"},
      {"an escape in a main keyword",
       kHead + "*Mod\x1b" "el: \"x\"\n", "line 3: a control byte in the name of *Mod?el"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const std::optional<Ppd> ppd = ParsePpd(c.ppd, &error);
    EXPECT_EQ(error, c.error);
    // A description is returned exactly when no error is expected, so a refusal can't come with a
    // half-read result.
    EXPECT_EQ(ppd.has_value(), std::string(c.error).empty());
  }
}

// The feature named second in a constraint is the one that moves. In the chained case Transparency
// pushes Duplex to None, and None in turn forbids Corner, so Staple ends at None too. Where None
// is itself forbidden, Staple goes on to Edge; where every option is forbidden, the default stays
// as written.
TEST(PsPpd, DefaultsTheConstraintsForbidTogetherAreSettled) {
  const std::string features = Feature("Duplex", "DuplexNoTumble", {"None", "DuplexNoTumble"}) +
                               Feature("MediaType", "Transparency", {"Plain", "Transparency"}) +
                               Feature("Staple", "Corner", {"Corner", "None", "Edge"});
  // clang-format off
  const struct {
    const char* what;
    std::string constraints;
    std::vector<std::string> defaults;  // Duplex, MediaType, Staple
  } cases[] = {
      {"no conflict", "", {"DuplexNoTumble", "Transparency", "Corner"}},
      {"the forbidden side yields", "*UIConstraints: *MediaType Transparency *Duplex DuplexNoTumble\n",
       {"None", "Transparency", "Corner"}},
      {"any option but the off ones forbids", "*UIConstraints: *Duplex *Staple Corner\n",
       {"DuplexNoTumble", "Transparency", "None"}},
      {"a change that forbids the next",
       "*UIConstraints: *MediaType Transparency *Duplex DuplexNoTumble\n*UIConstraints: *Duplex None *Staple Corner\n",
       {"None", "Transparency", "None"}},
      {"the first option nothing forbids",
       "*UIConstraints: *Duplex DuplexNoTumble *Staple Corner\n*UIConstraints: *MediaType Transparency *Staple None\n",
       {"DuplexNoTumble", "Transparency", "Edge"}},
      {"all but the off option forbidden", "*UIConstraints: *MediaType Transparency *Duplex\n",
       {"None", "Transparency", "Corner"}},
      {"no option resolves it",
       "*UIConstraints: *MediaType Transparency *Duplex DuplexNoTumble\n*UIConstraints: *MediaType Transparency *Duplex None\n",
       {"DuplexNoTumble", "Transparency", "Corner"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const std::optional<Ppd> ppd = ParsePpd(kHead + features + c.constraints, &error);
    ASSERT_TRUE(ppd) << error;
    std::vector<std::string> defaults;
    // Same order as the expected lists in the table, which are compared by position.
    for (const char* f : {"Duplex", "MediaType", "Staple"})
      defaults.push_back(ppd->Find(f)->default_option);
    EXPECT_EQ(defaults, c.defaults);
  }
}

// A PPD is read once while its file stays as it is, and read again once
// it changed; one that cannot be read is not kept.
TEST(PsPpd, ASharedPpdIsReadAgainWhenItsFileChanges) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("pscore-shared-" + std::to_string(getpid()) + ".ppd");
  // The stream is a temporary that closes at the end of the statement, so the whole text is in the
  // file before the next SharedPpd call.
  const auto write = [&](const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  };
  write(kHead + Feature("Duplex", "None", {"None", "DuplexNoTumble"}));
  std::string error;
  const std::shared_ptr<const Ppd> first = SharedPpd(file.string(), &error);
  ASSERT_NE(first, nullptr) << error;
  // Compares pointers, not contents: a second parse of the same text would fail here.
  EXPECT_EQ(SharedPpd(file.string(), &error), first);
  // The new text differs in length as well as in its default.
  write(kHead + Feature("Duplex", "DuplexNoTumble", {"None", "DuplexNoTumble", "DuplexTumble"}));
  const std::shared_ptr<const Ppd> second = SharedPpd(file.string(), &error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_NE(second, first);
  EXPECT_EQ(second->Find("Duplex")->default_option, "DuplexNoTumble");
  EXPECT_EQ(first->Find("Duplex")->default_option, "None") << "a reader keeps what it read";
  write("not a PPD");
  // The good description read before must not be handed out for a file that no longer parses.
  EXPECT_EQ(SharedPpd(file.string(), &error), nullptr);
  EXPECT_EQ(error, "not a PPD: it does not begin with *PPD-Adobe");
  std::filesystem::remove(file);
  EXPECT_EQ(SharedPpd(file.string(), &error), nullptr);
}

TEST(PsPpd, TheModelsPpdKeepsItsDefaults) {
  std::ifstream in(std::string(VORN_MODULE_DIR) + "/M640XE.PPD", std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  std::string error;
  const std::optional<Ppd> ppd = ParsePpd(text, &error);
  ASSERT_TRUE(ppd) << error;
  // Group 1 is the feature keyword and group 2 the value up to the next white space:
  // "*DefaultDuplex: None" gives Duplex and None.
  const std::regex line(R"(\*Default([A-Za-z0-9]+): *([^\s]+))");
  int checked = 0;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), line); m != std::sregex_iterator();
       ++m) {
    const PpdFeature* f = ppd->Find((*m)[1].str());
    // A default whose keyword is no feature, or whose value is not among the feature's options,
    // has nothing to be compared with.
    if (f == nullptr || f->Find((*m)[2].str()) == nullptr) continue;
    EXPECT_EQ(f->default_option, (*m)[2].str()) << f->keyword;
    ++checked;
  }
  // Without this count the test would pass even if the loop had skipped every line.
  EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace pscore
