// The life of one property sheet: its session and root snapshot, the pages
// handed to the common property-sheet UI, and its end.
#include "sheet/ui_session.h"

#include "pages/pg_sheet_warnings.h"

#include "stores/blob.h"
#include "settings/cat.h"
#include "ddmid.h"
#include "description/dm.h"
#include "sets/fav.h"
#include "job/fax.h"
#include "stores/pds.h"
#include "sheet/ui_exports.h"
#include "controls/ui_font.h"
#include "controls/ui_tooltip.h"
#include "stores/ureg.h"
#include "sheet/ui_util.h"
#include "util/utl.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr WORD kRegistryPathAttribute = 30;
constexpr WORD kColourClassAttribute = 5;
constexpr ULONG_PTR kSheetIcon = 64082;
// Both capability masks are tested against word 0 of the session's capability words, through
// ui_HasCapability.
constexpr DWORD kCapabilityMeasureUnit = 0x800000;
constexpr DWORD kCapabilityOptionsPage = 0x2000000;


// Releases the session with what it owns. It accepts null and a half-built session, because the
// memory starts zeroed and empty fields are skipped or passed on as null. The printer handle is
// not closed here: it belongs to the caller of ui_CreateSheetSession. The session block itself
// goes last, since several of the calls before it read its fields.
void FreeSession(UiSheetSession* session) {
  if (session == nullptr) return;
  if (session->db != nullptr) ddd_CloseDb(session->db);
  ui_FreeNoResult(session->printerName);
  ui_FreeNoResult(session->pages);
  ui_FreeNoResult(session->keyPath);
  ui_FreeNoResult(session->portName);
  for (LPWSTR text : session->warnings) ui_FreeNoResult(text);
  // The array has no stored count. InitSheet allocates one element more than there are titles, and
  // that zeroed element ends this walk.
  if (session->pageTitles != nullptr) {
    for (LPWSTR* title = session->pageTitles; *title != nullptr; ++title) GlobalFree(*title);
    GlobalFree(session->pageTitles);
  }
  ui_FreeGroupState(&session->groups);
  ui_FreePictureCache(session->pictureCache);
  ui_FreeSessionFonts(session);
  ui_FreeTrayTooltipData(session);
  ui_FreeSummaryTooltips(session);
  ui_FreeNoResult(session->owned);
  fav_FreeWorkArea(session);
  // The cast names the concrete type, so that delete runs its destructor. GlobalFree on the
  // session runs none.
  delete static_cast<UiHeldNotices*>(session->heldNotices);
  delete static_cast<UiAutoChanges*>(session->autoChanges);
  GlobalFree(session);
}

// The user-defined paper sizes as the spooler's forms hold them now; a
// form that cannot be read counts as A4.
bool TakeUserPaperSizes(HANDLE printer, UiSettingsCopy* copy) {
  // Each of the 20 slots maps to one width id and one length id, both counted up from their first
  // id. A failure part way leaves the earlier slots written, and the caller then gives up the
  // whole copy.
  for (WORD slot = 0; slot < 20; ++slot) {
    WCHAR name[UTL_USER_PAPER_NAME_CHARS] = {};
    if (!utl_MakeUserPaperName(slot, name)) return false;
    // Sizes are in tenths of a millimetre, so these two are 210 by 297 mm. They stand unless the
    // form is read below.
    LONG width = 2100;
    LONG length = 2970;
    DWORD needed = 0;
    // This call has no buffer and only asks for the size. For a form that does not exist, needed
    // stays below the structure size and the default is kept.
    GetFormW(printer, name, 1, nullptr, 0, &needed);
    if (needed >= sizeof(FORM_INFO_1W)) {
      std::vector<BYTE> buffer(needed);
      if (GetFormW(printer, name, 1, buffer.data(), needed, &needed)) {
        const auto* form = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
        // The spooler gives thousandths of a millimetre. Adding 50 before the division rounds to
        // the nearest tenth: 209973 becomes 210023 / 100 = 2100, where plain division would give
        // 2099.
        width = (form->Size.cx + 50) / 100;
        length = (form->Size.cy + 50) / 100;
      }
    }
    if (dm_SetValueAs(copy->settings, copy->printerData,
                      static_cast<WORD>(DDMID_FIRST_USER_PAPER_WIDTH + slot), VALTYPE_SHORT,
                      static_cast<ULONGLONG>(width)) != 0 ||
        dm_SetValueAs(copy->settings, copy->printerData,
                      static_cast<WORD>(DDMID_FIRST_USER_PAPER_LENGTH + slot), VALTYPE_SHORT,
                      static_cast<ULONGLONG>(length)) != 0)
      return false;
  }
  return true;
}

