// UTF-16 <-> UTF-8 for the platform's own use (host paths, stored text),
// and the one UTF-8 decoder of the project: the code page functions and the
// build tools decode through it too.
#pragma once

#include <platform/win/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);

// True when the text holds no unpaired surrogate, i.e. ToUtf8 keeps it.
bool IsWellFormedUtf16(std::u16string_view text);

// Strict UTF-8: nullopt for any overlong form, encoded surrogate, code
// point above U+10FFFF, stray continuation byte or cut sequence.
std::optional<std::u16string> DecodeUtf8(std::string_view text);

// The same decoder for converters whose contract asks for a replacement:
// each maximal bad subsequence becomes one U+FFFD, and *invalid (when
// given) tells whether there was any.
std::u16string DecodeUtf8Replacing(std::string_view text, bool* invalid = nullptr);

// Text the layer made itself (numbers, dates, names it wrote): decoded
// with replacement, which never happens for such text.
std::u16string FromUtf8(std::string_view text);

// Length of a NUL-terminated UTF-16 string; 0 for null.
size_t WideLength(const WCHAR* text);

}  // namespace plat
