// The warnings a sheet shows when it opens (and a saved set when it is
// applied): what the whole-settings check changed, user-defined paper
// sizes whose stored margins no longer fit them (their margins are reset),
// and a document that does not fit its paper.
#include "pages/pg_sheet_warnings.h"

#include "constraints/cns.h"
#include "description/ddd.h"
#include "ddmid.h"
#include "pages/pg_common.h"
#include "sheet/ui_util.h"
#include "pages/pg_margins.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_session.h"
#include "sheet/ui_wholecheck.h"
#include "util/utl.h"

#include <vector>

namespace {

// Gathers at most two warning texts for the caller, in a fixed order: the whole-settings check,
// the user paper sizes whose margins leave no printable area, then the document's fit on its
// paper. The middle step also repairs what it finds: it writes default margins to the per-user
// store or the printer's list, and its lines join the first text if there is one. Texts stay owned
// by a local holder until the end, so an early failure returns 0 with both outputs null.
constexpr INT kMostUserPapers = 20;
constexpr UINT kLineFormat = 706;
constexpr UINT kTimes = 736;
constexpr UINT kMillimetres = 460;
constexpr UINT kGivenDefaults = 729;
constexpr INT kLinesAlone = -3;

// Owns up to two GlobalAlloc texts. The destructor frees whatever is still held, which is what
// lets pg_CollectSheetWarnings return early after a warning has been added.
struct Warnings {
  LPWSTR first = nullptr;
  LPWSTR second = nullptr;
  ~Warnings() {
    ui_FreeNoResult(first);
    ui_FreeNoResult(second);
  }
  // Takes ownership of the text: the first free place gets it, and a third text is freed at once.
  // Null is ignored, so a message that could not be built adds nothing.
  void Add(LPWSTR text) {
    if (text == nullptr) return;
    if (first == nullptr) first = text;
    else if (second == nullptr) second = text;
    else GlobalFree(text);
  }
};

LPWSTR Copy(const std::u16string& text) {
  // The size counts the terminator, as lstrcpynW does: three characters need a length of 4 and 8
  // bytes.
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
  if (out != nullptr) lstrcpynW(out, text.c_str(), static_cast<INT>(text.size() + 1));
  return out;
}

std::u16string Text(UINT id) {
  WCHAR text[256] = {};
  ui_LoadResourceString(id, text, 256);
  return text;
}

// The variable-size papers of the description, in record order.
std::vector<WORD> UserPaperCodes(DescriptionDb* db) {
  std::vector<WORD> codes;
  const WORD count = ddd_CountRecords(db->model, DDD_KIND_PAPER);
  // Record numbers start at 1. The limit counts the papers found, not the records read, and keeps
  // the list within the 20 entries of the conflicts array.
  for (WORD n = 1; n <= count && codes.size() < kMostUserPapers; ++n) {
    DescriptionRecord* record = nullptr;
    if (ddd_GetRecordByIndex(0, db->model, db->companion, DDD_KIND_PAPER, n, &record) != 0 ||
        record == nullptr)
      continue;
    const NumberPair* low = ddd_GetPaperSize(record);
    const NumberPair* high = ddd_GetPaperMaxSize(record);
    // A paper counts as variable when its smallest and largest size differ in at least one
    // direction.
    if (low != nullptr && high != nullptr && (low->a != high->a || low->b != high->b))
      codes.push_back(record->id);
    ddd_FreeRecord(&record, -1);
  }
  return codes;
}

// One line of the warning: the size's name and its size in whole
// millimetres, then the default margin it was given.
std::u16string MarginLine(const SettingsContext& context, WORD code) {
  // The slot is the offset into three parallel runs of settings: slot 2 reads the name, width and
  // length at two past the first of each. A code without a slot yields an empty line.
  const INT slot = dm_UserPaperSlotFromCode(code);
  if (slot < 0) return {};
  LPCWSTR name = ui_ReadText(static_cast<WORD>(DDMID_FIRST_USER_PAPER_NAME + slot), context.settings,
                             context.printerData);
  LONGLONG width = 0, height = 0;
  ui_ReadSetting(static_cast<WORD>(DDMID_FIRST_USER_PAPER_WIDTH + slot), context.settings,
                 context.printerData, &width);
  ui_ReadSetting(static_cast<WORD>(DDMID_FIRST_USER_PAPER_LENGTH + slot), context.settings,
                 context.printerData, &height);
  WCHAR paper[256] = {};
  // Sizes are in tenths of a millimetre and the division drops the tenth, so 1056 prints as 105.
  // The strings returned by Text live until the call ends, which is long enough for their c_str
  // pointers.
  wsprintfW(paper, u"%s (%u%s%u%s) %s", name != nullptr ? name : u"",
            static_cast<UINT>(width / 10), Text(kTimes).c_str(), static_cast<UINT>(height / 10),
            Text(kMillimetres).c_str(), Text(kGivenDefaults).c_str());
  WCHAR margin[64] = {};
  // The margin keeps its tenth: a value of 43 would print as 4.3.
  wsprintfW(margin, u"%d.%d %s", MRG_DEFAULT_MARGIN / 10, MRG_DEFAULT_MARGIN % 10,
            Text(kMillimetres).c_str());
  WCHAR format[64] = {};
  ui_LoadResourceString(kLineFormat, format, 64);
  WCHAR line[512] = {};
  utl_FormatMessage(line, 512, format, paper, margin);
  return line;
}

}  // namespace