// The SettingsExtension and fax list from the transfer file the driver
// made, the store setting 439 names, or the model's defaults.
void LoadDocumentBlobs(HANDLE printer, UiSettingsCopy* copy, void** stamps) {
  fax_PurgeAllTempFiles();
  // The loaders write the extension straight into the copy's settings. The fax list and the stamp
  // block come back as separate blocks that need an owner.
  BYTE* extension = copy->settings->extension.bytes;
  void* dfax = nullptr;
  void* tmb = nullptr;
  DWORD tmbLength = 0;
  bool loaded = false;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG slot = 0;
  LPCWSTR file = nullptr;
  if (dm_GetValue(DDMID_TRANSFER_FILE, copy->settings, copy->printerData, &type, &size, &slot) ==
          DMA_STATUS_OK &&
      type == VALTYPE_STRING)
    file = reinterpret_cast<LPCWSTR>(slot);
  if (file != nullptr && file[0] != 0) {
    // Only a transfer file the driver made itself is read: a path from a
    // DEVMODE never opens a pipe, a device or someone else's file.
    loaded = blob_IsOwnTransferFile(file) &&
             blob_LoadSettingsBlobs(printer, file, 0, &dfax, extension, &tmb, &tmbLength);
    // A file that was named but not loaded is struck from the settings, so that the sheet does not
    // carry the name on. The size 2 is in bytes: one terminating WCHAR.
    if (!loaded) {
      const WCHAR empty[1] = {0};
      ULONGLONG emptySlot = reinterpret_cast<ULONGLONG>(empty);
      dm_SetValue(DDMID_TRANSFER_FILE, copy->settings, copy->printerData, VALTYPE_STRING, 2,
                  &emptySlot);
    }
  }
  // Reached both when no file was named and when the named one failed. Only the value 1 selects
  // the user store; other values read the printer store.
  if (!loaded) {
    const ULONGLONG inUser = dm_GetValueAs(copy->settings, copy->printerData,
                                           DDMID_EXTENSION_IN_USER_STORE, VALTYPE_BYTE);
    loaded = blob_LoadSettingsBlobs(printer, nullptr,
                                    inUser == 1 ? BLOB_STORE_USER : BLOB_STORE_PRINTER, &dfax,
                                    extension, &tmb, &tmbLength);
  }
  // Last resort when neither the file nor the store gave an extension. A failed load therefore
  // does not fail the sheet.
  if (!loaded) blob_GetDefaultExtension(printer, extension);
  // The stamp block goes back with the extension when the sheet stores it.
  *stamps = tmb;
  // The list size is kept in a WORD, so a block over 65535 bytes cannot be described and is
  // dropped. A list that fits passes to the copy, which then holds it.
  if (dfax != nullptr && GlobalSize(dfax) <= 0xFFFF) {
    copy->faxList = dfax;
    copy->faxListSize = static_cast<WORD>(GlobalSize(dfax));
  } else {
    ui_FreeNoResult(dfax);
  }
}

// Asks for the size first, then reads the driver information. The path points into the local
// buffer, so it is copied into the session, cut to MAX_PATH - 1 characters if longer. InitSheet
// ignores the result: a sheet without a help file still opens.
bool LoadHelpFile(UiSheetSession* session) {
  DWORD needed = 0;
  GetPrinterDriverW(session->printer, nullptr, 3, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(session->printer, nullptr, 3, buffer.data(), needed, &needed)) return false;
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (info->pHelpFile != nullptr) lstrcpynW(session->helpFile, info->pHelpFile, MAX_PATH);
  return true;
}

