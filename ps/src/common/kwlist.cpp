// Keyword lists and keyword maps over one fixed buffer.
#include "kwlist.h"

#include <cstring>

// Packs NUL-terminated strings one after another into a fixed buffer, closes them with an empty
// string, and searches and edits them in place. The free functions measure, copy and search such a
// block, and the list methods build on them. end_ holds the offset of the final NUL, so an append
// starts there and overwrites it. Returned pointers lead into the buffer, and later edits can move
// or wipe the text behind them. The map reads the same buffer as pairs, in alternate strings or
// split by a separator.
DWORD MultiStringBytes(LPCSTR multi, DWORD limit) {
  if (multi == nullptr) {
    return 0;
  }
  DWORD pos = 0;
  while (pos < limit) {
    if (multi[pos] == 0) {
      return pos + 1;
    }
    while (pos < limit && multi[pos] != 0) {
      ++pos;
    }
    ++pos;  // past this string's NUL
  }
  return 0;
}

// Measures before it writes, so a block that does not fit leaves out and count untouched. For "a",
// "b" it copies 5 bytes and returns out + 4; an empty block copies 1 byte and gives a count of 0.
LPSTR CopyMultiString(LPSTR out, LPCSTR multi, DWORD capacity, int* count) {
  if (out == nullptr || multi == nullptr) {
    return nullptr;
  }
  const DWORD bytes = MultiStringBytes(multi, capacity);
  if (bytes == 0) {
    return nullptr;
  }
  std::memcpy(out, multi, bytes);
  if (count != nullptr) {
    int n = 0;
    for (LPCSTR p = multi; *p != 0; p += std::strlen(p) + 1) {
      ++n;
    }
    *count = n;
  }
  return out + bytes - 1;
}

// The walk stops at the empty string, so an empty text never matches. Without a match index keeps
// its old value, which IndexOf relies on for its -1.
LPCSTR FindInMultiString(LPCSTR multi, LPCSTR text, int* index) {
  if (multi == nullptr || text == nullptr) {
    return nullptr;
  }
  int i = 0;
  for (LPCSTR p = multi; *p != 0; p += std::strlen(p) + 1, ++i) {
    if (std::strcmp(p, text) == 0) {
      if (index != nullptr) {
        *index = i;
      }
      return p;
    }
  }
  return nullptr;
}

// --- KeywordList ---------------------------------------------------------------

KeywordList::KeywordList(LPCSTR multi) {
  Clear();
  if (multi != nullptr) {
    Assign(multi);
  }
}

void KeywordList::Clear() {
  std::memset(text_, 0, sizeof(text_));
  count_ = 0;
  cursor_ = 0;
  end_ = 0;
}

BOOL KeywordList::Assign(LPCSTR multi) {
  // Clearing comes first, so multi must not point into this list, and a failed AddMulti leaves the
  // list empty.
  Clear();
  if (multi == nullptr || multi[0] == 0) {
    return TRUE;
  }
  return AddMulti(multi);
}

LPCSTR KeywordList::First() {
  cursor_ = 0;
  return count_ > 0 ? text_ : nullptr;
}

LPCSTR KeywordList::Next() {
  // After Remove the cursor can stand on the final NUL, where there is no string to step from.
  if (count_ == 0 || text_[cursor_] == 0) {
    return nullptr;
  }
  const DWORD next = cursor_ + static_cast<DWORD>(std::strlen(text_ + cursor_)) + 1;
  if (next >= end_) {
    return nullptr;
  }
  cursor_ = next;
  return text_ + cursor_;
}

BOOL KeywordList::Add(LPCSTR text) {
  if (text == nullptr || text[0] == 0) {
    return FALSE;
  }
  const size_t length = std::strlen(text);
  // One byte is for the text's own NUL and one for the final NUL: an empty list takes at most 2046
  // characters.
  if (end_ + length + 1 + 1 > kKeywordListBytes) {
    return FALSE;
  }
  std::memcpy(text_ + end_, text, length + 1);
  end_ += static_cast<DWORD>(length + 1);
  text_[end_] = 0;
  ++count_;
  return TRUE;
}

BOOL KeywordList::AddMulti(LPCSTR multi) {
  if (multi == nullptr) {
    return FALSE;
  }
  const DWORD room = kKeywordListBytes - end_;
  const DWORD bytes = MultiStringBytes(multi, room);
  if (bytes == 0) {
    return FALSE;
  }
  int added = 0;
  CopyMultiString(text_ + end_, multi, room, &added);
  // bytes counts the final NUL, which end_ must point at and not pass: adding "a", "b" measures 5
  // and moves end_ by 4.
  end_ += bytes - 1;
  count_ += added;
  return TRUE;
}

BOOL KeywordList::Contains(LPCSTR text) const { return Find(text) != nullptr; }

LPCSTR KeywordList::At(int index) const {
  if (index < 0 || index >= count_) {
    return nullptr;
  }
  LPCSTR p = text_;
  for (int i = 0; i < index; ++i) {
    p += std::strlen(p) + 1;
  }
  return p;
}

LPCSTR KeywordList::Find(LPCSTR text) const {
  return count_ > 0 ? FindInMultiString(text_, text, nullptr) : nullptr;
}

int KeywordList::IndexOf(LPCSTR text) const {
  int index = -1;
  return (count_ > 0 && FindInMultiString(text_, text, &index) != nullptr) ? index : -1;
}

int KeywordList::Locate(LPCSTR item) const {
  if (item == nullptr) {
    return -1;
  }
  // A pointer picks one of several equal strings: in "ab", "ab" the second gives 3, while a search
  // by text gives 0.
  if (item >= text_ && item < text_ + end_) {
    // A pointer into the list must be the start of one of its strings.
    for (LPCSTR p = text_; *p != 0; p += std::strlen(p) + 1) {
      if (p == item) {
        return static_cast<int>(p - text_);
      }
    }
    return -1;
  }
  LPCSTR found = Find(item);
  return found != nullptr ? static_cast<int>(found - text_) : -1;
}

