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
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Answers the core driver's two calls per sheet and then reacts to its callbacks. The first call,
// known by its null item array, allocates the per-sheet data, picks the callback and reports how
// many items are wanted; the second fills the user-size item or hides the installed options.
// Choices live in the private devmode fields: the item is built from them, and the document
// callback writes them back at apply. The core's item array is also published through two globals
// for other pages, and the flag set while counting tells the filling call what was promised.
constexpr DWORD kFunctionUserSizeFeature = 600;
constexpr DWORD kFunctionUserSizeAllowed = 601;
constexpr DWORD kFunctionTrayCode = 4;
constexpr DWORD kFunctionTrayCodeWithMedia = 7;
constexpr ULONG_PTR kInstalledOptionsName = 64798;
constexpr DWORD kFlagUserSizeOffered = 0x1;
// Selections of core items beyond the first 256 are neither saved nor put back.
constexpr size_t kSavedItems = 256;
constexpr DWORD kOptionSize = 65;
constexpr int kConfigurationControl = 10112;
constexpr UINT kIdsUserSizeName = 24002;
constexpr DWORD kUserSizeIcon = 64072;
constexpr DWORD kUserSizeHelp = 1019;
// CoreItemKeyword reads a pointer at byte 16, and with 8-byte pointers that read ends exactly at
// byte 24. A smaller block would be read past its end.
constexpr size_t kUserDataSize = 24;
constexpr ULONG_PTR kCoreResetItemName = 418;
constexpr ULONG_PTR kCoreResetTitle = 417;
constexpr WORD kExtPushSize = 64;
constexpr ULONG_PTR kCustomSizeSetting = 6;  // the core's predefined custom page size

// One per sheet, zeroed on the sheet's own heap by the first call and reached afterwards through
// pOEMUserData. The saved array holds the Sel of each core item under the item's index, and core
// is only borrowed.
struct CommonUIUserData {
  IPrintCoreUI2* core;
  LONG saved[kSavedItems];
  DWORD flags;
};

// The core's items of the latest filling call, for the plug-in's pages.
POPTITEM g_drv_items = nullptr;
// Written together with g_drv_items on every filling call in either mode, so the sheet filled last
// wins.
DWORD g_drv_count = 0;

CommonUIUserData* DataOf(POEMCUIPPARAM param) {
  return param != nullptr ? static_cast<CommonUIUserData*>(param->pOEMUserData) : nullptr;
}

// A plain cast: a missing private part comes back as null, so code that needs one has to test
// pOEMDM itself.
OemPrivateDevmode* PartOf(POEMCUIPPARAM param) {
  return static_cast<OemPrivateDevmode*>(param->pOEMDM);
}

// The feature the printer-function module names for the user size; false
// when it does not answer or answers an empty keyword.
bool UserSizeFeature(POEMCUIPPARAM param, char (&keyword)[kOptionSize]) {
  // Cleared beforehand and terminated afterwards, so the keyword is a valid string whatever the
  // module writes into its 65 bytes. Without a private part the module is asked with printer type
  // 0.
  std::memset(keyword, 0, sizeof keyword);
  const WORD type = param->pOEMDM != nullptr ? GetPrinterType(PartOf(param)) : 0;
  if (!CallPrinterFunction(kFunctionUserSizeFeature, type, nullptr, keyword)) return false;
  keyword[kOptionSize - 1] = '\0';
  return keyword[0] != '\0';
}

// Fetches the option currently chosen for a feature. The buffer ends up terminated in either case,
// but its content counts only when true is returned.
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
  // Carries the decision over to the filling call: FillItems looks for an empty slot only when
  // this flag is set, so the flag and the returned count of 1 belong together.
  data->flags |= kFlagUserSizeOffered;
  return 1;
}

// The user-size item among the plug-in's items, or null.
POPTITEM UserSizeItem(POEMCUIPPARAM param) {
  // DMPUB_USER with UserItemID 1 is the pair FillUserSizeItem writes into its slot; changing one
  // side alone would make the item impossible to find. A null array ends the loop at once.
  for (DWORD i = 0; param->pOEMOptItems != nullptr && i < param->cOEMOptItems; ++i)
    if (param->pOEMOptItems[i].DMPubID == DMPUB_USER && param->pOEMOptItems[i].UserItemID == 1)
      return &param->pOEMOptItems[i];
  return nullptr;
}

