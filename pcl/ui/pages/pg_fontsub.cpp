// The font substitution dialog (group 23): every TrueType font of the
// screen with the printer font that replaces it, edited on a working copy
// of the printer's FontSubTable that OK writes back.
#include "pages/pg_fontsub.h"

#include "description/ddd.h"
#include "ddmid.h"
#include "stores/pds.h"
#include "pages/pg_common.h"
#include "sheet/ui_util.h"
#include "sheet/ui_dispatch.h"
#include "sheet/ui_model.h"
#include "sheet/ui_session.h"
#include "util/utl.h"

#include <platform/win/gdi_text.h>

#include <iterator>

namespace {

// Edits, for one printer, which printer font stands in for each TrueType face the screen offers.
// InitSlot has BuildState collect the faces, the FontSubTable and the printer font names into one
// FontSubState, which hangs on list 1223 and which the handlers fetch again through StateOf. A
// choice lives twice, as a number in indexes and as a pair in the table, and UpdateLine carries it
// from the first to the second. The combo must be filled before the list, because the list lines
// take their printer font text from it. Edits stay in memory until OkHandler writes the table, and
// the state goes with OK, Cancel or the destruction of the window.
constexpr INT kGroup = 23;
constexpr INT kDataKind = 2;
constexpr INT kList = 1223;
constexpr INT kPrinterFonts = 1268;
constexpr INT kOk = 1307;
constexpr INT kCancel = 1308;
constexpr INT kDefaults = 1309;
constexpr INT kColumn = 1318;
constexpr UINT kNoPrinterFont = 81;
// Width of one name slot with its closing null, so a name keeps at most 32 characters. BuildState
// and PrinterFont must use the same width, or the names are read from the wrong places.
constexpr INT kNameChars = 33;

// Line n of the list, node n of faces and indexes[n] must stand for the same face, because the
// code goes from one to the other by position alone.
struct FontSubState {
  // The list also carries the working table and the block of printer font names, so it has to
  // outlive every pointer got from PrinterFont or FaceAt.
  TrueTypeFaceList* faces;
  DWORD* indexes;  // per face in list order: its item of combo 1268, 0 none
};

// The answer is null when InitSlot could not build or attach a state, or after DropState, so every
// handler that uses it tests it first.
FontSubState* StateOf(HWND window) {
  return static_cast<FontSubState*>(ui_GetControlData(kDataKind, window, kList, kGroup));
}

// BuildState calls this for half-built states too. The zeroed allocation leaves fields that were
// not reached as null.
void FreeState(FontSubState* state) {
  if (state == nullptr) return;
  utl_FreeFontList(&state->faces);
  ui_FreeNoResult(state->indexes);
  GlobalFree(state);
}

// Detaching comes before freeing, so that StateOf cannot hand out a freed block. A window with
// nothing attached is harmless, as FreeState returns on null; this happens at WM_DESTROY after OK.
void DropState(HWND window) {
  FreeState(static_cast<FontSubState*>(ui_DetachControlData(kDataKind, window, kList, kGroup)));
}

// Follows next n times from the first node, so n = 2 gives the third face. A list that ends
// earlier gives null.
TrueTypeFaceNode* FaceAt(const FontSubState* state, INT n) {
  TrueTypeFaceNode* node = state->faces->first;
  for (INT i = 0; node != nullptr && i < n; ++i) node = node->next;
  return node;
}

// Numbers start at 1, since 0 means no printer font; 0 and numbers past the count give null. Font
// 3 starts at character 2 * 33 = 66 of the block, and the result points into that block.
LPCWSTR PrinterFont(const FontSubState* state, DWORD n) {
  return n == 0 || n > state->faces->descriptionFontCount
             ? nullptr
             : state->faces->descriptionFontNames + (n - 1) * kNameChars;
}

// The caller owns the result. Null means that some step failed and that everything collected so
// far has been released. The indexes come back as 0 and need MatchIndexes before they reflect the
// table.
FontSubState* BuildState(HANDLE printer, DescriptionDb* db) {
  auto* state = static_cast<FontSubState*>(GlobalAlloc(GPTR, sizeof(FontSubState)));
  if (state == nullptr) return nullptr;
  // Every exit after the first allocation goes through here, so a new step that can fail needs
  // only to return fail().
  auto fail = [&]() -> FontSubState* {
    FreeState(state);
    return nullptr;
  };
  state->faces = static_cast<TrueTypeFaceList*>(GlobalAlloc(GPTR, sizeof(TrueTypeFaceList)));
  if (state->faces == nullptr) return fail();
  TrueTypeFaceList* faces = state->faces;
  HWND desktop = GetDesktopWindow();
  // The device context serves the enumeration alone. It is given back and cleared before the
  // result is judged, so neither exit leaves a stale handle in the list.
  faces->dc = GetDC(desktop);
  faces->ok = 1;
  // With a null family name GDI calls back for one font of each typeface and returns the
  // callback's last answer. Both that answer and the ok field must be nonzero for the list to
  // count.
  const bool listed = faces->dc != nullptr &&
                      EnumFontFamiliesW(faces->dc, nullptr, utl_EnumFontFamily,
                                        reinterpret_cast<LPARAM>(faces)) != 0;
  if (faces->dc != nullptr) ReleaseDC(desktop, faces->dc);
  faces->dc = nullptr;
  if (!listed || faces->ok == 0) return fail();
  // This becomes the working table. The handlers replace it in memory, and the printer's own copy
  // changes only in OkHandler.
  faces->fontSubTable = pds_LoadFontSubTable(printer);
  if (faces->fontSubTable == nullptr || db == nullptr) return fail();
  const WORD count = ddd_CountRecords(db->model, DDD_KIND_DEVICE_FONT);
  // The extra slot keeps the block from being empty when there is no device font. Ten fonts take
  // 11 * 33 * 2 = 726 bytes.
  faces->descriptionFontNames =
      static_cast<LPWSTR>(GlobalAlloc(GPTR, (count + 1u) * kNameChars * sizeof(WCHAR)));
  if (faces->descriptionFontNames == nullptr) return fail();
  for (WORD n = 1; n <= count; ++n) {
    DescriptionRecord* record = nullptr;
    if (ddd_GetRecordByIndex(0, db->model, db->companion, DDD_KIND_DEVICE_FONT, n, &record) != 0 ||
        record == nullptr)
      return fail();
    LPCWSTR name = static_cast<DeviceFontRecord*>(record)->name;
    // The name is copied before its record is freed. A record without a name still takes its slot,
    // as an empty string, so the numbers of later fonts do not shift.
    lstrcpynW(faces->descriptionFontNames + (n - 1) * kNameChars, name != nullptr ? name : u"",
              kNameChars);
    ddd_FreeRecord(&record, -1);
  }
  // The count is set once every slot is filled, because PrinterFont uses it as its upper bound.
  faces->descriptionFontCount = count;
  state->indexes = static_cast<DWORD*>(GlobalAlloc(GPTR, (faces->faceCount + 1u) * sizeof(DWORD)));
  if (state->indexes == nullptr) return fail();
  return state;
}

// Each face's printer font by the table: one more than its place among
// the printer fonts, 0 when the table names none of them.
void MatchIndexes(FontSubState* state) {
  INT n = 0;
  for (TrueTypeFaceNode* face = state->faces->first; face != nullptr; face = face->next, ++n) {
    state->indexes[n] = 0;
    LPCWSTR value = utl_FindPairValue(state->faces->fontSubTable, face->faceName);
    for (DWORD k = 1; value != nullptr && k <= state->faces->descriptionFontCount; ++k) {
      // The comparison heeds case, and the first match wins: if fonts 2 and 5 bore the same name,
      // the face would get 2.
      if (lstrcmpW(value, PrinterFont(state, k)) == 0) {
        state->indexes[n] = k;
        break;
      }
    }
  }
}

// The text for no font goes in as item 0 and font k as item k, so a value of indexes is also a
// combo position. The combo has to keep this order of insertion.
void FillCombo(HWND window, const FontSubState* state) {
  HWND combo = GetDlgItem(window, kPrinterFonts);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  WCHAR none[128] = {};
  ui_LoadResourceString(kNoPrinterFont, none, 128);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none));
  for (DWORD k = 1; k <= state->faces->descriptionFontCount; ++k)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PrinterFont(state, k)));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

