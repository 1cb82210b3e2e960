// Painting: system colours and their brushes, the user-side drawing helpers
// (FillRect, DrawEdge, ...), rectangles, paint contexts, and the drawing of
// a window with its descendants into a picture. Each window is painted into
// a bitmap of its own that starts as a copy of what lies under it, so
// controls that leave their background alone (group boxes) show their
// parent, as on the screen; its frame is drawn by the system, its client
// area by its procedure (WM_ERASEBKGND, WM_PAINT). Siblings are painted
// bottom up: the first child of a window is the top one, as the dialog
// manager orders controls.
#include "ui_window.h"

#include "gdi/gdi_dc.h"
#include "system/state.h"

#include <platform/control.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace plat::ui {
namespace {

// The system colours: a plain, light scheme.
constexpr COLORREF kSysColors[] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(215, 226, 240),  // COLOR_ACTIVECAPTION
    RGB(235, 235, 235),  // COLOR_INACTIVECAPTION
    RGB(240, 240, 240),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(100, 100, 100),  // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
    RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
    RGB(200, 200, 200),  // COLOR_INACTIVEBORDER
    RGB(171, 171, 171),  // COLOR_APPWORKSPACE
    RGB(0, 120, 215),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240),  // COLOR_BTNFACE
    RGB(160, 160, 160),  // COLOR_BTNSHADOW
    RGB(109, 109, 109),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(80, 80, 80),     // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105),  // COLOR_3DDKSHADOW
    RGB(227, 227, 227),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(180, 180, 180),  // 25, unused
    RGB(0, 102, 204),    // COLOR_HOTLIGHT
};
// The table is indexed by the COLOR_ value, so its order must not change: the filler at 25 keeps
// COLOR_HOTLIGHT at 26. That makes 27 entries.
constexpr int kColorCount = static_cast<int>(std::size(kSysColors));
// Windows larger than this are not drawn (a damaged template can ask for
// any size).
constexpr long long kMaxPixels = 4096LL * 4096;

// Handles made on first use and shared by all threads, under g_lock. `scratch` holds the contexts
// GetDC created itself, so that ReleaseDC can tell them from the canvas contexts it must leave
// alone.
struct PaintState {
  std::map<int, HBRUSH> brushes;
  HFONT default_font = nullptr;
  HFONT caption_font = nullptr;
  std::set<HDC> scratch;
};
std::mutex g_lock;
PaintState g_paint;

// Empties the cache, so that the next request for a brush or font makes a new one instead of
// handing out a handle from before the reset.
const ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  g_paint = PaintState{};
});

// A GDI object the layer hands out like a stock object: DeleteObject
// leaves it alone.
template <class H>
H KeepAsStock(H object) {
  // The cached fonts and brushes are shared, so one caller's DeleteObject must not take them from
  // the others. A handle that does not resolve is passed through unchanged.
  if (auto gdi = GetHandle<gdi::GdiObject>(reinterpret_cast<HANDLE>(object), gdi::kGdiObjectKind))
    gdi->stock = true;
  return object;
}

// Windows being painted on this thread, innermost last.
struct PaintContext {
  HWND window;
  HDC dc;
};
// A stack, because a window procedure may start another drawing while its own window is being
// painted. Per thread, so GetDC finds only canvases of the drawing that runs on the calling
// thread.
thread_local std::vector<PaintContext> t_painting;

// A 32-bit top-down bitmap in a memory context, with its pixels at hand.
class Canvas {
 public:
  // Negative sizes become 0, yet the bitmap is made at least 1 by 1, since a DIB section cannot
  // have an empty side. width_ and height_ keep the clamped size, so copies of an empty canvas
  // move nothing.
  Canvas(int width, int height) : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = std::max(width_, 1);
    // The negative height asks for a top-down bitmap: row 0 is the top one, as Row() expects.
    info.bmiHeader.biHeight = -std::max(height_, 1);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    // On failure `bits` stays null, which is what ok() reports; check it before calling Row().
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<std::uint32_t*>(bits);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    // The bitmap has to be selected out before it is deleted, and the context goes last.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // A copy would free the same bitmap and context a second time.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool ok() const { return bits_ != nullptr; }
  // Pixels of 32 bits need no row padding, so a row is exactly the bitmap's width: with a width of
  // 10, row 3 starts at pixel 30.
  std::uint32_t* Row(int y) const { return bits_ + static_cast<size_t>(y) * std::max(width_, 1); }

