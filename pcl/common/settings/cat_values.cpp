// Typed values of the settings model: sizes, conversions, storing,
// comparing and formatting a value slot by its VALTYPE_*.
#include "settings/cat.h"

#include "util/utl.h"

#include <cstring>

namespace {

// Copies the bytes out instead of casting the pointer, because a value may lie at an address not
// aligned for T. Exactly sizeof(T) bytes are read, so T must not be wider than the stored value.
template <typename T>
T Load(const void* value) {
  T v{};
  std::memcpy(&v, value, sizeof v);
  return v;
}

// Code unit i of a text that may lie at any byte address (texts of the
// settings buffers are not all aligned).
WCHAR UnitAt(const void* text, std::size_t i) {
  WCHAR unit = 0;
  std::memcpy(&unit, static_cast<const BYTE*>(text) + i * sizeof(WCHAR), sizeof unit);
  return unit;
}

// Counts the code units before the terminator and leaves the terminator out. The text must not be
// null, so the address is tested before the call.
std::size_t TextLength(const void* text) {
  std::size_t n = 0;
  while (n < 0x3FFFFFFF && UnitAt(text, n) != 0) ++n;
  return n;
}

template <typename T>
SHORT Order(T a, T b) {
  return a == b ? 0 : (a > b ? 1 : -1);
}

}  // namespace

LONG cat_ValueSize(const ULONGLONG* slot, WORD type, LONG given) {
  switch (type) {
    case VALTYPE_BOOL:
    case VALTYPE_LONG:
    case VALTYPE_DWORD:
    case VALTYPE_FONTLONG:
      return 4;
    case VALTYPE_SHORT:
    case VALTYPE_WORD:
      return 2;
    case VALTYPE_BYTE:
      return 1;
    case VALTYPE_LOGFONT:
      return static_cast<LONG>(sizeof(LOGFONTW));
    case VALTYPE_STRING: {
      // A given size other than -1 is returned as it is, without looking at the slot; -1 asks for
      // the text to be measured.
      if (given != -1) return given;
      if (slot == nullptr || *slot == 0) return 0;
      // The slot holds the address of the text, and the size is in bytes with the terminator:
      // "abc" gives (3 + 1) * 2 = 8, an empty text 2.
      return static_cast<LONG>((TextLength(reinterpret_cast<const void*>(*slot)) + 1) * 2);
    }
    default:
      return 0;
  }
}

// The cast brings back the sign that cat_ValueToUInt extended: a SHORT of -5 passes through as
// 0xFFFFFFFB and comes out as -5.
INT cat_ValueToInt(WORD type, const void* value) {
  return static_cast<INT>(cat_ValueToUInt(type, value));
}

UINT cat_ValueToUInt(WORD type, const void* value) {
  if (value == nullptr) return 0;
  switch (type) {
    case VALTYPE_BOOL:
    case VALTYPE_LONG:
    case VALTYPE_DWORD:
    case VALTYPE_FONTLONG:
      return Load<UINT>(value);
    case VALTYPE_SHORT:
      // Widening through INT extends the sign; a WORD with the same bits is filled with zeros
      // instead.
      return static_cast<UINT>(static_cast<INT>(Load<SHORT>(value)));
    case VALTYPE_WORD:
      return Load<WORD>(value);
    case VALTYPE_BYTE:
      return Load<BYTE>(value);
    default:
      return 0;
  }
}

SHORT cat_ValueToShort(WORD type, const void* value) {
  if (value == nullptr) return 0;
  switch (type) {
    case VALTYPE_BOOL:
    case VALTYPE_SHORT:
    case VALTYPE_WORD:
    case VALTYPE_LONG:
    case VALTYPE_DWORD:
    case VALTYPE_FONTLONG:
      // Takes the low two bytes whatever the width of the type, so a LONG of 0x12345 gives 0x2345.
      return Load<SHORT>(value);
    // A BYTE needs its own load, since reading two bytes would run past the value.
    case VALTYPE_BYTE:
      return Load<BYTE>(value);
    default:
      return 0;
  }
}