// Unit 1 (inches) needs both the model's capability and a user locale that reports "1", the U.S.
// system; otherwise the unit is 0. The session's capability words must be filled before this call.
// The display unit starts equal to the measure unit, and ui_ResetDisplayUnit brings it back to
// that.
void InitMeasureUnit(UiSheetSession* session) {
  session->measureUnit = 0;
  if (ui_HasCapability(session, 0, kCapabilityMeasureUnit)) {
    WCHAR text[4] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, text, 4) > 0 && text[0] == u'1')
      session->measureUnit = 1;
  }
  session->displayUnit = session->measureUnit;
}

// A monochrome model by its colour class: 1 is a monochrome device; 2 and
// 18 are colour devices, as the device capabilities and the graphics
// library read the class.
bool IsMonochromeModel(DescriptionDb* db) {
  // A null db or a failed read answers false, so SheetRecords then keeps the page's normal entry.
  BYTE colourClass = 0;
  return db != nullptr && ddd_ReadAttribute(db->model, kColourClassAttribute, 1, 0, &colourClass) == 0 &&
         colourClass == 1;
}

// The pages of the sheet, each followed by its groups.
std::vector<UiSheetRecord> SheetRecords(INT kind, UiSheetSession* session) {
  std::vector<UiSheetRecord> records;
  DWORD count = 0;
  const UiSheetPage* pages = ui_SheetPages(kind, &count);
  for (DWORD i = 0; i < count; ++i) {
    const UiPageEntry* entry = pages[i].entry;
    if (pages[i].variant != nullptr) {
      // Decides whether the variant replaces the normal entry: kind 1 for a monochrome model, kind
      // 3 when the list mode can be read and is 0, and any other kind by the options-page
      // capability.
      INT listMode = 0;
      const bool take = pages[i].variantKind == 1 ? IsMonochromeModel(session->db)
                        : pages[i].variantKind == 3
                            ? ui_GetPageListMode(session, &listMode) == 1 && listMode == 0
                            : ui_HasCapability(session, 0, kCapabilityOptionsPage);
      if (take) entry = pages[i].variant;
    }
    // A page record carries its dialog and a group record carries null, which is how InitSheet
    // tells them apart. Two pages with 2 and 1 groups give five records, of which two become
    // property pages.
    records.push_back({entry->index, entry->layout, entry->dialog});
    for (DWORD g = 0; g < entry->dialog->groupCount; ++g)
      records.push_back({entry->dialog->groups[g]->groupId, entry->dialog->groups[g]->layout, nullptr});
  }
  return records;
}

// A non-zero answer lets the page be created; 0 at the create notice would stop it.
UINT CALLBACK PageCallback(HWND, UINT, PROPSHEETPAGEW*) { return 1; }

// A tab title named by a setting or item of the description data.
LPCWSTR ItemTitle(UiSheetSession* session, WORD item, std::vector<LPWSTR>* titles) {
  // Returns the copied title, or null when the item has no readable name. The pointer is also
  // added to titles, whose holder must free it. The copy is made before the record is released, so
  // the title does not depend on the record's life.
  WORD style = 0, count = 0, status = 0;
  LPCWSTR name = nullptr;
  DescriptionRecord* record = nullptr;
  LPWSTR copy = nullptr;
  if (ddd_GetSettingInfo(session->db, item, &style, &count, &name, &record, &status))
    copy = ddd_DupText(name, 0xFFFF);
  ddd_ReleaseRecord(record);
  if (copy != nullptr) titles->push_back(copy);
  return copy;
}