  // Copies the part of `from` at (x, y) of `from` that `area` of `from`
  // allows into this canvas at (0, 0) (direction in) or back (out).
  void CopyFrom(const Canvas& from, int x, int y) { Move(from, x, y, true, {0, 0, from.width_, from.height_}); }
  // The cast is sound because Move with `in` false only reads this canvas and writes to the other
  // one.
  void CopyTo(const Canvas& to, int x, int y, RECT area) const {
    const_cast<Canvas*>(this)->Move(to, x, y, false, area);
  }

 private:
  // Lays this canvas with its corner at (x, y) of `other` and copies the overlap, row by row, in
  // either direction. `area` is in the coordinates of `other` and is first cut to its bounds, so a
  // canvas hanging over an edge touches no pixel outside.
  void Move(const Canvas& other, int x, int y, bool in, RECT area) {
    if (!ok() || !other.ok()) return;
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, other.width_);
    area.bottom = std::min<LONG>(area.bottom, other.height_);
    for (int row = 0; row < height_; ++row) {
      const int oy = y + row;
      if (oy < area.top || oy >= area.bottom) continue;
      // The column range is in this canvas's own coordinates. With x = -3, a width of 10 and an
      // area from 0 to 5, it runs from 3 to 8: five pixels, which land in columns 0 to 4 of
      // `other`.
      const int from_col = std::max<int>(0, area.left - x);
      const int to_col = std::min<int>(width_, area.right - x);
      if (from_col >= to_col) continue;
      std::uint32_t* mine = Row(row) + from_col;
      std::uint32_t* theirs = other.Row(oy) + x + from_col;
      const size_t count = static_cast<size_t>(to_col - from_col);
      if (in) {
        std::memcpy(mine, theirs, count * 4);
      } else {
        std::memcpy(theirs, mine, count * 4);
      }
    }
  }

  int width_;
  int height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

HFONT CaptionFont() {
  std::lock_guard guard(g_lock);
  if (g_paint.caption_font == nullptr) {
    LOGFONTW font{};
    // A negative height asks for the character height in pixels, without the internal leading.
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    std::u16string face = u"Segoe UI";
    // The structure was zeroed, so the copied name is already terminated.
    std::copy(face.begin(), face.end(), font.lfFaceName);
    g_paint.caption_font = KeepAsStock(CreateFontIndirectW(&font));
  }
  return g_paint.caption_font;
}

