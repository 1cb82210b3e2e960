// The policy's fixed tables: the items and plain keys the file may hold,
// the value words, and how each policy value maps onto its setting.
#include "ddmid.h"
#include "stores/pol_internal.h"

namespace {

// Settings the policy controls, by their DDMIDs.

// clang-format off
constexpr PolicyItemDef kItems[] = {
    {u"Special1", DDMID_SPECIAL_1},     {u"ColorMode", DDMID_COLOR_MODE},
    {u"JobType", DDMID_JOB_TYPE},       {u"duplex", DDMID_DUPLEX},
    {u"banner", DDMID_COVER_SHEET},         {u"staple", DDMID_STAPLE},
    {u"punch", DDMID_PUNCH},           {u"fonttype", DDMID_TRUETYPE_AS_BITMAPS},
    {u"font_subst", DDMID_TRUETYPE_HANDLING}, {u"AccountMode", DDMID_ACCOUNT_MODE},
    {u"popup_admin", DDMID_OWNER_PROMPT}, {u"popup_user", DDMID_ACCOUNT_OWNER_PROMPT},
};
// clang-format on

// clang-format off
constexpr PolicyWord kWords[] = {
    {u"on", 1},           {u"off", 0},          {u"true", 1},          {u"false", 0},
    {u"auto_color", 0},   {u"gray", 1},         {u"color", 2},         {u"hide", 0},
    {u"dimout", 1},       {u"show", 2},         {u"normal_print", 0},  {u"secure_print", 1},
    {u"sample_print", 2}, {u"box_print", 3},    {u"delay_print", 4},
};
// clang-format on

constexpr PolicyPlainKeyDef kPlainKeys[] = {
    {u"USE_SPECIAL1", POL_KEY_USE_SPECIAL1},
    {u"MONOCOLOR_PRINT", POL_KEY_MONOCOLOR_PRINT},
    {u"SECURE_PRINT", POL_KEY_SECURE_PRINT},
};

// A key may own several rows, so a reader has to go on past the first match: MONOCOLOR_PRINT sets
// the colour mode to 1 (the word gray) and the gray flag to 0. The gray flag is no entry of
// kItems, so among these tables only this row reaches it. Each value here maps onto itself in the
// value map of its setting.
constexpr PolicyKeySetting kKeySettings[] = {
    {POL_KEY_USE_SPECIAL1, DDMID_SPECIAL_1, 1, POL_FLAG_ENFORCED | POL_FLAG_SHOW},
    {POL_KEY_MONOCOLOR_PRINT, DDMID_COLOR_MODE, 1, POL_FLAG_ENFORCED | POL_FLAG_DIMOUT},
    {POL_KEY_MONOCOLOR_PRINT, DDMID_GRAY_FLAG, 0, POL_FLAG_ENFORCED},
    {POL_KEY_SECURE_PRINT, DDMID_JOB_TYPE, 1, POL_FLAG_ENFORCED | POL_FLAG_DIMOUT},
};

// Fits the words on and true (1) and off and false (0).
constexpr PolicyValuePair kOnOff[] = {{1, 1}, {0, 0}};
// The policy numbers are those of the words auto_color (0), gray (1) and color (2).
constexpr PolicyValuePair kColorModes[] = {{0, 0}, {2, 2}, {1, 1}};
// Job types follow the words normal_print (0) to delay_print (4); a sixth type needs both a word
// and a pair.
constexpr PolicyValuePair kJobTypes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
// The policy counts duplex from 0; dmDuplex from 1 (DMDUP_SIMPLEX).
constexpr PolicyValuePair kDuplexModes[] = {{0, 1}, {1, 2}, {2, 3}};
// Used for the cover sheet, the item the file calls banner.
constexpr PolicyValuePair kZeroToTwo[] = {{0, 0}, {1, 1}, {2, 2}};
// Staple positions 9 and 10 are numbered the other way round in the setting.
constexpr PolicyValuePair kStaples[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3},  {4, 4}, {5, 5},
                                        {6, 6}, {7, 7}, {8, 8}, {9, 10}, {10, 9}};
// Values 0 to 5 have a pair; a policy value of 6 finds none.
constexpr PolicyValuePair kPunches[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
// The two scales run in opposite directions, setting = 2 - policy: font_subst.enforced=0 is parsed
// as 0 and pairs with 2, while 1 stays 1.
constexpr PolicyValuePair kFontSubstitutions[] = {{0, 2}, {1, 1}, {2, 0}};
constexpr PolicyValuePair kZeroOne[] = {{0, 0}, {1, 1}};

// The span only points at one of the arrays above, which live as long as the program does.
struct ValueMapRow {
  WORD ddmid;
  std::span<const PolicyValuePair> pairs;
};

// clang-format off
constexpr ValueMapRow kValueMaps[] = {
    {DDMID_SPECIAL_1, kOnOff},        {DDMID_GRAY_FLAG, kOnOff},
    {DDMID_COLOR_MODE, kColorModes},  {DDMID_JOB_TYPE, kJobTypes},
    {DDMID_DUPLEX, kDuplexModes},    {DDMID_COVER_SHEET, kZeroToTwo},
    {DDMID_STAPLE, kStaples},        {DDMID_PUNCH, kPunches},
    {DDMID_TRUETYPE_AS_BITMAPS, kOnOff},        {DDMID_TRUETYPE_HANDLING, kFontSubstitutions},
    {DDMID_ACCOUNT_MODE, kZeroOne},   {DDMID_OWNER_PROMPT, kZeroOne},
    {DDMID_ACCOUNT_OWNER_PROMPT, kZeroOne},
};
// clang-format on

}  // namespace

std::span<const PolicyItemDef> pol_ItemTable() { return kItems; }
// One word list serves all keys, so a word gives the same number whichever item it stands under,
// and the first match counts.
std::span<const PolicyWord> pol_WordTable() { return kWords; }
std::span<const PolicyPlainKeyDef> pol_PlainKeyTable() { return kPlainKeys; }
std::span<const PolicyKeySetting> pol_KeySettings() { return kKeySettings; }

// A linear search by ddmid. All settings named in kItems and kKeySettings have a row; a setting
// added there without one gets the empty span.
std::span<const PolicyValuePair> pol_ValueMap(WORD ddmid) {
  for (const ValueMapRow& row : kValueMaps) {
    if (row.ddmid == ddmid) return row.pairs;
  }
  return {};
}
