// The gate over the M640xe's whole settings: every combination its rules
// forbid is found whatever order it was made in, and settled by the rules'
// own actions, else by the forbidden setting's default, never by a setting
// that must stay; what cannot be settled so is refused.
#include "cns_fixture.h"

#include <gmock/gmock.h>

namespace {

using cns_testing::Ids;
using cns_testing::SettingValue;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAreArray;

using M640xeGateTest = cns_testing::M640xeTest;
using namespace cns_testing::m640xe;
constexpr WORD kTrayArea2 = 4610;

TEST_F(M640xeGateTest, EveryForbiddenCombinationIsSettledWithoutTouchingWhatMustStay) {
  struct Row {
    const char* name;
    std::vector<SettingValue> given;
    std::vector<WORD> kept;
    WORD scope;
    WORD answer;
    std::vector<SettingValue> after;  // settings the settling leaves so
    std::vector<WORD> told;           // the settings its notice names
  } const rows[] = {
      {"nothing forbidden", {}, {}, CNS_GATE_DOCUMENT, CNS_OK, {{DDMID_DUPLEX, kSimplex}}, {}},
      // The bypass tray chosen last: its paper type turns 2-sided off.
      {"2-sided transparencies from the bypass tray",
       {{DDMID_DUPLEX, kLongEdge},
        {DDMID_PAPER_SOURCE, kBypass},
        {DDMID_BYPASS_PAPER_TYPE, kTransparency}},
       {DDMID_PAPER_SOURCE},
       CNS_GATE_DOCUMENT,
       CNS_OK,
       {{DDMID_DUPLEX, kSimplex},
        {DDMID_PAPER_SOURCE, kBypass},
        {DDMID_BYPASS_PAPER_TYPE, kTransparency}},
       {DDMID_DUPLEX}},
      // 2-sided chosen last: the labels lie in the tray the job is fed
      // from, and no rule makes them plain paper.
      {"labels from the bypass tray, 2-sided kept",
       {{DDMID_DUPLEX, kLongEdge},
        {DDMID_PAPER_SOURCE, kBypass},
        {DDMID_BYPASS_PAPER_TYPE, kLabels}},
       {DDMID_DUPLEX},
       CNS_GATE_DOCUMENT,
       CNS_REFUSE,
       {{DDMID_DUPLEX, kLongEdge}, {DDMID_BYPASS_PAPER_TYPE, kLabels}},
       {}},
      // ...nor is a booklet, which brings 2-sided printing along.
      {"a booklet over transparencies in the bypass tray",
       {{DDMID_PAPER_SOURCE, kBypass},
        {DDMID_BYPASS_PAPER_TYPE, kTransparency},
        {DDMID_LAYOUT, kBooklet},
        {DDMID_DUPLEX, kLongEdge}},
       {DDMID_LAYOUT, DDMID_DUPLEX},
       CNS_GATE_DOCUMENT,
       CNS_REFUSE,
       {{DDMID_LAYOUT, kBooklet}, {DDMID_BYPASS_PAPER_TYPE, kTransparency}},
       {}},
      // Fed from another tray, what lies in the bypass tray is no part of
      // the job: envelopes there give way to the tray kept.
      {"envelopes in the bypass tray, tray 1 kept",
       {{DDMID_PAPER_SOURCE, kTray1}, {DDMID_BYPASS_PAPER_TYPE, kEnvelope}},
       {DDMID_PAPER_SOURCE},
       CNS_GATE_DOCUMENT,
       CNS_OK,
       {{DDMID_PAPER_SOURCE, kTray1}, {DDMID_BYPASS_PAPER_TYPE, 0}},
       {DDMID_BYPASS_PAPER_TYPE}},
      {"tray 2 without the optional tray",
       {{DDMID_PAPER_SOURCE, kTray2}},
       {},
       CNS_GATE_DOCUMENT,
       CNS_OK,
       {{DDMID_PAPER_SOURCE, kAuto}},
       {DDMID_PAPER_SOURCE}},
      // The unit removed: no 2-sided printing, so no booklet either.
      {"a booklet without the duplex unit",
       {{DDMID_DUPLEX_UNIT, 0}, {DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}},
       {},
       CNS_GATE_DOCUMENT,
       CNS_OK,
       {{DDMID_DUPLEX, kSimplex}, {DDMID_LAYOUT, kNormal}},
       {DDMID_DUPLEX, DDMID_LAYOUT}},
      // ...also where 2-sided printing went first: the booklet rather than
      // the unit's rule gives way.
      {"a 1-sided booklet without the duplex unit",
       {{DDMID_DUPLEX_UNIT, 0}, {DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kSimplex}},
       {},
       CNS_GATE_DOCUMENT,
       CNS_OK,
       {{DDMID_DUPLEX, kSimplex}, {DDMID_LAYOUT, kNormal}},
       {DDMID_LAYOUT}},
      {"a booklet chosen without the duplex unit",
       {{DDMID_DUPLEX_UNIT, 0}, {DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}},
       {DDMID_LAYOUT, DDMID_DUPLEX},
       CNS_GATE_DOCUMENT,
       CNS_REFUSE,
       {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}},
       {}},
      // What the model changes on its own comes before what it would ask:
      // a booklet turns 2-sided printing on rather than going.
      {"a booklet printed 1-sided",
       {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kSimplex}},
       {},
       CNS_GATE_DOCUMENT,
       CNS_OK,
       {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}},
       {DDMID_DUPLEX}},
      // A booklet's pages per sheet follow it silently.
      {"a booklet of 2 pages per sheet",
       {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}, {DDMID_PAGES_PER_SHEET, 2}},
       {},
       CNS_GATE_DOCUMENT,
       CNS_OK,
       {{DDMID_LAYOUT, kBooklet}, {DDMID_PAGES_PER_SHEET, 1}},
       {}},
      // ...and 2 pages per sheet chosen last take the booklet away.
      {"2 pages per sheet chosen in a booklet",
       {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}, {DDMID_PAGES_PER_SHEET, 2}},
       {DDMID_PAGES_PER_SHEET},
       CNS_GATE_DOCUMENT,
       CNS_OK,
       {{DDMID_LAYOUT, kNormal}, {DDMID_PAGES_PER_SHEET, 2}},
       {DDMID_LAYOUT}},
      // Colour turns black printing off, silently, as its rule says.
      {"black printing in colour",
       {{DDMID_COLOR_MODE, kColour}, {DDMID_BLACK_PRINTING, 1}},
       {},
       CNS_GATE_DOCUMENT,
       CNS_OK,
       {{DDMID_BLACK_PRINTING, 0}, {DDMID_COLOR_MODE, kColour}},
       {}},
      {"black printing in black and white",
       {{DDMID_COLOR_MODE, kBlackAndWhite}, {DDMID_BLACK_PRINTING, 1}},
       {},
       CNS_GATE_DOCUMENT,
       CNS_OK,
       {{DDMID_BLACK_PRINTING, 1}},
       {}},
      // The printer's own rules are the device sheet's: a document never
      // changes them.
      {"the tray area of a removed tray, in a document",
       {{DDMID_OPTIONAL_TRAY, 0}, {kTrayArea2, 1}},
       {},
       CNS_GATE_DOCUMENT,
       CNS_OK,
       {{kTrayArea2, 1}},
       {}},
      {"the tray area of a removed tray, on the device sheet",
       {{DDMID_OPTIONAL_TRAY, 0}, {kTrayArea2, 1}},
       {DDMID_OPTIONAL_TRAY},
       CNS_GATE_PRINTER,
       CNS_OK,
       {{kTrayArea2, 0}},
       {}},
  };
  for (const Row& row : rows) {
    FillDefaults(u"M640xe");
    cns_testing::PutSettings(row.given, &settings_, &printer_data_);
    const SettingsContext context = Context();
    CnsSettlement settled;
    cns_InitSettlement(&settled);
    EXPECT_EQ(cns_SettleRules(printer_, &context, row.scope, row.kept.data(),
                              static_cast<WORD>(row.kept.size()), &settled),
              row.answer)
        << row.name;
    for (const SettingValue& v : row.after)
      EXPECT_EQ(Get(v.ddmid, &settings_, &printer_data_), v.value) << row.name << ", " << v.ddmid;
    EXPECT_THAT(Ids(settled.told), UnorderedElementsAreArray(row.told)) << row.name;
    if (row.answer == CNS_OK) {
      WORD count = 99;
      CnsHeldRule held[4];
      EXPECT_EQ(cns_FindHeldRules(printer_, &context, row.scope, held, 4, &count), CNS_OK);
      EXPECT_EQ(count, 0) << row.name << ": a rule still holds";
    } else {
      EXPECT_NE(settled.blockedSetting, 0) << row.name;
    }
    cns_ClearSettlement(&settled);
  }
}

