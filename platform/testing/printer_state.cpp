/*
 * Takes a snapshot of a printer's settings and later puts the printer back to it. A snapshot holds
 * the printer's data values, its user-defined forms, and the registry tree under a vendor key in
 * both the current user's and the machine's hive. Putting back takes a second snapshot with the
 * same vendor key and uses the difference to decide what to delete and what to write. The byte
 * form covers the data values and forms, but not the registry trees.
 */
#include "printer_state.h"

#include <algorithm>

namespace vorn::testing {
namespace {

constexpr DWORD kNameChars = 256;

// Records a key, then recurses into its subkeys. A key that can't be opened gets no entry, while
// one without values gets an empty entry, so PutBack can create it again.
template <typename Value, typename Keys>
void TakeKey(HKEY root, const std::u16string& path, Keys* keys) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  auto& values = (*keys)[path];
  for (DWORD i = 0;; ++i) {
    WCHAR name[kNameChars];
    DWORD nameLength = kNameChars, type = 0, size = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
      break;
    Value value{name, type, std::vector<BYTE>(size)};
    // The sizing call replaced the capacity with the name's length; without this reset the second
    // call would find the buffer too small.
    nameLength = kNameChars;
    RegEnumValueW(key, i, name, &nameLength, nullptr, &type, value.data.data(), &size);
    values.push_back(std::move(value));
  }
  std::vector<std::u16string> subkeys;
  for (DWORD i = 0;; ++i) {
    WCHAR name[kNameChars];
    DWORD nameLength = kNameChars;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    // Paths stay relative to the root: subkey "B" of "A" is recorded as "A\B".
    subkeys.push_back(path + u"\\" + name);
  }
  // Closed before the recursion, so only one key is open at a time however deep the tree.
  RegCloseKey(key);
  for (const auto& subkey : subkeys) TakeKey<Value>(root, subkey, keys);
}

// The same index selects the hive's map in keys_.
HKEY Root(int r) { return r == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

}  // namespace

PrinterState PrinterState::Take(HANDLE printer, const std::u16string& vendorKey) {
  PrinterState state;
  state.vendorKey_ = vendorKey;
  for (DWORD i = 0;; ++i) {
    WCHAR name[kNameChars];
    DWORD nameLength = 0, type = 0, size = 0;
    BYTE none = 0;
    // With no room for data this call only yields the size, so an error other than the end of the
    // list is expected here.
    if (EnumPrinterDataW(printer, i, name, kNameChars, &nameLength, &type, &none, 0, &size) ==
        ERROR_NO_MORE_ITEMS)
      break;
    Value value{{}, 0, std::vector<BYTE>(size)};
    // A value that cannot be read is skipped: the next ones are still kept.
    if (EnumPrinterDataW(printer, i, name, kNameChars, &nameLength, &value.type, value.data.data(),
                         size, &size) != ERROR_SUCCESS)
      continue;
    value.name = name;
    state.printerData_.push_back(std::move(value));
  }
  for (int r = 0; r < 2; ++r) TakeKey<Value>(Root(r), vendorKey, &state.keys_[r]);
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  if (needed > 0 && EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) {
    // The name pointers lead into the buffer, which must outlive this loop.
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if (forms[i].Flags != FORM_USER) continue;
      const RECTL& a = forms[i].ImageableArea;
      state.forms_.push_back({forms[i].pName,
                              {forms[i].Size.cx, forms[i].Size.cy},
                              {a.left, a.top, a.right, a.bottom}});
    }
  }
  return state;
}

void PrinterState::PutBack(HANDLE printer) const {
  const PrinterState now = Take(printer, vendorKey_);
  for (const Value& value : now.printerData_) {
    // Compares names only: a value that was 1 and is now 2 survives here and is overwritten by the
    // next loop.
    const bool kept = std::any_of(printerData_.begin(), printerData_.end(),
                                  [&](const Value& v) { return v.name == value.name; });
    if (!kept) DeletePrinterDataW(printer, const_cast<LPWSTR>(value.name.c_str()));
  }
  for (const Value& value : printerData_) {
    if (std::find(now.printerData_.begin(), now.printerData_.end(), value) !=
        now.printerData_.end())
      continue;
    SetPrinterDataW(printer, const_cast<LPWSTR>(value.name.c_str()), value.type,
                    const_cast<BYTE*>(value.data.data()), static_cast<DWORD>(value.data.size()));
  }
  for (const Form& form : now.forms_) {
    const bool kept = std::any_of(forms_.begin(), forms_.end(),
                                  [&](const Form& f) { return f.name == form.name; });
    if (!kept) DeleteFormW(printer, form.name.c_str());
  }
  for (const Form& form : forms_) {
    if (std::find(now.forms_.begin(), now.forms_.end(), form) != now.forms_.end()) continue;
    FORM_INFO_1W info{FORM_USER,
                      const_cast<LPWSTR>(form.name.c_str()),
                      {form.size[0], form.size[1]},
                      {form.area[0], form.area[1], form.area[2], form.area[3]}};
    SetFormW(printer, form.name.c_str(), 1, reinterpret_cast<LPBYTE>(&info));
  }
  for (int r = 0; r < 2; ++r) {
    // Each hive is compared as a whole; one difference rebuilds its entire tree, and an equal hive
    // is left untouched.
    if (now.keys_[r] == keys_[r]) continue;
    // Removes keys and values added since the snapshot. If the snapshot had no such key, the loop
    // below has nothing to create and the key stays gone.
    RegDeleteTreeW(Root(r), vendorKey_.c_str());
    for (const auto& [path, values] : keys_[r]) {
      HKEY key = nullptr;
      if (RegCreateKeyExW(Root(r), path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        continue;
      for (const Value& value : values)
        RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                       static_cast<DWORD>(value.data.size()));
      RegCloseKey(key);
    }
  }
}

// Names go in without a terminator, and value types are left out.
std::vector<std::uint8_t> PrinterState::Bytes() const {
  std::vector<std::uint8_t> bytes;
  auto put = [&bytes](const void* data, size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  };
  for (const Value& value : printerData_) {
    put(value.name.data(), value.name.size() * sizeof(char16_t));
    put(value.data.data(), value.data.size());
  }
  for (const Form& form : forms_) {
    put(form.name.data(), form.name.size() * sizeof(char16_t));
    put(form.size, sizeof form.size);
    put(form.area, sizeof form.area);
  }
  return bytes;
}

}  // namespace vorn::testing