// Builds the sheet in order: session, description data, capabilities, warnings, pages, group
// state. Returns 1 with the root snapshot in info->UserData, or -1 after everything held by the
// session has been freed.
LONG InitSheet(INT kind, PROPSHEETUI_INFO* info, void* header) {
  UiSettingsSnapshot* root = nullptr;
  WORD sheetMode = 0;
  DWORD permission = 0;
  // The kind decides what header points to, so it must match the structure passed in. Only a
  // document sheet has a caller's DEVMODE to merge.
  if (kind == UI_SHEET_DOCUMENT) {
    auto* document = static_cast<DOCUMENTPROPERTYHEADER*>(header);
    root = ui_CreateSheetSession(document->hPrinter, document->pdmIn, document->fMode);
    sheetMode = (document->fMode & DM_USER_DEFAULT) != 0 ? UI_MODE_DOCUMENT_DEFAULT
                                                         : UI_MODE_DOCUMENT_APPLICATION;
    // The flag says that permission is missing, so it is turned round: 1 means the user may change
    // settings.
    permission = (document->fMode & DM_NOPERMISSION) == 0 ? 1 : 0;
  } else {
    auto* device = static_cast<DEVICEPROPERTYHEADER*>(header);
    root = ui_CreateSheetSession(device->hPrinter, nullptr, 0);
    sheetMode = UI_MODE_DEVICE;
    permission = (device->Flags & DPS_NOPERMISSION) == 0 ? 1 : 0;
  }
  if (root == nullptr) return -1;
  UiSheetSession* session = root->session;
  // Ends a failed start. It frees whatever the session owns at that moment, so a new allocation
  // should be stored in the session before the next check that can fail.
  auto fail = [&]() {
    ui_DestroySheetSession(&root);
    return -1L;
  };
  // ui_CreateSheetSession closes the description data it opened for itself. The sheet opens its
  // own here and keeps it until FreeSession.
  if (session->db == nullptr && (session->db = ddd_OpenForPrinter(session->printer)) == nullptr)
    return fail();
  session->callback = info->pfnComPropSheet;
  session->compstui = info->hComPropSheet;
  session->sheetMode = sheetMode;
  session->permission = permission;
  // Must come before InitMeasureUnit and SheetRecords, which both read these capability words.
  if (!utl_GetFeatureWords(session->db->model, session->capabilities)) return fail();
  InitMeasureUnit(session);
  // What the sheet tells the user when it first paints.
  if (!pg_CollectSheetWarnings(utl_GetResourceModule(), session->printer, session->db,
                               root->current.settings, root->current.printerData, TRUE, 3,
                               (sheetMode & 1) != 0 ? TRUE : FALSE, 711, nullptr,
                               session->warnings))
    return fail();
  const std::vector<UiSheetRecord> records = SheetRecords(kind, session);
  HMODULE resources = utl_GetResourceModule();
  if (resources == nullptr) return fail();
  std::vector<LPWSTR> titles;
  std::vector<HANDLE> handles;
  bool refused = false;
  for (const UiSheetRecord& record : records) {
    if (record.dialog == nullptr) continue;
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_HASHELP | PSP_USECALLBACK;
    page.hInstance = resources;
    page.pszTemplate = MAKEINTRESOURCEW(record.dialog->templateId);
    page.pfnDlgProc = record.dialog->procedure;
    // Each page receives the same root snapshot, and through it the shared session.
    page.lParam = reinterpret_cast<LPARAM>(root);
    page.pfnCallback = PageCallback;
    // The title comes from a string resource, or else from a named item of the description data.
    // Without either, or when the item has no name, the flag stays off and the dialog template's
    // own caption is shown.
    if (record.dialog->titleString != UI_ID_NONE) {
      page.dwFlags |= PSP_USETITLE;
      page.pszTitle = MAKEINTRESOURCEW(record.dialog->titleString);
    } else if (record.dialog->titleItem != 0) {
      if (LPCWSTR title = ItemTitle(session, record.dialog->titleItem, &titles)) {
        page.dwFlags |= PSP_USETITLE;
        page.pszTitle = title;
      }
    }
    HPROPSHEETPAGE made = CreatePropertySheetPageW(&page);
    const LONG_PTR added =
        made == nullptr ? 0
                        : info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE,
                                                reinterpret_cast<LPARAM>(made), 0);
    // A page that was made but not added still belongs to this code and is destroyed here. The
    // loop goes on, and refused fails the sheet once the lists have an owner.
    if (added == 0) {
      refused = true;
      if (made != nullptr) DestroyPropertySheetPage(made);
      continue;
    }
    handles.push_back(reinterpret_cast<HANDLE>(added));
  }
  // The extra zeroed element is the end mark that FreeSession looks for.
  session->pageTitles = static_cast<LPWSTR*>(GlobalAlloc(GPTR, (titles.size() + 1) * sizeof(LPWSTR)));
  if (session->pageTitles != nullptr) {
    std::copy(titles.begin(), titles.end(), session->pageTitles);
  } else {
    // With no array to hold them the titles have no owner, so they are freed here; the check after
    // the next allocation then fails the sheet.
    for (LPWSTR title : titles) GlobalFree(title);
  }
  session->pages = static_cast<HANDLE*>(GlobalAlloc(GPTR, (handles.size() + 1) * sizeof(HANDLE)));
  // Both arrays are tested only after both were tried, so the one that succeeded already belongs
  // to the session and is freed by fail().
  if (session->pages == nullptr || session->pageTitles == nullptr) return fail();
  std::copy(handles.begin(), handles.end(), session->pages);
  session->pageCount = static_cast<DWORD>(handles.size());
  LoadHelpFile(session);
  session->groups = ui_CreateGroupState(records.data(), static_cast<DWORD>(records.size()));
  // The sheet is all or nothing: one refused page, no group state or no page at all ends it.
  if (refused || session->groups == nullptr || handles.empty()) return fail();
  // The later callback reasons find the sheet through this value. It is set only on success.
  info->UserData = reinterpret_cast<ULONG_PTR>(root);
  info->Result = 0;
  return 1;
}

}  // namespace

