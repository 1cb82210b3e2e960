// A one-page PostScript document as cairo writes it, taken apart so that
// its procedures, resources and drawing can stand inside a page of the
// core's own document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pscore {

struct PageCode {
  std::string prolog;  // procedure definitions
  std::string setup;   // resources (fonts), with their %%BeginResource framing
  std::string body;    // the drawing, without its page setup and showpage
};

// Splits the document: it must begin with "%!PS-Adobe", hold one prolog,
// one setup and exactly one page, and end its page before %%Trailer.
// Structure comments other than resource framing are left out of the
// parts. Nothing in the text is trusted: every search stays inside it.
std::optional<PageCode> SplitPageDocument(std::string_view document, std::string* error);

}  // namespace pscore
