// The core driver's document and device sheets: a tree of the PPD's
// features (a job's features; the installed options under their group) on
// the common UI's standard page (a device tree whose items a plug-in
// hides, all of them, is not offered), with the items each user-interface plug-in
// adds through CommonUIProp placed after the core's, and then each plug-in's
// own pages. A plug-in is asked twice for items: first how many it adds and
// which callback it wants, then to fill the zeroed items. Every change of
// the tree reaches the feature model and then each plug-in's callback. A
// plug-in may hide the core's tree (it brings its own); the core still
// builds the items, which the plug-in reads. Apply stores the printer's
// installed options; the job's DEVMODE reaches the caller only when the
// sheet closes with OK after an apply.
#include "ps_ui.h"

#include <platform/control/pscore.h>
#include <platform/win32.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

namespace pscore {
namespace {

// What a core item's UserData points to: plug-ins find the item's PPD
// feature keyword through the pointer at byte 16.
struct CoreItemRecord {
  BYTE reserved[16] = {};
  const char* keyword = nullptr;
};
static_assert(offsetof(CoreItemRecord, keyword) == 16);

// A plug-in adds at most this many items to the tree.
constexpr DWORD kMostPluginItems = 256;
// The name (a string id) of the device tree's group of installed options.
constexpr ULONG_PTR kInstalledOptionsName = 64798;

struct TreeSheet;

// One plug-in's own pages: the record its sheet function is handed as
// lParamInit. The record stays first, so the core's function finds the rest.
struct PluginSheet {
  OEMUIPSPARAM param{};
  TreeSheet* sheet = nullptr;
  UiPlugin* plugin = nullptr;
  HRESULT init = S_OK;  // the plug-in's answer to INIT
  HANDLE handle = nullptr;
};
static_assert(offsetof(PluginSheet, param) == 0);

struct TreeSheet {
  ContextHolder holder;
  DWORD mode = OEMCUIP_DOCPROP;
  DWORD flags = 0;  // the sheet's permission flag: DM_NOPERMISSION or DPS_NOPERMISSION
  DOCUMENTPROPERTYHEADER* header = nullptr;  // document sheets
  PPROPSHEETUI_INFO info = nullptr;  // its Result tells the caller whether OK was pressed
  HANDLE heap = nullptr;
  std::u16string printer_name;
  std::vector<BYTE> devmode;
  std::deque<std::u16string> texts;
  std::deque<std::vector<OPTPARAM>> option_params;
  std::deque<OPTTYPE> types;
  std::deque<CoreItemRecord> records;
  std::vector<OPTITEM> items;  // the core's, then each plug-in's
  size_t core_count = 0;
  std::vector<OEMCUIPPARAM> plugin_params;  // one per plug-in, in list order
  std::deque<PluginSheet> plugin_sheets;     // the plug-ins that added pages
  bool standard_hidden = false;              // a plug-in hides the core's tree
  bool tree_left_out = false;                // a device tree whose every item is hidden
  bool applied = false;                      // a page or the tree applied its values
  std::u16string caller_name = u"PostScript";
  std::u16string tab_name = u"Advanced";
  DLGPAGE page{};
  COMPROPSHEETUI tree{};
  ~TreeSheet() {
    if (heap != nullptr) HeapDestroy(heap);
  }
};

// PPD texts are single-byte; each byte stands for the character of its code.
std::u16string Widen(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (unsigned char ch : text) out.push_back(static_cast<char16_t>(ch));
  return out;
}

LPWSTR Keep(TreeSheet& s, std::u16string text) {
  s.texts.push_back(std::move(text));
  return s.texts.back().data();
}

// One list item per PPD feature a job may choose; on the device sheet,
// the installed options below their group instead.
void AddCoreItems(TreeSheet& s) {
  UiContext& c = s.holder.c;
  const bool device = s.mode == OEMCUIP_PRNPROP;
  if (device) {
    OPTITEM group{};
    group.cbSize = sizeof(OPTITEM);
    group.Level = 1;
    group.pName = MAKEINTRESOURCEW(kInstalledOptionsName);
    s.records.emplace_back();
    group.UserData = reinterpret_cast<ULONG_PTR>(&s.records.back());
    s.items.push_back(group);
  }
  for (const PpdFeature& feature : c.ppd->features) {
    if (feature.installable != device || feature.options.empty()) continue;
    // The core's options of the feature (its own choices among them).
    const std::vector<std::string> options = c.model->Options(feature.keyword);
    std::vector<OPTPARAM> params(options.size());
    for (size_t i = 0; i < params.size(); ++i) {
      params[i].cbSize = sizeof(OPTPARAM);
      params[i].pData = Keep(s, Widen(c.model->OptionText(feature.keyword, options[i])));
    }
    s.option_params.push_back(std::move(params));
    OPTTYPE& type = s.types.emplace_back();
    type.cbSize = sizeof(OPTTYPE);
    type.Type = TVOT_LISTBOX;
    type.Count = static_cast<WORD>(s.option_params.back().size());
    type.pOptParam = s.option_params.back().data();
    CoreItemRecord& record = s.records.emplace_back();
    record.keyword = feature.keyword.c_str();
    OPTITEM item{};
    item.cbSize = sizeof(OPTITEM);
    item.Level = device ? 2 : 1;
    item.Flags = OPTIF_CALLBACK;
    item.UserData = reinterpret_cast<ULONG_PTR>(&record);
    item.pName = Keep(s, Widen(feature.text));
    const auto chosen = std::find(options.begin(), options.end(), c.model->Option(feature.keyword));
    item.Sel = chosen != options.end() ? static_cast<LONG>(chosen - options.begin()) : 0;
    item.pOptType = &type;
    item.DMPubID = feature.keyword == "PageSize" ? DMPUB_FORMNAME : DMPUB_NONE;
    s.items.push_back(item);
  }
  s.core_count = s.items.size();
}

// Where plug-in `i`'s part of the DEVMODE starts: after the public part,
// the core's, and the parts before it (each begins with its size); null
// when the parts do not add up.
BYTE* PluginPart(TreeSheet& s, size_t i) {
  size_t offset = sizeof(DEVMODEW) + sizeof(CoreDevmode);
  for (size_t k = 0;; ++k) {
    DWORD size = 0;
    if (offset + sizeof size > s.devmode.size()) return nullptr;
    std::memcpy(&size, s.devmode.data() + offset, sizeof size);
    if (size < sizeof size || size > s.devmode.size() - offset) return nullptr;
    if (k == i) return s.devmode.data() + offset;
    offset += size;
  }
}

// What plug-in `i`'s records of the sheet share (OEMCUIPPARAM for its tree
// items, OEMUIPSPARAM for its pages): the sheet's printer, the plug-in's
// module, the heap and the DEVMODE with the plug-in's part.
template <typename Record>
void FillPluginRecord(TreeSheet& s, size_t i, Record* p) {
  UiContext& c = s.holder.c;
  p->cbSize = sizeof *p;
  p->poemuiobj = &c.obj;
  p->hPrinter = c.printer;
  p->pPrinterName = s.printer_name.data();
  p->hModule = c.plugins[i].module;
  p->hOEMHeap = s.heap;
  p->dwFlags = s.flags;
  if (!s.devmode.empty()) {
    p->pPublicDM = reinterpret_cast<PDEVMODEW>(s.devmode.data());
    p->pOEMDM = PluginPart(s, i);
  }
}

std::string Kind(const TreeSheet& s) { return s.mode == OEMCUIP_DOCPROP ? "document" : "device"; }

// Asks each plug-in for its items: the count and callback first, then the
// filling of the zeroed items. False with one line for the host.
bool AddPluginItems(TreeSheet& s, std::string* error) {
  UiContext& c = s.holder.c;
  std::vector<DWORD> counts;
  s.plugin_params.resize(c.plugins.size());
  for (size_t i = 0; i < c.plugins.size(); ++i) {
    OEMCUIPPARAM& p = s.plugin_params[i];
    FillPluginRecord(s, i, &p);
    p.cDrvOptItems = static_cast<DWORD>(s.core_count);
    p.pDrvOptItems = s.items.data();
    const HRESULT hr = c.plugins[i].object->CommonUIProp(s.mode, &p);
    if (hr == E_NOTIMPL) {
      p.cOEMOptItems = 0;
      p.OEMCUIPCallback = nullptr;
    } else if (FAILED(hr) || p.cOEMOptItems > kMostPluginItems) {
      *error = "the plug-in " + Narrow(c.plugins[i].path) + " refuses the " + Kind(s) + " tree";
      return false;
    }
    counts.push_back(hr == E_NOTIMPL ? DWORD{~0u} : p.cOEMOptItems);
  }
  size_t total = s.core_count;
  for (DWORD n : counts) total += n == ~0u ? 0 : n;
  if (total > 0xFFFF) {
    *error = "the " + Kind(s) + " tree has too many items";
    return false;
  }
  s.items.resize(total);  // the plug-ins' items start zeroed
  size_t offset = s.core_count;
  for (size_t i = 0; i < c.plugins.size(); ++i) {
    OEMCUIPPARAM& p = s.plugin_params[i];
    p.pDrvOptItems = s.items.data();
    if (counts[i] == ~0u) continue;  // a plug-in without tree items
    p.pOEMOptItems = s.items.data() + offset;
    if (FAILED(c.plugins[i].object->CommonUIProp(s.mode, &p))) {
      *error = "the plug-in " + Narrow(c.plugins[i].path) + " cannot fill its items";
      return false;
    }
    offset += counts[i];
  }
  // An item a plug-in left unfilled is not shown.
  for (size_t i = s.core_count; i < s.items.size(); ++i)
    if (s.items[i].cbSize == 0) {
      s.items[i].cbSize = sizeof(OPTITEM);
      s.items[i].Flags |= OPTIF_HIDE;
      s.items[i].pName = Keep(s, u"");
    }
  return true;
}

// The feature and option a core item's selection stands for.
void TakeCoreSelection(TreeSheet& s, const OPTITEM& item) {
  const auto* record = reinterpret_cast<const CoreItemRecord*>(item.UserData);
  if (record == nullptr || record->keyword == nullptr) return;
  for (const PpdFeature& feature : s.holder.c.ppd->features) {
    if (feature.keyword != record->keyword) continue;
    const std::vector<std::string> options = s.holder.c.model->Options(feature.keyword);
    if (item.Sel >= 0 && static_cast<size_t>(item.Sel) < options.size())
      s.holder.c.model->Set(feature.keyword, options[static_cast<size_t>(item.Sel)]);
    return;
  }
}

// The model and the plug-ins' parts as the job's DEVMODE for the caller.
void WriteDevmode(TreeSheet& s) {
  auto* dm = reinterpret_cast<DEVMODEW*>(s.devmode.data());
  s.holder.c.model->ToDevmode(dm);
  if (s.header->pdmOut != nullptr && s.header->cbOut >= s.devmode.size())
    std::memcpy(s.header->pdmOut, s.devmode.data(), s.devmode.size());
}

// The sheet's handle may only use the printer: storing the installed
// options takes a handle that may administer it, which the user may lack.
bool SaveInstalledOptions(TreeSheet& s) {
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE admin = nullptr;
  if (!OpenPrinterW(s.printer_name.data(), &admin, &access)) return false;
  const bool saved = s.holder.c.model->SaveInstalledOptions(admin);
  ClosePrinter(admin);
  return saved;
}

LONG CALLBACK TreeCallback(PCPSUICBPARAM param) {
  auto* s = reinterpret_cast<TreeSheet*>(param->UserData);
  if (s == nullptr) return CPSUICB_ACTION_NONE;
  const POPTITEM core_end = s->items.data() + s->core_count;
  if (param->Reason == CPSUICB_REASON_SEL_CHANGED && param->pCurItem != nullptr &&
      param->pCurItem >= s->items.data() && param->pCurItem < core_end)
    TakeCoreSelection(*s, *param->pCurItem);
  if (param->Reason == CPSUICB_REASON_ITEMS_REVERTED)
    for (size_t i = 0; i < s->core_count; ++i) TakeCoreSelection(*s, s->items[i]);
  LONG action = CPSUICB_ACTION_NONE;
  for (OEMCUIPPARAM& p : s->plugin_params) {
    if (p.OEMCUIPCallback == nullptr) continue;
    const LONG answer = p.OEMCUIPCallback(param, &p);
    if (answer == CPSUICB_ACTION_NO_APPLY_EXIT || action == CPSUICB_ACTION_NO_APPLY_EXIT)
      action = CPSUICB_ACTION_NO_APPLY_EXIT;
    else
      action = std::max(action, answer);
  }
  if (param->Reason == CPSUICB_REASON_APPLYNOW && action != CPSUICB_ACTION_NO_APPLY_EXIT) {
    // Without the right to change them the options were only shown.
    if (s->mode == OEMCUIP_PRNPROP && (s->flags & DPS_NOPERMISSION) == 0 &&
        !SaveInstalledOptions(*s)) {
      ctl::PsCoreReport("the installed options cannot be stored for the printer");
      return CPSUICB_ACTION_NO_APPLY_EXIT;
    }
    s->applied = true;
    s->info->Result = CPSUI_OK;
    action = std::max<LONG>(action, CPSUICB_ACTION_ITEMS_APPLIED);
  }
  return action;
}

// Whether a plug-in brings its own sheet in place of the core's tree: the
// first of the list that answers S_OK decides.
bool StandardUiHidden(UiContext& c, DWORD mode) {
  for (UiPlugin& plugin : c.plugins)
    if (IPrintOemUI2* v2 = plugin.V2(); v2 != nullptr && v2->HideStandardUI(mode) == S_OK)
      return true;
  return false;
}

// The sheet function the common UI runs for a plug-in's pages: the plug-in's
// DocumentPropertySheets or DevicePropertySheets with the record of its own.
LONG CALLBACK PluginSheetFunction(PPROPSHEETUI_INFO info, LPARAM lparam) {
  auto* ps = reinterpret_cast<PluginSheet*>(info->lParamInit);
  if (ps == nullptr || ps->plugin == nullptr || ps->plugin->object == nullptr) return -1;
  IPrintOemUI* object = ps->plugin->object;
  const HRESULT hr = ps->sheet->mode == OEMCUIP_DOCPROP ? object->DocumentPropertySheets(info, lparam)
                                                        : object->DevicePropertySheets(info, lparam);
  if (info->Reason == PROPSHEETUI_REASON_INIT) ps->init = hr;
  return SUCCEEDED(hr) ? 1 : -1;
}

// Adds each plug-in's own pages after the core's. A plug-in without pages
// (E_NOTIMPL) adds none; one that fails its INIT fails the sheet, and the
// pages added before it are taken away again.
bool AddPluginSheets(TreeSheet& s, std::string* error) {
  UiContext& c = s.holder.c;
  for (size_t i = 0; i < c.plugins.size(); ++i) {
    PluginSheet& ps = s.plugin_sheets.emplace_back();
    ps.sheet = &s;
    ps.plugin = &c.plugins[i];
    OEMUIPSPARAM& p = ps.param;
    FillPluginRecord(s, i, &p);
    ps.handle = reinterpret_cast<HANDLE>(s.info->pfnComPropSheet(
        s.info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
        reinterpret_cast<LPARAM>(&PluginSheetFunction), reinterpret_cast<LPARAM>(&ps.param)));
    if (ps.handle != nullptr || ps.init == E_NOTIMPL) continue;
    *error = "the plug-in " + Narrow(c.plugins[i].path) + " cannot make its " + Kind(s) + " pages";
    for (const PluginSheet& added : s.plugin_sheets)
      if (added.handle != nullptr)
        s.info->pfnComPropSheet(s.info->hComPropSheet, CPSFUNC_DELETE_HCOMPROPSHEET,
                                reinterpret_cast<LPARAM>(added.handle), 0);
    return false;
  }
  return true;
}

// A page of a plug-in applied its values. With the core's tree hidden or
// left out, the plug-ins' tree callbacks hear of the apply from here (a
// plug-in whose page set installed options without the core's tree page
// stores them itself).
void TakePageApply(TreeSheet& s) {
  if ((s.mode == OEMCUIP_DOCPROP && s.standard_hidden) || s.tree_left_out) {
    CPSUICBPARAM cb{};
    cb.cbSize = sizeof cb;
    cb.Reason = CPSUICB_REASON_APPLYNOW;
    cb.pOptItem = s.items.data();
    cb.cOptItem = static_cast<WORD>(s.items.size());
    cb.UserData = reinterpret_cast<ULONG_PTR>(&s);
    for (OEMCUIPPARAM& p : s.plugin_params)
      if (p.OEMCUIPCallback != nullptr) p.OEMCUIPCallback(&cb, &p);
  }
  s.applied = true;
  s.info->Result = CPSUI_OK;
}

// Whether the tree would show nothing: every item hidden.
bool NothingShown(const TreeSheet& s) {
  return std::all_of(s.items.begin(), s.items.end(),
                     [](const OPTITEM& item) { return (item.Flags & OPTIF_HIDE) != 0; });
}

// The core's tree on the common UI's standard page.
bool AddTree(TreeSheet* s) {
  s->page.cbSize = sizeof(DLGPAGE);
  s->page.pTabName = s->tab_name.data();
  s->page.DlgTemplateID = DP_STD_TREEVIEWPAGE;
  COMPROPSHEETUI& tree = s->tree;
  tree.cbSize = sizeof(COMPROPSHEETUI);
  const DWORD no_permission = s->mode == OEMCUIP_DOCPROP ? DM_NOPERMISSION : DPS_NOPERMISSION;
  tree.Flags = (s->flags & no_permission) != 0 ? 0 : CPSUIF_UPDATE_PERMISSION;
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&TreeCallback), &self);
  tree.hInstCaller = self;
  tree.pCallerName = s->caller_name.data();
  tree.UserData = reinterpret_cast<ULONG_PTR>(s);
  tree.pfnCallBack = TreeCallback;
  tree.pOptItem = s->items.data();
  tree.cOptItem = static_cast<WORD>(s->items.size());
  tree.pDlgPage = &s->page;
  tree.cDlgPage = 1;
  tree.pOptItemName = s->printer_name.data();
  return s->info->pfnComPropSheet(s->info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                  reinterpret_cast<LPARAM>(&tree), 0) > 0;
}

