// The 85 change rules, in the order they are tried.
#include "fm_rules_table.h"

namespace {

// Holds the constant data behind dependent changes in the printer sheet, where choosing one
// feature's value can force others. Named option sets feed the condition lists (COND) and result
// lists (RES). Each row of kRules ties a triggering feature and option set to a result list and,
// unless built by Always, to a condition list, with N supplying the array lengths. Nothing here
// tests a value: ChangeRules only hands out the table and its length. Several families of rows
// repeat one decision with a different feature as the trigger, so those rows have to be changed
// together.
constexpr char kLarge[] = "A3\0B4\0Tabloid\0QV8-KAI\0QV8-KAI-GCO\0";
// The same names stand in kSmallSizes in the header, as those of kLarge do in kLargeSizes, so a
// new paper size has to go into both copies. A size in neither set, such as Legal, triggers none
// of the page size rules.
constexpr char kSmall[] = "A4\0B5\0Letter\0QV16-KAI\0QV16-KAI-GCO\0";
constexpr char kMixSt[] = "MixStapleSingle\0MixStapleDouble\0";
// Each entry is a literal of its own because a digit straight after \0 would join the escape:
// written as one string, "1\04\0" holds the single character with octal code 4 instead of a null
// followed by the digit 4. The compiler joins the pieces only after reading the escapes, so the
// entries stay apart.
constexpr char kSquare[] = "1\0" "4\0" "9\0" "16\0";
// The margin rules treat these counts as the reverse of kSquare: a wide count in portrait falls
// under the same limits as a square count in landscape, and a wide count in landscape under those
// of a square count in portrait.
constexpr char kWide[] = "2\0" "6\0";
// Margin locations that the rules refuse for a square count in portrait and for a wide count in
// landscape. When the page count changes, rules 51 and 52 drop a refused location to None. When
// the orientation changes, rules 61 to 68 swap it for a partner from kLongLeft.
constexpr char kShortLeft[] = "LeftSef\0RightSef\0TopLef\0BottomLef\0";
// The reverse set, refused for a wide count in portrait and a square count in landscape; rules 53
// to 60 swap these for partners from kShortLeft. The two mappings are inverses: with 2 pages per
// sheet, BottomSef becomes LeftSef on turning to portrait (rule 53) and BottomSef again on turning
// back to landscape (rule 62).
constexpr char kLongLeft[] = "LeftLef\0RightLef\0TopSef\0BottomSef\0";
// The written \0 ends the entry and the literal's own terminator ends the list, so this takes 10
// bytes: eight letters and two nulls. Leaving out the \0 would leave the list without its closing
// null.
constexpr char kPortrait[] = "Portrait\0";
// Rules 4 to 21 choose $ImageRotation for mixed stapling or punching. A large size in landscape
// with $MixSizedOrientation Portrait gives PortOnly, a small size in portrait with Landscape gives
// LandOnly, and the other combinations give None. Staple, punch, page size and both orientations
// each have their own trigger rows, so the outcome is the same whichever changed last; a new
// combination needs all of them.
constexpr char kLandscape[] = "Landscape\0";
constexpr char kMixPunch[] = "MixPunch\0";
constexpr char kNone[] = "None\0";
constexpr char kFalse[] = "False\0";
constexpr char kTrue[] = "True\0";
// Rules 22 to 31 keep one fold side for mixed jobs: a large size in landscape takes ZFoldLeft, and
// a large size in portrait or any small size takes ZFoldRight. Each rule tests for the opposite
// side first, so a fold that already fits, or one that is neither of the two, is left alone.
constexpr char kLeftFold[] = "ZFoldLeft\0";
constexpr char kRightFold[] = "ZFoldRight\0";
// The double staple and the mixed punch share one pattern in rules 33 to 50: large portrait and
// small landscape go to the top edge, large landscape and small portrait to the left. For example,
// A3 in portrait gives TopDoublePort and TopPort, while A4 in portrait gives LeftDoublePort and
// LeftPort.
constexpr char kDouble[] = "MixStapleDouble\0";
// The single staple stays at the upper left for every size and only its Port or Land form varies,
// so rules 41 and 42 trigger on orientation and no page size rule is needed.
constexpr char kSingle[] = "MixStapleSingle\0";
// Rules 71 to 74 let the latest choice win. Choosing Booklet turns metafile spooling on and
// replaces Duplex None by DuplexNoTumble; turning spooling off takes Booklet back to 1 page per
// sheet, and choosing Duplex None takes it to 2.
constexpr char kBooklet[] = "Booklet\0";
// Rules 69 and 70 both take a Proof job back to Normal, one triggered by the copy count and one by
// Collate False. Their results differ only in the last number, which is why r69 and r70 are
// separate lists.
constexpr char kProof[] = "Proof\0";
constexpr char kBlack[] = "Black\0";
// Rule 84 moves QVRGBCorrection from None to Perceptual when Expert is chosen.
// AdjustRgbCorrectionDefault in fm_values.cpp makes the same replacement for the default value, so
// the two have to stay in step.
constexpr char kExpert[] = "Expert\0";
constexpr char kEmpty[] = "\0";
constexpr char kOne[] = "1\0";

// Every condition carries the connector to what follows it. T closes one alternative and starts
// the next, and E closes the list. An alternative spells out its tests in full, so MIXED is
// repeated after each T.
constexpr WORD A = kAnd, O = kOr, T = kEndTerm, E = kEndList;

// Passes when either the staple or the punch setting is a mixed one. It expands to two conditions
// and ends in A, so another condition has to follow it: c10 has seven entries, three before its T
// and four after.
#define MIXED When("$UIStaple", kMixSt, O), When("$UIPunch", kMixPunch, A)
// Variadic because the commas between the conditions would otherwise split them into separate
// macro arguments. The semicolon is part of the macro, so its uses carry none.
#define COND(name, ...) constexpr RuleCondition name[] = {__VA_ARGS__};
#define RES(name, ...) constexpr RuleResult name[] = {__VA_ARGS__};
// Expands to two arguments, the array and its length, and so fills a pointer and count pair of
// Rule or Always. It needs a real array, since sizeof on a pointer would give a wrong count.
// N(rMixOff) yields 2 and N(r79) yields 11.
#define N(array) array, static_cast<int>(sizeof(array) / sizeof(array[0]))

// A numbered list takes the number of the first rule that uses it. Gaps appear where rules share
// one: c4 also serves rule 5, and c33 serves rules 33 and 36. Check the other users in kRules
// before changing a list.
COND(c1, When("$UIStaple", kMixSt, A), Unless("$UIPunch", kMixPunch, A, 1),
     Unless("QVMixSizePrint", kFalse, O), Unless("$ImageRotation", kNone, E))
COND(c3, When("$UIPunch", kMixPunch, A), Unless("$UIStaple", kMixSt, A, 1),
     Unless("QVMixSizePrint", kFalse, O), Unless("$ImageRotation", kNone, E))
COND(c4, Unless("$ImageRotation", kNone, A), When("PageSize", kLarge, A),
     When("%Orientation", kPortrait, T),
     Unless("$ImageRotation", kNone, A), When("PageSize", kLarge, A),
     When("%Orientation", kLandscape, A), When("$MixSizedOrientation", kLandscape, T),
     Unless("$ImageRotation", kNone, A), When("PageSize", kSmall, A),
     When("%Orientation", kLandscape, T),
     Unless("$ImageRotation", kNone, A), When("PageSize", kSmall, A),
     When("%Orientation", kPortrait, A), When("$MixSizedOrientation", kPortrait, E))
COND(c6, When("PageSize", kLarge, A), When("%Orientation", kLandscape, A),
     When("$MixSizedOrientation", kPortrait, E))
COND(c8, When("PageSize", kSmall, A), When("%Orientation", kPortrait, A),
     When("$MixSizedOrientation", kLandscape, E))
COND(c10, MIXED, When("%Orientation", kPortrait, T), MIXED, When("%Orientation", kLandscape, A),
     When("$MixSizedOrientation", kLandscape, E))
COND(c11, MIXED, When("%Orientation", kLandscape, T), MIXED, When("%Orientation", kPortrait, A),
     When("$MixSizedOrientation", kPortrait, E))
COND(c12, MIXED, When("%Orientation", kLandscape, A), When("$MixSizedOrientation", kPortrait, E))
COND(c13, MIXED, When("%Orientation", kPortrait, A), When("$MixSizedOrientation", kLandscape, E))
COND(c14, MIXED, When("PageSize", kLarge, T), MIXED, When("PageSize", kSmall, A),
     When("$MixSizedOrientation", kPortrait, E))
COND(c15, MIXED, When("PageSize", kSmall, T), MIXED, When("PageSize", kLarge, A),
     When("$MixSizedOrientation", kLandscape, E))
COND(c16, MIXED, When("PageSize", kLarge, A), When("$MixSizedOrientation", kPortrait, E))
COND(c17, MIXED, When("PageSize", kSmall, A), When("$MixSizedOrientation", kLandscape, E))
COND(c18, MIXED, When("PageSize", kLarge, T), MIXED, When("%Orientation", kLandscape, A),
     When("PageSize", kSmall, E))
COND(c19, MIXED, When("PageSize", kSmall, T), MIXED, When("%Orientation", kPortrait, A),
     When("PageSize", kLarge, E))
COND(c20, MIXED, When("%Orientation", kLandscape, A), When("PageSize", kLarge, E))
COND(c21, MIXED, When("%Orientation", kPortrait, A), When("PageSize", kSmall, E))
COND(c22, MIXED, When("%Orientation", kPortrait, A), When("QVFold", kLeftFold, E))
COND(c23, MIXED, When("QVFold", kLeftFold, E))
COND(c24, MIXED, When("%Orientation", kLandscape, A), When("QVFold", kRightFold, E))
COND(c26, MIXED, When("PageSize", kSmall, A), When("QVFold", kLeftFold, E))
COND(c27, MIXED, When("PageSize", kLarge, A), When("QVFold", kRightFold, E))
COND(c28, MIXED, When("PageSize", kSmall, A), When("QVFold", kLeftFold, T), MIXED,
     When("PageSize", kLarge, A), When("%Orientation", kPortrait, A),
     When("QVFold", kLeftFold, E))
COND(c30, MIXED, When("PageSize", kLarge, A), When("%Orientation", kLandscape, A),
     When("QVFold", kRightFold, E))
COND(c33, When("$UIStaple", kDouble, A), When("%Orientation", kPortrait, E))
COND(c34, When("$UIStaple", kDouble, A), When("%Orientation", kLandscape, E))
COND(c37, When("$UIPunch", kMixPunch, A), When("%Orientation", kPortrait, E))
COND(c38, When("$UIPunch", kMixPunch, A), When("%Orientation", kLandscape, E))
COND(c41, When("$UIStaple", kSingle, E))
COND(c43, When("$UIStaple", kDouble, A), When("PageSize", kLarge, E))
COND(c44, When("$UIStaple", kDouble, A), When("PageSize", kSmall, E))
COND(c47, When("$UIPunch", kMixPunch, A), When("PageSize", kLarge, E))
COND(c48, When("$UIPunch", kMixPunch, A), When("PageSize", kSmall, E))
COND(c51, When("$BindMarginLocation", kLongLeft, A), When("%Orientation", kPortrait, T),
     When("$BindMarginLocation", kShortLeft, A), When("%Orientation", kLandscape, E))
COND(c52, When("$BindMarginLocation", kShortLeft, A), When("%Orientation", kPortrait, T),
     When("$BindMarginLocation", kLongLeft, A), When("%Orientation", kLandscape, E))
COND(cWideBottomSef, When("%PagePerSheet", kWide, A), When("$BindMarginLocation", "BottomSef\0", E))
COND(cSquareBottomSef, When("%PagePerSheet", kSquare, A),
     When("$BindMarginLocation", "BottomSef\0", E))
COND(cWideTopSef, When("%PagePerSheet", kWide, A), When("$BindMarginLocation", "TopSef\0", E))
COND(cSquareTopSef, When("%PagePerSheet", kSquare, A), When("$BindMarginLocation", "TopSef\0", E))
COND(cWideLeftLef, When("%PagePerSheet", kWide, A), When("$BindMarginLocation", "LeftLef\0", E))
COND(cSquareLeftLef, When("%PagePerSheet", kSquare, A),
     When("$BindMarginLocation", "LeftLef\0", E))
COND(cWideRightLef, When("%PagePerSheet", kWide, A), When("$BindMarginLocation", "RightLef\0", E))
COND(cSquareRightLef, When("%PagePerSheet", kSquare, A),
     When("$BindMarginLocation", "RightLef\0", E))
COND(cSquareLeftSef, When("%PagePerSheet", kSquare, A),
     When("$BindMarginLocation", "LeftSef\0", E))
COND(cWideLeftSef, When("%PagePerSheet", kWide, A), When("$BindMarginLocation", "LeftSef\0", E))
COND(cSquareRightSef, When("%PagePerSheet", kSquare, A),
     When("$BindMarginLocation", "RightSef\0", E))
COND(cWideRightSef, When("%PagePerSheet", kWide, A), When("$BindMarginLocation", "RightSef\0", E))
COND(cSquareTopLef, When("%PagePerSheet", kSquare, A), When("$BindMarginLocation", "TopLef\0", E))
COND(cWideTopLef, When("%PagePerSheet", kWide, A), When("$BindMarginLocation", "TopLef\0", E))
COND(cSquareBottomLef, When("%PagePerSheet", kSquare, A),
     When("$BindMarginLocation", "BottomLef\0", E))
COND(cWideBottomLef, When("%PagePerSheet", kWide, A),
     When("$BindMarginLocation", "BottomLef\0", E))
COND(c69, When("$JobType", kProof, E))
COND(c71, When("%MetafileSpooling", kFalse, E))
COND(c72, When("%PagePerSheet", kBooklet, E))
COND(c73, When("Duplex", kNone, E))
COND(c75, When("$DisableFrameNup", kFalse, E))
COND(c76, When("$DisableFrameNup", kTrue, E))
COND(c77, When("$ColorBalanceAdjustment", kTrue, E))
COND(c78, Unless("$ColorBalanceTarget", kBlack, E))
COND(c84, When("QVRGBCorrection", kNone, E))

RES(rMixOn, {"QVMixSizePrint", "True", 0})
RES(rMixOff, {"QVMixSizePrint", "False", 2}, {"$ImageRotation", "None", 2})
RES(rRotNone, {"$ImageRotation", "None", 0})
RES(rRotPort, {"$ImageRotation", "PortOnly", 0})
RES(rRotLand, {"$ImageRotation", "LandOnly", 0})
RES(rFoldRight, {"QVFold", "ZFoldRight", 0})
RES(rFoldLeft, {"QVFold", "ZFoldLeft", 0})
RES(rHoles, {"QVNumPunchHoles", "DEFAULT", 0})
RES(rTopDoublePort, {"QVStaple", "TopDoublePort", 0})
RES(rTopDoubleLand, {"QVStaple", "TopDoubleLand", 0})
RES(rLeftDoubleLand, {"QVStaple", "LeftDoubleLand", 0})
RES(rLeftDoublePort, {"QVStaple", "LeftDoublePort", 0})
RES(rSinglePort, {"QVStaple", "UpperLeftSinglePort", 0})
RES(rSingleLand, {"QVStaple", "UpperLeftSingleLand", 0})
RES(rTopPort, {"QVPunch", "TopPort", 0})
RES(rTopLand, {"QVPunch", "TopLand", 0})
RES(rLeftLand, {"QVPunch", "LeftLand", 0})
RES(rLeftPort, {"QVPunch", "LeftPort", 0})
RES(rBindNone, {"$BindMarginLocation", "None", 0})
RES(rLeftSef, {"$BindMarginLocation", "LeftSef", 0})
RES(rRightSef, {"$BindMarginLocation", "RightSef", 0})
RES(rTopLef, {"$BindMarginLocation", "TopLef", 0})
RES(rBottomLef, {"$BindMarginLocation", "BottomLef", 0})
RES(rBottomSef, {"$BindMarginLocation", "BottomSef", 0})
RES(rTopSef, {"$BindMarginLocation", "TopSef", 0})
RES(rLeftLef, {"$BindMarginLocation", "LeftLef", 0})
RES(rRightLef, {"$BindMarginLocation", "RightLef", 0})
RES(r69, {"$JobType", "Normal", 23115})
RES(r70, {"$JobType", "Normal", 23116})
RES(r71, {"%MetafileSpooling", "True", 0})
RES(r72, {"%PagePerSheet", "1", 0})
RES(r73, {"Duplex", "DuplexNoTumble", 2})
RES(r74, {"%PagePerSheet", "2", 2})
RES(r75, {"$DisableFrameNup", "True", 0})
RES(r76, {"$DisableFrameNup", "False", 0})
RES(r77, {"$ColorBalanceAdjustment", "False", 0})
RES(r78, {"$ColorBalanceTarget", "Black", 0})
RES(r79, {"QVOutputMode", "DEFAULT", 0}, {"QVBrightness", "DEFAULT", 0},
    {"$GraphicsMode", "DEFAULT", 0}, {"QVRGBImageType", "DEFAULT", 0},
    {"QVRGBCorrection", "DEFAULT", 0}, {"QVCMYKCorrectionSTD", "None", 0},
    {"QVEngineScreen", "DEFAULT", 0}, {"QVRGBInputProfile", "DEFAULT", 0},
    {"QVRGBBCorrection", "DEFAULT", 0}, {"QVColorTemperature", "DEFAULT", 0},
    {"QVCMYKCorrectionTarget", "DEFAULT", 0})
RES(rScreen, {"QVEngineScreen", "Auto", 0})
RES(r84, {"QVRGBCorrection", "Perceptual", 0})

constexpr ChangeRule Rule(const char* feature, const char* options, WORD negate,
                          const RuleCondition* c, int nc, const RuleResult* r, int nr) {
  // The zeros are number and kind. Kind 0 selects matching by option list, so rule 69, which
  // matches the number 1 for #Copies, is written out as a ChangeRule instead.
  return ChangeRule{feature, options, 0, 0, negate, c, nc, r, nr};
}
constexpr ChangeRule Always(const char* feature, const char* options, WORD negate,
                            const RuleResult* r, int nr) {
  // With a null list and a count of 0, a reader of the table has to go by the count before it
  // touches conditions.
  return ChangeRule{feature, options, 0, 0, negate, nullptr, 0, r, nr};
}

// Position is the rule's identity and its turn, and the numbers in the margin are plain comments
// that the compiler does not check. Inserting a row shifts every later number, including those in
// the names of condition and result lists.
constexpr ChangeRule kRules[] = {
    /* 0 */ Always("$UIStaple", kMixSt, 0, N(rMixOn)),
    /* 1 */ Rule("$UIStaple", kMixSt, 1, N(c1), N(rMixOff)),
    /* 2 */ Always("$UIPunch", kMixPunch, 0, N(rMixOn)),
    /* 3 */ Rule("$UIPunch", kMixPunch, 1, N(c3), N(rMixOff)),
    /* 4 */ Rule("$UIStaple", kMixSt, 0, N(c4), N(rRotNone)),
    /* 5 */ Rule("$UIPunch", kMixPunch, 0, N(c4), N(rRotNone)),
    /* 6 */ Rule("$UIStaple", kMixSt, 0, N(c6), N(rRotPort)),
    /* 7 */ Rule("$UIPunch", kMixPunch, 0, N(c6), N(rRotPort)),
    /* 8 */ Rule("$UIStaple", kMixSt, 0, N(c8), N(rRotLand)),
    /* 9 */ Rule("$UIPunch", kMixPunch, 0, N(c8), N(rRotLand)),
    /* 10 */ Rule("PageSize", kLarge, 0, N(c10), N(rRotNone)),
    /* 11 */ Rule("PageSize", kSmall, 0, N(c11), N(rRotNone)),
    /* 12 */ Rule("PageSize", kLarge, 0, N(c12), N(rRotPort)),
    /* 13 */ Rule("PageSize", kSmall, 0, N(c13), N(rRotLand)),
    /* 14 */ Rule("%Orientation", kPortrait, 0, N(c14), N(rRotNone)),
    /* 15 */ Rule("%Orientation", kLandscape, 0, N(c15), N(rRotNone)),
    /* 16 */ Rule("%Orientation", kLandscape, 0, N(c16), N(rRotPort)),
    /* 17 */ Rule("%Orientation", kPortrait, 0, N(c17), N(rRotLand)),
    /* 18 */ Rule("$MixSizedOrientation", kLandscape, 0, N(c18), N(rRotNone)),
    /* 19 */ Rule("$MixSizedOrientation", kPortrait, 0, N(c19), N(rRotNone)),
    /* 20 */ Rule("$MixSizedOrientation", kPortrait, 0, N(c20), N(rRotPort)),
    /* 21 */ Rule("$MixSizedOrientation", kLandscape, 0, N(c21), N(rRotLand)),
    /* 22 */ Rule("PageSize", kLarge, 0, N(c22), N(rFoldRight)),
    /* 23 */ Rule("PageSize", kSmall, 0, N(c23), N(rFoldRight)),
    /* 24 */ Rule("PageSize", kLarge, 0, N(c24), N(rFoldLeft)),
    /* 25 */ Rule("%Orientation", kPortrait, 0, N(c23), N(rFoldRight)),
    /* 26 */ Rule("%Orientation", kLandscape, 0, N(c26), N(rFoldRight)),
    /* 27 */ Rule("%Orientation", kLandscape, 0, N(c27), N(rFoldLeft)),
    /* 28 */ Rule("$MixSizedOrientation", kLandscape, 0, N(c28), N(rFoldRight)),
    /* 29 */ Rule("$MixSizedOrientation", kPortrait, 0, N(c28), N(rFoldRight)),
    /* 30 */ Rule("$MixSizedOrientation", kPortrait, 0, N(c30), N(rFoldLeft)),
    /* 31 */ Rule("$MixSizedOrientation", kLandscape, 0, N(c30), N(rFoldLeft)),
    /* 32 */ Always("$UIPunch", kNone, 0, N(rHoles)),
    /* 33 */ Rule("PageSize", kLarge, 0, N(c33), N(rTopDoublePort)),
    /* 34 */ Rule("PageSize", kSmall, 0, N(c34), N(rTopDoubleLand)),
    /* 35 */ Rule("PageSize", kLarge, 0, N(c34), N(rLeftDoubleLand)),
    /* 36 */ Rule("PageSize", kSmall, 0, N(c33), N(rLeftDoublePort)),
    /* 37 */ Rule("PageSize", kLarge, 0, N(c37), N(rTopPort)),
    /* 38 */ Rule("PageSize", kSmall, 0, N(c38), N(rTopLand)),
    /* 39 */ Rule("PageSize", kLarge, 0, N(c38), N(rLeftLand)),
    /* 40 */ Rule("PageSize", kSmall, 0, N(c37), N(rLeftPort)),
    /* 41 */ Rule("%Orientation", kPortrait, 0, N(c41), N(rSinglePort)),
    /* 42 */ Rule("%Orientation", kLandscape, 0, N(c41), N(rSingleLand)),
    /* 43 */ Rule("%Orientation", kPortrait, 0, N(c43), N(rTopDoublePort)),
    /* 44 */ Rule("%Orientation", kLandscape, 0, N(c44), N(rTopDoubleLand)),
    /* 45 */ Rule("%Orientation", kLandscape, 0, N(c43), N(rLeftDoubleLand)),
    /* 46 */ Rule("%Orientation", kPortrait, 0, N(c44), N(rLeftDoublePort)),
    /* 47 */ Rule("%Orientation", kPortrait, 0, N(c47), N(rTopPort)),
    /* 48 */ Rule("%Orientation", kLandscape, 0, N(c48), N(rTopLand)),
    /* 49 */ Rule("%Orientation", kLandscape, 0, N(c47), N(rLeftLand)),
    /* 50 */ Rule("%Orientation", kPortrait, 0, N(c48), N(rLeftPort)),
    /* 51 */ Rule("%PagePerSheet", kWide, 0, N(c51), N(rBindNone)),
    /* 52 */ Rule("%PagePerSheet", kSquare, 0, N(c52), N(rBindNone)),
    /* 53 */ Rule("%Orientation", kPortrait, 0, N(cWideBottomSef), N(rLeftSef)),
    /* 54 */ Rule("%Orientation", kLandscape, 0, N(cSquareBottomSef), N(rLeftSef)),
    /* 55 */ Rule("%Orientation", kPortrait, 0, N(cWideTopSef), N(rRightSef)),
    /* 56 */ Rule("%Orientation", kLandscape, 0, N(cSquareTopSef), N(rRightSef)),
    /* 57 */ Rule("%Orientation", kPortrait, 0, N(cWideLeftLef), N(rTopLef)),
    /* 58 */ Rule("%Orientation", kLandscape, 0, N(cSquareLeftLef), N(rTopLef)),
    /* 59 */ Rule("%Orientation", kPortrait, 0, N(cWideRightLef), N(rBottomLef)),
    /* 60 */ Rule("%Orientation", kLandscape, 0, N(cSquareRightLef), N(rBottomLef)),
    /* 61 */ Rule("%Orientation", kPortrait, 0, N(cSquareLeftSef), N(rBottomSef)),
    /* 62 */ Rule("%Orientation", kLandscape, 0, N(cWideLeftSef), N(rBottomSef)),
    /* 63 */ Rule("%Orientation", kPortrait, 0, N(cSquareRightSef), N(rTopSef)),
    /* 64 */ Rule("%Orientation", kLandscape, 0, N(cWideRightSef), N(rTopSef)),
    /* 65 */ Rule("%Orientation", kPortrait, 0, N(cSquareTopLef), N(rLeftLef)),
    /* 66 */ Rule("%Orientation", kLandscape, 0, N(cWideTopLef), N(rLeftLef)),
    /* 67 */ Rule("%Orientation", kPortrait, 0, N(cSquareBottomLef), N(rRightLef)),
    /* 68 */ Rule("%Orientation", kLandscape, 0, N(cWideBottomLef), N(rRightLef)),
    /* 69 */ ChangeRule{"#Copies", nullptr, 1, 1, 0, N(c69), N(r69)},
    /* 70 */ Rule("Collate", kFalse, 0, N(c69), N(r70)),
    /* 71 */ Rule("%PagePerSheet", kBooklet, 0, N(c71), N(r71)),
    /* 72 */ Rule("%MetafileSpooling", kFalse, 0, N(c72), N(r72)),
    /* 73 */ Rule("%PagePerSheet", kBooklet, 0, N(c73), N(r73)),
    /* 74 */ Rule("Duplex", kNone, 0, N(c72), N(r74)),
    /* 75 */ Rule("%PagePerSheet", kOne, 0, N(c75), N(r75)),
    /* 76 */ Rule("%PagePerSheet", kBooklet, 0, N(c76), N(r76)),
    /* 77 */ Rule("#ICMMethod", kNone, 1, N(c77), N(r77)),
    /* 78 */ Rule("QVColorMode", kBlack, 0, N(c78), N(r78)),
    /* 79 */ Always("#ICMMethod", kNone, 1, N(r79)),
    /* 80 */ Always("QVColorMode", kEmpty, 1, N(rScreen)),
    /* 81 */ Always("QVOutputMode", kEmpty, 1, N(rScreen)),
    /* 82 */ Always("QVRGBCorrection", kEmpty, 1, N(rScreen)),
    /* 83 */ Always("QVRGBImageType", kEmpty, 1, N(rScreen)),
    /* 84 */ Rule("$GraphicsMode", kExpert, 0, N(c84), N(r84)),
};
// Stops the build when a row is added or lost without this count being changed too. It does not
// notice rows that changed places.
static_assert(sizeof(kRules) / sizeof(kRules[0]) == 85);

}  // namespace

// Writes the count without a null check, so the caller has to pass a valid pointer.
const ChangeRule* ChangeRules(int* count) {
  *count = static_cast<int>(sizeof(kRules) / sizeof(kRules[0]));
  // The table is static and constant: callers may keep the pointer and must not free it.
  return kRules;
}