// The rules that hold are found on the setting each hangs on, in the order
// the settings are numbered; a rule whose actions hold already is met.
TEST_F(M640xeGateTest, TheRulesThatHoldAreFoundWhateverOrderTheSettingsWereMadeIn) {
  FillDefaults(u"M640xe");
  cns_testing::PutSettings({{DDMID_DUPLEX, kLongEdge},
                            {DDMID_PAPER_SOURCE, kBypass},
                            {DDMID_BYPASS_PAPER_TYPE, kTransparency},
                            {DDMID_DUPLEX_UNIT, 0}},
                           &settings_, &printer_data_);
  const SettingsContext context = Context();
  CnsHeldRule held[8];
  WORD count = 0;
  ASSERT_EQ(cns_FindHeldRules(printer_, &context, CNS_GATE_DOCUMENT, held, 8, &count), CNS_OK);
  std::vector<std::pair<WORD, WORD>> found;
  for (WORD i = 0; i < count; ++i) found.emplace_back(held[i].setting, held[i].rule);
  // 1 no 2-sided printing on such paper, 13 none without the unit (both on
  // 2-sided), 2 the paper type that turns 2-sided printing off.
  EXPECT_THAT(found, ElementsAreArray(std::vector<std::pair<WORD, WORD>>{
                         {DDMID_DUPLEX, 1}, {DDMID_DUPLEX, 13}, {DDMID_BYPASS_PAPER_TYPE, 2}}));
  // Fewer slots than rules: the first ones.
  ASSERT_EQ(cns_FindHeldRules(printer_, &context, CNS_GATE_DOCUMENT, held, 1, &count), CNS_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(cns_FindHeldRules(printer_, nullptr, CNS_GATE_DOCUMENT, held, 1, &count), CNS_FAILED);
}

// The settling every road takes: a value left gives back what the model's
// rules changed on entering it (unless that was chosen), a value the gate
// itself moves away from does too when asked, and dmDefaultSource says the
// source the settling left the driver on; a refusal leaves every setting
// as it was.
TEST_F(M640xeGateTest, TheJobsSettlingTakesBackWhatALeftValueBroughtAndKeepsTheSourceShown) {
  struct Row {
    const char* name;
    std::vector<SettingValue> given;
    std::vector<WORD> chosen;
    std::vector<CnsLeftValue> left;
    bool takeBackSettled;
    WORD answer;
    std::vector<SettingValue> after;
    std::vector<WORD> told;
  } const rows[] = {
      {"a booklet left for a normal layout",
       {{DDMID_LAYOUT, kNormal}, {DDMID_DUPLEX, kLongEdge}},
       {DDMID_LAYOUT},
       {{DDMID_LAYOUT, kBooklet}},
       false,
       CNS_OK,
       {{DDMID_LAYOUT, kNormal}, {DDMID_DUPLEX, kSimplex}},
       {DDMID_DUPLEX}},
      {"a booklet left for a poster, 2-sided chosen",
       {{DDMID_LAYOUT, kPoster}, {DDMID_DUPLEX, kLongEdge}},
       {DDMID_LAYOUT, DDMID_DUPLEX},
       {{DDMID_LAYOUT, kBooklet}},
       false,
       CNS_OK,
       {{DDMID_LAYOUT, kPoster}, {DDMID_DUPLEX, kLongEdge}},
       {}},
      {"a value still held gives nothing back",
       {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}},
       {},
       {{DDMID_LAYOUT, kBooklet}},
       false,
       CNS_OK,
       {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}},
       {}},
      // 2 pages per sheet take the booklet away; its 2-sided printing goes
      // with it where asked, and stays where the caller takes it back.
      {"2 pages per sheet chosen in a booklet, taken back",
       {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}, {DDMID_PAGES_PER_SHEET, 2}},
       {DDMID_PAGES_PER_SHEET},
       {},
       true,
       CNS_OK,
       {{DDMID_LAYOUT, kNormal}, {DDMID_DUPLEX, kSimplex}, {DDMID_PAGES_PER_SHEET, 2}},
       {DDMID_LAYOUT, DDMID_DUPLEX}},
      {"2 pages per sheet chosen in a booklet, left to the caller",
       {{DDMID_LAYOUT, kBooklet}, {DDMID_DUPLEX, kLongEdge}, {DDMID_PAGES_PER_SHEET, 2}},
       {DDMID_PAGES_PER_SHEET},
       {},
       false,
       CNS_OK,
       {{DDMID_LAYOUT, kNormal}, {DDMID_DUPLEX, kLongEdge}},
       {DDMID_LAYOUT}},
      // The source the driver feeds from is the one the DEVMODE shows.
      {"tray 2 without the optional tray",
       {{DDMID_PAPER_SOURCE, kTray2}, {DDMID_DEFAULT_SOURCE, kTray2}},
       {},
       {},
       false,
       CNS_OK,
       {{DDMID_PAPER_SOURCE, kAuto}, {DDMID_DEFAULT_SOURCE, kAuto}},
       {DDMID_PAPER_SOURCE}},
      {"envelopes take the bypass tray",
       {{DDMID_PAPER_SOURCE, kTray1},
        {DDMID_DEFAULT_SOURCE, kTray1},
        {DDMID_BYPASS_PAPER_TYPE, kEnvelope}},
       {},
       {},
       false,
       CNS_OK,
       {{DDMID_PAPER_SOURCE, kBypass}, {DDMID_DEFAULT_SOURCE, kBypass}},
       {DDMID_PAPER_SOURCE}},
      // A refusal puts back what was taken back on the way.
      {"a booklet left over labels in the bypass tray, 2-sided chosen",
       {{DDMID_LAYOUT, kNormal},
        {DDMID_DUPLEX, kLongEdge},
        {DDMID_PAPER_SOURCE, kBypass},
        {DDMID_BYPASS_PAPER_TYPE, kLabels}},
       {DDMID_LAYOUT, DDMID_DUPLEX},
       {{DDMID_LAYOUT, kBooklet}},
       true,
       CNS_REFUSE,
       {{DDMID_LAYOUT, kNormal}, {DDMID_DUPLEX, kLongEdge}, {DDMID_BYPASS_PAPER_TYPE, kLabels}},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FillDefaults(u"M640xe");
    cns_testing::PutSettings(row.given, &settings_, &printer_data_);
    const SettingsContext context = Context();
    CnsSettlement settled;
    cns_InitSettlement(&settled);
    const CnsJobChoice choice{row.chosen.data(), static_cast<WORD>(row.chosen.size()),
                              row.left.data(), static_cast<WORD>(row.left.size()),
                              row.takeBackSettled ? TRUE : FALSE};
    EXPECT_EQ(cns_SettleJob(printer_, &context, CNS_GATE_DOCUMENT, &choice, &settled), row.answer);
    for (const SettingValue& v : row.after)
      EXPECT_EQ(Get(v.ddmid, &settings_, &printer_data_), v.value) << v.ddmid;
    EXPECT_THAT(Ids(settled.told), UnorderedElementsAreArray(row.told));
    if (row.answer == CNS_OK) {
      // Settled settings settle to nothing.
      CnsSettlement again;
      cns_InitSettlement(&again);
      EXPECT_EQ(cns_SettleJob(printer_, &context, CNS_GATE_DOCUMENT, nullptr, &again), CNS_OK);
      EXPECT_THAT(Ids(again.changed), ::testing::IsEmpty());
      cns_ClearSettlement(&again);
    }
    cns_ClearSettlement(&settled);
  }
  CnsSettlement settled;
  cns_InitSettlement(&settled);
  const CnsJobChoice missing{nullptr, 1, nullptr, 0, FALSE};
  const SettingsContext context = Context();
  EXPECT_EQ(cns_SettleJob(printer_, &context, CNS_GATE_DOCUMENT, &missing, &settled), CNS_FAILED);
  EXPECT_EQ(cns_SettleJob(printer_, nullptr, CNS_GATE_DOCUMENT, nullptr, &settled), CNS_FAILED);
  cns_ClearSettlement(&settled);
}

}  // namespace
