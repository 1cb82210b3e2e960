// Whether a paper's opposite margins leave a printable area: the one check
// of the margins page and of the user-defined paper sizes.
#include "pages/pg_margins.h"

#include "description/ddd.h"
#include "ddmid.h"
#include "pages/pg_common.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_session.h"

namespace {

constexpr WORD kMachineKeyAttribute = 30;
constexpr LONGLONG kPortrait = 1;

// Which of the two sums a side belongs to: class 0 lies along the paper's
// width, class 1 along its height. Landscape turns the page on the paper.
constexpr INT kPortraitClass[4] = {0, 1, 0, 1};
constexpr INT kTurnedClass[4] = {1, 0, 1, 0};

}  // namespace

void pg_PageToWorkOrder(const MarginRecord& page, LONG work[4]) {
  work[PG_SIDE_LEFT] = page.margins[3];
  work[PG_SIDE_TOP] = page.margins[0];
  work[PG_SIDE_RIGHT] = page.margins[2];
  work[PG_SIDE_BOTTOM] = page.margins[1];
}

void pg_WorkToPageOrder(const LONG work[4], MarginRecord* page) {
  page->margins[0] = work[PG_SIDE_TOP];
  page->margins[1] = work[PG_SIDE_BOTTOM];
  page->margins[2] = work[PG_SIDE_RIGHT];
  page->margins[3] = work[PG_SIDE_LEFT];
}

LPWSTR pg_MarginKeyPath(DescriptionDb* db) {
  if (db == nullptr) return nullptr;
  LPWSTR path = nullptr;
  if (ddd_ReadAttributeString(db->model, kMachineKeyAttribute, 0, &path) != 0 && path != nullptr) {
    GlobalFree(path);
    return nullptr;
  }
  return path;
}

INT pg_CheckMarginFit(HANDLE printer, const SettingsContext* settings, WORD code, INT selector,
                      const LONG* sides, LONG size, const PaperMarginList* list, BYTE perUser,
                      INT kind) {
  if (settings == nullptr) return PG_MARGIN_ERROR;
  LONGLONG orientation = 0;
  if (!ui_ReadSetting(DDMID_ORIENTATION, settings->settings, settings->printerData, &orientation))
    return PG_MARGIN_ERROR;
  const bool portrait = orientation == kPortrait;
  LONG work[4] = {};
  LONG width = 0;
  LONG height = 0;
  INT direction = 0;
  if (kind != 0) {
    // A size being entered meets the margins the paper has stored.
    LPWSTR keyPath = pg_MarginKeyPath(settings->db);
    MarginRecord page{};
    const INT layout = portrait ? 1 : 2;
    const INT found = mrg_GetEffectiveMargin(printer, code, &page, keyPath, list, perUser, layout);
    if (keyPath != nullptr) GlobalFree(keyPath);
    if (found != MRG_OK) return PG_MARGIN_ERROR;
    pg_PageToWorkOrder(page, work);
    if (selector == 0) {
      width = size;
      direction = portrait ? 0 : 1;
    } else {
      height = size;
      direction = portrait ? 1 : 0;
    }
  } else {
    if (sides == nullptr || selector < 0 || selector > 3) return PG_MARGIN_ERROR;
    for (int i = 0; i < 4; ++i) work[i] = sides[i];
    if (!cns_GetPaperDimensions(settings, code, &width, &height)) return PG_MARGIN_ERROR;
    direction = selector;
  }
  const INT* classes = portrait ? kPortraitClass : kTurnedClass;
  const INT compared = classes[direction];
  // Summed wide: two large margins must not wrap round into a small sum
  // that seems to fit.
  LONGLONG sum = 0;
  for (int i = 0; i < 4; ++i)
    if (classes[i] == compared) sum += work[i];
  const LONG dimension = compared == 0 ? width : height;
  return sum < dimension ? PG_MARGIN_FITS : PG_MARGIN_NO_AREA;
}

INT pg_CheckMarginChange(const UiDispatchContext* context, const LONG* sides, WORD code,
                         INT selector, LONG value, INT kind) {
  if (context == nullptr) return PG_MARGIN_ERROR;
  UiSheetSession* session = ui_GetSheetSession(context->window);
  if (session == nullptr) return PG_MARGIN_ERROR;
  LONG changed[4] = {};
  if (kind == 0) {
    if (sides == nullptr || selector < 0 || selector > 3) return PG_MARGIN_ERROR;
    for (int i = 0; i < 4; ++i) changed[i] = sides[i];
    changed[selector] = value;
  }
  LONGLONG perUser = 0;
  if (!pg_GetNumber(context, DDMID_USER_MARGINS, &perUser)) return PG_MARGIN_ERROR;
  PaperMarginList* list = mrg_LoadMarginList(session->printer);
  if (list == nullptr) return PG_MARGIN_ERROR;
  const SettingsContext settings{context->db, context->settings, context->printerData};
  const INT answer = pg_CheckMarginFit(session->printer, &settings, code, selector, changed, value,
                                       list, static_cast<BYTE>(perUser != 0), kind);
  mrg_FreeMarginList(list);
  return answer;
}
