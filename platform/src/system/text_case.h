// Case mapping of ASCII, Latin-1, Latin Extended-A, basic Greek, basic
// Cyrillic and full-width Latin letters, and the one rule by which the
// layer compares names without regard to case: registry keys and values,
// printer and form names, file names, INI sections and keys, and the
// runtime's and lstrcmpi's compares all use FoldChar.
#pragma once

#include <platform/win/types.h>

#include <string>
#include <string_view>

namespace plat {

WCHAR UpperChar(WCHAR c);
WCHAR LowerChar(WCHAR c);

// The character every spelling of c folds to (an upper-case letter, or c
// when it has no case): two characters are equal ignoring case exactly when
// they fold to the same. Dotless i, dotted capital I and long s fold with
// i, I and s, as their upper cases do.
WCHAR FoldChar(WCHAR c);

// Names equal ignoring case, by FoldChar.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b);

// Every character folded: a key under which names equal ignoring case meet.
std::u16string FoldedName(std::u16string_view name);

// Order of names ignoring case, by their folded (upper-case) characters, as
// the registry lists keys.
bool FoldedLess(std::u16string_view a, std::u16string_view b);

// Compare of the folded characters mapped to lower case, as the runtime
// and lstrcmpi order text ('_' before 'a'): <0, 0 or >0. Zero exactly when
// SameNameIgnoringCase holds.
int CompareIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace plat
