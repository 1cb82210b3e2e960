// The summary of a saved set in the manager's tree: headings for the areas
// of the document sheet and one "name : value" line per setting below them;
// a line whose value differs from the model's default is marked with "*"
// and every heading above a marked line is expanded.
#include "sets/fav.h"

#include "settings/cat.h"
#include "ddmid.h"
#include "description/dm.h"
#include "util/pxlres_ids.h"
#include "util/scr.h"
#include "sheet/ui_session.h"
#include "stores/ureg.h"
#include "util/utl.h"
#include "util/utl_owned.h"

#include <cstring>

namespace {

// A row of the tree's layout: a heading with a resource text (setting 0),
// a heading named by a setting or item (with rows below), or a value line
// (a setting without rows; a string id then replaces its name).
struct SummaryEntry {
  // Resource id of the heading or replacement label. 0 means the name comes from the description,
  // and kEnd closes the array.
  INT stringId;
  // Setting or item id looked up in the description; 0 makes the row a heading that takes its text
  // from stringId.
  WORD setting;
  // Rows one level down, or null. For the print mode, the layout type and the page list item this
  // is just kChosen, which AddTreeLevel replaces before it descends.
  const SummaryEntry* rows;
};
// AddTreeLevel walks a table until it meets this stringId and has no other bound, so a new table
// must end with kEndRow or the loop runs past the array.
constexpr INT kEnd = -3;
constexpr SummaryEntry kEndRow{kEnd, 0, nullptr};
// Rows chosen when the line is built: by print mode, layout type, list mode.
constexpr SummaryEntry kChosen[] = {kEndRow};

constexpr WORD kPrintMode = DDMID_JOB_TYPE;
constexpr WORD kLayoutType = DDMID_LAYOUT;
constexpr WORD kPageListItem = 0x900A;
constexpr INT kColourHeading = 5104;
constexpr WORD kColourClassAttribute = 5;
constexpr DWORD kMaskedPasswordCapability = 0x40000000;
constexpr DWORD kPageListCapability = 0x8000000;
// Bit 38 counted over 32-bit words is bit 6 of word 1, so the mask is 0x40; ChosenRows passes 1 as
// the word index to match.
constexpr DWORD kPageListSecondMode = 1u << (38 - 32);
constexpr INT kLineChars = 512;

// The three macros fix which fields are zero, and AddTreeLevel tells the kinds of row apart by
// exactly that: setting 0 is a text heading, a setting with rows is a named heading, a setting
// without rows is a value line.
#define SUM_LINE(id) SummaryEntry{0, id, nullptr}
#define SUM_HEAD(string, rows) SummaryEntry{string, 0, rows}
#define SUM_ITEM(id, rows) SummaryEntry{0, id, rows}

// Rows below the print mode line for value 1; ChosenRows maps the values 1 to 4 to these four
// tables. All four end with 335 and 1831, so a change to those shared rows has to be made four
// times.
constexpr SummaryEntry kPrintMode1[] = {SUM_LINE(5129), SUM_LINE(5130), SUM_LINE(335),
                                        SUM_LINE(1831), kEndRow};
constexpr SummaryEntry kPrintMode2[] = {SUM_LINE(5129), SUM_LINE(335), SUM_LINE(1831), kEndRow};
constexpr SummaryEntry kPrintMode3[] = {SUM_LINE(435), SUM_LINE(436), SUM_LINE(335),
                                        SUM_LINE(1831), kEndRow};
constexpr SummaryEntry kPrintMode4[] = {SUM_LINE(451), SUM_LINE(452), SUM_LINE(335),
                                        SUM_LINE(1831), kEndRow};
// Rows below the layout type line when its value is 1; kLayout2 serves value 2, and other values
// get no rows.
constexpr SummaryEntry kLayout1[] = {SUM_LINE(296), SUM_LINE(1285), kEndRow};
constexpr SummaryEntry kLayout2[] = {SUM_LINE(322), SUM_LINE(446),  SUM_LINE(323), SUM_LINE(1291),
                                     SUM_LINE(1292), SUM_LINE(324), SUM_LINE(1328), kEndRow};
constexpr SummaryEntry kFront[] = {SUM_LINE(410), SUM_LINE(414), SUM_LINE(412), kEndRow};
constexpr SummaryEntry kBack[] = {SUM_LINE(411), SUM_LINE(447), SUM_LINE(413), kEndRow};
constexpr SummaryEntry kPages[] = {SUM_LINE(447), kEndRow};
// The page list rows depend on the model's capabilities and not on a value in the set: this table
// is for a model without kPageListCapability, the next two for one that has it.
constexpr SummaryEntry kListMode0[] = {SUM_LINE(332), SUM_LINE(333), SUM_LINE(388), kEndRow};
constexpr SummaryEntry kListMode1[] = {SUM_LINE(404), SUM_LINE(407), SUM_LINE(405),
                                       SUM_LINE(408), SUM_LINE(406), SUM_LINE(409),
                                       SUM_LINE(1834), SUM_HEAD(5136, kFront),
                                       SUM_HEAD(5137, kBack), kEndRow};
constexpr SummaryEntry kListMode2[] = {SUM_LINE(404), SUM_LINE(1340), SUM_LINE(407),
                                       SUM_LINE(405), SUM_LINE(408), SUM_LINE(406),
                                       SUM_LINE(409), SUM_LINE(1834), SUM_HEAD(9260, kPages),
                                       kEndRow};

// Area 1: paper.
constexpr SummaryEntry kPaperSize[] = {SummaryEntry{IDS_SUM_BINDING_EDGE_LABEL, 267, nullptr},
                                       SUM_LINE(1283), SUM_LINE(268), SUM_LINE(269), kEndRow};
constexpr SummaryEntry kScaling[] = {SUM_LINE(382), SUM_LINE(459), SUM_LINE(460), SUM_LINE(461),
                                     kEndRow};
// The margins row has no rows of its own because their number depends on the papers in the
// description. AddTreeLevel recognises its string id and hands it to AddMarginLines.
constexpr SummaryEntry kMarginArea[] = {SUM_LINE(DDMID_USER_MARGINS_ON),
                                        SUM_HEAD(IDS_SUM_MARGINS, nullptr), kEndRow};
// 267 appears twice on purpose: here it names the heading, and inside kPaperSize it is the value
// line, which takes a replacement label so that the same name does not show twice.
constexpr SummaryEntry kPaperDetails[] = {SUM_ITEM(267, kPaperSize), SUM_ITEM(0x9011, kScaling),
                                          SUM_HEAD(5110, kMarginArea), kEndRow};
constexpr SummaryEntry kLayoutDetails[] = {SUM_ITEM(kLayoutType, kChosen), SUM_LINE(437),
                                           SUM_LINE(294), SUM_LINE(1330), kEndRow};
// A table may list settings a model does not have. FormatSettingLine hides a row whose value
// cannot be read or whose name the description lacks, so no test per model is needed here.
constexpr SummaryEntry kPaperArea[] = {
    SUM_ITEM(kPrintMode, kChosen), SUM_LINE(8),   SUM_LINE(7),    SUM_LINE(262),
    SUM_LINE(12),                  SUM_LINE(1281), SUM_LINE(263), SUM_LINE(16),
    SUM_LINE(270),                 SUM_LINE(295), SUM_LINE(264),  SUM_LINE(1337),
    SUM_ITEM(0x9010, kPaperDetails), SUM_ITEM(0x901B, kLayoutDetails), kEndRow};

// Area 2: layout.
constexpr SummaryEntry kBinding[] = {SUM_LINE(388), SUM_LINE(438), kEndRow};
constexpr SummaryEntry kOffset[] = {SUM_LINE(453), kEndRow};
constexpr SummaryEntry kInserts[] = {SUM_LINE(1313), SUM_LINE(441), SUM_LINE(389), SUM_LINE(388),
                                     kEndRow};
constexpr SummaryEntry kImageSize[] = {SUM_LINE(8), SUM_LINE(7), kEndRow};
constexpr SummaryEntry kImagePosition[] = {SUM_LINE(327), SUM_LINE(328), kEndRow};
constexpr SummaryEntry kPoster[] = {SUM_HEAD(5147, kImageSize), SUM_HEAD(5148, kImagePosition),
                                    SUM_LINE(437), SUM_LINE(342), SUM_LINE(343), SUM_LINE(445),
                                    SUM_LINE(1329), kEndRow};
constexpr SummaryEntry kLayoutArea[] = {
    SUM_LINE(265),   SUM_ITEM(0x9022, kBinding), SUM_ITEM(0x9023, kOffset),
    SUM_ITEM(kPageListItem, kChosen), SUM_ITEM(0x9012, kInserts), SUM_LINE(444),
    SUM_LINE(331),   SUM_LINE(18),  SUM_LINE(320), SUM_LINE(341), SUM_LINE(445),
    SUM_LINE(448),   SUM_LINE(449), SUM_LINE(450), SUM_ITEM(0x9004, kPoster), kEndRow};

// Area 3: graphics, colour and monochrome models.
constexpr SummaryEntry kBalanceRed[] = {SUM_LINE(274), SUM_LINE(278), SUM_LINE(282), kEndRow};
constexpr SummaryEntry kBalanceGreen[] = {SUM_LINE(275), SUM_LINE(279), SUM_LINE(283), kEndRow};
constexpr SummaryEntry kBalanceBlue[] = {SUM_LINE(276), SUM_LINE(280), SUM_LINE(284), kEndRow};
constexpr SummaryEntry kBalanceGray[] = {SUM_LINE(277), SUM_LINE(281), SUM_LINE(285), kEndRow};
// String ids and setting ids are separate number ranges. 5130 is a heading text here, but in
// kPrintMode1 it is a setting, and only the macro used tells which is meant.
constexpr SummaryEntry kBalance[] = {SUM_LINE(1314), SUM_HEAD(5130, kBalanceRed),
                                     SUM_HEAD(5127, kBalanceGreen), SUM_HEAD(5128, kBalanceBlue),
                                     SUM_HEAD(5129, kBalanceGray), kEndRow};
constexpr SummaryEntry kAdjustCyan[] = {SUM_LINE(401), SUM_LINE(402), SUM_LINE(403), kEndRow};
constexpr SummaryEntry kAdjustMagenta[] = {SUM_LINE(392), SUM_LINE(393), SUM_LINE(394), kEndRow};
constexpr SummaryEntry kAdjustYellow[] = {SUM_LINE(395), SUM_LINE(396), SUM_LINE(397), kEndRow};
constexpr SummaryEntry kAdjustBlack[] = {SUM_LINE(398), SUM_LINE(399), SUM_LINE(400), kEndRow};
constexpr SummaryEntry kAdjust[] = {SUM_LINE(1315), SUM_HEAD(5123, kAdjustCyan),
                                    SUM_HEAD(5124, kAdjustMagenta), SUM_HEAD(5125, kAdjustYellow),
                                    SUM_HEAD(5126, kAdjustBlack), kEndRow};
constexpr SummaryEntry kMatching[] = {SUM_LINE(286), SUM_LINE(287), SUM_LINE(288), SUM_LINE(1832),
                                      SUM_LINE(1833), kEndRow};
constexpr SummaryEntry kColourArea[] = {
    SUM_LINE(270), SUM_LINE(1289), SUM_LINE(271), SUM_LINE(293), SUM_LINE(390), SUM_LINE(23),
    SUM_LINE(291), SUM_HEAD(5117, kBalance), SUM_HEAD(5118, kAdjust), SUM_HEAD(5119, kMatching),
    kEndRow};
// Takes the place of kColourArea under the same heading on a monochrome device. The balance rows
// stand one level higher than in the colour table, as there is no separate balance heading.
constexpr SummaryEntry kMonochromeArea[] = {
    SUM_LINE(271), SUM_LINE(1314), SUM_HEAD(5130, kBalanceRed), SUM_HEAD(5127, kBalanceGreen),
    SUM_HEAD(5128, kBalanceBlue), SUM_HEAD(5129, kBalanceGray), kEndRow};

// Area 4: the rest.
constexpr SummaryEntry kDetails[] = {
    SUM_LINE(457),  SUM_LINE(1332), SUM_LINE(1324), SUM_LINE(11),   SUM_LINE(1333),
    SUM_LINE(1331), SUM_LINE(1336), SUM_LINE(1341), SUM_LINE(8206), SUM_LINE(440),
    SUM_LINE(1321), SUM_LINE(1854), SUM_LINE(1342), SUM_LINE(1318), SUM_LINE(1316),
    SUM_LINE(455),  SUM_LINE(454),  SUM_LINE(1293), SUM_LINE(1294), SUM_LINE(1302),
    SUM_LINE(350),  SUM_LINE(330),  SUM_LINE(1319), SUM_LINE(443),  SUM_LINE(345),
    SUM_LINE(1325), SUM_LINE(386),  SUM_LINE(1890), SUM_LINE(1343), kEndRow};
constexpr SummaryEntry kFonts[] = {SUM_LINE(292), SUM_LINE(1335), SUM_LINE(384), SUM_LINE(385),
                                   kEndRow};
constexpr SummaryEntry kOtherArea[] = {SUM_LINE(1334), SUM_LINE(1320), SUM_LINE(458),
                                       SUM_LINE(5146), SUM_LINE(5147), SUM_LINE(456),
                                       SUM_HEAD(5177, kDetails), SUM_HEAD(5106, kFonts), kEndRow};

// The order here is the order in the tree, since Insert appends each item after its siblings.
constexpr SummaryEntry kRoot[] = {SUM_HEAD(5102, kPaperArea), SUM_HEAD(5103, kLayoutArea),
                                  SUM_HEAD(kColourHeading, kColourArea),
                                  SUM_HEAD(5120, kOtherArea), kEndRow};

#undef SUM_LINE
#undef SUM_HEAD
#undef SUM_ITEM

// What every line builder reads.
struct TreeContext {
  HWND tree;
  // sum_ShowSetSummary refuses a null session before it builds the context, and AddMarginLines
  // relies on that when it reads the printer from it.
  UiSheetSession* session;
  DescriptionDb* db;
  // Points at the work area's buffer, which sum_ShowSetSummary fills before the tree is built.
  SettingsBuffer* settings;
  PrinterData* printerData;
  // Number of the saved set. Margins are not in the settings buffer, so AddMarginLines uses this
  // to find them in the registry.
  WORD number;
};

// kHidden tells AddTreeLevel to insert nothing and to skip the rows below as well.
enum class Shown { kHidden, kShown };

// One finished line on its way from a formatter to Insert. The "*" is already part of the text;
// marked repeats it for AddTreeLevel, which passes it up to expand the headings.
struct Line {
  WCHAR text[kLineChars];
  bool marked;
};

// The 64-bit slot holds a number or, for VALTYPE_STRING, a pointer to the text, so callers must
// check type before they use it as either. Any status other than OK counts as not readable.
bool ReadValue(const TreeContext& tree, WORD id, WORD* type, LONG* size, ULONGLONG* value) {
  return dm_GetValue(id, tree.settings, tree.printerData, type, size, value) == DMA_STATUS_OK;
}

// 1 differs from the description's default, 0 equals it, -1 no default.
INT DiffersFromDefault(const TreeContext& tree, WORD id, WORD type, const ULONGLONG* value) {
  ULONGLONG fallback = 0;
  WORD fallbackType = 0, status = 0;
  // Callers test for 1 and not for nonzero, so a setting without a default is never marked.
  if (!ddd_GetSettingDefault(tree.db, id, &fallback, &fallbackType, &status)) return -1;
  const SHORT compared = cat_CompareValues(type, value, &fallback);
  // The default may own memory, so it is released only after the comparison has read it.
  ddd_FreeSettingDefault(fallback, fallbackType);
  return compared == 0 ? 0 : 1;
}

// The description's name of a setting or item: null when it has none or
// the name is one to hide ("!"); the caller frees it.
LPWSTR SettingName(const TreeContext& tree, WORD id, WORD* style, WORD* options, bool joinLines) {
  LPCWSTR name = nullptr;
  DescriptionRecord* record = nullptr;
  WORD status = 0;
  // An out-of-line name such as "!" hides the row: null here becomes kHidden in the callers. style
  // and options are outputs too, and some callers want only those.
  if (!ddd_GetSettingInfo(tree.db, id, style, options, &name, &record, &status) ||
      name == nullptr || name[0] == u'!') {
    ddd_ReleaseRecord(record);
    return nullptr;
  }
  // name belongs to the record, so it has to be copied before the record is released below.
  const INT length = lstrlenW(name);
  // GPTR clears the block, so the copy is terminated wherever the loop stops, even when line
  // breaks are dropped. If the allocation fails, null goes back and the callers treat the name as
  // missing.
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (copy != nullptr) {
    INT n = 0;
    // With joinLines the breaks are left out and the parts run together: "ab\ncd" gives "abcd".
    // Without it only the first line is kept, "ab".
    for (INT i = 0; i < length; ++i) {
      if (name[i] == u'\n') {
        if (!joinLines) break;
        continue;
      }
      copy[n++] = name[i];
    }
  }
  ddd_ReleaseRecord(record);
  return copy;
}

// The option name of the first option whose value equals value, cut at
// its last carriage return; empty when none.
void OptionName(const TreeContext& tree, WORD id, WORD options, WORD type, const ULONGLONG* value,
                LPWSTR text, INT chars, bool firstOnly) {
  text[0] = 0;
  // Options count from 1. One that cannot be read is skipped, so a gap in the description does not
  // end the search.
  for (WORD n = 1; n <= options; ++n) {
    DescriptionRecord* option = nullptr;
    WORD status = 0;
    if (!ddd_GetOptionValueRecord(tree.db, id, n, &option, &status) || option == nullptr) continue;
    const void* optionValue = nullptr;
    LPCWSTR name = nullptr;
    WORD optionType = 0;
    ddd_GetOptionFields(option, &optionValue, &name, &optionType, nullptr);
    ULONGLONG slot = 0;
    // The option's value is first converted to the setting's own type, because cat_CompareValues
    // takes a single type for both sides.
    const bool equal = optionValue != nullptr && cat_StoreTypedValue(type, &slot, optionValue) &&
                       cat_CompareValues(type, value, &slot) == 0;
    // firstOnly takes the first readable option whatever the value is; FormatValueLine uses it for
    // style 3, where the value plays no part in the text.
    if ((firstOnly || equal) && name != nullptr) {
      lstrcpynW(text, name, chars);
      // Searching from the end cuts only the last part: "a\rb\rc" becomes "a\rb", and a name
      // without a carriage return stays whole.
      for (INT i = lstrlenW(text) - 1; i >= 0; --i) {
        if (text[i] == u'\r') {
          text[i] = 0;
          break;
        }
      }
    }
    // The record is given back before the return, and only after the name has been copied into
    // text.
    ddd_FreeRecordRef(&option);
    if (firstOnly || equal) return;
  }
}

bool InchUnit(const TreeContext& tree) {
  // Without a session lengths are shown in millimetres.
  return tree.session != nullptr && ui_GetMeasureUnit(tree.session) == 1;
}

// A length in 0.1 mm as the sheet shows it: millimetres with one decimal,
// or inches with two.
void FormatLength(const TreeContext& tree, WORD id, INT value, LPWSTR text) {
  if (InchUnit(tree)) {
    // The sign is written separately because integer division loses it for small values: -5
    // hundredths gives -5 / 100 = 0, and only the explicit "-" makes it "-0.05".
    const INT hundredths = ui_TenthMmToInchClamped(value, id);
    wsprintfW(text, u"%s%d.%02d", hundredths < 0 ? u"-" : u"", std::abs(hundredths) / 100,
              std::abs(hundredths) % 100);
  } else {
    // 2970 becomes "297.0" and -5 becomes "-0.5".
    wsprintfW(text, u"%s%d.%d", value < 0 ? u"-" : u"", std::abs(value) / 10, std::abs(value) % 10);
  }
}

// Style 4 settings that hold a length. FormatValueLine sends them through FormatLength with their
// unscaled value; other style 4 numbers are shown as plain integers.
bool IsMeasured(WORD id) {
  return id == 268 || id == 269 || id == 324 || id == 460 || id == 461;
}

// mark, label, " : ", value.
void Compose(Line* line, bool marked, LPCWSTR label, LPCWSTR value) {
  // wsprintfW does not know the size of text, so mark, label, separator and value together must
  // fit kLineChars. FormatValueLine keeps to this by cutting: 1 + 127 + 3 + 255 = 386 characters
  // at most.
  line->marked = marked;
  wsprintfW(line->text, u"%s%s : %s", marked ? u"*" : u"", label, value);
}

// The generic line; labelString replaces the name when not 0. shownValue,
// when given, replaces the value's text.
Shown FormatValueLine(const TreeContext& tree, WORD id, INT labelString, WORD type,
                      const ULONGLONG* value, Line* line, LPCWSTR shownValue = nullptr) {
  WORD style = 0, options = 0;
  // The name is fetched even when labelString replaces it, since a missing name hides the line and
  // the same call supplies style and options for the switch below.
  OwnedGlobal<WCHAR> name(SettingName(tree, id, &style, &options, false));
  if (name == nullptr) return Shown::kHidden;
  WCHAR label[128];
  if (labelString != 0) fav_LoadString(labelString, label, 128);
  else lstrcpynW(label, name.get(), 128);
  // The mark follows the stored value and not the text, so a line whose text is replaced by
  // shownValue can still be marked.
  const bool marked = DiffersFromDefault(tree, id, type, value) == 1;
  WCHAR text[kLineChars / 2] = {};
  // A given text skips the switch, so such a line appears even for a style that would otherwise be
  // hidden.
  if (shownValue != nullptr) {
    lstrcpynW(text, shownValue, kLineChars / 2);
  } else {
    switch (style) {
      case 1:
      case 2:
        // These two show the value itself; the other settings of styles 1 and 2 show the name of
        // the matching option.
        if (id == 306 || id == 359) {
          cat_FormatValue(type, value, text);
        } else if (id == 385) {
          // The value is in tenths: 125 is shown as "12.5".
          const INT tenths = cat_ValueToInt(type, value);
          wsprintfW(text, u"%d.%d", tenths / 10, std::abs(tenths) % 10);
        } else {
          // When no option matches, the text stays empty and the line ends after the colon.
          OptionName(tree, id, options, type, value, text, kLineChars / 2, false);
        }
        break;
      case 3:
        OptionName(tree, id, options, type, value, text, kLineChars / 2, true);
        break;
      case 4: {
        INT shown = cat_ValueToInt(type, value);
        INT scaled = 0;
        // The scaled number is used only when the call returns 1; otherwise the stored number is
        // shown as it is.
        if (ui_ScaleControlValue(UI_SCALE_TO_SHOWN, id, type, value, &scaled) == 1) shown = scaled;
        if (IsMeasured(id)) FormatLength(tree, id, cat_ValueToInt(type, value), text);
        else wsprintfW(text, u"%d", shown);
        break;
      }
      case 6:
        // The slot is a pointer only for this type. Any other type, or a null pointer, leaves the
        // value empty but still shows the line.
        if (type == VALTYPE_STRING && *value != 0)
          lstrcpynW(text, reinterpret_cast<LPCWSTR>(*value), kLineChars / 2);
        break;
      default:
        return Shown::kHidden;
    }
  }
  Compose(line, marked, label, text);
  return Shown::kShown;
}

// TVI_LAST keeps the order of the tables. The tree view copies the text, so a caller's local
// buffer is enough, and the const_cast only satisfies the structure. Null means the item was not
// inserted.
HTREEITEM Insert(HWND tree, HTREEITEM parent, LPCWSTR text) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<LPWSTR>(text);
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// A tree view expands only an item that already has children, so this must come after the rows
// below have been inserted.
void Expand(HWND tree, HTREEITEM item) {
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

// Setting 301: one line per colour byte; the R and G lines go below the
// parent at once, the B line is the row's own.
Shown FormatColourLines(const TreeContext& tree, WORD id, HTREEITEM parent, WORD type,
                        const ULONGLONG* value, Line* line) {
  ULONGLONG fallback = 0;
  WORD fallbackType = 0, status = 0;
  const bool hasDefault = ddd_GetSettingDefault(tree.db, id, &fallback, &fallbackType, &status);
  (void)type;
  // Red is the lowest byte: 0x00FF8000 gives R 0, G 128 and B 255.
  const DWORD colour = static_cast<DWORD>(*value);
  // Without a default the colour is compared with itself, so none of the three lines is marked.
  const DWORD base = hasDefault ? static_cast<DWORD>(fallback) : colour;
  if (hasDefault) ddd_FreeSettingDefault(fallback, fallbackType);
  constexpr WCHAR kLetters[] = u"RGB";
  bool any = false;
  for (INT i = 0; i < 3; ++i) {
    const DWORD mine = (colour >> (8 * i)) & 0xFF;
    const bool marked = mine != ((base >> (8 * i)) & 0xFF);
    any = any || marked;
    WCHAR letter[2] = {kLetters[i], 0};
    WCHAR number[8];
    wsprintfW(number, u"%u", static_cast<unsigned>(mine));
    Compose(line, marked, letter, number);
    // B is left in line for AddTreeLevel to insert, which happens after this returns and so keeps
    // the order R, G, B.
    if (i < 2) Insert(tree.tree, parent, line->text);
  }
  // Compose set marked for B alone. It is widened to all three here because R and G went straight
  // into the tree, and a change in either must still expand the headings above.
  line->marked = any;
  return Shown::kShown;
}

// Handles the settings whose text or mark needs more than their own value and passes the rest to
// FormatValueLine. parent is used only for the colour lines, which insert items themselves.
Shown FormatSettingLine(const TreeContext& tree, const SummaryEntry& row, HTREEITEM parent,
                        Line* line) {
  const WORD id = row.setting;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  if (!ReadValue(tree, id, &type, &size, &value)) return Shown::kHidden;
  switch (id) {
    case 11: {
      LONGLONG on = 0;
      WORD onType = 0;
      LONG onSize = 0;
      ULONGLONG onValue = 0;
      if (ReadValue(tree, 1324, &onType, &onSize, &onValue)) on = cat_ValueToInt(onType, &onValue);
      ULONGLONG fallback = 0;
      WORD fallbackType = 0, status = 0;
      // While 1324 is 0 or cannot be read, the default stands in for the stored value of 11, so
      // what the set holds there neither shows nor marks the line.
      if (on == 0 && ddd_GetSettingDefault(tree.db, id, &fallback, &fallbackType, &status)) {
        cat_StoreTypedValue(type, &value, &fallback);
        ddd_FreeSettingDefault(fallback, fallbackType);
      }
      break;
    }
    case 23: {
      WORD flag = 0;
      if (utl_GetOsFeatureFlag(&flag) != 1) return Shown::kHidden;
      break;
    }
    case DDMID_STAMP_COLOR:
      return FormatColourLines(tree, id, parent, type, &value, line);
    // The font name is passed as ready text, so the style in the description does not matter, and
    // the label comes from the resources. A value that is no string shows as empty.
    case 305:
    case 358:
      return FormatValueLine(tree, id, IDS_SUM_STAMP_FONT, type, &value, line,
                             type == VALTYPE_STRING && value != 0
                                 ? reinterpret_cast<LPCWSTR>(value)
                                 : u"");
    case 1832:
    case 1833: {
      // The profile chosen by the settings before it: for text and
      // graphics none (1303 off) or a file; for images the same as text
      // and graphics (1305 on), a file (1304 on) or none.
      const WORD chooser = id == 1832 ? 1303 : 1305;
      WORD chooserType = 0;
      LONG chooserSize = 0;
      ULONGLONG choice = 0;
      if (!ReadValue(tree, chooser, &chooserType, &chooserSize, &choice)) return Shown::kHidden;
      const INT chosen = cat_ValueToInt(chooserType, &choice);
      bool ownFile = chosen != 0;
      // For images 1304 matters only while 1305 is off. With 1305 = 0 and 1304 = 1 the file name
      // in 1833 is shown; with both 0 it is the text for none. An unreadable 1304 counts as off.
      if (id == 1833 && chosen == 0) {
        WORD imagesType = 0;
        LONG imagesSize = 0;
        ULONGLONG images = 0;
        ownFile = ReadValue(tree, 1304, &imagesType, &imagesSize, &images) &&
                  cat_ValueToInt(imagesType, &images) != 0;
      }
      WCHAR shown[kLineChars / 2] = {};
      if (id == 1833 && chosen != 0) fav_LoadString(IDS_SUM_FROM_PRINTER, shown, kLineChars / 2);
      else if (!ownFile) fav_LoadString(IDS_SUM_NONE, shown, kLineChars / 2);
      else if (type == VALTYPE_STRING && value != 0)
        lstrcpynW(shown, reinterpret_cast<LPCWSTR>(value), kLineChars / 2);
      // Name and mark come from the chooser 1303; only the text comes from 1832.
      if (id == 1832) return FormatValueLine(tree, chooser, 0, chooserType, &choice, line, shown);
      // The images' line is named after their profile setting (1304) and
      // marked by whether they share the text profile.
      WORD style = 0, options = 0;
      OwnedGlobal<WCHAR> name(SettingName(tree, 1304, &style, &options, false));
      if (name == nullptr) return Shown::kHidden;
      Compose(line, DiffersFromDefault(tree, chooser, chooserType, &choice) == 1, name.get(), shown);
      return Shown::kShown;
    }
    case 436:
    case 5130: {
      // Passwords show one "*" per character, never their text.
      INT length = type == VALTYPE_STRING && value != 0
                       ? lstrlenW(reinterpret_cast<LPCWSTR>(value))
                       : 0;
      // With this capability the length is taken from the scrambled text in 5159 instead of from
      // 5130. length goes back to 0 first, so if 5159 cannot be read or unscrambled the line shows
      // no stars.
      if (id == 5130 && tree.session != nullptr &&
          ui_HasCapability(tree.session, 0, kMaskedPasswordCapability)) {
        WORD hiddenType = 0;
        LONG hiddenSize = 0;
        ULONGLONG hidden = 0;
        LPWSTR plain = nullptr;
        length = 0;
        if (ReadValue(tree, 5159, &hiddenType, &hiddenSize, &hidden) &&
            hiddenType == VALTYPE_STRING && hidden != 0 &&
            scr_ScrambleText(2, reinterpret_cast<LPCWSTR>(hidden), &plain)) {
          // Only the length is needed. It has to be taken before the text is overwritten, and the
          // overwriting has to come before the memory is freed.
          length = lstrlenW(plain);
          std::memset(plain, 0, length * sizeof(WCHAR));
          GlobalFree(plain);
        }
      }
      WCHAR stars[64] = {};
      // The buffer starts out zeroed and the last place is never written, which keeps it
      // terminated: a password of 80 characters shows 63 stars.
      for (INT i = 0; i < length && i < 63; ++i) stars[i] = u'*';
      return FormatValueLine(tree, id, row.stringId, type, &value, line, stars);
    }
    default:
      break;
  }
  return FormatValueLine(tree, id, row.stringId, type, &value, line);
}

// Finds the rows that replace kChosen. Null means that nothing goes below the line, for example
// for a print mode outside 1 to 4 or a value that cannot be read. The page list item gets one of
// its three tables in any case.
const SummaryEntry* ChosenRows(const TreeContext& tree, WORD id) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  if (id == kPageListItem) {
    // The page-number list mode of the model's capabilities.
    if (!ui_HasCapability(tree.session, 0, kPageListCapability)) return kListMode0;
    return ui_HasCapability(tree.session, 1, kPageListSecondMode) ? kListMode2 : kListMode1;
  }
  if (!ReadValue(tree, id, &type, &size, &value)) return nullptr;
  const INT chosen = cat_ValueToInt(type, &value);
  if (id == kPrintMode) {
    switch (chosen) {
      case 1: return kPrintMode1;
      case 2: return kPrintMode2;
      case 3: return kPrintMode3;
      case 4: return kPrintMode4;
      default: return nullptr;
    }
  }
  if (id == kLayoutType) return chosen == 1 ? kLayout1 : chosen == 2 ? kLayout2 : nullptr;
  return nullptr;
}

// The sheet's own reading of the colour class: attribute 5 holding 1 is a
// monochrome device, as the graphics page variant takes it.
bool Monochrome(const TreeContext& tree) {
  BYTE colourClass = 0;
  // 0 is the success result of this call. If the attribute cannot be read, the device is treated
  // as a colour one.
  return ddd_ReadAttribute(tree.db->model, kColourClassAttribute, 1, 0, &colourClass) == 0 &&
         colourClass == 1;
}

// The paper margins of the set, one paper with its four margins each.
bool AddMarginLines(const TreeContext& tree, HTREEITEM parent) {
  WORD type = 0;
  LONG size = 0;
  ULONGLONG on = 0;
  // Margin rows appear only when the user margins setting differs from its default; if it is at
  // the default or has none, not even the heading is inserted.
  if (!ReadValue(tree, DDMID_USER_MARGINS_ON, &type, &size, &on) ||
      DiffersFromDefault(tree, DDMID_USER_MARGINS_ON, type, &on) != 1) {
    return false;
  }
  WCHAR heading[128];
  fav_LoadString(IDS_SUM_MARGINS, heading, 128);
  HTREEITEM top = Insert(tree.tree, parent, heading);
  if (top == nullptr) return false;
  // Stays 1 when the orientation cannot be read. It selects both the default margins and the
  // stored ones, so the two are compared for the same orientation.
  LONGLONG orientation = 1;
  WORD orientationType = 0;
  LONG orientationSize = 0;
  ULONGLONG orientationValue = 0;
  if (ReadValue(tree, DDMID_ORIENTATION, &orientationType, &orientationSize, &orientationValue))
    orientation = cat_ValueToInt(orientationType, &orientationValue);
  WORD style = 0, papers = 0;
  // Called for the number of paper options, which goes to papers and bounds the loop below; the
  // name itself is not used.
  OwnedGlobal<WCHAR> paperName(SettingName(tree, DDMID_PAPER_SIZE, &style, &papers, false));
  MarginRecord fallback{};
  // These margins serve twice: as the values of a paper with none stored, and as the base for the
  // marks of sides the description cannot format.
  if (mrg_GetDefaultMarginFor(&fallback, static_cast<INT>(orientation)) != MRG_OK) return false;
  // Only a set with margin values has a key to read; opening would make one.
  HKEY key = nullptr;
  // The count must be tested first, since && then keeps the open call from running for a set
  // without margins.
  const bool hasKey = ureg_ReadFavoriteMarginCount(tree.session->printer, tree.number) > 0 &&
                      ureg_OpenFavoriteMargins(tree.session->printer, &key, tree.number);
  bool anyMarked = false;
  // Pairs each side's setting id, used for its name and default, with its index in
  // MarginRecord::margins. The two orders differ: 1825 is at index 3 and 1827 at index 0.
  static constexpr struct {
    WORD setting;
    INT field;
  } kSides[] = {{1825, 3}, {1826, 2}, {1827, 0}, {1828, 1}};
  for (WORD n = 1; n <= papers; ++n) {
    DescriptionRecord* option = nullptr;
    WORD status = 0;
    if (!ddd_GetOptionValueRecord(tree.db, DDMID_PAPER_SIZE, n, &option, &status)) break;
    const void* optionValue = nullptr;
    LPCWSTR name = nullptr;
    WORD optionType = 0;
    ddd_GetOptionFields(option, &optionValue, &name, &optionType, nullptr);
    const UINT code = optionValue != nullptr ? cat_ValueToUInt(optionType, optionValue) : 0;
    WCHAR paper[128] = {};
    // The name is copied before the option record that holds it is freed.
    lstrcpynW(paper, name != nullptr ? name : u"", 128);
    ddd_FreeRecordRef(&option);
    WCHAR valueName[16];
    // The stored margins are named by the paper's code in decimal, so code 9 is looked up as "9".
    wsprintfW(valueName, u"%u", code);
    MarginRecord margins = fallback;
    // A failed query may have changed part of the record, so it is set back to the defaults as a
    // whole.
    if (hasKey && !mrg_QueryUserMargin(key, valueName, static_cast<INT>(orientation), &margins))
      margins = fallback;
    HTREEITEM paperItem = Insert(tree.tree, top, paper);
    // Leaves the loop instead of returning, so that the key is still closed below.
    if (paperItem == nullptr) break;
    bool paperMarked = false;
    for (const auto& side : kSides) {
      Line line{};
      // Going through LONG keeps the sign when the value is widened to 64 bits.
      const ULONGLONG sideValue = static_cast<ULONGLONG>(static_cast<LONG>(margins.margins[side.field]));
      WCHAR length[32];
      FormatLength(tree, side.setting, static_cast<INT>(margins.margins[side.field]), length);
      ULONGLONG typed = 0;
      cat_StoreTypedValue(VALTYPE_LONG, &typed, &sideValue);
      // The generic line is tried first and marks against the description's default for the side.
      // If it is hidden, the line is built by hand below, with a mark against the default margins
      // and an empty label if there is no name.
      if (FormatValueLine(tree, side.setting, 0, VALTYPE_LONG, &typed, &line, length) ==
          Shown::kHidden) {
        WORD s = 0, o = 0;
        OwnedGlobal<WCHAR> sideName(SettingName(tree, side.setting, &s, &o, false));
        const bool marked = margins.margins[side.field] != fallback.margins[side.field];
        Compose(&line, marked, sideName != nullptr ? sideName.get() : u"", length);
      }
      paperMarked = paperMarked || line.marked;
      Insert(tree.tree, paperItem, line.text);
    }
    if (paperMarked) Expand(tree.tree, paperItem);
    anyMarked = anyMarked || paperMarked;
  }
  if (key != nullptr) RegCloseKey(key);
  // Papers are expanded one by one above, and the margins heading only if at least one of them is
  // marked. The same result tells AddTreeLevel to expand the headings further up.
  if (anyMarked) Expand(tree.tree, top);
  return anyMarked;
}

// Inserts one table below parent and calls itself for the rows of each item, depth first. The
// result says whether anything at this level or deeper is marked, and the caller expands its own
// item on that answer.
bool AddTreeLevel(const TreeContext& tree, const SummaryEntry* rows, HTREEITEM parent) {
  bool levelMarked = false;
  for (const SummaryEntry* row = rows; row->stringId != kEnd; ++row) {
    const SummaryEntry* below = row->rows;
    Line line{};
    Shown shown = Shown::kHidden;
    if (row->setting == 0) {
      if (row->stringId == IDS_SUM_MARGINS) {
        // The call stands on the left of || so that it runs even when the level is already marked;
        // the other way round the margins would be missing from the tree.
        levelMarked = AddMarginLines(tree, parent) || levelMarked;
        continue;
      }
      fav_LoadString(row->stringId, line.text, kLineChars);
      // A heading whose string cannot be loaded is left out together with its rows.
      shown = line.text[0] != 0 ? Shown::kShown : Shown::kHidden;
      if (row->stringId == kColourHeading && Monochrome(tree)) below = kMonochromeArea;
    } else if (below != nullptr && row->setting != kPrintMode && row->setting != kLayoutType) {
      if (row->setting == kPageListItem) below = ChosenRows(tree, kPageListItem);
      WORD style = 0, options = 0;
      // Item headings join a name of several lines into one, while value lines keep just its first
      // line.
      OwnedGlobal<WCHAR> name(SettingName(tree, row->setting, &style, &options, true));
      if (name != nullptr) {
        lstrcpynW(line.text, name.get(), kLineChars);
        shown = Shown::kShown;
      }
    } else {
      if (row->setting == kPrintMode || row->setting == kLayoutType) below = nullptr;
      shown = FormatSettingLine(tree, *row, parent, &line);
      // The rows are chosen only after the line is known to be shown, since they depend on the
      // value that was just read.
      if (shown == Shown::kShown && (row->setting == kPrintMode || row->setting == kLayoutType))
        below = ChosenRows(tree, row->setting);
    }
    if (shown == Shown::kHidden) continue;
    HTREEITEM item = Insert(tree.tree, parent, line.text);
    if (item == nullptr) continue;
    levelMarked = levelMarked || line.marked;
    // The item must exist before its rows, because they need its handle as parent. Expanding
    // follows the call for the same reason: only then does the item have children.
    if (below != nullptr && AddTreeLevel(tree, below, item)) {
      Expand(tree.tree, item);
      levelMarked = true;
    }
    // A heading over nothing the model has (its settings all hidden) is
    // taken away; a setting's own line stays.
    const bool heading = row->setting == 0 || (row->rows != nullptr && row->setting != kPrintMode &&
                                               row->setting != kLayoutType);
    // Children are dealt with first, so empty headings vanish from the inside out: if all settings
    // under kBalance are hidden, its four colour headings are deleted first and then 5117 itself
    // has no child left and goes too.
    if (heading &&
        SendMessageW(tree.tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)) == 0)
      SendMessageW(tree.tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
  }
  return levelMarked;
}

}  // namespace

