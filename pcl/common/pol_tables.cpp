// The policy's fixed tables: the items and plain keys the file may hold,
// the value words, and how each policy value maps onto its setting.
#include "pol_internal.h"

namespace {

// Settings the policy controls, by their DDMIDs.
constexpr WORD kSpecial1 = 5153;
constexpr WORD kColorMode = 270;
constexpr WORD kGrayFlag = 1295;
constexpr WORD kJobType = 334;
constexpr WORD kDuplex = 16;
constexpr WORD kBanner = 332;
constexpr WORD kStaple = 320;
constexpr WORD kPunch = 341;
constexpr WORD kFontType = 1335;
constexpr WORD kFontSubstitution = 292;
constexpr WORD kAccountMode = 5163;
constexpr WORD kPopupAdmin = 5164;
constexpr WORD kPopupUser = 5165;

// clang-format off
constexpr PolicyItemDef kItems[] = {
    {u"Special1", kSpecial1},     {u"ColorMode", kColorMode},
    {u"JobType", kJobType},       {u"duplex", kDuplex},
    {u"banner", kBanner},         {u"staple", kStaple},
    {u"punch", kPunch},           {u"fonttype", kFontType},
    {u"font_subst", kFontSubstitution}, {u"AccountMode", kAccountMode},
    {u"popup_admin", kPopupAdmin}, {u"popup_user", kPopupUser},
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

constexpr PolicyKeySetting kKeySettings[] = {
    {POL_KEY_USE_SPECIAL1, kSpecial1, 1, POL_FLAG_ENFORCED | POL_FLAG_SHOW},
    {POL_KEY_MONOCOLOR_PRINT, kColorMode, 1, POL_FLAG_ENFORCED | POL_FLAG_DIMOUT},
    {POL_KEY_MONOCOLOR_PRINT, kGrayFlag, 0, POL_FLAG_ENFORCED},
    {POL_KEY_SECURE_PRINT, kJobType, 1, POL_FLAG_ENFORCED | POL_FLAG_DIMOUT},
};

constexpr PolicyValuePair kOnOff[] = {{1, 1}, {0, 0}};
constexpr PolicyValuePair kColorModes[] = {{0, 0}, {2, 2}, {1, 1}};
constexpr PolicyValuePair kJobTypes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
// The policy counts duplex from 0; dmDuplex from 1 (DMDUP_SIMPLEX).
constexpr PolicyValuePair kDuplexModes[] = {{0, 1}, {1, 2}, {2, 3}};
constexpr PolicyValuePair kZeroToTwo[] = {{0, 0}, {1, 1}, {2, 2}};
// Staple positions 9 and 10 are numbered the other way round in the setting.
constexpr PolicyValuePair kStaples[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3},  {4, 4}, {5, 5},
                                        {6, 6}, {7, 7}, {8, 8}, {9, 10}, {10, 9}};
constexpr PolicyValuePair kPunches[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
constexpr PolicyValuePair kFontSubstitutions[] = {{0, 2}, {1, 1}, {2, 0}};
constexpr PolicyValuePair kZeroOne[] = {{0, 0}, {1, 1}};

struct ValueMapRow {
  WORD ddmid;
  std::span<const PolicyValuePair> pairs;
};

// clang-format off
constexpr ValueMapRow kValueMaps[] = {
    {kSpecial1, kOnOff},        {kGrayFlag, kOnOff},
    {kColorMode, kColorModes},  {kJobType, kJobTypes},
    {kDuplex, kDuplexModes},    {kBanner, kZeroToTwo},
    {kStaple, kStaples},        {kPunch, kPunches},
    {kFontType, kOnOff},        {kFontSubstitution, kFontSubstitutions},
    {kAccountMode, kZeroOne},   {kPopupAdmin, kZeroOne},
    {kPopupUser, kZeroOne},
};
// clang-format on

}  // namespace

std::span<const PolicyItemDef> pol_ItemTable() { return kItems; }
std::span<const PolicyWord> pol_WordTable() { return kWords; }
std::span<const PolicyPlainKeyDef> pol_PlainKeyTable() { return kPlainKeys; }
std::span<const PolicyKeySetting> pol_KeySettings() { return kKeySettings; }

std::span<const PolicyValuePair> pol_ValueMap(WORD ddmid) {
  for (const ValueMapRow& row : kValueMaps) {
    if (row.ddmid == ddmid) return row.pairs;
  }
  return {};
}
