// The fax attribute line of one direct-fax destination in the PJL header:
// "@FANU=" with plain items or "@FAEN=" with two items scrambled, each
// item after the first in braces. Every item is cleaned as the other PJL
// texts are, so a destination can never end its line or start a command.
#include "job/fax.h"

#include "job/pjl.h"
#include "util/scr.h"

#include <cstring>
#include <string>

namespace {

constexpr INT kItemsLimit = 128;     // items 0 to 4 with their braces
constexpr INT kNotesLimit = 46;      // items 5 and 6 with their braces
constexpr INT kItem1ListMax = 80;

// UTF-16 text in the ANSI code page; false when it cannot be converted.
bool ToAnsi(const std::u16string& text, std::string* ansi) {
  ansi->clear();
  if (text.empty()) return true;
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  ansi->resize(static_cast<size_t>(needed));
  if (WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi->data(), needed, nullptr, nullptr) !=
      needed) {
    return false;
  }
  ansi->resize(static_cast<size_t>(needed) - 1);
  return true;
}

// A field's text up to its end or the field's end.
template <size_t N>
std::u16string Field(const WCHAR (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::u16string(field, n);
}

std::u16string Number(const char* format, INT a, INT b, INT c = 0) {
  char text[32];
  wsprintfA(text, format, a, b, c);
  return std::u16string(text, text + lstrlenA(text));
}

// One item appended to the line: the first as it is, later ones in
// braces. Braces inside an item would close it and open another the user
// wrote, so they become parentheses (before the conversion: a trail byte of
// a double-byte character may equal a brace). Its length counted; 0 when it
// cannot be converted.
INT AppendItem(std::string* line, std::u16string item, bool first) {
  for (char16_t& c : item) {
    if (c == u'{') c = u'(';
    if (c == u'}') c = u')';
  }
  std::string ansi;
  if (!ToAnsi(item, &ansi)) return 0;
  pjl_CleanBytes(ansi.data(), static_cast<DWORD>(ansi.size()));
  if (first) {
    *line += ansi;
    return static_cast<INT>(ansi.size());
  }
  *line += '{';
  *line += ansi;
  *line += '}';
  return static_cast<INT>(ansi.size()) + 2;
}

// The text scrambled and base64-encoded; an empty text stays empty.
bool Scrambled(const std::u16string& plain, std::u16string* out) {
  out->clear();
  if (plain.empty()) return true;
  LPWSTR result = nullptr;
  if (!scr_ScrambleText(1, plain.c_str(), &result) || result == nullptr) return false;
  *out = result;
  GlobalFree(result);
  return true;
}

}  // namespace

BOOL fax_PadNumberList(LPCWSTR list, LPWSTR out) {
  if (list == nullptr || out == nullptr) return FALSE;
  std::string ansi;
  if (!ToAnsi(list, &ansi)) return FALSE;
  std::string padded;
  size_t start = 0;
  for (;;) {
    const size_t comma = ansi.find(',', start);
    const std::string group = ansi.substr(start, comma == std::string::npos ? std::string::npos
                                                                             : comma - start);
    if (group.empty() || group.size() > 2) return FALSE;
    padded += std::string(4 - group.size(), '0') + group;
    if (padded.size() > kItem1ListMax) return FALSE;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const int units = MultiByteToWideChar(CP_ACP, 0, padded.c_str(), -1, out, kItem1ListMax + 1);
  return units > 0 ? TRUE : FALSE;
}

INT fax_BuildDestinationLine(INT form, const DFaxEntry* entry, const FaxPrefixSettings* prefixes,
                             INT limit, BOOL jobAttr, INT itemMode, char* out) {
  if (entry == nullptr || prefixes == nullptr || (form != 1 && form != 2) || itemMode != 0)
    return -1;
  std::string items;
  INT itemsLength = 0;  // items 0 to 4 as the printer counts them
  INT notesLength = 0;  // items 5 and 6
  if (entry->kind == 1) {
    const INT n = AppendItem(&items, u"'" + Field(entry->number) + u"'", true);
    if (n == 0) return -1;
    itemsLength = n;
  } else {
    const std::u16string prefix = entry->prefixKind == 2   ? Field(prefixes->first)
                                  : entry->prefixKind == 1 ? Field(prefixes->second)
                                                           : std::u16string();
    const WORD lineFlag = entry->prefixKind == 2   ? prefixes->firstLine
                          : entry->prefixKind == 1 ? prefixes->secondLine
                                                   : prefixes->noPrefixLine;
    INT n = AppendItem(&items, prefix + Field(entry->number), true);
    if (n == 0 && !(prefix.empty() && entry->number[0] == 0)) return -1;
    itemsLength += n;
    if (entry->itemKind == 2) {
      WCHAR padded[kItem1ListMax + 1] = {};
      std::u16string list = Field(entry->item1List);
      if (!fax_PadNumberList(list.c_str(), padded)) return -1;
      n = AppendItem(&items,
                     Number("%d%04d%d", 1, entry->item1Number, entry->item1Flag == 1 ? 1 : 0) +
                         padded,
                     false);
      if (n == 0) return -1;
      itemsLength += n;
    } else if (entry->itemKind == 1) {
      const std::u16string digits = Number("%d%04d", 4, entry->item4Number);
      const std::u16string plain = Field(entry->item4Text);
      std::u16string text = plain;
      if (form == 2 && !Scrambled(plain, &text)) return -1;
      n = AppendItem(&items, digits + text, false);
      if (n == 0) return -1;
      itemsLength += form == 2 ? static_cast<INT>(digits.size() + plain.size()) + 2 : n;
    }
    n = AppendItem(&items, Number("%d%d", 2, lineFlag != 0 ? 1 : 0), false);
    itemsLength += n;
    if (entry->item3 > 2) return -1;
    n = AppendItem(&items, Number("%d%d", 3, entry->item3 * 2), false);
    itemsLength += n;
    const std::u16string note5 = Field(entry->item5);
    if (!note5.empty()) {
      n = AppendItem(&items, u"5" + note5, false);
      if (n == 0) return -1;
      notesLength += n;
    }
    const std::u16string note6 = Field(entry->item6);
    if (!note6.empty()) {
      std::u16string text = note6;
      if (form == 2 && !Scrambled(note6, &text)) return -1;
      n = AppendItem(&items, u"6" + text, false);
      if (n == 0) return -1;
      notesLength += form == 2 ? static_cast<INT>(note6.size()) + 3 : n;
    }
  }
  if (itemsLength > kItemsLimit || notesLength > kNotesLimit) return -1;
  if (out == nullptr) return itemsLength;
  std::string line = jobAttr ? "@PJL SET JOBATTR=\"" : "";
  line += form == 2 ? "@FAEN=" : "@FANU=";
  line += items;
  if (jobAttr) line += '"';
  line += "\r\n";
  if (limit <= 0 || line.size() > static_cast<size_t>(limit)) return 0;
  std::memcpy(out, line.c_str(), line.size() + 1);
  return static_cast<INT>(line.size());
}
