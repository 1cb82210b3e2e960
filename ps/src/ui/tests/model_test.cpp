// The feature model over the M640xe's PPD: which items it builds, where
// values go, the rules that follow a change, the constraints and their
// messages, mixed-size stapling, restoring defaults, element states and the
// bindings controls use.
#include "model_fixture.h"

#include <platform/control/sysinfo.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace psui::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Exercises the feature model from building its items to the bindings that controls use, and
// checks results both through the model and where they are stored: the core model, the DEVMODE or
// the printer data. Tests arrange values with SetFeatureOption and SetFeatureNumber, which can
// store combinations the constraints forbid, and then make the change under test with SetOption or
// SetNumber, which apply rules and constraints and may show messages. RefreshStates brings option
// and element states up to date after values were arranged. Tests that run several cases call Load
// where a case must not inherit the previous one's values.
bool Has(const std::vector<std::string>& list, const std::string& k) {
  return std::find(list.begin(), list.end(), k) != list.end();
}
// Gives list.size() for a missing keyword, so a caller has to rule that value out before comparing
// positions.
ptrdiff_t Position(const std::vector<std::string>& list, const std::string& k) {
  return std::find(list.begin(), list.end(), k) - list.begin();
}

// --- Items ---------------------------------------------------------------------------------

TEST_F(ModelTest, ItemsFollowTheCatalogueAndThePrinter) {
  // Takes the keywords in item order, so the same list serves for presence, counts and relative
  // positions.
  const std::vector<std::string> items = ItemKeywords();
  EXPECT_THAT(items, Not(Contains("<unbuilt>")));
  // Installed options and the features the sheet never shows stay out.
  for (const char* k : {"Option1", "Option2", "Option3", "InstalledMemory", "Resolution",
                        "PageRegion"}) {
    EXPECT_FALSE(Has(items, k)) << k;
  }
  // A colour device: the public colour fields and the colour-balance set.
  for (const char* k : {"#Color", "#ICMMethod", "#ICMIntent", "$ColorDensity_YellowHigh",
                        "!ColorBalance", "$GraphicsMode", "!ColorModeBitmap"}) {
    EXPECT_TRUE(Has(items, k)) << k;
  }
  // Capabilities: no banner sheet (0x8000), no mail (0x4000), job types (0x20).
  EXPECT_FALSE(Has(items, "$BannerSheet"));
  EXPECT_FALSE(Has(items, "$MailNotify"));
  EXPECT_FALSE(Has(items, "$StartPrintTime"));
  EXPECT_TRUE(Has(items, "$JobType"));
  // This keyword occurs three times and is therefore counted; a lookup by keyword could not tell
  // the three items apart.
  EXPECT_EQ(std::count(items.begin(), items.end(), "!DefaultButton"), 3);
  // A PPD feature no row names sits after the further-details group's
  // items, before the page features.
  const ptrdiff_t extra = Position(items, "QVOutputOptions");
  // Position returns the list's size for an absent keyword, so this proves the item exists. It has
  // to be an ASSERT, because FindItem's result is dereferenced below.
  ASSERT_LT(extra, static_cast<ptrdiff_t>(items.size()));
  EXPECT_GT(extra, Position(items, "QVMonochromePriority"));
  EXPECT_LT(extra, Position(items, "$JobType"));
  EXPECT_EQ(model_->FindItem("QVOutputOptions")->Level, 2);
}

TEST_F(ModelTest, AMonochromeDeviceShowsNoColourFeatures) {
  // Replaces the PPD alone; the printer handle and its data stay as SetUp left them, so the
  // missing colour items follow from the PPD.
  Load("M640XEM.PPD");
  const std::vector<std::string> items = ItemKeywords();
  // Groups left without members (colour balance, colour management) get no
  // header: every counted item is built.
  EXPECT_THAT(items, Not(Contains("<unbuilt>")));
  for (const char* k : {"#Color", "#ICMMethod", "#ICMIntent", "$ColorDensity_BlackLow",
                        "!ColorBalance", "$ColorBalanceTarget"}) {
    EXPECT_FALSE(Has(items, k)) << k;
  }
  const OPTITEM* mode = model_->FindItem("QVOutputMode");
  ASSERT_NE(mode, nullptr);
  // OPTIF_CALLBACK makes the property sheet call back when the user changes this item, which the
  // driver needs in order to react to the change at once.
  EXPECT_TRUE(mode->Flags & OPTIF_CALLBACK);
}

TEST_F(ModelTest, UserStaplingListsThePpdPositionsThenTheMixedChoices) {
  const KeywordList* list = model_->GetOptionList("$UIStaple");
  ASSERT_NE(list, nullptr);
  const KeywordList* ppd = model_->GetOptionList("QVStaple");
  ASSERT_NE(ppd, nullptr);
  // With n PPD positions the user's list has n + 2 entries: indexes 0 to n - 1 agree in both
  // lists, n is the single mixed staple and n + 1 the double one. Inserting the mixed choices
  // anywhere else would shift the shared indexes.
  ASSERT_EQ(list->count(), ppd->count() + 2);
  for (int i = 0; i < ppd->count(); ++i) EXPECT_STREQ(list->At(i), ppd->At(i));
  EXPECT_STREQ(list->At(ppd->count()), "MixStapleSingle");
  EXPECT_STREQ(list->At(ppd->count() + 1), "MixStapleDouble");
  EXPECT_EQ(model_->GetOptionList("NoSuchFeature"), nullptr);
}

TEST_F(ModelTest, InitialSelectionsComeFromEachValuesHome) {
  LONG value = 0;
  // Copies come from the DEVMODE's public fields, the PostScript level and the colour mode from
  // the core, and the job type from the plug-in's part, all through the same model calls.
  ASSERT_TRUE(model_->GetSelection("#Copies", &value));
  EXPECT_EQ(value, 1);
  ASSERT_TRUE(model_->GetSelection("%OutputPSLevel", &value));
  EXPECT_EQ(value, 3);  // the core's option read as a number
  EXPECT_EQ(Option("QVColorMode"), "Color");
  EXPECT_EQ(Option("$JobType"), "Normal");
  EXPECT_EQ(Option("#Color"), "Color");
}

// --- Values ----------------------------------------------------------------------------------

