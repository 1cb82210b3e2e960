/*
 * Turns the lines of a script's dialog block into the bytes of a dialog template. AddDialogLine
 * takes one tokenised line at a time and stores what it says in a DialogLayout; EncodeDialog later
 * writes that layout out in one pass. Lines may come in any order, save that a data line belongs
 * to the control before it. The layout's `extended` flag has to be set before the first line,
 * because it decides how wide a control id may be and whether a control may have a help id. A line
 * that fails may leave part of its values in the layout, so reading should stop there.
 */
#include "rc_dialog.h"

#include "platform_shared/utf.h"

#include <platform/win32.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace rc {
namespace {

// Takes the name as text and its value from the platform header, so the two cannot drift apart.
// The cast gives one type to constants that the headers declare with differing ones.
#define VORN_FLAG(name) {#name, static_cast<std::uint32_t>(name)}
struct Flag {
  const char* name;
  std::uint32_t value;
};
// ParseFlags puts the script's word in capitals before it compares, so a name added here must be
// all capitals to be found. Some rows are zero (WS_OVERLAPPED, SS_LEFT): they are accepted and
// change nothing. Others hold several bits, such as WS_CAPTION, which is WS_BORDER and WS_DLGFRAME
// together, so `~WS_CAPTION` clears both.
constexpr Flag kFlags[] = {
    VORN_FLAG(WS_OVERLAPPED), VORN_FLAG(WS_POPUP), VORN_FLAG(WS_CHILD), VORN_FLAG(WS_VISIBLE),
    VORN_FLAG(WS_DISABLED), VORN_FLAG(WS_CLIPSIBLINGS), VORN_FLAG(WS_CLIPCHILDREN),
    VORN_FLAG(WS_CAPTION), VORN_FLAG(WS_BORDER), VORN_FLAG(WS_DLGFRAME), VORN_FLAG(WS_VSCROLL),
    VORN_FLAG(WS_HSCROLL), VORN_FLAG(WS_SYSMENU), VORN_FLAG(WS_THICKFRAME), VORN_FLAG(WS_GROUP),
    VORN_FLAG(WS_TABSTOP), VORN_FLAG(WS_EX_DLGMODALFRAME), VORN_FLAG(WS_EX_NOPARENTNOTIFY),
    VORN_FLAG(WS_EX_TRANSPARENT), VORN_FLAG(WS_EX_CLIENTEDGE), VORN_FLAG(WS_EX_STATICEDGE),
    VORN_FLAG(WS_EX_CONTEXTHELP), VORN_FLAG(WS_EX_CONTROLPARENT), VORN_FLAG(WS_EX_WINDOWEDGE),
    VORN_FLAG(DS_ABSALIGN), VORN_FLAG(DS_SYSMODAL), VORN_FLAG(DS_3DLOOK), VORN_FLAG(DS_FIXEDSYS),
    VORN_FLAG(DS_NOFAILCREATE), VORN_FLAG(DS_SETFONT), VORN_FLAG(DS_MODALFRAME),
    VORN_FLAG(DS_SETFOREGROUND), VORN_FLAG(DS_CONTROL), VORN_FLAG(DS_CENTER),
    VORN_FLAG(DS_CONTEXTHELP), VORN_FLAG(DS_SHELLFONT), VORN_FLAG(BS_PUSHBUTTON),
    VORN_FLAG(BS_DEFPUSHBUTTON), VORN_FLAG(BS_CHECKBOX), VORN_FLAG(BS_AUTOCHECKBOX),
    VORN_FLAG(BS_RADIOBUTTON), VORN_FLAG(BS_3STATE), VORN_FLAG(BS_AUTO3STATE),
    VORN_FLAG(BS_GROUPBOX), VORN_FLAG(BS_AUTORADIOBUTTON), VORN_FLAG(BS_OWNERDRAW),
    VORN_FLAG(BS_LEFTTEXT), VORN_FLAG(BS_ICON), VORN_FLAG(BS_BITMAP), VORN_FLAG(BS_LEFT),
    VORN_FLAG(BS_RIGHT), VORN_FLAG(BS_CENTER), VORN_FLAG(BS_TOP), VORN_FLAG(BS_BOTTOM),
    VORN_FLAG(BS_VCENTER), VORN_FLAG(BS_PUSHLIKE), VORN_FLAG(BS_MULTILINE), VORN_FLAG(BS_NOTIFY),
    VORN_FLAG(BS_FLAT), VORN_FLAG(SS_LEFT), VORN_FLAG(SS_CENTER), VORN_FLAG(SS_RIGHT),
    VORN_FLAG(SS_ICON), VORN_FLAG(SS_BLACKRECT), VORN_FLAG(SS_GRAYRECT), VORN_FLAG(SS_WHITERECT),
    VORN_FLAG(SS_BLACKFRAME), VORN_FLAG(SS_GRAYFRAME), VORN_FLAG(SS_WHITEFRAME),
    VORN_FLAG(SS_SIMPLE), VORN_FLAG(SS_LEFTNOWORDWRAP), VORN_FLAG(SS_OWNERDRAW),
    VORN_FLAG(SS_BITMAP), VORN_FLAG(SS_ETCHEDHORZ), VORN_FLAG(SS_ETCHEDVERT),
    VORN_FLAG(SS_ETCHEDFRAME), VORN_FLAG(SS_NOPREFIX), VORN_FLAG(SS_NOTIFY),
    VORN_FLAG(SS_CENTERIMAGE), VORN_FLAG(SS_REALSIZEIMAGE), VORN_FLAG(SS_SUNKEN),
    VORN_FLAG(ES_LEFT), VORN_FLAG(ES_CENTER), VORN_FLAG(ES_RIGHT), VORN_FLAG(ES_MULTILINE),
    VORN_FLAG(ES_UPPERCASE), VORN_FLAG(ES_LOWERCASE), VORN_FLAG(ES_PASSWORD),
    VORN_FLAG(ES_AUTOVSCROLL), VORN_FLAG(ES_AUTOHSCROLL), VORN_FLAG(ES_NOHIDESEL),
    VORN_FLAG(ES_READONLY), VORN_FLAG(ES_WANTRETURN), VORN_FLAG(ES_NUMBER),
    VORN_FLAG(LBS_NOTIFY), VORN_FLAG(LBS_SORT), VORN_FLAG(LBS_NOREDRAW),
    VORN_FLAG(LBS_MULTIPLESEL), VORN_FLAG(LBS_OWNERDRAWFIXED), VORN_FLAG(LBS_OWNERDRAWVARIABLE),
    VORN_FLAG(LBS_HASSTRINGS), VORN_FLAG(LBS_USETABSTOPS), VORN_FLAG(LBS_NOINTEGRALHEIGHT),
    VORN_FLAG(LBS_WANTKEYBOARDINPUT), VORN_FLAG(LBS_EXTENDEDSEL), VORN_FLAG(LBS_DISABLENOSCROLL),
    VORN_FLAG(LBS_NOSEL), VORN_FLAG(LBS_STANDARD), VORN_FLAG(CBS_SIMPLE), VORN_FLAG(CBS_DROPDOWN),
    VORN_FLAG(CBS_DROPDOWNLIST), VORN_FLAG(CBS_OWNERDRAWFIXED), VORN_FLAG(CBS_OWNERDRAWVARIABLE),
    VORN_FLAG(CBS_AUTOHSCROLL), VORN_FLAG(CBS_SORT), VORN_FLAG(CBS_HASSTRINGS),
    VORN_FLAG(CBS_NOINTEGRALHEIGHT), VORN_FLAG(CBS_DISABLENOSCROLL), VORN_FLAG(CBS_UPPERCASE),
    VORN_FLAG(CBS_LOWERCASE), VORN_FLAG(SBS_HORZ), VORN_FLAG(SBS_VERT), VORN_FLAG(TBS_AUTOTICKS),
    VORN_FLAG(TBS_VERT), VORN_FLAG(TBS_HORZ), VORN_FLAG(TBS_TOP), VORN_FLAG(TBS_BOTTOM),
    VORN_FLAG(TBS_LEFT), VORN_FLAG(TBS_RIGHT), VORN_FLAG(TBS_BOTH), VORN_FLAG(TBS_NOTICKS),
    VORN_FLAG(TBS_ENABLESELRANGE), VORN_FLAG(TBS_NOTHUMB), VORN_FLAG(TBS_TOOLTIPS),
    VORN_FLAG(UDS_WRAP), VORN_FLAG(UDS_SETBUDDYINT), VORN_FLAG(UDS_ALIGNRIGHT),
    VORN_FLAG(UDS_ALIGNLEFT), VORN_FLAG(UDS_AUTOBUDDY), VORN_FLAG(UDS_ARROWKEYS),
    VORN_FLAG(UDS_HORZ), VORN_FLAG(UDS_NOTHOUSANDS), VORN_FLAG(UDS_HOTTRACK),
    VORN_FLAG(TVS_HASBUTTONS), VORN_FLAG(TVS_HASLINES), VORN_FLAG(TVS_LINESATROOT),
    VORN_FLAG(TVS_EDITLABELS), VORN_FLAG(TVS_DISABLEDRAGDROP), VORN_FLAG(TVS_SHOWSELALWAYS),
    VORN_FLAG(TVS_CHECKBOXES), VORN_FLAG(TVS_SINGLEEXPAND), VORN_FLAG(TVS_FULLROWSELECT),
    VORN_FLAG(TCS_MULTILINE), VORN_FLAG(TCS_BUTTONS), VORN_FLAG(TCS_FIXEDWIDTH),
};
#undef VORN_FLAG

struct Ordinal {
  const char* word;
  std::uint16_t id;
};
// The ordinals by which a dialog template names the system's own control classes. PutName writes
// them as 0xFFFF and then the number.
constexpr Ordinal kClassWords[] = {{"BUTTON", 0x80},    {"EDIT", 0x81},      {"STATIC", 0x82},
                                   {"LISTBOX", 0x83},   {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};

// The cast to unsigned char matters: toupper is undefined for negative values, which bytes above
// 0x7F would be where char is signed.
std::string Upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A decimal or 0x number, with an optional sign; the value must fit `bits`
// bits as either a signed or an unsigned number.
std::optional<std::int64_t> Integer(const std::string& text, int bits) {
  if (text.empty()) return std::nullopt;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  // The prefix counts only when a digit can follow it, so a bare "0x" is read as decimal and fails
  // at the x.
  const bool hex = text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
  if (hex) i += 2;
  // A sign with nothing after it is no number.
  if (i >= text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0 || digit >= (hex ? 16 : 10)) return std::nullopt;
    value = value * (hex ? 16 : 10) + digit;
    // Stopping here, digit by digit, keeps a long run of digits from overflowing the 64-bit value.
    // The exact limits are tested after the sign is applied.
    if (value > (std::int64_t{1} << bits)) return std::nullopt;
  }
  if (negative) value = -value;
  // With 16 bits this lets through -32768 to 65535, so a script may write the same bits as -1 or
  // as 0xFFFF. Callers that want a narrower range test it themselves.
  if (value < -(std::int64_t{1} << (bits - 1)) || value >= (std::int64_t{1} << bits)) return std::nullopt;
  return value;
}

// Refuses malformed UTF-8 and also an embedded NUL: strings in a template end at the first zero
// word, so the reader would take the rest of such a text for the next field.
bool Utf16(const std::string& text, std::u16string* out) {
  auto wide = plat::DecodeUtf8(text);
  if (!wide || wide->find(u'\0') != std::u16string::npos) return false;
  *out = *wide;
  return true;
}

// A title or menu: quoted text, or #number.
bool Name(const DialogWord& word, DialogName* out) {
  *out = DialogName{};
  // Quoted text stays text even if it looks like a number: "#12" in quotes is a title of three
  // characters. Empty text is accepted and stands for no name.
  if (word.quoted) return Utf16(word.text, &out->text);
  if (word.text.size() > 1 && word.text[0] == '#') {
    // Integer would accept a negative number of 16 bits, so the sign is tested here; `#65535` is
    // the highest ordinal.
    auto id = Integer(word.text.substr(1), 16);
    if (!id || *id < 0) return false;
    out->is_id = true;
    out->id = static_cast<std::uint16_t>(*id);
    return true;
  }
  return false;
}

// An unquoted class is one of the predefined words, in upper or lower case, or a #number. A quoted
// one is the name of a registered window class and must not be empty, since a control cannot be
// made without a class.
bool ClassName(const DialogWord& word, DialogName* out) {
  *out = DialogName{};
  if (!word.quoted) {
    for (const auto& row : kClassWords) {
      if (Upper(word.text) == row.word) {
        out->is_id = true;
        out->id = row.id;
        return true;
      }
    }
    return Name(word, out) && out->is_id;
  }
  return Utf16(word.text, &out->text) && !out->text.empty();
}

bool Short(const DialogWord& word, std::int16_t* out) {
  auto value = word.quoted ? std::nullopt : Integer(word.text, 16);
  // Integer also lets 32768 to 65535 through for 16 bits. Those are refused here, so 0xFFFF is an
  // error and not a quiet -1; a negative coordinate needs its sign.
  if (!value || *value < -32768 || *value > 32767) return false;
  *out = static_cast<std::int16_t>(*value);
  return true;
}

// Writes the low byte first whatever the host's byte order is: 0x1234 becomes 34 12. The casts
// drop the bits above the low 16.
void PutWord(std::vector<std::uint8_t>* out, std::uint32_t value) {
  out->push_back(static_cast<std::uint8_t>(value));
  out->push_back(static_cast<std::uint8_t>(value >> 8));
}
void PutDword(std::vector<std::uint8_t>* out, std::uint32_t value) {
  PutWord(out, value & 0xFFFF);
  PutWord(out, value >> 16);
}
// Writes UTF-16 units and the closing zero word. Empty text thus becomes a single zero word, which
// a template reads as "none".
void PutString(std::vector<std::uint8_t>* out, const std::u16string& text) {
  for (char16_t c : text) PutWord(out, c);
  PutWord(out, 0);
}
void PutName(std::vector<std::uint8_t>* out, const DialogName& name) {
  // A first word of 0xFFFF tells the reader that an ordinal follows and not a string, so an
  // ordinal takes four bytes and has no terminator.
  if (name.is_id) {
    PutWord(out, 0xFFFF);
    PutWord(out, name.id);
  } else {
    PutString(out, name.text);
  }
}
// Counts from the start of the vector, so the vector must hold the template from its first byte. A
// size of 66 is padded to 68 for an alignment of 4, and a size of 68 stays.
void Align(std::vector<std::uint8_t>* out, size_t alignment) {
  while (out->size() % alignment != 0) out->push_back(0);
}

}  // namespace

