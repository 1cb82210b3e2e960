// The spooler's forms: the built-in forms, one per paper code in code order
// (form n is paper code n), then the user forms in the order they were
// added, kept in "spool/forms.reg" under the system root. Forms belong to
// the print server: every printer handle sees the same list.
#include "spooler/printers.h"

#include "spooler/spool_pack.h"
#include "system/state.h"
#include "system/text_case.h"
#include "platform_shared/utf.h"

#include <platform/win32.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// One form as the list holds it, built-in or user. AllForms builds these from the table and the
// store, and PackForm turns them into the records callers receive.
struct Form {
  std::u16string name;
  // FORM_BUILTIN for rows of the table, FORM_USER for forms read from the store.
  DWORD flags;
  SIZEL size;  // thousandths of a millimetre
  // Edges in the same unit as size, measured from the sheet's top left corner: right and bottom
  // are positions, not margins.
  RECTL imageable;
};

// A row of the table below. It has no imageable area because PutBuiltins gives each built-in form
// its whole sheet.
struct BuiltinForm {
  const char16_t* name;
  LONG width;  // thousandths of a millimetre
  LONG height;
};

// Paper codes 1 to 118 in order; codes 48 and 49 are reserved by the
// system and keep their places so that the numbering holds.
constexpr BuiltinForm kBuiltinForms[] = {
    {u"Letter", 215900, 279400},
    {u"Letter Small", 215900, 279400},
    {u"Tabloid", 279400, 431800},
    {u"Ledger", 431800, 279400},
    {u"Legal", 215900, 355600},
    {u"Statement", 139700, 215900},
    {u"Executive", 184150, 266700},
    {u"A3", 297000, 420000},
    {u"A4", 210000, 297000},
    {u"A4 Small", 210000, 297000},
    {u"A5", 148000, 210000},
    {u"B4 (JIS)", 257000, 364000},
    {u"B5 (JIS)", 182000, 257000},
    {u"Folio", 215900, 330200},
    {u"Quarto", 215000, 275000},
    {u"10x14", 254000, 355600},
    {u"11x17", 279400, 431800},
    {u"Note", 215900, 279400},
    {u"Envelope #9", 98425, 225425},
    {u"Envelope #10", 104775, 241300},
    {u"Envelope #11", 114300, 263525},
    {u"Envelope #12", 120650, 279400},
    {u"Envelope #14", 127000, 292100},
    {u"C size sheet", 431800, 558800},
    {u"D size sheet", 558800, 863600},
    {u"E size sheet", 863600, 1117600},
    {u"Envelope DL", 110000, 220000},
    {u"Envelope C5", 162000, 229000},
    {u"Envelope C3", 324000, 458000},
    {u"Envelope C4", 229000, 324000},
    {u"Envelope C6", 114000, 162000},
    {u"Envelope C65", 114000, 229000},
    {u"Envelope B4", 250000, 353000},
    {u"Envelope B5", 176000, 250000},
    {u"Envelope B6", 176000, 125000},
    {u"Envelope", 110000, 230000},
    {u"Envelope Monarch", 98425, 190500},
    {u"6 3/4 Envelope", 92075, 165100},
    {u"US Std Fanfold", 377825, 279400},
    {u"German Std Fanfold", 215900, 304800},
    {u"German Legal Fanfold", 215900, 330200},
    {u"B4 (ISO)", 250000, 353000},
    {u"Japanese Postcard", 100000, 148000},
    {u"9x11", 228600, 279400},
    {u"10x11", 254000, 279400},
    {u"15x11", 381000, 279400},
    {u"Envelope Invite", 220000, 220000},
    {u"Reserved48", 1000, 1000},
    {u"Reserved49", 1000, 1000},
    {u"Letter Extra", 241300, 304800},
    {u"Legal Extra", 241300, 381000},
    {u"Tabloid Extra", 296926, 457200},
    {u"A4 Extra", 235458, 322326},
    {u"Letter Transverse", 215900, 279400},
    {u"A4 Transverse", 210000, 297000},
    {u"Letter Extra Transverse", 241300, 304800},
    {u"Super A", 227000, 356000},
    {u"Super B", 305000, 487000},
    {u"Letter Plus", 215900, 322326},
    {u"A4 Plus", 210000, 330000},
    {u"A5 Transverse", 148000, 210000},
    {u"B5 (JIS) Transverse", 182000, 257000},
    {u"A3 Extra", 322000, 445000},
    {u"A5 Extra", 174000, 235000},
    {u"B5 (ISO) Extra", 201000, 276000},
    {u"A2", 420000, 594000},
    {u"A3 Transverse", 297000, 420000},
    {u"A3 Extra Transverse", 322000, 445000},
    {u"Japanese Double Postcard", 200000, 148000},
    {u"A6", 105000, 148000},
    {u"Japanese Envelope Kaku #2", 240000, 332000},
    {u"Japanese Envelope Kaku #3", 216000, 277000},
    {u"Japanese Envelope Chou #3", 120000, 235000},
    {u"Japanese Envelope Chou #4", 90000, 205000},
    {u"Letter Rotated", 279400, 215900},
    {u"A3 Rotated", 420000, 297000},
    {u"A4 Rotated", 297000, 210000},
    {u"A5 Rotated", 210000, 148000},
    {u"B4 (JIS) Rotated", 364000, 257000},
    {u"B5 (JIS) Rotated", 257000, 182000},
    {u"Japanese Postcard Rotated", 148000, 100000},
    {u"Double Japan Postcard Rotated", 148000, 200000},
    {u"A6 Rotated", 148000, 105000},
    {u"Japan Envelope Kaku #2 Rotated", 332000, 240000},
    {u"Japan Envelope Kaku #3 Rotated", 277000, 216000},
    {u"Japan Envelope Chou #3 Rotated", 235000, 120000},
    {u"Japan Envelope Chou #4 Rotated", 205000, 90000},
    {u"B6 (JIS)", 128000, 182000},
    {u"B6 (JIS) Rotated", 182000, 128000},
    {u"12x11", 304800, 279400},
    {u"Japan Envelope You #4", 105000, 235000},
    {u"Japan Envelope You #4 Rotated", 235000, 105000},
    {u"PRC 16K", 146000, 215000},
    {u"PRC 32K", 97000, 151000},
    {u"PRC 32K(Big)", 97000, 151000},
    {u"PRC Envelope #1", 102000, 165000},
    {u"PRC Envelope #2", 102000, 176000},
    {u"PRC Envelope #3", 125000, 176000},
    {u"PRC Envelope #4", 110000, 208000},
    {u"PRC Envelope #5", 110000, 220000},
    {u"PRC Envelope #6", 120000, 230000},
    {u"PRC Envelope #7", 160000, 230000},
    {u"PRC Envelope #8", 120000, 309000},
    {u"PRC Envelope #9", 229000, 324000},
    {u"PRC Envelope #10", 324000, 458000},
    {u"PRC 16K Rotated", 215000, 146000},
    {u"PRC 32K Rotated", 151000, 97000},
    {u"PRC 32K(Big) Rotated", 151000, 97000},
    {u"PRC Envelope #1 Rotated", 165000, 102000},
    {u"PRC Envelope #2 Rotated", 176000, 102000},
    {u"PRC Envelope #3 Rotated", 176000, 125000},
    {u"PRC Envelope #4 Rotated", 208000, 110000},
    {u"PRC Envelope #5 Rotated", 220000, 110000},
    {u"PRC Envelope #6 Rotated", 230000, 120000},
    {u"PRC Envelope #7 Rotated", 230000, 160000},
    {u"PRC Envelope #8 Rotated", 309000, 120000},
    {u"PRC Envelope #9 Rotated", 324000, 229000},
    {u"PRC Envelope #10 Rotated", 458000, 324000},
};
// A row's place is its paper code: A4 is the ninth row, index 8, code 9. A dropped or doubled row
// would shift the codes of the rows after it. This check catches a changed count, but not two rows
// swapped.
static_assert(std::size(kBuiltinForms) == 118);

