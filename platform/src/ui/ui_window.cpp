// Window classes and windows: creation and destruction, window data,
// family, visibility, enabling and places.
#include "ui_window.h"

#include "system/state.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <map>
#include <mutex>

namespace plat::ui {

// Keeps the window tree and class table behind the Win32 window calls. Creation looks up a class,
// adds a handle, links the window to its parent or the top-level list, then sends the creation
// messages; Destroy undoes this from the owned windows and children upward. Handles are turned
// into shared Window objects by Peek or Get, which keeps an object alive while its handlers run.
// Rectangles are stored relative to the parent's client area, and ClientOrigin walks up the
// parents to reach screen coordinates. The class table and top-level list share one lock, which is
// released before messages are sent.
constinit const HandleKind kWindowKind{"window", false};

namespace {

// The screen every top-level window is placed on.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// Caption and frame sizes of the flat look the windows are drawn in.
constexpr int kCaptionHeight = 22;
constexpr int kDialogFrame = 3;
constexpr int kBorder = 1;
constexpr int kClientEdge = 2;

// Owns the registered classes. Windows hold their own shared pointer to a class, so replacing or
// unregistering an entry does not pull it from under an existing window.
struct ClassTable {
  std::map<std::u16string, std::shared_ptr<WindowClass>> by_name;  // upper-case names
  ATOM next_atom = 0xC000;
  bool system_made = false;
};

// Guards g_classes and g_top_level, not the fields of a window. It is not recursive: code that
// sends messages or calls back must copy what it needs and release the lock first, since a handler
// may call straight back into these functions.
std::mutex g_lock;
ClassTable g_classes;
// WindowFromPoint searches from the back, so the last window added counts as topmost.
std::vector<HWND> g_top_level;  // creation order

// Keeps the name as a bare pointer, so the string passed to SystemClass has to outlive the row; a
// literal does.
struct SystemClassRow {
  const char16_t* name;
  WNDPROC proc;
  int window_extra;
  int background_color;
  UINT style;
};
std::vector<SystemClassRow>& SystemRows() {
  // A function-local static is built on first use, so SystemClass objects in other source files
  // can add rows during static initialization, whatever order those files are initialized in.
  static std::vector<SystemClassRow> rows;
  return rows;
}

// Folds ASCII letters only; other characters must match exactly in class and property names.
std::u16string Upper(std::u16string text) {
  for (auto& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

// Gives an integer name a text form, such as "#49152" for 0xC000, so that both kinds of name can
// serve as string keys.
std::u16string AtomName(ATOM atom) {
  std::u16string name = u"#";
  for (char c : std::to_string(atom)) name += static_cast<char16_t>(c);
  return name;
}

// Called with g_lock held.
void MakeSystemClasses() {
  if (g_classes.system_made) return;
  // Set once per table. A reset installs a fresh table with the flag false, and the next lookup
  // builds the system classes again from the rows.
  g_classes.system_made = true;
  for (const auto& row : SystemRows()) {
    auto klass = std::make_shared<WindowClass>();
    klass->name = row.name;
    klass->proc = row.proc;
    klass->window_extra = row.window_extra;
    klass->style = row.style | CS_GLOBALCLASS;
    // Win32 writes a system colour as a brush by adding 1 to its index, which keeps colour 0
    // distinct from a null brush.
    klass->background = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(row.background_color + 1));
    klass->system = true;
    klass->atom = g_classes.next_atom++;
    g_classes.by_name[Upper(klass->name)] = klass;
  }
}

// Leaves SystemRows alone: its rows come from static constructors, which do not run a second time.
const ResetHook g_reset([] {
  std::lock_guard guard(g_lock);
  g_classes = ClassTable{};
  g_top_level.clear();
});

// The caller must hold g_lock. The system classes are made on the first lookup, so they exist
// before a name is searched.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name) {
  MakeSystemClasses();
  if (name == nullptr) return nullptr;
  if (IS_INTRESOURCE(name)) {
    const auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    // The table is keyed by name, so an atom needs a walk through the entries.
    for (const auto& [key, klass] : g_classes.by_name)
      if (klass->atom == atom) return klass;
    return nullptr;
  }
  auto found = g_classes.by_name.find(Upper(name));
  return found != g_classes.by_name.end() ? found->second : nullptr;
}

ATOM Register(const WNDCLASSEXW& wc) {
  // Negative extra sizes have to be refused here, because CreateWindowExW converts window_extra to
  // size_t, where -1 would ask for an enormous block.
  if (wc.lpszClassName == nullptr || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
      wc.cbWndExtra > 4096 || (!IS_INTRESOURCE(wc.lpszClassName) && *wc.lpszClassName == 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard guard(g_lock);
  MakeSystemClasses();
  std::u16string name = IS_INTRESOURCE(wc.lpszClassName)
                            ? AtomName(static_cast<ATOM>(
                                  reinterpret_cast<ULONG_PTR>(wc.lpszClassName)))
                            : std::u16string(wc.lpszClassName);
  // operator[] adds an empty slot for a new name. The one early return below happens with a filled
  // slot, so no empty entry is left for the atom search to stumble on.
  auto& slot = g_classes.by_name[Upper(name)];
  // An application may take over the name of a system class, but not that of another registered
  // class.
  if (slot != nullptr && !slot->system) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto klass = std::make_shared<WindowClass>();
  klass->name = name;
  klass->style = wc.style;
  klass->proc = wc.lpfnWndProc;
  klass->class_extra = wc.cbClsExtra;
  klass->window_extra = wc.cbWndExtra;
  klass->instance = wc.hInstance;
  klass->icon = wc.hIcon;
  klass->cursor = wc.hCursor;
  klass->background = wc.hbrBackground;
  klass->atom = g_classes.next_atom++;
  slot = klass;
  return klass->atom;
}

void RemoveFrom(std::vector<HWND>& list, HWND window) {
  list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

// Atoms and strings share one key space, and strings are folded to upper case, so property names
// ignore ASCII case.
std::u16string PropKey(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return AtomName(static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)));
  return Upper(name);
}

// Sends WM_DESTROY to the window and then its children, WM_NCDESTROY once
// the children are gone, and takes it out of every table.
void Destroy(HWND handle) {
  auto window = Peek(handle);
  // The flag stops a second pass when a handler of the messages below calls DestroyWindow on the
  // same window again.
  if (window == nullptr || window->destroying) return;
  window->destroying = true;
  std::vector<HWND> owned;
  {
    // Owned windows are collected under the lock and destroyed after it is released, since Destroy
    // takes the lock itself and sends messages.
    std::lock_guard guard(g_lock);
    for (HWND top : g_top_level)
      if (auto other = Peek(top); other != nullptr && other->owner == handle) owned.push_back(top);
  }
  for (HWND other : owned) Destroy(other);
  if (window->parent != nullptr && (window->ex_style & WS_EX_NOPARENTNOTIFY) == 0)
    SendMessageW(window->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, window->id),
                 reinterpret_cast<LPARAM>(handle));
  SendMessageW(handle, WM_DESTROY, 0, 0);
  // Iterates over a copy, because each child destroyed removes itself from window->children.
  for (HWND child : std::vector<HWND>(window->children)) Destroy(child);
  SendMessageW(handle, WM_NCDESTROY, 0, 0);
  // The links are cut after WM_NCDESTROY, so handlers can still ask for the parent and siblings up
  // to that point.
  if (auto parent = Peek(window->parent)) RemoveFrom(parent->children, handle);
  {
    std::lock_guard guard(g_lock);
    RemoveFrom(g_top_level, handle);
  }
  // Comes last, because the messages above are addressed through the handle.
  CloseHandleOf(reinterpret_cast<HANDLE>(handle), &kWindowKind);
}

// The window a place in `window`'s coordinates is relative to.
POINT ScreenOffset(HWND window) {
  // A null window stands for the screen, which ends the climb in ClientOrigin and lets
  // MapWindowPoints take null for either side.
  if (window == nullptr) return {0, 0};
  return ClientOrigin(window);
}

void SendPositionChange(const std::shared_ptr<Window>& window, RECT old_rect, bool created = false) {
  const HWND handle = window->self;
  // A reference, not a copy: if the WM_SIZE handler moves the window, the WM_MOVE test below sees
  // the new place.
  const RECT& now = window->rect;
  // A new window has no earlier rectangle to differ from, so created forces both messages.
  if (created || now.right - now.left != old_rect.right - old_rect.left ||
      now.bottom - now.top != old_rect.bottom - old_rect.top) {
    RECT client = ClientArea(*window);
    SendMessageW(handle, WM_SIZE, 0,
                 MAKELPARAM(client.right - client.left, client.bottom - client.top));
  }
  if (created || now.left != old_rect.left || now.top != old_rect.top) {
    POINT origin = ClientOrigin(handle);
    // WM_MOVE carries the client area's corner relative to the parent's client area, so a child
    // has the parent's origin taken off again.
    if (window->parent != nullptr) {
      POINT parent = ClientOrigin(window->parent);
      origin.x -= parent.x;
      origin.y -= parent.y;
    }
    SendMessageW(handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  }
}

}  // namespace

DWORD Window::Close() { return 0; }

std::shared_ptr<Window> Peek(HWND window) {
  if (window == nullptr) return nullptr;
  // Saves and restores the last error, so a lookup that fails inside another call does not disturb
  // what the caller will read. Use Get where a bad handle should be reported.
  const DWORD error = GetLastError();
  auto found = GetHandle<Window>(reinterpret_cast<HANDLE>(window), kWindowKind);
  SetLastError(error);
  return found;
}

std::shared_ptr<Window> Get(HWND window) {
  auto found = Peek(window);
  if (found == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return found;
}

// The shared pointer keeps the class valid after the lock is released, even if it is unregistered
// meanwhile.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name) {
  std::lock_guard guard(g_lock);
  return FindClassLocked(name);
}

// Only queues a row. It has to run before the first class lookup, because MakeSystemClasses reads
// the rows once per table.
SystemClass::SystemClass(const char16_t* name, WNDPROC proc, int window_extra,
                         int background_color, UINT style) {
  SystemRows().push_back(SystemClassRow{name, proc, window_extra, background_color, style});
}

RECT NonClientInsets(DWORD style, DWORD ex_style) {
  RECT insets{0, 0, 0, 0};
  int frame = 0;
  // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a
  // plain nonzero test would take a simple border for a caption.
  if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME) != 0 ||
      (ex_style & WS_EX_DLGMODALFRAME) != 0 || (style & WS_THICKFRAME) != 0) {
    frame = kDialogFrame;
  } else if ((style & WS_BORDER) != 0) {
    frame = kBorder;
  }
  // Edges add to the frame: a captioned window with a client edge has 3 + 2 = 5 on the sides and
  // bottom, and 5 + 22 = 27 on top.
  if ((ex_style & WS_EX_CLIENTEDGE) != 0) frame += kClientEdge;
  if ((ex_style & WS_EX_STATICEDGE) != 0) frame += kBorder;
  insets = {frame, frame, frame, frame};
  if ((style & WS_CAPTION) == WS_CAPTION) insets.top += kCaptionHeight;
  return insets;
}

