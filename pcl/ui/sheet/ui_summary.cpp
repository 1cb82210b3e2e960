// The settings summary line.
#include "sheet/ui_summary.h"

#include "settings/cat.h"
#include "description/ddd.h"
#include "ddmid.h"
#include "description/dm.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_handlers.h"
#include "sheet/ui_model.h"
#include "controls/ui_ownerdraw.h"
#include "sheet/ui_session.h"
#include "controls/ui_tooltip.h"
#include "util/utl.h"

#include <algorithm>
#include <cstring>

namespace {

// Composes a one-line text from the current settings and shows it in a control and its tooltip.
// The handler first lets the default value-text handler run, then on activation or refresh asks
// for the line, which joins option names with a percentage or a fixed remark. The percentage comes
// from the manual zoom, is 100 when no other output size is chosen, or is computed from the two
// paper records. A failed read or string load makes each step answer 0, and the handler then keeps
// the text already shown.
constexpr UINT kIdsOutputSeparator = 9242;  // at most 8 characters
constexpr UINT kIdsPercent = 9243;          // one integer argument, at most 16
constexpr UINT kIdsNoPercent = 9244;        // at most 16
constexpr WORD kManualZoom = DDMID_ZOOM_ON;
constexpr WORD kWholePaperSizes = DDMID_EDGE_TO_EDGE;  // 1: whole sizes, not printable areas
constexpr WORD kMarginAdjust = DDMID_FIT_TO_PAPER;     // the binding margin narrows the output
constexpr INT kLineChars = 256;

// The 64-bit value serves twice: it receives the raw setting and is then converted in place to an
// integer according to the type the read reported. Callers that later look up a user-defined paper
// also ask for that type.
bool ReadValue(SettingsBuffer* settings, PrinterData* printerData, WORD setting, ULONGLONG* value,
               WORD* type = nullptr) {
  WORD t = 0;
  LONG size = 0;
  *value = 0;
  if (dm_GetValue(setting, settings, printerData, &t, &size, value) != DMA_STATUS_OK) return false;
  if (type != nullptr) *type = t;
  *value = cat_ValueToUInt(t, value);
  return true;
}

// LoadStringW cuts the string to capacity less one and returns 0 when it is missing, so an empty
// string counts as a failure too.
bool LoadText(UINT id, LPWSTR text, INT capacity) {
  HMODULE resources = utl_GetResourceModule();
  return resources != nullptr && LoadStringW(resources, id, text, capacity) > 0;
}

// The cast is unchecked, so the record must have been fetched for a paper size.
const PaperRecord* AsPaper(const DescriptionRecord* record) {
  return static_cast<const PaperRecord*>(record);
}

}  // namespace

// Cuts at the last opening parenthesis, then drops one more ANSI byte. For "A4 (210 x 297 mm)" the
// cut leaves "A4 " with 3 bytes, keep is 2, and the loop stops at the blank, giving "A4". Text
// without a parenthesis is left alone.
void ui_TrimLabel(LPWSTR text) {
  if (text == nullptr) return;
  LPWSTR open = nullptr;
  for (LPWSTR c = text; *c != 0; ++c)
    if (*c == u'(') open = c;
  if (open == nullptr) return;
  *open = 0;
  // One ANSI byte less than what remains: the blank before the
  // parenthesis. A double-byte character is dropped whole, never split.
  const INT bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr) - 1;
  // The count above excludes the terminator, so 0 means the parenthesis came first and the text is
  // already empty; a failed conversion gives -1.
  if (bytes <= 0) return;
  const INT keep = bytes - 1;
  INT used = 0;
  LPWSTR c = text;
  for (; *c != 0; ++c) {
    const INT width = WideCharToMultiByte(CP_ACP, 0, c, 1, nullptr, 0, nullptr, nullptr);
    // A two-byte character that would pass the limit ends the loop before it is counted, so it is
    // removed as a whole.
    if (used + width > keep) break;
    used += width;
  }
  *c = 0;
}