BOOL KeywordList::Remove(LPCSTR item) {
  const int at = Locate(item);
  if (at < 0) {
    return FALSE;
  }
  const DWORD length = static_cast<DWORD>(std::strlen(text_ + at)) + 1;
  // Moves the rest down together with the final NUL. In "a", "bc", "d" end_ is 7; removing "bc"
  // moves 3 bytes from offset 5 to 2 and end_ becomes 4.
  std::memmove(text_ + at, text_ + at + length, end_ + 1 - (at + length));
  end_ -= length;
  std::memset(text_ + end_ + 1, 0, kKeywordListBytes - end_ - 1);
  --count_;
  if (cursor_ > end_) {
    cursor_ = 0;
  }
  return TRUE;
}

BOOL KeywordList::Replace(LPCSTR item, LPCSTR text) {
  if (text == nullptr || text[0] == 0) {
    return FALSE;
  }
  const int at = Locate(item);
  if (at < 0) {
    return FALSE;
  }
  const DWORD old_length = static_cast<DWORD>(std::strlen(text_ + at));
  const DWORD new_length = static_cast<DWORD>(std::strlen(text));
  if (end_ + 1 - old_length + new_length > kKeywordListBytes) {
    return FALSE;
  }
  const DWORD tail = at + old_length;  // this string's NUL and everything after it
  // The tail must move before the new text is written, or a longer text would overwrite the next
  // string.
  std::memmove(text_ + at + new_length, text_ + tail, end_ + 1 - tail);
  std::memcpy(text_ + at, text, new_length);
  end_ = end_ - old_length + new_length;
  std::memset(text_ + end_ + 1, 0, kKeywordListBytes - end_ - 1);
  return TRUE;
}

// size gets the needed byte count on failure too, so a call with a null out asks for the size.
BOOL KeywordList::CopyTo(LPSTR out, DWORD* size) const {
  if (size == nullptr) {
    return FALSE;
  }
  const DWORD needed = end_ + 1;
  const DWORD given = *size;
  *size = needed;
  if (out == nullptr || given < needed) {
    return FALSE;
  }
  std::memcpy(out, text_, needed);
  return TRUE;
}

// --- KeywordMap ----------------------------------------------------------------

KeywordMap::KeywordMap(LPCSTR multi, char separator) : KeywordList(nullptr), separator_(separator) {
  // The base constructor got null because it would run its own Assign, before separator_ is set
  // and without counting pairs.
  if (multi != nullptr) {
    Assign(multi);
  }
}

BOOL KeywordMap::Assign(LPCSTR multi) {
  Clear();
  if (multi == nullptr || multi[0] == 0) {
    return TRUE;
  }
  int strings = 0;
  if (CopyMultiString(text_, multi, kKeywordListBytes, &strings) == nullptr) {
    Clear();
    return FALSE;
  }
  end_ = MultiStringBytes(text_, kKeywordListBytes) - 1;
  // Keys and values both count; a string with a separator holds two.
  count_ = separator_ != 0 ? strings * 2 : strings;
  return TRUE;
}

LPCSTR KeywordMap::Lookup(LPCSTR key) const {
  if (key == nullptr || count_ == 0) {
    return nullptr;
  }
  const size_t length = std::strlen(key);
  for (LPCSTR p = text_; *p != 0; p += std::strlen(p) + 1) {
    if (separator_ == 0) {
      if (std::strcmp(p, key) == 0) {
        return p;
      }
      continue;
    }
    // The key part, then the value part after the separator.
    for (LPCSTR segment = p; segment != nullptr;) {
      // The character after the match must end the segment, so "Dup" does not find "Duplex=On".
      if (std::strncmp(segment, key, length) == 0 &&
          (segment[length] == separator_ || segment[length] == 0)) {
        return segment;
      }
      LPCSTR sep = segment == p ? std::strchr(p, separator_) : nullptr;
      segment = sep != nullptr ? sep + 1 : nullptr;
    }
  }
  return nullptr;
}

LPCSTR KeywordMap::GetValue(LPCSTR key) const {
  LPCSTR found = Lookup(key);
  if (found == nullptr) {
    return nullptr;
  }
  const size_t length = std::strlen(key);
  if (separator_ != 0) {
    return found[length] == separator_ ? found + length + 1 : nullptr;
  }
  // Only a match at a key position (1st, 3rd, ... string) has a value.
  int index = 0;
  for (LPCSTR p = text_; p != found; p += std::strlen(p) + 1) {
    ++index;
  }
  if (index % 2 != 0) {
    return nullptr;
  }
  LPCSTR value = found + std::strlen(found) + 1;
  return *value != 0 ? value : nullptr;
}

LPCSTR KeywordMap::At(int pair) const {
  if (pair < 0 || pair >= pairs()) {
    return nullptr;
  }
  return KeywordList::At(separator_ != 0 ? pair : pair * 2);
}

LPCSTR KeywordMap::Next() {
  if (count_ == 0 || text_[cursor_] == 0) {
    return nullptr;
  }
  DWORD next = cursor_ + static_cast<DWORD>(std::strlen(text_ + cursor_)) + 1;
  // With "k1", "v1", "k2", "v2" the step from 0 goes to 3 and on to 6, the next key.
  if (separator_ == 0 && next < end_) {
    next += static_cast<DWORD>(std::strlen(text_ + next)) + 1;  // skip the value
  }
  if (next >= end_) {
    return nullptr;
  }
  cursor_ = next;
  return text_ + cursor_;
}