TEST_F(ModelTest, WritesReachEachHome) {
  // An unprefixed PPD feature lands in the core's model, which is read here directly and not
  // through the model under test.
  ASSERT_TRUE(model_->SetFeatureOption("QVColorMode", "Black"));
  EXPECT_EQ(CoreOption("QVColorMode"), "Black");
  ASSERT_TRUE(model_->SetFeatureOption("#Color", "Mono"));
  // The keyword "Mono" is stored as the number 1, which is DMCOLOR_MONOCHROME.
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(devmode_.data())->dmColor, 1);
  ASSERT_TRUE(model_->SetFeatureOption("$JobType", "Secure"));
  char job[32] = {};
  // Reads the keyword from the plug-in's part of the DEVMODE, so a value the model merely
  // remembered would not pass.
  ASSERT_TRUE(GetJobTypeKeyword(PartOf(devmode_), job, sizeof job));
  EXPECT_STREQ(job, "Secure");
  ASSERT_TRUE(model_->SetFeatureNumber("#Copies", 7));
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(devmode_.data())->dmCopies, 7);
  // Unknown features and options are refused and change nothing.
  EXPECT_FALSE(model_->SetFeatureOption("QVColorMode", "Sepia"));
  EXPECT_FALSE(model_->SetFeatureOption("NoSuchFeature", "On"));
  // Still the value from the first write, although a bad option for this feature was tried in
  // between.
  EXPECT_EQ(CoreOption("QVColorMode"), "Black");
}

TEST_F(ModelTest, PageSizeDefaultFollowsTheUsersLocale) {
  // The locale's paper size is looked at first and the country code just when the paper is empty.
  // Paper 1 with country 44 gives Letter, although country 44 with no paper gives A4. Paper values
  // 5, 9 and 1 are Windows' numbers for Legal, A4 and Letter.
  struct Case {
    const char16_t* paper;
    const char16_t* country;
    const char* expected;
  } cases[] = {{u"5", u"1", "Legal"}, {u"9", u"1", "A4"}, {u"1", u"44", "Letter"},
               {u"", u"44", "A4"},    {u"", u"1", "Letter"}, {u"", u"55", "Letter"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expected));
    ctl::SetLocaleItem(LOCALE_IPAPERSIZE, c.paper);
    ctl::SetLocaleItem(LOCALE_ICOUNTRY, c.country);
    char option[64] = {};
    ASSERT_TRUE(model_->GetDefaultOption("PageSize", option, sizeof option));
    EXPECT_STREQ(option, c.expected);
  }
}

// Asks for defaults of core options, PPD features, values in the plug-in's part and public DEVMODE
// fields, since each kind has its default in a different place.
TEST_F(ModelTest, DefaultsOfEachNamespace) {
  char option[64] = {};
  ASSERT_TRUE(model_->GetDefaultOption("%PagePerSheet", option, sizeof option));
  EXPECT_STREQ(option, "1");
  ASSERT_TRUE(model_->GetDefaultOption("InputSlot", option, sizeof option));
  EXPECT_STREQ(option, "*UseFormTrayTable");
  ASSERT_TRUE(model_->GetDefaultOption("QVColorMode", option, sizeof option));
  EXPECT_STREQ(option, "Color");
  // Moves the job type off its default first; otherwise a call that returned the current value
  // would pass as well.
  ASSERT_TRUE(model_->SetFeatureOption("$JobType", "Secure"));
  ASSERT_TRUE(model_->GetDefaultOption("$JobType", option, sizeof option));
  EXPECT_STREQ(option, "Normal");
  EXPECT_EQ(Option("$JobType"), "Secure");  // the part itself is put back
  LONG copies = 0;
  ASSERT_TRUE(model_->GetDefaultNumber("#Copies", &copies));
  EXPECT_EQ(copies, 1);
  // RGB correction's default in expert mode.
  ASSERT_TRUE(model_->SetFeatureOption("$GraphicsMode", "Expert"));
  ASSERT_TRUE(model_->GetDefaultOption("QVRGBCorrection", option, sizeof option));
  EXPECT_STREQ(option, "Perceptual");
}

// Changes one value held by the core and one held by the DEVMODE, then looks in both places,
// because restoring just the model's own view would leave the job with the changed settings.
TEST_F(ModelTest, ASnapshotPutsEverythingBack) {
  model_->TakeSnapshot();
  ASSERT_TRUE(model_->SetOption("QVColorMode", "Black"));
  ASSERT_TRUE(model_->SetNumber("#Copies", 4));
  model_->RestoreSnapshot();
  EXPECT_EQ(Option("QVColorMode"), "Color");
  EXPECT_EQ(CoreOption("QVColorMode"), "Color");
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(devmode_.data())->dmCopies, 1);
}

TEST_F(ModelTest, TheStoredPinIsObscuredWhereThePrinterAsksForIt) {
  // The two rows differ in bit 0x10000 alone: 0x93E7C has it set, and clearing it gives 0x83E7C
  // with the other capabilities unchanged.
  struct Case {
    const char* name;
    DWORD capability;
    bool obscured;
  } cases[] = {{"obscured", 0x93E7C, true}, {"plain", 0x93E7C & ~0x10000u, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Printer p(this);
      // The value is written as 16 bytes of binary data, four DWORDs, of which the first holds the
      // bits this test varies.
      DWORD capability[4] = {c.capability, 0, 0, 0};
      ASSERT_EQ(SetPrinterDataW(p.handle, u"OEMSupportCapability", REG_BINARY,
                                reinterpret_cast<BYTE*>(capability), sizeof capability),
                static_cast<DWORD>(ERROR_SUCCESS));
    }
    // Starts a new model after the capability was written, so that nothing read under the earlier
    // value is carried over.
    Load("M640XE.PPD");
    model_->InitialiseForPage(nullptr, 0, TRUE);
    // The PIN is saved and then read back under the user's source. With another source the read
    // below would look in the wrong place, so the test stops here.
    ASSERT_EQ(model_->value_source(), DATASOURCE_USER);
    ASSERT_TRUE(model_->SetText("$StoredJobPassword", u"4711"));
    model_->SavePrinterDataFeatures();
    WCHAR stored[64] = {};
    ASSERT_TRUE(model_->printer_values()->ReadSecurePrintPIN(stored, sizeof stored,
                                                             DATASOURCE_USER));
    // Both sides are truth values: in the obscured row the stored text must differ from 4711, in
    // the plain row it must equal it.
    EXPECT_EQ(std::u16string(stored) == u"4711", !c.obscured);
    // A new sheet shows the PIN as it was typed.
    Load("M640XE.PPD");
    // This model has not been given the PIN, so the text below can come just from the stored data,
    // turned back into its typed form where it was obscured.
    model_->InitialiseForPage(nullptr, 0, TRUE);
    ASSERT_NE(model_->GetSelectionText("$StoredJobPassword"), nullptr);
    EXPECT_EQ(std::u16string(model_->GetSelectionText("$StoredJobPassword")), u"4711");
  }
}

// --- Change rules ------------------------------------------------------------------------------

