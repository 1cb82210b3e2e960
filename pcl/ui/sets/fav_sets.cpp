// The saved sets of a sheet: its work area, the list of sets in the user's
// order, storing the sheet's settings as a new set, applying a chosen set to
// the sheet, and the last applied settings kept as factory set 2.
#include "sets/fav.h"

#include "settings/cat.h"
#include "ddmid.h"
#include "description/dm.h"
#include "util/pxlres_ids.h"
#include "sheet/ui_docevent.h"
#include "sheet/ui_session.h"
#include "sheet/ui_snapshot.h"
#include "sheet/ui_wholecheck.h"
#include "stores/ureg.h"
#include "util/utl.h"
#include "util/utl_owned.h"

#include <cstring>

namespace {

// Holds a zero-based position, not a set number: it must be rewritten whenever the order of the
// list changes.
constexpr WORD kChosenSet = 442;          // position of the chosen set in the list
constexpr WORD kMachinePathAttribute = 30;
constexpr WORD kStandardSet = 1;
constexpr WORD kLastSettingsSet = 2;

// Null when the window has no session; the callers then stop before they touch the store.
HANDLE PrinterOf(HWND window) {
  UiSheetSession* session = ui_GetSheetSession(window);
  return session != nullptr ? session->printer : nullptr;
}

// Null text gives an allocated empty string, so a null result means only that memory ran out. GPTR
// zeroes the block, which supplies the terminator that the memcpy leaves out. The caller frees the
// copy.
LPWSTR CopyText(LPCWSTR text) {
  const INT length = text != nullptr ? lstrlenW(text) : 0;
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (copy != nullptr && length > 0) std::memcpy(copy, text, length * sizeof(WCHAR));
  return copy;
}

// The comment is copied into the work area first, since the tooltip takes its text from there.
// With add false this updates an existing tooltip and creates none.
void TakeComment(UiDispatchContext* context, FavoritesWorkArea* area, const SavedSetEntry* entry) {
  lstrcpynW(area->comment, entry->comment != nullptr ? entry->comment : u"", FAV_COMMENT_CHARS);
  fav_UpdateChooserTooltip(context, area, false);
}

// The paper margins of set number go where this sheet keeps margins: the
// user's own values in the preferences window, the printer's list
// elsewhere. 1 / 0.
bool ApplySetMargins(UiDispatchContext* context, HANDLE printer, WORD number) {
  UiSheetSession* session = ui_GetSheetSession(context->window);
  if (session == nullptr) return false;
  LONGLONG orientation = 1;
  if (!ui_ReadSetting(DDMID_ORIENTATION, context->settings, context->printerData, &orientation))
    return false;
  LPWSTR machine = nullptr;
  if (ddd_ReadAttributeString(context->db->model, kMachinePathAttribute, 0, &machine) != DDD_OK ||
      machine == nullptr) {
    return false;
  }
  // Takes over the string from ddd_ReadAttributeString, so that each later return frees it.
  OwnedGlobal<WCHAR> machinePath(machine);
  HKEY key = nullptr;
  if (!ureg_OpenFavoriteMargins(printer, &key, number)) return false;
  // The choice of store decides how writes happen. In the user's store each margin is put as it is
  // read; in the printer's list the puts go to the loaded list, which is saved in one step after
  // the loop, and only if all of them succeeded.
  const bool userStore =
      ui_DetectPreferencesHost(GetParent(context->window), session->printerName,
                               session->sheetMode) != 0;
  PaperMarginList* list = userStore ? nullptr : mrg_LoadMarginList(printer);
  bool ok = userStore || list != nullptr;
  for (DWORD i = 0; ok; ++i) {
    WCHAR name[64];
    // Set anew on each round, because RegEnumValueW overwrites it with the length of the name it
    // found.
    DWORD chars = 64;
    if (RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    INT code = 0;
    // "Num" is the one value whose name is not a paper code, so it is passed over before the
    // parsing that would reject it. Other names must be decimal codes from 1 to 65535, which is
    // the range the WORD casts below can hold.
    if (lstrcmpiW(name, u"Num") == 0) continue;
    MarginRecord margins{};
    if (!fav_ParseDecimal(name, &code) || code <= 0 || code > 0xFFFF ||
        !mrg_QueryUserMargin(key, name, static_cast<INT>(orientation), &margins)) {
      ok = false;
      break;
    }
    const INT put =
        userStore ? mrg_PutUserMargin(printer, static_cast<WORD>(code), &margins,
                                      machinePath.get(), static_cast<INT>(orientation))
                  : mrg_PutListMargin(printer, static_cast<WORD>(code), &margins, list,
                                      static_cast<INT>(orientation));
    ok = put == MRG_OK;
  }
  RegCloseKey(key);
  // The key is closed and the list freed whether or not the loop succeeded. The list is saved
  // before it is freed, and the margin setting is written last, so it points at a store only after
  // that store has its margins.
  if (ok && list != nullptr) ok = mrg_SaveMarginList(printer, list) == MRG_OK;
  if (list != nullptr) mrg_FreeMarginList(list);
  return ok && ui_WriteSetting(DDMID_USER_MARGINS, context->settings, context->printerData,
                               userStore ? 1 : 0);
}

// The margins stored with set number: those the settings use when their
// user margins are on, else none.
bool StoreSetMargins(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                     PrinterData* printerData, WORD number) {
  LONGLONG on = 0, where = 0, orientation = 1;
  ui_ReadSetting(DDMID_USER_MARGINS_ON, settings, printerData, &on);
  // Old margins under this number must go, because numbers are reused: fav_ApplySelectedSet
  // applies whatever margins it finds stored for a set, and would otherwise bring back those of an
  // earlier one.
  if (on != 1) {
    ureg_DeleteFavoriteMargins(printer, number);
    return true;
  }
  ui_ReadSetting(DDMID_USER_MARGINS, settings, printerData, &where);
  ui_ReadSetting(DDMID_ORIENTATION, settings, printerData, &orientation);
  return ureg_SaveFavoriteMargins(printer, db, static_cast<BYTE>(where), number,
                                  static_cast<INT>(orientation)) != FALSE;
}

}  // namespace

// ---- Work area ----------------------------------------------------------------

void fav_UpdateChooserTooltip(UiDispatchContext* context, FavoritesWorkArea* area, bool add) {
  // Does nothing without a chooser control, so a dialog that lacks one may still call this.
  HWND chooser = context != nullptr ? GetDlgItem(context->window, 1013) : nullptr;
  if (area == nullptr || chooser == nullptr) return;
  // After this branch add is true only if creation was tried just now. A call with add for an
  // existing tooltip becomes a text update, so the chooser is registered once.
  if (add && area->tooltip == nullptr) {
    area->tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0,
                                    context->window, nullptr, nullptr, nullptr);
  } else {
    add = false;
  }
  if (area->tooltip == nullptr) return;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // TTF_IDISHWND makes uId the chooser's window handle, and TTF_SUBCLASS lets the tooltip catch
  // the chooser's mouse messages itself. An update must carry the same hwnd and uId as the
  // registration to find the tool.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = context->window;
  tool.uId = reinterpret_cast<UINT_PTR>(chooser);
  tool.lpszText = area->comment;
  SendMessageW(area->tooltip, add ? TTM_ADDTOOLW : TTM_UPDATETIPTEXTW, 0,
               reinterpret_cast<LPARAM>(&tool));
}