// The printer font's text is read back from the combo, which gives index 0 its wording without a
// special case. The combo must therefore be filled already. The tab parts the two columns at the
// stop FillList sets.
void LineText(HWND window, const FontSubState* state, INT n, LPWSTR line, INT capacity) {
  const TrueTypeFaceNode* face = FaceAt(state, n);
  WCHAR font[128] = {};
  SendDlgItemMessageW(window, kPrinterFonts, CB_GETLBTEXT, state->indexes[n],
                      reinterpret_cast<LPARAM>(font));
  WCHAR text[256] = {};
  wsprintfW(text, u"%s\t%s", face != nullptr ? face->faceName : u"", font);
  lstrcpynW(line, text, capacity);
}

// Moves both controls to line n. Setting a selection by message raises no LBN_SELCHANGE or
// CBN_SELCHANGE, so the handlers are not entered again from here.
void SelectLine(HWND window, const FontSubState* state, INT n, INT permission) {
  SendDlgItemMessageW(window, kList, LB_SETCURSEL, static_cast<WPARAM>(n), 0);
  SendDlgItemMessageW(window, kPrinterFonts, CB_SETCURSEL, state->indexes[n], 0);
  EnableWindow(GetDlgItem(window, kPrinterFonts), permission != 0 ? TRUE : FALSE);
}