// The frame a window's styles ask for, drawn in the window's coordinates.
void PaintFrame(const Window& window, HDC hdc) {
  const LONG width = window.rect.right - window.rect.left;
  const LONG height = window.rect.bottom - window.rect.top;
  RECT rect{0, 0, width, height};
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Both must be set; a test for
  // non-zero would take a plain border for a caption.
  const bool caption = (window.style & WS_CAPTION) == WS_CAPTION;
  const bool frame = caption || (window.style & WS_DLGFRAME) != 0 ||
                     (window.ex_style & WS_EX_DLGMODALFRAME) != 0 ||
                     (window.style & WS_THICKFRAME) != 0;
  // Three nested outlines of one pixel. `rect` shrinks after each, so that what follows is drawn
  // inside the frame.
  if (frame) {
    FrameRect(hdc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&rect, -1, -1);
    FrameRect(hdc, &rect, GetSysColorBrush(caption ? COLOR_ACTIVECAPTION : COLOR_BTNFACE));
    InflateRect(&rect, -1, -1);
    FrameRect(hdc, &rect, GetSysColorBrush(caption ? COLOR_ACTIVECAPTION : COLOR_BTNFACE));
    InflateRect(&rect, -1, -1);
  } else if ((window.style & WS_BORDER) != 0) {
    FrameRect(hdc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&rect, -1, -1);
  }
  if (caption) {
    RECT bar{rect.left, rect.top, rect.right, rect.top + GetSystemMetrics(SM_CYCAPTION)};
    FillRect(hdc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
    HGDIOBJ old = SelectObject(hdc, CaptionFont());
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT text = bar;
    text.left += 6;
    text.right -= 6;
    DrawTextW(hdc, window.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, old);
    // The sunken edge below goes round what is left under the caption, not round the caption
    // itself.
    rect.top = bar.bottom;
  }
  if ((window.ex_style & WS_EX_CLIENTEDGE) != 0) {
    DrawEdge(hdc, &rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  } else if ((window.ex_style & WS_EX_STATICEDGE) != 0) {
    DrawEdge(hdc, &rect, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  }
}

// Paints one window and then its descendants over it. `at` is the window's top left corner in the
// picture; `clip`, also in picture coordinates, is the part its ancestors leave visible. The
// pixels below are copied in, the frame and client area drawn over them, and the result written
// back through `clip`. Children come after that, as they start from what their parent left in the
// picture.
void PaintTree(HWND handle, const Canvas& picture, POINT at, RECT clip) {
  auto window = Peek(handle);
  // A hidden window ends the walk here, so its children are not drawn either.
  if (window == nullptr || (window->style & WS_VISIBLE) == 0) return;
  const int width = window->rect.right - window->rect.left;
  const int height = window->rect.bottom - window->rect.top;
  // Widened before multiplying: 100000 by 100000 would overflow an int, and as 10,000,000,000 it
  // is simply over the limit.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) return;
  Canvas whole(width, height);
  if (!whole.ok()) return;
  whole.CopyFrom(picture, at.x, at.y);
  PaintFrame(*window, whole.dc());
  const RECT client = ClientArea(*window);
  const int cw = client.right - client.left;
  const int ch = client.bottom - client.top;
  if (cw > 0 && ch > 0) {
    // A canvas of its own puts the client area's corner at (0, 0), where the procedure expects it,
    // and keeps its drawing off the frame.
    Canvas inside(cw, ch);
    inside.CopyFrom(whole, client.left, client.top);
    // From here until the pop, GetDC and BeginPaint for this window answer the client canvas. The
    // entry must go before `inside` is destroyed, or they would hand out a deleted context.
    t_painting.push_back(PaintContext{handle, inside.dc()});
    SendMessageW(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(inside.dc()), 0);
    SendMessageW(handle, WM_PAINT, 0, 0);
    t_painting.pop_back();
    inside.CopyTo(whole, client.left, client.top, {0, 0, width, height});
  }
  whole.CopyTo(picture, at.x, at.y, clip);
  // The client area in picture coordinates, cut to what is visible. It becomes the clip of the
  // children, so each level can only narrow it.
  RECT inner{at.x + client.left, at.y + client.top, at.x + client.right, at.y + client.bottom};
  IntersectRect(&inner, &inner, &clip);
  if (IsRectEmpty(&inner)) return;
  // The first child is at the top: children are painted from the last up.
  const std::vector<HWND> children(window->children.rbegin(), window->children.rend());
  for (HWND child : children) {
    auto c = Peek(child);
    if (c == nullptr) continue;
    // A child's rectangle counts from its parent's client corner. With the parent at (10, 10), its
    // client area at (3, 23) and the child at (5, 5), the child is painted at (18, 38).
    PaintTree(child, picture,
              {at.x + client.left + c->rect.left, at.y + client.top + c->rect.top}, inner);
  }
}

}  // namespace

// Searches from the innermost paint outwards. Null means that the window is not being painted on
// this thread, and GetDC then falls back to a scratch context.
HDC PaintTarget(HWND window) {
  for (auto it = t_painting.rbegin(); it != t_painting.rend(); ++it)
    if (it->window == window) return it->dc;
  return nullptr;
}

// Made once and then shared; KeepAsStock protects it from a control that deletes the font it was
// given.
HFONT DefaultFont() {
  std::lock_guard guard(g_lock);
  if (g_paint.default_font == nullptr) {
    LOGFONTW font{};
    font.lfHeight = -11;
    font.lfWeight = FW_NORMAL;
    std::u16string face = u"MS Shell Dlg";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    g_paint.default_font = KeepAsStock(CreateFontIndirectW(&font));
  }
  return g_paint.default_font;
}

// A window that answers 0 to WM_GETFONT has no font of its own and gets the shared default.
HFONT FontOf(HWND window) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  return font != nullptr ? font : DefaultFont();
}

// The parent may choose the colours; if it answers no brush, the defaults in DefWindowProcW apply.
// Handlers also set text and background colours on `hdc` as a side effect, so pass the context
// that will be drawn on.
HBRUSH ControlColors(HWND control, HDC hdc, UINT message) {
  HWND parent = GetParent(control);
  LRESULT brush = 0;
  if (parent != nullptr)
    brush = SendMessageW(parent, message, reinterpret_cast<WPARAM>(hdc),
                         reinterpret_cast<LPARAM>(control));
  if (brush == 0) brush = DefWindowProcW(control, message, reinterpret_cast<WPARAM>(hdc), 0);
  return reinterpret_cast<HBRUSH>(brush);
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" {

// An index out of range answers 0, which is also black, so callers cannot tell the two apart.
DWORD WINAPI GetSysColor(int index) {
  return index >= 0 && index < kColorCount ? kSysColors[index] : 0;
}

HBRUSH WINAPI GetSysColorBrush(int index) {
  if (index < 0 || index >= kColorCount) return nullptr;
  std::lock_guard guard(g_lock);
  // The first request for an index inserts a null entry, which the next line fills. The brush
  // belongs to the cache, so callers do not delete it.
  auto& brush = g_paint.brushes[index];
  if (brush == nullptr) brush = KeepAsStock(CreateSolidBrush(kSysColors[index]));
  return brush;
}

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr || brush == nullptr) return 0;
  const auto value = reinterpret_cast<ULONG_PTR>(brush);
  // Small values are a colour index plus one: COLOR_BTNFACE + 1 is 16 and becomes index 15. This
  // relies on real brush handles lying above kColorCount.
  if (value <= static_cast<ULONG_PTR>(kColorCount)) brush = GetSysColorBrush(static_cast<int>(value) - 1);
  HGDIOBJ old = SelectObject(hdc, brush);
  const BOOL done = PatBlt(hdc, rect->left, rect->top, rect->right - rect->left,
                           rect->bottom - rect->top, PATCOPY);
  SelectObject(hdc, old);
  return done;
}