// Counted without the closing NUL: FormName takes a name of 63 characters and refuses one of 64.
constexpr size_t kMaxFormNameChars = 63;

// The store is made on first use and shared by later calls. It is handed out as a shared pointer,
// so a caller still working with the old store keeps it alive when another thread replaces it.
std::shared_ptr<plat::ValueStore> FormStore() {
  static std::mutex lock;
  static std::shared_ptr<plat::ValueStore> store;
  static std::string root;
  std::lock_guard guard(lock);
  // The system root can change while the process runs. The store is then opened anew under the new
  // root, or forms would still be read from and written to the old tree.
  if (!store || root != plat::SystemRoot()) {
    root = plat::SystemRoot();
    store = std::make_shared<plat::ValueStore>(plat::SpoolFolder() / "forms.reg");
  }
  return store;
}

// A user form is stored as one value, named after the form, holding
// "width height left top right bottom" in thousandths of a millimetre.
std::u16string FormText(const Form& f) {
  // Six 32-bit numbers take at most 11 characters each with their sign; with five spaces and the
  // NUL that is 72, so the text is not cut short.
  char text[96];
  // A sheet of 100000 by 150000 with a border of 5000 on each side becomes "100000 150000 5000
  // 5000 95000 145000". FormOf reads the fields back in this order, so both formats must change
  // together.
  std::snprintf(text, sizeof text, "%d %d %d %d %d %d", f.size.cx, f.size.cy, f.imageable.left,
                f.imageable.top, f.imageable.right, f.imageable.bottom);
  return plat::FromUtf8(text);
}