TEST_F(ModelTest, BookletBringsDuplexAndSpoolingAndSaysSo) {
  // Both settings start at the opposite of what a booklet needs, so that the rule has something to
  // change and to report.
  ASSERT_TRUE(model_->SetFeatureOption("%MetafileSpooling", "False"));
  ASSERT_TRUE(model_->SetFeatureOption("$DisableFrameNup", "True"));
  // Runs the rules for the booklet directly, without choosing it through SetOption first.
  ASSERT_TRUE(model_->ApplyChangeRules("%PagePerSheet", "Booklet", 0));
  EXPECT_EQ(Option("Duplex"), "DuplexNoTumble");
  EXPECT_EQ(CoreOption("Duplex"), "DuplexNoTumble");
  EXPECT_EQ(Option("%MetafileSpooling"), "True");
  EXPECT_EQ(Option("$DisableFrameNup"), "False");
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  const std::u16string lead = Resource(23301);
  // An empty text is a prefix of any message, so without this check the next comparison would
  // prove nothing if the resource were missing.
  ASSERT_FALSE(lead.empty());
  // Searching backwards from position 0 can match at the start alone, so this is a "starts with"
  // test.
  EXPECT_EQ(messages[0].rfind(lead, 0), 0u);
  // The lead line ends in an empty line, and the changed settings follow
  // it: the notice holds no placeholder of a format.
  EXPECT_EQ(messages[0].find(u":\n\n\t"), lead.size() - 3);
  EXPECT_EQ(messages[0].find(u"%s"), std::u16string::npos);
}

// The M640xe's PPD binds booklets through QVSignature: the core's N-up
// booklet is not offered, but a document that came with it keeps it and
// sees it, as its job prints it, without a word.
TEST_F(ModelTest, TheCoresBookletIsOfferedOnlyToADocumentThatHasIt) {
  const struct {
    const char* name;
    const char* layout;  // of the DEVMODE the model is built on
    int state;           // of the core's booklet in the list
  } rows[] = {
      {"a document of one page a sheet", "1", OPTION_HIDDEN},
      {"a booklet document", "Booklet", OPTION_NORMAL},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The layout is already among the core's selections when the model is built, as it is for a
    // document opened with it. Choosing it later would test a change instead.
    Load("M640XE.PPD", {{"Option3", "Finisher"}, {"Option2", "HardDisk"}, {"%PagePerSheet", row.layout}});
    model_->RefreshStates();
    // The state alone separates the rows; the stored layout must be the same before and after in
    // both, so hiding an option does not rewrite the document.
    EXPECT_EQ(model_->GetOptionState("%PagePerSheet", "Booklet"), row.state);
    EXPECT_EQ(Option("%PagePerSheet"), row.layout);
    EXPECT_EQ(CoreOption("%PagePerSheet"), row.layout);
    EXPECT_THAT(Messages(), IsEmpty());
  }
}

// Settings that reach the model together past its constraints (a rule's
// result, a DEVMODE kept elsewhere): OK refuses them with the conflict's
// message, and settling gives way on the dependent setting with one
// notice.
TEST_F(ModelTest, TheGateRefusesForbiddenSettingsAtOkAndSettlesTheDependentOne) {
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, const char*>> set;
    const char* yields;  // the setting that gives way
    const char* to;      // and its option afterwards
  } rows[] = {
      {"labels 2-sided", {{"MediaType", "Labels"}, {"Duplex", "DuplexTumble"}}, "Duplex", "None"},
      {"a short-edge binding margin with long-edge 2-sided printing",
       {{"Duplex", "DuplexNoTumble"}, {"$BindMarginLocation", "TopSef"}},
       "$BindMarginLocation",
       "None"},
      // Mixed-size stapling gives way to the plain staple it stood for.
      {"mixed-size stapling on Legal paper",
       {{"PageSize", "Legal"}, {"$UIStaple", "MixStapleSingle"}},
       "$UIStaple",
       "UpperLeftSinglePort"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load("M640XE.PPD");
    // Writes each value without a check against the others, which is how the forbidden pair comes
    // to stand together.
    for (const auto& [feature, option] : row.set)
      ASSERT_TRUE(model_->SetFeatureOption(feature, option));
    char option[64] = {};
    // Confirms that the pair really is in conflict, since the refusal below would otherwise have
    // no cause.
    ASSERT_NE(model_->FindConflict(option, sizeof option), nullptr);
    ctl::ClearMessageBoxCalls();
    // Refusing changes no value: the same conflict is still there for SettleConflicts to resolve.
    EXPECT_FALSE(model_->CheckConflicts());
    ASSERT_EQ(Messages().size(), 1u) << "OK says why";
    ctl::ClearMessageBoxCalls();
    // One setting gives way in each row. On Legal paper the mixed single staple falls back to
    // UpperLeftSinglePort, while the page size stays Legal.
    EXPECT_EQ(model_->SettleConflicts(true), 1);
    EXPECT_EQ(Option(row.yields), row.to);
    for (const auto& [feature, chosen] : row.set) {
      if (std::string(feature) != row.yields) {
        EXPECT_EQ(Option(feature), chosen) << feature << " is kept";
      }
    }
    EXPECT_EQ(model_->FindConflict(option, sizeof option), nullptr);
    // Runs before the messages are collected, so the single notice counted below also shows that a
    // passing check says nothing.
    EXPECT_TRUE(model_->CheckConflicts());
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u) << "one notice";
    EXPECT_EQ(messages[0].rfind(Resource(23301), 0), 0u);
    EXPECT_NE(messages[0].find(u"\t"), std::u16string::npos);
  }
}

TEST_F(ModelTest, OneCopyEndsAProofJobWithAWarning) {
  // Proof jobs need more than one copy, so the copies are raised before the job type is set; going
  // back to one copy is then the change under test.
  ASSERT_TRUE(model_->SetFeatureNumber("#Copies", 3));
  ASSERT_TRUE(model_->SetFeatureOption("$JobType", "Proof"));
  ASSERT_TRUE(model_->SetNumber("#Copies", 1));
  EXPECT_EQ(Option("$JobType"), "Normal");
  EXPECT_THAT(Messages(), ElementsAre(Resource(23115)));
}

TEST_F(ModelTest, AnIcmMethodResetsTheColourFeatures) {
  // All three features are first moved off the values expected below, because a reset to a value
  // already in place could not be seen.
  ASSERT_TRUE(model_->SetFeatureOption("QVOutputMode", "HighSpeed"));
  ASSERT_TRUE(model_->SetFeatureOption("QVCMYKCorrectionSTD", "SWOP"));
  ASSERT_TRUE(model_->SetFeatureOption("$ColorBalanceAdjustment", "True"));
  ASSERT_TRUE(model_->SetOption("#ICMMethod", "System"));
  EXPECT_EQ(Option("QVOutputMode"), "Standard");
  EXPECT_EQ(Option("QVCMYKCorrectionSTD"), "None");
  EXPECT_EQ(Option("$ColorBalanceAdjustment"), "False");
  // Colour mode and the engine screen are dimmed while ICM is on.
  EXPECT_EQ(model_->GetElementFlags("QVColorMode") & kElementDimmed, kElementDimmed);
}

