// The message formatter with positional placeholders, and the names of
// user-defined papers.
#include "util/utl.h"

#include "util/pxlres_ids.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

bool IsPlaceholderLetter(WCHAR c) { return c == u's' || c == u'S' || c == u'd' || c == u'D'; }

UtlFormatItem Placeholder(WCHAR letter, INT argument, INT start, INT length) {
  UtlFormatItem item{};
  item.kind = (letter == u's' || letter == u'S') ? UTL_ITEM_STRING : UTL_ITEM_NUMBER;
  item.argument = static_cast<BYTE>(argument);
  item.start = start;
  item.length = length;
  // Capital letters make a placeholder that uses up its argument but prints nothing.
  item.prints = (letter == u's' || letter == u'd') ? TRUE : FALSE;
  return item;
}

// Text of one number in decimal.
INT FormatNumber(INT value, WCHAR (&out)[16]) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof(digits), "%d", value);
  // The loop runs up to and including n to copy the terminator; the longest value, -2147483648,
  // takes 12 of the 16 places.
  for (int i = 0; i <= n; ++i) {
    out[i] = static_cast<WCHAR>(digits[i]);
  }
  return n;
}

}  // namespace

// Splits the format into items that point back into it by start and length. "%2s of %1d%%" gives
// four: a string for argument 1, the text " of ", a number for argument 0, and a single percent
// sign.
INT utl_ParseFormatItems(LPCWSTR format, UtlFormatItem* items, INT* placeholders) {
  if (placeholders != nullptr) {
    *placeholders = 0;
  }
  if (format == nullptr || items == nullptr) {
    return 0;
  }
  INT count = 0;
  INT found = 0;
  INT pos = 0;
  while (format[pos] != 0) {
    const WCHAR c = format[pos];
    // The last slot is kept for text: once the others are taken, a percent sign counts as plain
    // text and the rest of the format gathers in one item.
    if (c == u'%' && count < UTL_FORMAT_MAX_ITEMS - 1) {
      const WCHAR next = format[pos + 1];
      const bool room = found < UTL_FORMAT_MAX_PLACEHOLDERS;
      if (room && next >= u'1' && next <= u'9' && IsPlaceholderLetter(format[pos + 2])) {
        items[count++] = Placeholder(format[pos + 2], next - u'1', pos, 3);
        ++found;
        pos += 3;
        continue;
      }
      if (room && IsPlaceholderLetter(next)) {
        // Without a digit the argument is the number of placeholders found so far, numbered ones
        // included, so the %s in "%1d%s" takes argument 1.
        items[count++] = Placeholder(next, found, pos, 2);
        ++found;
        pos += 2;
        continue;
      }
      if (next == u'%') {
        // The item covers the first percent sign and the position skips both, so text that follows
        // does not adjoin it and starts a new item.
        items[count++] = UtlFormatItem{UTL_ITEM_TEXT, 0, pos, 1, TRUE};
        pos += 2;
        continue;
      }
    }
    // Plain text joins the text item that ends right here, if any.
    if (count > 0 && items[count - 1].kind == UTL_ITEM_TEXT &&
        items[count - 1].start + items[count - 1].length == pos) {
      ++items[count - 1].length;
    } else if (count < UTL_FORMAT_MAX_ITEMS) {
      items[count++] = UtlFormatItem{UTL_ITEM_TEXT, 0, pos, 1, TRUE};
    }
    ++pos;
  }
  if (placeholders != nullptr) {
    *placeholders = found;
  }
  return count;
}

