/*
 * Draws bitmap resources in static controls of a dialog, letting the button face colour show
 * through one marked colour. LoadDisplay subclasses the static, after which its messages reach the
 * control object through the window's user data. For WM_PAINT the object asks PictureId for a
 * bitmap, composes it in memory and copies the result to the screen; when nothing was drawn, the
 * static's own procedure gets the message. Derived classes change the choice of bitmap, the final
 * copy or the answer to a click.
 */
#include "pg_picture.h"

#include "ps_core.h"

#include <platform/win/gdi_draw.h>
#include <platform/win/gdi_text.h>

#include <algorithm>
#include <cstdint>

namespace pg {
namespace {

// Compared with pixels whose top byte has been masked off, so whatever a 32-bit bitmap carries
// there does not matter.
constexpr std::uint32_t kSeeThroughPixel = 0xFF00FF;

// The pixels of a 32-bit top-down section (0x00RRGGBB), as LoadBitmapW and
// MakeSection make them.
struct Pixels {
  // Points into the memory of a DIB section, so it is valid only while that bitmap exists. Rows of
  // 32-bit pixels have no padding, hence a pixel lies at row * width + column.
  std::uint32_t* bits = nullptr;
  int width = 0;
  int height = 0;
};

HBITMAP MakeSection(int width, int height, Pixels* pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the section top-down, so row 0 is the top row, as Compose expects.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* raw = nullptr;
  // On failure the handle or the bits are null while width and height are still set, so callers
  // test both pointers before touching pixels.
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
  pixels->bits = static_cast<std::uint32_t*>(raw);
  pixels->width = width;
  pixels->height = height;
  return bitmap;
}

// A copy of `bitmap` in a section whose pixels the caller reads; null
// when the bitmap cannot be read. The caller deletes the section.
HBITMAP CopyToSection(HBITMAP bitmap, Pixels* out) {
  BITMAP record{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof record, &record) != sizeof record || record.bmWidth <= 0 ||
      record.bmHeight == 0) {
    return nullptr;
  }
  const int height = record.bmHeight < 0 ? -record.bmHeight : record.bmHeight;
  HBITMAP section = MakeSection(record.bmWidth, height, out);
  if (section == nullptr || out->bits == nullptr) {
    if (section != nullptr) DeleteObject(section);
    return nullptr;
  }
  HDC from = CreateCompatibleDC(nullptr);
  HDC to = CreateCompatibleDC(nullptr);
  HGDIOBJ old_from = SelectObject(from, bitmap);
  HGDIOBJ old_to = SelectObject(to, section);
  // BitBlt converts the source to 32 bits whatever its colour depth, so the code that reads pixels
  // handles a single format.
  const BOOL copied = BitBlt(to, 0, 0, record.bmWidth, height, from, 0, 0, SRCCOPY);
  // Both bitmaps are taken out of their contexts before these are deleted, since a bitmap that is
  // still selected cannot be deleted properly.
  SelectObject(from, old_from);
  SelectObject(to, old_to);
  DeleteDC(from);
  DeleteDC(to);
  if (!copied) {
    DeleteObject(section);
    return nullptr;
  }
  return section;
}

// Lays `picture` at (x, y) over `target`, leaving the see-through pixels
// as the target has them.
void Compose(const Pixels& picture, Pixels* target, int x, int y) {
  for (int row = 0; row < picture.height; ++row) {
    const int ty = y + row;
    // Parts outside the target are dropped pixel by pixel. A picture 40 wide laid at x = 30 on a
    // target 50 wide writes columns 0 to 19 and skips the rest.
    if (ty < 0 || ty >= target->height) continue;
    for (int column = 0; column < picture.width; ++column) {
      const int tx = x + column;
      if (tx < 0 || tx >= target->width) continue;
      const std::uint32_t pixel = picture.bits[static_cast<size_t>(row) * picture.width + column] & 0xFFFFFF;
      if (pixel != kSeeThroughPixel) target->bits[static_cast<size_t>(ty) * target->width + tx] = pixel;
    }
  }
}

std::uint32_t FacePixel() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF holds red in its low byte while the section holds blue there, so the channels are
  // swapped: 0x00C8D0D4 becomes 0xD4D0C8.
  return static_cast<std::uint32_t>(GetRValue(face)) << 16 | GetGValue(face) << 8 | GetBValue(face);
}

LRESULT CALLBACK SharedPictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* picture = reinterpret_cast<PictureControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (picture == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return picture->WindowProc(window, message, wParam, lParam);
}

}  // namespace

PictureControl::PictureControl(const ControlDef& def, HWND dialog, int fixed_bitmap, int linked_id)
    : DialogControl(def, dialog, 0), fixed_bitmap_(fixed_bitmap), linked_id_(linked_id) {}

PictureControl::~PictureControl() {
  // The window may be destroyed before this object, hence the IsWindow test. If it lives on, it
  // gets its old procedure back so that no message reaches a deleted object.
  if (previous_ != nullptr && IsWindow(control_)) {
    SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    SetWindowLongPtrW(control_, GWLP_USERDATA, 0);
  }
}

INT_PTR PictureControl::LoadDisplay() {
  // Subclasses only once. A second pass would store SharedPictureProc as the previous procedure,
  // and forwarding a message would then call itself without end.
  if (previous_ == nullptr && control_ != nullptr) {
    // The object pointer is stored before the procedure is replaced, so the first message to
    // arrive already finds its object.
    SetWindowLongPtrW(control_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SharedPictureProc)));
  }
  return UpdateDisplay();
}