// Builds a session and its root snapshot from the printer's settings, the optional input DEVMODE
// and the stored blobs. Each stage runs only while ok holds, and a single block at the end cleans
// up for success and failure alike. The caller keeps ownership of printer, which must stay open as
// long as the session, and releases the result with ui_DestroySheetSession.
UiSettingsSnapshot* ui_CreateSheetSession(HANDLE printer, const DEVMODEW* input, DWORD /*mode*/) {
  DescriptionDb* db = ddd_OpenForPrinter(printer);
  if (db == nullptr) return nullptr;
  UiSettingsCopy copy{};
  UiSheetSession* session = nullptr;
  UiSettingsSnapshot* root = nullptr;
  PRINTER_INFO_2W* info = nullptr;
  LPWSTR keyPath = nullptr;
  bool ok = ui_InitSettingsCopy(&copy);
  if (ok) {
    LONG size = static_cast<LONG>(SETTINGS_DEVMODE_SIZE);
    BOOL converted = FALSE;
    // The printer's own settings form the base. The caller's DEVMODE is merged over them
    // afterwards, so this order decides which one wins.
    info = utl_GetPrinterWithDevmode(printer, db, reinterpret_cast<DEVMODEW*>(copy.settings), &size,
                                     &converted);
    ok = info != nullptr && pds_LoadPrinterData(printer, copy.printerData, db);
  }
  if (ok && input != nullptr) {
    // The caller's DEVMODE is read through the settings model, within its
    // own stated size; one that is not this driver's merges only its
    // standard fields, one the model refuses fails the sheet.
    auto* inputSettings = reinterpret_cast<SettingsBuffer*>(const_cast<DEVMODEW*>(input));
    // When this check answers zero the input is passed over and the printer's settings stand; only
    // a merge that returns FALSE clears ok.
    if (cat_CheckCurrentValue(db, DDMID_DEVMODE_SIZE, inputSettings, copy.printerData, CAT_OP_CHECK))
      ok = cat_MergeDevmode(db, copy.settings, input, copy.printerData, printer, CAT_OP_CHECK) != FALSE;
  }
  if (ok) {
    ui_AddModelForms(printer, db);
    ok = TakeUserPaperSizes(printer, &copy);
  }
  DWORD ticket = 0;
  if (ok) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    // The value 1 means a default was delivered, which must then be given back. The ticket flag
    // becomes 1 only for a non-zero value of boolean type.
    if (cat_GetDefaultById(db, DDMID_JOB_TICKET_SUPPORT, &type, &size, &value) == 1) {
      ticket = type == VALTYPE_BOOL && value != 0 ? 1 : 0;
      cat_FreeDefaultById(DDMID_JOB_TICKET_SUPPORT, &value, type);
    }
    ddd_ReadAttributeString(db->model, kRegistryPathAttribute, 0, &keyPath);
    // GPTR zeroes the block, and FreeSession relies on that when a later stage fails.
    session = static_cast<UiSheetSession*>(GlobalAlloc(GPTR, sizeof(UiSheetSession)));
    ok = session != nullptr;
  }
  if (ok) {
    session->printer = printer;
    session->ticketCapability = ticket;
    session->printerName = ddd_DupText(info->pPrinterName, 0xFFFF);
    session->portName = ddd_DupText(info->pPortName, 0xFFFF);
    // The path now belongs to the session. Clearing the local pointer keeps the shared cleanup
    // below from freeing it a second time.
    session->keyPath = keyPath;
    keyPath = nullptr;
    session->currentGroup = UI_GROUP_NONE;
    // Only the printer name is required. A missing port name or key path leaves a null field and
    // does not stop the sheet.
    ok = session->printerName != nullptr && fav_CreateWorkArea(session);
  }
  if (ok) {
    LoadDocumentBlobs(printer, &copy, &session->owned);
    // Only with the value 0 is the user's own record applied to the printer data. If it cannot be
    // allocated or loaded, the printer data stays as it was and the sheet goes on.
    if (dm_GetValueAs(copy.settings, copy.printerData, DDMID_EXTENSION_IN_USER_STORE,
                      VALTYPE_BYTE) == 0) {
      auto* record = static_cast<UserSettingInfo*>(GlobalAlloc(GPTR, sizeof(UserSettingInfo)));
      if (record != nullptr && ureg_LoadUserSettingInfo(printer, record, 3))
        ureg_ApplyUserSettingInfo(printer, copy.printerData, record, 3);
      ui_FreeNoResult(record);
    }
    root = ui_CreateSettingsSnapshot(nullptr, session, &copy, nullptr);
    ok = root != nullptr;
  }
  // On failure no root is handed out that could lead to the session, so it is freed directly. This
  // also releases the stamp block kept in session->owned.
  if (!ok) FreeSession(session);
  ui_FreeNoResult(keyPath);
  ui_FreeNoResult(info);
  ui_FreeSettingsCopy(&copy);
  ddd_CloseDb(db);
  return ok ? root : nullptr;
}

