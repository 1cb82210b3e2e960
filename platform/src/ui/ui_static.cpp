// The static class: text, icons, bitmaps, rectangles, frames, etched lines
// and owner-drawn statics. An icon or bitmap static made from a template
// loads the picture its title names (an ordinal) from the dialog's module.
#include "ui_image.h"
#include "ui_window.h"

namespace plat::ui {
namespace {

// Each static window carries the picture it shows and the kind of that picture. StaticProc makes
// this state on WM_NCCREATE, and WM_CREATE may then load a first picture from the title. That
// load, STM_SETICON and STM_SETIMAGE all go through SetImage, which swaps the handle and lets
// FitToImage resize the window. Paint chooses what to draw from the window style and takes from
// the state just the image, so style and image kind have to agree for a picture to be drawn
// properly.
struct StaticState : ControlState {
  HANDLE image = nullptr;
  UINT image_type = IMAGE_BITMAP;
};

// The type is a number in the low style bits, not a set of flags, so it is masked out and compared
// whole. SS_ICON is 3, for example, which has the bits of both SS_CENTER (1) and SS_RIGHT (2).
DWORD TypeOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & SS_TYPEMASK; }

void Paint(HWND window, StaticState* state) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  const DWORD type = style & SS_TYPEMASK;
  if (type == SS_OWNERDRAW) {
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(window, &paint);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_STATIC;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = IsWindowEnabled(window) ? 0 : ODS_DISABLED;
    item.hwndItem = window;
    item.hDC = hdc;
    GetClientRect(window, &item.rcItem);
    // The send returns once the parent has drawn, so the DC is valid for the parent during this
    // message and ends with EndPaint below.
    SendMessageW(GetParent(window), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    EndPaint(window, &paint);
    return;
  }
  // Frames and etched lines touch just their edges, so ControlPaint is told not to fill behind
  // them.
  const bool fill = type != SS_BLACKFRAME && type != SS_GRAYFRAME && type != SS_WHITEFRAME &&
                    type != SS_ETCHEDHORZ && type != SS_ETCHEDVERT && type != SS_ETCHEDFRAME;
  ControlPaint paint(window, WM_CTLCOLORSTATIC, fill);
  RECT rect = paint.client;
  switch (type) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT: {
      const int color = type == SS_BLACKRECT   ? COLOR_3DDKSHADOW
                        : type == SS_GRAYRECT ? COLOR_BTNSHADOW
                                              : COLOR_BTNHIGHLIGHT;
      FillRect(paint.dc, &rect, GetSysColorBrush(color));
      return;
    }
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
      const int color = type == SS_BLACKFRAME   ? COLOR_3DDKSHADOW
                        : type == SS_GRAYFRAME ? COLOR_BTNSHADOW
                                               : COLOR_BTNHIGHLIGHT;
      FrameRect(paint.dc, &rect, GetSysColorBrush(color));
      return;
    }
    case SS_ETCHEDHORZ:
      DrawEdge(paint.dc, &rect, EDGE_ETCHED, BF_TOP);
      return;
    case SS_ETCHEDVERT:
      DrawEdge(paint.dc, &rect, EDGE_ETCHED, BF_LEFT);
      return;
    case SS_ETCHEDFRAME:
      DrawEdge(paint.dc, &rect, EDGE_ETCHED, BF_RECT);
      return;
    case SS_ICON:
      if (state->image != nullptr) {
        int x = rect.left, y = rect.top;
        // The centre is worked out for a 32 by 32 icon: a client width of 100 gives x = 34. In a
        // client narrower than the icon x turns negative, 20 giving -6, and both sides are cut
        // evenly.
        if ((style & SS_CENTERIMAGE) != 0) {
          x = (rect.left + rect.right - 32) / 2;
          y = (rect.top + rect.bottom - 32) / 2;
        }
        DrawIconEx(paint.dc, x, y, static_cast<HICON>(state->image), 0, 0, 0, nullptr, DI_NORMAL);
      }
      return;
    case SS_BITMAP:
      if (state->image != nullptr) {
        const SIZE size = BitmapSize(state->image);
        HDC source = CreateCompatibleDC(paint.dc);
        HGDIOBJ old = SelectObject(source, state->image);
        int x = rect.left, y = rect.top;
        if ((style & SS_CENTERIMAGE) != 0) {
          x = (rect.left + rect.right - size.cx) / 2;
          y = (rect.top + rect.bottom - size.cy) / 2;
        }
        BitBlt(paint.dc, x, y, size.cx, size.cy, source, 0, 0, SRCCOPY);
        // The bitmap belongs to the state, not to this DC. It has to be selected out before the DC
        // goes, since a bitmap can be in one memory DC at a time and the next paint selects it
        // again.
        SelectObject(source, old);
        DeleteDC(source);
      }
      return;
    default:
      break;
  }
  // The tests below run in order and later ones build on earlier ones: the type picks the
  // alignment first, then the style bits change it.
  UINT format = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
  if (type == SS_CENTER) format = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
  if (type == SS_RIGHT) format = DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS;
  if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) format = DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS;
  // DT_VCENTER works just with DT_SINGLELINE, so word breaking is taken out again here. This has
  // to follow the choice by type, which would otherwise put it back.
  if ((style & SS_CENTERIMAGE) != 0) format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
  // With DT_NOPREFIX an ampersand is drawn as itself instead of underlining the next character.
  if ((style & SS_NOPREFIX) != 0) format |= DT_NOPREFIX;
  DrawLabel(paint.dc, TextOf(window), rect, format, paint.enabled);
}

