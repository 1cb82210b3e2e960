// Checks of texts the driver sends to the printer: the input rules of a
// limit row (length range and allowed kinds of characters) and the
// character check of names that go into job-control attributes.
#pragma once

#include <platform/win32.h>

#include <cstddef>

// A row of input limits; lists end with id 0.
struct InputLimitRow {
  WORD id;
  WORD reserved1;
  DWORD flags;
  BYTE reserved2[8];
  WORD minLength;
  WORD maxLength;
  BYTE reserved3[4];
};
static_assert(sizeof(InputLimitRow) == 24 && offsetof(InputLimitRow, flags) == 4 &&
              offsetof(InputLimitRow, minLength) == 16 && offsetof(InputLimitRow, maxLength) == 18);

// Character classes (low 16 bits of the flags).
inline constexpr DWORD kCharDigit = 0x1;
inline constexpr DWORD kCharAscii = 0x2;
inline constexpr DWORD kCharKatakana = 0x4;
inline constexpr DWORD kCharDoubleByte = 0x8;
inline constexpr DWORD kCharHigh10 = 0x10;
inline constexpr DWORD kCharHigh20 = 0x20;
inline constexpr DWORD kCharNoHigh = 0x40;
inline constexpr DWORD kCharInvalid = 0x8000;
inline constexpr DWORD kCharAllBlank = 0x10000;
// Rule flags.
inline constexpr DWORD kRuleLengthOnly = 0x10000;
inline constexpr DWORD kRuleCut = 0x20000;
inline constexpr DWORD kRuleNoBlankOnly = 0x40000;
inline constexpr DWORD kRuleNotEmpty = 0x80000;
inline constexpr DWORD kRuleDecimal = 0x100001;

enum InputStatus : int {
  INPUT_OK = 0,
  INPUT_BAD_CHAR = 1,
  INPUT_TOO_SHORT = 2,
  INPUT_TOO_LONG = 3,
  INPUT_EMPTY = 4,
};

// The union of the classes of the text's characters in the low 16 bits;
// kCharAllBlank when every character is a blank; 0 for an empty text.
DWORD ClassifyInputChars(LPCSTR text, DWORD flags);
void TruncateIncompleteDbcs(size_t position, BOOL double_byte, LPSTR text);
// Lengths in bytes; 0 or less: no limit.
BOOL CheckInputRules(LPSTR text, DWORD flags, int minimum, int maximum, int* status);
// Converts to the ANSI code page (932 when katakana or double-byte
// characters are allowed), checks, and copies the (possibly cut) text into
// `out` of `out_size` bytes, which must hold maximum + 1 bytes.
BOOL ValidateInputText(LPCWSTR text, DWORD flags, int minimum, int maximum, int* status, LPSTR out,
                       DWORD out_size);

// JCL character classes (another set than the input classes).
inline constexpr DWORD kJclAscii = 0x1;
inline constexpr DWORD kJclAsciiHigh = 0x2;
inline constexpr DWORD kJclAnyFrom20 = 0x4;
inline constexpr DWORD kJclKatakana = 0x8;
inline constexpr DWORD kJclDoubleByte = 0x10;
inline constexpr DWORD kJclCheckOff = 0xFFFF;
inline constexpr DWORD kJclDefaultFlags = 25;

// 1 accepted, 0 rejected (blanks only), -1 a character of a class not
// allowed, -2 a null argument. too_long is set when the text passed the
// maximum (it is still accepted).
int CheckJclCharacters(LPCSTR text, int maximum, DWORD flags, BOOL blanks_allowed, int* too_long);
// 1 allowed, -1 not; *blank set for a blank.
int CheckDbcsCharClass(WORD character, DWORD flags, BOOL* blank);
int CheckSbcsCharClass(BYTE character, DWORD flags, BOOL* blank);
// FALSE when a text headed for the job's JCL or PJL holds a byte that could
// end its value or start a command of its own: a control character (0x00 to
// 0x1F, 0x7F) or a double quote. Double-byte characters never contain them.
BOOL IsJclSafeText(LPCSTR text);
// Cuts the text to at most `maximum` bytes without splitting a double-byte
// character of the ANSI code page.
void TruncateDbcs(int maximum, LPSTR text);