// The reverse of FormText. The form's name comes from the value's name, and the flag is always
// FORM_USER because built-in forms are not kept in the store.
std::optional<Form> FormOf(const plat::StoreValue& value) {
  std::string text = plat::ToUtf8(plat::StringOf(&value));
  Form f{value.name, FORM_USER, {}, {}};
  int used = 0;
  // The %n does not count as a conversion, so a full read still answers 6. It stores how far the
  // scan came, which shows up trailing text: "1 2 3 4 5 6 7" yields six numbers but stops at 11 of
  // 13 characters, and is refused.
  if (std::sscanf(text.c_str(), "%d %d %d %d %d %d%n", &f.size.cx, &f.size.cy, &f.imageable.left,
                  &f.imageable.top, &f.imageable.right, &f.imageable.bottom, &used) != 6 ||
      static_cast<size_t>(used) != text.size()) {
    return std::nullopt;  // not written by this layer: left out of the list
  }
  return f;
}

// Appends the table in its own order, so on an empty list index 0 is paper code 1. Letter gets the
// imageable area 0, 0, 215900, 279400.
void PutBuiltins(std::vector<Form>* list) {
  for (const auto& b : kBuiltinForms) {
    list->push_back(Form{b.name, FORM_BUILTIN, {b.width, b.height}, {0, 0, b.width, b.height}});
  }
}

// Every form, built-in ones first. The list is worked out again only when
// the form store holds another tree (a form added, changed or removed, by
// this process or, outside a snapshot, by another): a driver asks for it
// many times a print.
std::shared_ptr<const std::vector<Form>> AllForms() {
  // Guards the kept list and its state number, which must change together. It is taken inside the
  // ReadState callback, so code holding it must not call back into the store.
  static std::mutex lock;
  static std::shared_ptr<const std::vector<Form>> kept;
  static unsigned long long kept_state = 0;
  std::shared_ptr<const std::vector<Form>> forms;
  const LONG status =
      FormStore()->ReadState([&](const plat::StoreKey& root, unsigned long long state) -> LONG {
        std::lock_guard guard(lock);
        // The null test is needed besides the number: kept_state starts at 0, and a first state of
        // 0 would otherwise pass for a list already built.
        if (kept == nullptr || kept_state != state) {
          // A new list is built instead of changing the kept one, because earlier callers may
          // still be walking that one without a lock.
          auto list = std::make_shared<std::vector<Form>>();
          // An upper bound: values that FormOf refuses leave some of the room unused.
          list->reserve(std::size(kBuiltinForms) + root.values.size());
          PutBuiltins(list.get());
          for (const auto& value : root.values) {
            if (auto form = FormOf(value)) {
              list->push_back(std::move(*form));
            }
          }
          kept = std::move(list);
          kept_state = state;
        }
        // Copied while the lock is held. From here the caller shares ownership, and a later
        // rebuild does not touch its list.
        forms = kept;
        return ERROR_SUCCESS;
      });
  // The fallback list is built once and stays apart from the kept one, so a failed read does not
  // replace a good list; the next call tries the store again.
  if (status != ERROR_SUCCESS) {
    // A store that cannot be read lists the built-in forms alone.
    static const auto builtin = [] {
      auto list = std::make_shared<std::vector<Form>>();
      PutBuiltins(list.get());
      return std::shared_ptr<const std::vector<Form>>(std::move(list));
    }();
    return builtin;
  }
  return forms;
}

// AddFormW, SetFormW and DeleteFormW use this to keep built-in names out of the store, so "a4" is
// held to be A4. The pointer leads into the constant table and stays valid.
const BuiltinForm* FindBuiltin(std::u16string_view name) {
  for (const auto& b : kBuiltinForms) {
    if (plat::SameNameIgnoringCase(b.name, name)) {
      return &b;
    }
  }
  return nullptr;
}

// Writes one record at the given offset. The name goes to the packer first, since pName must hold
// its result before the record is put in place.
void PackForm(plat::Packer& p, size_t offset, const Form& f) {
  FORM_INFO_1W info{};
  info.Flags = f.flags;
  info.pName = p.String(f.name);
  info.Size = f.size;
  info.ImageableArea = f.imageable;
  p.Put(offset, info);
}

