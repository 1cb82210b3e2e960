// The plug-in's parts of the core driver's sheets: the document sheet's
// tree page of features and its three pages over the sheet's feature
// model, the device sheet's Configuration page, the sheet's record kept
// for the sheet's life, and the results the common UI hands back.
#include "pg_config.h"
#include "pg_pages.h"
#include "pg_sheets.h"
#include "pg_source.h"
#include "ps_core.h"
#include "uiplugin.h"

#include "pg_util.h"

#include <cstring>
#include <new>
#include <string>

namespace {

POEMUIPSPARAM ParamOf(PPROPSHEETUI_INFO info) { return reinterpret_cast<POEMUIPSPARAM>(info->lParamInit); }

// The record lives in the heap the core names, or in the process heap when it names none. That
// heap is noted in the record itself, so FreeSheetUserData can return the block to the right one.
SheetUserData* MakeSheetUserData(POEMUIPSPARAM param) {
  HANDLE heap = param->hOEMHeap != nullptr ? param->hOEMHeap : GetProcessHeap();
  void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(SheetUserData));
  if (block == nullptr) return nullptr;
  // The zeroed block is no object yet: the strings and the page context need their constructors
  // run, which is also why freeing calls the destructor by hand.
  auto* data = new (block) SheetUserData;
  data->heap = heap;
  return data;
}

void FreeSheetUserData(SheetUserData* data) {
  if (data == nullptr) return;
  HANDLE heap = data->heap;
  data->~SheetUserData();
  HeapFree(heap, 0, data);
}

// The sheet's record, kept in the core's parameters for the sheet's life,
// and the pages' context both sheets start from; null when it cannot be
// made. `no_permission` is the sheet's flag for a user without rights.
SheetUserData* StartSheet(PPROPSHEETUI_INFO info, IPrintCoreUI2* core, DWORD no_permission,
                          DWORD sheet_kind) {
  POEMUIPSPARAM param = ParamOf(info);
  if (param == nullptr) return nullptr;
  SheetUserData* data = MakeSheetUserData(param);
  if (data == nullptr) return nullptr;
  // Stored at once, so that a failure further down needs no clean-up here: the DESTROY branch
  // finds the record in pOEMUserData and frees it.
  param->pOEMUserData = data;
  pg::PageContext& context = data->context;
  context.resources = GetFunctionModule();
  if (context.resources == nullptr) return nullptr;
  context.callback = info->pfnComPropSheet;
  context.callback_handle = info->hComPropSheet;
  context.core = core;
  context.core_object = param->poemuiobj;
  context.printer = param->hPrinter;
  context.may_change = (param->dwFlags & no_permission) == 0;
  context.mode_flags = param->dwFlags;
  context.sheet_kind = sheet_kind;
  WCHAR help[MAX_PATH] = {};
  if (GetCompanionPath(help, MAX_PATH, u".chm")) context.help_file = help;
  return data;
}

// The device sheet: the Configuration page when the printer has one.
BOOL InitDeviceSheet(PPROPSHEETUI_INFO info, IPrintCoreUI2* core) {
  SheetUserData* data = StartSheet(info, core, DPS_NOPERMISSION, 2);
  if (data == nullptr) return FALSE;
  POEMUIPSPARAM param = ParamOf(info);
  pg::PageContext& context = data->context;
  const int page_template = pg::ConfigurationPageTemplate(param->hPrinter);
  // No template is no failure: the sheet opens without the plug-in's page, and DESTROY still has a
  // record to free.
  if (page_template == 0) return TRUE;
  PROPSHEETPAGEW page = pg::MakeConfigurationPage(&context, page_template);
  data->result_handles[0] = reinterpret_cast<HANDLE>(info->pfnComPropSheet(
      info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0));
  context.result_handle = data->result_handles[0];
  return data->result_handles[0] != nullptr;
}

constexpr DWORD kDocumentNoPermission = 0x20;
constexpr UINT kIdsProofOneCopy = 23115;
constexpr UINT kIdsProofNotCollated = 23116;

// An option that cannot be read matches nothing, so a test for "False" is not the opposite of a
// test for "True".
bool OptionIs(FeatureModel* model, LPCSTR feature, LPCSTR option) {
  char current[64] = {};
  return model->GetOption(feature, current, sizeof current) && std::strcmp(current, option) == 0;
}

// Proof printing needs collated copies, and collation needs the storage
// device or enough memory: the sheet opens with settings that can print.
void CheckCopiesAndJobType(FeatureModel* model) {
  if (OptionIs(model, "Collate", "True")) model->SetExtensionState("#Copies", EXTENSION_CHECK);
  if (OptionIs(model, "$JobType", "Proof")) {
    // One copy is the first reason to refuse proof printing, missing collation the second. With
    // Collate False and 1 copy the message is 23115; with 3 copies it is 23116; with 3 copies and
    // Collate True nothing is shown and the job type stays. A copy count or Collate value that
    // cannot be read gives no reason of its own.
    const UINT pending = OptionIs(model, "Collate", "False") ? kIdsProofNotCollated : 0;
    LONG copies = 0;
    UINT shown = 0;
    if (model->GetSelection("#Copies", &copies) && copies <= 1) {
      shown = kIdsProofOneCopy;
    } else if (pending != 0) {
      shown = pending;
    }
    if (shown != 0) {
      pg::ShowMessage(GetFunctionModule(), GetActiveWindow(), MAKEINTRESOURCEW(shown), MB_ICONWARNING);
      model->SetOption("$JobType", "Normal");
    }
  }
  // The extension of #Copies follows Collate: it is checked above when Collate is True, and here
  // it is disabled and unchecked while Collate is set to False, so that the two agree.
  if (model->CanCollate()) return;
  model->SetExtensionState("#Copies", EXTENSION_DISABLE);
  model->SetOption("Collate", "False");
  model->SetExtensionState("#Copies", EXTENSION_UNCHECK);
}

