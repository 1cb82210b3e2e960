// The finishing-position rule lookup and its tables.
#include "lay_remap.h"

#include "ddmid.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the lookup that turns a stored position code into the value for a page, from the rule
// matcher at the bottom to the two remap calls on top. A rule matches on orientation and on the
// class of the feed, then yields one of its two outputs, the selector saying which. The matcher is
// tested on small hand-made rule lists, then on the real finishing tables, which are compared with
// a table of expected rows. The last two tests go through the public calls for binding, staple and
// punch codes, so a wrong row in the tables shows up there too.
struct MatchCase {
  const char* name;
  std::vector<RemapRule> rules;  // without the end row
  RemapInput input;
  int selector;
  int result;
  WORD output;  // when found
};

TEST(MatchRemapRule, FirstRuleOfTheOrientationWhoseClassHoldsTheFeed) {
  const std::vector<RemapRule> portraitLandscape = {
      {1, 1, 10, 11}, {1, 2, 20, 21}, {2, 1, 30, 31}, {2, 2, 40, 41}};
  // clang-format off
  const MatchCase cases[] = {
      {"portrait, feed 1 is class 1", portraitLandscape, {1, 1, 0}, LAY_OUTPUT_A, 0, 10},
      {"portrait, feed 4 is class 1", portraitLandscape, {1, 4, 0}, LAY_OUTPUT_B, 0, 11},
      {"portrait, feed 16 is class 1", portraitLandscape, {1, 16, 0}, LAY_OUTPUT_A, 0, 10},
      {"portrait, feed 2 is class 2", portraitLandscape, {1, 2, 0}, LAY_OUTPUT_A, 0, 20},
      {"landscape, feed 8 is class 2", portraitLandscape, {2, 8, 0}, LAY_OUTPUT_B, 0, 41},
      {"landscape, feed 32 is class 2", portraitLandscape, {2, 32, 0}, LAY_OUTPUT_A, 0, 40},
      {"landscape, feed 1", portraitLandscape, {2, 1, 0}, LAY_OUTPUT_B, 0, 31},
      {"any selector but 1 is output A", portraitLandscape, {2, 1, 0}, 2, 0, 30},
      {"feed 3 is in no class", portraitLandscape, {1, 3, 0}, LAY_OUTPUT_A, 1, 0},
      {"feed 0 is in no class", portraitLandscape, {2, 0, 0}, LAY_OUTPUT_A, 1, 0},
      {"feed 64 is in no class", portraitLandscape, {2, 64, 0}, LAY_OUTPUT_A, 1, 0},
      {"orientation without rules", portraitLandscape, {3, 1, 0}, LAY_OUTPUT_A, 1, 0},
      {"first match wins", {{1, 1, 5, 5}, {1, 1, 6, 6}}, {1, 1, 0}, LAY_OUTPUT_A, 0, 5},
      {"another class of the orientation ends the search", {{1, 7, 5, 5}, {1, 1, 6, 6}}, {1, 1, 0}, LAY_OUTPUT_A, 1, 0},
      {"another class of another orientation is passed", {{2, 7, 5, 5}, {1, 1, 6, 6}}, {1, 1, 0}, LAY_OUTPUT_A, 0, 6},
      {"no rules", {}, {1, 1, 0}, LAY_OUTPUT_A, 1, 0},
  };
  // clang-format on
  for (const MatchCase& c : cases) {
    // Names the case in a failure message, since the expectations below are shared by the whole
    // table.
    SCOPED_TRACE(c.name);
    // The case is const, so the end row goes onto a copy. The matcher gets a bare pointer without
    // a length and needs that row to stop; with it, the case without rules still passes a valid
    // one-row list.
    std::vector<RemapRule> rules = c.rules;
    rules.push_back({0, LAY_RULES_END, 0, 0});
    // 0xEEEE is no output of the cases, so finding it afterwards proves that a failed match left
    // the caller's variable alone.
    WORD output = 0xEEEE;
    EXPECT_EQ(lay_MatchRemapRule(c.selector, rules.data(), &c.input, &output), c.result);
    EXPECT_EQ(output, c.result == 0 ? c.output : 0xEEEE);
  }
}

