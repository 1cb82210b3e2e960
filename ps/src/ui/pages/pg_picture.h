// Pictures of the pages and dialogs: a static item of the template,
// subclassed, that paints the bitmap the model's current settings choose,
// its magenta pixels showing the dialog behind it.
#pragma once

#include "pg_controls.h"

namespace pg {

// See-through colour of every picture of the resource module.
inline constexpr COLORREF kSeeThrough = RGB(255, 0, 255);

class PictureControl : public DialogControl {
 public:
  PictureControl(const ControlDef& def, HWND dialog, int fixed_bitmap = 0, int linked_id = 0);
  ~PictureControl() override;
  INT_PTR LoadDisplay() override;
  INT_PTR UpdateDisplay() override;
  void ShowLabelState() override {}
  // The bitmap to paint for this message; 0 paints nothing.
  virtual int PictureId(int control_id, UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT OnPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Copies the composed picture to the item; the stretching picture scales it.
  virtual BOOL Blit(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int source_width,
                    int source_height);

  int painted_id() const { return painted_id_; }

 protected:
  WNDPROC previous_ = nullptr;
  bool painted_ = false;
  int painted_id_ = 0;
  int fixed_bitmap_;
  int linked_id_;
};

// A picture the user clicks: a hand cursor, and a click steps the linked
// option list (message 0x8002 to the dialog with the linked id).
class ClickablePicture : public PictureControl {
 public:
  using PictureControl::PictureControl;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual LRESULT OnClick();
};

// The picture of the maker's web page: a click opens the address of
// string 10 of the resource module; it is never disabled.
class WebLinkPicture : public ClickablePicture {
 public:
  WebLinkPicture(const ControlDef& def, HWND dialog) : ClickablePicture(def, dialog, 11000, 0) {}
  LRESULT OnClick() override;
  void Disable() override {}
};

// A picture scaled to its item (the brightness gradient).
class StretchPicture : public PictureControl {
 public:
  using PictureControl::PictureControl;
  BOOL Blit(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, int source_width,
            int source_height) override;
};

// A picture chosen by the current option of one feature from a table; an
// option the table lacks paints nothing (or `fallback`).
struct OptionPicture {
  LPCSTR option;
  int bitmap;
};

// Draws bitmap `bitmap_id` of `module` centred into item `item_id` over
// the dialog face, its see-through pixels showing the face.
void DrawMaskBitmap(HWND dialog, HMODULE module, int item_id, int bitmap_id);

}  // namespace pg
