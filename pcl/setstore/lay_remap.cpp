// Finishing positions that follow the page: the rule lookup and the staple
// and punch table it works on.
#include "lay_remap.h"

#include "ddmid.h"

namespace {

bool InFeedClass(WORD feedClass, WORD feed) {
  switch (feedClass) {
    case 1:
      return feed == 1 || feed == 4 || feed == 16;
    case 2:
      return feed == 2 || feed == 8 || feed == 32;
    default:
      return false;
  }
}

}  // namespace

int lay_MatchRemapRule(int selector, const RemapRule* rules, const RemapInput* input,
                       WORD* output) {
  if (!rules || !input || !output) return 1;
  for (const RemapRule* rule = rules; rule->feedClass != LAY_RULES_END; ++rule) {
    if (rule->orientation != input->orientation) continue;
    if (rule->feedClass != 1 && rule->feedClass != 2) return 1;
    if (InFeedClass(rule->feedClass, input->feed)) {
      *output = selector == LAY_OUTPUT_B ? rule->outputB : rule->outputA;
      return 0;
    }
  }
  return 1;
}

// clang-format off
constexpr FinishingPosition lay_kFinishingPositions[LAY_FINISHING_ROWS] = {
    // staple code, punch code, staple value, punch value
    {0x0000, 0x0000, 0, 0},
    {0x0101, 0x0101, 3, 2},
    {0x0202, 0x0202, 5, 3},
    {0x0303, 0x0303, 7, 4},
    {0x0404, 0x0404, 1, 1},
    {0x0103, 0xFFFF, 4, 0xFFFF},
    {0x0104, 0xFFFF, 2, 0xFFFF},
    {0x0204, 0xFFFF, 6, 0xFFFF},
    {0x0203, 0xFFFF, 8, 0xFFFF},
    {0x0606, 0x0606, 9, 5},
    {0x0707, 0xFFFF, 10, 0xFFFF},
};
// clang-format on

// Portrait with a class-1 feed answers like landscape with class 2, and
// portrait with class 2 like landscape with class 1. Output B undoes output
// A for every orientation and feed class, so that a value written, the code
// derived from it and the value derived back from that code agree.
constexpr RemapRule lay_kFinishingRules[LAY_LAST_TURNING_ROW][5] = {
    // {orientation, feed class, row from the code's row, row back to the code's row}
    {{1, 1, 1, 1}, {1, 2, 2, 3}, {2, 1, 2, 3}, {2, 2, 1, 1}, {0, LAY_RULES_END, 0, 0}},  // row 1
    {{1, 1, 3, 4}, {1, 2, 4, 1}, {2, 1, 4, 1}, {2, 2, 3, 4}, {0, LAY_RULES_END, 0, 0}},  // row 2
    {{1, 1, 4, 2}, {1, 2, 1, 4}, {2, 1, 1, 4}, {2, 2, 4, 2}, {0, LAY_RULES_END, 0, 0}},  // row 3
    {{1, 1, 2, 3}, {1, 2, 3, 2}, {2, 1, 3, 2}, {2, 2, 2, 3}, {0, LAY_RULES_END, 0, 0}},  // row 4
    {{1, 1, 6, 6}, {1, 2, 5, 5}, {2, 1, 5, 5}, {2, 2, 6, 6}, {0, LAY_RULES_END, 0, 0}},  // row 5
    {{1, 1, 5, 5}, {1, 2, 7, 8}, {2, 1, 7, 8}, {2, 2, 5, 5}, {0, LAY_RULES_END, 0, 0}},  // row 6
    {{1, 1, 7, 7}, {1, 2, 8, 6}, {2, 1, 8, 6}, {2, 2, 7, 7}, {0, LAY_RULES_END, 0, 0}},  // row 7
    {{1, 1, 8, 8}, {1, 2, 6, 7}, {2, 1, 6, 7}, {2, 2, 8, 8}, {0, LAY_RULES_END, 0, 0}},  // row 8
};

namespace {

// Output B of rule `rule` must lead back, through output A of the same
// orientation and class, to the row the rules belong to.
constexpr bool OutputBUndoesOutputA() {
  for (std::size_t row = 1; row <= LAY_LAST_TURNING_ROW; ++row) {
    for (std::size_t rule = 0; rule < 4; ++rule) {
      const WORD back = lay_kFinishingRules[row - 1][rule].outputB;
      if (back < 1 || back > LAY_LAST_TURNING_ROW) return false;
      if (lay_kFinishingRules[back - 1][rule].outputA != row) return false;
    }
  }
  return true;
}
static_assert(OutputBUndoesOutputA());

}  // namespace

namespace {

constexpr WORD kNoPosition = 0xFFFF;

// Binding codes 1-4 of setting 325: the binding position on each page.
// clang-format off
constexpr RemapRule kBindingRules[4][5] = {
    // {orientation, feed class, position, unused}
    {{1, 1, 6, 0}, {1, 2, 5, 0}, {2, 1, 5, 0}, {2, 2, 6, 0}, {0, LAY_RULES_END, 0, 0}},  // code 1
    {{1, 1, 8, 0}, {1, 2, 4, 0}, {2, 1, 4, 0}, {2, 2, 8, 0}, {0, LAY_RULES_END, 0, 0}},  // code 2
    {{1, 1, 1, 0}, {1, 2, 3, 0}, {2, 1, 3, 0}, {2, 2, 1, 0}, {0, LAY_RULES_END, 0, 0}},  // code 3
    {{1, 1, 2, 0}, {1, 2, 7, 0}, {2, 1, 7, 0}, {2, 2, 2, 0}, {0, LAY_RULES_END, 0, 0}},  // code 4
};
// clang-format on

}  // namespace

int lay_RemapPosition(const RemapInput* input, WORD* output) {
  if (input == nullptr || output == nullptr) return 1;
  if (input->position == 0) {
    *output = 0;
    return 0;
  }
  if (input->position > 4) return 1;
  return lay_MatchRemapRule(LAY_OUTPUT_A, kBindingRules[input->position - 1], input, output);
}

int lay_RemapFinishing(WORD ddmid, const RemapInput* input, WORD* output) {
  if (input == nullptr || output == nullptr) return 1;
  if (ddmid != DDMID_STAPLE && ddmid != DDMID_PUNCH) return 1;
  const bool staple = ddmid == DDMID_STAPLE;
  // A row without a punch position holds no punch code to be found.
  if (input->position == kNoPosition) return 1;
  for (std::size_t row = 0; row < LAY_FINISHING_ROWS; ++row) {
    const FinishingPosition& entry = lay_kFinishingPositions[row];
    if ((staple ? entry.stapleCode : entry.punchCode) != input->position) continue;
    std::size_t target = row;
    if (const RemapRule* rules = lay_FinishingRulesOf(row)) {
      WORD turned = 0;
      if (lay_MatchRemapRule(LAY_OUTPUT_A, rules, input, &turned) != 0) return 1;
      target = turned;
    }
    const FinishingPosition& reached = lay_kFinishingPositions[target];
    *output = staple ? reached.stapleValue : reached.punchValue;
    return 0;
  }
  return 1;
}