INT pg_FindUserPapersWithBadMargins(HANDLE printer, const SettingsContext* context, BYTE perUser,
                                    WORD conflicts[20]) {
  if (context == nullptr || context->db == nullptr || conflicts == nullptr) return 0;
  // Each paper keeps its position in the code list, so papers that fit or are skipped leave a 0
  // between the conflicts.
  for (INT i = 0; i < kMostUserPapers; ++i) conflicts[i] = 0;
  const std::vector<WORD> codes = UserPaperCodes(context->db);
  PaperMarginList* list = mrg_LoadMarginList(printer);
  if (list == nullptr) return 0;
  INT answer = 1;
  for (size_t i = 0; i < codes.size(); ++i) {
    LONG width = 0, height = 0;
    if (!cns_GetPaperDimensions(context, codes[i], &width, &height)) continue;
    // Width is tried first, then height. One direction without printable area is enough to report
    // the paper, and an error ends the test of that paper without reporting it.
    for (const auto& [selector, size] : {std::pair{0, width}, std::pair{1, height}}) {
      const INT fit =
          pg_CheckMarginFit(printer, context, codes[i], selector, nullptr, size, list, perUser, 1);
      if (fit == PG_MARGIN_ERROR) break;
      if (fit == PG_MARGIN_NO_AREA) {
        conflicts[i] = codes[i];
        answer = -1;
        break;
      }
    }
  }
  mrg_FreeMarginList(list);
  return answer;
}