// The session is freed first because its pointer is read from the snapshot. A null root is
// accepted, which lets the destroy reason run for a sheet that never started.
void ui_DestroySheetSession(UiSettingsSnapshot** root) {
  if (root == nullptr || *root == nullptr) return;
  FreeSession((*root)->session);
  ui_FreeSettingsSnapshot(root);
}

// Answers the common property-sheet UI by reason. INIT stores the root in info->UserData, the
// header request borrows from it, and DESTROY releases it. A missing info, or a missing header at
// INIT, gives -1.
LONG ui_PropertySheetCallback(INT kind, PROPSHEETUI_INFO* info, LPARAM lParam, void* header) {
  if (info == nullptr) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      return header != nullptr ? InitSheet(kind, info, header) : -1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* out = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      auto* root = reinterpret_cast<UiSettingsSnapshot*>(info->UserData);
      if (out == nullptr) return -1;
      // These flags leave out the Apply button and have the word "Properties" added to the title.
      out->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      out->hInst = utl_GetResourceModule();
      out->IconID = kSheetIcon;
      // The title is lent, not copied: it stays valid until the session is destroyed.
      out->pTitle = root != nullptr ? root->session->printerName : nullptr;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: {
      auto* root = reinterpret_cast<UiSettingsSnapshot*>(info->UserData);
      // A document sheet keeps its last applied settings as a saved set.
      if (root != nullptr && root->session != nullptr && kind == UI_SHEET_DOCUMENT)
        fav_SaveLastSettings(root->session, root->current.settings, root->session->applied);
      // Has to follow the save above, which still reads the session and the root. Clearing
      // UserData afterwards leaves no stale pointer behind for a further call.
      ui_DestroySheetSession(&root);
      info->UserData = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      return 0;
    default:
      return 1;
  }
}