// Returns the characters written without the terminator. A capacity of 0 means no limit, not an
// empty buffer: the caller must then provide enough room for the whole text.
INT utl_FormatMessageV(LPWSTR target, INT capacity, LPCWSTR format, va_list args) {
  if (target == nullptr || format == nullptr || capacity < 0) {
    return 0;
  }
  std::array<UtlFormatItem, UTL_FORMAT_MAX_ITEMS> items{};
  const INT count = utl_ParseFormatItems(format, items.data(), nullptr);

  // The text reads exactly as many arguments as it holds placeholders: for
  // the numbers 0 to count - 1 in order, every placeholder of that number
  // reads one argument of its own kind. A placeholder numbered past the count
  // names no argument; it reads nothing and prints its own characters.
  INT placeholders = 0;
  for (INT i = 0; i < count; ++i) {
    if (items[i].kind != UTL_ITEM_TEXT) {
      ++placeholders;
    }
  }
  struct Argument {
    LPCWSTR text = nullptr;
    INT number = 0;
    bool read = false;
  };
  std::array<Argument, UTL_FORMAT_MAX_ITEMS> values{};  // by item
  // Arguments are read by number, not by place in the text, since va_arg can only go forward:
  // "%2d%1s" takes the string first and then the number.
  for (INT argument = 0; argument < placeholders; ++argument) {
    for (INT i = 0; i < count; ++i) {
      if (items[i].kind == UTL_ITEM_TEXT || items[i].argument != argument) {
        continue;
      }
      if (items[i].kind == UTL_ITEM_NUMBER) {
        values[i].number = va_arg(args, INT);
      } else {
        values[i].text = va_arg(args, LPCWSTR);
      }
      values[i].read = true;
    }
  }

  INT length = 0;
  target[0] = 0;
  for (INT i = 0; i < count; ++i) {
    const UtlFormatItem& item = items[i];
    const WCHAR* piece = format + item.start;
    INT pieceLength = item.length;
    WCHAR number[16];
    if (item.kind != UTL_ITEM_TEXT && values[i].read) {
      const Argument& value = values[i];
      if (!item.prints) {
        continue;
      }
      if (item.kind == UTL_ITEM_STRING) {
        piece = value.text != nullptr ? value.text : u"";
        pieceLength = 0;
        while (piece[pieceLength] != 0) {
          ++pieceLength;
        }
      } else {
        pieceLength = FormatNumber(value.number, number);
        piece = number;
      }
    }
    // The comparison leaves a place for the terminator: with capacity 8 and 5 characters written,
    // a piece of 2 fits and a piece of 3 does not. The 64-bit sum cannot overflow.
    if (capacity > 0 && LONGLONG{length} + pieceLength >= capacity) {
      continue;  // left out whole; a shorter item later may still fit
    }
    std::copy_n(piece, pieceLength, target + length);
    length += pieceLength;
    target[length] = 0;
  }
  return length;
}

INT utl_FormatMessage(LPWSTR target, INT capacity, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const INT length = utl_FormatMessageV(target, capacity, format, args);
  va_end(args);
  return length;
}

// The slot counts from 0 while the name shows it from 1.
BOOL utl_MakeUserPaperName(WORD slot, LPWSTR target) {
  if (target == nullptr) {
    return FALSE;
  }
  WCHAR base[32] = {};
  INT baseLength = 0;
  const HMODULE resources = utl_GetResourceModule();
  if (resources != nullptr) {
    baseLength = LoadStringW(resources, IDS_USER_PAPER_BASE, base, 32);
  }
  // Covers a missing resource module as well as a string that does not load.
  if (baseLength <= 0) {
    static constexpr WCHAR kFallback[] = u"ユーザー定義";
    std::copy(std::begin(kFallback), std::end(kFallback), base);
    baseLength = static_cast<INT>(std::size(kFallback)) - 1;
  }
  // Digits at the end of the base name are cut so that they do not run into the slot number:
  // "Custom1" for slot 2 becomes "Custom3", not "Custom13".
  while (baseLength > 0 && base[baseLength - 1] >= u'0' && base[baseLength - 1] <= u'9') {
    --baseLength;
  }
  base[baseLength] = 0;
  utl_FormatMessage(target, UTL_USER_PAPER_NAME_CHARS, u"%s%d", base, INT{slot} + 1);
  return TRUE;
}