INT pg_CollectSheetWarnings(HMODULE resources, HANDLE printer, DescriptionDb* db,
                            SettingsBuffer* settings, PrinterData* printerData, BOOL checkMode,
                            DWORD flags, BOOL checkUserSizes, INT messageId, HWND window,
                            LPWSTR out[2]) {
  if (out == nullptr) return 0;
  out[0] = out[1] = nullptr;
  if (db == nullptr || settings == nullptr) return 0;
  Warnings warnings;
  if ((flags & 1) != 0) {
    LPWSTR lines = nullptr;
    if (ui_ValidateWholeSettings(checkMode, resources, printer, db, settings, printerData, nullptr,
                                 nullptr, &lines) == UI_CHECK_MESSAGE &&
        lines != nullptr) {
      LPWSTR text = nullptr;
      if (messageId == kLinesAlone) {
        text = lines;
        // Ownership has moved to text; without this the free below would release the warning
        // itself.
        lines = nullptr;
      } else {
        const LPCWSTR arguments[1] = {lines};
        cns_LoadMessage(resources, &text, 0, static_cast<UINT>(messageId), 1, arguments);
      }
      warnings.Add(text);
    }
    ui_FreeNoResult(lines);
  }
  LONGLONG stored = 0;
  if (!ui_ReadSetting(DDMID_USER_MARGINS, settings, printerData, &stored)) return 0;
  BYTE perUser = stored != 0 ? 1 : 0;
  bool check = checkUserSizes != FALSE;
  if (window == nullptr) {
    // Without a window only a stored value of 1 lets the check run, so at a sheet's start the
    // printer's own list is neither tested nor changed.
    check = check && stored == 1;
  } else {
    UiSheetSession* session = ui_GetSheetSession(window);
    perUser = session != nullptr &&
                      ui_DetectPreferencesHost(window, session->printerName, session->sheetMode) != 0
                  ? 1
                  : 0;
  }
  if (check) {
    const SettingsContext context{db, settings, printerData};
    WORD conflicts[kMostUserPapers] = {};
    const INT found = pg_FindUserPapersWithBadMargins(printer, &context, perUser, conflicts);
    if (found == 0) return 0;
    if (found == -1) {
      // The sizes keep their size; their margins go back to the default.
      LPWSTR keyPath = pg_MarginKeyPath(db);
      // Per-user margins are written one by one under the key path. The printer's margins are
      // changed in one loaded list that is saved once after the loop.
      PaperMarginList* list = perUser != 0 ? nullptr : mrg_LoadMarginList(printer);
      MarginRecord defaults{};
      mrg_GetDefaultMargin(&defaults);
      bool ok = perUser != 0 || list != nullptr;
      std::u16string lines;
      for (const WORD code : conflicts) {
        if (code == 0 || !ok) continue;
        ok = perUser != 0 ? mrg_WriteUserMargin(printer, keyPath, code, &defaults) == MRG_OK
                          : mrg_SetMargin(printer, list, code, &defaults) == MRG_OK;
        lines += MarginLine(context, code);
      }
      if (ok && list != nullptr) ok = mrg_SaveMarginList(printer, list) == MRG_OK;
      if (list != nullptr) mrg_FreeMarginList(list);
      ui_FreeNoResult(keyPath);
      // The setting is written only after the margins are stored, so that it names the store just
      // repaired.
      if (!ok || !ui_WriteSetting(DDMID_USER_MARGINS, settings, printerData, perUser)) return 0;
      if (warnings.first != nullptr && warnings.second == nullptr) {
        // The lines join the whole-settings message.
        const std::u16string joined = std::u16string(warnings.first) + lines;
        LPWSTR text = Copy(joined);
        if (text == nullptr) return 0;
        // The old text is released only once the joined copy exists; if the copy fails, the holder
        // still owns the old one.
        GlobalFree(warnings.first);
        warnings.first = text;
      } else if (messageId == kLinesAlone) {
        warnings.Add(Copy(lines));
      } else {
        LPWSTR text = nullptr;
        const LPCWSTR arguments[1] = {lines.c_str()};
        cns_LoadMessage(resources, &text, 0, static_cast<UINT>(messageId), 1, arguments);
        warnings.Add(text);
      }
    }
  }
  if ((flags & 2) != 0) {
    LPWSTR text = nullptr;
    if (ui_BuildConflictMessage(resources, printer, db, settings, printerData, nullptr, &text) == 11)
      warnings.Add(text);
    else
      ui_FreeNoResult(text);
  }
  out[0] = warnings.first;
  out[1] = warnings.second;
  // The caller owns both texts from here, so the holder must let go of them before its destructor
  // runs.
  warnings.first = warnings.second = nullptr;
  return 1;
}