TEST(MatchRemapRule, MissingArgumentsFindNothing) {
  const RemapRule rules[] = {{1, 1, 5, 5}, {0, LAY_RULES_END, 0, 0}};
  const RemapInput input{1, 1, 0};
  WORD output = 0;
  EXPECT_EQ(lay_MatchRemapRule(0, nullptr, &input, &output), 1);
  EXPECT_EQ(lay_MatchRemapRule(0, rules, nullptr, &output), 1);
  EXPECT_EQ(lay_MatchRemapRule(0, rules, &input, nullptr), 1);
}

// From a stored staple or punch code's row to the row of the value shown on
// the page, for portrait class 1, portrait class 2, landscape class 1 and
// landscape class 2.
const WORD kFromCode[8][4] = {
    {1, 2, 2, 1}, {3, 4, 4, 3}, {4, 1, 1, 4}, {2, 3, 3, 2},
    {6, 5, 5, 6}, {5, 7, 7, 5}, {7, 8, 8, 7}, {8, 6, 6, 8},
};

TEST(FinishingRules, TurningRowsHaveOneRulePerOrientationAndClass) {
  // One page per column of kFromCode, in the same order: feed 1 stands for class 1 and feed 2 for
  // class 2.
  const RemapInput pages[4] = {{1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {2, 2, 0}};
  for (std::size_t row = 0; row < LAY_FINISHING_ROWS; ++row) {
    SCOPED_TRACE(row);
    const RemapRule* rules = lay_FinishingRulesOf(row);
    // Row 0 and the rows above 8 do not depend on the page, so they must have no rule list at all.
    const bool turns = row >= 1 && row <= 8;
    ASSERT_EQ(rules != nullptr, turns);
    if (!turns) continue;
    for (std::size_t page = 0; page < 4; ++page) {
      WORD toValue = 0, toCode = 0;
      // These must be assertions: a failed lookup would leave toCode at 0, and toCode - 1 would
      // then index before the start of kFromCode.
      ASSERT_EQ(lay_MatchRemapRule(LAY_OUTPUT_A, rules, &pages[page], &toValue), 0);
      // Each column of kFromCode holds 1 to 8 once, so the way back is unique. For row 1 on
      // portrait class 2, output A is 2, while output B must be 3, because the third line has 1 in
      // that column.
      ASSERT_EQ(lay_MatchRemapRule(LAY_OUTPUT_B, rules, &pages[page], &toCode), 0);
      EXPECT_EQ(toValue, kFromCode[row - 1][page]) << "page " << page;
      // Output B leads back: the code's row, turned forward, is this row.
      EXPECT_EQ(kFromCode[toCode - 1][page], row) << "page " << page;
    }
    // Two unknown orientations and a feed without a class: a turning row has no fallback rule for
    // them.
    for (RemapInput odd : {RemapInput{0, 1, 0}, RemapInput{3, 2, 0}, RemapInput{1, 3, 0}}) {
      WORD out = 0;
      EXPECT_EQ(lay_MatchRemapRule(LAY_OUTPUT_B, rules, &odd, &out), 1);
    }
  }
}

TEST(LayRemap, BindingCodesGiveTheBindingPositionOfThePage) {
  const WORD P = 1, L = 2;
  const struct {
    WORD code;
    WORD positions[4];  // portrait class 1, portrait class 2, landscape class 1, class 2
  } table[] = {{0, {0, 0, 0, 0}},
               {1, {6, 5, 5, 6}},
               {2, {8, 4, 4, 8}},
               {3, {1, 3, 3, 1}},
               {4, {2, 7, 7, 2}}};
  // Two feeds of the same class per column, so that the result is seen to depend on the class and
  // not on the single feed.
  const RemapInput pages[4][2] = {{{P, 1, 0}, {P, 16, 0}},
                                  {{P, 2, 0}, {P, 32, 0}},
                                  {{L, 4, 0}, {L, 1, 0}},
                                  {{L, 8, 0}, {L, 2, 0}}};
  for (const auto& row : table) {
    for (int page = 0; page < 4; ++page) {
      for (RemapInput input : pages[page]) {
        // The code to translate travels in the input itself. Code 2 on landscape feed 8, which is
        // class 2, must come out as position 8.
        input.position = row.code;
        WORD out = 0xEEEE;
        ASSERT_EQ(lay_RemapPosition(&input, &out), 0) << row.code << " page " << page;
        EXPECT_EQ(out, row.positions[page]) << row.code << " page " << page;
      }
    }
  }
  WORD out = 0;
  // Code 5 is unknown, orientation 3 has no rules, and feed 3 belongs to no class.
  const RemapInput failing[] = {{P, 1, 5}, {3, 1, 1}, {3, 1, 4}, {P, 3, 2}};
  for (const RemapInput& input : failing) EXPECT_EQ(lay_RemapPosition(&input, &out), 1);
  // Orientation 3 and feed 3 would fail with codes 1 to 4, but code 0 succeeds without a matching
  // page.
  const RemapInput code0{3, 3, 0};
  EXPECT_EQ(lay_RemapPosition(&code0, &out), 0) << "code 0 on any page";
  EXPECT_EQ(out, 0);
  EXPECT_EQ(lay_RemapPosition(nullptr, &out), 1);
  EXPECT_EQ(lay_RemapPosition(&code0, nullptr), 1);
}

TEST(LayRemap, FinishingCodesGiveTheValueOfThePage) {
  const WORD P = 1, L = 2;
  const WORD kStaple = DDMID_STAPLE, kPunch = DDMID_PUNCH;
  const struct {
    const char* name;
    WORD ddmid;
    RemapInput input;
    int result;
    WORD value;
  } cases[] = {
      {"staple 0x101, portrait class 1: row 1", kStaple, {P, 1, 0x101}, 0, 3},
      {"staple 0x101, landscape class 1: row 2", kStaple, {L, 1, 0x101}, 0, 5},
      {"staple 0x101, portrait class 2: row 2", kStaple, {P, 2, 0x101}, 0, 5},
      {"staple 0x103, portrait class 1: row 6", kStaple, {P, 4, 0x103}, 0, 2},
      {"staple 0x203, landscape class 2: row 8", kStaple, {L, 32, 0x203}, 0, 8},
      {"staple 0x606 stays", kStaple, {L, 2, 0x606}, 0, 9},
      {"staple 0x707 stays", kStaple, {P, 1, 0x707}, 0, 10},
      {"staple 0 stays", kStaple, {P, 1, 0}, 0, 0},
      {"punch 0x202, portrait class 2: row 4", kPunch, {P, 2, 0x202}, 0, 1},
      {"punch 0x303, landscape class 1: row 1", kPunch, {L, 16, 0x303}, 0, 2},
      {"punch 0x606 whatever the page", kPunch, {3, 64, 0x606}, 0, 5},
      {"punch 0x103 is no punch code", kPunch, {P, 1, 0x103}, 1, 0},
      {"punch 0xFFFF is no position", kPunch, {P, 1, 0xFFFF}, 1, 0},
      {"unknown staple code", kStaple, {P, 1, 0x505}, 1, 0},
      {"turning row on an unknown page", kStaple, {3, 1, 0x101}, 1, 0},
      {"another setting", DDMID_BINDING_CODE, {P, 1, 0x101}, 1, 0},
  };
  // The code selects a row, the page turns it into another row, and that row gives the value.
  // Staple 0x101 starts at row 1; landscape class 1 turns it to row 2, whose staple value is 5.
  // Staples and punches read different values from a row: row 1 is 3 for a staple and 2 for a
  // punch.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WORD out = 0;
    EXPECT_EQ(lay_RemapFinishing(c.ddmid, &c.input, &out), c.result);
    // The value is compared on success alone; this test does not fix what a failed call leaves in
    // out.
    if (c.result == 0) {
      EXPECT_EQ(out, c.value);
    }
  }
  WORD out = 0;
  const RemapInput input{P, 1, 0x101};
  EXPECT_EQ(lay_RemapFinishing(kStaple, nullptr, &out), 1);
  EXPECT_EQ(lay_RemapFinishing(kStaple, &input, nullptr), 1);
}

}  // namespace
