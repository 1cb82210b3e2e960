// The built-in stamp table and the fonts built from its rows.
#include "stores/stp.h"

#include "util/pxlres_ids.h"
#include "util/utl.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr BYTE kQuality = 2;

// Height, escapement, orientation and face are string ids, while weight is the number itself.
// Width 0 leaves the choice of width to GDI.
constexpr StampFontRow Font(UINT height, UINT escapement, UINT orientation, LONG weight,
                            UINT face) {
  // Filled by position, so the order must follow the fields of StampFontRow.
  return {height, 0, escapement, orientation, weight, 0, 0, 0, IDS_STAMP_CHARSET,
          0,      0, kQuality,   0,           face};
}

// {name, text, colour, 300, 1287, frame, size, 1288, font}; the first row is
// the default record's.
constexpr StampRow kRows[] = {
    {1791, 1792, 0x33FF, 1, 1, 0, 514, 0, Font(5149, 5158, 5159, 700, 1793)},
    {1794, 1795, 0x33FF, 1, 1, 2, 514, 0, Font(5150, 5160, 5161, 0, 1796)},
    {1797, 1798, 0x33FF, 1, 0, 1, 769, 0, Font(5151, 5162, 5163, 700, 1799)},
    {1800, 1801, 0x33FF, 1, 0, 1, 769, 0, Font(5152, 5164, 5165, 700, 1802)},
    {1803, 1804, 0x33FF, 1, 0, 1, 769, 0, Font(5153, 5166, 5167, 700, 1805)},
    {1806, 1807, 0x33FF, 1, 1, 0, 514, 0, Font(5154, 5168, 5169, 0, 1808)},
    {1809, 1810, 0x33FF, 1, 1, 0, 514, 0, Font(5155, 5170, 5171, 0, 1811)},
};
// Readers skip row 0 and size arrays by STP_BUILTIN_STAMPS; a row added without raising the
// constant would overrun the name array of stp_ListDefaultStampNames.
static_assert(std::size(kRows) == STP_BUILTIN_STAMPS + 1);

// Separate from the font of the default row in kRows: weight 400 instead of 700, and string ids of
// its own.
constexpr StampFontRow kDefaultFont = Font(5156, 5172, 5173, 400, 1812);

// The decimal number of string id; 0 when the string is missing.
LONG ParseString(HMODULE resources, UINT id) {
  WCHAR text[32] = {};
  // The null test is needed because LoadStringW with a null module would search the program's own
  // executable.
  if (resources == nullptr ||
      LoadStringW(resources, id, text, static_cast<int>(std::size(text))) <= 0) {
    return 0;
  }
  return utl_ParseInt(text);
}

}  // namespace

// The count includes the default row, so it is 7 for six built-in stamps.
const StampRow* stp_BuiltinRows(int* count) {
  if (count != nullptr) *count = static_cast<int>(std::size(kRows));
  return kRows;
}

const StampFontRow& stp_DefaultFontRow() { return kDefaultFont; }

BOOL stp_FillStampLogFont(LOGFONTW* font, const StampFontRow* row) {
  if (font == nullptr || row == nullptr) return FALSE;
  *font = LOGFONTW{};
  const HMODULE resources = utl_GetResourceModule();
  font->lfHeight = ParseString(resources, row->heightId);
  font->lfWidth = row->width;
  font->lfEscapement = ParseString(resources, row->escapementId);
  font->lfOrientation = ParseString(resources, row->orientationId);
  font->lfWeight = row->weight;
  font->lfItalic = row->italic;
  font->lfUnderline = row->underline;
  font->lfStrikeOut = row->strikeOut;
  // Only the low byte is kept; a missing string gives 0, which is ANSI_CHARSET.
  font->lfCharSet = static_cast<BYTE>(ParseString(resources, row->charsetId));
  font->lfOutPrecision = row->outPrecision;
  font->lfClipPrecision = row->clipPrecision;
  font->lfQuality = row->quality;
  font->lfPitchAndFamily = row->pitchAndFamily;
  // LoadStringW terminates within the 32 characters of the face name.
  int length = 0;
  if (resources != nullptr) {
    length = LoadStringW(resources, row->faceId, font->lfFaceName, LF_FACESIZE);
  }
  // A face that cannot be loaded does not make the call fail. The replacement takes 10 characters
  // with its NUL, well within the 32 of the field.
  if (length <= 0 || font->lfFaceName[0] == 0) {
    static constexpr WCHAR kUndefined[] = u"Undefined";
    std::copy(std::begin(kUndefined), std::end(kUndefined), font->lfFaceName);
  }
  return TRUE;
}

BOOL stp_GetDefaultStampLogFont(LOGFONTW* font) {
  return stp_FillStampLogFont(font, &kDefaultFont);
}
