// UTF-16 <-> UTF-8 for the platform's own use (host paths, stored text).
#pragma once

#include <platform/win/types.h>

#include <string>
#include <string_view>

namespace plat {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// Length of a NUL-terminated UTF-16 string; 0 for null.
size_t WideLength(const WCHAR* text);

}  // namespace plat