// Checks a caller's form name without copying it: the view points into the caller's string and
// must not outlive it. An empty or overlong name gives nullopt, which the callers answer with
// ERROR_INVALID_FORM_NAME.
std::optional<std::u16string_view> FormName(LPCWSTR name) {
  size_t length = plat::WideLength(name);
  if (name == nullptr || length == 0 || length > kMaxFormNameChars) {
    return std::nullopt;
  }
  return std::u16string_view(name, length);
}

// The size and imageable area of a FORM_INFO_1W the caller gives, checked:
// a positive size and an area inside it.
DWORD CheckGeometry(const FORM_INFO_1W& f) {
  // Left and top must lie strictly before right and bottom, so an empty area is refused, while an
  // area as large as the sheet passes. For a width of 100000, a right edge of 100000 is accepted
  // and 100001 is not.
  const RECTL& a = f.ImageableArea;
  if (f.Size.cx <= 0 || f.Size.cy <= 0 || a.left < 0 || a.top < 0 || a.left >= a.right ||
      a.top >= a.bottom || a.right > f.Size.cx || a.bottom > f.Size.cy) {
    return ERROR_INVALID_FORM_SIZE;
  }
  return ERROR_SUCCESS;
}

}  // namespace

// Lists built-in and user forms in one array. The handle is only tested; the printer behind it
// plays no part in the result.
BOOL WINAPI EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                       LPDWORD returned) {
  if (plat::OpenedPrinter(printer, true) == nullptr) {
    return FALSE;
  }
  // Tested before the count is set to zero. That zero comes before the remaining checks, so a call
  // that fails in one of them, or for want of room, reports no forms.
  if (returned == nullptr) {
    return plat::Fail(ERROR_INVALID_PARAMETER);
  }
  *returned = 0;
  if (!plat::QueryArgumentsOk(buffer, size, needed)) {
    return FALSE;
  }
  if (level != 1) {
    return plat::Fail(ERROR_INVALID_LEVEL);
  }
  // The shared pointer must live until packing is done: another thread may replace the kept list
  // meanwhile, and the reference below would then dangle.
  const std::shared_ptr<const std::vector<Form>> kept = AllForms();
  const std::vector<Form>& forms = *kept;
  // The size given here covers the fixed records alone, 118 of them when there are no user forms;
  // the names come on top through PackForm. Record i lies at i times the record size, so the
  // caller can index the buffer as an array.
  DWORD status = plat::PackInto(buffer, size, needed, forms.size() * sizeof(FORM_INFO_1W),
                                [&](plat::Packer& p) {
                                  for (size_t i = 0; i < forms.size(); ++i) {
                                    PackForm(p, i * sizeof(FORM_INFO_1W), forms[i]);
                                  }
                                });
  if (status != ERROR_SUCCESS) {
    return plat::Fail(status);
  }
  *returned = static_cast<DWORD>(forms.size());
  return TRUE;
}

// Looks one form up in the same list EnumFormsW returns, so both give the same data for a name.
BOOL WINAPI GetFormW(HANDLE printer, LPCWSTR form_name, DWORD level, LPBYTE buffer, DWORD size,
                     LPDWORD needed) {
  if (plat::OpenedPrinter(printer, true) == nullptr) {
    return FALSE;
  }
  if (!plat::QueryArgumentsOk(buffer, size, needed)) {
    return FALSE;
  }
  if (form_name == nullptr) {
    return plat::Fail(ERROR_INVALID_PARAMETER);
  }
  if (level != 1) {
    return plat::Fail(ERROR_INVALID_LEVEL);
  }
  auto name = FormName(form_name);
  // A name that fails the check gets an empty list. The loop then does not run, the empty optional
  // is not dereferenced, and the call ends in ERROR_INVALID_FORM_NAME like an unknown name.
  const auto kept = name ? AllForms() : std::make_shared<const std::vector<Form>>();
  // The first match wins, and built-in forms come first, so a stored value bearing a built-in name
  // cannot hide the built-in form.
  for (const auto& form : *kept) {
    if (plat::SameNameIgnoringCase(form.name, *name)) {
      DWORD status = plat::PackInto(buffer, size, needed, sizeof(FORM_INFO_1W),
                                    [&](plat::Packer& p) { PackForm(p, 0, form); });
      return plat::Answer(status);
    }
  }
  return plat::Fail(ERROR_INVALID_FORM_NAME);
}

