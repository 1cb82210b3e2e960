/*
 * Turns a PDF font's base name into a printer face by cutting it down in steps until a family and
 * a style are left. The subset tag goes first, then the name is split at its first comma or
 * hyphen, and both halves are lowercased and lose their PostScript endings. The family must equal
 * a table entry, and style words are cut out as they are recognised, so leftover text other than
 * "roman" or "regular" gives an empty answer.
 */
#include "vm_resident.h"

#include <array>
#include <cctype>

namespace {

// Drops spaces as well as case, so "Times New Roman" and "TimesNewRoman" compare equal. The cast
// to unsigned char is needed because tolower is undefined for negative char values.
std::string Lower(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool CutSuffix(std::string& s, std::string_view suffix) {
  if (s.size() < suffix.size() || s.compare(s.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  s.erase(s.size() - suffix.size());
  return true;
}

// Cuts only the first occurrence, so a repeated word stays behind and makes the style unknown.
bool CutWord(std::string& s, std::string_view word) {
  const size_t at = s.find(word);
  if (at == std::string::npos) return false;
  s.erase(at, word.size());
  return true;
}

struct Family {
  const char* name;       // lower case, suffixes cut
  const char16_t* face;   // the printer's family
  const char16_t* slant;  // the printer's word for a sloped style
};

constexpr std::array<Family, 7> kFamilies = {{
    {"helvetica", u"Helvetica", u"Oblique"},
    {"arial", u"Helvetica", u"Oblique"},
    {"times", u"Times", u"Italic"},
    {"timesroman", u"Times", u"Italic"},
    {"timesnewroman", u"Times", u"Italic"},
    {"courier", u"Courier", u"Italic"},
    {"couriernew", u"Courier", u"Italic"},
}};

}  // namespace

std::u16string vm_ResidentFace(std::string_view baseFont) {
  // A subset's tag: six capitals and a plus.
  if (baseFont.size() > 7 && baseFont[6] == '+') {
    bool tag = true;
    for (size_t i = 0; i < 6; ++i) tag = tag && baseFont[i] >= 'A' && baseFont[i] <= 'Z';
    if (tag) baseFont.remove_prefix(7);
  }
  const size_t cut = baseFont.find_first_of(",-");
  std::string family = Lower(baseFont.substr(0, cut));
  std::string style = cut == std::string_view::npos ? "" : Lower(baseFont.substr(cut + 1));
  // PostScript names end in "MT" or "PSMT" ("ArialMT", "TimesNewRomanPS-BoldMT").
  CutSuffix(family, "mt");
  // Must follow the "mt" cut: "timesnewromanpsmt" loses "mt", then "ps", and becomes
  // "timesnewroman".
  CutSuffix(family, "ps");
  CutSuffix(style, "mt");
  for (char& c : style)
    if (c == ',' || c == '-') c = ' ';
  // A second pass removes the blanks just put in: "bold-italic" becomes "bold italic", then
  // "bolditalic".
  style = Lower(style);
  const Family* found = nullptr;
  for (const Family& f : kFamilies)
    if (family == f.name) found = &f;
  if (found == nullptr) return {};
  const bool bold = CutWord(style, "bold");
  const bool sloped = CutWord(style, "italic") || CutWord(style, "oblique");
  if (!style.empty() && style != "roman" && style != "regular") return {};
  std::u16string face = found->face;
  if (bold) face += u" Bold";
  if (sloped) face += std::u16string(u" ") + found->slant;
  return face;
}
