/*
 * Prints the cover sheet of a fax as one page of its own. The page size is chosen first, then the
 * page is begun, an optional template record or the driver's cover file is written, the texts
 * follow and the page is ended. Each text goes through three stages: fixed row tables say where it
 * stands, job_BuildCoverTextItems turns rows and settings into placed items, and
 * job_BuildCoverRecords turns the items into bytes with a width per character. These bytes are
 * embedded in the page as PassThrough data. Positions are in 0.1 mm and sizes in tenths of a point
 * until the records are built.
 */
#include "job/job_cover.h"

#include "description/ddd.h"
#include "ddmid.h"
#include "description/dm.h"
#include "front/pdev.h"
#include "job/job_read.h"
#include "job/job_settings.h"
#include "job/job_sheet.h"
#include "render/fnt_metrics.h"
#include "util/trc.h"
#include "util/utl.h"
#include "xl/xl_encode.h"
#include "xl/xl_ops.h"

#include <bit>
#include <cstring>
#include <string>

namespace {

constexpr WORD kFaxPaper = 9;
constexpr WORD kPaperKind = 10;
constexpr WORD kFontKind = 11;
// Both items are read from the model's description: 27 is a list of font ids, indexed by font
// number, and 28 is the cover file's name.
constexpr WORD kCoverFontsItem = 27;
constexpr WORD kCoverFilesItem = 28;
constexpr BYTE kPassThrough = 0xBF;
// The cover file goes into PassThrough blocks of at most kFileBlock bytes,
// read kFileRead bytes at a time.
constexpr DWORD kFileBlock = 16384;
// kFileBlock is a multiple of this, so 32 full reads fill a block exactly.
constexpr DWORD kFileRead = 512;

enum Table { kHeader, kRecipient, kSender, kMessage };

// One line or block of text on the cover. Kind 1 is a label loaded by its string id; the meaning
// of the other kinds depends on the table, so kind 8 is a number in both the recipient and the
// sender rows. x, y and spacing are in 0.1 mm, size in tenths of a point.
struct Row {
  SHORT kind;
  WORD string;
  SHORT font;
  SHORT align;  // 1 right-aligned
  SHORT base;   // 2 lifts the line by 0.86 of the size
  SHORT size;
  WORD x, y;
  WORD width;  // bytes per line, 0 no limit
  WORD lines;
  WORD spacing;
};
// Ends each table, so no real row may use this kind. The loop in job_BuildCoverTextItems has no
// other bound, and a table without this row would be read past its end.
constexpr SHORT kEnd = 11;

// Variant 0 and variant 1 of each table.
constexpr Row kHeaderRows[2][3] = {
    {{1, 1774, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {0, 0, 1, 1, 0, 100, 1397, 518, 0, 1, 0}, {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{1, 1775, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {0, 0, 1, 1, 0, 100, 1715, 518, 0, 1, 0}, {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};
constexpr Row kRecipientRows[2][8] = {
    {{1, 1776, 1, 0, 0, 110, 350, 680, 0, 1, 0},
     {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
     {3, 0, 1, 0, 0, 120, 1708, 676, 0, 1, 0},
     {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
     {5, 0, 1, 1, 0, 90, 1750, 762, 0, 1, 0},
     {7, 1778, 1, 0, 0, 90, 350, 870, 0, 1, 0},
     {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},
     {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{1, 1777, 1, 0, 0, 110, 350, 680, 0, 1, 0},
     {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
     {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
     {7, 1779, 1, 0, 0, 90, 350, 870, 0, 1, 0},
     {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},
     {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};
constexpr Row kSenderRows[2][8] = {
    {{1, 1780, 1, 0, 0, 110, 350, 1021, 0, 1, 0},
     {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
     {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},
     {1, 1782, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
     {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},
     {1, 1784, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
     {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0},
     {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{1, 1781, 1, 0, 0, 110, 350, 1021, 0, 1, 0},
     {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
     {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},
     {1, 1783, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
     {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},
     {1, 1785, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
     {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0},
     {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};
constexpr Row kMessageRows[2][5] = {
    {{1, 1786, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
     {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
     {1, 1788, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
     {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49},
     {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{1, 1787, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
     {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
     {1, 1789, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
     {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49},
     {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// A nonzero variant of whatever value picks the second table, which keeps the index within 0 and
// 1.
const Row* Rows(Table t, LONG variant) {
  const int v = variant != 0 ? 1 : 0;
  switch (t) {
    case kHeader: return kHeaderRows[v];
    case kRecipient: return kRecipientRows[v];
    case kSender: return kSenderRows[v];
    case kMessage: return kMessageRows[v];
  }
  return nullptr;
}

// A text of a fixed field, read up to its end or the field's end.
std::u16string Field(const WCHAR* field, size_t units) {
  // The fields may be filled to the last unit without a NUL, as ReadCoverSettings does, so the
  // length has to bound the scan.
  size_t n = 0;
  while (n < units && field[n]) ++n;
  return std::u16string(field, n);
}

bool ToAnsi(const std::u16string& text, std::string* out) {
  out->clear();
  // WideCharToMultiByte fails on a length of 0, so an empty text is answered here as a success.
  if (text.empty()) return true;
  // The first call asks for the size and the second converts. With an explicit length no NUL is
  // counted or written, so the result holds the text's bytes alone.
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out->data(), n,
                             nullptr, nullptr) == n;
}

bool FromAnsi(const std::string& text, std::u16string* out) {
  out->clear();
  // As in ToAnsi, a length of 0 would count as a failure of the conversion.
  if (text.empty()) return true;
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                             reinterpret_cast<LPWSTR>(out->data()), n) == n;
}

std::u16string Label(HMODULE strings, WORD id) {
  WCHAR text[51] = {};
  // The buffer leaves room for 50 characters and the NUL; a longer string is cut. A string that is
  // not found becomes an empty text, and its row is then left out.
  const int n = strings ? LoadStringW(strings, id, text, 51) : 0;
  return n > 0 ? std::u16string(text, static_cast<size_t>(n)) : std::u16string();
}

std::u16string RowText(HMODULE strings, Table t, const Row& row, const FaxRecipient& r,
                       const CoverSettings& s, const DialPrefixes& p) {
  // Labels are settled before the table is looked at, since kind 1 means the same in each of them.
  // An empty answer from this function makes the caller skip the row.
  if (row.kind == 1) return Label(strings, row.string);
  const DFaxEntry& e = r.entry;
  switch (t) {
    case kHeader:
      return row.kind == 0 ? Field(s.shortHeader, 5) : std::u16string();
    case kRecipient:
      switch (row.kind) {
        // With one destination shared by all recipients the common text stands in for the name,
        // and the title, the second text and the number stay empty.
        case 2: return s.oneForAll ? Field(s.common, 29) : Field(e.name, 41);
        case 3:
          if (s.oneForAll) return {};
          return s.title == 1 ? Label(strings, 1770) : s.title == 2 ? Label(strings, 1771) : u"";
        // The second text lies in the same array as the name, from unit 41 on, and may be 83 units
        // long.
        case 4: return s.oneForAll ? std::u16string() : Field(e.name + 41, 124 - 41);
        case 5:
          if (s.oneForAll) return {};
          return s.organisationTitle == 1   ? Label(strings, 1772)
                 : s.organisationTitle == 2 ? Label(strings, 1773)
                                            : u"";
        // The label is dropped under the same condition as the number in kind 8, so a label never
        // stands without its number's row.
        case 7: return s.oneForAll || e.kind == 1 ? std::u16string() : Label(strings, row.string);
        case 8: {
          if (s.oneForAll || e.kind == 1) return {};
          std::u16string number = Field(e.number, 129);
          // Only a setting of exactly 1 shows a prefix. Kind 2 takes the first prefix and kind 1
          // the second; other kinds leave the number as it is.
          if (s.prefixedNumber == 1) {
            if (e.prefixKind == 2) number = Field(p.first, 6) + number;
            if (e.prefixKind == 1) number = Field(p.second, 6) + number;
          }
          return number;
        }
        default: return {};
      }
    case kSender:
      switch (row.kind) {
        case 2: return Field(s.senderName, 41);
        case 4: return Field(s.senderAddress, 209);
        case 6: return Field(s.senderNumber[0], 31);
        case 8: return Field(s.senderNumber[1], 31);
        default: return {};
      }
    case kMessage:
      return row.kind == 9 ? Field(r.subject, 41) : row.kind == 10 ? Field(r.comment, 671) : u"";
  }
  return {};
}

// 0.1 mm of a tenth-point size times a factor.
double TenthMm(SHORT size) { return size / 10.0 * 25.4 / 72.0 * 10.0; }

int PlaceItem(const std::u16string& text, const Row& row, std::vector<CoverTextItem>* items) {
  std::vector<std::u16string> lines;
  // A row of one line is placed whole, so its width has no effect; splitting starts at two lines.
  if (row.lines < 2) {
    lines.push_back(text);
  } else if (job_SplitCoverText(text.c_str(), row.width, row.lines, &lines) != 0) {
    return -1;
  }
  std::string whole;
  if (!ToAnsi(text, &whole)) return -1;
  SHORT size = row.size;
  // A long number is made smaller so that it fits 107 mm at half a size
  // per byte.
  if (row.kind == 8 && whole.size() >= 52)
    size = static_cast<SHORT>(107.0 / whole.size() * 2 / 0.35277777777777775 * 10);
  for (size_t k = 0; k < lines.size(); ++k) {
    // Items beyond the limit are left out without an error, so the cover still prints.
    if (items->size() >= static_cast<size_t>(COVER_MAX_ITEMS)) break;
    std::string bytes;
    if (!ToAnsi(lines[k], &bytes)) return -1;
    CoverTextItem item{};
    double x = row.x;
    // Right alignment uses an estimate of half the size per byte, not the font's widths. At size
    // 100 (about 35.3 tenths of a millimetre) 10 bytes move x from 1750 to about 1573. A
    // double-byte character counts as two halves.
    if (row.align == 1) x -= TenthMm(row.size) * (bytes.size() * 0.5);
    double y = row.y + static_cast<double>(k) * row.spacing;
    if (row.base == 2) y -= TenthMm(row.size) * 860 / 1000;
    // Clamped before the cast, because a negative value has no defined result as a WORD.
    item.x = static_cast<WORD>(x < 0 ? 0 : x);
    item.y = static_cast<WORD>(y < 0 ? 0 : y);
    item.size = size;
    item.font = row.font;
    // A line of 128 units fills the field without a NUL, which is why job_BuildCoverRecords reads
    // it back with the same bound.
    const size_t n = std::min<size_t>(lines[k].size(), 128);
    std::memcpy(item.text, lines[k].data(), n * sizeof(WCHAR));
    items->push_back(item);
  }
  return 0;
}

// High byte first, the byte order of the numbers in these cover records.
void PutU16(std::vector<BYTE>* out, WORD v) {
  out->push_back(static_cast<BYTE>(v >> 8));
  out->push_back(static_cast<BYTE>(v));
}

void PutReal(std::vector<BYTE>* out, float v) {
  // The 32 bits of the float go out unchanged, high byte first: 1.0 becomes 3F 80 00 00.
  const DWORD bits = std::bit_cast<DWORD>(v);
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<BYTE>(bits >> shift));
}

void PutText(std::vector<BYTE>* out, const char* text) {
  while (*text) out->push_back(static_cast<BYTE>(*text++));
}

// Cover records reach the printer as PassThrough data.
int WritePassThrough(Pdev* pdev, DWORD length, const void* bytes) {
  XlWriter* xw = pdev_Xl(pdev);
  // Operator, length and data must follow each other in this order, and the length must match the
  // bytes written after it.
  if (xl_PutOperator(xw, kPassThrough) != 0 || xl_PutDataLength(xw, length) != 0) return -1;
  return xl_WriteBytes(xw, length, bytes);
}

// The driver's cover file: a file name of the description (no folder of
// its own) in the driver's folder, copied unchanged. An empty or
// unreadable file fails the cover.
int EmitCoverFile(Pdev* pdev) {
  LPWSTR name = nullptr;
  if (ddd_ReadAttributeString(pdev->model, kCoverFilesItem, 0, &name) != DDD_OK || !name) return -1;
  // The name is copied before its buffer is freed; the buffer belongs to this function once the
  // read succeeds.
  std::u16string file(reinterpret_cast<const char16_t*>(name));
  GlobalFree(name);
  // A colon is refused along with the separators, since it could name a drive or a stream of
  // another file.
  if (file.empty() || file.find_first_of(u"\\/:") != std::u16string::npos || file == u"." ||
      file == u"..") {
    trc_Printf(u"cover file name refused: %s", file.c_str());
    return -1;
  }
  WCHAR folder[MAX_PATH] = {};
  if (!dm_GetDriverDirectory(folder, sizeof folder) || !folder[0]) return -1;
  // Folder and name are joined as they are, so the folder has to end with its separator.
  const std::u16string path = std::u16string(folder) + file;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    trc_Printf(u"cover file %s cannot be opened", path.c_str());
    return -1;
  }
  std::vector<BYTE> block;
  block.reserve(kFileBlock);
  DWORD total = 0;
  int result = 0;
  for (;;) {
    BYTE chunk[kFileRead];
    DWORD got = 0;
    if (!ReadFile(h, chunk, kFileRead, &got, nullptr)) {
      result = -1;
      break;
    }
    block.insert(block.end(), chunk, chunk + got);
    total += got;
    // The block is sent when another full read might no longer fit, and at the end of the file. A
    // file of 20000 bytes goes out as 16384 and 3616 bytes; one of exactly 16384 leaves an empty
    // last block, which is not written.
    if (got == 0 || block.size() + kFileRead > kFileBlock) {
      if (!block.empty() && WritePassThrough(pdev, static_cast<DWORD>(block.size()), block.data()) != 0) {
        result = -1;
        break;
      }
      block.clear();
    }
    if (got == 0) break;
  }
  CloseHandle(h);
  if (result == 0 && total == 0) {
    trc_Printf(u"cover file %s is empty", path.c_str());
    result = -1;
  }
  return result;
}

// The metrics are opened over bytes of the record, so the record is kept until the widths have
// been read and is freed by EmitCoverTexts.
struct CoverFont {
  DescriptionRecord* record = nullptr;
  FontMetrics metrics{};
  bool open = false;
};

// The metric block of the device font named by element kind of the cover
// fonts; its first 6 bytes are the record's own.
bool OpenCoverFont(Pdev* pdev, WORD kind, WORD* id, CoverFont* font) {
  *id = static_cast<WORD>(ddd_GetAttributeValue(pdev->model, kCoverFontsItem, sizeof(WORD), kind));
  // An id of 0 means no font, and the count guards against an index past the end of the list.
  if (*id == 0 || ddd_GetAttributeCount(pdev->model, kCoverFontsItem) <= kind) return false;
  if (ddd_GetRecord(1, pdev->model, pdev->companion, kFontKind, *id, 0, &font->record) != DDD_OK ||
      !font->record) {
    return false;
  }
  const auto* r = static_cast<const DeviceFontRecord*>(font->record);
  // The size must exceed 6, or the subtraction below would leave nothing to read or wrap around.
  if (!r->metrics || r->metricSize <= 6) return false;
  if (fnt_OpenFontMetrics(r->metrics + 6, &font->metrics, r->metricSize - 6) != 0 ||
      !font->metrics.cursor.valid) {
    return false;
  }
  font->open = true;
  return true;
}

CoverSettings ReadCoverSettings(Pdev* pdev) {
  const SettingReader read{&pdev->settings, pdev->printerBlock};
  CoverSettings s{};
  auto text = [&](WORD id, WCHAR* to, size_t units) {
    // Copies at most the field's units and stops at the NUL. The structure starts zeroed, so a
    // shorter text is terminated while one of full length is not.
    const WCHAR* t = read.Text(id);
    for (size_t i = 0; t && i < units && t[i]; ++i) to[i] = t[i];
  };
  s.variant = read.Num(1804) != 0 ? 1 : 0;
  text(1805, s.shortHeader, 5);
  // Takes effect from two recipients on; a single recipient is named even when the setting is on.
  s.oneForAll = pdev->recipientCount >= 2 && read.Num(DDMID_ONE_DESTINATION) != 0 ? 1 : 0;
  text(1806, s.common, 29);
  s.title = read.Num(1807);
  s.organisationTitle = read.Num(1808);
  s.prefixedNumber = read.Num(1809);
  text(1820, s.senderName, 41);
  text(1821, s.senderAddress, 209);
  text(1822, s.senderNumber[0], 31);
  text(1823, s.senderNumber[1], 31);
  return s;
}

DialPrefixes ReadDialPrefixes(Pdev* pdev) {
  const SettingReader read{&pdev->settings, pdev->printerBlock};
  DialPrefixes p{};
  const WCHAR* first = read.Text(5141);
  const WCHAR* second = read.Text(5143);
  for (size_t i = 0; first && i < 6 && first[i]; ++i) p.first[i] = first[i];
  for (size_t i = 0; second && i < 6 && second[i]; ++i) p.second[i] = second[i];
  return p;
}

int EmitCoverTexts(Pdev* pdev, const FaxRecipient* recipient) {
  const CoverSettings settings = ReadCoverSettings(pdev);
  const DialPrefixes prefixes = ReadDialPrefixes(pdev);
  std::vector<CoverTextItem> items;
  if (job_BuildCoverTextItems(utl_GetResourceModule(), recipient, &settings, &prefixes, &items) != 0)
    return -1;
  CoverFont fonts[2];
  WORD ids[2] = {};
  FontMetrics* metrics[2] = {};
  for (WORD k = 0; k < 2; ++k) {
    // A font that cannot be opened leaves its entry null, which is an error only when an item asks
    // for it. The rows above all use font 1, so the second may be absent.
    if (OpenCoverFont(pdev, k, &ids[k], &fonts[k])) metrics[k] = &fonts[k].metrics;
  }
  const SettingReader read{&pdev->settings, pdev->printerBlock};
  std::vector<BYTE> records;
  int result = job_BuildCoverRecords(items, metrics, ids, static_cast<LONG>(read.Num(DDMID_PRINT_QUALITY, 600)),
                                     static_cast<LONG>(read.Num(DDMID_Y_RESOLUTION, 600)), &records);
  // Runs before the result is checked, so the records are freed on failure too, including one that
  // was read but whose metrics could not be opened.
  for (CoverFont& f : fonts) {
    if (f.record) ddd_FreeRecord(&f.record, -1);
  }
  if (result != 0) {
    trc_Printf(u"cover texts: a font or a character width is missing");
    return -1;
  }
  return WritePassThrough(pdev, static_cast<DWORD>(records.size()), records.data());
}

}  // namespace

int job_CopyFaxRecipient(const void* list, WORD index, FaxRecipient* out) {
  if (!list || !out) return -1;
  DFaxListHeader header{};
  if (!fax_GetListHeader(list, &header) || !fax_GetListEntry(list, index, &out->entry)) return -1;
  // Subject and comment come from the list's header, so they are the same for each index; only the
  // entry differs.
  std::memcpy(out->subject, header.headerA, sizeof out->subject);
  std::memcpy(out->comment, header.headerB, sizeof out->comment);
  return 0;
}

int job_SplitCoverText(LPCWSTR text, WORD width, WORD maxLines, std::vector<std::u16string>* lines) {
  if (!text || !lines) return -1;
  lines->clear();
  std::string bytes;
  // Lines are measured in ANSI bytes, so the width allows half as many double-byte characters as
  // single-byte ones.
  if (!ToAnsi(std::u16string(text), &bytes)) return -1;
  std::string line;
  auto end = [&]() {
    std::u16string wide;
    if (line.size() > 127) line.resize(127);
    if (!FromAnsi(line, &wide)) return false;
    lines->push_back(wide);
    line.clear();
    return true;
  };
  size_t i = 0;
  while (i < bytes.size() && lines->size() < maxLines) {
    // Only the pair CR LF ends a line, and two pairs in a row keep an empty line between them. A
    // lone CR or LF stays in the text.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      if (!end()) return -1;
      i += 2;
      continue;
    }
    const bool lead = IsDBCSLeadByte(static_cast<BYTE>(bytes[i])) && i + 1 < bytes.size();
    const size_t n = lead ? 2 : 1;
    // Wraps only when the next character no longer fits: at width 4 "abcdef" becomes "abcd" and
    // "ef", and "abcd" followed by CR LF adds no empty line. The index stays put, so the same
    // character is tried again on the new line, and a double-byte character moves over whole.
    if (width != 0 && line.size() + n > width) {
      if (!end()) return -1;
      continue;
    }
    line.append(bytes, i, n);
    i += n;
  }
  // The rest after the last break becomes a line if there is room; text beyond maxLines is dropped
  // without an error.
  if (!line.empty() && lines->size() < maxLines && !end()) return -1;
  return 0;
}

int job_BuildCoverTextItems(HMODULE strings, const FaxRecipient* recipient,
                            const CoverSettings* settings, const DialPrefixes* prefixes,
                            std::vector<CoverTextItem>* items) {
  if (!recipient || !settings || !prefixes || !items) return -1;
  items->clear();
  for (Table t : {kHeader, kRecipient, kSender, kMessage}) {
    for (const Row* row = Rows(t, settings->variant); row->kind != kEnd; ++row) {
      const std::u16string text = RowText(strings, t, *row, *recipient, *settings, *prefixes);
      // An empty text produces no item. The other rows have fixed positions and do not move up to
      // close the gap.
      if (text.empty()) continue;
      if (PlaceItem(text, *row, items) != 0) return -1;
    }
  }
  return 0;
}

int job_BuildCoverRecords(const std::vector<CoverTextItem>& items, FontMetrics* const fonts[2],
                          const WORD ids[2], LONG resolutionX, LONG resolutionY,
                          std::vector<BYTE>* out) {
  if (!out || resolutionX <= 0 || resolutionY <= 0) return -1;
  static constexpr BYTE kHead[] = {'A', 'R', 'A', 'K', 0x02, 'A', 'L', 0x01, 0, 0, 0, 0x0D,
                                   'A', 'M', 0x02, 0x04, 0, 0, 0};
  out->assign(kHead, kHead + sizeof kHead);
  SHORT font = 0, size = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const CoverTextItem& item = items[i];
    if (item.font != 1 && item.font != 2) return -1;
    FontMetrics* metrics = fonts[item.font - 1];
    if (!metrics || ids[item.font - 1] == 0) return -1;
    // font and size hold the values of the previous item, so the font and size records are written
    // only on a change. They must be updated after both tests.
    if (i == 0 || item.font != font) {
      PutText(out, "DA");
      PutU16(out, static_cast<WORD>(ids[item.font - 1] | 0x2));
    }
    if ((i == 0 && item.size != 0) || (i != 0 && item.size != size)) {
      PutText(out, "Db");
      // Size in device units: 120 (12 points) at 600 dpi gives 600 * 120 / 720 = 100. The vertical
      // scale is negative, and the off-diagonal terms and offsets are zero.
      PutReal(out, static_cast<float>(resolutionX * item.size / 720.0));
      PutReal(out, 0);
      PutReal(out, 0);
      PutReal(out, static_cast<float>(-(resolutionY * item.size / 720.0)));
      PutReal(out, 0);
      PutReal(out, 0);
    }
    font = item.font;
    size = item.size;
    std::string bytes;
    // The text is at most 128 units, so a double-byte code page stays at or below 256 bytes; a
    // code page that needs more can fail here.
    if (!ToAnsi(Field(item.text, 128), &bytes) || bytes.size() > 258) return -1;
    std::vector<float> widths;
    for (size_t k = 0; k < bytes.size();) {
      const BYTE b = static_cast<BYTE>(bytes[k]);
      const bool lead = IsDBCSLeadByte(b) && k + 1 < bytes.size();
      // A double-byte character is looked up as lead byte times 256 plus trail byte and gets a
      // single width.
      const WORD code = lead ? static_cast<WORD>(b << 8 | static_cast<BYTE>(bytes[k + 1])) : b;
      const LONG w = fnt_GetCharWidth(metrics, code);
      if (w < 0) return -1;
      // The font's widths are in thousandths of the size: 500 at size 120 and 600 dpi gives 50
      // units, half of the 100 above.
      widths.push_back(static_cast<float>(w * item.size / 1000.0 * resolutionX / 72.0 / 10.0));
      k += lead ? 2 : 1;
    }
    PutText(out, "Dd");
    PutReal(out, static_cast<float>(item.x * resolutionX / 254.0));
    PutReal(out, static_cast<float>(item.y * resolutionY / 254.0));
    out->push_back(0x02);
    // This count is of characters and the one before the text is of bytes; they differ as soon as
    // a double-byte character occurs.
    PutU16(out, static_cast<WORD>(widths.size()));
    for (float w : widths) PutReal(out, w);
    PutU16(out, static_cast<WORD>(bytes.size()));
    out->insert(out->end(), bytes.begin(), bytes.end());
  }
  return 0;
}

int job_BuildTemplateRecord(LPCWSTR path, std::vector<BYTE>* out) {
  if (!path || !out) return -1;
  out->clear();
  std::u16string name(path);
  const size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  // Searched after the folder is gone, so a dot in a folder name is not taken for the extension.
  // "forms\fax.v2.ovl" becomes "fax.v2".
  const size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos) name.erase(dot);
  std::string bytes;
  if (!ToAnsi(name, &bytes)) return -1;
  if (bytes.size() > 256) return -1;
  // No name is a success with no bytes; job_PrintCoverSheet then writes no template and goes on to
  // the texts.
  if (bytes.empty()) return 0;
  PutText(out, "Eg");
  PutU16(out, static_cast<WORD>(bytes.size()));
  out->insert(out->end(), bytes.begin(), bytes.end());
  // The identity matrix as six numbers, so the template is neither scaled nor moved.
  for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) PutReal(out, v);
  out->push_back(0);
  return 0;
}

int job_PrintCoverSheet(Pdev* pdev, const FaxRecipient* recipient) {
  if (!pdev || !recipient) return -1;
  DescriptionRecord* record = nullptr;
  if (ddd_GetRecord(1, pdev->model, pdev->companion, kPaperKind, kFaxPaper, 0, &record) != DDD_OK ||
      !record) {
    return -1;
  }
  const auto* paper = static_cast<const PaperRecord*>(record);
  WORD sizeCode = paper->mediaSize;
  FLOAT width = static_cast<FLOAT>(paper->size.a) / 10;
  FLOAT length = static_cast<FLOAT>(paper->size.b) / 10;
  // The paper's values are copied out before this, because paper points into the record and is
  // invalid afterwards.
  ddd_FreeRecord(&record, -1);
  // A template is drawn by the printer on its fax paper, and a cover sent
  // alone has no other sheet; the driver's cover file goes on the sheet
  // the document prints on.
  if (pdev->coverOnly || pdev->coverKind == 2) {
    // the fax paper
  } else if (pdev->perRecipientJobs) {
    sizeCode = pdev->faxSheetSize;
    width = pdev->faxSheetWidth;
    length = pdev->faxSheetLength;
  } else {
    PaperGeometry sheet{};
    if (job_ComputeSheetLayout(pdev, &pdev->settings, &sheet) != 0 ||
        job_MediaSizeOf(pdev, &sheet, &sizeCode, &width, &length) != 0) {
      return -1;
    }
  }
  XlWriter* xw = pdev_Xl(pdev);
  if (job_BeginPageWithComment(pdev, 1, 0, sizeCode, width, length) != 0 ||
      xl_CommentQvsr(xw, 0, 0) != 0) {
    return -1;
  }
  // From here on a failure is kept in result instead of returned, so that xl_EndPage still closes
  // the page. The texts are left out when the template or cover file has failed.
  int result = 0;
  if (pdev->coverKind == 2) {
    const SettingReader read{&pdev->settings, pdev->printerBlock};
    std::vector<BYTE> bytes;
    const WCHAR* path = read.Text(1830);
    if (job_BuildTemplateRecord(path ? path : u"", &bytes) != 0) result = -1;
    if (result == 0 && !bytes.empty() &&
        WritePassThrough(pdev, static_cast<DWORD>(bytes.size()), bytes.data()) != 0) {
      result = -1;
    }
  } else if (pdev->coverKind == 1) {
    result = EmitCoverFile(pdev);
  }
  if (result == 0) result = EmitCoverTexts(pdev, recipient);
  if (xl_EndPage(xw, 0) != 0) result = -1;
  return result;
}