// The slot lookup yields the ids of the settings that store this paper's width and height, which
// are then read like other settings. The outputs are written only after both reads succeed. An
// answer of 0 also covers an ordinary paper, so callers can use it as the test for a user-defined
// one.
INT ui_GetUserPaperSize(SettingsBuffer* settings, PrinterData* printerData, const ULONGLONG* code,
                        LONG* width, LONG* height, WORD type) {
  WORD widthId = 0, heightId = 0, nameId = 0;
  WCHAR name[UTL_USER_PAPER_NAME_CHARS] = {};
  if (code == nullptr || width == nullptr || height == nullptr ||
      !cat_FindUserPaperSlot(code, type, &widthId, &heightId, &nameId, name))
    return 0;
  ULONGLONG w = 0, h = 0;
  if (!ReadValue(settings, printerData, widthId, &w) || !ReadValue(settings, printerData, heightId, &h))
    return 0;
  *width = static_cast<LONG>(w);
  *height = static_cast<LONG>(h);
  return 1;
}

INT ui_GetPaperPrintable(SettingsBuffer* settings, PrinterData* printerData,
                         const DescriptionRecord* paperRecord, const ULONGLONG* code, WORD type,
                         LONG* width, LONG* height) {
  if (paperRecord == nullptr || width == nullptr || height == nullptr) return 0;
  const PaperRecord* paper = AsPaper(paperRecord);
  LONG userWidth = 0, userHeight = 0;
  if (ui_GetUserPaperSize(settings, printerData, code, &userWidth, &userHeight, type) == 1) {
    // Both margins of each axis come off the user's size before clamping. A width of 2000 with
    // margins of 50 and 50 gives 1900; with a printable width of 1000 and a maximum of 1800, the
    // result is 1800. The inner max keeps the upper bound from falling below the lower one, for
    // which std::clamp is undefined.
    const LONG w = userWidth - paper->margins[0].a - paper->margins[1].a;
    const LONG h = userHeight - paper->margins[0].b - paper->margins[1].b;
    *width = std::clamp<LONG>(w, paper->printable.a, std::max<LONG>(paper->printable.a, paper->maxPrintable.a));
    *height = std::clamp<LONG>(h, paper->printable.b, std::max<LONG>(paper->printable.b, paper->maxPrintable.b));
    return 1;
  }
  *width = paper->printable.a;
  *height = paper->printable.b;
  return 1;
}

// Both papers are looked up with the same type, so the two codes must be of one kind. The result
// is the largest scale at which the paper fits the output in both directions.
INT ui_ComputeFitPercent(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData,
                         const ULONGLONG* paper, const ULONGLONG* output, WORD type, INT* percent) {
  if (db == nullptr || paper == nullptr || output == nullptr || percent == nullptr) return 0;
  WORD status = 0;
  DescriptionRecord* from = ddd_GetPaperRecordOfValue(db, DDMID_PAPER_SIZE, paper, &status);
  DescriptionRecord* to = ddd_GetPaperRecordOfValue(db, DDMID_PAPER_SIZE, output, &status);
  INT result = 0;
  LONG pw = 0, ph = 0, ow = 0, oh = 0;
  ULONGLONG whole = 0, adjust = 0, edge = 0, margin = 0, layout = 0, tiles = 0;
  // All reads sit in one condition instead of returning early, so every path reaches the releases
  // of both records at the end.
  if (from != nullptr && to != nullptr &&
      ui_GetPaperPrintable(settings, printerData, from, paper, type, &pw, &ph) &&
      ui_GetPaperPrintable(settings, printerData, to, output, type, &ow, &oh) &&
      ReadValue(settings, printerData, kWholePaperSizes, &whole) &&
      ReadValue(settings, printerData, kMarginAdjust, &adjust) &&
      ReadValue(settings, printerData, DDMID_BINDING_EDGE, &edge) &&
      ReadValue(settings, printerData, DDMID_BINDING_MARGIN, &margin) &&
      ReadValue(settings, printerData, DDMID_LAYOUT, &layout) &&
      ReadValue(settings, printerData, DDMID_POSTER_GRID, &tiles)) {
    const PaperRecord* out = AsPaper(to);
    // Whole sizes replace the printable ones computed above, for both papers.
    if (whole == 1) {
      pw = AsPaper(from)->size.a;
      ph = AsPaper(from)->size.b;
      ow = out->size.a;
      oh = out->size.b;
    }
    // Example for edge 1 with an output 2100 wide, own margins of 50 and a binding margin of 100:
    // 50 is less than 100, so the width becomes 2100 - 50 - 100 = 1950. A binding margin of 30
    // would change nothing. With whole sizes the own margins count as 0, giving 2000 for the first
    // case.
    if (adjust != 0 && edge != 0) {
      // The binding margin takes from the output where it is wider than the
      // paper's own margin on that edge.
      const LONG a1 = whole == 1 ? 0 : out->margins[0].a, a2 = whole == 1 ? 0 : out->margins[0].b;
      const LONG b1 = whole == 1 ? 0 : out->margins[1].a, b2 = whole == 1 ? 0 : out->margins[1].b;
      const LONG m = static_cast<LONG>(margin);
      // Edges 1, 3, 2 and 7 narrow the width, edges 4, 8, 5 and 6 the height; an unknown edge
      // leaves both as they are.
      switch (edge) {
        case 1:
        case 3:
          if (a1 < m) ow = out->size.a - b1 - m;
          break;
        case 2:
        case 7:
          if (b1 < m) ow = out->size.a - a1 - m;
          break;
        case 4:
        case 8:
          if (a2 < m) oh = out->size.b - b2 - m;
          break;
        case 5:
        case 6:
          if (b2 < m) oh = out->size.b - a2 - m;
          break;
        default:
          break;
      }
    }
    // The low byte holds the sheets across and the next byte those down, so 0x0302 doubles the
    // width and triples the height. It follows the margin step so that each sheet loses its
    // binding margin.
    if (layout == 1) {
      ow *= static_cast<LONG>(tiles & 0xFF);
      oh *= static_cast<LONG>((tiles >> 8) & 0xFF);
    }
    // Guards the divisions below; a paper without a positive size yields 0 as the result.
    if (pw > 0 && ph > 0) {
      // Computes tenths of a percent and rounds to the nearest whole one: 2970 over 2100 gives
      // 1414, plus 5 is 1419, divided by 10 is 141. The 64-bit product avoids overflow for large
      // poster sizes, and the smaller direction wins so that nothing is cut off.
      const LONGLONG across = (static_cast<LONGLONG>(ow) * 1000 / pw + 5) / 10;
      const LONGLONG down = (static_cast<LONGLONG>(oh) * 1000 / ph + 5) / 10;
      *percent = static_cast<INT>(std::min(across, down));
      result = 1;
    }
  }
  ddd_ReleaseRecord(from);
  ddd_ReleaseRecord(to);
  return result;
}