BOOL cat_StoreTypedValue(WORD type, ULONGLONG* slot, const void* source) {
  if (slot == nullptr || source == nullptr) return FALSE;
  std::size_t bytes = 0;
  switch (type) {
    case VALTYPE_BOOL:
    case VALTYPE_LONG:
    case VALTYPE_DWORD:
    case VALTYPE_FONTLONG:
      bytes = 4;
      break;
    case VALTYPE_SHORT:
    case VALTYPE_WORD:
      bytes = 2;
      break;
    case VALTYPE_BYTE:
      bytes = 1;
      break;
    // The slot takes the address of the text, not a copy, so the text must outlive its use through
    // the slot.
    case VALTYPE_STRING:
      *slot = reinterpret_cast<ULONGLONG>(source);
      return TRUE;
    default:
      return FALSE;
  }
  *slot &= 0xFFFFFFFF00000000ull;
  // The low four bytes are zero by now, so a narrow value leaves nothing of the old number beside
  // it there: BYTE 5 over 0x11223344 reads back as 5.
  std::memcpy(slot, source, bytes);
  return TRUE;
}

SHORT cat_CompareValues(WORD type, const void* a, const void* b) {
  // 2 means that there is no order, which keeps a missing value apart from the results -1, 0 and
  // 1.
  if (a == nullptr || b == nullptr) return 2;
  switch (type) {
    case VALTYPE_BOOL:
    case VALTYPE_LONG:
    case VALTYPE_FONTLONG:
      return Order(Load<INT>(a), Load<INT>(b));
    case VALTYPE_SHORT:
      return Order(Load<SHORT>(a), Load<SHORT>(b));
    case VALTYPE_WORD:
      return Order(Load<WORD>(a), Load<WORD>(b));
    // Needs the unsigned load: 0x80000000 is above 1 here but would be below it as an INT.
    case VALTYPE_DWORD:
      return Order(Load<DWORD>(a), Load<DWORD>(b));
    case VALTYPE_BYTE:
      return Order(Load<BYTE>(a), Load<BYTE>(b));
    case VALTYPE_STRING: {
      const auto* x = reinterpret_cast<const void*>(Load<ULONGLONG>(a));
      const auto* y = reinterpret_cast<const void*>(Load<ULONGLONG>(b));
      if (x == nullptr || y == nullptr) return 2;
      for (std::size_t i = 0;; ++i) {
        const WCHAR u = UnitAt(x, i);
        const WCHAR v = UnitAt(y, i);
        // The terminator takes part in the comparison, so a prefix sorts first: "ab" against "abc"
        // compares 0 with 'c' and gives -1.
        if (u != v) return u > v ? 1 : -1;
        if (u == 0) return 0;
      }
    }
    default:
      return 2;
  }
}

LPWSTR cat_FormatValue(WORD type, const void* value, LPWSTR buffer) {
  if (value == nullptr || buffer == nullptr) return nullptr;
  switch (type) {
    case VALTYPE_BOOL:
    case VALTYPE_SHORT:
    case VALTYPE_WORD:
    case VALTYPE_BYTE:
    case VALTYPE_FONTLONG:
      // The conversion widens by type before formatting: the bits 0xFFFF reach "%d" as -1 for a
      // SHORT and as 65535 for a WORD.
      utl_FormatMessage(buffer, 0, u"%d", cat_ValueToInt(type, value));
      return buffer;
    case VALTYPE_LONG:
    case VALTYPE_DWORD:
      utl_FormatMessage(buffer, 0, u"%d", Load<INT>(value));
      return buffer;
    case VALTYPE_STRING: {
      const auto* text = reinterpret_cast<const void*>(Load<ULONGLONG>(value));
      if (text == nullptr) return nullptr;
      std::size_t i = 0;
      // No length is passed in, so the buffer must have room for the whole text and its
      // terminator.
      for (; UnitAt(text, i) != 0; ++i) buffer[i] = UnitAt(text, i);
      buffer[i] = 0;
      return buffer;
    }
    default:
      return nullptr;
  }
}