// Sizes an icon or bitmap static to its picture, as the static does when
// it is given one (unless the picture is to be centred).
void FitToImage(HWND window, StaticState* state) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  // A centred picture leaves the window at the size it was given, and so does taking the picture
  // away.
  if (state->image == nullptr || (style & SS_CENTERIMAGE) != 0) return;
  int width = 32, height = 32;
  if (state->image_type == IMAGE_BITMAP) {
    const SIZE size = BitmapSize(state->image);
    // A width of 0 means no usable size came back, and the window keeps its own rather than
    // shrinking to nothing.
    if (size.cx == 0) return;
    width = size.cx;
    height = size.cy;
  }
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Hands back the previous handle and frees neither one, so whoever sent the new picture also
// learns which old one is no longer shown. The type is stored before FitToImage runs, because that
// reads it to choose between the bitmap's size and 32 by 32.
HANDLE SetImage(HWND window, StaticState* state, UINT type, HANDLE image) {
  HANDLE old = state->image;
  state->image = image;
  state->image_type = type;
  FitToImage(window, state);
  return old;
}

LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = StateOf<StaticState>(window);
  // Messages that come while the window has no state get the default handling; past this line the
  // cases may use state freely, except WM_NCCREATE, which makes it.
  if (state == nullptr && message != WM_NCCREATE) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_NCCREATE: {
      MakeState<StaticState>(window);
      return DefWindowProcW(window, message, wparam, lparam);
    }
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      const DWORD type = TypeOf(window);
      if ((type == SS_ICON || type == SS_BITMAP) && create->lpszName != nullptr) {
        LPCWSTR name = create->lpszName;
        // A title of 0xFFFF followed by 101 becomes MAKEINTRESOURCEW(101). IS_INTRESOURCE is asked
        // first because a bare ordinal is not an address and name[0] could not be read.
        if (!IS_INTRESOURCE(name) && name[0] == 0xFFFF) name = MAKEINTRESOURCEW(name[1]);
        if (IS_INTRESOURCE(name) || *name != 0) {
          HANDLE image = type == SS_ICON ? static_cast<HANDLE>(LoadIconW(create->hInstance, name))
                                         : static_cast<HANDLE>(LoadBitmapW(create->hInstance, name));
          // An icon the module lacks may be one of the system's.
          if (image == nullptr && type == SS_ICON) image = LoadIconW(nullptr, name);
          // This also runs when nothing was loaded: the image stays null, but the type now matches
          // the window style.
          SetImage(window, state, type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP, image);
        }
      }
      return 0;
    }
    case WM_SETTEXT: {
      const DWORD type = TypeOf(window);
      // The title of a picture static names a resource, so new text is reported as accepted but
      // not stored.
      if (type == SS_ICON || type == SS_BITMAP) return TRUE;
      return DefWindowProcW(window, message, wparam, lparam);
    }
    case STM_SETICON:
      return reinterpret_cast<LRESULT>(SetImage(window, state, IMAGE_ICON, reinterpret_cast<HANDLE>(wparam)));
    case STM_GETICON:
      // The kind is checked so that a bitmap handle is not given out as an icon.
      return state->image_type == IMAGE_ICON ? reinterpret_cast<LRESULT>(state->image) : 0;
    case STM_SETIMAGE:
      // Other kinds, such as cursors and metafiles, are refused before the current picture is
      // touched.
      if (wparam != IMAGE_BITMAP && wparam != IMAGE_ICON) return 0;
      return reinterpret_cast<LRESULT>(SetImage(window, state, static_cast<UINT>(wparam), reinterpret_cast<HANDLE>(lparam)));
    case STM_GETIMAGE:
      return wparam == state->image_type ? reinterpret_cast<LRESULT>(state->image) : 0;
    case WM_LBUTTONUP:
      if ((GetWindowLongW(window, GWL_STYLE) & SS_NOTIFY) != 0) NotifyCommand(window, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if ((GetWindowLongW(window, GWL_STYLE) & SS_NOTIFY) != 0) NotifyCommand(window, STN_DBLCLK);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_PAINT:
      Paint(window, state);
      return 0;
    default:
      return ControlDefault(window, message, wparam, lparam);
  }
}

// CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, and without it STN_DBLCLK would not
// go out.
const SystemClass g_class(u"Static", StaticProc, 0, -1, CS_DBLCLKS | CS_PARENTDC);

}  // namespace
}  // namespace plat::ui