// The core's item of the job's form.
POPTITEM CoreFormItem(POEMCUIPPARAM param) {
  for (DWORD i = 0; param->pDrvOptItems != nullptr && i < param->cDrvOptItems; ++i)
    if (param->pDrvOptItems[i].DMPubID == DMPUB_FORMNAME && param->pDrvOptItems[i].UserItemID == 0)
      return &param->pDrvOptItems[i];
  return nullptr;
}

// A form the system does not know, or one a user defined.
bool UserDefinedForm(HANDLE printer, LPCWSTR name) {
  DWORD needed = 0;
  // A size probe. When no usable size comes back the system does not know the form, and that
  // counts as user defined, as does a failing second call.
  GetFormW(printer, const_cast<LPWSTR>(name), 1, nullptr, 0, &needed);
  if (needed < sizeof(FORM_INFO_1W)) return true;
  std::vector<BYTE> form(needed);
  if (!GetFormW(printer, const_cast<LPWSTR>(name), 1, form.data(), needed, &needed)) return true;
  return reinterpret_cast<const FORM_INFO_1W*>(form.data())->Flags == FORM_USER;
}

// A missing private part or an unreadable field counts as off.
bool ReadUserSizeOn(POEMCUIPPARAM param) {
  int type = 0;
  DWORD on = 0;
  return param->pOEMDM != nullptr &&
         GetDevmodeField(PartOf(param), "$IntUserSize", &type, &on, sizeof on) && on != 0;
}

// The parameter the private part's user-size name names; else the core's
// custom size entry; else the first.
LONG SelectUserSizeParameter(POEMCUIPPARAM param, const OPTTYPE& type) {
  WCHAR name[128] = {};
  int kind = 0;
  if (param->pOEMDM == nullptr ||
      !GetDevmodeField(PartOf(param), "$IntUserSizeName", &kind, name, sizeof name))
    return 0;
  // The result is an index into the plug-in's own shorter list, not into the core's. With
  // parameters A, B and C and a stored name of B it is 1.
  for (WORD i = 0; i < type.Count; ++i)
    if (type.pOptParam[i].pData != nullptr && lstrcmpW(type.pOptParam[i].pData, name) == 0) return i;
  // A non-zero lParam is the mark FillUserSizeItem puts on the core's custom size entry.
  for (WORD i = 0; i < type.Count; ++i)
    if (type.pOptParam[i].lParam != 0) return i;
  return 0;
}

// Static because the item's pName keeps pointing here after FillUserSizeItem has returned.
WCHAR g_user_size_name[1023] = {};

}  // namespace

