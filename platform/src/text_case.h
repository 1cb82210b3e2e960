// Case mapping of ASCII, Latin-1, Latin Extended-A and full-width Latin
// letters, shared by the string functions and compares of the layer.
#pragma once

#include <platform/win/types.h>

#include <string_view>

namespace plat {

WCHAR UpperChar(WCHAR c);
WCHAR LowerChar(WCHAR c);

// Compare after mapping both to lower case: <0, 0 or >0.
int CompareIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace plat