// Null when the window leads to no sheet root, so callers must check the result.
UiSheetSession* ui_GetSheetSession(HWND window) {
  UiSettingsSnapshot* snapshot = ui_GetSheetRoot(window);
  return snapshot != nullptr ? snapshot->session : nullptr;
}

// True when at least one of the given bits is set, not only when all are: a mask of 3 against a
// word of 1 answers true. The limit on word keeps the index inside the two capability words, and a
// null session has no capabilities.
bool ui_HasCapability(const UiSheetSession* session, DWORD word, DWORD bits) {
  return session != nullptr && word < 2 && (session->capabilities[word] & bits) != 0;
}

// --- Picture cache and shared state --------------------------------------------

UiPictureBackground* ui_FindPictureCacheEntry(HWND control) {
  // The session is reached through the control's parent, but entries are matched by control id
  // alone. Controls with the same id on different pages of a sheet would therefore share an entry.
  // The entry found stays owned by the cache.
  UiSheetSession* session = control != nullptr ? ui_GetSheetSession(GetParent(control)) : nullptr;
  if (session == nullptr) return nullptr;
  const auto id = static_cast<DWORD>(GetDlgCtrlID(control));
  for (UiPictureBackground* entry = session->pictureCache; entry != nullptr; entry = entry->next)
    if (entry->controlId == id) return entry;
  return nullptr;
}

// Returns 1 when the entry was added; the cache then owns the DC and the bitmap and deletes both
// with the entry. On 0 they are still the caller's to free.
INT ui_AddPictureCacheEntry(HWND control, HDC memoryDc, HBITMAP bitmap, DWORD value1,
                            DWORD value2) {
  HWND parent = control != nullptr ? GetParent(control) : nullptr;
  UiSheetSession* session = parent != nullptr ? ui_GetSheetSession(parent) : nullptr;
  const INT id = control != nullptr ? GetDlgCtrlID(control) : 0;
  // GetDlgCtrlID also returns 0 when it fails, so an id of 0 cannot serve as a key.
  if (session == nullptr || id == 0) return 0;
  auto* entry = static_cast<UiPictureBackground*>(GlobalAlloc(GPTR, sizeof(UiPictureBackground)));
  if (entry == nullptr) return 0;
  *entry = {static_cast<DWORD>(id), memoryDc, bitmap, value1, value2, nullptr};
  // New entries go to the end, and existing ids are not looked for. If an id is added twice, the
  // older entry is the one found until it is removed.
  UiPictureBackground** tail = &session->pictureCache;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = entry;
  return 1;
}

namespace {

void DeleteEntry(UiPictureBackground* entry) {
  // The DC goes before the bitmap, because GDI does not delete a bitmap that is still selected
  // into a DC.
  if (entry->memoryDc != nullptr) DeleteDC(entry->memoryDc);
  if (entry->bitmap != nullptr) DeleteObject(entry->bitmap);
  GlobalFree(entry);
}

}  // namespace

void ui_RemovePictureCache(UiSheetSession* session, DWORD controlId) {
  if (session == nullptr) return;
  // The loop holds the address of the link and not the entry, so removing the first entry needs no
  // special case. Only the first match is removed.
  for (UiPictureBackground** at = &session->pictureCache; *at != nullptr; at = &(*at)->next) {
    if ((*at)->controlId != controlId) continue;
    UiPictureBackground* entry = *at;
    *at = entry->next;
    DeleteEntry(entry);
    return;
  }
}