RECT ClientArea(const Window& window) {
  const RECT insets = NonClientInsets(window.style, window.ex_style);
  const LONG width = window.rect.right - window.rect.left;
  const LONG height = window.rect.bottom - window.rect.top;
  // Relative to the window's own corner. The max keeps a small window from getting a negative
  // area: width 4 with insets of 5 gives left and right both 5, so zero width.
  RECT client{insets.left, insets.top, std::max(insets.left, width - insets.right),
              std::max(insets.top, height - insets.bottom)};
  return client;
}

// Adds up the chain of parents. A captioned top-level window at 100,100 has its client corner at
// 103,125, and a borderless child at 10,10 inside it starts at 113,135.
POINT ClientOrigin(HWND handle) {
  auto window = Peek(handle);
  if (window == nullptr) return {0, 0};
  POINT base = ScreenOffset(window->parent);
  const RECT client = ClientArea(*window);
  return {base.x + window->rect.left + client.left, base.y + window->rect.top + client.top};
}

// Shared fallback for control procedures. The state may be missing, so the font messages check for
// it.
LRESULT ControlDefault(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto found = Peek(window);
  ControlState* state = found != nullptr ? found->control.get() : nullptr;
  switch (message) {
    case WM_SETFONT:
      if (state != nullptr) state->font = reinterpret_cast<HFONT>(wparam);
      return 0;
    case WM_GETFONT:
      return state != nullptr ? reinterpret_cast<LRESULT>(state->font) : 0;
    case WM_ERASEBKGND:
      // Reports the background as erased without drawing, so a control that relies on this has to
      // cover its own background when it paints.
      return 1;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT NotifyCommand(HWND control, WORD code) {
  auto window = Peek(control);
  if (window == nullptr || window->parent == nullptr) return 0;
  // wParam has 16 bits for the id, so a larger id is cut; the control handle in lParam still
  // identifies the sender.
  return SendMessageW(window->parent, WM_COMMAND,
                      MAKEWPARAM(static_cast<WORD>(window->id), code),
                      reinterpret_cast<LPARAM>(control));
}

// The message is synchronous and passes the caller's own structure, so a receiver can change
// fields that the caller reads afterwards, as Step does with iDelta.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code) {
  auto window = Peek(control);
  if (window == nullptr) return 0;
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(window->id);
  header->code = code;
  // Falls back to the owner for a window without a parent. With neither, the result is 0, which
  // Step takes as permission.
  HWND parent = window->parent != nullptr ? window->parent : window->owner;
  if (parent == nullptr) return 0;
  return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

std::u16string TextOf(HWND window) {
  const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  // One extra character leaves room for the terminator that WM_GETTEXT writes; the resize below
  // drops it.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const auto copied = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  // The count comes from a window procedure, so it is held between 0 and the announced length
  // before it sizes the string.
  text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, length)));
  return text;
}

