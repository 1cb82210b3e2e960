/*
 * Converts between UTF-16 and UTF-8 and checks UTF-16 for unpaired surrogates. Decoding has a
 * single implementation, DecodeUtf8Replacing: DecodeUtf8 discards its result when a bad sequence
 * was flagged, while FromUtf8 takes the result as it is. The surrogate pair test in ToUtf8 and in
 * IsWellFormedUtf16 must stay the same, because the second tells whether the first keeps the text.
 * No state survives between calls.
 */
#include "platform_shared/utf.h"

namespace plat {

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
      // increment then skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // unpaired surrogate
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool IsWellFormedUtf16(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
    bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      return false;
    }
  }
  return true;
}

std::u16string DecodeUtf8Replacing(std::string_view text, bool* invalid) {
  std::u16string out;
  out.reserve(text.size());
  bool any_bad = false;
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // The lead byte gives the length and the range of the first
    // continuation byte, which rules out overlong forms (C0, C1, E0 80-9F,
    // F0 80-8F), surrogates (ED A0-BF) and code points past U+10FFFF
    // (F4 90-BF, F5-FF).
    size_t extra = 0;
    char32_t c = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      c = b & 0x0F;
      low = b == 0xE0 ? 0xA0 : 0x80;
      high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      c = b & 0x07;
      low = b == 0xF0 ? 0x90 : 0x80;
      high = b == 0xF4 ? 0x8F : 0xBF;
    }
    ++i;
    // A stray continuation byte or an impossible lead leaves extra at 0, so the loop is skipped
    // and that one byte becomes one U+FFFD.
    bool bad = extra == 0;
    for (size_t k = 0; k < extra; ++k) {
      if (i >= text.size()) {
        bad = true;
        break;
      }
      auto next = static_cast<unsigned char>(text[i]);
      if (next < low || next > high) {
        // The offending byte is not consumed, so it is decoded afresh as a lead: E2 82 41 yields
        // one U+FFFD and then "A".
        bad = true;
        break;
      }
      // The narrowed range holds for the first continuation byte only; later ones may be anything
      // from 80 to BF.
      low = 0x80;
      high = 0xBF;
      c = (c << 6) | (next & 0x3F);
      ++i;
    }
    if (bad) {
      any_bad = true;
      out.push_back(0xFFFD);
    } else if (c >= 0x10000) {
      // Splits the code point into a pair: U+1F600 leaves 0xF600, whose upper bits give D83D and
      // lower ten bits DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  if (invalid != nullptr) {
    *invalid = any_bad;
  }
  return out;
}

std::optional<std::u16string> DecodeUtf8(std::string_view text) {
  bool invalid = false;
  std::u16string out = DecodeUtf8Replacing(text, &invalid);
  if (invalid) {
    return std::nullopt;
  }
  return out;
}

std::u16string FromUtf8(std::string_view text) { return DecodeUtf8Replacing(text); }

size_t WideLength(const WCHAR* text) {
  if (text == nullptr) {
    return 0;
  }
  size_t n = 0;
  while (text[n] != 0) {
    ++n;
  }
  return n;
}

}  // namespace plat