LONG Init(PPROPSHEETUI_INFO info, DWORD mode, HANDLE printer, LPCWSTR printer_name,
          DOCUMENTPROPERTYHEADER* header, DWORD flags) {
  auto s = std::make_unique<TreeSheet>();
  s->mode = mode;
  s->flags = flags;
  s->header = header;
  s->info = info;
  UiContext& c = s->holder.c;
  std::string error;
  if (!Open(c, printer)) {
    ctl::PsCoreReport(c.error);
    return -1;
  }
  s->printer_name = printer_name != nullptr ? printer_name : PrinterName(printer);
  s->heap = HeapCreate(0, 0, 0);
  if (s->heap == nullptr) return -1;
  if (header != nullptr) {
    const DEVMODEW* in = (header->fMode & DM_IN_BUFFER) ? header->pdmIn : nullptr;
    if (!BuildDevmode(c, s->printer_name, in, false, &s->devmode)) {
      ctl::PsCoreReport("a plug-in refused to build its part of the DEVMODE");
      return -1;
    }
  }
  AddCoreItems(*s);
  if (!AddPluginItems(*s, &error)) {
    ctl::PsCoreReport(error);
    return -1;
  }
  s->standard_hidden = StandardUiHidden(c, mode);
  // The device tree holds the installed options alone: a plug-in that
  // hides them (it reads them from the printer) leaves a page of nothing,
  // which is not offered.
  s->tree_left_out = !s->standard_hidden && mode == OEMCUIP_PRNPROP && NothingShown(*s);
  if (!s->standard_hidden && !s->tree_left_out && !AddTree(s.get())) {
    ctl::PsCoreReport("the common UI refuses the " + Kind(*s) + " tree");
    return -1;
  }
  if (!AddPluginSheets(*s, &error)) {
    ctl::PsCoreReport(error);
    return -1;
  }
  info->UserData = reinterpret_cast<ULONG_PTR>(s.release());
  info->Result = CPSUI_CANCEL;
  return 1;
}

}  // namespace

