// Dialog templates: the standard form (DLGTEMPLATE, items aligned on
// DWORDs, arrays on WORDs) and the extended one (DLGTEMPLATEEX, version 1,
// signature 0xFFFF), read field by field with every length checked.
#include "ui_template.h"

#include <platform/win/dialog.h>

#include <set>

namespace plat::ui {
namespace {

// Turns the bytes of a dialog template into a DialogTemplate. Reader walks a borrowed span from
// front to back, and its reads fail when too few bytes are left. ReadDialogTemplate tells the two
// forms apart, reads the header and the optional font, checks the item count and then calls
// ReadItem for each item. Fields have no markers of their own, so the order of the reads is the
// format, and one read too many or too few shifts all that follows.
class Reader {
 public:
  explicit Reader(std::span<const BYTE> bytes) : bytes_(bytes) {}

  bool Word(WORD* out) { return Take(out, 2); }
  bool Dword(DWORD* out) { return Take(out, 4); }
  bool Short(short* out) { return Take(out, 2); }
  bool Byte(BYTE* out) { return Take(out, 1); }

  // A NUL-terminated UTF-16 string.
  bool String(std::u16string* out) {
    out->clear();
    for (;;) {
      WORD c;
      // A string without its NUL ends here, when the bytes run out; out then holds the part read
      // so far.
      if (!Word(&c)) return false;
      if (c == 0) return true;
      out->push_back(static_cast<char16_t>(c));
    }
  }

  // 0x0000 (nothing), 0xFFFF and an ordinal, or a string.
  bool NameOrOrdinal(NameOrId* out) {
    *out = NameOrId{};
    WORD first;
    if (!Word(&first)) return false;
    if (first == 0) return true;
    if (first == 0xFFFF) {
      out->is_id = true;
      return Word(&out->id);
    }
    // The first word was already taken to tell the cases apart, so it is put back as the first
    // character: 0x0041, 0x0042, 0 gives "AB". The words 0xFFFF, 0x0082 give the ordinal 0x82
    // instead.
    out->name.push_back(static_cast<char16_t>(first));
    std::u16string rest;
    if (!String(&rest)) return false;
    out->name += rest;
    return true;
  }

  bool Align(size_t alignment) {
    // Rounds up, counted from the start of the span: position 18 goes to 20 for alignment 4, and
    // 20 stays.
    const size_t aligned = (at_ + alignment - 1) / alignment * alignment;
    if (aligned > bytes_.size()) {
      // Padding after the last item may be missing; nothing follows it.
      at_ = bytes_.size();
      return true;
    }
    at_ = aligned;
    return true;
  }

  bool Bytes(size_t count, std::vector<BYTE>* out) {
    // Written as a subtraction because at_ never passes the size, while at_ + count could overflow
    // for a huge count.
    if (count > bytes_.size() - at_) return false;
    out->assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
    at_ += count;
    return true;
  }

  size_t left() const { return bytes_.size() - at_; }

 private:
  template <class T>
  bool Take(T* out, size_t size) {
    if (size > bytes_.size() - at_) return false;
    T value{};
    // The lowest byte comes first: 34 12 reads as 0x1234. For a short, FF FF comes out as -1.
    for (size_t i = 0; i < size; ++i)
      value = static_cast<T>(value | (static_cast<std::uint64_t>(bytes_[at_ + i]) << (8 * i)));
    *out = value;
    at_ += size;
    return true;
  }