void FillList(HWND window, const FontSubState* state, INT permission) {
  HWND list = GetDlgItem(window, kList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // Mapping 1000 dialog units at once gives the pixels per unit with little rounding loss; tab
  // stops are measured in dialog units, the column control in pixels.
  RECT units{0, 0, 1000, 0};
  MapDialogRect(window, &units);
  RECT column{};
  GetClientRect(GetDlgItem(window, kColumn), &column);
  // The stop stays at 115 if the mapping gives 0. Otherwise, with 1750 pixels for 1000 units and a
  // column 171 pixels wide, it is (171 + 4) / 1.75 + 0.5, cut to 100.
  INT stop = 115;
  if (units.right != 0)
    stop = static_cast<INT>((column.right + 4) / (units.right / 1000.0) + 0.5);
  SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  for (INT n = 0; n < state->faces->faceCount; ++n) {
    WCHAR line[256] = {};
    LineText(window, state, n, line, 256);
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), n);
  }
  if (state->faces->faceCount > 0) SelectLine(window, state, 0, permission);
}

// The table takes the line's choice: the printer font as the face's value,
// or no pair when none is chosen.
bool UpdateLine(HWND window, FontSubState* state, INT n, INT permission) {
  const TrueTypeFaceNode* face = FaceAt(state, n);
  if (face == nullptr) return false;
  // The call yields a separate table, and the old one is freed only when that succeeded, so a
  // failure leaves the working table whole.
  LPWSTR table = utl_SetPairValue(state->faces->fontSubTable, face->faceName,
                                  PrinterFont(state, state->indexes[n]));
  if (table == nullptr) return false;
  GlobalFree(state->faces->fontSubTable);
  state->faces->fontSubTable = table;
  WCHAR line[256] = {};
  LineText(window, state, n, line, 256);
  HWND list = GetDlgItem(window, kList);
  // A list box has no message to change an item's text, so the line is deleted and put back at the
  // same place. Its item data and the selection are lost with it and are set again below.
  SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(n), 0);
  SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(line));
  SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(n), n);
  SelectLine(window, state, n, permission);
  return true;
}