// Builds the item from the core's list of forms, keeping only the user-defined ones. Everything
// that can fail comes before the slot is cleared, so on FALSE the slot is still as the core left
// it.
BOOL FillUserSizeItem(POEMCUIPPARAM param, HMODULE resources, POPTITEM slot) {
  if (param == nullptr || slot == nullptr || param->hOEMHeap == nullptr) return FALSE;
  const POPTITEM form = CoreFormItem(param);
  if (form == nullptr || form->pOptType == nullptr || form->pOptType->Count == 0 ||
      form->pOptType->pOptParam == nullptr)
    return FALSE;
  const OPTTYPE& forms = *form->pOptType;
  std::vector<WORD> chosen;
  for (WORD i = 0; i < forms.Count; ++i) {
    LPCWSTR name = forms.pOptParam[i].pData;
    // pData may be a resource number instead of a string, and such a value must not reach GetFormW
    // as a pointer. If only entries 1 and 4 of the core's list pass, chosen is {1, 4} and the new
    // list has two parameters.
    if (name != nullptr && !IS_INTRESOURCE(name) && UserDefinedForm(param->hPrinter, name))
      chosen.push_back(i);
  }
  if (chosen.empty()) return FALSE;
  if (LoadStringW(resources, kIdsUserSizeName, g_user_size_name,
                  static_cast<int>(std::size(g_user_size_name))) <= 0)
    return FALSE;
  HANDLE heap = param->hOEMHeap;
  // Taken from the sheet's heap because the item goes on pointing to these blocks after the
  // return; nothing here frees them.
  auto* params =
      static_cast<OPTPARAM*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, chosen.size() * sizeof(OPTPARAM)));
  auto* type = static_cast<OPTTYPE*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(OPTTYPE)));
  // Read as a core item's record too (a keyword pointer at byte 16): null.
  void* user_data = HeapAlloc(heap, HEAP_ZERO_MEMORY, kUserDataSize);
  if (params == nullptr || type == nullptr || user_data == nullptr) return FALSE;
  for (size_t k = 0; k < chosen.size(); ++k) {
    const OPTPARAM& core = forms.pOptParam[chosen[k]];
    params[k].cbSize = sizeof(OPTPARAM);
    // Shares the core's string without copying it, so the core's form item has to outlive this
    // one.
    params[k].pData = core.pData;
    params[k].IconID = kUserSizeIcon;
    // SelectUserSizeParameter and CommitUserSize both read this mark, the latter to decide where
    // the size comes from.
    params[k].lParam = core.IconID == 0 ? 1 : 0;  // the core's custom page size entry
  }
  type->cbSize = sizeof(OPTTYPE);
  type->Type = TVOT_LISTBOX;
  type->Count = static_cast<WORD>(chosen.size());
  type->Style = OTS_LBCB_SORT;
  type->pOptParam = params;
  std::memset(slot, 0, sizeof *slot);
  slot->cbSize = sizeof(OPTITEM);
  slot->Level = 2;
  slot->DlgPageIdx = 0;
  // The disabled flag doubles as the stored on/off state: CommitUserSize reads it back as
  // $IntUserSize.
  slot->Flags = OPTIF_CALLBACK | OPTIF_CHANGED | (ReadUserSizeOn(param) ? 0 : OPTIF_DISABLED);
  slot->UserData = reinterpret_cast<ULONG_PTR>(user_data);
  slot->pName = g_user_size_name;
  slot->pOptType = type;
  // Needs the finished type, since the search runs over its Count and parameters.
  slot->Sel = SelectUserSizeParameter(param, *type);
  slot->HelpIndex = kUserSizeHelp;
  slot->DMPubID = DMPUB_USER;
  slot->UserItemID = 1;
  return TRUE;
}