  std::span<const BYTE> bytes_;
  size_t at_ = 0;
};

// The two forms differ in field order (the extended one puts the help id first and the style
// last), in the width of the id, and in how the extra data is counted.
bool ReadItem(Reader& in, bool extended, TemplateItem* item) {
  if (!in.Align(4)) return false;
  if (extended) {
    if (!in.Dword(&item->help_id) || !in.Dword(&item->ex_style) || !in.Dword(&item->style))
      return false;
  } else {
    if (!in.Dword(&item->style) || !in.Dword(&item->ex_style)) return false;
  }
  if (!in.Short(&item->x) || !in.Short(&item->y) || !in.Short(&item->cx) || !in.Short(&item->cy))
    return false;
  if (extended) {
    if (!in.Dword(&item->id)) return false;
  } else {
    WORD id;
    if (!in.Word(&id)) return false;
    item->id = id;
  }
  if (!in.NameOrOrdinal(&item->window_class) || !in.NameOrOrdinal(&item->title)) return false;
  WORD extra;
  if (!in.Word(&extra)) return false;
  // The standard form's first word counts itself; the extended one's does
  // not.
  size_t count = extended ? extra : (extra >= 2 ? extra - 2u : 0u);
  // A standard count word of 6 means 4 bytes of data; 0, 1 and 2 mean none.
  return count == 0 || in.Bytes(count, &item->creation_data);
}

}  // namespace

std::u16string PredefinedClassName(WORD ordinal) {
  switch (ordinal) {
    case 0x80:
      return u"Button";
    case 0x81:
      return u"Edit";
    case 0x82:
      return u"Static";
    case 0x83:
      return u"ListBox";
    case 0x84:
      return u"ScrollBar";
    case 0x85:
      return u"ComboBox";
    default:
      return {};
  }
}

bool ReadDialogTemplate(std::span<const BYTE> bytes, DialogTemplate* out, std::string* why) {
  *out = DialogTemplate{};
  Reader in(bytes);
  // Stores the reason through why, which must not be null, and returns false. The result may by
  // then hold the fields read before the failure.
  auto fail = [why](const char* reason) {
    *why = reason;
    return false;
  };
  WORD first = 0, second = 0;
  {
    // A second reader looks ahead so that in stays at the start. In the standard form these two
    // words are the style itself, low half first, and have to be read again as one DWORD.
    Reader peek(bytes);
    if (!peek.Word(&first) || !peek.Word(&second)) return fail("template cut short");
  }
  out->extended = second == 0xFFFF;
  WORD count = 0;
  if (out->extended) {
    if (first != 1) return fail("extended template of an unknown version");
    // Steps over the version and signature already looked at.
    WORD skip;
    if (!in.Word(&skip) || !in.Word(&skip) || !in.Dword(&out->help_id) ||
        !in.Dword(&out->ex_style) || !in.Dword(&out->style))
      return fail("template cut short");
  } else {
    if (!in.Dword(&out->style) || !in.Dword(&out->ex_style)) return fail("template cut short");
  }
  if (!in.Word(&count) || !in.Short(&out->x) || !in.Short(&out->y) || !in.Short(&out->cx) ||
      !in.Short(&out->cy))
    return fail("template cut short");
  if (!in.NameOrOrdinal(&out->menu) || !in.NameOrOrdinal(&out->window_class) ||
      !in.String(&out->title))
    return fail("template header cut short or a string without its end");
  // The font fields exist just when this bit is set; reading them without it would eat into the
  // items.
  if ((out->style & DS_SETFONT) != 0) {
    out->has_font = true;
    if (!in.Word(&out->point_size)) return fail("font cut short");
    if (out->extended &&
        (!in.Word(&out->weight) || !in.Byte(&out->italic) || !in.Byte(&out->charset)))
      return fail("font cut short");
    if (!in.String(&out->face)) return fail("font name without its end");
  }
  // Each item takes at least 18 (24) bytes: a count beyond what the bytes
  // can hold is refused before anything is made.
  const size_t smallest = out->extended ? 24 : 18;
  // Allows 3 bytes of slack per item, so 10 standard items need 180 - 30 = 150 bytes left. The
  // count is a WORD, so the products cannot overflow.
  if (static_cast<size_t>(count) * smallest > in.left() + 3 * static_cast<size_t>(count))
    return fail("item count past the end of the template");
  out->items.resize(count);
  std::set<DWORD> ids;
  for (auto& item : out->items) {
    if (!ReadItem(in, out->extended, &item)) return fail("item cut short");
    const DWORD id = out->extended ? item.id : static_cast<WORD>(item.id);
    // These values mark controls that need no id of their own and may repeat. For the rest, insert
    // reports through second whether the id is new.
    const bool shared = id == 0 || id == 0xFFFF || id == 0xFFFFFFFF;
    if (!shared && !ids.insert(id).second) return fail("two controls with one id");
  }
  return true;
}

}  // namespace plat::ui