// LB_ERR, which is -1, comes back when no line is selected; the callers turn it away with n < 0.
INT SelectedLine(HWND window) {
  return static_cast<INT>(SendDlgItemMessageW(window, kList, LB_GETCURSEL, 0, 0));
}

// --- Handlers -----------------------------------------------------------------

INT_PTR ListHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                    const UiControlRecord*, const void*) {
  FontSubState* state = StateOf(context->window);
  if (state == nullptr || message != WM_COMMAND) return 1;
  const INT n = SelectedLine(context->window);
  if (n < 0 || n >= state->faces->faceCount) return 1;
  switch (HIWORD(wParam)) {
    case LBN_SELCHANGE:
      SelectLine(context->window, state, n, context->permission);
      return 0;
    // With three printer fonts the remainder is taken by 4, so repeated double-clicks run through
    // 0, 1, 2, 3 and 0 again. Without permission the click changes nothing.
    case LBN_DBLCLK:
      if (context->permission == 0) return 0;
      // The next printer font; after the last one, none.
      state->indexes[n] = (state->indexes[n] + 1) % (state->faces->descriptionFontCount + 1u);
      UpdateLine(context->window, state, n, context->permission);
      return 0;
    default:
      return 1;
  }
}

INT_PTR PrinterFontHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                           const UiControlRecord*, const void*) {
  FontSubState* state = StateOf(context->window);
  if (state == nullptr || message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return 1;
  const INT n = SelectedLine(context->window);
  const LRESULT chosen = SendDlgItemMessageW(context->window, kPrinterFonts, CB_GETCURSEL, 0, 0);
  if (n < 0 || n >= state->faces->faceCount || chosen < 0) return 1;
  // The combo position needs no conversion, since FillCombo put the entry for no font at 0.
  state->indexes[n] = static_cast<DWORD>(chosen);
  UpdateLine(context->window, state, n, context->permission);
  return 0;
}

INT_PTR DefaultsHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                        const UiControlRecord*, const void*) {
  FontSubState* state = StateOf(context->window);
  if (state == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 1;
  SetFocus(GetDlgItem(context->window, kDefaults));
  LPWSTR table = pds_BuildDefaultFontSubTable(context->db);
  // If no default table can be built, the working table and the list stay as they are.
  if (table == nullptr) return 0;
  GlobalFree(state->faces->fontSubTable);
  state->faces->fontSubTable = table;
  // The indexes still describe the old table here. They must be matched again before FillList,
  // which writes its lines from them.
  MatchIndexes(state);
  FillList(context->window, state, context->permission);
  return 0;
}

INT_PTR OkHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                  const UiControlRecord*, const void*) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 1;
  HWND window = context->window;
  FontSubState* state = StateOf(window);
  UiSheetSession* session = ui_GetSheetSession(window);
  // The dialog closes in any case; a lacking state or session only means that nothing is written.
  if (state != nullptr && session != nullptr) {
    // Without access to the printer the table is not written.
    auto* info = static_cast<PRINTER_INFO_2W*>(utl_GetPrinterInfo(session->printer, 2));
    // Access rights are settled when a printer is opened, so the session's handle serves only to
    // find the name, and a second handle is opened for writing.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (info != nullptr && OpenPrinterW(info->pPrinterName, &printer, &defaults)) {
      pds_WriteFontSubTable(printer, state->faces->fontSubTable);
      ClosePrinter(printer);
    }
    // The printer's name points into this block, so it can be freed only after OpenPrinterW has
    // used it.
    ui_FreeNoResult(info);
  }
  DropState(window);
  EndDialog(window, kOk);
  return 0;
}

INT_PTR CancelHandler(UiDispatchContext* context, UINT message, WPARAM wParam, LPARAM,
                      const UiControlRecord*, const void*) {
  return pg_CancelOwnDialog(context, message, wParam, DropState, kCancel);
}

