// The plug-in's part of the core driver's trees of items: the core asks
// twice per sheet (how many items and which callback, then the filling).
// The plug-in keeps the core's items for its own pages, hides the core's
// installed-option items in the device tree (they are read from the
// printer), offers the model's user size in the document tree when the
// printer-function module names a feature for it, and stores the tray code
// at apply.
#include "devmode.h"
#include "pdvalue.h"
#include "pg_commonui.h"
#include "ps_core.h"
#include "uiplugin.h"

#include "pages/pg_config.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kFunctionUserSizeFeature = 600;
constexpr DWORD kFunctionUserSizeAllowed = 601;
constexpr DWORD kFunctionTrayCode = 4;
constexpr DWORD kFunctionTrayCodeWithMedia = 7;
constexpr ULONG_PTR kInstalledOptionsName = 64798;
constexpr DWORD kFlagUserSizeOffered = 0x1;
constexpr size_t kSavedItems = 256;
constexpr DWORD kOptionSize = 65;
constexpr int kConfigurationControl = 10112;

struct CommonUIUserData {
  IPrintCoreUI2* core;
  LONG saved[kSavedItems];
  DWORD flags;
};

// The core's items of the latest filling call, for the plug-in's pages.
POPTITEM g_drv_items = nullptr;
DWORD g_drv_count = 0;

CommonUIUserData* DataOf(POEMCUIPPARAM param) {
  return param != nullptr ? static_cast<CommonUIUserData*>(param->pOEMUserData) : nullptr;
}

OemPrivateDevmode* PartOf(POEMCUIPPARAM param) {
  return static_cast<OemPrivateDevmode*>(param->pOEMDM);
}

// The feature the printer-function module names for the user size; false
// when it does not answer or answers an empty keyword.
bool UserSizeFeature(POEMCUIPPARAM param, char (&keyword)[kOptionSize]) {
  std::memset(keyword, 0, sizeof keyword);
  const WORD type = param->pOEMDM != nullptr ? GetPrinterType(PartOf(param)) : 0;
  if (!CallPrinterFunction(kFunctionUserSizeFeature, type, nullptr, keyword)) return false;
  keyword[kOptionSize - 1] = '\0';
  return keyword[0] != '\0';
}

bool CoreOption(CommonUIUserData* data, POEMCUIPPARAM param, LPCSTR feature,
                char (&option)[kOptionSize]) {
  std::memset(option, 0, sizeof option);
  DWORD needed = 0, count = 0;
  const HRESULT hr = data->core->DrvGetDriverSetting(param->poemuiobj, feature, option,
                                                     kOptionSize, &needed, &count);
  option[kOptionSize - 1] = '\0';
  return SUCCEEDED(hr);
}

DWORD CountUserSizeItem(CommonUIUserData* data, POEMCUIPPARAM param) {
  char feature[kOptionSize];
  char option[kOptionSize];
  if (!UserSizeFeature(param, feature) || !CoreOption(data, param, feature, option)) return 0;
  data->flags |= kFlagUserSizeOffered;
  return 1;
}

// The user-size item itself is not made: no printer-function module of
// this system names a feature for it, so the tree never offers it, and a
// module that does gets a refused filling rather than a half-made item.
BOOL FillItems(const CommonUIUserData* data) {
  return (data->flags & kFlagUserSizeOffered) == 0 ? TRUE : FALSE;
}

bool SameName(LPCWSTR a, LPCWSTR b) {
  const auto ia = reinterpret_cast<ULONG_PTR>(a), ib = reinterpret_cast<ULONG_PTR>(b);
  if (ia < 0x10000 || ib < 0x10000) return ia == ib;
  return std::u16string_view(a) == std::u16string_view(b);
}

}  // namespace

void GetCoreTreeItems(POPTITEM* items, DWORD* count) {
  if (items != nullptr) *items = g_drv_items;
  if (count != nullptr) *count = g_drv_count;
}

LPCSTR CoreItemKeyword(const OPTITEM& item) {
  if (item.UserData == 0) return nullptr;
  LPCSTR keyword = nullptr;
  std::memcpy(&keyword, reinterpret_cast<const BYTE*>(item.UserData) + 16, sizeof keyword);
  return keyword;
}

