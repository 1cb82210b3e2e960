// What the command says of the fonts of the pages it prints, on either
// road: an embedded font that cannot be loaded (its text is printed in
// another font), and a font the PDF does not hold whose characters no
// installed font has (CJK text without a CJK font installed: empty boxes).
#pragma once

#include "pp_pdf.h"

#include <functional>
#include <string>
#include <vector>

// One line for each such font, naming it and the pages (1-based, as
// printed) that show visible text in it; a page that only lists the font
// is not named. `input` names the PDF. `reading` (when given) is told each
// page's number before its fonts are read.
std::vector<std::string> pp_FontWarnings(PdfDocument& pdf, const std::vector<int>& pages,
                                         const std::string& input,
                                         const std::function<void(int page)>& reading = {});