// --- Slots ----------------------------------------------------------------------

INT_PTR InitSlot(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UiDispatchFrame* frame) {
  UiSheetSession* session = ui_GetSheetSession(window);
  if (session == nullptr) return 0;
  // A state left by an earlier initialisation of the same window would otherwise lose its only
  // owner when the new one is attached.
  DropState(window);
  FontSubState* state = BuildState(session->printer, frame->context->db);
  // Without the fonts, the table or the description the dialog shows no
  // lists, and its controls find no state to act on.
  if (state == nullptr) return 0;
  // Until this returns 0 the state belongs to this function. After a failure DropState could not
  // find it, so it is freed directly.
  if (ui_AttachControlData(kDataKind, window, kList, kGroup, state) != 0) {
    FreeState(state);
    return 0;
  }
  // The order matters: FillList needs the combo's texts and the matched indexes, and the engine's
  // own initialisation then runs on filled controls.
  FillCombo(window, state);
  MatchIndexes(state);
  FillList(window, state, frame->context->permission);
  return pg_RunEngineSlot(window, message, wParam, lParam, UI_DLG_GROUP, frame);
}

INT_PTR CommandSlot(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                    UiDispatchFrame* frame) {
  // Escape and the close box send IDCANCEL, not the id of the Cancel button (1308), so
  // CancelHandler does not see them and the state is dropped here.
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) DropState(window);
  return pg_RunEngineSlot(window, message, wParam, lParam, UI_DLG_GROUP, frame);
}

constexpr DWORD kKeepEnabled = UI_FLAG_KEEP_ENABLED;
const UiControlRecord kControls[] = {
    {kList, 0, nullptr, UI_CTL_LIST, ListHandler, nullptr, UI_ID_NONE, 9046, &kKeepEnabled},
    {kPrinterFonts, 0, nullptr, UI_CTL_LIST, PrinterFontHandler, nullptr, UI_ID_NONE, 9047, nullptr},
    {kOk, 0, nullptr, UI_CTL_PUSH, OkHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kCancel, 0, nullptr, UI_CTL_PUSH, CancelHandler, nullptr, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled},
    {kDefaults, 0, nullptr, UI_CTL_PUSH, DefaultsHandler, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
// No count goes into the layout with this table; the pair of zeros closes it.
constexpr UiHelpPair kHelp[] = {{1267, 4100}, {1318, 4105}, {1319, 4108}, {1223, 4100},
                                {1303, 4110}, {1268, 4110}, {1307, 4120}, {1308, 4130},
                                {1309, 4140}, {1341, 7777}, {0, 0}};
DWORD g_reload = 0;

}  // namespace

INT_PTR CALLBACK dlg_FontSubstitutionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Comes before the slot lookup, which may return early, so a state still attached is released
  // however the window ends.
  if (message == WM_DESTROY) DropState(window);
  UiSlotHandler handler = nullptr;
  INT slot = -1;
  if (!ui_LookupSlotHandler(message, wParam, lParam, UI_DLG_GROUP, &handler, &slot)) return 0;
  // The two overrides put this dialog's slots in place of the engine's for initialisation and
  // commands. Both slots then pass the message on through pg_RunEngineSlot.
  ui_OverrideSlotHandler(InitSlot, UI_SLOT_INITDIALOG, &handler, slot);
  ui_OverrideSlotHandler(CommandSlot, 0, &handler, slot);
  return ui_DispatchMessage(window, message, wParam, lParam, kGroup, UI_DLG_GROUP, handler);
}

const UiControlLayout pg_FontSubstitutionLayout{kControls, static_cast<DWORD>(std::size(kControls)),
                                                4150, kHelp, nullptr, &g_reload};
const UiDialogRecord pg_FontSubstitutionDialog{513, dlg_FontSubstitutionProc, kGroup, UI_ID_NONE, 0,
                                               nullptr, 0};