// The area starts zeroed, with the limits fav_ReadLimits gives a model without presets: one option
// and FAV_USER_SETS sets. The session keeps the pointer until fav_FreeWorkArea clears it.
INT fav_CreateWorkArea(UiSheetSession* session) {
  if (session == nullptr) return 0;
  auto* area = static_cast<FavoritesWorkArea*>(GlobalAlloc(GPTR, sizeof(FavoritesWorkArea)));
  if (area == nullptr) return 0;
  area->optionCount = 1;
  area->maximum = FAV_USER_SETS;
  ui_SetFavoritesArea(session, area);
  return 1;
}

void fav_FreeWorkArea(UiSheetSession* session) {
  auto* area = static_cast<FavoritesWorkArea*>(ui_GetFavoritesArea(session));
  if (area == nullptr) return;
  // Entries and settings belong to the area and must go before the block that points to them. The
  // session's pointer is cleared last, so a second call finds no area and returns.
  fav_FreeEntries(area);
  ui_FreeNoResult(area->settings);
  GlobalFree(area);
  ui_SetFavoritesArea(session, nullptr);
}

FavoritesWorkArea* fav_GetWorkArea(HWND window) {
  return static_cast<FavoritesWorkArea*>(ui_GetFavoritesArea(ui_GetSheetSession(window)));
}

