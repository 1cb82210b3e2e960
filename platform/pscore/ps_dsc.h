// A PostScript document as cairo writes it, taken apart so that its
// procedures and resources can stand in the core's own document and each
// page's drawing inside a page of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pscore {

struct DocumentCode {
  std::string prolog;              // procedure definitions
  std::string setup;               // resources (fonts), with their %%BeginResource framing
  std::vector<std::string> pages;  // each page's drawing, without its page setup and showpage
};

// Splits the document: it must begin with "%!PS-Adobe", hold one prolog,
// one setup and at least one page, and end its last page before %%Trailer.
// Structure comments other than resource framing are left out of the
// parts. Nothing in the text is trusted: every search stays inside it.
std::optional<DocumentCode> SplitDocument(std::string_view document, std::string* error);

}  // namespace pscore