namespace {

// The first of the plug-in's items the core left empty takes the user-size
// item when the module offers one.
BOOL FillItems(POEMCUIPPARAM param, const CommonUIUserData* data) {
  // Nothing was promised in the counting call, so having nothing to fill is a success.
  if ((data->flags & kFlagUserSizeOffered) == 0) return TRUE;
  POPTITEM slot = nullptr;
  // A cbSize of 0 marks an item nobody has filled yet; the search stops at the first one.
  for (DWORD i = 0; i < param->cOEMOptItems && slot == nullptr; ++i)
    if (param->pOEMOptItems[i].cbSize == 0) slot = &param->pOEMOptItems[i];
  HMODULE resources = GetFunctionModule();
  if (slot == nullptr || resources == nullptr) return FALSE;
  return FillUserSizeItem(param, resources, slot);
}

// Points from thousandths of a millimetre, rounded.
DWORD ToPoints(DWORD micrometres) {
  // An inch is 25400 micrometres or 72 points, and 12700 is half the divisor. A width of 210000
  // gives (15120000 + 12700) / 25400 = 595. The product is formed in 64 bits because a DWORD would
  // overflow above about 59.6 million micrometres.
  return static_cast<DWORD>((static_cast<uint64_t>(micrometres) * 72 + 12700) / 25400);
}

// The item's choice into the private part: on or off, the form's name and
// its size in points. A step that fails leaves the rest as it was.
void CommitUserSize(CommonUIUserData* data, POEMCUIPPARAM param) {
  const POPTITEM item = UserSizeItem(param);
  if (item == nullptr || param->pOEMDM == nullptr || item->pOptType == nullptr) return;
  OemPrivateDevmode* part = PartOf(param);
  // On or off is taken from the item's disabled flag, which UpdateUserSizeItem maintains. The name
  // and size below are stored in both cases.
  const DWORD on = (item->Flags & OPTIF_DISABLED) == 0 ? 1 : 0;
  if (!SetDevmodeField(part, "$IntUserSize", DMTYPE_BIT, &on)) return;
  const OPTTYPE& type = *item->pOptType;
  // Sel comes back from the user interface, so it is checked against the list before it is used as
  // an index.
  if (item->Sel < 0 || item->Sel >= type.Count || type.pOptParam[item->Sel].pData == nullptr) return;
  const OPTPARAM& chosen = type.pOptParam[item->Sel];
  WCHAR name[32] = {};
  lstrcpynW(name, chosen.pData, static_cast<int>(std::size(name)));
  if (!SetDevmodeField(part, "$IntUserSizeName", DMTYPE_WSTRING, name)) return;
  DWORD size[2] = {};
  if (chosen.lParam != 0) {
    BYTE custom[20] = {};
    DWORD needed = 0, count = 0;
    // The setting is addressed by a small number passed in place of a feature name, so this
    // argument must never be read as a string.
    if (FAILED(data->core->DrvGetDriverSetting(param->poemuiobj,
                                               reinterpret_cast<PCSTR>(kCustomSizeSetting), custom,
                                               sizeof custom, &needed, &count)))
      return;
    // The first two DWORDs are taken as width and height, in the same unit as a form's size, so
    // both branches can share ToPoints.
    std::memcpy(size, custom, sizeof size);
  } else {
    DWORD needed = 0;
    GetFormW(param->hPrinter, chosen.pData, 1, nullptr, 0, &needed);
    if (needed < sizeof(FORM_INFO_1W)) return;
    std::vector<BYTE> form(needed);
    if (!GetFormW(param->hPrinter, chosen.pData, 1, form.data(), needed, &needed)) return;
    // A form's size is given in thousandths of a millimetre.
    const SIZEL& s = reinterpret_cast<const FORM_INFO_1W*>(form.data())->Size;
    size[0] = static_cast<DWORD>(s.cx);
    size[1] = static_cast<DWORD>(s.cy);
  }
  const DWORD width = ToPoints(size[0]), height = ToPoints(size[1]);
  if (!SetDevmodeField(part, "$IntUserPtWidth", DMTYPE_UINT32, &width)) return;
  SetDevmodeField(part, "$IntUserPtHeight", DMTYPE_UINT32, &height);
}

// The core's item with the push button that brings back the standard
// sizes: the user size is off and forgotten.
bool IsCoreResetPush(const OPTITEM& item) {
  // Name and title are compared as resource numbers, by pointer value, without reading any string.
  // The null test on pExtPush has to stay ahead of the two checks that look inside it.
  return item.pName == MAKEINTRESOURCEW(kCoreResetItemName) &&
         (item.Flags & OPTIF_EXT_IS_EXTPUSH) != 0 && item.pExtPush != nullptr &&
         item.pExtPush->cbSize == kExtPushSize &&
         item.pExtPush->pTitle == MAKEINTRESOURCEW(kCoreResetTitle);
}

void ResetUserSize(POEMCUIPPARAM param) {
  if (param->pOEMDM == nullptr) return;
  OemPrivateDevmode* part = PartOf(param);
  const DWORD zero = 0;
  const WCHAR empty[32] = {};
  SetDevmodeField(part, "$IntUserSize", DMTYPE_BIT, &zero);
  SetDevmodeField(part, "$IntUserSizeName", DMTYPE_WSTRING, empty);
  SetDevmodeField(part, "$IntUserPtWidth", DMTYPE_UINT32, &zero);
  SetDevmodeField(part, "$IntUserPtHeight", DMTYPE_UINT32, &zero);
  if (POPTITEM item = UserSizeItem(param); item != nullptr && item->pOptType != nullptr) {
    // Comes after the fields are written, because SelectUserSizeParameter reads the stored name
    // back from the private part.
    item->Sel = SelectUserSizeParameter(param, *item->pOptType);
    item->Flags |= OPTIF_CHANGED;
  }
}

// An item's name may be a string or a resource number below 0x10000. If either side is a number
// the values themselves are compared, so a number is never followed as a pointer; two real strings
// are compared by content.
bool SameName(LPCWSTR a, LPCWSTR b) {
  const auto ia = reinterpret_cast<ULONG_PTR>(a), ib = reinterpret_cast<ULONG_PTR>(b);
  if (ia < 0x10000 || ib < 0x10000) return ia == ib;
  return std::u16string_view(a) == std::u16string_view(b);
}

}  // namespace