INT_PTR PictureControl::UpdateDisplay() {
  const int id = PictureId(def_.control_id, WM_PAINT, 0, 0);
  if (control_ != nullptr) {
    if (id == painted_id_) {
      painted_ = true;
      // The same picture only needs painting again over itself, so nothing is erased and it does
      // not flicker.
      RedrawWindow(control_, nullptr, nullptr, RDW_INVALIDATE);
    } else {
      // The old picture may be larger: the dialog repaints behind it first.
      RECT rect{};
      GetWindowRect(control_, &rect);
      // RedrawWindow takes client coordinates of the dialog, while GetWindowRect gives screen
      // ones. The rectangle is converted as two points.
      MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&rect), 2);
      RedrawWindow(dialog_, &rect, nullptr, RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
    }
  }
  ShowControlState();
  return 0;
}

int PictureControl::PictureId(int, UINT, WPARAM, LPARAM) { return fixed_bitmap_; }

LRESULT PictureControl::OnPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const int id = PictureId(def_.control_id, message, wParam, lParam);
  // Returns before BeginPaint, so the update region stays intact and the static's own procedure
  // can still paint.
  if (id == 0 || owner_ == nullptr) return 0;
  painted_id_ = id;
  HBITMAP bitmap = LoadBitmapW(owner_->resources, MAKEINTRESOURCEW(id));
  Pixels picture;
  HBITMAP copy = CopyToSection(bitmap, &picture);
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (copy == nullptr) return FALSE;
  PAINTSTRUCT paint{};
  HDC target = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  // The canvas covers both the picture and the client area, because Blit may read either size. A
  // 120x80 picture in a 100x100 client gives a 120x100 canvas: the plain copy reads 100x100 of it,
  // the stretching one 120x80.
  const int width = std::max<int>(picture.width, client.right);
  const int height = std::max<int>(picture.height, client.bottom);
  Pixels composed;
  HBITMAP canvas = MakeSection(width, height, &composed);
  BOOL drawn = FALSE;
  if (canvas != nullptr && composed.bits != nullptr) {
    std::fill(composed.bits, composed.bits + static_cast<size_t>(width) * height, FacePixel());
    Compose(picture, &composed, 0, 0);
    HDC memory = CreateCompatibleDC(target);
    HGDIOBJ old = SelectObject(memory, canvas);
    drawn = Blit(target, 0, 0, client.right, client.bottom, memory, 0, 0, picture.width, picture.height);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  EndPaint(window, &paint);
  if (canvas != nullptr) DeleteObject(canvas);
  DeleteObject(copy);
  return drawn;
}

BOOL PictureControl::Blit(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int, int) {
  return BitBlt(target, x, y, width, height, source, sx, sy, SRCCOPY);
}

LRESULT PictureControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A painted picture is the whole of the item; the static only paints
  // when there is nothing to show.
  if (message == WM_PAINT && OnPaint(window, message, wParam, lParam)) return 0;
  return previous_ != nullptr ? CallWindowProcW(previous_, window, message, wParam, lParam)
                              : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT ClickablePicture::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      // A nonzero result stops further processing, which would otherwise set the cursor back to
      // the default one.
      return 1;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair can arrive as a double click, so it is treated as a click
    // too.
    case WM_LBUTTONDBLCLK:
      return OnClick();
    default:
      return PictureControl::WindowProc(window, message, wParam, lParam);
  }
}

LRESULT ClickablePicture::OnClick() {
  PostMessageW(dialog_, kPictureClickMessage, static_cast<WPARAM>(linked_id_), 0);
  return 0;
}

LRESULT WebLinkPicture::OnClick() {
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  WCHAR address[261] = {};
  // A result of 0 means the string resource is absent or empty, and then nothing is opened.
  if (owner_ != nullptr && LoadStringW(owner_->resources, 10, address, 261) > 0) {
    ShellExecuteW(nullptr, u"open", address, nullptr, nullptr, SW_SHOW);
  }
  return 0;
}

BOOL StretchPicture::Blit(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy,
                          int source_width, int source_height) {
  // Scales the whole picture to the client area, whereas the base class copies at original size
  // and cuts off what does not fit.
  return StretchBlt(target, x, y, width, height, source, sx, sy, source_width, source_height, SRCCOPY);
}

void DrawMaskBitmap(HWND dialog, HMODULE module, int item_id, int bitmap_id) {
  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(bitmap_id));
  Pixels picture;
  HBITMAP copy = CopyToSection(bitmap, &picture);
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (copy == nullptr) return;
  HWND item = GetDlgItem(dialog, item_id);
  RECT client{};
  GetClientRect(item, &client);
  // Centred when it fits; a picture wider or higher than the item starts at its edge.
  const bool fits_x = picture.width < client.right;
  const bool fits_y = picture.height < client.bottom;
  // A client 100 wide and a picture 60 wide give x = 20. Each direction is decided separately, so
  // a picture may be centred across and still start at the top edge.
  const int x = fits_x ? (client.right - picture.width) / 2 : 0;
  const int y = fits_y ? (client.bottom - picture.height) / 2 : 0;
  PSLOG(LOG_INFO, "OumuDrawMaskBitmap()\n getCenterOfBitmapRect() RC(bIsNormal)=[%d]", fits_x && fits_y ? 1 : 0);
  Pixels composed;
  HBITMAP canvas = client.right > 0 && client.bottom > 0 ? MakeSection(client.right, client.bottom, &composed) : nullptr;
  if (canvas != nullptr && composed.bits != nullptr) {
    std::fill(composed.bits, composed.bits + static_cast<size_t>(composed.width) * composed.height, FacePixel());
    Compose(picture, &composed, x, y);
    // Draws straight to the item outside WM_PAINT, so the picture lasts only until the item is
    // next repainted and the caller has to draw it again.
    HDC dc = GetDC(item);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, canvas);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(item, dc);
  }
  if (canvas != nullptr) DeleteObject(canvas);
  DeleteObject(copy);
}

}  // namespace pg