void HideSubtree(POPTITEM items, DWORD count, LPCWSTR name) {
  if (items == nullptr) return;
  for (DWORD i = 0; i < count; ++i) {
    if (!SameName(items[i].pName, name)) continue;
    const BYTE level = items[i].Level;
    items[i].Flags |= OPTIF_HIDE;
    for (DWORD k = i + 1; k < count && items[k].Level > level; ++k) items[k].Flags |= OPTIF_HIDE;
    return;
  }
}

bool KeywordListed(const BYTE* list, size_t size, LPCSTR keyword) {
  if (list == nullptr || keyword == nullptr || keyword[0] == '\0') return false;
  const size_t wanted = std::strlen(keyword);
  // Entries are keyword, NUL, value, NUL, line feed; a NUL ends the list.
  size_t at = 0;
  while (at < size && list[at] != 0) {
    const auto* key_end = static_cast<const BYTE*>(std::memchr(list + at, 0, size - at));
    if (key_end == nullptr) return false;
    const size_t length = static_cast<size_t>(key_end - (list + at));
    if (length == wanted && std::memcmp(list + at, keyword, wanted) == 0) return true;
    const size_t value = at + length + 1;
    if (value >= size) return false;
    const auto* value_end = static_cast<const BYTE*>(std::memchr(list + value, 0, size - value));
    if (value_end == nullptr) return false;
    at = static_cast<size_t>(value_end - list) + 1;
    if (at < size && list[at] == '\n') ++at;
  }
  return false;
}

namespace {

// Whether the printer's "FeatureKeyword" list names the keyword.
bool InstalledFeature(HANDLE printer, LPCSTR keyword) {
  DWORD type = 0, size = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeywordSize"), &type,
                      reinterpret_cast<BYTE*>(&size), sizeof size, &needed) != ERROR_SUCCESS ||
      size == 0 || size > 0x100000)
    return false;
  std::vector<BYTE> list(size);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeyword"), &type, list.data(), size,
                      &needed) != ERROR_SUCCESS)
    return false;
  list.resize(std::min<size_t>(needed, size));
  return KeywordListed(list.data(), list.size(), keyword);
}

// The sheet's Configuration page (the one with the control 10112) among
// the sheet's child windows.
BOOL CALLBACK FindConfigurationPage(HWND child, LPARAM found) {
  if (GetDlgItem(child, kConfigurationControl) != nullptr) {
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
  }
  return TRUE;
}

void ComputeTrayCode(CommonUIUserData* data, POEMCUIPPARAM param) {
  WORD filestead = 0;
  if (param->pOEMDM == nullptr || !GetSupportFilestead(param->hPrinter, &filestead) ||
      filestead != 1)
    return;
  char slot[kOptionSize];
  char media[kOptionSize];
  if (!CoreOption(data, param, "InputSlot", slot)) return;
  const WORD type = GetPrinterType(PartOf(param));
  WORD code = 0;
  bool answered = false;
  if (CoreOption(data, param, "MediaType", media)) {
    const char* both[2] = {slot, media};
    answered = CallPrinterFunction(kFunctionTrayCodeWithMedia, type, both, &code) != FALSE;
  }
  if (!answered) answered = CallPrinterFunction(kFunctionTrayCode, type, slot, &code) != FALSE;
  if (answered) SetPrivateTrayCode(PartOf(param), code);
}

// Enables the user-size item when the module allows the feature's option.
void UpdateUserSizeItem(CommonUIUserData* data, POEMCUIPPARAM param, POPTITEM items,
                        DWORD count) {
  POPTITEM user = nullptr;
  for (DWORD i = 0; i < param->cOEMOptItems && param->pOEMOptItems != nullptr; ++i)
    if (param->pOEMOptItems[i].DMPubID == DMPUB_USER && param->pOEMOptItems[i].UserItemID == 1)
      user = &param->pOEMOptItems[i];
  char feature[kOptionSize];
  if (user == nullptr || !UserSizeFeature(param, feature)) return;
  bool concerned = false;
  for (DWORD i = 0; i < count && items != nullptr; ++i) {
    LPCSTR keyword = CoreItemKeyword(items[i]);
    if (keyword != nullptr && std::strcmp(keyword, feature) == 0) concerned = true;
  }
  if (!concerned) return;
  char option[kOptionSize];
  DWORD allowed = 0;
  const bool answered =
      CoreOption(data, param, feature, option) &&
      CallPrinterFunction(kFunctionUserSizeAllowed, GetPrinterType(PartOf(param)), option, &allowed);
  if (answered && allowed != 0) {
    user->Flags &= ~OPTIF_DISABLED;
  } else {
    user->Flags |= OPTIF_DISABLED;
  }
  user->Flags |= OPTIF_CHANGED;
}