// Either output may be null. Until a filling call has been made the result is a null array and a
// count of 0. The array remains the core's.
void GetCoreTreeItems(POPTITEM* items, DWORD* count) {
  if (items != nullptr) *items = g_drv_items;
  if (count != nullptr) *count = g_drv_count;
}

// Expects UserData to be 0 or to point to a record with a keyword pointer at byte 16. The
// plug-in's own item has a zeroed record there and so yields null.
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
    // Children are the items that follow with a deeper level. With levels 1, 2, 3, 2, 1 and a
    // match on the first, items 0 to 3 are hidden and the walk stops at the second 1. Only the
    // first item of that name is treated.
    for (DWORD k = i + 1; k < count && items[k].Level > level; ++k) items[k].Flags |= OPTIF_HIDE;
    return;
  }
}

// Walks the list entry by entry and compares whole keywords, so "Tray" does not match "Tray2" and
// a value is never taken for a keyword. An entry cut off by the end of the list gives false.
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
    // For "Duplex", NUL, "True", NUL, line feed, the keyword has length 6, the value starts at 7
    // and its NUL is at 11. The next position is 12, and skipping the line feed gives 13.
    at = static_cast<size_t>(value_end - list) + 1;
    if (at < size && list[at] == '\n') ++at;
  }
  return false;
}

namespace {

// Whether the printer's "FeatureKeyword" list names the keyword.
bool InstalledFeature(HANDLE printer, LPCSTR keyword) {
  DWORD type = 0, size = 0, needed = 0;
  // The length is stored as a printer value of its own. A length of 0 or above 0x100000 is treated
  // as no list, which also bounds the allocation below.
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeywordSize"), &type,
                      reinterpret_cast<BYTE*>(&size), sizeof size, &needed) != ERROR_SUCCESS ||
      size == 0 || size > 0x100000)
    return false;
  std::vector<BYTE> list(size);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeyword"), &type, list.data(), size,
                      &needed) != ERROR_SUCCESS)
    return false;
  // Cuts the buffer to the bytes actually delivered; the minimum keeps a larger reported size from
  // growing it.
  list.resize(std::min<size_t>(needed, size));
  return KeywordListed(list.data(), list.size(), keyword);
}

// The sheet's Configuration page (the one with the control 10112) among
// the sheet's child windows.
BOOL CALLBACK FindConfigurationPage(HWND child, LPARAM found) {
  if (GetDlgItem(child, kConfigurationControl) != nullptr) {
    *reinterpret_cast<HWND*>(found) = child;
    // FALSE ends the enumeration at the first match. Without a match the caller's handle keeps the
    // null it was given.
    return FALSE;
  }
  return TRUE;
}

// Asks for a code by slot and media together and falls back to the slot alone when there is no
// media option or the module gives no answer. It does nothing unless the printer's filestead value
// is 1.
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
    // This function number takes an array of two strings, while the fallback passes the slot
    // string directly.
    const char* both[2] = {slot, media};
    answered = CallPrinterFunction(kFunctionTrayCodeWithMedia, type, both, &code) != FALSE;
  }
  if (!answered) answered = CallPrinterFunction(kFunctionTrayCode, type, slot, &code) != FALSE;
  // Without an answer the tray code already stored stays in place.
  if (answered) SetPrivateTrayCode(PartOf(param), code);
}

