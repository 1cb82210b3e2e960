// Font substitution's family tables until substitution is built.
#include "render/fnt_standin.h"

// No substitution: no family table to choose.
void fnt_SelectFontClassTable(int) {}
