// The device-font family tables of font substitution, until substitution is
// built: there is no table to choose.
#pragma once

// Selects the device-font family table (1..3) a job uses.
void fnt_SelectFontClassTable(int table);
