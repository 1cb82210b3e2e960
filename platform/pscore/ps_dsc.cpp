/*
 * Splits a PostScript document into prolog, setup and page drawings in one pass over its lines,
 * driven by the structure comments. The lines are views into the caller's text, and kept ones are
 * copied into the result, so it does not depend on that text afterwards. A page's lines collect in
 * a buffer that is checked and emptied when the next page or the trailer arrives. Any failure
 * returns no document and sets the error text.
 */
#include "ps_dsc.h"

#include <vector>

namespace pscore {
namespace {

// CR, LF and CR LF each end one line, so "a\r\nb" gives "a" and "b". A final line end adds no
// empty line after it.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    pos = end;
  }
  return lines;
}

bool StartsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

bool KeptComment(std::string_view line) {
  return StartsWith(line, "%%BeginResource") || StartsWith(line, "%%EndResource");
}

// Ends a page's drawing: it must end with its showpage, which the core
// gives itself.
bool EndPage(std::vector<std::string_view>* body, DocumentCode* code, std::string* error) {
  while (!body->empty() && body->back().empty()) body->pop_back();
  // Blank lines are already gone from the end, so showpage must be the last line kept, alone and
  // exactly spelled.
  if (body->empty() || body->back() != "showpage") {
    *error = "the page's PostScript does not end its page with showpage";
    return false;
  }
  body->pop_back();
  std::string& page = code->pages.emplace_back();
  for (std::string_view line : *body) (page += line) += '\n';
  // The same buffer collects the next page, which must start empty for its %%BeginPageSetup to be
  // recognised.
  body->clear();
  return true;
}

}  // namespace

std::optional<DocumentCode> SplitDocument(std::string_view document, std::string* error) {
  const std::vector<std::string_view> lines = Lines(document);
  if (lines.empty() || !StartsWith(lines[0], "%!PS-Adobe")) {
    *error = "the page's PostScript does not begin with %!PS-Adobe";
    return std::nullopt;
  }
  // kBetween covers the gaps after the prolog and after the setup. Lines in the header, the gaps,
  // a page setup or the trailer match no collecting branch and are dropped.
  enum class Part { kHeader, kProlog, kSetup, kBetween, kPageSetup, kBody, kTrailer };
  Part part = Part::kHeader;
  bool prolog = false, setup = false;
  DocumentCode code;
  std::vector<std::string_view> body;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line == "%%BeginProlog" && part == Part::kHeader) {
      part = Part::kProlog;
      prolog = true;
    } else if (line == "%%EndProlog" && part == Part::kProlog) {
      part = Part::kBetween;
    } else if (line == "%%BeginSetup" && part == Part::kBetween && code.pages.empty()) {
      part = Part::kSetup;
      setup = true;
    } else if (line == "%%EndSetup" && part == Part::kSetup) {
      part = Part::kBetween;
    } else if (StartsWith(line, "%%Page:")) {
      if (part == Part::kBody) {
        // A new %%Page: also closes the page before it.
        if (!EndPage(&body, &code, error)) return std::nullopt;
      } else if (part != Part::kBetween || !setup) {
        *error = "the page's PostScript does not hold its pages after its prolog and setup";
        return std::nullopt;
      }
      part = Part::kBody;
    } else if (line == "%%BeginPageSetup" && part == Part::kBody && body.empty()) {
      part = Part::kPageSetup;
    } else if (line == "%%EndPageSetup" && part == Part::kPageSetup) {
      part = Part::kBody;
    } else if (line == "%%Trailer" && part == Part::kBody) {
      if (!EndPage(&body, &code, error)) return std::nullopt;
      part = Part::kTrailer;
    } else if (part == Part::kProlog) {
      if (!StartsWith(line, "%%") || KeptComment(line)) (code.prolog += line) += '\n';
    } else if (part == Part::kSetup) {
      if (!StartsWith(line, "%%") || KeptComment(line)) (code.setup += line) += '\n';
    } else if (part == Part::kBody) {
      if (!StartsWith(line, "%%") || KeptComment(line)) body.push_back(line);
    }
  }
  // A document cut off inside its last page is still in kBody here, so it is refused even if
  // earlier pages were complete.
  if (!prolog || !setup || code.pages.empty() || part != Part::kTrailer) {
    *error = "the page's PostScript lacks its prolog, setup, page or trailer";
    return std::nullopt;
  }
  return code;
}

}  // namespace pscore