namespace {

// The reasons after INIT, the same for both sheets.
LONG LaterReason(PPROPSHEETUI_INFO info, LPARAM lparam) {
  auto* sheet = reinterpret_cast<TreeSheet*>(info->UserData);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* out = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
      if (out == nullptr || sheet == nullptr) return -1;
      out->pTitle = sheet->printer_name.data();
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      // A plug-in's page applied (the core's tree sets the result itself).
      const auto* set = reinterpret_cast<const SETRESULT_INFO*>(lparam);
      if (sheet != nullptr && set != nullptr && set->Result == CPSUI_OK) TakePageApply(*sheet);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      // lparam: the sheet was closed with OK. An apply of some pages
      // followed by Cancel hands the caller nothing.
      if (sheet != nullptr && lparam != 0 && sheet->applied && sheet->mode == OEMCUIP_DOCPROP)
        WriteDevmode(*sheet);
      delete sheet;
      info->UserData = 0;
      return 1;
    default:
      return -1;
  }
}

}  // namespace

LONG DocumentTreeSheet(PPROPSHEETUI_INFO info, LPARAM lparam) {
  if (info->Reason != PROPSHEETUI_REASON_INIT) return LaterReason(info, lparam);
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info->lParamInit);
  if (header == nullptr || header->hPrinter == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return Init(info, OEMCUIP_DOCPROP, header->hPrinter, header->pszPrinterName, header,
              header->fMode & DM_NOPERMISSION);
}

LONG DeviceTreeSheet(PPROPSHEETUI_INFO info, LPARAM lparam) {
  if (info->Reason != PROPSHEETUI_REASON_INIT) return LaterReason(info, lparam);
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (header == nullptr || header->hPrinter == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return Init(info, OEMCUIP_PRNPROP, header->hPrinter, header->pszPrinterName, nullptr,
              header->Flags);
}

}  // namespace pscore