// Enables the user-size item when the module allows the feature's option.
void UpdateUserSizeItem(CommonUIUserData* data, POEMCUIPPARAM param, POPTITEM items,
                        DWORD count) {
  const POPTITEM user = UserSizeItem(param);
  char feature[kOptionSize];
  if (user == nullptr || !UserSizeFeature(param, feature)) return;
  bool concerned = false;
  for (DWORD i = 0; i < count && items != nullptr; ++i) {
    LPCSTR keyword = CoreItemKeyword(items[i]);
    // The module is asked again only if one of the given items belongs to the feature it named;
    // other changes leave the user-size item untouched.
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
  // Marks the item for redrawing whichever way the decision went.
  user->Flags |= OPTIF_CHANGED;
}

LONG APIENTRY DocumentTreeCallback(PCPSUICBPARAM cb, POEMCUIPPARAM param) {
  CommonUIUserData* data = DataOf(param);
  if (data == nullptr || cb == nullptr) return CPSUICB_ACTION_NONE;
  // Bounds both loops over the saved array: with 300 core items, only the first 256 take part.
  const DWORD saved = std::min<DWORD>(param->cDrvOptItems, kSavedItems);
  switch (cb->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
      // Only the item just changed is passed on, whereas a revert passes the core's whole array.
      if (cb->pCurItem != nullptr) UpdateUserSizeItem(data, param, cb->pCurItem, 1);
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_EXTPUSH:
      if (cb->pCurItem == nullptr || !IsCoreResetPush(*cb->pCurItem)) return CPSUICB_ACTION_NONE;
      ResetUserSize(param);
      // Tells the core to look for items flagged OPTIF_CHANGED, which ResetUserSize has set on the
      // user-size item.
      return CPSUICB_ACTION_OPTIF_CHANGED;
    case CPSUICB_REASON_APPLYNOW:
      CommitUserSize(data, param);
      ComputeTrayCode(data, param);
      return CPSUICB_ACTION_ITEMS_APPLIED;
    case CPSUICB_REASON_ITEMS_REVERTED:
      // Only hidden items get their selection back from the last snapshot. This comes before the
      // update below, which judges the user size by the core's current option.
      for (DWORD i = 0; i < saved; ++i)
        if ((param->pDrvOptItems[i].Flags & OPTIF_HIDE) != 0)
          param->pDrvOptItems[i].Sel = data->saved[i];
      UpdateUserSizeItem(data, param, param->pDrvOptItems, param->cDrvOptItems);
      return CPSUICB_ACTION_NONE;
    case CPSUICB_REASON_SETACTIVE:
      // The snapshot is taken anew each time the page becomes active, so a revert goes back to
      // that moment.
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
        // The tree and the Configuration page are separate windows in one sheet, so the search
        // starts at the dialog's parent, or at the dialog itself if it has none.
        HWND sheet = GetParent(cb->hDlg);
        HWND page = nullptr;
        EnumChildWindows(sheet != nullptr ? sheet : cb->hDlg, FindConfigurationPage,
                         reinterpret_cast<LPARAM>(&page));
        // Null when no window with that control exists in the sheet, and then there is nothing to
        // clear.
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
  // A null item array identifies the counting call. Its success sets up the data and callback that
  // the filling call and later notifications depend on.
  if (param->pOEMOptItems == nullptr) {
    HANDLE heap = param->hOEMHeap;
    // The zeroed block matters: flags must start without the offered bit, which only
    // CountUserSizeItem sets.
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
  // Published before the data check, so the core's items are available to the other pages even if
  // this call then fails.
  g_drv_items = param->pDrvOptItems;
  g_drv_count = param->cDrvOptItems;
  CommonUIUserData* data = DataOf(param);
  if (data == nullptr) return FALSE;
  if (mode == OEMCUIP_DOCPROP) return FillItems(param, data);
  // The name is a resource number, which SameName compares by value.
  HideSubtree(param->pDrvOptItems, param->cDrvOptItems, MAKEINTRESOURCEW(kInstalledOptionsName));
  return TRUE;
}