TEST_F(ModelTest, AnyColourModeChangeSetsTheEngineScreenToAuto) {
  for (const char* feature : {"QVColorMode", "QVOutputMode", "QVRGBImageType"}) {
    SCOPED_TRACE(feature);
    // Set again on each pass, since the pass before it left the screen at Auto.
    ASSERT_TRUE(model_->SetFeatureOption("QVEngineScreen", "Fine"));
    const KeywordList* options = model_->GetOptionList(feature);
    ASSERT_NE(options, nullptr);
    // Takes the second option of whatever the PPD lists, so the test does not depend on that
    // option's keyword.
    ASSERT_TRUE(model_->SetOption(feature, options->At(1)));
    EXPECT_EQ(Option("QVEngineScreen"), "Auto");
  }
}

TEST_F(ModelTest, TheBindingMarginTurnsWithTheOrientation) {
  // Two opposite turns are covered. Portrait with 2 or 6 pages and landscape with 1, 4, 9 or 16
  // move BottomSef to LeftSef and LeftLef to TopLef; portrait with 1 or 4 and landscape with 2 or
  // 6 move them back, LeftSef to BottomSef and TopLef to LeftLef. The page count matters because a
  // wide layout lies across the sheet the other way from a square one.
  struct Case {
    const char* orientation;  // the new one
    const char* nup;          // "2" stands for the wide layouts, "1" for the square ones
    const char* old_location;
    const char* new_location;
  } cases[] = {
      {"Portrait", "2", "BottomSef", "LeftSef"},   {"Landscape", "1", "BottomSef", "LeftSef"},
      {"Portrait", "6", "TopSef", "RightSef"},     {"Landscape", "4", "TopSef", "RightSef"},
      {"Portrait", "2", "LeftLef", "TopLef"},      {"Landscape", "9", "LeftLef", "TopLef"},
      {"Portrait", "2", "RightLef", "BottomLef"},  {"Landscape", "16", "RightLef", "BottomLef"},
      {"Portrait", "1", "LeftSef", "BottomSef"},   {"Landscape", "2", "LeftSef", "BottomSef"},
      {"Portrait", "4", "RightSef", "TopSef"},     {"Landscape", "6", "RightSef", "TopSef"},
      {"Portrait", "1", "TopLef", "LeftLef"},      {"Landscape", "2", "TopLef", "LeftLef"},
      {"Portrait", "1", "BottomLef", "RightLef"},  {"Landscape", "2", "BottomLef", "RightLef"},
      // No row for this pair: the location stays.
      {"Portrait", "1", "BottomSef", "BottomSef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.orientation) + " " + c.nup + " " + c.old_location);
    const bool portrait = std::string(c.orientation) == "Portrait";
    // Starts from the opposite orientation, so that the SetOption call below is a real change; the
    // layout and location are put in place before it because the rule reads both.
    ASSERT_TRUE(model_->SetFeatureOption("%Orientation", portrait ? "Landscape" : "Portrait"));
    ASSERT_TRUE(model_->SetFeatureOption("%PagePerSheet", c.nup));
    ASSERT_TRUE(model_->SetFeatureOption("$BindMarginLocation", c.old_location));
    ASSERT_TRUE(model_->SetOption("%Orientation", c.orientation));
    EXPECT_EQ(Option("$BindMarginLocation"), c.new_location);
  }
}

TEST_F(ModelTest, ColourRulesFollowTheGraphicsModeAndTheColourMode) {
  // None is the option that the expert mode does not offer, so entering that mode has to replace
  // it.
  ASSERT_TRUE(model_->SetFeatureOption("QVRGBCorrection", "None"));
  ASSERT_TRUE(model_->SetOption("$GraphicsMode", "Expert"));
  EXPECT_EQ(Option("QVRGBCorrection"), "Perceptual");
  // Cyan has no meaning for a black-only job, so the colour mode's rule must move the target to
  // the one colour left.
  ASSERT_TRUE(model_->SetFeatureOption("$ColorBalanceTarget", "Cyan"));
  ASSERT_TRUE(model_->SetOption("QVColorMode", "Black"));
  EXPECT_EQ(Option("$ColorBalanceTarget"), "Black");
}

TEST_F(ModelTest, ARuleLeavesAFeatureFixedByThePolicyAlone) {
  ASSERT_TRUE(model_->SetFeatureOption("Duplex", "None"));
  // Sets the fixed flag by hand, which stands for what a policy file does in a later test.
  ASSERT_TRUE(model_->SetElementFlags("Duplex", kElementFixed, TRUE));
  // The same choice brings DuplexNoTumble where Duplex is free; here the rule has to pass over it,
  // and no notice may claim a change.
  ASSERT_TRUE(model_->SetOption("%PagePerSheet", "Booklet"));
  EXPECT_EQ(Option("Duplex"), "None");
  EXPECT_THAT(Messages(), IsEmpty());
  // The fixed flag stops a direct change too, not just one made by a rule.
  EXPECT_FALSE(model_->SetOption("Duplex", "DuplexTumble"));
}

TEST_F(ModelTest, LeavingMixedStaplingWithoutPunchingSwitchesMixedPrintOff) {
  ASSERT_TRUE(model_->SetOption("$UIStaple", "MixStapleSingle"));
  // The mixed choice switched this on by itself, so leaving that choice is what has to switch it
  // off again.
  EXPECT_EQ(Option("QVMixSizePrint"), "True");
  // Choosing the mixed staple may have shown messages; the count at the end is meant for leaving
  // it.
  ctl::ClearMessageBoxCalls();
  ASSERT_TRUE(model_->SetOption("$UIStaple", "None"));
  EXPECT_EQ(Option("QVMixSizePrint"), "False");
  EXPECT_EQ(Messages().size(), 1u);
}

// --- Constraints -------------------------------------------------------------------------------

TEST_F(ModelTest, AConstrainedJobTypeIsRefusedWithItsMessage) {
  struct Case {
    const char* name;
    // Brings the fresh model into the state that forbids the option. The collation row sets two
    // copies first, because with one copy the copies message would be the answer.
    std::function<void(FeatureModel*)> arrange;
    const char* option;
    UINT message;
  } cases[] = {
      {"one copy", [](FeatureModel* m) { m->SetFeatureNumber("#Copies", 1); }, "Proof", 23146},
      {"not collated",
       [](FeatureModel* m) {
         m->SetFeatureNumber("#Copies", 2);
         m->SetFeatureOption("Collate", "False");
       },
       "Proof", 23147},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load("M640XE.PPD");
    c.arrange(model_.get());
    // The arranged values were written directly, so the option states are brought in line with
    // them before they are asked for.
    model_->RefreshStates();
    EXPECT_TRUE(model_->IsOptionConstrained("$JobType", c.option));
    // The refusal leaves the value alone and shows exactly one message, the one that names this
    // cause.
    EXPECT_FALSE(model_->SetOption("$JobType", c.option));
    EXPECT_EQ(Option("$JobType"), "Normal");
    EXPECT_THAT(Messages(), ElementsAre(Resource(c.message)));
  }
}

TEST_F(ModelTest, WithoutAHardDiskOnlyNormalJobsAreOffered) {
  // The explicit length of 14 keeps the embedded NULs: "Option2" and its NUL make 8, "None" and
  // its NUL 5, the line feed 1. Without it the string would end after the first 7 characters.
  SetInstalledOptions(std::string("Option2\0None\0\n", 14));
  // Passes its own list because Load's default list selects the hard disk in the core.
  Load("M640XE.PPD", {{"Option3", "Finisher"}});
  model_->RefreshStates();
  EXPECT_EQ(model_->GetOptionState("$JobType", "Secure"), OPTION_CONSTRAINED);
  EXPECT_EQ(model_->GetOptionState("$JobType", "Proof"), OPTION_CONSTRAINED);
  EXPECT_EQ(model_->GetOptionState("$JobType", "Normal"), OPTION_NORMAL);
  EXPECT_FALSE(model_->SetOption("$JobType", "Secure"));
  EXPECT_THAT(Messages(), ElementsAre(Resource(23118)));
  char reasons[64] = {};
  DWORD needed = 0;
  WORD message = 0;
  // Asks for the cause as data instead of a message. The reason comes back as QVHardDisk, not as
  // the installable option's own keyword, Option2.
  ASSERT_EQ(model_->WhyConstrainedMerged("$JobType", "Secure", &message, reasons, sizeof reasons,
                                         &needed),
            S_OK);
  EXPECT_STREQ(reasons, "QVHardDisk");
}

TEST_F(ModelTest, HiddenOptionsLeaveTheList) {
  // The expert mode needs an RGB correction; in the general mode the
  // image type chooses one and the list shows the job's "None".
  ASSERT_TRUE(model_->SetOption("$GraphicsMode", "Expert"));
  model_->RefreshStates();
  EXPECT_EQ(model_->GetOptionState("QVRGBCorrection", "None"), OPTION_HIDDEN);
  ASSERT_TRUE(model_->SetOption("$GraphicsMode", "General"));
  model_->RefreshStates();
  EXPECT_NE(model_->GetOptionState("QVRGBCorrection", "None"), OPTION_HIDDEN);
  ASSERT_TRUE(model_->SetOption("QVColorMode", "Black"));
  EXPECT_EQ(Option("$ColorBalanceTarget"), "Black");
  for (const char* hidden : {"Cyan", "Magenta", "Yellow"})
    EXPECT_EQ(model_->GetOptionState("$ColorBalanceTarget", hidden), OPTION_HIDDEN) << hidden;
  EXPECT_EQ(model_->GetOptionState("$ColorBalanceTarget", "Black"), OPTION_NORMAL);
}

TEST_F(ModelTest, MixedStaplingConstrainsOtherLayouts) {
  // A choice made through SetOption takes effect on the constraints at once; no RefreshStates call
  // is needed before the questions below.
  ASSERT_TRUE(model_->SetOption("$UIStaple", "MixStapleDouble"));
  for (const char* option : {"2", "4", "16"}) {
    EXPECT_TRUE(model_->IsOptionConstrained("%PagePerSheet", option)) << option;
  }
  // The PPD's sizes outside the listed ten are ruled out.
  EXPECT_TRUE(model_->IsOptionConstrained("PageSize", "Legal"));
  EXPECT_FALSE(model_->IsOptionConstrained("PageSize", "A4"));
  // Being constrained is not just a display state: the change itself is turned down while mixed
  // stapling is on.
  EXPECT_FALSE(model_->SetOption("PageSize", "Legal"));
}

TEST_F(ModelTest, TheBindingLocationLimitsStaplingPunchingAndDuplex) {
  // Each row lists what its location rules out. TopSef leaves UpperLeftSinglePort and
  // TopDoublePort for stapling and TopPort for punching, while BottomLef rules out all the
  // positions named in this table. The mixed choices are out in each row. The two Sef locations
  // exclude DuplexNoTumble and the two Lef ones DuplexTumble.
  struct Case {
    const char* location;
    std::vector<std::string> staple;  // the PPD positions ruled out, in list order
    std::vector<std::string> punch;
    const char* duplex;
  } cases[] = {
      {"TopSef",
       {"UpperLeftSingleLand", "TopDoubleLand", "LeftDoublePort", "LeftDoubleLand",
        "MixStapleSingle", "MixStapleDouble"},
       {"TopLand", "LeftPort", "LeftLand", "MixPunch"},
       "DuplexNoTumble"},
      {"LeftSef",
       {"UpperLeftSinglePort", "TopDoublePort", "TopDoubleLand", "LeftDoublePort",
        "MixStapleSingle", "MixStapleDouble"},
       {"TopPort", "TopLand", "LeftPort", "MixPunch"},
       "DuplexNoTumble"},
      {"LeftLef",
       {"TopDoublePort", "LeftDoubleLand", "MixStapleSingle", "MixStapleDouble"},
       {"TopPort", "LeftLand", "MixPunch"},
       "DuplexTumble"},
      {"BottomLef",
       {"UpperLeftSinglePort", "UpperLeftSingleLand", "TopDoublePort", "TopDoubleLand",
        "LeftDoublePort", "LeftDoubleLand", "MixStapleSingle", "MixStapleDouble"},
       {"TopPort", "TopLand", "LeftPort", "LeftLand", "MixPunch"},
       "DuplexTumble"},
  };
  // Walks a list of NUL-terminated strings that ends with an empty one: "TopLand\0LeftPort\0\0"
  // gives two entries. The zeroed buffer makes an untouched list read as empty.
  auto constrained = [&](const char* feature) {
    char list[2048] = {};
    DWORD needed = 0;
    EXPECT_EQ(model_->EnumConstrainedOptionsPrivate(feature, list, sizeof list, &needed), S_OK);
    std::vector<std::string> out;
    for (const char* p = list; *p != 0; p += std::strlen(p) + 1) out.push_back(p);
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    // One model serves all rows, since each row overwrites the location and nothing else.
    ASSERT_TRUE(model_->SetFeatureOption("$BindMarginLocation", c.location));
    // Comparing whole vectors checks the order too, so a rule that lists its options in another
    // order fails here.
    EXPECT_EQ(constrained("$UIStaple"), c.staple);
    EXPECT_EQ(constrained("$UIPunch"), c.punch);
    EXPECT_EQ(constrained("Duplex"), std::vector<std::string>{c.duplex});
  }
}

TEST_F(ModelTest, ACoreConstraintOnStaplingShowsOnTheUsersChoice) {
  // Without a finisher the PPD rules stapling out.
  Load("M640XE.PPD", {{"Option3", "None"}, {"Option2", "HardDisk"}});
  char list[2048] = {};
  DWORD needed = 0;
  // The merged call adds the core's constraints, which concern QVStaple, to those on the user's
  // feature. The mixed choice has no PPD option of its own, yet it has to be ruled out together
  // with the positions.
  ASSERT_TRUE(SUCCEEDED(model_->EnumConstrainedOptionsMerged("$UIStaple", list, sizeof list,
                                                             &needed)));
  const KeywordList constrained(list);
  EXPECT_TRUE(constrained.Contains("UpperLeftSinglePort"));
  EXPECT_TRUE(constrained.Contains("MixStapleSingle"));
  EXPECT_FALSE(constrained.Contains("None"));
}

// --- Mixed-size stapling and punching ---------------------------------------------------------

TEST_F(ModelTest, MixedChoicesWriteThePositionOfThePaperAndOrientation) {
  struct Case {
    const char* page;
    const char* orientation;
    const char* user_feature;
    const char* choice;
    const char* ppd_feature;
    const char* position;
  } cases[] = {
      {"A4", "Portrait", "$UIStaple", "MixStapleDouble", "QVStaple", "LeftDoublePort"},
      {"Letter", "Landscape", "$UIStaple", "MixStapleDouble", "QVStaple", "TopDoubleLand"},
      {"A4", "Landscape", "$UIStaple", "MixStapleSingle", "QVStaple", "UpperLeftSingleLand"},
      {"A4", "Portrait", "$UIPunch", "MixPunch", "QVPunch", "LeftPort"},
      {"B5", "Landscape", "$UIPunch", "MixPunch", "QVPunch", "TopLand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.orientation + " " + c.choice);
    // A fresh model keeps the mixed flag of one row from deciding the read-back of the next.
    Load("M640XE.PPD");
    // Paper and orientation come before the choice, because the position is worked out from them
    // when the choice is made. For the double staple, A4 portrait gives LeftDoublePort and Letter
    // landscape gives TopDoubleLand.
    ASSERT_TRUE(model_->SetFeatureOption("PageSize", c.page));
    ASSERT_TRUE(model_->SetFeatureOption("%Orientation", c.orientation));
    ASSERT_TRUE(model_->SetOption(c.user_feature, c.choice));
    // The core knows nothing of the mixed choices and must hold a real PPD position; the flag
    // checked next is what tells it from the same position chosen plainly.
    EXPECT_EQ(CoreOption(c.ppd_feature), c.position);
    EXPECT_TRUE(model_->IsMixedOn(c.user_feature));
    // Read back as the user's choice.
    char user[64] = {};
    const BOOL read = std::string(c.user_feature) == "$UIStaple"
                          ? model_->GetUserStapleValue(user, sizeof user)
                          : model_->GetUserPunchValue(user, sizeof user);
    ASSERT_TRUE(read);
    EXPECT_STREQ(user, c.choice);
  }
}

TEST_F(ModelTest, MixedChoicesAreShownByWhatTheyDo) {
  // The texts the lists show: the orientations of the mixed pages are
  // named as the orientation list names them, the mixed choices after the
  // stapling or punching they make.
  const struct {
    const char* feature;
    const char* option;
    std::u16string shown;
  } cases[] = {
      {"$MixSizedOrientation", "Portrait", Resource(20302)},
      {"$MixSizedOrientation", "Landscape", Resource(20303)},
      {"$UIStaple", "MixStapleSingle", u"Mixed Size Single Staple"},
      {"$UIStaple", "MixStapleDouble", u"Mixed Size Double Staple"},
      {"$UIPunch", "MixPunch", u"Mixed Size Hole Punching"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + c.option);
    WCHAR option[128] = {};
    // The feature's name is not wanted, hence the null buffer of size 0. The last argument counts
    // characters, not bytes.
    model_->GetDisplayNames(c.feature, c.option, nullptr, 0, option, 128);
    EXPECT_EQ(std::u16string(option), c.shown);
  }
  // Two texts that failed to load would both be empty and equal, so this also shows that the
  // orientation rows compared real names.
  EXPECT_NE(Resource(20302), Resource(20303));
}

TEST_F(ModelTest, APlainPositionClearsTheMixedAndNotificationFlags) {
  ASSERT_TRUE(model_->SetOption("$UIStaple", "MixStapleSingle"));
  ASSERT_TRUE(model_->IsMixedStapleOn());
  ASSERT_TRUE(model_->SetOption("$UIStaple", "None"));
  EXPECT_FALSE(model_->IsMixedStapleOn());
  EXPECT_EQ(CoreOption("QVStaple"), "None");
  // Starts as TRUE, so that FALSE afterwards must have been written by Get.
  BOOL notify = TRUE;
  ASSERT_TRUE(model_->devmode_values()->Get("$StapleNotificationForDocMon", DMTYPE_BIT, &notify,
                                            sizeof notify, FALSE));
  EXPECT_FALSE(notify);
  // A mixed position reads back as the plain position once the flag is off.
  ASSERT_TRUE(model_->SetFeatureOption("QVStaple", "UpperLeftSinglePort"));
  char user[64] = {};
  ASSERT_TRUE(model_->GetUserStapleValue(user, sizeof user));
  EXPECT_STREQ(user, "UpperLeftSinglePort");
}

// --- Restore defaults and initial checks -----------------------------------------------------

TEST_F(ModelTest, RestoringDefaultsRunsTheRulesQuietly) {
  // Leaves the booklet in force, so that restoring one page a sheet is a real change with rules to
  // run.
  ASSERT_TRUE(model_->SetOption("%PagePerSheet", "Booklet"));
  ASSERT_TRUE(model_->SetFeatureOption("QVColorMode", "Black"));
  ctl::ClearMessageBoxCalls();
  KeywordList features;
  features.Add("%PagePerSheet");
  features.Add("QVColorMode");
  // Takes just the two listed features, but the rules that follow them may move others, as the
  // frame setting below shows.
  ASSERT_TRUE(model_->restoreDefaults(features, 0));
  EXPECT_EQ(Option("%PagePerSheet"), "1");
  EXPECT_EQ(Option("$DisableFrameNup"), "True");  // rule 75, as a user's change
  EXPECT_EQ(Option("QVColorMode"), "Color");
  EXPECT_THAT(Messages(), IsEmpty());
  // Messages are held back during the restore alone; if the quiet state stayed on, the user's next
  // change would show no warnings.
  EXPECT_FALSE(model_->quiet());
  // The second argument has a limited range: 0 is accepted above and 6 is turned down.
  EXPECT_FALSE(model_->restoreDefaults(features, 6));
}

TEST_F(ModelTest, InitialChecksDropJobTypesThePrinterCannotKeep) {
  // A stored job survives in the first row alone, with a disk and without spooling. Each of the
  // other rows changes one of the two conditions.
  struct Case {
    const char* name;
    const char* disk;
    const char* spooling;
    const char* expected;
  } cases[] = {{"disk, no spooling", "HardDisk", "False", "Secure"},
               {"no disk", "None", "False", "Normal"},
               {"spooling on", "HardDisk", "True", "Normal"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pieces are joined with explicit lengths, 8 and 2, to keep their NULs. With "HardDisk"
    // between them the result has 18 bytes.
    SetInstalledOptions(std::string("Option2\0", 8) + c.disk + std::string("\0\n", 2));
    Load("M640XE.PPD", {{"Option3", "Finisher"}, {"%MetafileSpooling", c.spooling}});
    // Puts in the job type without a check, as a document from another printer might bring it, and
    // leaves the decision to the initial checks.
    ASSERT_TRUE(model_->SetFeatureOption("$JobType", "Secure"));
    model_->InitialiseForPage(nullptr, 0, TRUE);
    EXPECT_EQ(Option("$JobType"), c.expected);
  }
}

TEST_F(ModelTest, InitialChecksClearMixedFlagsWithoutAFinisherOutput) {
  ASSERT_TRUE(model_->SetOption("$UIStaple", "MixStapleSingle"));
  ASSERT_TRUE(model_->IsMixedStapleOn());
  model_->InitialiseForPage(nullptr, 0, TRUE);  // QVOutputOptions is Standard
  EXPECT_FALSE(model_->IsMixedStapleOn());
  EXPECT_TRUE(model_->initialised());
}

// --- Element states ----------------------------------------------------------------------------

TEST_F(ModelTest, ElementStatesFollowTheValues) {
  // The rows run in order on one model, so pairs such as the booklet and the 2-up layout show a
  // flag being set and then cleared again.
  struct Case {
    const char* feature;
    const char* option;
    const char* element;
    DWORD flags;
  } cases[] = {
      {"%PagePerSheet", "Booklet", "$DisableFrameNup", kElementDimmed},
      {"%PagePerSheet", "2", "$DisableFrameNup", 0},
      {"PageSize", "A4", "!PageSizeButton", kElementHidden},
      {"#Color", "Mono", "#ICMMethod", kElementDimmed},
      {"$GraphicsMode", "General", "QVRGBCorrection", kElementHidden},
      {"$GraphicsMode", "Expert", "QVRGBImageType", kElementHidden},
      {"$ColorBalanceAdjustment", "False", "$ColorDensity_CyanHigh", kElementDimmed},
      {"$ColorBalanceAdjustment", "True", "$ColorDensity_CyanHigh", 0},
      {"$UIPunch", "None", "QVNumPunchHoles", kElementDimmed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "=" + c.option + " -> " + c.element);
    ASSERT_TRUE(model_->SetFeatureOption(c.feature, c.option));
    model_->RefreshStates();
    // Compares the dimmed and hidden bits alone, so other flags an element carries do not matter.
    EXPECT_EQ(model_->GetElementFlags(c.element) & (kElementDimmed | kElementHidden), c.flags);
  }
  // An unknown feature reads as fixed and hidden, so a caller that goes by the flags neither shows
  // it nor changes it.
  EXPECT_EQ(model_->GetElementFlags("NoSuchFeature"), kElementFixed | kElementHidden);
}

TEST_F(ModelTest, EmfSpoolingOnAPrinterThatIsNotRawOnlyDimsAndResetsTheJobType) {
  ASSERT_TRUE(model_->SetFeatureOption("%MetafileSpooling", "True"));
  ASSERT_TRUE(model_->SetFeatureOption("$JobType", "Secure"));
  // RefreshStates does more than compute flags: it also puts the job type back to Normal, so code
  // that calls it must expect values to change.
  model_->RefreshStates();
  EXPECT_EQ(Option("$JobType"), "Normal");
  EXPECT_EQ(model_->GetElementFlags("$JobType") & kElementDimmed, kElementDimmed);
}

TEST_F(ModelTest, ThePolicyFixesWhatItDimsOrHides) {
  struct Case {
    const char* name;
    // A std::string can hold the NUL inside the damaged file's bytes; the file is written by its
    // size, not up to the first NUL.
    std::string file;
    DWORD job_flags;
    DWORD color_flags;
    bool job_changeable;
  } cases[] = {
      {"dim and hide", "[DEFAULT]\n$JobType.display=dimout\nQVColorMode.display=hide\n",
       kElementFixed | kElementDimmed, kElementFixed | kElementHidden, false},
      {"shown stays free", "[DEFAULT]\n$JobType.display=show\n", 0, 0, true},
      {"a damaged file fixes nothing", std::string("\xff\xfe[DEF\0AULT\n=\n$JobType..=\n[", 24),
       0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = ctl::DriverDirectory() + u"\\psfuncs.cfg";
    // CREATE_ALWAYS empties the file left by the row before, so no earlier policy line remains.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, c.file.data(), static_cast<DWORD>(c.file.size()), &written, nullptr);
    // The file was opened with no sharing, so it must be closed before the model can read it.
    CloseHandle(file);
    // With a disk installed and spooling off, a secure job is otherwise allowed, so the result of
    // SetOption below depends on the policy alone.
    SetInstalledOptions(std::string("Option2\0HardDisk\0\n", 18));
    Load("M640XE.PPD", {{"Option3", "Finisher"}, {"%MetafileSpooling", "False"}});
    model_->InitialiseForPage(nullptr, 0, TRUE);
    EXPECT_EQ(model_->GetElementFlags("$JobType") & (kElementFixed | kElementDimmed | kElementHidden),
              c.job_flags);
    EXPECT_EQ(model_->GetElementFlags("QVColorMode") &
                  (kElementFixed | kElementDimmed | kElementHidden),
              c.color_flags);
    // Turns the BOOL into a bool, so that it compares with the expected value whatever nonzero
    // number stands for success.
    EXPECT_EQ(model_->SetOption("$JobType", "Secure") != FALSE, c.job_changeable);
    model_->RefreshStates();  // a fixed state is never recomputed
    EXPECT_EQ(model_->GetElementFlags("$JobType") & kElementFixed, c.job_flags & kElementFixed);
  }
}

// --- Bindings ------------------------------------------------------------------------------------

TEST_F(ModelTest, BindingsAnswerForTheirFeature) {
  // A binding that found no feature still answers its questions, with fixed values in place of a
  // crash: state 3 and -1 for the count and the position.
  FeatureBinding missing;
  EXPECT_FALSE(missing.Bind(model_.get(), "NoSuchFeature"));
  EXPECT_EQ(missing.GetElementState(), 3);
  EXPECT_EQ(missing.GetOptionCount(), -1);
  EXPECT_EQ(missing.GetVisiblePosition(), -1);

  FeatureBinding target;
  ASSERT_TRUE(target.Bind(model_.get(), "$ColorBalanceTarget"));
  EXPECT_EQ(target.GetOptionCount(), 4);
  // With four options, valid indexes run from 0 to 3, and a failed search returns 4, the count.
  // Callers have to compare with the count, not with -1.
  EXPECT_EQ(target.FindOptionByName(u"no such option"), 4);
  EXPECT_EQ(target.FindOptionByName(target.GetOptionName(2)), 2);
  EXPECT_STREQ(target.GetKeyword(), "$ColorBalanceTarget");
  EXPECT_EQ(target.IndexOfOption("Yellow"), 3u);
  EXPECT_EQ(target.IndexOfOption("Purple"), 4u);
  // Options 0 and 2 hidden, option 3 selected: the second row shown.
  ASSERT_TRUE(target.SelectOption(3));
  ASSERT_TRUE(model_->SetOptionState("$ColorBalanceTarget", "Black", OPTION_HIDDEN, TRUE));
  ASSERT_TRUE(model_->SetOptionState("$ColorBalanceTarget", "Magenta", OPTION_HIDDEN, TRUE));
  EXPECT_EQ(target.GetSelection(), 3);
  // The selection stays an index into the full list, whereas the visible position skips hidden
  // entries: with 0 and 2 hidden, index 1 is row 0 and index 3 is row 1.
  EXPECT_EQ(target.GetVisiblePosition(), 1);
  EXPECT_STREQ(target.GetSelectedKeyword(), "Yellow");

  // A constrained option is refused through the binding.
  FeatureBinding job;
  ASSERT_TRUE(job.Bind(model_.get(), "$JobType"));
  ASSERT_TRUE(model_->SetFeatureNumber("#Copies", 1));
  // Until this runs, the state of Proof need not reflect the single copy written just before.
  model_->RefreshStates();
  EXPECT_EQ(job.GetOptionState(static_cast<int>(job.IndexOfOption("Proof"))), 1);
  EXPECT_FALSE(job.SelectOption(static_cast<int>(job.IndexOfOption("Proof"))));
}

// --- The sheet's kind ----------------------------------------------------------------------------

TEST(SheetKind, TheTitleMustStandBeyondThePrintersName) {
  // The title counts just where it stands outside the printer's name. A caption equal to a printer
  // named "Printing Preferences" gives FALSE, while the same words twice give TRUE, since one of
  // them is left over.
  struct Case {
    const char16_t* caption;
    const char16_t* name;
    BOOL expected;
  } cases[] = {
      {u"M640 Printing Preferences", u"M640", TRUE},
      {u"Printing Preferences", u"Printing Preferences", FALSE},
      {u"Printing Preferences Printing Preferences", u"Printing Preferences", TRUE},
      {u"Document Properties", u"M640", FALSE},
      {u"Printing Preferences", u"", TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption, c.caption + std::char_traits<char16_t>::length(c.caption)));
    EXPECT_EQ(ContainsTitleBeyondName(c.caption, u"Printing Preferences", c.name), c.expected);
  }
  // Without a window there is no caption to examine, and the answer is kind 1 even with mode 0x40.
  EXPECT_EQ(DetectSheetKind(nullptr, u"M640", TRUE, 0x40), 1);
}

TEST_F(ModelTest, TheSheetsWindowTellsWhichSheetItIs) {
  WCHAR defaults_title[260] = {};
  // The title comes from the module's own resources, so the printer-defaults row uses the text the
  // module itself knows.
  ASSERT_GT(LoadStringW(GetFunctionModule(), 24001, defaults_title, 260), 0);
  struct Case {
    const char* name;
    std::u16string caption;
    const char16_t* printer;
    BOOL newer;
    DWORD mode;
    int kind;
  } cases[] = {
      {"preferences", u"M640 Printing Preferences", u"M640", TRUE, 0x40, 3},
      {"an application's sheet", u"M640 Printing Preferences", u"M640", TRUE, 0, 1},
      {"printer defaults", std::u16string(u"M640 ") + defaults_title, u"M640", TRUE, 0x40, 2},
      {"an unknown shell sheet", u"M640 Document Settings", u"M640", TRUE, 0x40, 2},
      {"the title only inside the name", u"Printing Preferences", u"Printing Preferences", TRUE,
       0x40, 2},
      {"an older system, not the shell's window", u"M640 Printing Preferences", u"M640", FALSE,
       0x40, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds the chain a real sheet has: a page that is a child of the frame, and a frame owned by
    // the opener. The function is given the page and must climb to the frame to find the caption.
    HWND opener = CreateWindowExW(0, u"STATIC", u"Printers", WS_POPUP, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND frame = CreateWindowExW(0, u"STATIC", c.caption.c_str(), WS_POPUP, 0, 0, 100, 100,
                                 opener, nullptr, nullptr, nullptr);
    HWND page = CreateWindowExW(0, u"STATIC", u"page", WS_CHILD, 0, 0, 10, 10, frame, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(DetectSheetKind(page, c.printer, c.newer, c.mode), c.kind);
    // Destroying an owner also destroys the windows it owns and their children, so this one call
    // removes all three.
    DestroyWindow(opener);
  }
  // The value source follows: the printer's defaults for kind 2, the user's otherwise, and the
  // printer data itself while the PostScript features are off.
  EXPECT_EQ(ChooseValueSource(printer_, nullptr, 0, TRUE), DATASOURCE_USER);
  Printer p(this);
  // The same call as above is repeated after this one value changes, so the different source can
  // be due to nothing else.
  DWORD off = 1;
  ASSERT_EQ(SetPrinterDataW(p.handle, u"OEMDisablePSFeatures", REG_DWORD,
                            reinterpret_cast<BYTE*>(&off), sizeof off),
            static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(ChooseValueSource(printer_, nullptr, 0, TRUE), DATASOURCE_PRINTERDATA);
}

TEST_F(ModelTest, CollationNeedsCopiesAndStorage) {
  // Load selected a hard disk in the core, yet it does not count here; the disk has to be among
  // the printer's installed options.
  EXPECT_FALSE(model_->CanCollate());  // one copy
  ASSERT_TRUE(model_->SetFeatureNumber("#Copies", 2));
  EXPECT_FALSE(model_->CanCollate());  // no hard disk, and a colour device counts no memory
  // The model is not loaded again, so CanCollate has to see the newly installed disk without being
  // rebuilt.
  SetInstalledOptions(std::string("Option2\0HardDisk\0\n", 18));
  EXPECT_TRUE(model_->CanCollate());
}

}  // namespace
}  // namespace psui::testing