// Frees the whole list, reading each next pointer before its entry goes. The caller's head pointer
// is not cleared, so the list must not be reached through it again.
void ui_FreePictureCache(UiPictureBackground* first) {
  while (first != nullptr) {
    UiPictureBackground* next = first->next;
    DeleteEntry(first);
    first = next;
  }
}

// There are two slots: one for the page kind and one shared by every other kind. A window set for
// one of those other kinds replaces that of another.
HWND ui_GetTooltipWindow(const UiSheetSession* session, WORD kind) {
  return session != nullptr ? session->tooltipWindows[kind == UI_DLG_PAGE ? 0 : 1] : nullptr;
}

void ui_SetTooltipWindow(UiSheetSession* session, WORD kind, HWND window) {
  if (session != nullptr) session->tooltipWindows[kind == UI_DLG_PAGE ? 0 : 1] = window;
}

// Stores the text only if it takes at most 127 bytes in the ANSI code page. The count includes the
// terminator: 127 plain letters give 128 and pass, 128 give 129 and are refused. A refused text
// leaves the former one in place.
bool ui_SetSummaryText(UiSheetSession* session, LPCWSTR text) {
  if (session == nullptr || text == nullptr) return false;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0 || bytes - 1 >= 128) return false;
  std::memset(session->summary, 0, sizeof session->summary);
  // The text is kept as UTF-16 in the byte array, so the capacity is given in WCHARs; a longer
  // text is cut and still ended.
  lstrcpynW(reinterpret_cast<LPWSTR>(session->summary), text, sizeof session->summary / sizeof(WCHAR));
  return true;
}

// capacity counts characters including the terminator. A longer text is cut to capacity - 1, and
// the function still returns true.
bool ui_GetSummaryText(const UiSheetSession* session, LPWSTR text, INT capacity) {
  if (session == nullptr || text == nullptr || capacity <= 0) return false;
  lstrcpynW(text, reinterpret_cast<LPCWSTR>(session->summary), capacity);
  return true;
}

WORD ui_GetTitleItem(const UiSheetSession* session) {
  return session != nullptr ? session->titleItem : 0;
}
void ui_SetTitleItem(UiSheetSession* session, WORD item) {
  if (session != nullptr) session->titleItem = item;
}
INT ui_GetCurrentGroupIndex(const UiSheetSession* session) {
  return session != nullptr ? session->currentGroup : UI_GROUP_NONE;
}
// Drops a unit set through ui_SetDisplayUnit and returns to the one InitMeasureUnit chose.
void ui_ResetDisplayUnit(UiSheetSession* session) {
  if (session != nullptr) session->displayUnit = session->measureUnit;
}
void ui_SetDisplayUnit(UiSheetSession* session, WORD unit) {
  if (session != nullptr) session->displayUnit = unit;
}

// The pointer leads into the session itself, so it is valid only as long as the session is.
const DWORD* ui_GetCapabilitySet(const UiSheetSession* session) {
  return session != nullptr ? session->capabilities : nullptr;
}
WORD ui_GetMeasureUnit(const UiSheetSession* session) {
  return session != nullptr ? session->measureUnit : 0;
}
DescriptionDb* ui_GetSheetDescription(const UiSheetSession* session) {
  return session != nullptr ? session->db : nullptr;
}
// For a live session this is not null, but it is an empty text when LoadHelpFile found no path.
LPCWSTR ui_GetHelpFilePath(const UiSheetSession* session) {
  return session != nullptr ? session->helpFile : nullptr;
}
void* ui_GetFavoritesArea(const UiSheetSession* session) {
  return session != nullptr ? session->favorites : nullptr;
}
// Only replaces the pointer; an area set before is not freed here.
void ui_SetFavoritesArea(UiSheetSession* session, void* area) {
  if (session != nullptr) session->favorites = area;
}
void ui_SetModalReturnFlag(UiSheetSession* session, DWORD flag) {
  if (session != nullptr) session->modal = flag;
}
