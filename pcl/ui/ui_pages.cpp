// The pages of the document and device sheets and the groups of controls
// each page owns. The control tables of a page live with the page's own
// code; until a page has its code, its table holds the controls the engine
// runs through the type defaults alone.
#include "ui_tables.h"

#include "ddmid.h"
#include "ui_dispatch.h"
#include "ui_handlers.h"
#include "ui_model.h"
#include "ui_ownerdraw.h"
#include "ui_picture.h"
#include "ui_picture_options.h"
#include "ui_summary.h"

#include <iterator>

namespace {

// --- The paper page's controls that run on type defaults alone ---------------

constexpr UiValueKey kCopiesKey[] = {{DDMID_COPIES, 3}};
constexpr UiValueKey kPaperKey[] = {{DDMID_PAPER_SIZE, 3}};
// Both orientation buttons use this key, so they show and change one value.
constexpr UiValueKey kOrientationKey[] = {{DDMID_ORIENTATION, 3}};
constexpr UiValueKey kDuplexKey[] = {{16, 3}};
constexpr UiValueKey kPagesPerSheetKey[] = {{295, 3}};
constexpr UiValueKey kPageOrderKey[] = {{264, 3}};
constexpr UiValueKey kColourModeKey[] = {{270, 3}};
constexpr UiValueKey kPrintModeKey[] = {{DDMID_JOB_TYPE, 3}};
constexpr UiValueKey kPaperSourceKey[] = {{265, 3}};
// The order counts: the radio handler takes a button's place here as its option index, so 3836
// stands for option 0 and 3837 for option 1.
constexpr INT kOrientationPair[] = {3836, 3837};
// The count must follow the length of the id array, since the handler loops over it.
constexpr UiRadioGroup kOrientationRadios{kOrientationPair, 2};
// The paper page's fixed pictures.
constexpr UiPictureData kPaperPicture{5135};
constexpr UiPictureData kPrinterPicture{5136};
constexpr UiPictureData kStackPicture{5137};
constexpr UiEditRecord kCopiesEdit{UI_EDIT_NUMBER | UI_EDIT_NO_SIGN, 3, nullptr, nullptr, UI_CHECK_ALL};
// The plain list without state icons, for the value combo of the device options; the paper size
// and print mode combos use the marked one below.
constexpr UiListTypeData kOptionList{UI_LIST_KIND_OPTIONS, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr UiListTypeData kMarkedOptionList{UI_LIST_KIND_OPTIONS, 0, 0, UI_LIST_STATE_ICONS,
                                           nullptr, nullptr, nullptr, nullptr};
// Lists whose options carry a picture, and the paper sources drawn in
// columns.
constexpr WORD kPictureListFlags = UI_LIST_STATE_ICONS | UI_LIST_OPTION_ICONS;
// The last member supplies the picture of an option and goes with UI_LIST_OPTION_ICONS, which
// kPictureListFlags contains. The three lists after this one differ from it in that callback
// alone.
constexpr UiListTypeData kDuplexList{UI_LIST_KIND_OPTIONS, 0, 0, kPictureListFlags,
                                     nullptr, nullptr, nullptr, pg_DuplexOptionIcon};
constexpr UiListTypeData kPagesPerSheetList{UI_LIST_KIND_OPTIONS, 0, 0, kPictureListFlags,
                                            nullptr, nullptr, nullptr, pg_PagesPerSheetOptionIcon};
constexpr UiListTypeData kPageOrderList{UI_LIST_KIND_OPTIONS, 0, 0, kPictureListFlags,
                                        nullptr, nullptr, nullptr, pg_PageOrderOptionIcon};
constexpr UiListTypeData kColourModeList{UI_LIST_KIND_OPTIONS, 0, 0, kPictureListFlags,
                                         nullptr, nullptr, nullptr, pg_ColourModeOptionIcon};
// Here a callback draws the item, so there is no picture callback and UI_LIST_OPTION_ICONS is left
// out.
constexpr UiListTypeData kPaperSourceList{UI_LIST_KIND_OPTIONS, 0, 0,
                                          UI_LIST_STATE_ICONS | UI_LIST_DRAWN_BY_CALLBACK, nullptr,
                                          nullptr, ui_OptionItemDrawHandler, nullptr};

// A record without a handler runs through the default for its type. The number after the control
// id is the length of its key array and must agree with it. The copies edit 1011 and its up-down
// 1029 share one key, so the arrows get the limits of the number they change. The summary line and
// the pictures have no key at all and therefore bring their own handlers.
constexpr UiControlRecord kPaperPageControls[] = {
    {1011, 1, kCopiesKey, UI_CTL_EDIT, nullptr, &kCopiesEdit, 1327, 9112, nullptr},
    {1029, 1, kCopiesKey, UI_CTL_UPDOWN, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1006, 1, kPaperKey, UI_CTL_COMBO, nullptr, &kMarkedOptionList, 1174, 9113, nullptr},
    {3836, 1, kOrientationKey, UI_CTL_RADIO, nullptr, &kOrientationRadios, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {3837, 1, kOrientationKey, UI_CTL_RADIO, nullptr, &kOrientationRadios, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {1012, 1, kDuplexKey, UI_CTL_COMBO, nullptr, &kDuplexList, 1179, 9118, nullptr},
    {1351, 1, kPagesPerSheetKey, UI_CTL_COMBO, nullptr, &kPagesPerSheetList, 1350, 9115, nullptr},
    {1007, 1, kPageOrderKey, UI_CTL_COMBO, nullptr, &kPageOrderList, 1176, 9116, nullptr},
    {1615, 1, kColourModeKey, UI_CTL_COMBO, nullptr, &kColourModeList, 1616, 9121, nullptr},
    {1699, 1, kPrintModeKey, UI_CTL_COMBO, nullptr, &kMarkedOptionList, 1698, 9123, nullptr},
    {UI_SUMMARY_CONTROL, 0, nullptr, UI_CTL_VALUE_TEXT, ui_SummaryLineHandler, nullptr, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {1105, 0, nullptr, UI_CTL_CUSTOM, ui_PictureControlHandler, &kPaperPicture, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {1761, 0, nullptr, UI_CTL_CUSTOM, ui_PictureControlHandler, &kPrinterPicture, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {1762, 0, nullptr, UI_CTL_CUSTOM, ui_PictureControlHandler, &kStackPicture, UI_ID_NONE,
     UI_ID_NONE, nullptr},
};

// The layout page's paper source.
constexpr UiControlRecord kLayoutPageControls[] = {
    {1016, 1, kPaperSourceKey, UI_CTL_COMBO, nullptr, &kPaperSourceList, 1182, 9096, nullptr},
};

// --- The installed options of the device sheet's second page -----------------

constexpr UiValueKey kInstalledKeys[] = {
    {4097, 3}, {4098, 3}, {4099, 3}, {4100, 3}, {4101, 3}, {4102, 3}, {4103, 3}, {4105, 3},
    {4106, 3}, {4107, 3}, {4108, 3}, {4109, 3}, {4110, 3}, {4111, 3}, {4112, 3}, {4113, 3},
    {4114, 3}, {4115, 3}, {4116, 3}, {4117, 3}, {4118, 3}, {4119, 3}, {4120, 3}, {5154, 3},
    {4121, 3}, {4122, 3}, {5158, 3}, {4127, 3}, {4123, 3}, {4124, 3}, {4125, 3}, {4126, 3},
    {4128, 3}, {4360, 3}, {4359, 3}, {4353, 3}, {4354, 3}, {4355, 3}, {4357, 3}, {4356, 3},
    {4358, 3}};
// Taken from the array, so that a key added above reaches both records that use it.
constexpr INT kInstalledCount = static_cast<INT>(std::size(kInstalledKeys));

// Declared ahead because the table and the list handler need each other: the table names the
// handler, and the handler takes the address of the combo's record in the table.
extern const UiControlRecord kDeviceOptionControls[];

// The list of installed options, one line "name: value" per option
// that has a list; picking a line makes it the option the value combo
// edits.
INT_PTR InstalledOptionsList(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiControlRecord* record, const void*) {
  HWND list = GetDlgItem(context->window, record->controlId);
  // Relies on the value combo being the second record of the table; putting a record before it
  // would send the picked option to the wrong control.
  const UiControlRecord* combo = &kDeviceOptionControls[1];
  if (list == nullptr) return 0;
  // The same messages that make the default handlers show their values: activation without a
  // notification record, refresh and restore.
  const bool show = ((message == WM_NOTIFY || message == WM_INITDIALOG) && lParam == 0) ||
                    message == UI_MSG_REFRESH || message == UI_MSG_RESTORED;
  if (show) {
    // Read before the list is emptied, because LB_RESETCONTENT drops the selection too.
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    UiValueState* state = ui_FindValueState(context->window, record);
    // Without a value state the loop does not run and the list stays empty.
    for (INT k = 0; state != nullptr && k < state->count; ++k) {
      const UiOptionList* options = ui_FindOptionList(context->window, state->entries[k].slot.id);
      if (options == nullptr || options->name == nullptr) continue;
      // A value that matches no option gives a negative index; its line then shows the name with
      // nothing after the colon.
      const INT at = ui_FindOptionByValue(options, state->entries[k].slot.value,
                                          state->entries[k].slot.type);
      WCHAR line[256] = {};
      wsprintfW(line, u"%s: %s", options->name,
                at >= 0 && options->items[at].name != nullptr ? options->items[at].name : u"");
      const LRESULT added = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
      // The line keeps its key index, which is what the selection branch reads back.
      SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(added), k);
    }
    // At the first fill nothing was selected and the first line is taken. LB_SETCURSEL sends no
    // LBN_SELCHANGE, so showing the list does not run the branch below.
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected >= 0 ? selected : 0), 0);
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) {
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (at < 0) return 0;
    const INT key = static_cast<INT>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    // The key index must change before the refresh, because the combo's handler looks up its
    // current slot when it refills. A line that holds 2 makes the combo edit the third key, 4099.
    ui_SetCurrentKeyIndex(context->window, combo, key);
    // Goes to the one combo record, not to the whole page, so the list is not rebuilt while it
    // reports a selection.
    ui_DispatchToControls(context, UI_MSG_REFRESH, 0, 0, combo, 1, 0);
  }
  return 0;
}

// Both records use the same keys in the same order. That is what lets a key index taken from the
// list be set on the combo as it stands. The handler above also depends on the order of the
// records: list first, combo second.
const UiControlRecord kDeviceOptionControls[] = {
    {1046, kInstalledCount, kInstalledKeys, UI_CTL_LIST, InstalledOptionsList, nullptr, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {3742, kInstalledCount, kInstalledKeys, UI_CTL_COMBO, nullptr, &kOptionList, 3741, 9088, nullptr},
};

// --- Layouts -----------------------------------------------------------------

constexpr UiHelpPair kNoHelp[] = {{0, 0}};
// One slot for each number, shared by pages and groups. The layouts keep a pointer to their slot,
// so a number must be below UI_GROUP_SLOTS and may not serve both a page and a group.
DWORD g_reload[UI_GROUP_SLOTS];

// For a page or group without a control table: null and a count of 0.
constexpr UiControlLayout Layout(INT number, DWORD help) {
  return {nullptr, 0, help, kNoHelp, nullptr, &g_reload[number]};
}
// The count comes from the array type, so it cannot differ from the table. The layout keeps a
// pointer to the table, which must therefore live as long as the program, as the tables above do.
template <size_t N>
constexpr UiControlLayout Layout(INT number, DWORD help, const UiControlRecord (&controls)[N]) {
  return {controls, static_cast<DWORD>(N), help, kNoHelp, nullptr, &g_reload[number]};
}

const UiControlLayout kPage1 = Layout(1, 9999, kPaperPageControls);
const UiControlLayout kPage2 = Layout(2, 9999, kLayoutPageControls);
const UiControlLayout kPage3 = Layout(3, 9999);
const UiControlLayout kPage13 = Layout(13, 9999);
const UiControlLayout kPage5 = Layout(5, 9999);
const UiControlLayout kPage46 = Layout(46, 9999);
// The installed options belong to page 6, the second entry of the device sheet.
const UiControlLayout kPage6 = Layout(6, 9999, kDeviceOptionControls);

// One layout per group id; the group's own page code fills its controls.
#define UI_GROUP(n) const UiControlLayout kGroupLayout##n = Layout(n, 0); \
  const UiGroupEntry kGroup##n{n, &kGroupLayout##n};
// UI_GROUP(4) defines kGroupLayout4 with reload slot 4 and kGroup4 that points to it. A group must
// be listed here before a page can name it, and a number given twice does not compile.
UI_GROUP(4) UI_GROUP(8) UI_GROUP(10) UI_GROUP(11) UI_GROUP(14) UI_GROUP(15) UI_GROUP(16)
UI_GROUP(20) UI_GROUP(21) UI_GROUP(22) UI_GROUP(23) UI_GROUP(24) UI_GROUP(26) UI_GROUP(27)
UI_GROUP(28) UI_GROUP(29) UI_GROUP(35) UI_GROUP(36) UI_GROUP(37) UI_GROUP(38) UI_GROUP(39)
UI_GROUP(40) UI_GROUP(41) UI_GROUP(42) UI_GROUP(43) UI_GROUP(44) UI_GROUP(47) UI_GROUP(48)
UI_GROUP(49)
#undef UI_GROUP

const UiGroupEntry* const kPage1Groups[] = {&kGroup15, &kGroup16, &kGroup28, &kGroup29, &kGroup35,
                                            &kGroup36, &kGroup22, &kGroup42, &kGroup44, &kGroup43};
// Groups 28 and 29 also stand in the first page's list. Both pages point to the same entries and
// so share layout and reload slot.
const UiGroupEntry* const kPage2Groups[] = {&kGroup10, &kGroup20, &kGroup21, &kGroup37,
                                            &kGroup38, &kGroup14, &kGroup29, &kGroup28,
                                            &kGroup39, &kGroup41, &kGroup40, &kGroup48};
const UiGroupEntry* const kPage3Groups[] = {&kGroup11, &kGroup26, &kGroup27};
const UiGroupEntry* const kPage13Groups[] = {&kGroup49, &kGroup4, &kGroup8};
const UiGroupEntry* const kPage5Groups[] = {&kGroup23, &kGroup24};
// Groups 23 and 24 are also those of page 5, for which page 46 is the alternative in the device
// sheet; group 47 is added here.
const UiGroupEntry* const kPage46Groups[] = {&kGroup47, &kGroup23, &kGroup24};

// Takes the number of groups from the array; the overload below is for a page that opens none.
template <size_t N>
constexpr UiDialogRecord Page(DWORD templateId, DLGPROC procedure, INT index, INT title,
                              const UiGroupEntry* const (&groups)[N]) {
  return {templateId, procedure, index, title, 0, groups, static_cast<DWORD>(N)};
}
constexpr UiDialogRecord Page(DWORD templateId, DLGPROC procedure, INT index, INT title) {
  return {templateId, procedure, index, title, 0, nullptr, 0};
}

// Tab titles are the captions of the templates.
const UiDialogRecord kPage1Dialog = Page(520, ui_EngineProc<1, UI_DLG_PAGE>, 1, UI_ID_NONE, kPage1Groups);
// The number in ui_EngineProc, the index after it and the number of the page's layout name the
// same page and must be changed together.
const UiDialogRecord kPage2Dialog = Page(521, ui_EngineProc<2, UI_DLG_PAGE>, 2, UI_ID_NONE, kPage2Groups);
const UiDialogRecord kPage3Dialog = Page(505, ui_EngineProc<3, UI_DLG_PAGE>, 3, UI_ID_NONE, kPage3Groups);
// A second template for page 3: same procedure and index, but no groups.
const UiDialogRecord kPage3MonoDialog = Page(537, ui_EngineProc<3, UI_DLG_PAGE>, 3, UI_ID_NONE);
const UiDialogRecord kPage13Dialog =
    Page(504, ui_EngineProc<13, UI_DLG_PAGE>, 13, UI_ID_NONE, kPage13Groups);
const UiDialogRecord kPage5Dialog = Page(501, ui_EngineProc<5, UI_DLG_PAGE>, 5, UI_ID_NONE, kPage5Groups);
const UiDialogRecord kPage46Dialog =
    Page(3580, ui_EngineProc<46, UI_DLG_PAGE>, 46, UI_ID_NONE, kPage46Groups);
const UiDialogRecord kPage6Dialog = Page(503, ui_EngineProc<6, UI_DLG_PAGE>, 6, UI_ID_NONE);

// Ties a page's number to its layout and its dialog. Both entries for page 3 use kPage3, so
// controls given to that layout would apply to either template.
const UiPageEntry kPaperPage{1, &kPage1, &kPage1Dialog};
const UiPageEntry kLayoutPage{2, &kPage2, &kPage2Dialog};
const UiPageEntry kGraphicsPage{3, &kPage3, &kPage3Dialog};
const UiPageEntry kGraphicsMonoPage{3, &kPage3, &kPage3MonoDialog};
const UiPageEntry kVersionPage{13, &kPage13, &kPage13Dialog};
const UiPageEntry kDevicePage{5, &kPage5, &kPage5Dialog};
const UiPageEntry kDeviceOptionsPage{46, &kPage46, &kPage46Dialog};
const UiPageEntry kFontPage{6, &kPage6, &kPage6Dialog};

// An entry with a second page offers an alternative for the first and has a number other than 0 at
// its end; the others have null and 0.
const UiSheetPage kDocumentSheet[] = {
    {&kPaperPage, nullptr, 0},
    {&kLayoutPage, nullptr, 0},
    {&kGraphicsPage, &kGraphicsMonoPage, 1},
    {&kVersionPage, nullptr, 0},
};
const UiSheetPage kDeviceSheet[] = {
    {&kDevicePage, &kDeviceOptionsPage, 2},
    {&kFontPage, nullptr, 0},
};

}  // namespace

// The tables are static and constant, so the caller has nothing to free. The count may be left out
// by passing null. A kind that is neither of the two sheets gives null and a count of 0, so a loop
// over the count does nothing.
const UiSheetPage* ui_SheetPages(INT sheetKind, DWORD* count) {
  if (sheetKind == UI_SHEET_DOCUMENT) {
    if (count != nullptr) *count = static_cast<DWORD>(std::size(kDocumentSheet));
    return kDocumentSheet;
  }
  if (sheetKind == UI_SHEET_DEVICE) {
    if (count != nullptr) *count = static_cast<DWORD>(std::size(kDeviceSheet));
    return kDeviceSheet;
  }
  if (count != nullptr) *count = 0;
  return nullptr;
}