bool ParseFlags(const std::string& text, std::uint32_t base, std::uint32_t* out) {
  std::uint32_t value = base;
  size_t start = 0;
  // The test is <= so that a bar at the very end leads to one more round with an empty part, which
  // is refused. "WS_CHILD|" and an empty text both fail this way.
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    std::string part = text.substr(start, bar - start);
    start = bar + 1;
    if (part.empty()) return false;
    const bool remove = part[0] == '~';
    if (remove) part.erase(0, 1);
    std::optional<std::uint32_t> flag;
    // Numbers are tried first, as decimal or 0x; -1 gives all 32 bits.
    if (auto number = Integer(part, 32)) {
      flag = static_cast<std::uint32_t>(*number);
    } else {
      for (const auto& row : kFlags)
        if (Upper(part) == row.name) flag = row.value;
    }
    if (!flag) return false;
    // Parts act from left to right on what is gathered so far. With a base of WS_CHILD|WS_VISIBLE,
    // "~WS_VISIBLE|WS_TABSTOP" ends as WS_CHILD|WS_TABSTOP, while "~WS_VISIBLE|WS_VISIBLE" leaves
    // the window visible. `*out` is written after the last part, so a failure leaves it untouched.
    value = remove ? value & ~*flag : value | *flag;
    if (bar == text.size()) break;
  }
  *out = value;
  return true;
}

