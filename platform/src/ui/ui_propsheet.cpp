// Property sheets: a frame with a tab per page, OK, Cancel, Apply and Help;
// pages made from their templates when first shown and told of what the
// user does through WM_NOTIFY (PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY,
// PSN_RESET, PSN_QUERYCANCEL, PSN_HELP). A page answers a notification
// through its dialog's result (DWLP_MSGRESULT): a PSN_KILLACTIVE answered
// TRUE keeps the page, a PSN_APPLY answered PSNRET_INVALID keeps the sheet
// open and PSNRET_INVALID_NOCHANGEPAGE also brings that page to the front.
#include "ui_dialog.h"

#include <algorithm>
#include <cstring>

namespace plat::ui {
namespace {

constinit const HandleKind kPageKind{"property sheet page", false};

// These four sizes are pixels, used directly in the client layout of MakeFrame; only page sizes
// come from dialog units.
constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;

// A page handle: the caller's PROPSHEETPAGEW, copied whole.
struct PageRecord : HandleObject {
  PageRecord() : HandleObject(kPageKind) {}
  // Holds at least sizeof(PROPSHEETPAGEW) bytes once CreatePropertySheetPageW has run: a shorter
  // record is padded with zeros, and a longer one keeps the extra bytes that follow the structure.
  std::vector<BYTE> bytes;
  // The title and template names, copied: the record points at these.
  std::u16string title;
  std::u16string template_name;
  // Points into `bytes`, so the pointer lasts only as long as the record lives and the vector is
  // not resized. Callers hold the shared_ptr from RecordOf while they use it.
  PROPSHEETPAGEW* page() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
};

std::shared_ptr<PageRecord> RecordOf(HPROPSHEETPAGE page) {
  return GetHandle<PageRecord>(reinterpret_cast<HANDLE>(page), kPageKind);
}

// The sheet's entry for one page. The sheet owns `handle` and destroys it in RemovePage or at
// WM_NCDESTROY; `window` stays null until EnsurePage has made the dialog, so a null window marks a
// page that gets no notifications.
struct SheetPage {
  HPROPSHEETPAGE handle = nullptr;
  HWND window = nullptr;
  bool changed = false;
  // Set as well when the template cannot be read or the dialog cannot be made. EnsurePage then
  // answers false at once, so a failed page is not tried again.
  bool refused = false;  // its callback refused PSPCB_CREATE
};

struct SheetState;
// Declared ahead because SheetState's inline override calls it, while its body needs the complete
// SheetState.
INT_PTR ResultOf(const SheetState* sheet);

struct SheetState : DialogState {
  // Gives the same value that OK and Cancel pass to EndDialog.
  INT_PTR Unended() const override { return ResultOf(this); }
  std::vector<SheetPage> pages;
  // Index into `pages` of the page at the front, or -1 for none. Tab positions and `pages`
  // positions must stay equal, since one number is used for both.
  int current = -1;
  // Set by the first successful Apply or OK and not cleared again, so a sheet that is cancelled
  // after Apply still reports 1.
  bool applied = false;
  INT_PTR restart = 0;
  bool no_apply = false;
  HWND tab = nullptr;
  // In the frame's client coordinates. MakeFrame computes it once from the pages it starts with,
  // and each page is fitted to it when made; a page added later does not enlarge it.
  RECT page_area{};
};

// Null when the window's state is not a SheetState; SheetProc then leaves the message to
// DefDlgProcW.
SheetState* SheetOf(HWND frame) { return dynamic_cast<SheetState*>(StateOf<DialogState>(frame)); }

// Takes either a plain string or a resource id packed into the pointer. A null pointer or a string
// that cannot be loaded gives empty text, and a loaded string is cut at 511 characters by the
// buffer.
std::u16string ResourceText(HINSTANCE instance, LPCWSTR text) {
  if (text == nullptr) return {};
  if (!IS_INTRESOURCE(text)) return text;
  WCHAR buffer[512];
  const int length = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer, 512);
  return std::u16string(buffer, static_cast<size_t>(std::max(length, 0)));
}

// pResource and pszTemplate share storage in the structure, so the PSP_DLGINDIRECT flag must be
// tested before either is read.
bool PageTemplate(PROPSHEETPAGEW* page, DialogTemplate* out) {
  if ((page->dwFlags & PSP_DLGINDIRECT) != 0) return ReadMemoryTemplate(page->pResource, out);
  return LoadDialogTemplate(page->hInstance, page->pszTemplate, out);
}

// Without PSP_USETITLE the tab shows the caption of the page's own dialog template; a template
// that cannot be read gives an empty title.
std::u16string PageTitle(PROPSHEETPAGEW* page) {
  if ((page->dwFlags & PSP_USETITLE) != 0) return ResourceText(page->hInstance, page->pszTitle);
  DialogTemplate dialog;
  return PageTemplate(page, &dialog) ? dialog.title : u"";
}

// A page's size in pixels, from its template and font.
SIZE PageSize(PROPSHEETPAGEW* page) {
  DialogTemplate dialog;
  if (!PageTemplate(page, &dialog)) return {0, 0};
  HFONT font = nullptr;
  if (dialog.has_font) {
    LOGFONTW log{};
    // Points to pixels at 96 dots per inch: 9 points give 9 * 96 / 72 = 12. The minus sign asks
    // for character height rather than cell height.
    log.lfHeight = -MulDivide(dialog.point_size, 96, 72);
    // Leaves room for the terminator, which the zeroed LOGFONTW already holds.
    const size_t count = std::min<size_t>(dialog.face.size(), LF_FACESIZE - 1);
    std::copy_n(dialog.face.begin(), count, log.lfFaceName);
    font = CreateFontIndirectW(&log);
  }
  int bx = 0, by = 0;
  BaseUnits(font, &bx, &by);
  if (font != nullptr) DeleteObject(font);
  // Dialog units are quarters of the base width and eighths of the base height. With a base of 6
  // by 13 pixels, a 200 by 80 template becomes 300 by 130.
  return {MulDivide(dialog.cx, bx, 4), MulDivide(dialog.cy, by, 8)};
}

// SendMessageW returns only after the page has handled the message, so the structure can live on
// the stack and the page's answer comes straight back.
LRESULT Notify(HWND frame, HWND page, UINT code, LPARAM param) {
  PSHNOTIFY notify{};
  notify.hdr.hwndFrom = frame;
  notify.hdr.idFrom = 0;
  notify.hdr.code = code;
  notify.lParam = param;
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

// Makes the page's dialog when it is first needed; false when it cannot be.
bool EnsurePage(HWND frame, SheetState* sheet, int index) {
  SheetPage& entry = sheet->pages[index];
  if (entry.window != nullptr) return true;
  if (entry.refused) return false;
  auto record = RecordOf(entry.handle);
  if (record == nullptr) return false;
  PROPSHEETPAGEW* page = record->page();
  // The callback gets the sheet's own copy and runs before the template is read, so what it
  // changes in the record takes effect on the dialog made below.
  if ((page->dwFlags & PSP_USECALLBACK) != 0 && page->pfnCallback != nullptr &&
      page->pfnCallback(nullptr, PSPCB_CREATE, page) == 0) {
    entry.refused = true;
    return false;
  }
  DialogTemplate dialog;
  if (!PageTemplate(page, &dialog)) {
    entry.refused = true;
    return false;
  }
  // The page must stay hidden while it is built and placed; Activate shows it once PSN_SETACTIVE
  // has been handled.
  dialog.style &= ~static_cast<DWORD>(WS_VISIBLE);
  HWND window = MakeDialog(page->hInstance, dialog, frame, page->pfnDlgProc,
                           reinterpret_cast<LPARAM>(page), true);
  if (window == nullptr) {
    entry.refused = true;
    return false;
  }
  // The page may have been removed while it initialised.
  if (index >= static_cast<int>(sheet->pages.size()) || sheet->pages[index].handle != entry.handle) return false;
  sheet->pages[index].window = window;
  const RECT& area = sheet->page_area;
  // The page is a sibling of the tab control and lies over its display area, so it has to be above
  // it in the z-order to be seen.
  SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOACTIVATE);
  return true;
}

// Apply is enabled while at least one page is marked changed, and Help is shown only for a current
// page with PSP_HASHELP. With PSH_NOAPPLYNOW there is no Apply button, so the lookup finds nothing
// and that step is skipped.
void UpdateButtons(HWND frame, SheetState* sheet) {
  bool changed = false;
  for (const auto& page : sheet->pages) changed = changed || page.changed;
  if (HWND apply = GetDlgItem(frame, ID_APPLY_NOW)) EnableWindow(apply, changed);
  if (HWND help = GetDlgItem(frame, IDHELP)) {
    bool has_help = false;
    if (sheet->current >= 0) {
      auto record = RecordOf(sheet->pages[sheet->current].handle);
      has_help = record != nullptr && (record->page()->dwFlags & PSP_HASHELP) != 0;
    }
    ShowWindow(help, has_help ? SW_SHOWNA : SW_HIDE);
  }
}

// Brings page `index` to the front: PSN_KILLACTIVE to the page shown (which
// may refuse), then PSN_SETACTIVE to the new one.
bool Activate(HWND frame, SheetState* sheet, int index, bool ask_current) {
  // Also turns away the -1 that IndexOf gives for an unknown page.
  if (index < 0 || index >= static_cast<int>(sheet->pages.size())) return false;
  const int old = sheet->current;
  // Callers pass ask_current as false when the page shown has already been asked, as after
  // TCN_SELCHANGING, or when there is none to ask, as at the start.
  if (ask_current && old >= 0 && old != index && sheet->pages[old].window != nullptr &&
      Notify(frame, sheet->pages[old].window, PSN_KILLACTIVE, 0) != 0)
    return false;
  // Comes before the old page is hidden, so if the new one cannot be made the sheet keeps showing
  // what it had.
  if (!EnsurePage(frame, sheet, index)) return false;
  // The size is tested again because making the new page runs its code, which may have removed
  // pages through PSM_REMOVEPAGE.
  if (old >= 0 && old != index && old < static_cast<int>(sheet->pages.size()) && sheet->pages[old].window != nullptr)
    ShowWindow(sheet->pages[old].window, SW_HIDE);
  sheet->current = index;
  // TCM_SETCURSEL sends no TCN_SELCHANGING or TCN_SELCHANGE, so this does not lead back into
  // Activate.
  SendMessageW(sheet->tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  HWND page = sheet->pages[index].window;
  // Sent while the page is still hidden, so it can refresh its controls before the user sees them.
  // The handler may also destroy the window, hence the IsWindow test that follows.
  Notify(frame, page, PSN_SETACTIVE, 0);
  if (IsWindow(page)) ShowWindow(page, SW_SHOWNA);
  UpdateButtons(frame, sheet);
  return true;
}

// Apply or OK: PSN_KILLACTIVE to the page shown, then PSN_APPLY to every page
// made (lParam TRUE for OK). False when a page kept the sheet open.
bool ApplyAll(HWND frame, SheetState* sheet, bool ok) {
  if (sheet->current >= 0 && sheet->pages[sheet->current].window != nullptr &&
      Notify(frame, sheet->pages[sheet->current].window, PSN_KILLACTIVE, 0) != 0)
    return false;
  for (size_t i = 0; i < sheet->pages.size(); ++i) {
    HWND page = sheet->pages[i].window;
    // A page that was never shown has no dialog and so no edits to apply.
    if (page == nullptr) continue;
    const LRESULT answer = Notify(frame, page, PSN_APPLY, ok ? TRUE : FALSE);
    if (answer == PSNRET_INVALID_NOCHANGEPAGE) {
      // The page shown has already agreed to PSN_KILLACTIVE above, so it is not asked a second
      // time.
      Activate(frame, sheet, static_cast<int>(i), false);
      return false;
    }
    if (answer == PSNRET_INVALID) return false;
  }
  // Reached only when no page refused. After a refusal the marks stay and Apply remains enabled,
  // although pages earlier in the order have already handled their PSN_APPLY.
  for (auto& page : sheet->pages) page.changed = false;
  sheet->applied = true;
  UpdateButtons(frame, sheet);
  return true;
}

// Only the page shown can stop the cancel; after that each page with a dialog gets PSN_RESET
// before the sheet ends.
void Cancel(HWND frame, SheetState* sheet) {
  if (sheet->current >= 0 && sheet->pages[sheet->current].window != nullptr &&
      Notify(frame, sheet->pages[sheet->current].window, PSN_QUERYCANCEL, 0) != 0)
    return;
  for (const auto& page : sheet->pages)
    if (page.window != nullptr) Notify(frame, page.window, PSN_RESET, 0);
  EndDialog(frame, ResultOf(sheet));
}

// A restart or reboot request outranks the plain result, even when the sheet is cancelled.
// Otherwise it is 1 if changes were applied and 0 if not.
INT_PTR ResultOf(const SheetState* sheet) {
  if (sheet->restart != 0) return sheet->restart;
  return sheet->applied ? 1 : 0;
}

// Searches by window or by handle; callers pass null for the other. A null argument matches
// nothing, so a null window does not find a page whose dialog is not made yet. Gives -1 when
// nothing matches.
int IndexOf(SheetState* sheet, HWND window, HPROPSHEETPAGE handle) {
  for (size_t i = 0; i < sheet->pages.size(); ++i)
    if ((window != nullptr && sheet->pages[i].window == window) ||
        (handle != nullptr && sheet->pages[i].handle == handle))
      return static_cast<int>(i);
  return -1;
}

// `index` must be the page's position in `pages`, as the tab selection is used directly as a page
// index.
void AddTab(SheetState* sheet, HPROPSHEETPAGE handle, int index) {
  auto record = RecordOf(handle);
  std::u16string title = record != nullptr ? PageTitle(record->page()) : u"";
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = title.data();
  SendMessageW(sheet->tab, TCM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

void RemovePage(HWND frame, SheetState* sheet, int index) {
  if (index < 0 || index >= static_cast<int>(sheet->pages.size())) return;
  // Copied because the erase below ends the life of the entry, while its window and handle are
  // still to be destroyed.
  SheetPage page = sheet->pages[index];
  sheet->pages.erase(sheet->pages.begin() + index);
  SendMessageW(sheet->tab, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
  if (page.window != nullptr) DestroyWindow(page.window);
  DestroyPropertySheetPage(page.handle);
  // With no current page, Activate has nothing to hide. It takes the page that moved into the gap,
  // or the new last one: removing index 2 of three pages leaves two, and min(2, 1) picks 1.
  if (sheet->current == index) {
    sheet->current = -1;
    if (!sheet->pages.empty()) Activate(frame, sheet, std::min<int>(index, static_cast<int>(sheet->pages.size()) - 1), false);
  } else if (sheet->current > index) {
    // Keeps pointing at the same page after the shift: with page 2 shown, removing page 0 makes it
    // page 1.
    --sheet->current;
  }
}

// Installed directly as the frame's window procedure, so what it returns reaches the sender as it
// is, without DWLP_MSGRESULT.
LRESULT CALLBACK SheetProc(HWND frame, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* sheet = SheetOf(frame);
  if (sheet == nullptr) return DefDlgProcW(frame, message, wparam, lparam);
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          // A page that refuses leaves the sheet open; EndDialog runs only once ApplyAll has
          // succeeded.
          if (ApplyAll(frame, sheet, true)) EndDialog(frame, ResultOf(sheet));
          return 0;
        case IDCANCEL:
          Cancel(frame, sheet);
          return 0;
        case ID_APPLY_NOW:
          ApplyAll(frame, sheet, false);
          return 0;
        case IDHELP:
          if (sheet->current >= 0 && sheet->pages[sheet->current].window != nullptr)
            Notify(frame, sheet->pages[sheet->current].window, PSN_HELP, 0);
          return 0;
        default:
          return 0;
      }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header == nullptr || header->hwndFrom != sheet->tab) return 0;
      // Sent before the tab moves, and TRUE holds it where it is. This is where the old page is
      // asked, so TCN_SELCHANGE below activates without asking again.
      if (header->code == TCN_SELCHANGING) {
        if (sheet->current < 0 || sheet->pages[sheet->current].window == nullptr) return FALSE;
        return Notify(frame, sheet->pages[sheet->current].window, PSN_KILLACTIVE, 0) != 0 ? TRUE : FALSE;
      }
      if (header->code == TCN_SELCHANGE) {
        // The tab control has already moved by now. If the page cannot be made, the selection is
        // set back so that the tab matches the page still shown.
        const int wanted = static_cast<int>(SendMessageW(sheet->tab, TCM_GETCURSEL, 0, 0));
        if (!Activate(frame, sheet, wanted, false))
          SendMessageW(sheet->tab, TCM_SETCURSEL, static_cast<WPARAM>(sheet->current), 0);
      }
      return 0;
    }
    case PSM_SETCURSEL: {
      int index = static_cast<int>(wparam);
      // A page handle in lParam takes precedence over the index in wParam; an unknown handle
      // becomes -1, which Activate refuses.
      if (lparam != 0) index = IndexOf(sheet, nullptr, reinterpret_cast<HPROPSHEETPAGE>(lparam));
      return Activate(frame, sheet, index, true) ? TRUE : FALSE;
    }
    case PSM_ADDPAGE: {
      auto handle = reinterpret_cast<HPROPSHEETPAGE>(lparam);
      if (RecordOf(handle) == nullptr) return FALSE;
      // From here the sheet owns the handle. The page goes to the end with its tab, and its dialog
      // waits until it is first activated.
      sheet->pages.push_back(SheetPage{handle});
      AddTab(sheet, handle, static_cast<int>(sheet->pages.size()) - 1);
      return TRUE;
    }
    case PSM_REMOVEPAGE: {
      int index = static_cast<int>(wparam);
      if (lparam != 0) index = IndexOf(sheet, nullptr, reinterpret_cast<HPROPSHEETPAGE>(lparam));
      // The page is not asked with PSN_KILLACTIVE first, and an index out of range is ignored.
      RemovePage(frame, sheet, index);
      return 0;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      // wParam is the page's dialog window, so only a page whose dialog is recorded can be marked.
      const int index = IndexOf(sheet, reinterpret_cast<HWND>(wparam), nullptr);
      if (index < 0) return 0;
      sheet->pages[index].changed = message == PSM_CHANGED;
      UpdateButtons(frame, sheet);
      return 0;
    }
    case PSM_CANCELTOCLOSE:
      if (HWND cancel = GetDlgItem(frame, IDCANCEL)) EnableWindow(cancel, FALSE);
      SetDlgItemTextW(frame, IDOK, u"Close");
      return 0;
    case PSM_RESTARTWINDOWS:
      // Requests add up as bits. ID_PSREBOOTSYSTEM contains the bit of ID_PSRESTARTWINDOWS, so a
      // reboot asked for by one page is not weakened by a restart asked for by another.
      sheet->restart |= ID_PSRESTARTWINDOWS;
      return 0;
    case PSM_REBOOTSYSTEM:
      sheet->restart |= ID_PSREBOOTSYSTEM;
      return 0;
    case PSM_QUERYSIBLINGS:
      // Walks a copy because a page may add or remove pages while it answers. The first nonzero
      // answer ends the round and is returned.
      for (const auto& page : std::vector<SheetPage>(sheet->pages)) {
        if (page.window == nullptr) continue;
        if (const LRESULT answer = SendMessageW(page.window, PSM_QUERYSIBLINGS, wparam, lparam)) return answer;
      }
      return 0;
    case PSM_APPLY:
      return ApplyAll(frame, sheet, false) ? TRUE : FALSE;
    case PSM_PRESSBUTTON: {
      // Indexed by the PSBTN_ values. The first three are wizard buttons, which this sheet lacks,
      // so their zeros make the message do nothing; PSBTN_APPLYNOW, 4, gives ID_APPLY_NOW. The
      // press then takes the same WM_COMMAND path as a click.
      const int ids[] = {0, 0, 0, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
      if (wparam < std::size(ids) && ids[wparam] != 0)
        SendMessageW(frame, WM_COMMAND, MAKEWPARAM(ids[wparam], BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(frame, ids[wparam])));
      return 0;
    }
    case PSM_GETTABCONTROL:
      return reinterpret_cast<LRESULT>(sheet->tab);
    case PSM_GETCURRENTPAGEHWND:
      return sheet->current >= 0 ? reinterpret_cast<LRESULT>(sheet->pages[sheet->current].window) : 0;
    case PSM_ISDIALOGMESSAGE:
      // For a modeless sheet, whose caller runs the message loop and passes each message here for
      // keyboard handling.
      return IsDialogMessageW(frame, reinterpret_cast<LPMSG>(lparam));
    case PSM_SETTITLEW: {
      auto* record = sheet;
      (void)record;
      std::u16string title = ResourceText(nullptr, reinterpret_cast<LPCWSTR>(lparam));
      if ((wparam & PSH_PROPTITLE) != 0) title += u" Properties";
      SetWindowTextW(frame, title.c_str());
      return 0;
    }
    case PSM_HWNDTOINDEX:
      return IndexOf(sheet, reinterpret_cast<HWND>(wparam), nullptr);
    case PSM_INDEXTOHWND:
      return wparam < sheet->pages.size() ? reinterpret_cast<LRESULT>(sheet->pages[wparam].window) : 0;
    case PSM_PAGETOINDEX:
      return IndexOf(sheet, nullptr, reinterpret_cast<HPROPSHEETPAGE>(lparam));
    case PSM_INDEXTOPAGE:
      return wparam < sheet->pages.size() ? reinterpret_cast<LRESULT>(sheet->pages[wparam].handle) : 0;
    case PSM_GETRESULT:
      return ResultOf(sheet);
    case WM_NCDESTROY: {
      std::vector<SheetPage> pages;
      // The list is emptied first, so a release callback that sends the frame a message finds no
      // half-destroyed pages. The page dialogs, being child windows, are gone by now, so
      // PSPCB_RELEASE comes after their own destruction.
      pages.swap(sheet->pages);
      for (const auto& page : pages) DestroyPropertySheetPage(page.handle);
      return DefDlgProcW(frame, message, wparam, lparam);
    }
    default:
      return DefDlgProcW(frame, message, wparam, lparam);
  }
}

// The frame: caption, tab control, the page area and the buttons, sized
// for the largest page.
HWND MakeFrame(const PROPSHEETHEADERW& header, const std::vector<HPROPSHEETPAGE>& handles) {
  int width = 0, height = 0;
  for (HPROPSHEETPAGE handle : handles) {
    if (auto record = RecordOf(handle)) {
      const SIZE size = PageSize(record->page());
      width = std::max<int>(width, size.cx);
      height = std::max<int>(height, size.cy);
    }
  }
  std::u16string caption = ResourceText(header.hInstance, header.pszCaption);
  if ((header.dwFlags & PSH_PROPTITLE) != 0) caption += u" Properties";
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  // The size is provisional: the real one depends on the tab control, which needs the frame as its
  // parent.
  HWND frame = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, u"#32770", caption.c_str(), style,
                               0, 0, 100, 100, header.hwndParent, nullptr, header.hInstance, nullptr);
  if (frame == nullptr) return nullptr;
  auto found = Peek(frame);
  // The state has to be in place before SheetOf is used and before SheetProc is installed, since
  // both rely on finding a SheetState here.
  found->control = std::make_unique<SheetState>();
  auto* sheet = SheetOf(frame);
  BaseUnits(nullptr, &sheet->base_x, &sheet->base_y);
  sheet->no_apply = (header.dwFlags & PSH_NOAPPLYNOW) != 0;
  SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SheetProc));
  sheet->tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS,
                               kMargin, kMargin, 10, 10, frame,
                               reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(ID_PSTABCONTROL)),
                               header.hInstance, nullptr);
  // The tab control's frame around the page area.
  RECT area{0, 0, width, height};
  // TRUE turns the wanted display area into the size of the whole control, tabs included; the
  // FALSE call below goes the other way and gives the place for the pages inside the positioned
  // control.
  SendMessageW(sheet->tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  const int tab_width = area.right - area.left;
  const int tab_height = area.bottom - area.top;
  MoveWindow(sheet->tab, kMargin, kMargin, tab_width, tab_height, FALSE);
  RECT page{kMargin, kMargin, kMargin + tab_width, kMargin + tab_height};
  SendMessageW(sheet->tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  sheet->page_area = page;
  // Wide enough for four buttons even when the pages are narrow: 4 * 75 + 3 * 6 + 2 * 7 = 332.
  const int client_width = std::max(tab_width + 2 * kMargin, 4 * kButtonWidth + 3 * kButtonGap + 2 * kMargin);
  const int client_height = kMargin + tab_height + kMargin + kButtonHeight + kMargin;
  const RECT insets = NonClientInsets(style, WS_EX_DLGMODALFRAME);
  const int frame_width = client_width + insets.left + insets.right;
  const int frame_height = client_height + insets.top + insets.bottom;
  // Centres the frame on the parent, or on the screen without one: a 400 wide frame over a parent
  // from 0 to 1000 starts at 300.
  RECT owner{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (header.hwndParent != nullptr) GetWindowRect(header.hwndParent, &owner);
  MoveWindow(frame, owner.left + (owner.right - owner.left - frame_width) / 2,
             owner.top + (owner.bottom - owner.top - frame_height) / 2, frame_width, frame_height, FALSE);
  struct ButtonRow {
    int id;
    const char16_t* text;
    DWORD style;
  };
  std::vector<ButtonRow> buttons = {{IDOK, u"OK", BS_DEFPUSHBUTTON}, {IDCANCEL, u"Cancel", BS_PUSHBUTTON}};
  if (!sheet->no_apply) buttons.push_back({ID_APPLY_NOW, u"&Apply", BS_PUSHBUTTON | WS_DISABLED});
  buttons.push_back({IDHELP, u"Help", BS_PUSHBUTTON});
  // Aligns the row to the right margin; the last button has no gap after it, so one gap is added
  // back. Four buttons in a client width of 332 start at 332 - 7 - 324 + 6 = 7, and three start at
  // 88.
  int x = client_width - kMargin - static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) + kButtonGap;
  const int y = client_height - kMargin - kButtonHeight;
  for (const auto& row : buttons) {
    HWND button = CreateWindowExW(0, u"Button", row.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | row.style, x, y,
                                  kButtonWidth, kButtonHeight, frame,
                                  reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(row.id)), header.hInstance,
                                  nullptr);
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
    x += kButtonWidth + kButtonGap;
  }
  SendMessageW(sheet->tab, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
  // Only entries and tabs are made here, no dialogs. Once listed, the pages belong to the frame
  // and are released with it.
  for (HPROPSHEETPAGE handle : handles) {
    sheet->pages.push_back(SheetPage{handle});
    AddTab(sheet, handle, static_cast<int>(sheet->pages.size()) - 1);
  }
  return frame;
}

}  // namespace
}  // namespace plat::ui