void DestroyAllWindows() {
  std::vector<HWND> top;
  {
    std::lock_guard guard(g_lock);
    top = g_top_level;
  }
  // Newest first, over a copy. A window that already went with its owner is skipped, since Destroy
  // returns when the handle is no longer known.
  for (auto it = top.rbegin(); it != top.rend(); ++it) Destroy(*it);
}

}  // namespace plat::ui

using namespace plat::ui;

extern "C" {

// Classes ----------------------------------------------------------------------

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* window_class) {
  if (window_class == nullptr || window_class->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(*window_class);
}

ATOM WINAPI RegisterClassW(const WNDCLASSW* window_class) {
  if (window_class == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The fields are filled by position, so the order must follow WNDCLASSEXW; the last null is the
  // small icon, which WNDCLASSW lacks.
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW),         window_class->style,         window_class->lpfnWndProc,
                 window_class->cbClsExtra,    window_class->cbWndExtra,    window_class->hInstance,
                 window_class->hIcon,         window_class->hCursor,       window_class->hbrBackground,
                 window_class->lpszMenuName,  window_class->lpszClassName, nullptr};
  return Register(ex);
}

// The instance is ignored, as names are unique across the whole table. System classes are refused
// with the same error as unknown names.
BOOL WINAPI UnregisterClassW(LPCWSTR class_name, HINSTANCE) {
  std::lock_guard guard(g_lock);
  auto klass = FindClassLocked(class_name);
  if (klass == nullptr || klass->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  g_classes.by_name.erase(Upper(klass->name));
  return TRUE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE, LPCWSTR class_name, WNDCLASSEXW* info) {
  auto klass = FindClass(class_name);
  if (klass == nullptr || info == nullptr) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *info = WNDCLASSEXW{sizeof(WNDCLASSEXW), klass->style,      klass->proc,
                      klass->class_extra,   klass->window_extra, klass->instance,
                      klass->icon,          klass->cursor,     klass->background,
                      nullptr,              class_name,        nullptr};
  // The atom doubles as the success value; atoms start at 0xC000, so it is not zero.
  return klass->atom;
}

int WINAPI GetClassNameW(HWND window, LPWSTR name, int size) {
  auto found = Get(window);
  if (found == nullptr || name == nullptr || size <= 0) return 0;
  const auto& text = found->klass->name;
  // Leaves room for the terminator: "Button" into a buffer of 4 gives "But" and returns 3.
  const int count = std::min<int>(static_cast<int>(text.size()), size - 1);
  std::copy_n(text.begin(), count, name);
  name[count] = 0;
  return count;
}

ULONG_PTR WINAPI GetClassLongPtrW(HWND window, int index) {
  auto found = Get(window);
  if (found == nullptr) return 0;
  switch (index) {
    case GCLP_HBRBACKGROUND:
      return reinterpret_cast<ULONG_PTR>(found->klass->background);
    case GCLP_WNDPROC:
      return reinterpret_cast<ULONG_PTR>(found->klass->proc);
    case GCL_STYLE:
      return found->klass->style;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

// Creation and destruction -------------------------------------------------------

HWND WINAPI CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
  auto klass = FindClass(class_name);
  if (klass == nullptr || klass->proc == nullptr) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  const bool child = (style & WS_CHILD) != 0;
  std::shared_ptr<Window> parent_window;
  // HWND_MESSAGE is treated as having no parent, so together with WS_CHILD it fails below.
  if (parent != nullptr && parent != HWND_MESSAGE) {
    parent_window = Get(parent);
    // Get has already set the last error.
    if (parent_window == nullptr) return nullptr;
  } else if (child) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  auto window = std::make_shared<Window>();
  window->klass = klass;
  window->proc = klass->proc;
  window->style = style;
  window->ex_style = ex_style;
  window->instance = instance;
  window->extra.assign(static_cast<size_t>(klass->window_extra), 0);
  window->thread = GetCurrentThreadId();
  // CW_USEDEFAULT in x also replaces y, and in width also replaces height, whatever the caller
  // passed there.
  if (x == CW_USEDEFAULT) x = child ? 0 : 100, y = child ? 0 : 100;
  if (width == CW_USEDEFAULT) width = child ? 0 : 640, height = child ? 0 : 480;
  window->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  if (child) {
    window->parent = parent;
    // For a child the menu argument carries the control id.
    window->id = reinterpret_cast<LONG_PTR>(menu);
  } else if (parent_window != nullptr) {
    // For a window without WS_CHILD the parent argument names an owner, and the root above it is
    // stored, so a control passed here resolves to its top-level window.
    window->owner = GetAncestor(parent, GA_ROOT);
  }
  // The handle and the family links have to exist before the first message, because handlers may
  // look up the window, its parent or its siblings.
  const HWND handle = reinterpret_cast<HWND>(AddHandle(window));
  window->self = handle;
  if (child) {
    parent_window->children.push_back(handle);
  } else {
    std::lock_guard guard(g_lock);
    g_top_level.push_back(handle);
  }
  // CREATESTRUCTW lists height before width and y before x.
  CREATESTRUCTW create{param,  instance, menu, parent, height, width, y, x,
                       static_cast<LONG>(style), window_name, class_name, ex_style};
  // A zero from WM_NCCREATE or -1 from WM_CREATE cancels the creation. Destroy still sends its
  // messages, so a procedure must cope with WM_DESTROY after a failed start.
  if (!SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
      SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    Destroy(handle);
    return nullptr;
  }
  // A handler may have destroyed the window during WM_CREATE; the local pointer would still be
  // valid then, but the handle is not.
  if (!IsWindow(handle)) return nullptr;
  SendPositionChange(window, window->rect, true);
  if (child && (ex_style & WS_EX_NOPARENTNOTIFY) == 0)
    SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, window->id),
                 reinterpret_cast<LPARAM>(handle));
  // WS_VISIBLE is already in the stored style, so ShowWindow would see no change and send nothing;
  // the message is sent directly.
  if ((style & WS_VISIBLE) != 0) {
    SendMessageW(handle, WM_SHOWWINDOW, TRUE, 0);
    if (!child) SetActive(handle);
  }
  return handle;
}