// Expects at least one word. Keywords are matched in lower case as written. A second caption,
// place, style or similar line replaces the first; control and data lines add to what is there.
bool AddDialogLine(const std::vector<DialogWord>& w, DialogLayout* layout, std::string* error) {
  auto fail = [error](const std::string& message) {
    *error = message;
    return false;
  };
  // A quoted first word becomes empty here, so it matches no keyword and ends at the error at the
  // bottom.
  const std::string word = w[0].quoted ? std::string() : w[0].text;
  if (word == "caption") {
    if (w.size() != 2 || !w[1].quoted || !Utf16(w[1].text, &layout->caption))
      return fail("caption needs one quoted text");
    return true;
  }
  if (word == "place") {
    if (w.size() != 5 || !Short(w[1], &layout->x) || !Short(w[2], &layout->y) ||
        !Short(w[3], &layout->cx) || !Short(w[4], &layout->cy))
      return fail("place needs x, y, width and height in dialog units");
    return true;
  }
  if (word == "style" || word == "exstyle") {
    if (w.size() != 2 || w[1].quoted ||
        !ParseFlags(w[1].text, 0, word == "style" ? &layout->style : &layout->ex_style))
      return fail(word + " needs flags joined by |");
    return true;
  }
  if (word == "help") {
    // Any 32-bit number will do, and -1 is kept as 0xFFFFFFFF. EncodeDialog writes the value in
    // the extended form, the one that has a field for it.
    auto id = w.size() == 2 && !w[1].quoted ? Integer(w[1].text, 32) : std::nullopt;
    if (!id) return fail("help needs a number");
    layout->help_id = static_cast<std::uint32_t>(*id);
    return true;
  }
  if (word == "menu" || word == "class") {
    DialogName name;
    // Parsed into a local name first, so a bad line leaves the layout's menu or class as it was.
    if (w.size() != 2 || !Name(w[1], &name)) return fail(word + " needs a quoted name or #number");
    (word == "menu" ? layout->menu : layout->window_class) = name;
    return true;
  }
  if (word == "font") {
    // The size test comes first because `points` stays empty on a short line, and the next
    // condition then stops before it looks at w[2].
    auto points = w.size() >= 3 && !w[1].quoted ? Integer(w[1].text, 16) : std::nullopt;
    if (!points || *points <= 0 || !w[2].quoted || !Utf16(w[2].text, &layout->face) || w.size() > 6)
      return fail("font needs a point size, a quoted face and optionally weight, italic and charset");
    layout->has_font = true;
    layout->point_size = static_cast<std::uint16_t>(*points);
    // Parts left out take their defaults: weight 0, not italic, charset 1 (DEFAULT_CHARSET).
    // Weight may use 16 bits, the other two 8 bits each, as in the template. These three reach the
    // bytes in the extended form; the standard one has room for size and face alone.
    const std::optional<std::int64_t> extra[3] = {
        w.size() > 3 ? Integer(w[3].text, 16) : std::int64_t{0},
        w.size() > 4 ? Integer(w[4].text, 8) : std::int64_t{0},
        w.size() > 5 ? Integer(w[5].text, 8) : std::int64_t{1}};
    for (const auto& e : extra)
      if (!e || *e < 0) return fail("font weight, italic and charset are numbers");
    layout->weight = static_cast<std::uint16_t>(*extra[0]);
    layout->italic = static_cast<std::uint8_t>(*extra[1]);
    layout->charset = static_cast<std::uint8_t>(*extra[2]);
    return true;
  }
  if (word == "control") {
    DialogControl control;
    // The count includes the keyword: seven values are required and up to three may follow, so 8
    // to 11 words.
    if (w.size() < 8 || w.size() > 11) {
      return fail("control needs a class, an id, a title, x, y, width, height and optionally "
                  "style, extended style and help id");
    }
    auto id = w[2].quoted ? std::nullopt : Integer(w[2].text, layout->extended ? 32 : 16);
    if (!ClassName(w[1], &control.window_class)) return fail("control class unknown: " + w[1].text);
    if (!id) return fail("control id must be a number");
    // An id is 16 bits wide in the standard form and 32 in the extended one. The usual -1 of a
    // static text becomes 0xFFFF in the first and 0xFFFFFFFF in the second, which is what the mask
    // is for.
    control.id = static_cast<std::uint32_t>(*id) & (layout->extended ? 0xFFFFFFFFu : 0xFFFFu);
    if (!Name(w[3], &control.title)) return fail("control title must be quoted text or #number");
    if (!Short(w[4], &control.x) || !Short(w[5], &control.y) || !Short(w[6], &control.cx) ||
        !Short(w[7], &control.cy))
      return fail("control needs x, y, width and height in dialog units");
    // Controls are visible children unless the style takes that away.
    control.style = WS_CHILD | WS_VISIBLE;
    // The flags start from the default style, so a script adds to it or takes away with `~`;
    // "~WS_VISIBLE" makes a hidden child. The extended style below starts from zero.
    if (w.size() > 8 && (w[8].quoted || !ParseFlags(w[8].text, control.style, &control.style)))
      return fail("control style needs flags joined by |");
    if (w.size() > 9 && (w[9].quoted || !ParseFlags(w[9].text, 0, &control.ex_style)))
      return fail("control extended style needs flags joined by |");
    if (w.size() > 10) {
      auto help = w[10].quoted ? std::nullopt : Integer(w[10].text, 32);
      // A standard control has no help id field, so a number here would be lost; it is refused
      // instead.
      if (!help || !layout->extended)
        return fail("a help id needs a number and an extended dialog");
      control.help_id = static_cast<std::uint32_t>(*help);
    }
    layout->controls.push_back(std::move(control));
    return true;
  }
  if (word == "data") {
    // Data belongs to the control line last read. Several data lines for one control are joined in
    // order.
    if (layout->controls.empty()) return fail("data needs a control before it");
    auto& data = layout->controls.back().data;
    for (size_t i = 1; i < w.size(); ++i) {
      const std::string& digits = w[i].text;
      if (w[i].quoted || digits.size() % 2 != 0) return fail("data needs pairs of hexadecimal digits");
      for (size_t k = 0; k < digits.size(); k += 2) {
        // Each pair is given a 0x prefix so that Integer reads it as hexadecimal: "0A1B" adds the
        // bytes 0A and 1B. A sign inside a pair is refused, since it comes after the prefix.
        auto byte = Integer("0x" + digits.substr(k, 2), 8);
        if (!byte) return fail("data needs pairs of hexadecimal digits");
        data.push_back(static_cast<std::uint8_t>(*byte));
      }
    }
    // The length is stored in 16 bits, and the standard form adds 2 to it. This limit leaves room
    // for that: 0xFFF0 + 2 still fits.
    if (data.size() > 0xFFF0) return fail("data too long");
    return true;
  }
  return fail("unknown dialog line \"" + w[0].text + "\"");
}