// Adds a user form after checking name, flags, geometry and built-in names, in that order; the
// first check that fails decides the error.
BOOL WINAPI AddFormW(HANDLE printer, DWORD level, LPBYTE form) {
  if (plat::OpenedPrinter(printer, true) == nullptr) {
    return FALSE;
  }
  if (form == nullptr) {
    return plat::Fail(ERROR_INVALID_PARAMETER);
  }
  if (level != 1) {
    return plat::Fail(ERROR_INVALID_LEVEL);
  }
  // The caller's pointer is to bytes, so the record is copied out instead of being read in place,
  // which would need it to be aligned. Its pName still points to the caller's string.
  FORM_INFO_1W given{};
  std::memcpy(&given, form, sizeof given);
  auto name = FormName(given.pName);
  if (!name) {
    return plat::Fail(ERROR_INVALID_FORM_NAME);
  }
  if (given.Flags != FORM_USER) {
    return plat::Fail(ERROR_INVALID_PARAMETER);  // only user forms can be added
  }
  if (DWORD status = CheckGeometry(given); status != ERROR_SUCCESS) {
    return plat::Fail(status);
  }
  // Built-in forms are not in the store, so the duplicate check inside Write would not see them.
  if (FindBuiltin(*name) != nullptr) {
    return plat::Fail(ERROR_FILE_EXISTS);
  }
  Form f{std::u16string(*name), FORM_USER, given.Size, given.ImageableArea};
  // The search for a duplicate and the insertion work on the same tree within one Write, so the
  // answer fits the tree that is changed.
  LONG status = FormStore()->Write([&](plat::StoreKey& root) -> LONG {
    if (root.FindValue(*name) != nullptr) {
      return ERROR_FILE_EXISTS;
    }
    root.PutValue(f.name, REG_SZ, plat::StringBytes(FormText(f)));
    return ERROR_SUCCESS;
  });
  return plat::Answer(static_cast<DWORD>(status));
}

// Replaces the size and imageable area of an existing user form. The form is chosen by form_name;
// pName and Flags in the record are not looked at, so this call cannot rename a form.
BOOL WINAPI SetFormW(HANDLE printer, LPCWSTR form_name, DWORD level, LPBYTE form) {
  if (plat::OpenedPrinter(printer, true) == nullptr) {
    return FALSE;
  }
  if (form == nullptr || form_name == nullptr) {
    return plat::Fail(ERROR_INVALID_PARAMETER);
  }
  if (level != 1) {
    return plat::Fail(ERROR_INVALID_LEVEL);
  }
  FORM_INFO_1W given{};
  std::memcpy(&given, form, sizeof given);
  auto name = FormName(form_name);
  if (!name) {
    return plat::Fail(ERROR_INVALID_FORM_NAME);
  }
  if (FindBuiltin(*name) != nullptr) {
    return plat::Fail(ERROR_INVALID_PARAMETER);  // built-in forms do not change
  }
  if (DWORD status = CheckGeometry(given); status != ERROR_SUCCESS) {
    return plat::Fail(status);
  }
  // The value is changed where it stands instead of being removed and added again, so the form
  // keeps its place in the list.
  LONG status = FormStore()->Write([&](plat::StoreKey& root) -> LONG {
    plat::StoreValue* value = root.FindValue(*name);
    if (value == nullptr) {
      return ERROR_INVALID_FORM_NAME;
    }
    // Takes the stored name, not the caller's. Only the numbers reach the store, since FormText
    // leaves the name out.
    Form f{value->name, FORM_USER, given.Size, given.ImageableArea};
    value->type = REG_SZ;
    value->data = plat::StringBytes(FormText(f));
    return ERROR_SUCCESS;
  });
  return plat::Answer(static_cast<DWORD>(status));
}

// Removes a user form. The user forms after it move up by one: with two of them at indexes 118 and
// 119, deleting the first puts the second at 118. Built-in forms keep their places.
BOOL WINAPI DeleteFormW(HANDLE printer, LPCWSTR form_name) {
  if (plat::OpenedPrinter(printer, true) == nullptr) {
    return FALSE;
  }
  if (form_name == nullptr) {
    return plat::Fail(ERROR_INVALID_PARAMETER);
  }
  auto name = FormName(form_name);
  if (!name) {
    return plat::Fail(ERROR_INVALID_FORM_NAME);
  }
  if (FindBuiltin(*name) != nullptr) {
    return plat::Fail(ERROR_INVALID_PARAMETER);  // built-in forms stay
  }
  // A name the store does not hold is an error, so deleting the same form twice fails the second
  // time.
  LONG status = FormStore()->Write([&](plat::StoreKey& root) -> LONG {
    return root.RemoveValue(*name) ? ERROR_SUCCESS : ERROR_INVALID_FORM_NAME;
  });
  return plat::Answer(static_cast<DWORD>(status));
}