// The work area is freed at the end whether or not anything was stored, so the caller must not use
// it afterwards. With no session nothing happens.
void fav_SaveLastSettings(UiSheetSession* session, SettingsBuffer* settings, DWORD applied) {
  if (session == nullptr) return;
  // Starts as a user's set, so number 2 is overwritten only when the read itself reports 0.
  DWORD flag = 1;
  // Set 2 keeps the last applied settings only where it is the model's
  // factory set: on a model without factory sets number 2 is a user's own
  // set, which a closing sheet must not overwrite.
  if (applied != 0 && settings != nullptr && session->db != nullptr &&
      ureg_ReadFavorite(session->printer, nullptr, nullptr, kLastSettingsSet, nullptr, nullptr,
                        nullptr, &flag, 0) &&
      flag == 0) {
    // Paper alignment changes the settings it is given, so it works on a copy and the caller's
    // settings stay as they are. Margins follow only after the set itself was written.
    auto copy = utl_AllocateOwned<SettingsBuffer>();
    if (copy != nullptr) {
      *copy = *settings;
      UiCheckContext check{session->db, copy.get(), nullptr};
      ui_AlignPaperWithForms(session->printer, &check);
      if (ureg_WriteFavorite(session->printer, kLastSettingsSet, copy.get(), nullptr, nullptr,
                             nullptr)) {
        StoreSetMargins(session->printer, session->db, copy.get(), nullptr, kLastSettingsSet);
      }
    }
  }
  fav_FreeWorkArea(session);
}

// ---- Entries --------------------------------------------------------------------

SavedSetEntry* fav_EntryAt(const FavoritesWorkArea* area, INT position) {
  // Null when no list has been loaded. The position is the one shown in the chooser, not the set's
  // number.
  if (area == nullptr || area->entries == nullptr) return nullptr;
  return static_cast<SavedSetEntry*>(ui_KeyedListGetAt(area->entries, position));
}

// A missing area or list counts as 0, so loops over the entries simply don't run.
INT fav_EntryCount(const FavoritesWorkArea* area) {
  if (area == nullptr || area->entries == nullptr) return 0;
  return ui_KeyedListCount(area->entries);
}

// The entry owns its copy of the comment, while the name is held inside the entry and cut to
// FAV_ENTRY_NAME_CHARS - 1 characters. Null name or comment becomes an empty text; a null result
// means that memory ran out. Release it with fav_FreeEntry, not GlobalFree.
SavedSetEntry* fav_NewEntry(LPCWSTR name, LPCWSTR comment, DWORD userFlag, DWORD number) {
  auto* entry = static_cast<SavedSetEntry*>(GlobalAlloc(GPTR, sizeof(SavedSetEntry)));
  if (entry == nullptr) return nullptr;
  entry->comment = CopyText(comment);
  if (entry->comment == nullptr) {
    GlobalFree(entry);
    return nullptr;
  }
  lstrcpynW(entry->name, name != nullptr ? name : u"", FAV_ENTRY_NAME_CHARS);
  entry->userFlag = userFlag;
  entry->number = number;
  return entry;
}

void fav_FreeEntry(SavedSetEntry* entry) {
  if (entry == nullptr) return;
  ui_FreeNoResult(entry->comment);
  GlobalFree(entry);
}

