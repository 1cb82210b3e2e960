// The device sheet of the plug-in: its Configuration page added to the
// core driver's sheet, the sheet's record kept in the core's heap for the
// sheet's life, and the results the common UI hands back.
#include "pg_config.h"
#include "ps_core.h"
#include "uiplugin.h"

#include <new>

namespace {

// What a sheet keeps between its reasons (OEMUIPSPARAM::pOEMUserData).
struct SheetUserData {
  pg::PageContext context;
  HANDLE result_handles[4] = {};
  HANDLE heap = nullptr;
};

POEMUIPSPARAM ParamOf(PPROPSHEETUI_INFO info) { return reinterpret_cast<POEMUIPSPARAM>(info->lParamInit); }

SheetUserData* MakeSheetUserData(POEMUIPSPARAM param) {
  HANDLE heap = param->hOEMHeap != nullptr ? param->hOEMHeap : GetProcessHeap();
  void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(SheetUserData));
  if (block == nullptr) return nullptr;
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

// The device sheet: the Configuration page when the printer has one.
BOOL InitDeviceSheet(PPROPSHEETUI_INFO info, IPrintCoreUI2* core) {
  POEMUIPSPARAM param = ParamOf(info);
  if (param == nullptr) return FALSE;
  SheetUserData* data = MakeSheetUserData(param);
  if (data == nullptr) return FALSE;
  param->pOEMUserData = data;
  pg::PageContext& context = data->context;
  context.resources = GetFunctionModule();
  if (context.resources == nullptr) return FALSE;
  context.callback = info->pfnComPropSheet;
  context.callback_handle = info->hComPropSheet;
  context.core = core;
  context.core_object = param->poemuiobj;
  context.printer = param->hPrinter;
  context.may_change = (param->dwFlags & DPS_NOPERMISSION) == 0;
  context.mode_flags = param->dwFlags;
  context.sheet_kind = 2;
  WCHAR help[MAX_PATH] = {};
  if (GetCompanionPath(help, MAX_PATH, u".chm")) context.help_file = help;
  const int page_template = pg::ConfigurationPageTemplate(param->hPrinter);
  if (page_template == 0) return TRUE;
  PROPSHEETPAGEW page = pg::MakeConfigurationPage(&context, page_template);
  data->result_handles[0] = reinterpret_cast<HANDLE>(info->pfnComPropSheet(
      info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0));
  context.result_handle = data->result_handles[0];
  return data->result_handles[0] != nullptr;
}

}  // namespace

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
      info->Result = result != nullptr ? static_cast<ULONG_PTR>(result->Result) : 0;
      return static_cast<BOOL>(info->Result);
    }
    default:
      info->Result = 0;
      return FALSE;
  }
}
