// Lists of string pairs {key, value}, ended by an empty string.
#include "util/utl.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

size_t Length(LPCWSTR text) {
  size_t n = 0;
  while (text[n] != 0) {
    ++n;
  }
  return n;
}

// Stops at the first difference or at the end of a. "ab" against "abc" stops at the terminator
// against 'c' and is unequal, so a prefix never matches.
bool Equal(LPCWSTR a, LPCWSTR b) {
  size_t i = 0;
  for (; a[i] != 0 && a[i] == b[i]; ++i) {}
  return a[i] == b[i];
}

void Append(std::vector<WCHAR>& out, LPCWSTR text) {
  out.insert(out.end(), text, text + Length(text) + 1);
}

// Longest pair a missing key may add, key and value together.
constexpr size_t kMaxAppendedPair = 74;

}  // namespace

// Returns a pointer into list, not a copy, so it lives only as long as the list. A key with an
// empty value still returns a pointer to that value; null means not found.
LPCWSTR utl_FindPairValue(LPCWSTR list, LPCWSTR key) {
  if (list == nullptr || key == nullptr) {
    return nullptr;
  }
  for (LPCWSTR entry = list; *entry != 0;) {
    LPCWSTR value = entry + Length(entry) + 1;
    if (Equal(entry, key)) {
      return value;
    }
    if (*value == 0) {
      return nullptr;  // a key without its value ends the list
    }
    entry = value + Length(value) + 1;
  }
  return nullptr;
}

// Builds a new list and leaves the old one alone; the caller frees the block with GlobalFree. A
// null value removes the key. Only the first match is replaced or removed, later duplicates being
// copied as they are.
LPWSTR utl_SetPairValue(LPCWSTR list, LPCWSTR key, LPCWSTR value) {
  if (list == nullptr || key == nullptr) {
    return nullptr;
  }
  std::vector<WCHAR> out;
  bool found = false;
  for (LPCWSTR entry = list; *entry != 0;) {
    LPCWSTR oldValue = entry + Length(entry) + 1;
    if (!found && Equal(entry, key)) {
      found = true;
      if (value != nullptr) {
        Append(out, entry);
        Append(out, value);
      }
    } else {
      Append(out, entry);
      Append(out, oldValue);
    }
    if (*oldValue == 0) {
      break;
    }
    entry = oldValue + Length(oldValue) + 1;
  }
  if (!found && value != nullptr) {
    // The limit leaves out terminators and applies to added pairs alone: 10 + 64 characters pass,
    // 10 + 65 return null.
    if (Length(key) + Length(value) > kMaxAppendedPair) {
      return nullptr;
    }
    Append(out, key);
    Append(out, value);
  }
  // The empty string that ends the list.
  out.push_back(0);
  auto* block = static_cast<LPWSTR>(GlobalAlloc(GPTR, out.size() * sizeof(WCHAR)));
  if (block != nullptr) {
    std::copy(out.begin(), out.end(), block);
  }
  return block;
}