void fav_FreeEntries(FavoritesWorkArea* area) {
  if (area == nullptr || area->entries == nullptr) return;
  // The entries are freed first, while the list can still be asked for them; destroying the list
  // comes last.
  for (INT i = 0; i < ui_KeyedListCount(area->entries); ++i)
    fav_FreeEntry(static_cast<SavedSetEntry*>(ui_KeyedListGetAt(area->entries, i)));
  ui_KeyedListDestroy(&area->entries);
}

// Sets the limits that size every order array, so it must run before one is allocated for the
// area.
void fav_ReadLimits(DescriptionDb* db, FavoritesWorkArea* area) {
  if (area == nullptr) return;
  WORD options = 0, status = 0;
  DescriptionRecord* record = nullptr;
  // A model without a preset list has no factory sets: its one "option"
  // is the picture of the user's sets.
  if (db == nullptr ||
      !ddd_GetSettingInfo(db, DDMID_SAVED_SET_PRESETS, nullptr, &options, nullptr, &record,
                          &status) ||
      options == 0) {
    options = 1;
  }
  ddd_ReleaseRecord(record);
  area->optionCount = options;
  // One option takes no number of its own, hence the minus 1. With 4 options there are
  // FAV_USER_SETS + 3 sets at most; with 1 option the maximum is just FAV_USER_SETS.
  area->maximum = options + FAV_USER_SETS - 1;
}

// order must have room for area->maximum numbers. It lists set numbers in display order, and the
// first 0 ends it. Returns 1 with a usable order, which may be empty, and 0 when the factory sets
// could not be created.
INT fav_ReadOrder(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                  PrinterData* printerData, FavoritesWorkArea* area, WORD* order) {
  if (printer == nullptr || area == nullptr || order == nullptr) return 0;
  std::memset(order, 0, area->maximum * sizeof(WORD));
  if (ureg_ReadFavoriteIndex(printer, order, static_cast<WORD>(area->maximum))) return 1;
  // Cleared again, so that nothing a failed read may have left in the array passes for a set
  // number.
  std::memset(order, 0, area->maximum * sizeof(WORD));
  // No stored order yet. A model with presets gets its factory sets created now; a model with one
  // option has none, and its empty order is a valid result.
  if (area->optionCount > 1) {
    LPCWSTR device = ui_ReadText(DDMID_DEVICE_NAME, settings, printerData);
    BYTE chosen = 0;
    if (db == nullptr || device == nullptr ||
        !ureg_CreateDefaultFavorites(printer, db, device, order, &chosen,
                                     static_cast<WORD>(area->maximum))) {
      std::memset(order, 0, area->maximum * sizeof(WORD));
      return 0;
    }
  }
  // A fresh order makes any earlier position meaningless, so the choice goes back to the first
  // place.
  ui_WriteSetting(kChosenSet, settings, printerData, 0);
  return 1;
}

// Replaces the area's entries with the sets that order names. Returns 0 when memory or the list
// fails; the entries added up to then stay in the area and are released by the next
// fav_FreeEntries.
INT fav_LoadEntries(HANDLE printer, SettingsBuffer* settings, FavoritesWorkArea* area,
                    const WORD* order) {
  if (area == nullptr || order == nullptr) return 0;
  fav_FreeEntries(area);
  area->entries = ui_KeyedListCreate();
  auto scratch = utl_AllocateOwned<SettingsBuffer>();
  if (area->entries == nullptr || scratch == nullptr) return 0;
  for (INT i = 0; i < area->maximum && order[i] != 0; ++i) {
    WCHAR name[UREG_FAVORITE_NAME_CHARS] = {};
    WCHAR comment[UREG_FAVORITE_COMMENT_CHARS] = {};
    DWORD flag = 0;
    if (!ureg_ReadFavorite(printer, settings, nullptr, order[i], scratch.get(), name, comment,
                           &flag, static_cast<WORD>(area->maximum))) {
      // A set that can't be read is left out and the rest move up, so an entry's position may
      // differ from its index in order: with order 3, 1, 2 and set 1 unreadable, set 2 is at
      // position 1. Match sets by number, not by index.
      continue;
    }
    SavedSetEntry* entry = fav_NewEntry(name, comment, flag, order[i]);
    if (entry == nullptr) return 0;
    if (!ui_KeyedListInsertAt(area->entries, ui_KeyedListCount(area->entries), order[i], 0,
                              entry)) {
      // The list didn't take the entry, so it is still ours to free.
      fav_FreeEntry(entry);
      return 0;
    }
  }
  return 1;
}