// Fills the tree treeId of window and returns 1, or 0 if something it needs is missing or the set
// cannot be read. With settings given, these are shown; otherwise the saved set number is read.
// number matters in both cases, as the margins are looked up by it. context must not be null.
INT sum_ShowSetSummary(UiDispatchContext* context, HWND window, DescriptionDb* db,
                       SettingsBuffer* settings, WORD number, INT treeId) {
  HWND tree = GetDlgItem(window, treeId);
  FavoritesWorkArea* area = fav_GetWorkArea(window);
  UiSheetSession* session = ui_GetSheetSession(window);
  if (tree == nullptr || area == nullptr || area->settings == nullptr || session == nullptr ||
      db == nullptr) {
    return 0;
  }
  // Clearing comes after the checks and before the read: a missing window part leaves the old tree
  // alone, while a set that cannot be read leaves it empty.
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  // Both ways fill the work area's own buffer, which the context then points to, so its earlier
  // content is replaced.
  if (settings != nullptr) {
    *area->settings = *settings;
  } else if (!ureg_ReadFavorite(session->printer, context->settings, nullptr, number,
                                area->settings, nullptr, nullptr, nullptr,
                                static_cast<WORD>(area->maximum))) {
    return 0;
  }
  TreeContext treeContext{tree, session, db, area->settings, context->printerData, number};
  AddTreeLevel(treeContext, kRoot, TVI_ROOT);
  // Expanding items can scroll the tree, so the first heading is brought back to the top.
  // TVGN_FIRSTVISIBLE only scrolls and does not change the selection.
  const auto first = reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  if (first != nullptr)
    SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(first));
  return 1;
}