INT ui_GetOutputScalePercent(UiDispatchContext* context, INT* percent) {
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  if (percent == nullptr || !ui_CtxGetBuffers(context, &settings, &printerData)) return 0;
  ULONGLONG output = 0, paper = 0, zoom = 0, manual = 0;
  WORD type = 0;
  // A zoom set by hand scales the page whatever paper it is printed on.
  if (!ReadValue(settings, printerData, kManualZoom, &manual)) return 0;
  if (manual != 0) {
    if (!ReadValue(settings, printerData, DDMID_ZOOM_PERCENT, &zoom)) return 0;
    *percent = static_cast<INT>(zoom);
    return 1;
  }
  // The type is kept because the fit computation needs it to recognise user-defined papers.
  if (!ReadValue(settings, printerData, DDMID_OUTPUT_SIZE, &output, &type)) return 0;
  // This value means that no separate output size is chosen, so no paper records are needed.
  if (output == UI_OUTPUT_SAME_AS_PAPER) {
    *percent = 100;
    return 1;
  }
  if (!ReadValue(settings, printerData, DDMID_PAPER_SIZE, &paper)) return 0;
  return ui_ComputeFitPercent(ui_CtxGetDescription(context), settings, printerData, &paper, &output,
                              type, percent);
}

// Works in local buffers and writes the caller's text only at the very end, so a failure part way
// leaves it unchanged. A result longer than the capacity is cut and still terminated.
INT ui_BuildSummaryLine(UiDispatchContext* context, LPWSTR text, INT capacity) {
  SettingsBuffer* settings = nullptr;
  PrinterData* printerData = nullptr;
  HWND window = ui_CtxGetWindow(context);
  if (text == nullptr || capacity <= 0 || !ui_CtxGetBuffers(context, &settings, &printerData))
    return 0;
  WCHAR line[kLineChars] = {};
  WCHAR part[kLineChars] = {};
  if (!ui_CurrentOptionText(window, settings, printerData, DDMID_PAPER_SIZE, line, kLineChars))
    return 0;
  ui_TrimLabel(line);
  ULONGLONG output = 0, pages = 0, layout = 0;
  if (!ReadValue(settings, printerData, DDMID_OUTPUT_SIZE, &output) ||
      !ReadValue(settings, printerData, DDMID_PAGES_PER_SHEET, &pages) ||
      !ReadValue(settings, printerData, DDMID_LAYOUT, &layout))
    return 0;
  if (output != UI_OUTPUT_SAME_AS_PAPER) {
    // Eight characters plus the terminator; the tail and format buffers below follow the same
    // pattern with sixteen.
    WCHAR separator[9] = {};
    if (!LoadText(kIdsOutputSeparator, separator, 9) ||
        !ui_CurrentOptionText(window, settings, printerData, DDMID_OUTPUT_SIZE, part, kLineChars))
      return 0;
    ui_TrimLabel(part);
    lstrcatW(line, separator);
    // The copy gets only the room that is left: after 6 characters, 250 of the 256 remain,
    // terminator included.
    lstrcpynW(line + lstrlenW(line), part, kLineChars - lstrlenW(line));
  }
  WCHAR tail[17] = {};
  // A percentage is shown only for one page per sheet and a layout other than 2; other cases take
  // the fixed remark.
  if (pages == 1 && layout != 2) {
    WCHAR format[17] = {};
    INT percent = 0;
    if (!LoadText(kIdsPercent, format, 17) || ui_GetOutputScalePercent(context, &percent) != 1)
      return 0;
    // Formatting goes through the large buffer because the number can make the text longer than
    // the format; the copy into the tail then cuts it to 16 characters.
    wsprintfW(part, format, percent);
    lstrcpynW(tail, part, 17);
  } else if (!LoadText(kIdsNoPercent, tail, 17)) {
    return 0;
  }
  lstrcpynW(line + lstrlenW(line), tail, kLineChars - lstrlenW(line));
  lstrcpynW(text, line, capacity);
  return 1;
}