using namespace plat::ui;

extern "C" {

void WINAPI InitCommonControls() {}

// Checks only the size of the structure; the classes asked for are not looked at.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  return init != nullptr && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  // dwSize decides how many bytes are read from the caller, so it is bounded on both sides before
  // the copy: at least the first version of the structure, at most 65536 bytes.
  if (page == nullptr || page->dwSize < PROPSHEETPAGEW_V1_SIZE || page->dwSize > 0x10000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto record = std::make_shared<PageRecord>();
  record->bytes.assign(reinterpret_cast<const BYTE*>(page), reinterpret_cast<const BYTE*>(page) + page->dwSize);
  // Fields past a short record read as zero.
  if (record->bytes.size() < sizeof(PROPSHEETPAGEW)) record->bytes.resize(sizeof(PROPSHEETPAGEW), 0);
  PROPSHEETPAGEW* copy = record->page();
  // The copy is pointed at the record's own string, so the caller may free his after the call.
  // Resource ids are not pointers and stay as they are.
  if ((copy->dwFlags & PSP_USETITLE) != 0 && copy->pszTitle != nullptr && !IS_INTRESOURCE(copy->pszTitle)) {
    record->title = copy->pszTitle;
    copy->pszTitle = record->title.c_str();
  }
  // A template given through PSP_DLGINDIRECT is not copied; its memory must stay valid for as long
  // as the page may still be measured or made.
  if ((copy->dwFlags & PSP_DLGINDIRECT) == 0 && copy->pszTemplate != nullptr && !IS_INTRESOURCE(copy->pszTemplate)) {
    record->template_name = copy->pszTemplate;
    copy->pszTemplate = record->template_name.c_str();
  }
  auto handle = reinterpret_cast<HPROPSHEETPAGE>(AddHandle(record));
  // Paired with the PSPCB_RELEASE sent by DestroyPropertySheetPage, which lets the owner count
  // uses of his data.
  if ((copy->dwFlags & PSP_USECALLBACK) != 0 && copy->pfnCallback != nullptr)
    copy->pfnCallback(nullptr, PSPCB_ADDREF, copy);
  return handle;
}

BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  auto record = RecordOf(page);
  if (record == nullptr) return FALSE;
  PROPSHEETPAGEW* copy = record->page();
  // Runs before the handle is closed, and `record` keeps the copy alive meanwhile, so the callback
  // can still read its fields.
  if ((copy->dwFlags & PSP_USECALLBACK) != 0 && copy->pfnCallback != nullptr)
    copy->pfnCallback(nullptr, PSPCB_RELEASE, copy);
  return CloseHandleOf(reinterpret_cast<HANDLE>(page), &kPageKind);
}

INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) {
  if (header == nullptr || header->dwSize < sizeof(PROPSHEETHEADERW) || header->nPages == 0 ||
      (header->dwFlags & PSH_WIZARD) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::vector<HPROPSHEETPAGE> handles;
  if ((header->dwFlags & PSH_PROPSHEETPAGE) != 0) {
    // Records follow each other, each as long as its own dwSize says.
    const auto* at = reinterpret_cast<const BYTE*>(header->ppsp);
    for (UINT i = 0; i < header->nPages; ++i) {
      const auto* page = reinterpret_cast<LPCPROPSHEETPAGEW>(at);
      HPROPSHEETPAGE handle = CreatePropertySheetPageW(page);
      // Stops before the step below, because a rejected record's dwSize cannot be used to find the
      // next one.
      if (handle == nullptr) break;
      handles.push_back(handle);
      at += page->dwSize;
    }
  } else {
    // Invalid handles are left out here, so the count below falls short and the whole call is
    // refused.
    for (UINT i = 0; i < header->nPages; ++i)
      if (RecordOf(header->phpage[i]) != nullptr) handles.push_back(header->phpage[i]);
  }
  if (handles.size() != header->nPages) {
    // Only pages made by this call are destroyed; handles passed in through phpage remain the
    // caller's when the call is refused here.
    for (size_t i = 0; (header->dwFlags & PSH_PROPSHEETPAGE) != 0 && i < handles.size(); ++i)
      DestroyPropertySheetPage(handles[i]);
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  HWND frame = MakeFrame(*header, handles);
  if (frame == nullptr) return -1;
  auto* sheet = SheetOf(frame);
  // Called once the frame, tabs and buttons exist but before any page dialog is made.
  if ((header->dwFlags & PSH_USECALLBACK) != 0 && header->pfnCallback != nullptr)
    header->pfnCallback(frame, PSCB_INITIALIZED, 0);
  int start = 0;
  if ((header->dwFlags & PSH_USEPSTARTPAGE) != 0 && header->pStartPage != nullptr) {
    const std::u16string wanted = ResourceText(header->hInstance, header->pStartPage);
    // Compares with the titles shown on the tabs. If several match, the last one is taken; if none
    // does, the sheet starts at page 0.
    for (size_t i = 0; i < handles.size(); ++i)
      if (auto record = RecordOf(handles[i]); record != nullptr && PageTitle(record->page()) == wanted)
        start = static_cast<int>(i);
  } else if (header->nStartPage < handles.size()) {
    start = static_cast<int>(header->nStartPage);
  }
  bool shown = Activate(frame, sheet, start, false);
  // If the start page cannot be made, the others are tried in order, and the call fails only when
  // none can be shown.
  for (size_t i = 0; !shown && i < handles.size(); ++i) shown = Activate(frame, sheet, static_cast<int>(i), false);
  if (!shown) {
    // Destroying the frame also releases the pages through WM_NCDESTROY. The error is set
    // afterwards so that the teardown cannot overwrite it.
    DestroyWindow(frame);
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }
  // A modeless sheet returns at once with its window as the result, and the caller's own message
  // loop drives it from then on.
  if ((header->dwFlags & PSH_MODELESS) != 0) {
    ShowWindow(frame, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(frame);
  }
  return RunModal(frame, header->hwndParent);
}

}  // extern "C"
