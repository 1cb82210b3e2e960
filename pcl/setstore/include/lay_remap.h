// Finishing positions that follow the page: the rule lookup that picks an
// answer by page orientation and paper feed, and the table of staple and
// punch positions it is used with. The settings store uses it to derive the
// stored position codes (326, 344) from staple and punch (320, 341); the
// settings model uses it the other way round.
#pragma once

#include <platform/win/types.h>

#include <cstddef>

// One rule: for this orientation and feed class, output A or output B.
struct RemapRule {
  WORD orientation;  // setting 7: 1 portrait, 2 landscape
  WORD feedClass;    // 1 or 2; LAY_RULES_END ends a rule list
  WORD outputA;
  WORD outputB;
};
static_assert(sizeof(RemapRule) == 8);

// What the rules are matched against.
struct RemapInput {
  WORD orientation;  // setting 7
  WORD feed;         // setting 295: class 1 is 1, 4 or 16; class 2 is 2, 8 or 32
  WORD position;     // the position code or value being remapped
};

constexpr WORD LAY_RULES_END = 99;
constexpr int LAY_OUTPUT_A = 0;
constexpr int LAY_OUTPUT_B = 1;

// Finds the first rule whose orientation equals input->orientation and whose
// feed class holds input->feed, and writes its output B (selector 1) or A
// (any other selector) to *output. A rule with that orientation and a class
// other than 1 or 2 ends the search. Answers 0 found, 1 not found or an
// argument missing.
int lay_MatchRemapRule(int selector, const RemapRule* rules, const RemapInput* input, WORD* output);

// One row of the finishing table: the stored position codes of settings 326
// (staple) and 344 (punch) and the values of settings 320 (staple) and 341
// (punch) that belong together. 0xFFFF: the row has no punch position.
struct FinishingPosition {
  WORD stapleCode;
  WORD punchCode;
  WORD stapleValue;
  WORD punchValue;
};

constexpr std::size_t LAY_FINISHING_ROWS = 11;
extern const FinishingPosition lay_kFinishingPositions[LAY_FINISHING_ROWS];

// Rows 1-8 of the finishing table turn with the page: each has one rule per
// orientation and feed class, naming the row to go to. Output A leads from a
// stored code's row to the row of the value shown for this page (326/344 to
// 320/341); output B leads back (320/341 to 326/344). Rows 0, 9 and 10 stay
// where they are whatever the page.
constexpr std::size_t LAY_FIRST_TURNING_ROW = 1;
constexpr std::size_t LAY_LAST_TURNING_ROW = 8;
extern const RemapRule lay_kFinishingRules[LAY_LAST_TURNING_ROW][5];

// The rules of a row of the finishing table, or null for a row that stays.
inline const RemapRule* lay_FinishingRulesOf(std::size_t row) {
  return row >= LAY_FIRST_TURNING_ROW && row <= LAY_LAST_TURNING_ROW ? lay_kFinishingRules[row - 1]
                                                                     : nullptr;
}

// The binding position (setting 267) for the binding code of setting 325
// in input->position on this page: 0 for code 0 on any page. 0 found, 1
// for another code, a page the rules do not know, or a missing argument.
int lay_RemapPosition(const RemapInput* input, WORD* output);

// The staple value (ddmid 320, from the code of setting 326) or the punch
// value (ddmid 341, from the code of setting 344) for the position code in
// input->position on this page. 0 found, 1 for another DDMID, an unknown
// code, a page the rules do not know, or a missing argument.
int lay_RemapFinishing(WORD ddmid, const RemapInput* input, WORD* output);
