// Typed comparison of setting values with rule values, and the write of an
// accepted change.
#include "constraints/cns_internal.h"

#include "settings/cat.h"
#include "description/dm.h"

#include <cstring>
#include <string>

namespace {

// Compares the value of a setting with the value in a rule, and fetches, substitutes and writes
// setting values. A value travels in an eight-byte slot that holds the number itself or, for a
// string, a pointer to the text. cns_SlotBytes turns a slot into an address, cns_CompareTyped
// loads both sides by type and reduces them to an order, and Decide turns that order into an
// answer. The functions keep no state of their own: settings are reached through the caller's
// context.
template <typename T>
T Load(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Operator 0 and the tray and bin fit operators are decided here as plain equality of the two
// values.
bool IsEqualityOperator(BYTE op) {
  switch (op) {
    case 0:
    case CNS_OP_EQUAL:
    case CNS_OP_TRAY_FIT:
    case CNS_OP_BIN_FIT:
    case CNS_OP_TRAY_FIT_AS_IS:
    case CNS_OP_TRAY_FIT_TURNED:
    case CNS_OP_TRAY_FIT_EITHER:
      return true;
    default:
      return false;
  }
}

// The answer of op for -1 (S < R), 0 (equal) or 1 (S > R).
WORD Decide(BYTE op, int order) {
  bool holds = false;
  if (IsEqualityOperator(op)) {
    holds = order == 0;
  } else {
    switch (op) {
      case CNS_OP_NOT_EQUAL:
        holds = order != 0;
        break;
      case CNS_OP_GREATER:  // R > S
        // The rule's value stands on the left of the operator. With setting 2 and rule 5 the order
        // is -1, so "greater" holds because 5 > 2.
        holds = order < 0;
        break;
      case CNS_OP_GREATER_EQUAL:
        holds = order <= 0;
        break;
      case CNS_OP_LESS:
        holds = order > 0;
        break;
      case CNS_OP_LESS_EQUAL:
        holds = order >= 0;
        break;
      default:
        return CNS_UNSUPPORTED;
    }
  }
  return holds ? CNS_HOLDS : CNS_DOES_NOT_HOLD;
}

// Comparing instead of subtracting keeps the result right at the ends of LONG and DWORD, where a
// difference would overflow or wrap.
template <typename T>
int Order(T s, T r) {
  return s < r ? -1 : (s > r ? 1 : 0);
}

}  // namespace

// For a string the result is the stored pointer; for other types it points into the slot itself,
// so the slot must outlive it.
const void* cns_SlotBytes(WORD type, const ULONGLONG* slot) {
  if (slot == nullptr) return nullptr;
  if (type == VALTYPE_STRING) return reinterpret_cast<const void*>(static_cast<uintptr_t>(*slot));
  return slot;
}

// The view borrows the value's bytes. Null data gives count 0, while data without a positive
// element count is one element.
CnsValueView cns_ViewOf(const TypedValue& value) {
  CnsValueView view{value.type, value.length, static_cast<const BYTE*>(value.value), 0};
  if (value.value == nullptr) return view;
  view.count = value.elementCount > 0 ? value.elementCount : 1;
  return view;
}

const void* cns_ElementAt(const CnsValueView& view, WORD n) {
  if (view.data == nullptr || n >= view.count) return nullptr;
  return view.data + static_cast<size_t>(n) * view.elementSize;
}

// Missing values are reported before differing types. Types must match exactly: a SHORT 1 against
// a WORD 1 is a mismatch, not equality.
WORD cns_CompareTyped(BYTE op, WORD settingType, const void* setting, WORD ruleType,
                      const void* rule) {
  if (setting == nullptr || rule == nullptr) return CNS_NO_VALUE;
  if (settingType != ruleType) return CNS_TYPE_MISMATCH;
  switch (settingType) {
    case VALTYPE_BOOL: {
      if (!IsEqualityOperator(op) && op != CNS_OP_NOT_EQUAL) return CNS_UNSUPPORTED;
      // Any nonzero value is true, so 1 and 2 compare equal.
      const bool s = Load<DWORD>(setting) != 0;
      const bool r = Load<DWORD>(rule) != 0;
      return Decide(op, s == r ? 0 : 1);
    }
    case VALTYPE_STRING: {
      if (!IsEqualityOperator(op) && op != CNS_OP_NOT_EQUAL) return CNS_UNSUPPORTED;
      const auto* s = static_cast<LPCWSTR>(setting);
      const auto* r = static_cast<LPCWSTR>(rule);
      // The extra character takes in the terminator, so "A4" does not equal "A4R".
      return Decide(op, std::char_traits<char16_t>::compare(
                            s, r, std::char_traits<char16_t>::length(s) + 1) == 0
                            ? 0
                            : 1);
    }
    case VALTYPE_SHORT:
      return Decide(op, Order(Load<SHORT>(setting), Load<SHORT>(rule)));
    case VALTYPE_LONG:
    case VALTYPE_FONTLONG:
      return Decide(op, Order(Load<LONG>(setting), Load<LONG>(rule)));
    case VALTYPE_WORD:
      return Decide(op, Order(Load<WORD>(setting), Load<WORD>(rule)));
    case VALTYPE_DWORD:
      return Decide(op, Order(Load<DWORD>(setting), Load<DWORD>(rule)));
    case VALTYPE_BYTE:
      return Decide(op, Order(Load<BYTE>(setting), Load<BYTE>(rule)));
    default:
      return CNS_UNKNOWN_TYPE;
  }
}

WORD cns_ReadSetting(const SettingsContext* context, WORD ddmid, WORD* type, ULONGLONG* slot) {
  if (context == nullptr || type == nullptr || slot == nullptr) return DM_STATUS_UNAVAILABLE;
  *slot = 0;
  *type = 0;
  LONG size = 0;
  return dm_GetValue(ddmid, context->settings, context->printerData, type, &size, slot);
}

// A proposed value stands in for the stored one, so rules can be judged before anything is
// written. A change without a value falls back to the stored setting.
WORD cns_ValueFor(const SettingsContext* context, const SettingChange* change, WORD ddmid,
                  WORD* type, ULONGLONG* slot) {
  if (change != nullptr && change->ddmid == ddmid && change->value != nullptr) {
    *type = change->valueType;
    *slot = *change->value;
    return 0;
  }
  return cns_ReadSetting(context, ddmid, type, slot);
}

// A slot that cannot be converted gives 0, which the caller cannot tell from a real zero.
LONG cns_SlotNumber(WORD type, ULONGLONG slot) {
  LONGLONG number = 0;
  if (!dm_SlotToNumber(type, slot, &number)) return 0;
  return static_cast<LONG>(number);
}

// Unlike cns_CompareTyped, this lets values of different types match, by comparing them as
// integers.
bool cns_SameNumber(WORD typeA, const ULONGLONG& a, WORD typeB, const ULONGLONG& b) {
  if (typeA == typeB) return cat_CompareValues(typeA, &a, &b) == 0;
  return cat_ValueToInt(typeA, &a) == cat_ValueToInt(typeB, &b);
}

bool cns_ActionValue(const SettingsContext* context, const Condition& action, ULONGLONG* slot) {
  const TypedValue& v = action.value;
  *slot = 0;
  // A string's bytes are no number, and a value longer than the slot would overrun it in the copy
  // below.
  if (v.value == nullptr || v.type == VALTYPE_STRING || v.type == VALTYPE_LOGFONT ||
      v.length > sizeof *slot)
    return false;
  std::memcpy(slot, v.value, v.length);
  return cns_ResolveValuePlaceholder(context, action.ddmid, v.type, slot) == 0;
}

WORD cns_CompareWithCurrent(const SettingsContext* context, const SettingChange* change) {
  if (context == nullptr || change == nullptr) return CNS_FAILED;
  WORD type = 0;
  ULONGLONG current = 0;
  // The setting must be readable even when the change carries no value, so this comes before the
  // null test that accepts.
  if (cns_ReadSetting(context, change->ddmid, &type, &current) != 0) return CNS_FAILED;
  if (change->value == nullptr) return CNS_ACCEPT;
  const WORD answer =
      cns_CompareTyped(CNS_OP_EQUAL, type, cns_SlotBytes(type, &current), change->valueType,
                       cns_SlotBytes(change->valueType, change->value));
  // Every answer but CNS_HOLDS refuses, a type mismatch included.
  return answer == CNS_HOLDS ? CNS_ACCEPT : CNS_REFUSE;
}

WORD cns_WriteChange(const SettingsContext* context, const SettingChange* change) {
  if (context == nullptr || change == nullptr || change->value == nullptr) return CNS_FAILED;
  const LONG size = cat_ValueSize(change->value, change->valueType, -1);
  if (size == 0) return CNS_FAILED;
  return dm_SetValue(change->ddmid, context->settings, context->printerData, change->valueType,
                     size, change->value) == 0
             ? CNS_OK
             : CNS_FAILED;
}