int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr || brush == nullptr || rect->right <= rect->left ||
      rect->bottom <= rect->top)
    return 0;
  // Four strips one pixel thick, all inside the rectangle because right and bottom are exclusive.
  // The corners are painted twice, which does no harm with a plain fill.
  const RECT sides[] = {{rect->left, rect->top, rect->right, rect->top + 1},
                        {rect->left, rect->bottom - 1, rect->right, rect->bottom},
                        {rect->left, rect->top, rect->left + 1, rect->bottom},
                        {rect->right - 1, rect->top, rect->right, rect->bottom}};
  for (const RECT& side : sides) FillRect(hdc, &side, brush);
  return 1;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
  if (rect == nullptr) return FALSE;
  RECT r = *rect;
  // Each line: light (top, left) and dark (bottom, right) colours.
  struct Line {
    UINT bit;
    int light;
    int dark;
  };
  // The order matters: the two outer lines come first and the two inner ones after, so that each
  // pass can pick its pair by index.
  const Line lines[] = {{BDR_RAISEDOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
                        {BDR_SUNKENOUTER, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
                        {BDR_RAISEDINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
                        {BDR_SUNKENINNER, COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
  // Pass 0 draws the outer line and pass 1 the inner one. EDGE_SUNKEN sets one bit of each pair
  // and so gets both. The dark sides are drawn after the light ones and take the shared corners.
  for (int pass = 0; pass < 2; ++pass) {
    bool drawn = false;
    for (int i = pass * 2; i < pass * 2 + 2; ++i) {
      if ((edge & lines[i].bit) == 0) continue;
      HBRUSH light = GetSysColorBrush(lines[i].light);
      HBRUSH dark = GetSysColorBrush(lines[i].dark);
      if ((flags & BF_TOP) != 0) {
        RECT s{r.left, r.top, r.right, r.top + 1};
        FillRect(hdc, &s, light);
      }
      if ((flags & BF_LEFT) != 0) {
        RECT s{r.left, r.top, r.left + 1, r.bottom};
        FillRect(hdc, &s, light);
      }
      if ((flags & BF_BOTTOM) != 0) {
        RECT s{r.left, r.bottom - 1, r.right, r.bottom};
        FillRect(hdc, &s, dark);
      }
      if ((flags & BF_RIGHT) != 0) {
        RECT s{r.right - 1, r.top, r.right, r.bottom};
        FillRect(hdc, &s, dark);
      }
      drawn = true;
    }
    // Moves inwards only past the sides just drawn. EDGE_SUNKEN with BF_RECT on (0, 0, 20, 20)
    // leaves (2, 2, 18, 18); a single line leaves (1, 1, 19, 19).
    if (drawn) {
      if ((flags & BF_LEFT) != 0) ++r.left;
      if ((flags & BF_TOP) != 0) ++r.top;
      if ((flags & BF_RIGHT) != 0) --r.right;
      if ((flags & BF_BOTTOM) != 0) --r.bottom;
    }
  }
  if ((flags & BF_MIDDLE) != 0) FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
  // Without BF_ADJUST the caller's rectangle stays as it was.
  if ((flags & BF_ADJUST) != 0) *rect = r;
  return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect) {
  if (rect == nullptr) return FALSE;
  HBRUSH gray = GetSysColorBrush(COLOR_BTNSHADOW);
  HGDIOBJ old = SelectObject(hdc, gray);
  // The vertical sides leave out the corner pixels. The drawing inverts, so a corner covered twice
  // would cancel itself out. For the same reason a second call with the same rectangle removes the
  // first.
  const RECT sides[] = {{rect->left, rect->top, rect->right, rect->top + 1},
                        {rect->left, rect->bottom - 1, rect->right, rect->bottom},
                        {rect->left, rect->top + 1, rect->left + 1, rect->bottom - 1},
                        {rect->right - 1, rect->top + 1, rect->right, rect->bottom - 1}};
  for (const RECT& s : sides) PatBlt(hdc, s.left, s.top, s.right - s.left, s.bottom - s.top, PATINVERT);
  SelectObject(hdc, old);
  return TRUE;
}

BOOL WINAPI InvalidateRect(HWND window, const RECT*, BOOL) {
  // Nothing is on a screen: a window is painted whole whenever it is drawn.
  return window == nullptr || IsWindow(window) ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND window) { return IsWindow(window); }

BOOL WINAPI RedrawWindow(HWND window, const RECT*, HRGN, UINT) {
  return window == nullptr || IsWindow(window) ? TRUE : FALSE;
}

HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  if (Get(window) == nullptr || paint == nullptr) return nullptr;
  *paint = PAINTSTRUCT{};
  // The update area is the whole client area, since no invalid region is kept.
  GetClientRect(window, &paint->rcPaint);
  // Under PaintTree this is the window's canvas, otherwise a scratch context. EndPaint hands it to
  // ReleaseDC, which deals with either.
  paint->hdc = GetDC(window);
  return paint->hdc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint != nullptr) ReleaseDC(window, paint->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND window) {
  if (HDC target = PaintTarget(window)) return target;
  // Outside a paint the window is on no canvas: a context of the display's
  // format stands in, so what is made compatible with it has colour.
  HDC scratch = plat::gdi::CreateDisplayContext();
  std::lock_guard guard(g_lock);
  g_paint.scratch.insert(scratch);
  return scratch;
}

int WINAPI ReleaseDC(HWND, HDC hdc) {
  {
    std::lock_guard guard(g_lock);
    // A context not in the set was not made by GetDC, such as the canvas context of a running
    // paint. It belongs to its Canvas and must outlive this call, so it is left alone.
    if (g_paint.scratch.erase(hdc) == 0) return 1;
  }
  DeleteDC(hdc);
  return 1;
}

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  *rect = {left, top, right, bottom};
  return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT target, const RECT* source) {
  if (target == nullptr || source == nullptr) return FALSE;
  *target = *source;
  return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

// Negative amounts shrink. Nothing stops the sides from crossing: a width of 1 shrunk by 1 ends
// with right left of left, which IsRectEmpty and FrameRect treat as empty.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

// A null pointer counts as empty, and so does a rectangle whose sides have crossed.
BOOL WINAPI IsRectEmpty(const RECT* rect) {
  return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

BOOL WINAPI IntersectRect(LPRECT target, const RECT* a, const RECT* b) {
  if (target == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Worked out in a local first, so `target` may be one of the inputs, as in PaintTree. Rectangles
  // that merely touch, 0 to 10 and 10 to 20, give left = right = 10 and count as empty.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *target = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *target = r;
  return TRUE;
}

BOOL WINAPI UnionRect(LPRECT target, const RECT* a, const RECT* b) {
  if (target == nullptr || a == nullptr || b == nullptr) return FALSE;
  // An empty rectangle adds nothing: (0, 0, 0, 0) joined with (5, 5, 9, 9) stays (5, 5, 9, 9) and
  // is not stretched to the origin. If both are empty the answer is FALSE.
  if (IsRectEmpty(a)) return CopyRect(target, b) && !IsRectEmpty(b);
  if (IsRectEmpty(b)) return CopyRect(target, a);
  *target = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
             std::max(a->bottom, b->bottom)};
  return TRUE;
}

// Left and top belong to the rectangle, right and bottom do not, so a point on a shared border is
// in only one of two neighbours.
BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
  return rect != nullptr && point.x >= rect->left && point.x < rect->right &&
                 point.y >= rect->top && point.y < rect->bottom
             ? TRUE
             : FALSE;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a != nullptr && b != nullptr && a->left == b->left && a->top == b->top &&
                 a->right == b->right && a->bottom == b->bottom
             ? TRUE
             : FALSE;
}

}  // extern "C"

namespace ctl {

// Draws the window and its descendants into a picture of the window's size. A bad handle, an empty
// or oversized window or a failed bitmap gives a default Picture, so callers should check its
// size.
Picture DrawWindow(HWND handle) {
  Picture picture;
  auto window = Peek(handle);
  if (window == nullptr) return picture;
  const int width = window->rect.right - window->rect.left;
  const int height = window->rect.bottom - window->rect.top;
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) return picture;
  Canvas canvas(width, height);
  if (!canvas.ok()) return picture;
  RECT all{0, 0, width, height};
  // The backdrop shows wherever neither the window nor its children paint.
  FillRect(canvas.dc(), &all, GetSysColorBrush(COLOR_APPWORKSPACE));
  // A child is drawn on its own, as if its parents were visible.
  const DWORD style = window->style;
  // PaintTree skips hidden windows, so the bit is set for the duration of the drawing and the
  // former style put back afterwards. Hidden children stay hidden.
  window->style |= WS_VISIBLE;
  PaintTree(handle, canvas, {0, 0}, all);
  window->style = style;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<size_t>(width) * height);
  // The top byte of a 32-bit GDI pixel carries no colour and may hold anything, so it is cleared
  // to let pictures be compared by value.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.pixels[static_cast<size_t>(y) * width + x] = canvas.Row(y)[x] & 0xFFFFFF;
  return picture;
}

// `pixels` must hold width times height entries, because the rows are copied without a further
// check.
bool WritePng(const Picture& picture, const std::string& path) {
  if (picture.width <= 0 || picture.height <= 0) return false;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards, or
  // it may work from stale data.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Copied row by row because cairo chooses the stride, which may be wider than width times 4.
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(data + static_cast<size_t>(y) * stride,
                picture.pixels.data() + static_cast<size_t>(y) * picture.width,
                static_cast<size_t>(picture.width) * 4);
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

// `picture` is written only once the file has been read and its format accepted, so on failure it
// keeps its former contents.
bool ReadPng(const std::string& path, Picture* picture) {
  if (picture == nullptr) return false;
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return false;
  }
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  // These two formats keep a pixel in 32 bits with the colours in the same places; the loop below
  // would misread others.
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) {
    cairo_surface_destroy(surface);
    return false;
  }
  picture->width = cairo_image_surface_get_width(surface);
  picture->height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  picture->pixels.resize(static_cast<size_t>(picture->width) * picture->height);
  for (int y = 0; y < picture->height; ++y) {
    // Only the colour bits are kept. Cairo stores ARGB32 with the colour multiplied by the alpha,
    // so a half transparent pixel comes out darker, as if laid on black.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < picture->width; ++x)
      picture->pixels[static_cast<size_t>(y) * picture->width + x] = row[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(surface);
  return true;
}

// Counts pixels, not channels. Pictures of different size count as wholly different, by the area
// of the larger one. For equal sizes both pixel arrays must be equally long, as the index runs
// over `a` alone.
size_t CountDifferentPixels(const Picture& a, const Picture& b, int tolerance) {
  if (a.width != b.width || a.height != b.height)
    return static_cast<size_t>(std::max(a.width * a.height, b.width * b.height));
  size_t count = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int ca = static_cast<int>((a.pixels[i] >> shift) & 0xFF);
      const int cb = static_cast<int>((b.pixels[i] >> shift) & 0xFF);
      // The tolerance is allowed for each channel and is inclusive: with a tolerance of 2, 100
      // against 102 passes and 100 against 103 counts.
      if (std::abs(ca - cb) > tolerance) {
        ++count;
        // One differing channel is enough; going on could count the same pixel up to three times.
        break;
      }
    }
  }
  return count;
}

}  // namespace ctl

