// Character sets and their ANSI code pages (TranslateCharsetInfo).
#include <platform/win32.h>
#include <platform/win/gdi_charset.h>

#include <cstdint>
#include <iterator>

namespace {

// Finds a character set, its ANSI code page and its font-signature bit from any one of the three,
// by searching one constant table in order. The flag picks the column compared, and the first
// matching row fills the whole answer.
struct CharsetRow {
  UINT charset;
  UINT codePage;
  DWORD codePageBit;  // FONTSIGNATURE.fsCsb[0]
};

constexpr CharsetRow kCharsets[] = {
    {ANSI_CHARSET, 1252, 0x1},         {EASTEUROPE_CHARSET, 1250, 0x2},
    {RUSSIAN_CHARSET, 1251, 0x4},      {GREEK_CHARSET, 1253, 0x8},
    {TURKISH_CHARSET, 1254, 0x10},     {HEBREW_CHARSET, 1255, 0x20},
    {ARABIC_CHARSET, 1256, 0x40},      {BALTIC_CHARSET, 1257, 0x80},
    {VIETNAMESE_CHARSET, 1258, 0x100}, {THAI_CHARSET, 874, 0x10000},
    {SHIFTJIS_CHARSET, 932, 0x20000},  {GB2312_CHARSET, 936, 0x40000},
    {HANGUL_CHARSET, 949, 0x80000},    {CHINESEBIG5_CHARSET, 950, 0x100000},
    {SYMBOL_CHARSET, 42, 0x80000000u},
};

}  // namespace

BOOL WINAPI TranslateCharsetInfo(DWORD* source, LPCHARSETINFO info, DWORD flags) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // For a charset or code page the pointer itself carries the number and is not dereferenced: 1252
  // with TCI_SRCCODEPAGE yields ANSI_CHARSET and bit 0x1.
  const auto value = reinterpret_cast<std::uintptr_t>(source);
  for (const CharsetRow& row : kCharsets) {
    bool match = false;
    switch (flags) {
      case TCI_SRCCHARSET:
        match = value == row.charset;
        break;
      case TCI_SRCCODEPAGE:
        match = value == row.codePage;
        break;
      case TCI_SRCFONTSIG:
        // With several bits set the earliest row wins: 0x6 gives EASTEUROPE_CHARSET, not
        // RUSSIAN_CHARSET.
        match = source != nullptr && (source[0] & row.codePageBit) != 0;
        break;
      default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (match) {
      *info = CHARSETINFO{};
      info->ciCharset = row.charset;
      info->ciACP = row.codePage;
      info->fs.fsCsb[0] = row.codePageBit;
      return TRUE;
    }
  }
  return FALSE;
}