BOOL WINAPI DestroyWindow(HWND window) {
  // Get is used for its error code; Destroy itself ignores an unknown handle silently.
  if (Get(window) == nullptr) return FALSE;
  Destroy(window);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND window) {
  auto found = Peek(window);
  return found != nullptr ? TRUE : FALSE;
}

// Window data ---------------------------------------------------------------------

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
  auto found = Get(window);
  if (found == nullptr) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(found->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(found->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(found->parent != nullptr ? found->parent : found->owner);
    case GWLP_ID:
      return found->id;
    case GWL_STYLE:
      // The style passes through a signed LONG, so one with the top bit set comes back negative;
      // callers convert to DWORD, as StyleOf does.
      return static_cast<LONG>(found->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(found->ex_style);
    case GWLP_USERDATA:
      return found->user_data;
    default:
      break;
  }
  // The whole LONG_PTR must fit: with 8 extra bytes and an 8-byte LONG_PTR, index 0 is accepted
  // and 1 is refused.
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > found->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  LONG_PTR value;
  // memcpy, because a byte index need not be aligned for a LONG_PTR.
  std::memcpy(&value, found->extra.data() + index, sizeof value);
  return value;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  auto found = Get(window);
  if (found == nullptr) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(found->proc);
      found->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(found->instance);
      found->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    case GWLP_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(found->owner);
      // Changes the owner of a window without a parent; a child is left as it was, and SetParent
      // is the way to move it.
      if (found->parent == nullptr) found->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWLP_ID:
      old = found->id;
      found->id = value;
      return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      // Refers into the Window object, which found keeps alive even if a handler of the two
      // messages destroys the window.
      DWORD& slot = index == GWL_STYLE ? found->style : found->ex_style;
      old = static_cast<LONG>(slot);
      struct {
        DWORD old_style;
        DWORD new_style;
      } change{slot, static_cast<DWORD>(value)};
      SendMessageW(window, WM_STYLECHANGING, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&change));
      // Stores what the structure holds after WM_STYLECHANGING, so a handler can alter the new
      // style before it takes effect.
      slot = change.new_style;
      SendMessageW(window, WM_STYLECHANGED, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&change));
      return old;
    }
    case GWLP_USERDATA:
      old = found->user_data;
      found->user_data = value;
      return old;
    default:
      break;
  }
  if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > found->extra.size()) {
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
  }
  // The old bytes are read before they are overwritten, because they are the return value.
  std::memcpy(&old, found->extra.data() + index, sizeof old);
  std::memcpy(found->extra.data() + index, &value, sizeof value);
  return old;
}