// The order of the writes is the format: the reader finds each field by walking over those before
// it, so a field moved or left out shifts all that follow.
std::vector<std::uint8_t> EncodeDialog(const DialogLayout& layout) {
  std::vector<std::uint8_t> out;
  std::uint32_t style = layout.style;
  // The reader looks for a point size and a face after the caption when this bit is set, so it has
  // to go with the font fields written below.
  if (layout.has_font) style |= DS_SETFONT;
  const auto count = static_cast<std::uint16_t>(layout.controls.size());
  if (layout.extended) {
    // Version 1 and the signature 0xFFFF mark the extended form. A reader tells the two forms
    // apart by these words, which is why they come before anything else. The styles also swap
    // places: extended style first here, style first in the standard form.
    PutWord(&out, 1);
    PutWord(&out, 0xFFFF);
    PutDword(&out, layout.help_id);
    PutDword(&out, layout.ex_style);
    PutDword(&out, style);
  } else {
    PutDword(&out, style);
    PutDword(&out, layout.ex_style);
  }
  PutWord(&out, count);
  for (auto v : {layout.x, layout.y, layout.cx, layout.cy})
    PutWord(&out, static_cast<std::uint16_t>(v));
  // No menu is one zero word, and likewise no window class below, which gives the system's own
  // dialog class.
  if (!layout.menu.is_id && layout.menu.text.empty()) {
    PutWord(&out, 0);
  } else {
    PutName(&out, layout.menu);
  }
  if (!layout.window_class.is_id && layout.window_class.text.empty()) {
    PutWord(&out, 0);
  } else {
    PutName(&out, layout.window_class);
  }
  PutString(&out, layout.caption);
  if (layout.has_font) {
    PutWord(&out, layout.point_size);
    // Italic and charset are one byte each and together fill a word, so the face after them still
    // starts on an even offset.
    if (layout.extended) {
      PutWord(&out, layout.weight);
      out.push_back(layout.italic);
      out.push_back(layout.charset);
    }
    PutString(&out, layout.face);
  }
  for (const auto& control : layout.controls) {
    // The system expects each control to start on a four-byte boundary. The strings and data
    // before it can end anywhere, so the padding goes in front of a control and none follows the
    // last.
    Align(&out, 4);
    if (layout.extended) {
      PutDword(&out, control.help_id);
      PutDword(&out, control.ex_style);
      PutDword(&out, control.style);
    } else {
      PutDword(&out, control.style);
      PutDword(&out, control.ex_style);
    }
    for (auto v : {control.x, control.y, control.cx, control.cy}) PutWord(&out, static_cast<std::uint16_t>(v));
    if (layout.extended) {
      PutDword(&out, control.id);
    } else {
      // AddDialogLine has already cut the id to 16 bits for this form.
      PutWord(&out, control.id);
    }
    PutName(&out, control.window_class);
    PutName(&out, control.title);
    // A control without data has a zero word in both forms. Four bytes of data are announced as 6
    // in the standard form and as 4 in the extended one.
    if (control.data.empty()) {
      PutWord(&out, 0);
    } else {
      // The standard form's size word counts itself.
      PutWord(&out, static_cast<std::uint16_t>(control.data.size() + (layout.extended ? 0 : 2)));
      out.insert(out.end(), control.data.begin(), control.data.end());
    }
  }
  return out;
}

}  // namespace rc