LONG APIENTRY DocumentTreeCallback(PCPSUICBPARAM cb, POEMCUIPPARAM param) {
  CommonUIUserData* data = DataOf(param);
  if (data == nullptr || cb == nullptr) return CPSUICB_ACTION_NONE;
  const DWORD saved = std::min<DWORD>(param->cDrvOptItems, kSavedItems);
  switch (cb->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
      if (cb->pCurItem != nullptr) UpdateUserSizeItem(data, param, cb->pCurItem, 1);
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_APPLYNOW:
      ComputeTrayCode(data, param);
      return CPSUICB_ACTION_ITEMS_APPLIED;
    case CPSUICB_REASON_ITEMS_REVERTED:
      for (DWORD i = 0; i < saved; ++i)
        if ((param->pDrvOptItems[i].Flags & OPTIF_HIDE) != 0)
          param->pDrvOptItems[i].Sel = data->saved[i];
      UpdateUserSizeItem(data, param, param->pDrvOptItems, param->cDrvOptItems);
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_SETACTIVE:
      for (DWORD i = 0; i < saved; ++i) data->saved[i] = param->pDrvOptItems[i].Sel;
      return CPSUICB_ACTION_NONE;
    default:
      return CPSUICB_ACTION_NONE;
  }
}

LONG APIENTRY DeviceTreeCallback(PCPSUICBPARAM cb, POEMCUIPPARAM param) {
  if (DataOf(param) == nullptr || cb == nullptr) return CPSUICB_ACTION_NONE;
  switch (cb->Reason) {
    case CPSUICB_REASON_SEL_CHANGED: {
      LPCSTR keyword = cb->pCurItem != nullptr ? CoreItemKeyword(*cb->pCurItem) : nullptr;
      if (keyword != nullptr && InstalledFeature(param->hPrinter, keyword) && cb->hDlg != nullptr) {
        HWND sheet = GetParent(cb->hDlg);
        HWND page = nullptr;
        EnumChildWindows(sheet != nullptr ? sheet : cb->hDlg, FindConfigurationPage,
                         reinterpret_cast<LPARAM>(&page));
        if (page != nullptr) pg::ClearConfigurationAddress(page);
      }
      return CPSUICB_ACTION_OPTIF_CHANGED;
    }
    case CPSUICB_REASON_SETACTIVE:
      return CPSUICB_ACTION_OPTIF_CHANGED;
    default:
      return CPSUICB_ACTION_NONE;
  }
}

}  // namespace

BOOL PluginCommonUIProp(DWORD mode, POEMCUIPPARAM param, IPrintCoreUI2* core) {
  if ((mode != OEMCUIP_DOCPROP && mode != OEMCUIP_PRNPROP) || param == nullptr || core == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (param->pOEMOptItems == nullptr) {
    HANDLE heap = param->hOEMHeap;
    void* block = heap != nullptr ? HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(CommonUIUserData))
                                  : nullptr;
    if (block == nullptr) return FALSE;
    auto* data = static_cast<CommonUIUserData*>(block);
    data->core = core;
    param->pOEMUserData = data;
    param->cOEMOptItems = 0;
    if (mode == OEMCUIP_DOCPROP) {
      param->OEMCUIPCallback = DocumentTreeCallback;
      param->cOEMOptItems = CountUserSizeItem(data, param);
    } else {
      param->OEMCUIPCallback = DeviceTreeCallback;
    }
    return TRUE;
  }
  g_drv_items = param->pDrvOptItems;
  g_drv_count = param->cDrvOptItems;
  CommonUIUserData* data = DataOf(param);
  if (data == nullptr) return FALSE;
  if (mode == OEMCUIP_DOCPROP) return FillItems(data);
  HideSubtree(param->pDrvOptItems, param->cDrvOptItems, MAKEINTRESOURCEW(kInstalledOptionsName));
  return TRUE;
}
