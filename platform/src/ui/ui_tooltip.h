// Tooltips as the control side shows them.
#pragma once

#include "ui_window.h"

#include <string>

namespace plat::ui {

// Shows the tip of the first active tooltip with a tool for `control` and
// answers its text; empty when no tooltip has one.
std::u16string ShowTooltipFor(HWND control);

}  // namespace plat::ui