LONG WINAPI GetWindowLongW(HWND window, int index) {
  return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
  if (Get(window) == nullptr) return FALSE;
  // Goes through WM_SETTEXT and does not touch the stored text, so a window procedure can handle
  // its own text.
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND window, LPWSTR text, int size) {
  if (text == nullptr || size <= 0) return 0;
  // Terminated first, so the caller has an empty string even when the handle is bad.
  text[0] = 0;
  if (Get(window) == nullptr) return 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                       reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextLengthW(HWND window) {
  if (Get(window) == nullptr) return 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetPropW(HWND window, LPCWSTR name, HANDLE data) {
  auto found = Get(window);
  if (found == nullptr || name == nullptr) return FALSE;
  const auto key = PropKey(name);
  // Replaces the value under an existing key, so a name appears once and RemovePropW can stop at
  // its first match.
  for (auto& [k, v] : found->props) {
    if (k == key) {
      v = data;
      return TRUE;
    }
  }
  found->props.emplace_back(key, data);
  return TRUE;
}

HANDLE WINAPI GetPropW(HWND window, LPCWSTR name) {
  auto found = Peek(window);
  if (found == nullptr || name == nullptr) return nullptr;
  const auto key = PropKey(name);
  for (const auto& [k, v] : found->props)
    if (k == key) return v;
  return nullptr;
}

HANDLE WINAPI RemovePropW(HWND window, LPCWSTR name) {
  auto found = Peek(window);
  if (found == nullptr || name == nullptr) return nullptr;
  const auto key = PropKey(name);
  for (auto it = found->props.begin(); it != found->props.end(); ++it) {
    if (it->first == key) {
      HANDLE data = it->second;
      found->props.erase(it);
      return data;
    }
  }
  return nullptr;
}

// Family ---------------------------------------------------------------------------

HWND WINAPI GetParent(HWND window) {
  auto found = Get(window);
  if (found == nullptr) return nullptr;
  return found->parent != nullptr ? found->parent : found->owner;
}

HWND WINAPI SetParent(HWND window, HWND parent) {
  auto found = Get(window);
  if (found == nullptr) return nullptr;
  // The new parent is checked before anything is unlinked, so a bad handle leaves the tree
  // unchanged.
  auto new_parent = parent != nullptr ? Get(parent) : nullptr;
  if (parent != nullptr && new_parent == nullptr) return nullptr;
  HWND old = found->parent;
  if (auto old_parent = Peek(old)) RemoveFrom(old_parent->children, window);
  {
    std::lock_guard guard(g_lock);
    // Takes the window off the top-level list first even if it goes back on, which avoids a
    // duplicate and moves it to the end.
    RemoveFrom(g_top_level, window);
    if (new_parent == nullptr) g_top_level.push_back(window);
  }
  found->parent = parent;
  if (new_parent != nullptr) new_parent->children.push_back(window);
  return old;
}

HWND WINAPI GetAncestor(HWND window, UINT flags) {
  auto found = Get(window);
  if (found == nullptr) return nullptr;
  switch (flags) {
    case GA_PARENT:
      return found->parent;
    case GA_ROOT: {
      HWND at = window;
      while (auto w = Peek(at)) {
        if (w->parent == nullptr) return at;
        at = w->parent;
      }
      return at;
    }
    // Climbs to the root, then follows owners. This counts on owners being root windows, which is
    // how CreateWindowExW stores them.
    case GA_ROOTOWNER: {
      HWND at = GetAncestor(window, GA_ROOT);
      while (auto w = Peek(at)) {
        if (w->owner == nullptr) return at;
        at = w->owner;
      }
      return at;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HWND WINAPI GetWindow(HWND window, UINT command) {
  auto found = Get(window);
  if (found == nullptr) return nullptr;
  if (command == GW_CHILD) return found->children.empty() ? nullptr : found->children.front();
  if (command == GW_OWNER) return found->owner;
  // Works on a copy, so the lock is not held during the search. Children are listed from top to
  // bottom, top-level windows in the order they were added.
  std::vector<HWND> siblings;
  if (auto parent = Peek(found->parent)) {
    siblings = parent->children;
  } else {
    std::lock_guard guard(g_lock);
    siblings = g_top_level;
  }
  auto at = std::find(siblings.begin(), siblings.end(), window);
  switch (command) {
    case GW_HWNDFIRST:
      return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
      return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
      return at == siblings.end() || at + 1 == siblings.end() ? nullptr : *(at + 1);
    case GW_HWNDPREV:
      return at == siblings.begin() || at == siblings.end() ? nullptr : *(at - 1);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

BOOL WINAPI IsChild(HWND parent, HWND window) {
  // Looks through the ancestors at any depth; a window does not count as its own child.
  for (auto w = Peek(window); w != nullptr && w->parent != nullptr; w = Peek(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}

namespace {
// Visits a child before its descendants. False travels up through every level, so one refusal by
// the callback ends the whole walk.
bool EnumDescendants(HWND parent, WNDENUMPROC callback, LPARAM param) {
  auto found = Peek(parent);
  // The callback may have destroyed the child it was just given; the walk then goes on with the
  // next one.
  if (found == nullptr) return true;
  for (HWND child : std::vector<HWND>(found->children)) {
    if (!callback(child, param)) return false;
    if (!EnumDescendants(child, callback, param)) return false;
  }
  return true;
}
}  // namespace

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM param) {
  if (callback == nullptr) return FALSE;
  // A null parent means the screen: top-level windows and everything below them are visited.
  if (parent == nullptr) {
    std::vector<HWND> top;
    {
      std::lock_guard guard(g_lock);
      top = g_top_level;
    }
    for (HWND window : top)
      if (!callback(window, param) || !EnumDescendants(window, callback, param)) return TRUE;
    return TRUE;
  }
  EnumDescendants(parent, callback, param);
  return TRUE;
}

// Null is the form ScreenOffset reads as the screen, so the result can be passed to
// MapWindowPoints.
HWND WINAPI GetDesktopWindow() { return nullptr; }

HWND WINAPI FindWindowW(LPCWSTR class_name, LPCWSTR title) {
  std::vector<HWND> top;
  {
    std::lock_guard guard(g_lock);
    top = g_top_level;
  }
  auto klass = class_name != nullptr ? FindClass(class_name) : nullptr;
  // An unknown class must fail here, since a null klass below means that the class does not
  // matter.
  if (class_name != nullptr && klass == nullptr) return nullptr;
  for (HWND window : top) {
    auto found = Peek(window);
    if (found == nullptr) continue;
    if (klass != nullptr && found->klass != klass) continue;
    if (title != nullptr && found->text != title) continue;
    return window;
  }
  return nullptr;
}

// State -----------------------------------------------------------------------------

BOOL WINAPI ShowWindow(HWND window, int command) {
  auto found = Get(window);
  if (found == nullptr) return FALSE;
  const bool was = (found->style & WS_VISIBLE) != 0;
  const bool show = command != SW_HIDE;
  if (was != show) {
    // Sent before the style bit changes, so a handler that asks IsWindowVisible sees the earlier
    // state.
    SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (show) {
      found->style |= WS_VISIBLE;
    } else {
      found->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
  }
  // Not tied to a change of visibility: showing a visible top-level window activates it again.
  if (show && found->parent == nullptr && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE)
    SetActive(window);
  return was ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  // A window counts as visible when it and its ancestors all have the style; one hidden parent is
  // enough to give FALSE.
  for (auto w = Peek(window); w != nullptr; w = Peek(w->parent)) {
    if ((w->style & WS_VISIBLE) == 0) return FALSE;
    if (w->parent == nullptr) return TRUE;
  }
  return FALSE;
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  auto found = Get(window);
  if (found == nullptr) return FALSE;
  const bool was_disabled = (found->style & WS_DISABLED) != 0;
  // No change means no message. Disabling a disabled window compares true with true and returns
  // here.
  if (was_disabled == (enable == FALSE)) return was_disabled ? TRUE : FALSE;
  if (enable) {
    found->style &= ~static_cast<DWORD>(WS_DISABLED);
  } else {
    found->style |= WS_DISABLED;
    HWND focus = GetFocus();
    // A disabled window must not keep the keyboard, and neither must a control inside it.
    if (focus == window || IsChild(window, focus)) SetFocus(nullptr);
  }
  SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return was_disabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
  auto found = Peek(window);
  return found != nullptr && (found->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Places -----------------------------------------------------------------------------

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  auto found = Get(window);
  if (found == nullptr || rect == nullptr) return FALSE;
  // The stored rectangle is relative to the parent's client area, so that area's screen position
  // is added.
  const POINT base = ScreenOffset(found->parent);
  *rect = found->rect;
  OffsetRect(rect, base.x, base.y);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  auto found = Get(window);
  if (found == nullptr || rect == nullptr) return FALSE;
  const RECT client = ClientArea(*found);
  *rect = {0, 0, client.right - client.left, client.bottom - client.top};
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags) {
  auto found = Get(window);
  if (found == nullptr) return FALSE;
  const RECT old = found->rect;
  WINDOWPOS pos{window, after, x, y, width, height, flags};
  // Ignored arguments are replaced by the current values before the message goes out, so handlers
  // see a complete place.
  if ((flags & SWP_NOMOVE) != 0) pos.x = old.left, pos.y = old.top;
  if ((flags & SWP_NOSIZE) != 0) pos.cx = old.right - old.left, pos.cy = old.bottom - old.top;
  SendMessageW(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // Read back from pos, so a WM_WINDOWPOSCHANGING handler can correct the place. Negative sizes
  // become 0, which keeps right and bottom from falling below left and top.
  found->rect = {pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
  // The front of the parent's list is the top of the order. Top-level windows are not reordered
  // here.
  if ((flags & SWP_NOZORDER) == 0 && found->parent != nullptr) {
    if (auto parent = Peek(found->parent)) {
      auto& list = parent->children;
      if (after == HWND_BOTTOM) {
        RemoveFrom(list, window);
        list.push_back(window);
      } else if (after == HWND_TOP || after == HWND_TOPMOST) {
        RemoveFrom(list, window);
        list.insert(list.begin(), window);
      } else if (auto it = std::find(list.begin(), list.end(), after); it != list.end()) {
        RemoveFrom(list, window);
        it = std::find(list.begin(), list.end(), after);
        list.insert(it + 1, window);
      }
    }
  }
  // SW_SHOWNA shows the window without activating it.
  if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(window, SW_SHOWNA);
  if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(window, SW_HIDE);
  SendMessageW(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // Compares with the rectangle from before the call, so WM_SIZE and WM_MOVE go out just for what
  // changed.
  SendPositionChange(found, old);
  return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  // SWP_NOZORDER matters, because the null passed for after equals HWND_TOP and would otherwise
  // raise a child.
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
  if (Get(window) == nullptr || point == nullptr) return FALSE;
  const POINT origin = ClientOrigin(window);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
  if (Get(window) == nullptr || point == nullptr) return FALSE;
  const POINT origin = ClientOrigin(window);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  const POINT a = ScreenOffset(from);
  const POINT b = ScreenOffset(to);
  // One shift serves for every point: from a client corner at 103,125 to the screen it is
  // +103,+125. It is also returned, x in the low word and y in the high word.
  const LONG dx = a.x - b.x;
  const LONG dy = a.y - b.y;
  for (UINT i = 0; points != nullptr && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point) {
  auto found = Get(parent);
  if (found == nullptr) return nullptr;
  RECT client;
  GetClientRect(parent, &client);
  if (!PtInRect(&client, point)) return nullptr;
  // Searches one level, topmost child first. The point and the child rectangles are both in the
  // parent's client coordinates. A point that hits no visible child gives the parent itself, a
  // point outside gives null.
  for (HWND child : found->children) {
    auto w = Peek(child);
    if (w != nullptr && (w->style & WS_VISIBLE) != 0 && PtInRect(&w->rect, point)) return child;
  }
  return parent;
}

HWND WINAPI WindowFromPoint(POINT point) {
  std::vector<HWND> top;
  {
    std::lock_guard guard(g_lock);
    top = g_top_level;
  }
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    RECT rect;
    if (!IsWindowVisible(*it) || !GetWindowRect(*it, &rect) || !PtInRect(&rect, point)) continue;
    HWND at = *it;
    for (;;) {
      POINT local = point;
      ScreenToClient(at, &local);
      HWND child = ChildWindowFromPoint(at, local);
      // Descends until no deeper child is hit. Null means that the point lies on the frame of the
      // current window, outside its client area, so that window is still the answer.
      if (child == nullptr || child == at) return at;
      at = child;
    }
  }
  return nullptr;
}

// Frame and caption values come from the constants NonClientInsets uses, so sizes computed from
// these metrics match the real client areas. An index not listed gives 0.
int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return kScreenWidth;
    case SM_CYSCREEN:
      return kScreenHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kDialogFrame;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return kClientEdge;
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return 16;
    default:
      return 0;
  }
}

}  // extern "C"