// The plug-in's tree page of features on the common UI's standard page.
void AddTreePage(PPROPSHEETUI_INFO info, POEMUIPSPARAM param, SheetUserData* data) {
  FeatureModel* model = data->model;
  OPTITEM* items = model != nullptr ? model->BuildItems(param->pPublicDM) : nullptr;
  // Without items there is nothing to show: the sheet goes on without the tree page, and
  // InitDocumentSheet can still add its three pages.
  if (items == nullptr) return;
  HMODULE module = data->context.resources;
  WCHAR text[256] = {};
  // The texts go into the record's strings, not this local buffer, since COMPROPSHEETUI and
  // DLGPAGE hold bare pointers to them. Assigning a string after its data() was taken could move
  // it, so the texts are settled before the structures are filled.
  if (LoadStringW(module, 21406, text, 256) > 0) data->caller_name = text;
  if (LoadStringW(module, 24100, text, 256) > 0) data->tab_name = text;
  if (LoadStringW(module, 21405, text, 256) > 0) {
    LPCWSTR nickname = model->GetNickName();
    data->item_name = pg::FormatText(text, {nickname != nullptr ? nickname : u""});
  }
  data->tree_page.cbSize = sizeof(DLGPAGE);
  data->tree_page.pTabName = data->tab_name.data();
  data->tree_page.DlgTemplateID = DP_STD_TREEVIEWPAGE;
  COMPROPSHEETUI& tree = data->tree;
  tree.cbSize = sizeof(COMPROPSHEETUI);
  tree.Flags = CPSUIF_ABOUT_CALLBACK | (data->context.may_change ? CPSUIF_UPDATE_PERMISSION : 0);
  tree.hInstCaller = module;
  tree.pCallerName = data->caller_name.data();
  tree.UserData = reinterpret_cast<ULONG_PTR>(param);
  tree.pHelpFile = data->context.help_file.empty() ? nullptr : data->context.help_file.data();
  tree.pfnCallBack = ItemCallback;
  tree.pOptItem = items;
  tree.cOptItem = model->GetCount();
  tree.pDlgPage = &data->tree_page;
  tree.cDlgPage = 1;
  tree.IconID = 64082;
  tree.pOptItemName = data->item_name.data();
  // Runs once the items exist and before the page is handed over, so that the tree starts out with
  // the corrected settings.
  CheckCopiesAndJobType(model);
  data->result_handles[0] = reinterpret_cast<HANDLE>(
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&tree), 0));
}

// The document sheet: the tree page and the three pages over the model.
BOOL InitDocumentSheet(PPROPSHEETUI_INFO info, IPrintCoreUI2* proxy) {
  SheetUserData* data = StartSheet(info, proxy, kDocumentNoPermission, 1);
  if (data == nullptr) return FALSE;
  POEMUIPSPARAM param = ParamOf(info);
  pg::PageContext& context = data->context;
  pg::QueryPrinterType(param->hPrinter, &context.printer_type);
  data->model = new (std::nothrow) FeatureModel(proxy, param->poemuiobj, param->hPrinter);
  if (data->model != nullptr) {
    // Added before the document pages, which puts the tree's tab first in the sheet.
    AddTreePage(info, param, data);
    data->source = new (std::nothrow) ModelFeatureSource(data->model);
    context.model = data->source;
  }
  // Set only when both the model and its source were made; otherwise the sheet still opens,
  // without the three pages, and INIT reports success.
  if (context.model != nullptr) pg::AddDocumentPages(&context, &data->pages);
  return TRUE;
}

}  // namespace

BOOL PluginDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam, IPrintCoreUI2* proxy) {
  if (info == nullptr || proxy == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    const BOOL made = InitDocumentSheet(info, proxy);
    info->Result = made ? 1 : 0;
    return made;
  }
  // DESTROY and SET_RESULT are alike for both sheets, because both keep the same kind of record in
  // pOEMUserData.
  return PluginDevicePropertySheets(info, lparam, proxy);
}

BOOL PluginDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lparam, IPrintCoreUI2* core) {
  if (info == nullptr || core == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      const BOOL made = InitDeviceSheet(info, core);
      info->Result = made ? 1 : 0;
      return made;
    }
    case PROPSHEETUI_REASON_DESTROY: {
      POEMUIPSPARAM param = ParamOf(info);
      auto* data = param != nullptr ? static_cast<SheetUserData*>(param->pOEMUserData) : nullptr;
      // A sheet whose record was not made, or is already freed, answers FALSE; clearing
      // pOEMUserData below is what brings a second DESTROY here.
      if (data == nullptr) {
        info->Result = 0;
        return FALSE;
      }
      FreeSheetUserData(data);
      param->pOEMUserData = nullptr;
      info->Result = 1;
      return TRUE;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lparam);
      // The result the common UI hands back is both stored and returned, so a Result of 0 returns
      // FALSE just as a missing lparam does.
      info->Result = result != nullptr ? static_cast<ULONG_PTR>(result->Result) : 0;
      return static_cast<BOOL>(info->Result);
    }
    default:
      info->Result = 0;
      return FALSE;
  }
}
