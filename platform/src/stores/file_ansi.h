// ANSI-code-page text for the A forms of the file and INI functions: the
// conversions of the code-page area, which follow the ANSI page in force.
#pragma once

#include "system/codepage_text.h"