INT_PTR ui_SummaryLineHandler(UiDispatchContext* context, UINT message, WPARAM wParam,
                              LPARAM lParam, const UiControlRecord* record, const void* typeData) {
  UiControlHandler valueText = ui_GetTypeHandler(UI_CTL_VALUE_TEXT);
  // The default handler runs first so that the summary overwrites the text it may set. Its answer
  // is returned on every path, whatever happens to the summary.
  const INT_PTR answer =
      valueText != nullptr ? valueText(context, message, wParam, lParam, record, typeData) : 0;
  HWND dialog = ui_CtxGetWindow(context);
  UiSheetSession* session = dialog != nullptr ? ui_GetSheetSession(dialog) : nullptr;
  INT id = 0;
  if (session == nullptr || !ui_ControlRecordId(record, &id)) return answer;
  HWND control = GetDlgItem(dialog, id);
  HWND tooltip = ui_GetTooltipWindow(session, context->kind);
  const bool activation = ui_IsActivation(message, lParam);
  // Registers the tool with an empty text. Later messages only move it and change its text, so
  // this one has to come first.
  if (message == WM_INITDIALOG) {
    ui_SetSummaryText(session, u"");
    if (tooltip != nullptr && control != nullptr)
      ui_TooltipAdd(dialog, tooltip, static_cast<UINT_PTR>(id), UI_TIP_RECT_FLAGS, u"");
  } else if (activation || message == UI_MSG_REFRESH) {
    WCHAR line[kLineChars] = {};
    // Leaves both the control and the tooltip with their previous line.
    if (ui_BuildSummaryLine(context, line, kLineChars) != 1) return answer;
    SetDlgItemTextW(dialog, id, line);
    if (tooltip != nullptr && control != nullptr) {
      RECT area{};
      GetWindowRect(control, &area);
      // GetWindowRect gives screen coordinates, while the tool's rectangle is relative to the
      // dialog's client area. The count of 2 maps the rectangle as its two corner points.
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
      const auto tool = static_cast<UINT_PTR>(id);
      ui_TooltipSetRect(dialog, tooltip, tool, UI_TIP_RECT_FLAGS, &area);
      // The session keeps only a short line; a longer one is offered as it
      // is rather than leaving the previous line's text on the tip.
      WCHAR kept[kLineChars] = {};
      if (ui_SetSummaryText(session, line)) ui_GetSummaryText(session, kept, kLineChars);
      else lstrcpynW(kept, line, kLineChars);
      ui_TooltipSetText(dialog, tooltip, tool, UI_TIP_RECT_FLAGS, kept);
    }
  }
  return answer;
}