namespace plat::ui {

// Prepares a control's paint for as long as the object lives: context, client area, font, colours
// and brush. Create it while handling WM_PAINT, so that BeginPaint finds the window's canvas.
ControlPaint::ControlPaint(HWND window, UINT color_message, bool fill) : window_(window) {
  dc = BeginPaint(window, &paint_);
  // Saved before anything is changed, so the destructor can undo the colours and modes set here or
  // by the drawing code.
  saved_ = SaveDC(dc);
  GetClientRect(window, &client);
  enabled = IsWindowEnabled(window) != FALSE;
  old_font_ = SelectObject(dc, FontOf(window));
  SetBkMode(dc, TRANSPARENT);
  // Comes after the defaults, so that the parent's answer to the colour message can override them.
  brush = ControlColors(window, dc, color_message);
  // Has to follow ControlColors, which sets the text colour and would otherwise overwrite the
  // gray.
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  if (fill && brush != nullptr) FillRect(dc, &client, brush);
}

// EndPaint comes last because it may delete a scratch context, which the two steps before it still
// need.
ControlPaint::~ControlPaint() {
  SelectObject(dc, old_font_);
  RestoreDC(dc, saved_);
  EndPaint(window_, &paint_);
}

// Answers the height DrawTextW reports, or 0 for an empty text. `rect` is a copy, so changes
// DrawTextW makes to it do not reach the caller. The gray for a disabled label is set only for
// this call.
int DrawLabel(HDC hdc, const std::u16string& text, RECT rect, UINT format, bool enabled) {
  if (text.empty()) return 0;
  const COLORREF old = enabled ? GetTextColor(hdc) : SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
  const int height = DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  if (!enabled) SetTextColor(hdc, old);
  return height;
}

void FillSolid(HDC hdc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(hdc, &rect, brush);
  // FillRect has already selected the brush out of the context, so it can be deleted here.
  DeleteObject(brush);
}

// Builds a triangle from strips one pixel thick, each two pixels longer than the one before,
// starting at the tip. Directions 0, 1 and 2 point up, down and left; any other value points
// right.
void DrawArrow(HDC hdc, RECT rect, int direction, bool enabled) {
  const COLORREF color = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  const int cx = (rect.left + rect.right) / 2;
  const int cy = (rect.top + rect.bottom) / 2;
  // A quarter of the shorter side, but at least 2 so that a tiny button still shows a shape. A 16
  // by 16 rectangle gives 4 strips, 1, 3, 5 and 7 pixels long.
  const int size = std::max<int>(2, std::min(rect.right - rect.left, rect.bottom - rect.top) / 4);
  for (int i = 0; i < size; ++i) {
    RECT line{};
    switch (direction) {
      case 0:  // up: widest row at the bottom
        // For that 16 by 16 case the centre is (8, 8): the tip is at row 6 and the widest strip,
        // columns 5 to 11, at row 9.
        line = {cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1};
        break;
      case 1:
        // The tip is the lowest row and the strips widen upwards.
        line = {cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1};
        break;
      case 2:
        // Here the strips are columns, with the tip at the left.
        line = {cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1};
        break;
      default:
        line = {cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1};
        break;
    }
    FillSolid(hdc, line, color);
  }
}

void DrawButtonFace(HDC hdc, RECT rect, bool pushed, bool is_default) {
  FillRect(hdc, &rect, GetSysColorBrush(COLOR_BTNFACE));
  if (is_default) {
    FrameRect(hdc, &rect, GetSysColorBrush(COLOR_HIGHLIGHT));
    // The rest of the button is drawn one pixel further in, so the highlight outline stays visible
    // around it.
    InflateRect(&rect, -1, -1);
  }
  // A pushed button gets a flat outline only; leaving out the raised inner edge is what makes it
  // look pressed.
  if (pushed) {
    FrameRect(hdc, &rect, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    FrameRect(hdc, &rect, GetSysColorBrush(COLOR_3DDKSHADOW));
    InflateRect(&rect, -1, -1);
    DrawEdge(hdc, &rect, BDR_RAISEDINNER, BF_RECT);
  }
}

}  // namespace plat::ui
