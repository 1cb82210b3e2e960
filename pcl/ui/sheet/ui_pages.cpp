// The pages of the document and device sheets and the groups of controls
// each page owns. The control tables of a page live with the page's own
// code; until a page has its code, its table holds the controls the engine
// runs through the type defaults alone.
#include "sheet/ui_tables.h"

#include "ddmid.h"
#include "sets/fav.h"
#include "pages/pg_groups.h"
#include "pages/pg_pages.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"

#include "pages/pg_fontsub.h"
#include "pages/pg_graphics.h"
#include "pages/pg_margins.h"
#include "pages/pg_page13.h"
#include "pages/pg_paper_sheet.h"
#include "pages/pg_version.h"
#include "pages/pg_userpaper.h"

#include <iterator>

namespace {

// Links constant tables from the bottom up: a layout joins controls and help, a group entry
// numbers a layout, a dialog record ties a template and procedure to its groups, and a page entry
// pairs a layout with a dialog record. The sheet arrays list those entries, and ui_SheetPages
// hands out the array for a sheet kind. The levels refer to each other by address, so each object
// has to be declared before the table that names it. Only the reload slots are writable; the rest
// is const and shared by whoever asks.
constexpr UiListTypeData kOptionList{UI_LIST_KIND_OPTIONS, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};

// --- Layouts -----------------------------------------------------------------

constexpr UiHelpPair kNoHelp[] = {{0, 0}};
// One slot per page or group number, zero at start. The number is used directly as the index, so
// it must stay below UI_GROUP_SLOTS. The const layouts hold the address of their slot, which keeps
// the changing value outside the tables.
DWORD g_reload[UI_GROUP_SLOTS];

constexpr UiControlLayout Layout(INT number, DWORD help) {
  return {nullptr, 0, help, kNoHelp, nullptr, &g_reload[number]};
}
template <size_t N>
constexpr UiControlLayout Layout(INT number, DWORD help, const UiControlRecord (&controls)[N]) {
  return {controls, static_cast<DWORD>(N), help, kNoHelp, nullptr, &g_reload[number]};
}

// The slot index repeats the page number, here 5. A copied layout that kept the old index would
// share its slot with the other page.
const UiControlLayout kPage5 = {pg_ConfigPageControls, pg_ConfigPageControlCount, 9999,
                                 pg_ConfigPageHelp, nullptr, &g_reload[5]};
const UiControlLayout kPage46 = {pg_ConfigAltPageControls, pg_ConfigAltPageControlCount, 9999,
                                  pg_ConfigAltPageHelp, nullptr, &g_reload[46]};
// Unlike the layouts of pages 5 and 46, this one fills the fifth member, with
// pg_OptionsPageDisabled.
const UiControlLayout kPage6 = {pg_OptionsPageControls, pg_OptionsPageControlCount, 9999,
                                 pg_OptionsPageHelp, pg_OptionsPageDisabled, &g_reload[6]};

// Groups whose tables live with the paper and layout pages' code.
#define UI_PAGE_GROUP(n) const UiGroupEntry kGroup##n{n, &pg_GroupLayout##n};
// The macro pastes the number into both names: 10 gives kGroup10{10, &pg_GroupLayout10}, so entry
// and layout cannot drift apart. The entries written out by hand below have no such tie, and their
// number has to be kept right by eye.
UI_PAGE_GROUP(10) UI_PAGE_GROUP(15) UI_PAGE_GROUP(16) UI_PAGE_GROUP(20) UI_PAGE_GROUP(21)
UI_PAGE_GROUP(22) UI_PAGE_GROUP(37) UI_PAGE_GROUP(38) UI_PAGE_GROUP(39) UI_PAGE_GROUP(40)
UI_PAGE_GROUP(41) UI_PAGE_GROUP(42) UI_PAGE_GROUP(43) UI_PAGE_GROUP(44) UI_PAGE_GROUP(48)
#undef UI_PAGE_GROUP
// Groups whose controls live with their own code.
const UiGroupEntry kGroup23{23, &pg_FontSubstitutionLayout};
const UiGroupEntry kGroup4{4, &pg_FontOptionsLayout};
const UiGroupEntry kGroup8{8, &pg_VersionLayout};
const UiGroupEntry kGroup49{49, &pg_Group49Layout};
const UiGroupEntry kGroup24{24, &pg_UserPaperLayout};
const UiGroupEntry kGroup28{28, &pg_MarginLayout};
const UiGroupEntry kGroup14{14, &pg_ImagePositionLayout};
const UiGroupEntry kGroup29{29, &pg_Group29Layout};
const UiGroupEntry kGroup11{11, &pg_ColourAdjustLayout};
const UiGroupEntry kGroup26{26, &pg_ColourSwatchLayout};
const UiGroupEntry kGroup27{27, &pg_ColourProfileLayout};
const UiControlLayout kGroupLayout47 = {pg_UserSettingsControls, pg_UserSettingsControlCount, 42570,
                                        pg_UserSettingsHelp, nullptr, &g_reload[47]};
const UiGroupEntry kGroup47{47, &kGroupLayout47};

// Groups 28 and 29 are also listed for page 2. Both pages point at the same entries, so a change
// to either group's layout shows up on both.
const UiGroupEntry* const kPage1Groups[] = {&kGroup15, &kGroup16, &kGroup28, &kGroup29, &fav_SaveGroup,
                                            &fav_ManagerGroup, &kGroup22, &kGroup42, &kGroup44, &kGroup43};
const UiGroupEntry* const kPage2Groups[] = {&kGroup10, &kGroup20, &kGroup21, &kGroup37,
                                            &kGroup38, &kGroup14, &kGroup29, &kGroup28,
                                            &kGroup39, &kGroup41, &kGroup40, &kGroup48};
// The layout page of a model without page-number lists holds neither the
// lists nor group 38.
const UiGroupEntry* const kPage2ShortGroups[] = {&kGroup10, &kGroup20, &kGroup21,
                                                 &kGroup14, &kGroup29, &kGroup28,
                                                 &kGroup39, &kGroup41, &kGroup40};
const UiGroupEntry* const kPage3Groups[] = {&kGroup11, &kGroup26, &kGroup27};
const UiGroupEntry* const kPage13Groups[] = {&kGroup49, &kGroup4, &kGroup8};
const UiGroupEntry* const kPage5Groups[] = {&kGroup23, &kGroup24};
const UiGroupEntry* const kPage46Groups[] = {&kGroup47, &kGroup23, &kGroup24};

template <size_t N>
constexpr UiDialogRecord Page(DWORD templateId, DLGPROC procedure, INT index, INT title,
                              const UiGroupEntry* const (&groups)[N]) {
  // N is deduced from the array, so the group count follows the table without a separate edit:
  // kPage1Groups gives 10.
  return {templateId, procedure, index, title, 0, groups, static_cast<DWORD>(N)};
}
// For pages without groups, since the other overload needs an array and C++ has none of length
// zero. The null list goes with a count of 0.
constexpr UiDialogRecord Page(DWORD templateId, DLGPROC procedure, INT index, INT title) {
  return {templateId, procedure, index, title, 0, nullptr, 0};
}

// Tab titles are the captions of the templates.
const UiDialogRecord kPage1Dialog = Page(520, pg_PaperPageProc, 1, UI_ID_NONE, kPage1Groups);
const UiDialogRecord kPage2Dialog = Page(521, pg_DocumentPage2Proc, 2, UI_ID_NONE, kPage2Groups);
// Same procedure and index as the full page, with another template and 9 groups instead of 12: 37,
// 38 and 48 are left out.
const UiDialogRecord kPage2ShortDialog =
    Page(522, pg_DocumentPage2Proc, 2, UI_ID_NONE, kPage2ShortGroups);
const UiDialogRecord kPage3Dialog = Page(505, pg_GraphicsPageProc, 3, UI_ID_NONE, kPage3Groups);
const UiDialogRecord kPage3MonoDialog = Page(537, pg_GraphicsPageProc, 3, UI_ID_NONE);
const UiDialogRecord kPage13Dialog =
    Page(504, pg_DocumentPage13Proc, 13, UI_ID_NONE, kPage13Groups);
// The page number is also a template argument of the procedure, fixed at compile time, so it must
// agree with the index passed beside it.
const UiDialogRecord kPage5Dialog = Page(501, ui_EngineProc<5, UI_DLG_PAGE>, 5, UI_ID_NONE, kPage5Groups);
const UiDialogRecord kPage46Dialog =
    Page(3580, ui_EngineProc<46, UI_DLG_PAGE>, 46, UI_ID_NONE, kPage46Groups);
const UiDialogRecord kPage6Dialog = Page(503, ui_EngineProc<6, UI_DLG_PAGE>, 6, UI_ID_NONE);

const UiPageEntry kPaperPage{1, &pg_PaperPageLayout, &kPage1Dialog};
const UiPageEntry kLayoutPage{2, &pg_LayoutPageLayout, &kPage2Dialog};
// Keeps number 2 and the full page's layout; only the dialog record differs. An edit to
// pg_LayoutPageLayout therefore reaches both forms.
const UiPageEntry kLayoutShortPage{2, &pg_LayoutPageLayout, &kPage2ShortDialog};
const UiPageEntry kGraphicsPage{3, &pg_GraphicsLayout, &kPage3Dialog};
const UiPageEntry kGraphicsMonoPage{3, &pg_GraphicsMonoLayout, &kPage3MonoDialog};
const UiPageEntry kVersionPage{13, &pg_Page13Layout, &kPage13Dialog};
const UiPageEntry kDevicePage{5, &kPage5, &kPage5Dialog};
const UiPageEntry kDeviceOptionsPage{46, &kPage46, &kPage46Dialog};
const UiPageEntry kFontPage{6, &kPage6, &kPage6Dialog};

// A page with two forms takes one row holding both entries, so the sheet counts 4 pages, not 6.
// Rows with a null second entry carry 0 as their last value.
const UiSheetPage kDocumentSheet[] = {
    {&kPaperPage, nullptr, 0},
    {&kLayoutPage, &kLayoutShortPage, 3},
    {&kGraphicsPage, &kGraphicsMonoPage, 1},
    {&kVersionPage, nullptr, 0},
};
// Page 46 stands in the same row as page 5 and lists the same groups 23 and 24, with group 47
// ahead of them.
const UiSheetPage kDeviceSheet[] = {
    {&kDevicePage, &kDeviceOptionsPage, 2},
    {&kFontPage, nullptr, 0},
};

}  // namespace

// Picks the array by sheet kind and takes its length from the array itself, so an added row is
// counted without further change. The count pointer may be null. The result points at static data,
// which the caller must not free.
const UiSheetPage* ui_SheetPages(INT sheetKind, DWORD* count) {
  if (sheetKind == UI_SHEET_DOCUMENT) {
    if (count != nullptr) *count = static_cast<DWORD>(std::size(kDocumentSheet));
    return kDocumentSheet;
  }
  if (sheetKind == UI_SHEET_DEVICE) {
    if (count != nullptr) *count = static_cast<DWORD>(std::size(kDeviceSheet));
    return kDeviceSheet;
  }
  // An unknown kind still sets the count, so a caller looping up to it does nothing and never
  // touches the null result.
  if (count != nullptr) *count = 0;
  return nullptr;
}