INT fav_InitChooser(UiDispatchContext* context, FavoritesWorkArea* area) {
  HANDLE printer = PrinterOf(context->window);
  if (area == nullptr || printer == nullptr) return 0;
  // The steps build on each other: the limits give the size of the order, the order is read or
  // created, and the entries are loaded from it. The order itself is temporary and is freed on
  // return.
  area->edited = 0;
  area->foreign = 0;
  fav_ReadLimits(context->db, area);
  OwnedGlobal<WORD> order(static_cast<WORD*>(GlobalAlloc(GPTR, area->maximum * sizeof(WORD))));
  if (order == nullptr ||
      !fav_ReadOrder(printer, context->db, context->settings, context->printerData, area,
                     order.get())) {
    // Without an order the old entries would no longer match anything, so the area is left with
    // none.
    fav_FreeEntries(area);
    return 0;
  }
  return fav_LoadEntries(printer, context->settings, area, order.get());
}

// Returns 0 and changes nothing when the list has no factory set 1. edited is stored as given, so
// the caller can mark the sheet as already differing from the set.
INT fav_SelectStandardSet(UiDispatchContext* context, FavoritesWorkArea* area, INT edited) {
  for (INT i = 0; i < fav_EntryCount(area); ++i) {
    const SavedSetEntry* entry = fav_EntryAt(area, i);
    // The standard set is the model's own set 1: on a model without
    // factory sets, number 1 is a user's set, which no sheet starts from.
    if (entry->number != kStandardSet || entry->userFlag == 1) continue;
    area->foreign = 0;
    // The chooser must list the sets in the same order as the entries, since the same position
    // serves both, and is also what the setting records.
    SendDlgItemMessageW(context->window, 1013, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    ui_WriteSetting(kChosenSet, context->settings, context->printerData, i);
    area->edited = edited;
    TakeComment(context, area, entry);
    return 1;
  }
  return 0;
}

// Stores the sheet's settings under the name and comment in the work area, and puts the new set
// first. The caller's order is updated on success and put back on failure after the shift.
INT fav_StoreNewSet(UiDispatchContext* context, FavoritesWorkArea* area, WORD* order) {
  HANDLE printer = PrinterOf(context->window);
  if (printer == nullptr || area == nullptr || order == nullptr) return 0;
  WORD number = 0;
  // Takes the lowest number from 1 to maximum that order doesn't use: with order 3, 1, 0 that is
  // 2. If all are in use, number stays 0 and nothing is written.
  for (INT candidate = 1; candidate <= area->maximum && number == 0; ++candidate) {
    bool taken = false;
    for (INT i = 0; i < area->maximum && !taken; ++i) taken = order[i] == candidate;
    if (!taken) number = static_cast<WORD>(candidate);
  }
  if (number == 0) return 0;
  // The set is complete in the store before the order names it.
  const DWORD user = 1;
  if (!ureg_WriteFavorite(printer, number, context->settings, area->name, area->comment, &user) ||
      !StoreSetMargins(printer, context->db, context->settings, context->printerData, number)) {
    return 0;
  }
  // Kept so that a failed index write or list insertion can restore the order, both in memory and
  // in the store.
  OwnedGlobal<WORD> previous(static_cast<WORD*>(GlobalAlloc(GPTR, area->maximum * sizeof(WORD))));
  if (previous == nullptr) return 0;
  std::memcpy(previous.get(), order, area->maximum * sizeof(WORD));
  // Runs from the end so that no number is overwritten before it has moved. With maximum 3 and new
  // number 2, the order 3, 1, 0 becomes 2, 3, 1. The last place is dropped; it is 0 as long as the
  // numbers in order are distinct and within 1 to maximum, because one of them was still free.
  for (INT i = area->maximum - 1; i > 0; --i) order[i] = order[i - 1];
  order[0] = number;
  SavedSetEntry* entry = fav_NewEntry(area->name, area->comment, 1, number);
  // The index is written before the entry joins the list, so a failed write leaves the list as it
  // was. If the insertion is what fails, the index has already been replaced and is written back
  // below.
  if (entry == nullptr || area->entries == nullptr ||
      !ureg_WriteFavoriteIndex(printer, order, static_cast<WORD>(area->maximum)) ||
      !ui_KeyedListInsertAt(area->entries, 0, number, 0, entry)) {
    fav_FreeEntry(entry);
    std::memcpy(order, previous.get(), area->maximum * sizeof(WORD));
    ureg_WriteFavoriteIndex(printer, order, static_cast<WORD>(area->maximum));
    return 0;
  }
  area->edited = 0;
  area->foreign = 0;
  // The new set was put at the front, so position 0 is the chosen one.
  ui_WriteSetting(kChosenSet, context->settings, context->printerData, 0);
  return 1;
}

// Changes only the entries and the caller's order; the stored set and the stored index are not
// touched here. A name that isn't in the list returns 1, as there is nothing to delete. A set that
// isn't the user's returns 0 and stays. Names are compared with case.
INT fav_DeleteSetByName(FavoritesWorkArea* area, LPCWSTR name, WORD* order) {
  if (area == nullptr || name == nullptr || order == nullptr) return 0;
  for (INT i = 0; i < fav_EntryCount(area); ++i) {
    SavedSetEntry* entry = fav_EntryAt(area, i);
    if (lstrcmpW(entry->name, name) != 0) continue;
    if (entry->userFlag != 1) return 0;
    for (INT k = 0; k < area->maximum; ++k) {
      if (order[k] != entry->number) continue;
      // Closes the gap, because the first 0 ends the order: deleting 2 from 4, 2, 3, 0 gives 4, 3,
      // 0, 0. The freed last place is set to 0.
      for (INT m = k; m + 1 < area->maximum; ++m) order[m] = order[m + 1];
      order[area->maximum - 1] = 0;
      break;
    }
    // Taken out of the list before it is freed, so the list never holds a dangling pointer.
    // Returning at once also avoids going on with a shifted position.
    ui_KeyedListRemoveAt(area->entries, i);
    fav_FreeEntry(entry);
    return 1;
  }
  return 1;
}

// Fills base with the settings of factory set 1, or with the model's defaults. flag starts as 1,
// so set 1 counts as the factory's only when the read reports 0.
bool fav_ReadBaseSettings(HANDLE printer, DescriptionDb* db, SettingsBuffer* current,
                          SettingsBuffer* base) {
  if (printer == nullptr || db == nullptr || current == nullptr || base == nullptr) return false;
  DWORD flag = 1;
  if (ureg_ReadFavorite(printer, current, nullptr, kStandardSet, base, nullptr, nullptr, &flag,
                        0) &&
      flag == 0) {
    return true;
  }
  // Without a factory set 1 (a model without presets, where number 1 may
  // be a user's set) the model's defaults are the base on every computer.
  LPCWSTR device = ui_ReadText(DDMID_DEVICE_NAME, current, nullptr);
  // Cleared first, because the read above may have filled base with a user's set 1 before its flag
  // ruled it out.
  std::memset(base, 0, sizeof *base);
  return cat_FillDefaults(db, base, nullptr, device != nullptr ? device : u"") != FALSE;
}

INT fav_ApplySelectedSet(UiDispatchContext* context, FavoritesWorkArea* area, INT position) {
  HANDLE printer = PrinterOf(context->window);
  const SavedSetEntry* entry = fav_EntryAt(area, position);
  if (printer == nullptr || entry == nullptr || context->settings == nullptr) return 0;
  area->edited = 0;
  area->foreign = 0;
  // The set is read into scratch, so a set that can't be read doesn't leave the sheet with half of
  // its settings.
  auto scratch = utl_AllocateOwned<SettingsBuffer>();
  if (scratch == nullptr ||
      !ureg_ReadFavorite(printer, context->settings, nullptr, static_cast<WORD>(entry->number),
                         scratch.get(), nullptr, nullptr, nullptr,
                         static_cast<WORD>(area->maximum))) {
    return 0;
  }
  // A set never names another printer.
  WORD type = 0;
  LONG size = 0;
  ULONGLONG device = 0;
  // The sheet's own device name is put into scratch before the copy; copying first would lose it
  // to the name stored in the set.
  if (dm_GetValue(DDMID_DEVICE_NAME, context->settings, context->printerData, &type, &size,
                  &device) != DMA_STATUS_OK ||
      dm_SetValue(DDMID_DEVICE_NAME, scratch.get(), context->printerData, type, size, &device) !=
          DMA_STATUS_OK) {
    return 0;
  }
  *context->settings = *scratch;
  // A set without stored margins leaves the margin store alone. The margins go in after the copy,
  // because ApplySetMargins reads the orientation from the settings now on the sheet, and before
  // the check of the whole settings.
  if (ureg_ReadFavoriteMarginCount(printer, static_cast<WORD>(entry->number)) > 0 &&
      !ApplySetMargins(context, printer, static_cast<WORD>(entry->number))) {
    return 0;
  }
  LPWSTR warning = nullptr;
  const INT checked = ui_ValidateWholeSettings(FALSE, utl_GetResourceModule(), printer,
                                               context->db, context->settings,
                                               context->printerData, nullptr, nullptr, &warning);
  // An error ends the call; a message means that the check has something to tell the user, who is
  // then asked or informed according to the kind of set.
  if (checked == UI_CHECK_ERROR) return 0;
  OwnedGlobal<WCHAR> warningText(warning);
  if (checked == UI_CHECK_MESSAGE && warning != nullptr) {
    WCHAR word[64];
    fav_LoadString(IDS_FAV_SET_WORD, word, 64);
    if (entry->userFlag == 1) {
      const INT answer = fav_MessageBox(context->window, IDS_FAV_APPLY_CORRECTED,
                                        MB_OKCANCEL | MB_ICONINFORMATION, word, entry->name,
                                        warning, entry->name);
      if (answer == IDOK) {
        // OK writes the sheet's settings back to the user's set, so the two agree and edited stays
        // 0.
        if (!ureg_WriteFavorite(printer, static_cast<WORD>(entry->number), context->settings,
                                nullptr, nullptr, nullptr)) {
          return 0;
        }
      } else if (answer == IDCANCEL) {
        // Cancel refuses only the change to the stored set. The set is still applied, and the
        // sheet is marked as edited because it now differs from what is stored.
        area->edited = 1;
      } else {
        // Neither button: the box could not be shown, so the set isn't recorded as chosen.
        return 0;
      }
    } else {
      if (fav_MessageBox(context->window, IDS_FAV_APPLY_FACTORY, MB_OK | MB_ICONWARNING, word,
                         entry->name, warning) != IDOK) {
        return 0;
      }
      // A factory set is not rewritten, so the sheet counts as edited as soon as the message is
      // confirmed.
      area->edited = 1;
    }
  }
  ui_WriteSetting(kChosenSet, context->settings, context->printerData, position);
  TakeComment(context, area, entry);
  // GPTR leaves the second word 0 after the one id. If memory runs out, the refresh is still
  // requested, with a null list.
  auto* changed = static_cast<WORD*>(GlobalAlloc(GPTR, 2 * sizeof(WORD)));
  if (changed != nullptr) changed[0] = kChosenSet;
  ui_CtxSetRefresh(context, 1, changed, nullptr);
  return 1;
}
