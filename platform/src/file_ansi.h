// ANSI-code-page text for the A forms of the file and INI functions.
#pragma once

#include <string>
#include <string_view>

namespace plat {

std::u16string AnsiToWide(std::string_view text);
// Characters the code page lacks become '?'.
std::string WideToAnsi(std::u16string_view text);

}  // namespace plat
