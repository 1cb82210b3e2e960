// Tooltip windows and their tools.
#include "ui_tooltip.h"

#include "utl.h"

namespace {

// Creates tooltip windows and registers, retexts or moves their tools by sending each request as a
// filled tool record. The control finds a tool by its window and id together, so later calls must
// pass the same dialog and toolId that ui_TooltipAdd was given.
TTTOOLINFOW Tool(HWND dialog, UINT_PTR toolId, UINT flags, LPCWSTR text) {
  TTTOOLINFOW info{};
  info.cbSize = UI_TIP_INFO_SIZE;
  info.uFlags = flags;
  info.hwnd = dialog;
  info.uId = toolId;
  info.hinst = utl_GetResourceModule();
  info.lpszText = const_cast<LPWSTR>(text);
  return info;
}

}  // namespace

HWND ui_CreateTooltipWindow(HWND dialog, INT maxWidth) {
  HWND tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                 utl_GetResourceModule(), nullptr);
  // Setting a maximum width also lets the control break long text into lines; 0 leaves it on one
  // line.
  if (tooltip != nullptr && maxWidth != 0)
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, maxWidth);
  return tooltip;
}

INT ui_TooltipAdd(HWND dialog, HWND tooltip, UINT_PTR toolId, UINT flags, LPCWSTR text) {
  if (text == nullptr || tooltip == nullptr) return 0;
  TTTOOLINFOW info = Tool(dialog, toolId, flags, text);
  // The control's answer is not looked at, so 1 means the request was sent.
  SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  return 1;
}

INT ui_TooltipSetText(HWND dialog, HWND tooltip, UINT_PTR toolId, UINT flags, LPCWSTR text) {
  if (text == nullptr || tooltip == nullptr) return 0;
  TTTOOLINFOW info = Tool(dialog, toolId, flags, text);
  SendMessageW(tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  return 1;
}

INT ui_TooltipSetRect(HWND dialog, HWND tooltip, UINT_PTR toolId, UINT flags, const RECT* rectangle) {
  TTTOOLINFOW info = Tool(dialog, toolId, flags, nullptr);
  // A null rectangle sends the zeroed one from Tool.
  if (rectangle != nullptr) info.rect = *rectangle;
  SendMessageW(tooltip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
  return 1;
}
