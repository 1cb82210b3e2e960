// Conversions between UTF-16 and the ANSI code page for the layer's own
// use (the A forms of its functions). They set no last error.
#pragma once

#include <platform/win/types.h>

#include <string>
#include <string_view>

namespace plat {

// Bytes without a character become the page's replacement character.
std::u16string AnsiToWide(std::string_view text);
// Characters the page lacks become the page's default character.
std::string WideToAnsi(std::u16string_view text);

}  // namespace plat
