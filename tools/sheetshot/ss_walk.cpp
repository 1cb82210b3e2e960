/*
 * Goes through printer property sheets and the dialogs behind their buttons, and collects as
 * findings what would trouble a user. The walk looks at each window as it stands, records it and
 * checks its controls. The sweep lists the changes a user could make, makes them in freshly opened
 * sheets, and compares the stored settings and the print job with those of a plain OK. A call that
 * opens a sheet or dialog returns once it is closed, so the work inside is handed over beforehand
 * through OnNextDialog, whose state all these steps share.
 */
#include "ss_walk.h"

#include <platform/control.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>

namespace sheetshot {
namespace {

constexpr int kCheckBoxSize = 13;  // the box of a check box or radio button, and 4 pixels after it

// UTF-8 for the listing, the line breaks and tabs of a text spelled out.
std::string Narrow(const std::u16string& text) {
  // Breaks and tabs are spelled out so that a control's text cannot split its line of the listing.
  std::u16string spelled;
  for (char16_t c : text) {
    if (c == u'\r') spelled += u"\\r";
    else if (c == u'\n') spelled += u"\\n";
    else if (c == u'\t') spelled += u"\\t";
    else spelled += c;
  }
  // The first call only measures, in bytes of UTF-8; the second fills a buffer of that size. For
  // an empty text the measured size is 0 and the second call is left out.
  const int size = WideCharToMultiByte(CP_UTF8, 0, spelled.c_str(), static_cast<int>(spelled.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(size, 0)), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, spelled.c_str(), static_cast<int>(spelled.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

// Window class names are the same in any case, so only the letters A to Z are folded, 'A' + 32
// giving 'a'. The sizes are compared first because std::equal would otherwise read past the end of
// a shorter name.
bool IsClass(const ctl::ControlView& view, const char16_t* name) {
  const std::u16string& a = view.class_name;
  const std::u16string b = name;
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// A label's text as it reads: "&&" is an ampersand, any other "&" marks
// the letter after it.
std::u16string WithoutMnemonics(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the marker and takes whatever follows: "&File" gives "File" and "A&&B" gives "A&B". An
    // ampersand at the very end has nothing after it and is kept.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The low four bits of a button's style are its kind, a number and not a set of flags, so they are
// compared as a whole. Other window classes use the same bits differently, which is why the
// callers test the class as well.
DWORD ButtonType(const ctl::ControlView& view) { return view.style & 0x0F; }
bool IsPushButton(const ctl::ControlView& view) {
  return IsClass(view, u"Button") && (ButtonType(view) == BS_PUSHBUTTON || ButtonType(view) == BS_DEFPUSHBUTTON);
}
bool IsGroupBox(const ctl::ControlView& view) { return IsClass(view, u"Button") && ButtonType(view) == BS_GROUPBOX; }
// For a static the kind takes the low five bits.
DWORD StaticType(const ctl::ControlView& view) { return view.style & 0x1F; }
// True for the kinds that show their text; icons, bitmaps, frames and owner-drawn statics are left
// out, so text is neither measured nor expected to label anything there.
bool IsTextStatic(const ctl::ControlView& view) {
  if (!IsClass(view, u"Static")) return false;
  const DWORD type = StaticType(view);
  return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
}
bool IsCheckBox(const ctl::ControlView& view) {
  const DWORD type = ButtonType(view);
  return IsClass(view, u"Button") && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ||
                                      type == BS_3STATE || type == BS_AUTO3STATE);
}
// Controls that lie over others by design: group boxes and frames around
// them, an up-down on its buddy's edge.
bool MayOverlap(const ctl::ControlView& view) {
  if (IsGroupBox(view) || IsClass(view, u"msctls_updown32")) return true;
  // What remains among the statics are frames, filled rectangles and the like. Icons, bitmaps and
  // owner-drawn statics have content that another control would hide, so an overlap with them
  // counts.
  return IsClass(view, u"Static") && !IsTextStatic(view) && StaticType(view) != SS_ICON &&
         StaticType(view) != SS_BITMAP && StaticType(view) != SS_OWNERDRAW;
}

// The comparisons are strict, so controls that merely touch do not intersect: one ending at 50 and
// one starting at 50 are fine.
bool Intersect(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Position, then size: a rectangle from 10,20 to 60,34 reads "10,20 50x14".
std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// How far the text of a button or static runs past its control, in pixels
// (0 when it fits), measured with the control's own font as the control
// draws it; *line gets the width the text takes on one line.
int Overrun(const ctl::ControlView& view, int* line) {
  *line = 0;
  if (view.text.empty()) return 0;
  const bool button = IsClass(view, u"Button");
  // A drop-down list's field shows its choice on one line beside the arrow
  // (the list draws an owner-drawn field itself).
  const bool combo = IsClass(view, u"ComboBox") && (view.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) == 0;
  // Other controls, edits and lists among them, can scroll or do not show their text this way;
  // they count as fitting.
  if (!button && !combo && !IsTextStatic(view)) return 0;
  // The room starts as the whole control, moved to the origin; each kind below takes off the part
  // its text cannot use.
  RECT room{0, 0, view.rect.right - view.rect.left, view.rect.bottom - view.rect.top};
  UINT format = DT_CALCRECT | DT_EXPANDTABS;
  if (combo) {
    room.right -= 2 + GetSystemMetrics(SM_CXVSCROLL) + 2 + 2;
    // An ampersand in a chosen item is shown as it is, so it must be measured as a character and
    // not taken as a mnemonic.
    format |= DT_SINGLELINE | DT_NOPREFIX;
  } else if (button) {
    const DWORD type = ButtonType(view);
    // An owner-drawn button, or one showing an icon or bitmap, does not draw its text in the
    // standard way, so measuring it would say nothing.
    if (type == BS_OWNERDRAW || (view.style & (BS_ICON | BS_BITMAP)) != 0) return 0;
    if (type == BS_GROUPBOX) {
      room.right -= 2 * 8 + 4;
      format |= DT_SINGLELINE;
    } else if (IsPushButton(view)) {
      room.right -= 8;
      room.bottom -= 4;
      format |= (view.style & BS_MULTILINE) != 0 ? DT_WORDBREAK : DT_SINGLELINE;
    } else {
      // The box and the gap after it take 13 + 4 = 17 pixels from the width.
      room.right -= kCheckBoxSize + 4;
      format |= (view.style & BS_MULTILINE) != 0 ? DT_WORDBREAK : DT_SINGLELINE;
    }
  } else {
    const DWORD type = StaticType(view);
    // These two kinds never wrap, so they are measured on one line; the others break at words and
    // may use the whole height.
    format |= type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
    if ((view.style & SS_NOPREFIX) != 0) format |= DT_NOPREFIX;
  }
  HDC dc = GetDC(view.window);
  if (dc == nullptr) return 0;
  // A control that was given no font answers null; the device context then keeps its default font
  // and there is nothing to put back.
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(view.window, WM_GETFONT, 0, 0));
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  // The width is at least 1 even where the deductions leave nothing. When wrapping, DrawTextW
  // widens the rectangle for a word that does not fit, so a single long word still shows up as an
  // overrun in width.
  RECT need{0, 0, std::max<LONG>(room.right, 1), 0};
  DrawTextW(dc, view.text.c_str(), -1, &need, format);
  // Measured again without wrapping, for the report. What was taken off the room is added back so
  // that *line can be held against the whole control: text of 47 pixels in a push button gives 47
  // + 8 = 55.
  RECT single{0, 0, 1, 0};
  DrawTextW(dc, view.text.c_str(), -1, &single, (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE);
  *line = single.right + (room.right < view.rect.right - view.rect.left ? view.rect.right - view.rect.left - room.right : 0);
  // The font belongs to the control, so the old one is selected again before the context is
  // released.
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(view.window, dc);
  // A push button 50 pixels wide has 42 for its text; text of 47 pixels runs over by 5.
  const int wide = need.right - room.right;
  // A single line is drawn centred in the control's height; more lines from
  // its top.
  const int tall = (format & DT_SINGLELINE) != 0 ? 0 : need.bottom - room.bottom;
  // The larger of the two overruns, and 0 when the text fits both ways.
  return std::max({0, wide, tall});
}

// Whether a control's face shows anything but its background: some pixel
// inside its border differs from the first one there.
bool DrawsSomething(const ctl::ControlView& view) {
  const ctl::Picture picture = ctl::DrawWindow(view.window);
  constexpr int kBorder = 2;
  // A control no more than 4 pixels wide or high has nothing inside its border, and counts as
  // drawing nothing.
  if (picture.width <= 2 * kBorder || picture.height <= 2 * kBorder) return false;
  // The first pixel inside the border stands for the background, so a face filled with one even
  // colour draws nothing, whatever the colour is.
  const std::uint32_t background = picture.At(kBorder, kBorder);
  for (int y = kBorder; y < picture.height - kBorder; ++y)
    for (int x = kBorder; x < picture.width - kBorder; ++x)
      if (picture.At(x, y) != background) return true;
  return false;
}

std::string Quoted(const std::u16string& text) { return "\"" + Narrow(text) + "\""; }

bool IsRadio(const ctl::ControlView& view) {
  const DWORD type = ButtonType(view);
  return IsClass(view, u"Button") && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

// A number typed one step further: one more in its last place ("9" gives
// "10", "0.5" gives "0.6", "-1" gives "0"); empty when the text is no
// number.
std::u16string OneStepFurther(const std::u16string& text) {
  // A minus sign is accepted only as the first character; any other character besides digits and
  // points ends the attempt with an empty result.
  size_t digits = 0, points = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9')
      ++digits;
    else if (c == u'.')
      ++points;
    else if (!(c == u'-' && i == 0))
      return {};
  }
  // A number of more digits than a 64-bit count holds is no value a
  // setting takes: it is left as it is.
  if (digits == 0 || digits > 18 || points > 1) return {};
  const size_t point = text.find(u'.');
  // "0.5" has 3 - 1 - 1 = 1 decimal. The count is needed to put the point back after the sum.
  const size_t decimals = point == std::u16string::npos ? 0 : text.size() - point - 1;
  std::u16string plain;
  for (char16_t c : text)
    if (c != u'.') plain += c;
  // The addition is done on the digits without the point, so it always lands in the last place:
  // "0.5" becomes 5 and then 6. With at most 18 digits neither the conversion nor the added one
  // can overflow.
  long long value = std::stoll(std::string(plain.begin(), plain.end())) + 1;
  // The sign is taken off before the zeros and the point go in, and put back last. "-0.5" becomes
  // -5, then -4, "04", "0.4" and "-0.4"; "-0.1" becomes "0.0" without a sign.
  const bool negative = value < 0;
  std::string number = std::to_string(negative ? -value : value);
  if (decimals > 0) {
    // At least one digit has to stand before the point: with one decimal, "6" is filled up to
    // "06", which gives "0.6".
    if (number.size() <= decimals) number.insert(0, decimals + 1 - number.size(), '0');
    number.insert(number.size() - decimals, ".");
  }
  if (negative) number.insert(0, "-");
  return std::u16string(number.begin(), number.end());
}

// Performs one act and tells whether it worked; a control that is not there makes it fail.
bool Do(HWND window, const Act& act) {
  // This kind finds its control by the text shown and not by an id, so it is settled before the
  // lookup by id. Its case in the switch below is there only to name every kind.
  if (act.kind == Act::Kind::kClickText) {
    HWND shown = ctl::FindControlByText(window, act.text);
    return shown != nullptr && ctl::Click(shown);
  }
  HWND control = ctl::FindControl(window, act.id);
  if (control == nullptr) return false;
  switch (act.kind) {
    case Act::Kind::kSelect:
      return ctl::SelectItem(control, act.argument);
    case Act::Kind::kClick:
      return ctl::Click(control);
    case Act::Kind::kDoubleClick:
      // In a list box the double click goes to one item, elsewhere to the control itself.
      return IsClass(ctl::ReadControl(control), u"ListBox")
                 ? ctl::DoubleClickItem(control, act.argument)
                 : ctl::DoubleClick(control);
    case Act::Kind::kArrow:
      return ctl::ClickArrow(control, act.argument);
    case Act::Kind::kType:
      return ctl::TypeText(control, act.text);
    case Act::Kind::kScroll:
      return ctl::ScrollTo(control, act.argument);
    case Act::Kind::kSelectText:
      return ctl::SelectItemText(control, act.text);
    case Act::Kind::kClickText:
      break;
  }
  return false;
}

// Leaves a dialog or sub-sheet with OK; false when it stayed open (it is
// then cancelled).
bool CloseWithOk(HWND dialog) {
  // A current page is what tells a sheet from a plain dialog; the two are left in different ways.
  if (ctl::CurrentSheetPage(dialog) != nullptr) {
    ctl::PressSheetButton(dialog, IDOK);
  } else {
    // A button reading "OK" comes before one with the id IDOK, which serves when no button reads
    // so.
    HWND ok = ctl::FindControlByText(dialog, u"OK");
    if (ok == nullptr) ok = GetDlgItem(dialog, IDOK);
    if (ok != nullptr) ctl::Click(ok);
  }
  // A closed window may be destroyed or merely hidden; either counts as gone.
  if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return true;
  Walker::Close(dialog);
  return false;
}

// How a control shows its value: the text of an edit or combo box, the
// line of a list, the tick of a box or radio button, the position of a
// bar or up-down.
std::string ValueShown(const ctl::ControlView& v) {
  std::string text;
  if (IsClass(v, u"Edit") || IsClass(v, u"ComboBox")) text += " " + Quoted(v.text);
  if (IsClass(v, u"ListBox") || IsClass(v, u"ComboBox")) text += " line " + std::to_string(v.selection);
  if (IsCheckBox(v) || IsRadio(v)) text += v.check == BST_CHECKED ? " ticked" : " clear";
  // Equal ends mean that the control has no range, and its position is then left out.
  if (v.maximum != v.minimum) text += " at " + std::to_string(v.position);
  return text;
}

// How the control `id` of the window shows its value; an up-down shows
// the number of its buddy (or, without one, of the edit just before it).
std::string ValueShownAt(HWND window, int id) {
  // Returns an empty text when the control is missing, which callers read as nothing shown.
  HWND control = ctl::FindControl(window, id);
  if (control == nullptr) return {};
  const ctl::ControlView view = ctl::ReadControl(control);
  if (!IsClass(view, u"msctls_updown32")) return ValueShown(view);
  if (HWND buddy = reinterpret_cast<HWND>(SendMessageW(control, UDM_GETBUDDY, 0, 0)))
    return ValueShown(ctl::ReadControl(buddy));
  // Without a buddy, the edit directly before the up-down in the window's order is taken as its
  // number field. If some other control stands there, the up-down's own position is given.
  const std::vector<ctl::ControlView> views = ctl::ReadWindow(window);
  for (size_t i = 1; i < views.size(); ++i)
    if (views[i].window == control && IsClass(views[i - 1], u"Edit")) return ValueShown(views[i - 1]);
  return ValueShown(view);
}

// The first message box shown since `from`, as a person reads it.
std::string MessageSince(size_t from) {
  // `from` is the number of boxes already shown when the caller began to listen. An empty result
  // means that no box came; a box with an empty text still gives a pair of quotes.
  const std::vector<ctl::MessageBoxCall> calls = ctl::MessageBoxCalls();
  if (calls.size() <= from) return {};
  std::string text = Narrow(calls[from].text);
  if (text.size() > 160) text = text.substr(0, 160) + "...";
  return "\"" + text + "\"";
}

// Where two outcomes' bytes differ, as a person reads it: the first
// differing line of a job's text (and the other's), or the first offsets
// of settings.
std::string Apart(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, bool text) {
  // Counts the bytes both have in common from the start, so it can reach the end of the shorter
  // one but never go past it.
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  if (!text) {
    std::string offsets = "bytes";
    // At most 8 differing offsets are named, and only as far as both reach; a difference in length
    // is told by the sizes.
    for (size_t i = at, n = 0; i < std::min(a.size(), b.size()) && n < 8; ++i)
      if (a[i] != b[i]) offsets += " " + std::to_string(i), ++n;
    if (a.size() != b.size()) offsets += ", sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    return offsets;
  }
  // Goes back from the first difference to the start of its line, then forward for at most 80
  // bytes. The bytes before the difference are equal, so both lines begin at the same offset.
  auto line = [at](const std::vector<std::uint8_t>& bytes) {
    size_t begin = at;
    while (begin > 0 && bytes[begin - 1] != '\n') --begin;
    size_t end = begin;
    while (end < bytes.size() && bytes[end] != '\n' && end - begin < 80) ++end;
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end));
  };
  return "\"" + line(a) + "\" where a plain OK prints \"" + line(b) + "\"";
}

}  // namespace

// Builds one line of the listing, for instance: 5 Button \"Collate\" unchecked enabled at 10,20
// 50x14.
std::string ListingLine(const ctl::ControlView& view) {
  std::string line = std::to_string(view.id) + " " + Narrow(view.class_name) + " \"" + Narrow(view.text) + "\"";
  // Lists are written even when empty, as "items=[] sel=-1" for one with no choice, so that an
  // empty list can be seen in the listing.
  if (!view.items.empty() || IsClass(view, u"ComboBox") || IsClass(view, u"ListBox")) {
    line += " items=[";
    for (size_t i = 0; i < view.items.size(); ++i) line += (i > 0 ? "|" : "") + Narrow(view.items[i]);
    line += "] sel=" + std::to_string(view.selection);
  }
  // Push buttons and group boxes have no state to tell; what is left are check boxes, radio
  // buttons and the rarer kinds.
  if (IsClass(view, u"Button") && !IsPushButton(view) && !IsGroupBox(view))
    line += view.check == BST_CHECKED ? " checked" : view.check == BST_INDETERMINATE ? " indeterminate" : " unchecked";
  if (view.maximum != view.minimum)
    line += " pos=" + std::to_string(view.position) + " range=" + std::to_string(view.minimum) + ".." +
            std::to_string(view.maximum);
  line += view.enabled ? " enabled" : " disabled";
  if (view.focused) line += " focused";
  line += " at " + RectText(view.rect);
  return line;
}

void Walker::WalkSheet(HWND sheet, const std::string& name) {
  for (int i = 0;; ++i) {
    // The number of pages is not asked for: the loop ends at the first index that the sheet cannot
    // select.
    if (!ctl::SelectSheetPage(sheet, i)) break;
    HWND page = ctl::CurrentSheetPage(sheet);
    if (page == nullptr) break;
    const std::string pageName = name + "-page-" + std::to_string(i + 1);
    // The sheet goes along as the frame to be pictured, while the controls are read from the page
    // alone.
    WalkWindow(sheet, page, pageName, options_.depth);
    // The sheet is as tall as its tallest page: a page whose controls all
    // lie in its upper half shows the lower half empty.
    RECT client{};
    GetClientRect(page, &client);
    LONG lowest = 0;
    for (const ctl::ControlView& view : ctl::ReadWindow(page))
      if (view.window != page && view.visible) lowest = std::max(lowest, view.rect.bottom);
    // A page 200 pixels tall is reported when its controls end at 90, since 180 < 200, but not at
    // 100. A page without a visible control has lowest 0 and is not judged here.
    if (lowest > 0 && lowest * 2 < client.bottom)
      findings_.push_back({pageName, 0,
                           "the page is " + std::to_string(client.bottom) +
                               " pixels tall, its controls end at " + std::to_string(lowest)});
  }
  // Leaves the sheet on its first page, where the caller can go on with it.
  ctl::SelectSheetPage(sheet, 0);
}

bool Walker::WalkPrinterSheet(const std::u16string& printer, ctl::PrinterSheet kind, const std::string& name) {
  bool walked = false;
  // The script has to be in place before the sheet is opened, because ShowPrinterSheet returns
  // only after the script has closed it. If no sheet appears, the script does not run and the
  // answer stays false.
  OnNextDialog([&](HWND sheet) {
    WalkSheet(sheet, name);
    walked = true;
    // Left with Cancel, as a walk is only meant to look.
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  ctl::ShowPrinterSheet(printer, kind);
  return walked;
}

void Walker::WalkDialog(HWND dialog, const std::string& name, int depth) {
  // A button may open a sheet of its own; its pages are then walked one by one with the same
  // remaining depth, since they are all one step away from the button.
  if (ctl::CurrentSheetPage(dialog) != nullptr) {
    for (int i = 0;; ++i) {
      if (!ctl::SelectSheetPage(dialog, i)) break;
      HWND page = ctl::CurrentSheetPage(dialog);
      if (page == nullptr) break;
      WalkWindow(dialog, page, name + "-page-" + std::to_string(i + 1), depth);
    }
    return;
  }
  WalkWindow(dialog, dialog, name, depth);
}

void Walker::WalkWindow(HWND frame, HWND window, const std::string& name, int depth) {
  // The views are a snapshot. It is recorded and checked before any button is clicked, so what the
  // clicks do to the window does not show in it.
  const std::vector<ctl::ControlView> views = ctl::ReadWindow(window);
  walked_.push_back(name);
  Record(frame, name, views);
  Check(window, name, views);
  if (options_.seen) options_.seen(window, name, views);
  // The depth is the number of levels still to open below this window; at 0 the window itself is
  // looked at but none of its buttons.
  if (depth <= 0 || !options_.opens) return;
  for (const ctl::ControlView& seen : views) {
    // An earlier click in this loop may have destroyed or changed controls of the snapshot, so the
    // window is tested here and its state read afresh before it is used.
    if (seen.window == window || !IsPushButton(seen) || !IsWindow(seen.window)) continue;
    const ctl::ControlView button = ctl::ReadControl(seen.window);
    if (!button.visible || !button.enabled || !options_.opens(window, button)) continue;
    // Names grow with the path: button 1020 on \"x-page-1\" leads to \"x-page-1-1020\", which
    // keeps the recorded files apart.
    const std::string inner = name + "-" + std::to_string(button.id);
    bool opened = false;
    OnNextDialog([this, inner, depth, &opened](HWND dialog) {
      opened = true;
      WalkDialog(dialog, inner, depth - 1);
      // The dialog must be closed here, or the click that opened it would not return.
      Close(dialog);
    });
    ctl::Click(button.window);
    // If the click opened nothing, the script is still set. It refers to the local `opened`, so it
    // is dropped before that goes out of scope and cannot run for a later dialog.
    next_ = nullptr;
    if (!opened) findings_.push_back({name, button.id, "\"" + Narrow(button.text) + "\" opens nothing when clicked"});
  }
}

// One script at most waits in the window system's queue: a click that
// opened nothing leaves it there for the next dialog, which then runs
// whatever the walk asks of that one.
void Walker::OnNextDialog(std::function<void(HWND)> play) {
  // A later call replaces the script that has not run yet. When an entry is already waiting in the
  // queue, changing next_ is enough, because that entry looks it up when a dialog appears.
  next_ = std::move(play);
  if (pending_ > 0) return;
  ++pending_;
  ctl::QueueDialogScript([this](HWND dialog, DLGPROC) {
    --pending_;
    // The script is taken out and next_ cleared before it runs, and pending_ has been lowered,
    // because the script may call OnNextDialog itself for a dialog inside this one. A dialog that
    // comes with no script set is closed, so that whoever opened it can go on.
    const auto walk = std::move(next_);
    next_ = nullptr;
    if (walk) walk(dialog);
    else Close(dialog);
  });
}

void Walker::Close(HWND dialog) {
  // May be called for a window that has gone already.
  if (!IsWindow(dialog)) return;
  if (ctl::CurrentSheetPage(dialog) != nullptr) {
    ctl::PressSheetButton(dialog, IDCANCEL);
    return;
  }
  // The ways out are tried in order: the control with the id IDCANCEL, a button reading "Cancel",
  // then the command itself.
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel == nullptr || !ctl::Click(cancel)) {
    HWND named = ctl::FindControlByText(dialog, u"Cancel");
    // A dialog whose Cancel reads otherwise is left as Esc leaves it: the
    // dialog hears IDCANCEL and takes back what it changed.
    if (named == nullptr || !ctl::Click(named)) {
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      // The last resort, for a dialog that did not act on the command: it is ended from outside.
      if (IsWindow(dialog) && IsWindowVisible(dialog)) EndDialog(dialog, IDCANCEL);
    }
  }
}

void Walker::Record(HWND frame, const std::string& name, const std::vector<ctl::ControlView>& views) {
  // An empty folder switches the recording off.
  if (options_.folder.empty()) return;
  std::filesystem::create_directories(options_.folder);
  // Pictures the whole frame, so a page is seen within its sheet, while the text file next to it
  // lists the page's controls.
  ctl::WritePng(ctl::DrawWindow(frame), (options_.folder / (name + ".png")).string());
  std::ofstream out(options_.folder / (name + ".txt"));
  for (const ctl::ControlView& view : views) out << ListingLine(view) << "\n";
}

void Walker::Check(HWND window, const std::string& name, const std::vector<ctl::ControlView>& views) {
  auto add = [&](int id, const std::string& what) { findings_.push_back({name, id, what}); };
  // Points into `views`, which stays unchanged for the whole check. The window's own entry and
  // hidden controls are left out, so the comparisons further down see only what a user sees.
  std::vector<const ctl::ControlView*> shown;
  for (const ctl::ControlView& view : views) {
    if (view.window == window || !view.visible) continue;
    shown.push_back(&view);
    const bool list = IsClass(view, u"ComboBox") || IsClass(view, u"ListBox");
    // What the model expects comes from optional callbacks; a check whose callback is not set is
    // passed over.
    if (list && view.enabled && view.items.empty() && options_.should_have_items &&
        options_.should_have_items(window, view))
      add(view.id, "an enabled list without items, where the model offers options");
    // A disabled list with nothing in it offers nothing and says nothing:
    // it is hidden, or it shows what it would offer.
    if (list && !view.enabled && view.items.empty() && view.text.empty())
      add(view.id, "a disabled list without items is shown");
    // An answer of 0 means that the control needs no label. Otherwise the label must exist, be
    // visible and have some text left once its mnemonic marks are gone.
    if (const int label = options_.label_of ? options_.label_of(window, view) : 0; label != 0) {
      HWND named = GetDlgItem(window, label);
      const ctl::ControlView text = named != nullptr ? ctl::ReadControl(named) : ctl::ControlView{};
      if (named == nullptr || !text.visible || WithoutMnemonics(text.text).empty())
        add(view.id, "shown without a label (its label " + std::to_string(label) +
                         (named == nullptr ? " is missing)" : !text.visible ? " is hidden)" : " reads nothing)"));
    }
    // The callback answers with the reason why the control should be disabled; an empty one means
    // that it may be enabled.
    if (view.enabled && options_.must_be_disabled) {
      if (const std::string why = options_.must_be_disabled(window, view); !why.empty())
        add(view.id, "enabled, though " + why);
    }
    if (options_.is_picture && options_.is_picture(window, view) && !DrawsSomething(view))
      add(view.id, "a picture that draws nothing (" + RectText(view.rect) + ")");
    // Both texts are compared without their mnemonic marks, so a difference in the underlined
    // letter alone is not reported.
    std::u16string expected;
    if (options_.label_text && options_.label_text(window, view, &expected) &&
        WithoutMnemonics(view.text) != WithoutMnemonics(expected))
      add(view.id, "reads \"" + Narrow(view.text) + "\", its text is \"" + Narrow(expected) + "\"");
    bool on = false;
    // The box counts as ticked only in the plain checked state; an indeterminate one is held to be
    // off.
    if (IsCheckBox(view) && options_.setting_on && options_.setting_on(window, view, &on) &&
        (view.check == BST_CHECKED) != on)
      add(view.id, "\"" + Narrow(view.text) + "\" is shown " +
                       (view.check == BST_CHECKED ? "ticked" : "clear") + " while its setting is " +
                       (on ? "on" : "off"));
    // Owner-drawn buttons are spared because they may show their meaning without a text.
    if (IsClass(view, u"Button") && !IsPushButton(view) && !IsGroupBox(view) && view.text.empty() &&
        ButtonType(view) != BS_OWNERDRAW)
      add(view.id, "a check box or radio button without a name");
    int line = 0;
    if (const int past = Overrun(view, &line); past > 0)
      add(view.id, "\"" + Narrow(view.text) + "\" runs " + std::to_string(past) + " pixels past its control (" +
                       RectText(view.rect) + "; on one line it takes " + std::to_string(line) + ")");
  }
  // A label's text ends clear of the control after it on its row: text that
  // runs up to an edit or list reads as part of it.
  constexpr int kLabelGap = 5;
  // A second pass, since a label has to be compared with controls that may come before or after it
  // in the list. Right-aligned and centred labels are left out: their text does not start at the
  // left edge, so its end cannot be worked out this way.
  for (const ctl::ControlView* label : shown) {
    if (!IsTextStatic(*label) || label->text.empty() || StaticType(*label) == SS_RIGHT ||
        StaticType(*label) == SS_CENTER)
      continue;
    int line = 0;
    if (Overrun(*label, &line) > 0) continue;  // cut: found above
    const int width = label->rect.right - label->rect.left;
    // The text fits, yet is wider than the control on one line: it has been wrapped, and the end
    // of its last line is not known.
    if (line > width) continue;  // wrapped onto more lines
    // A label at 10 whose text takes 52 pixels ends at 62. An edit starting at 65 is 3 pixels away
    // and is reported; one at 67 is 5 away and is not.
    const int end = label->rect.left + line;
    for (const ctl::ControlView* next : shown) {
      // Only controls with the same parent are compared, and those that may lie over others by
      // design, or are labels themselves, are passed over.
      if (next == label || IsGroupBox(*next) || MayOverlap(*next) || IsTextStatic(*next) ||
          GetParent(next->window) != GetParent(label->window))
        continue;
      const bool row = next->rect.top < label->rect.bottom && label->rect.top < next->rect.bottom;
      // A control that starts in the left half of the label is not taken as the one after it.
      if (!row || next->rect.left < label->rect.left + width / 2 || next->rect.left - end >= kLabelGap) continue;
      add(label->id, "\"" + Narrow(label->text) + "\" ends " + std::to_string(next->rect.left - end) +
                         " pixels before " + std::to_string(next->id) + " (" + RectText(label->rect) + " and " +
                         RectText(next->rect) + ")");
    }
  }
  // A label (a text ending in a colon) names the control beside it or just
  // below it; one with nothing there names nothing. A label repeating the
  // item chosen in a tree heads that item's control, and a heading of the
  // tree has none.
  constexpr int kBelow = 24;
  // Tells whether some tree among the shown controls has this text as its chosen item. The
  // selection is tested against the number of items before it is used as an index.
  const auto repeatsATreesChoice = [&](const std::u16string& heading) {
    return std::any_of(shown.begin(), shown.end(), [&](const ctl::ControlView* tree) {
      if (!IsClass(*tree, u"SysTreeView32") || tree->selection < 0 ||
          tree->selection >= static_cast<int>(tree->items.size()))
        return false;
      const std::u16string& item = tree->items[tree->selection];
      // Blanks at the start of an item are ignored: an item "  Paper" matches the heading "Paper".
      // For an item of nothing but blanks the minimum keeps the start within the text.
      return item.substr(std::min(item.find_first_not_of(u' '), item.size())) == heading;
    });
  };
  for (const ctl::ControlView* label : shown) {
    const std::u16string text = WithoutMnemonics(label->text);
    if (!IsTextStatic(*label) || text.empty() || text.back() != u':') continue;
    // The colon is cut off for this comparison, as the tree's item has none.
    if (repeatsATreesChoice(text.substr(0, text.size() - 1))) continue;
    const bool names = std::any_of(shown.begin(), shown.end(), [&](const ctl::ControlView* other) {
      if (other == label || IsTextStatic(*other) || IsGroupBox(*other) ||
          GetParent(other->window) != GetParent(label->window))
        return false;
      // Beside means sharing some height with the label and starting no further left than it does.
      const bool beside = other->rect.top < label->rect.bottom &&
                          label->rect.top < other->rect.bottom &&
                          other->rect.left >= label->rect.left;
      // Below means starting no more than 24 pixels under the label's bottom and left of its right
      // edge: for a label ending at 30, a control's top may be at 54 but not at 55.
      const bool below = other->rect.top >= label->rect.top &&
                         other->rect.top <= label->rect.bottom + kBelow &&
                         other->rect.left < label->rect.right;
      return beside || below;
    });
    if (!names)
      add(label->id, "\"" + Narrow(label->text) + "\" names no control beside or below it");
  }
  // A window of nothing but buttons (OK, Cancel, Help) offers nothing to
  // set: what opened it should not have been offered.
  if (!shown.empty() && std::all_of(shown.begin(), shown.end(), [](const ctl::ControlView* v) {
        // A static with no text counts along with the buttons, because it shows nothing either.
        // The test for an empty window comes first, since all_of is true when there is nothing to
        // look at.
        return IsPushButton(*v) || (IsTextStatic(*v) && v->text.empty());
      }))
    add(0, "shows nothing but its buttons");
  for (size_t i = 0; i < shown.size(); ++i) {
    // Starting behind i meets each pair once, so an overlap is reported a single time, under the
    // control that comes first.
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const ctl::ControlView& a = *shown[i];
      const ctl::ControlView& b = *shown[j];
      // Controls of different parents are not compared, and one that may lie over others excuses
      // the pair.
      if (GetParent(a.window) != GetParent(b.window) || MayOverlap(a) || MayOverlap(b)) continue;
      if (Intersect(a.rect, b.rect))
        add(a.id, "overlaps " + std::to_string(b.id) + " (" + RectText(a.rect) + " and " + RectText(b.rect) + ")");
    }
  }
}

// Lists what a user could change in the window as it stands, without changing anything. Each
// change holds the acts that bring it about and a text for the findings; the caller adds the way
// to the window.
std::vector<Change> Walker::ChangesOf(HWND window, const std::string& name,
                                      const SweepOptions& sweep) {
  std::vector<Change> out;
  for (const ctl::ControlView& view : ctl::ReadWindow(window)) {
    if (view.window == window || !view.visible || !view.enabled) continue;
    // The sweep's own rule comes first. When it answers true it has dealt with the control,
    // whether or not it added a change, and the general rules below are skipped.
    if (sweep.changes && sweep.changes(window, view, &out)) continue;
    const std::string control = std::to_string(view.id) + " " + Quoted(view.text);
    // Completes an act with the control's id, so the acts given below carry a 0 in its place.
    auto add = [&](Act act, const std::string& what, const std::u16string& to = {}) {
      act.id = view.id;
      Change change;
      change.to = to;
      change.acts.push_back(act);
      change.what = control + " " + what;
      out.push_back(change);
    };
    if (IsClass(view, u"ComboBox") || IsClass(view, u"ListBox")) {
      // Lists that take several choices or none are left out, because a change here means choosing
      // one item in place of another.
      if (IsClass(view, u"ListBox") &&
          (view.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_NOSEL)) != 0)
        continue;
      // One change for each item except the chosen one: five items with one of them chosen give
      // four changes.
      for (size_t i = 0; i < view.items.size(); ++i)
        if (static_cast<int>(i) != view.selection)
          add({0, Act::Kind::kSelect, static_cast<int>(i), {}}, "-> " + Quoted(view.items[i]),
              view.items[i]);
    } else if (IsCheckBox(view)) {
      add({0, Act::Kind::kClick, 0, {}}, view.check == BST_CHECKED ? "cleared" : "ticked");
    } else if (IsRadio(view)) {
      // Clicking the chosen radio button changes nothing, so only the others are listed.
      if (view.check != BST_CHECKED) add({0, Act::Kind::kClick, 0, {}}, "chosen");
    } else if (IsClass(view, u"msctls_updown32")) {
      // An up-down may have its minimum above its maximum, so the ends are sorted before the
      // position is compared with them.
      const int low = std::min(view.minimum, view.maximum),
                high = std::max(view.minimum, view.maximum);
      // With the range turned round, as in 10..0, the arrow that moves towards the maximum lowers
      // the number. The sign is turned as well, so that "up" goes on meaning a higher position.
      const int up = view.maximum >= view.minimum ? 1 : -1;
      // An arrow that would leave the range is not listed: at either end only one direction
      // remains.
      if (view.position < high)
        add({0, Act::Kind::kArrow, up, {}}, "arrow up from " + std::to_string(view.position));
      if (view.position > low)
        add({0, Act::Kind::kArrow, -up, {}}, "arrow down from " + std::to_string(view.position));
    } else if (IsClass(view, u"Edit")) {
      if ((view.style & ES_READONLY) != 0) continue;
      // Only numbers have an obvious next value; an edit with any other text yields no change
      // here.
      const std::u16string next = OneStepFurther(view.text);
      if (!next.empty()) add({0, Act::Kind::kType, 0, next}, "typed " + Quoted(next), next);
    } else if (IsClass(view, u"msctls_trackbar32") || IsClass(view, u"ScrollBar")) {
      // One step up from where it stands; a bar already at its maximum yields none.
      if (view.position < view.maximum)
        add({0, Act::Kind::kScroll, view.position + 1, {}},
            "moved to " + std::to_string(view.position + 1));
    }
  }
  // The remaining fields are filled in after all changes are known. A field that the sweep's own
  // rule has set already is kept; `where` is always set to this window.
  for (Change& change : out) {
    change.where = name;
    if (sweep.same_job && change.same_job.empty()) change.same_job = sweep.same_job(window, change);
    if (sweep.stores_nothing && change.stores_nothing.empty())
      change.stores_nothing = sweep.stores_nothing(window, change);
    if (sweep.target && change.target.empty()) change.target = sweep.target(window, change);
  }
  return out;
}

std::vector<Change> Walker::Discover(const std::u16string& printer, ctl::PrinterSheet kind,
                                     const std::string& name, const SweepOptions& sweep) {
  std::vector<Change> changes;
  // These lists belong to one sweep, so what an earlier one found is dropped before the search
  // starts.
  swept_.clear();
  restorable_.clear();
  dialogs_.clear();
  OnNextDialog([&](HWND sheet) {
    for (int i = 0; ctl::SelectSheetPage(sheet, i); ++i) {
      // Every page starts a way with no steps yet; the steps are added as dialogs are opened from
      // it.
      Change way;
      way.page = i;
      Discover(ctl::CurrentSheetPage(sheet), name + "-page-" + std::to_string(i + 1), way,
               options_.depth, sweep, &changes);
    }
    ctl::PressSheetButton(sheet, IDCANCEL);
  });
  ctl::ShowPrinterSheet(printer, kind);
  // Had no sheet appeared, the script would still be set, holding references to this function's
  // locals.
  next_ = nullptr;
  return changes;
}

// Makes several changes in one and the same sheet, in the order given, and presses OK once. The
// outcome is returned; the message texts and whether all of it worked are handed back through
// pointers that may be null.
Outcome Walker::MakeInTurn(const std::u16string& printer, ctl::PrinterSheet kind,
                           const std::vector<Change>& changes, const SweepOptions& sweep,
                           std::vector<std::string>* messages, bool* made,
                           const std::function<void(HWND sheet)>& before) {
  bool all = true;
  ctl::ClearMessageBoxCalls();
  OnNextDialog([&](HWND sheet) {
    if (before) before(sheet);
    // Make stands before `all` in the condition, so the later changes are still tried after one
    // has failed.
    for (const Change& change : changes) all = Make(sheet, change) == Made::kMade && all;
    ctl::PressSheetButton(sheet, IDOK);
    // A sheet still visible after OK has refused it. It is cancelled, or ShowPrinterSheet would
    // not return.
    if (IsWindowVisible(sheet)) {
      all = false;
      Close(sheet);
    }
  });
  const ctl::PrinterSheetResult result = ctl::ShowPrinterSheet(printer, kind);
  next_ = nullptr;
  if (messages != nullptr) {
    messages->clear();
    for (const ctl::MessageBoxCall& call : ctl::MessageBoxCalls())
      messages->push_back(Narrow(call.text));
  }
  if (made != nullptr) *made = all;
  // Without an outcome callback there is nothing to read the result with, and an empty outcome is
  // given.
  return sweep.outcome ? sweep.outcome(result) : Outcome{};
}

// Collects the changes of one window, then opens its buttons and does the same in each dialog.
// `way` says how to reach this window from the sheet, and every change found gets a copy of it, so
// that it can be made later in a fresh sheet.
void Walker::Discover(HWND window, const std::string& name, const Change& way, int depth,
                      const SweepOptions& sweep, std::vector<Change>* changes) {
  // One window reached on two ways (a sub-sheet that two buttons open) is
  // swept once: it is known by its controls.
  std::string controls;
  // The ids and class names in order form the key of the window, such as "1020Edit,1021Button,".
  for (const ctl::ControlView& view : ctl::ReadWindow(window))
    controls += std::to_string(view.id) + Narrow(view.class_name) + ",";
  for (Change change : ChangesOf(window, name, sweep)) {
    // The key with the description makes the entry, so the same change met again on a second way
    // is skipped, while the same description in a different window is kept.
    if (!swept_.insert(controls + change.what).second) continue;
    change.page = way.page;
    change.way = way.way;
    changes->push_back(std::move(change));
  }
  // The key alone marks the window as searched for its restore button, so the button is recorded
  // once even when several ways lead here.
  if (sweep.restores && swept_.insert(controls).second) {
    for (const ctl::ControlView& view : ctl::ReadWindow(window)) {
      if (view.window == window || !IsPushButton(view) || !view.visible || !view.enabled ||
          !sweep.restores(window, view))
        continue;
      Change place = way;
      place.where = name;
      restorable_.emplace_back(place, view.id);
      // One restore button for a window is enough.
      break;
    }
  }
  if (depth <= 0 || !options_.opens) return;
  for (const ctl::ControlView& seen : ctl::ReadWindow(window)) {
    if (seen.window == window || !IsPushButton(seen) || !IsWindow(seen.window)) continue;
    const ctl::ControlView button = ctl::ReadControl(seen.window);
    if (!button.visible || !button.enabled || !options_.opens(window, button)) continue;
    // The script refers to this loop's locals. That holds because the click returns after the
    // dialog is closed, and a script that was not used is dropped right after it.
    OnNextDialog([&](HWND dialog) {
      const std::string inner = name + "-" + std::to_string(button.id);
      if (ctl::CurrentSheetPage(dialog) != nullptr) {
        for (int i = 0; ctl::SelectSheetPage(dialog, i); ++i) {
          // A fresh copy for every page: adding the step to a shared one would pile up the steps
          // of the pages before.
          Change deeper = way;
          deeper.way.push_back({button.id, i});
          deeper.where = inner + "-page-" + std::to_string(i + 1);
          // Kept apart from the changes, so that CheckCancel also visits dialogs in which nothing
          // can be changed.
          dialogs_.push_back(deeper);
          Discover(ctl::CurrentSheetPage(dialog), deeper.where, deeper, depth - 1, sweep, changes);
        }
      } else {
        Change deeper = way;
        // A page of -1 marks a plain dialog, where Follow has no page to select.
        deeper.way.push_back({button.id, -1});
        deeper.where = inner;
        dialogs_.push_back(deeper);
        Discover(dialog, inner, deeper, depth - 1, sweep, changes);
      }
      Close(dialog);
    });
    ctl::Click(button.window);
    next_ = nullptr;
  }
}

// Goes one step of the way for each call: clicks the step's button and, inside the dialog that
// opens, calls itself for the next step. At the end of the way `there` does its work. The dialogs
// then close from the innermost outwards, with OK or with Cancel as `ok` says.
Walker::Made Walker::Follow(HWND window, const Change& change, size_t step,
                            const std::function<bool(HWND)>& there, bool ok) {
  if (step == change.way.size()) return there(window) ? Made::kMade : Made::kNot;
  const Change::Step& next = change.way[step];
  // If the button is missing or opens nothing, the script does not run and the answer remains
  // kNot.
  HWND button = ctl::FindControl(window, next.button);
  Made made = Made::kNot;
  OnNextDialog([&](HWND dialog) {
    HWND inner = dialog;
    if (next.page >= 0) {
      ctl::SelectSheetPage(dialog, next.page);
      inner = ctl::CurrentSheetPage(dialog);
    }
    // The work further in is finished, and its dialogs closed, before this dialog is left.
    made = Follow(inner, change, step + 1, there, ok);
    if (!ok) {
      Close(dialog);
    } else if (!CloseWithOk(dialog) && made == Made::kMade) {
      made = Made::kRefused;
    }
  });
  if (button != nullptr) ctl::Click(button);
  next_ = nullptr;
  return made;
}

Walker::Made Walker::Visit(HWND sheet, const Change& change, const std::function<bool(HWND)>& there,
                           bool ok) {
  // The way starts at a page of the sheet, which has to be selected before its controls can be
  // found.
  if (!ctl::SelectSheetPage(sheet, change.page)) return Made::kNot;
  HWND page = ctl::CurrentSheetPage(sheet);
  return page != nullptr ? Follow(page, change, 0, there, ok) : Made::kNot;
}

Walker::Made Walker::Make(HWND sheet, const Change& change, std::string* taken,
                          const SweepOptions* sweep) {
  // Carries out the acts in order and stops at the first that fails, which makes the whole change
  // count as not made. Dialogs on the way are left with OK so that they keep the change.
  return Visit(
      sheet, change,
      [&change, taken, sweep](HWND window) {
        for (const Act& act : change.acts)
          if (!Do(window, act)) return false;
        // The value is read while the dialog is still open, since its controls are gone
        // afterwards. It is the last act's control that is read: earlier acts merely lead up to
        // it.
        if (taken != nullptr) {
          // A list that only chooses what the window shows takes nothing.
          const ctl::ControlView view = ctl::ReadControl(ctl::FindControl(window, change.acts.back().id));
          const bool navigates = sweep != nullptr && sweep->navigates && sweep->navigates(window, view);
          *taken = navigates ? std::string() : ValueShownAt(window, change.acts.back().id);
        }
        return true;
      },
      true);
}

// Names the conflicts in an outcome, leaving out those in `base`, which a plain OK has too. Each
// one is preceded by a space; an empty text means that nothing new came up.
std::string Walker::NewConflicts(const SweepOptions& sweep, const Outcome& outcome,
                                 const std::vector<std::string>& base) {
  if (!sweep.conflict) return {};
  std::string text;
  for (const std::string& conflict : sweep.conflict(Change{}, outcome))
    if (std::find(base.begin(), base.end(), conflict) == base.end()) text += " " + conflict;
  return text;
}

void Walker::CheckTogether(const std::vector<Change>& changes, const std::vector<std::string>& base,
                           const std::function<Outcome(const std::function<void(HWND)>&)>& run,
                           const SweepOptions& sweep) {
  if (!sweep.conflict) return;
  // One change out of each window, used only for its page and way: several changes in the same
  // window give a single visit.
  std::vector<Change> places;
  for (const Change& change : changes)
    if (std::none_of(places.begin(), places.end(), [&](const Change& p) {
          return p.page == change.page && p.way == change.way;
        }))
      places.push_back(change);
  // Every window of the sheet in turn: settings of different pages and
  // dialogs meet there.
  const std::vector<std::vector<Change>> runs = {places};
  for (const std::vector<Change>& visited : runs) {
    ctl::ClearMessageBoxCalls();
    bool made = true;
    const Outcome after = run([&](HWND sheet) {
      for (const Change& place : visited)
        made = Visit(
                   sheet, place,
                   [&](HWND window) {
                     // Results of single acts are ignored, because one change can rule out another
                     // in the same window; the visit counts as made all the same.
                     for (const Change& change : changes)
                       if (change.page == place.page && change.way == place.way)
                         for (const Act& act : change.acts) Do(window, act);
                     return true;
                   },
                   true) == Made::kMade &&
               made;
      ctl::PressSheetButton(sheet, IDOK);
      if (IsWindowVisible(sheet)) {
        made = false;
        Close(sheet);
      }
    });
    const std::string message = MessageSince(0);
    // Reported are runs in which the sheet gave a message, closed nevertheless and stored a new
    // conflict. A run that was refused, or passed without a message, yields no finding.
    if (!made || message.empty()) continue;
    if (const std::string conflict = NewConflicts(sweep, after, base); !conflict.empty())
      findings_.push_back({visited.size() == 1 ? visited[0].where : "every window", 0,
                           "every change made there, then OK: the sheet closed after the message " +
                               message + ", and what it stored holds" + conflict});
  }
}

// Takes pairs of changes that each worked alone, makes both in one sheet and looks at how OK
// answers. `alone` holds each change with the outcome it had by itself.
void Walker::CheckPairs(const std::vector<std::pair<Change, Outcome>>& alone,
                        const std::vector<std::string>& base,
                        const std::function<Outcome(const std::function<void(HWND)>&)>& run,
                        const SweepOptions& sweep) {
  pairs_.clear();
  // Both callbacks are needed: one to choose the pairs, the other to judge what was stored.
  if (!sweep.forbidden_together || !sweep.conflict) return;
  for (size_t i = 0; i < alone.size(); ++i) {
    // Each pair is looked at once here; the two orders come further down.
    for (size_t j = i + 1; j < alone.size(); ++j) {
      const Change& a = alone[i].first;
      const Change& b = alone[j].first;
      // Two entries of one control are no pair: the second replaces the first.
      if (a.page == b.page && a.way == b.way && a.acts.back().id == b.acts.back().id) continue;
      // Pairs that do not clash are dropped before any sheet is opened, which keeps the number of
      // runs down.
      if (!sweep.forbidden_together(a, alone[i].second, b, alone[j].second)) continue;
      pairs_.push_back(a.what + " + " + b.what);
      // Both orders are tried, since a sheet may notice the clash when the one is changed last and
      // miss it the other way round.
      for (const auto& [first, second] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        ctl::ClearMessageBoxCalls();
        // Set inside the script, while the sheet exists, and judged after the run.
        bool closed = false;
        Made made = Made::kNot;
        const Outcome after = run([&](HWND sheet) {
          // The second may be refused on its way (its option ruled out by
          // the first): the sheet told the user then.
          made = Make(sheet, *first);
          if (made == Made::kMade) Make(sheet, *second);
          ctl::PressSheetButton(sheet, IDOK);
          closed = !IsWindowVisible(sheet);
          if (!closed) Close(sheet);
        });
        const std::string message = MessageSince(0);
        const std::string what = first->what + " (" + first->where + "), then " + second->what +
                                 " (" + second->where + "), then OK";
        // Three ends matter: the first change did not go in at all, OK was refused with no
        // message, or the sheet closed and stored a new conflict. A refusal with a message is how
        // it should be and is not reported.
        if (made == Made::kNot) {
          findings_.push_back({first->where, first->acts.back().id, what + ": could not be made"});
        } else if (!closed) {
          if (message.empty())
            findings_.push_back(
                {second->where, second->acts.back().id, what + ": OK is refused without a word"});
        } else if (const std::string conflict = NewConflicts(sweep, after, base);
                   !conflict.empty()) {
          findings_.push_back({second->where, second->acts.back().id,
                               what + ": the sheet closed" +
                                   (message.empty() ? std::string(" without a word")
                                                    : " after the message " + message) +
                                   ", and what it stored holds" + conflict});
        }
      }
    }
  }
}

// Opens the change's dialog once more in the same sheet and reads how its control shows the value
// now. The dialog is left with Cancel, so that looking does not store anything.
std::string Walker::Reopened(HWND sheet, const Change& change) {
  std::string shown;
  Visit(
      sheet, change,
      [&](HWND window) {
        // All acts but the last are repeated, as they may be what brings the control into the
        // right state, such as choosing an entry in a list. The last is the change itself, and
        // repeating it would hide a lost value. A change of one act repeats none.
        for (size_t i = 0; i + 1 < change.acts.size(); ++i) Do(window, change.acts[i]);
        shown = ValueShownAt(window, change.acts.back().id);
        return !shown.empty();
      },
      false);
  return shown;
}

// Checks that leaving a dialog with Cancel asks nothing and keeps nothing, by comparing the
// sheet's outcome with that of its page shown and left with OK.
void Walker::CheckCancel(const std::vector<Change>& changes,
                         const std::function<Outcome(const std::function<void(HWND)>&)>& run) {
  // What the sheet leaves when the page a dialog opens from was shown and
  // OK pressed: a page may store what it shows once it has been seen.
  std::map<int, Outcome> shown;
  // Worked out when first asked for and kept by page number, so several dialogs on one page share
  // a single run. References into a std::map stay valid when further entries are added.
  auto page = [&](int index) -> const Outcome& {
    auto known = shown.find(index);
    if (known != shown.end()) return known->second;
    return shown[index] = run([&](HWND sheet) {
             ctl::SelectSheetPage(sheet, index);
             ctl::PressSheetButton(sheet, IDOK);
             if (IsWindowVisible(sheet)) Close(sheet);
           });
  };
  // Left with Cancel after the acts (none: untouched); what differs from
  // the outcome of its page, or the question asked.
  auto cancelled = [&](const Change& place, const std::vector<Act>& acts) -> std::string {
    // Fetched before the message boxes are cleared: the first time, it runs a sheet of its own,
    // whose messages must not be counted here.
    const Outcome& before = page(place.page);
    ctl::ClearMessageBoxCalls();
    Made made = Made::kNot;
    // A message a change itself brings (what it changed along with it) is
    // no question of the Cancel's.
    size_t mark = 0;
    const Outcome after = run([&](HWND sheet) {
      made = Visit(
          sheet, place,
          [&](HWND window) {
            // An act an earlier one made impossible is left out.
            for (const Act& act : acts) Do(window, act);
            // Boxes from here on are counted: those of the Cancel and those of the OK that follows
            // it.
            mark = ctl::MessageBoxCalls().size();
            return true;
          },
          false);
      // The dialog was cancelled but the sheet is left with OK, so anything the dialog held on to
      // in spite of the Cancel gets stored and shows in the outcome.
      ctl::PressSheetButton(sheet, IDOK);
      if (IsWindowVisible(sheet)) Close(sheet);
    });
    // A dialog that could not be reached says nothing about its Cancel.
    if (made == Made::kNot) return {};
    std::string what;
    if (const std::string asked = MessageSince(mark); !asked.empty()) what += "asks " + asked;
    if (after.settings != before.settings)
      what += std::string(what.empty() ? "" : ", ") + "changes the settings (" +
              Apart(after.settings, before.settings, false) + ")";
    if (after.job != before.job)
      what += std::string(what.empty() ? "" : ", ") + "changes the job (" +
              Apart(after.job, before.job, true) + ")";
    return what;
  };
  // After every change made there (as Restore Defaults is checked), or
  // untouched when nothing can be changed there: one sheet each, whatever
  // the number of changes. A Cancel that asks or keeps something when
  // nothing was touched does so after changes too.
  for (const Change& dialog : dialogs_) {
    // Gathers the acts of all changes with the same page and way as this dialog; with none, the
    // dialog is opened and cancelled untouched.
    std::vector<Act> acts;
    for (const Change& change : changes)
      if (change.page == dialog.page && change.way == dialog.way)
        acts.insert(acts.end(), change.acts.begin(), change.acts.end());
    if (const std::string what = cancelled(dialog, acts); !what.empty())
      findings_.push_back({dialog.where, 0,
                           std::string(acts.empty() ? "left with Cancel, nothing touched, "
                                                    : "left with Cancel after every change made there, ") +
                               what});
  }
}

// Finds the changes of a sheet and tries each in a sheet of its own against a plain OK, then
// checks Cancel, all changes together, pairs, and the restore buttons. The changes found are
// returned; what went wrong is added to the findings. The outcome callback must be set, while the
// others may be left out.
std::vector<Change> Walker::Sweep(const std::u16string& printer, ctl::PrinterSheet kind,
                                  const std::string& name, const SweepOptions& sweep) {
  // One complete run: open the sheet, let `play` work in it and close it, then read the outcome.
  // The stored state is put back afterwards, so every run starts from the same point; the outcome
  // must be read before that.
  auto run = [&](const std::function<void(HWND)>& play) {
    OnNextDialog(play);
    const ctl::PrinterSheetResult result = ctl::ShowPrinterSheet(printer, kind);
    next_ = nullptr;
    Outcome outcome = sweep.outcome(result);
    if (sweep.restore) sweep.restore();
    return outcome;
  };
  auto plainOk = [](HWND sheet) { ctl::PressSheetButton(sheet, IDOK); };
  // The plain OK is the measure for all that follows. It is run twice, because comparing with it
  // is of use only when the same actions give the same bytes.
  const Outcome before = run(plainOk);
  const Outcome again = run(plainOk);
  if (again.settings != before.settings || again.job != before.job) {
    // Names the differing places: s with an offset for the settings, j with an offset and up to 40
    // bytes of the first job for the job. The job's part stops growing once the text has reached
    // 400 characters.
    std::string at;
    for (size_t i = 0; i < std::min(again.settings.size(), before.settings.size()); ++i)
      if (again.settings[i] != before.settings[i]) at += " s" + std::to_string(i);
    for (size_t i = 0; i < std::min(again.job.size(), before.job.size()) && at.size() < 400; ++i)
      if (again.job[i] != before.job[i])
        at += " j" + std::to_string(i) + ":" +
              std::string(before.job.begin() + i,
                          before.job.begin() + std::min(before.job.size(), i + 40));
    findings_.push_back(
        {name, 0, "a plain OK leaves other settings or another job each time" + at});
  }

  // What the driver's rules refuse in the plain OK's settings is no
  // change's doing.
  const std::vector<std::string> base =
      sweep.conflict ? sweep.conflict(Change{}, before) : std::vector<std::string>{};
  const std::vector<Change> changes = Discover(printer, kind, name, sweep);
  // The search also opened sheets and dialogs, so the state is put back before the first change is
  // tried.
  if (sweep.restore) sweep.restore();

  // Changes that went in, with their outcomes, for the pairs later on.
  std::vector<std::pair<Change, Outcome>> alone;
  for (const Change& change : changes) {
    // A change that rightly stores nothing cannot fail: it is not made.
    if (!change.stores_nothing.empty()) continue;
    Made made = Made::kNot;
    ctl::ClearMessageBoxCalls();
    std::string taken, reopened, message;
    const Outcome after = run([&](HWND sheet) {
      made = Make(sheet, change, &taken, &sweep);
      // Read before the dialog is opened again or OK is pressed, so a message brought by the
      // change itself comes first.
      message = MessageSince(0);
      // A value a dialog took is there when the dialog opens again.
      if (made == Made::kMade && !change.way.empty()) reopened = Reopened(sheet, change);
      // Taken after the reopening, so that a message which came only from looking again is not
      // held to be the sheet's answer to OK.
      const size_t mark = ctl::MessageBoxCalls().size();
      ctl::PressSheetButton(sheet, IDOK);
      if (IsWindowVisible(sheet)) {
        // A change that was never made keeps that state; only one that went in can be refused by
        // the sheet.
        if (made == Made::kMade) made = Made::kRefused;
        Close(sheet);
      }
      if (message.empty()) message = MessageSince(mark);
    });
    // A change refused with a message told the user why.
    const bool told = !message.empty();
    // Settings and job are compared apart: a change may be stored and still print the same.
    const bool stored = after.settings != before.settings;
    const bool printed = after.job != before.job;
    auto add = [&](const std::string& what) {
      findings_.push_back({change.where, change.acts.back().id, change.what + ": " + what});
    };
    // The cases run from the earliest failure to the latest, so at most one of them is reported. A
    // refusal or a missing effect is accepted when a message told the user of it.
    if (made == Made::kNot) {
      add("could not be made");
    } else if (made == Made::kRefused) {
      if (!told) add("OK is refused without a word");
    } else if (!stored && !printed) {
      if (!told) add("reaches neither the stored settings nor the job");
    } else if (!printed && change.same_job.empty()) {
      // A reason in same_job says that the job is expected to stay as it is, and keeps this from
      // being reported.
      add("is stored, but a one-page job prints as before");
    }
    // Only for changes inside a dialog, as only those are read again. A message excuses a
    // differing value, and lists that merely choose what is shown leave `taken` empty.
    if (made == Made::kMade && !change.way.empty() && !told && !taken.empty() && reopened != taken)
      add("shows" + taken + " as taken, but" + (reopened.empty() ? " nothing" : reopened) +
          " when its dialog is opened again");
    if (made == Made::kMade && told)
      if (const std::string conflict = NewConflicts(sweep, after, base); !conflict.empty())
        add("the sheet closed after the message " + message + ", and what it stored holds" +
            conflict);
    // Refused changes are left out, since their outcome is that of a cancelled sheet.
    if (made == Made::kMade) alone.emplace_back(change, after);
  }
  // These checks come last because they need the full list of changes, and CheckPairs needs the
  // outcomes collected above.
  CheckCancel(changes, run);
  CheckTogether(changes, base, run, sweep);
  CheckPairs(alone, base, run, sweep);
  for (const auto& [place, button] : restorable_) CheckRestore(place, button, changes, run, sweep);
  return changes;
}

// Every change of the place made, then its Restore Defaults: each control
// shows again what it showed as the sheet opened (on the defaults).
void Walker::CheckRestore(const Change& place, int button, const std::vector<Change>& changes,
                          const std::function<Outcome(const std::function<void(HWND)>&)>& run,
                          const SweepOptions& sweep) {
  // Page and way together identify a window, so this picks the changes that belong to the one with
  // the button.
  auto samePlace = [&place](const Change& c) { return c.page == place.page && c.way == place.way; };
  std::vector<ctl::ControlView> first, after;
  bool pressed = false;
  // The outcome is not used; what counts is how the controls look before and after, read within
  // the visit.
  run([&](HWND sheet) {
    Visit(
        sheet, place,
        [&](HWND window) {
          // Read before anything is touched, as the state that the restore button has to bring
          // back.
          first = ctl::ReadWindow(window);
          for (const Change& change : changes)
            if (samePlace(change))
              for (const Act& act : change.acts) Do(window, act);
          // Results of the acts above are ignored, for one change may rule out another; only the
          // press of the button must succeed.
          pressed = ctl::Click(ctl::FindControl(window, button));
          // Lists that choose what the window shows are put back to their first entry seen.
          // Otherwise the other controls would show the values of a different entry, and the
          // comparison would report differences that the button did not cause.
          for (const ctl::ControlView& view : first)
            if (view.selection >= 0 && sweep.navigates && sweep.navigates(window, view))
              ctl::SelectItem(ctl::FindControl(window, view.id), view.selection);
          after = ctl::ReadWindow(window);
          return pressed;
        },
        false);
    Close(sheet);
  });
  // Without the press there is no second state to compare, so this is the one finding for the
  // place.
  if (!pressed) {
    findings_.push_back({place.where, button, "Restore Defaults could not be reached and pressed"});
    return;
  }
  // Being disabled or hidden counts as part of what is shown, so a control that returns to its
  // value but stays greyed is reported.
  auto shown = [](const ctl::ControlView& v) {
    return ValueShown(v) + (v.visible ? (v.enabled ? "" : " disabled") : " hidden");
  };
  for (const ctl::ControlView& before : first) {
    // Controls without a positive id cannot be matched up again, and labels, push buttons and
    // group boxes hold no value.
    if (before.id <= 0 || IsTextStatic(before) || IsPushButton(before) || IsGroupBox(before))
      continue;
    // Of the rest, only kinds that show a value are compared; a range with two different ends lets
    // bars and up-downs in.
    if (!IsClass(before, u"Edit") && !IsClass(before, u"ComboBox") &&
        !IsClass(before, u"ListBox") && !IsCheckBox(before) && !IsRadio(before) &&
        before.maximum == before.minimum)
      continue;
    // Matched by id and not by position, so the comparison still works when the list of controls
    // has changed. A control that is no longer there reads as hidden.
    const auto now = std::find_if(after.begin(), after.end(),
                                  [&](const ctl::ControlView& v) { return v.id == before.id; });
    const std::string then = shown(before), later = now != after.end() ? shown(*now) : " hidden";
    if (then != later)
      findings_.push_back({place.where, before.id,
                           "shows" + later +
                               " after every change and Restore Defaults, as the sheet opened" +
                               then});
  }
}

}  // namespace sheetshot
