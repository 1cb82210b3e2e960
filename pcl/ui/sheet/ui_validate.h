// Typed text checked in the system's ANSI code page, byte by byte, against
// the character classes of the resource container; numbers parsed and
// shown as scaled integers with a fixed count of decimals; small text
// routines that never split a double-byte character.
#pragma once

#include <platform/win32.h>

// Flags of an edit record that these routines read.
inline constexpr WORD UI_EDIT_NUMBER = 0x0001;
inline constexpr WORD UI_EDIT_TEXT = 0x0002;
inline constexpr WORD UI_EDIT_SIGNED = 0x0010;
inline constexpr WORD UI_EDIT_NO_SIGN = 0x0020;
inline constexpr WORD UI_EDIT_FIXED_DECIMALS = 0x0040;
inline constexpr WORD UI_EDIT_HIDE_ZERO_FRACTION = 0x0100;  // texts: blanks only are invalid
inline constexpr WORD UI_EDIT_CUT_DECIMALS = 0x0200;        // texts: empty is valid
inline constexpr WORD UI_EDIT_MEASURED = 0x0400;
inline constexpr WORD UI_EDIT_HALF_STEPS = 0x1000;
inline constexpr WORD UI_EDIT_SCRAMBLED = 0x2000;

// Strings of the resource container the checks read.
inline constexpr UINT IDS_NUMBER_SINGLE_RANGES = 9219;
inline constexpr UINT IDS_NUMBER_DOUBLE_RANGES = 9233;
inline constexpr UINT IDS_DOUBLE_BYTE_BLANK = 9236;
inline constexpr UINT IDS_MINUS_SIGN = 9239;
inline constexpr UINT IDS_PLUS_SIGN = 9240;
inline constexpr UINT IDS_DECIMAL_POINT = 9241;

// A 0-ended list of string ids whose texts are hexadecimal byte lists, as
// the edit records name them.
using UiStringIdList = const UINT*;

// The byte array of a list of string ids: every text's values joined and
// followed by four zero bytes (GlobalAlloc; the caller frees). Null for an
// absent list or on failure.
BYTE* ui_LoadCharRanges(UiStringIdList ids);
// The count of hexadecimal values of text (values separated by one
// character, each optionally followed by blanks or tabs); with bytes, each
// value's low byte is written there too (at most capacity of them).
INT ui_ParseHexBytes(LPCWSTR text, BYTE* bytes, INT capacity);

// 1 when text passes the classes (each list as ui_LoadCharRanges gives it,
// null for none) and the edit flags, 0 when not.
INT ui_ValidateTextChars(LPCWSTR text, const BYTE* allowedSingle, const BYTE* allowedDouble,
                         const BYTE* forbiddenSingle, const BYTE* forbiddenDouble, WORD flags,
                         WORD decimals);
// Strips an accepted sign and the decimal point of the first *length bytes
// of text into out (capacity bytes with its NUL); *length becomes the
// remainder's. 1 when something remains and nothing refused it.
INT ui_PrepareNumberText(WORD flags, WORD decimals, LPCSTR text, INT* length, LPSTR out,
                         INT capacity);

// "-"/"+" then 1 to 10 digits within 32 bits (values above 2147483647
// keep their bit pattern). 1 with *value, 0 when refused.
INT ui_ParseDecimalAnsi(LPCSTR text, INT* value);
// A number with up to `decimals` decimals as a scaled integer (1.5 with one
// decimal is 15); surplus decimals are refused unless UI_EDIT_CUT_DECIMALS
// cuts them; UI_EDIT_HALF_STEPS moves the first decimal to 0 or 5.
INT ui_ParseFixedPoint(LPCSTR text, INT* value, WORD decimals, WORD flags);
// The text of a scaled integer (a new GlobalAlloc text in *text). 0 when
// UI_EDIT_FIXED_DECIMALS is clear in flags.
INT ui_FormatFixedPoint(LPWSTR* text, WORD decimals, BOOL isSigned, WORD flags, INT value);
// With decimals the fixed-point text (a zero fraction always shown), else
// the value by its type. A new GlobalAlloc text in *text.
INT ui_FormatNumberText(LPWSTR* text, WORD decimals, BOOL isSigned, WORD type, INT value);

// ANSI conversions of the system's code page; new GlobalAlloc texts, the
// length without the terminator (bytes for the ANSI form).
INT ui_WideToAnsi(LPCWSTR text, LPSTR* out, INT* length);
INT ui_AnsiToWide(LPCSTR text, LPWSTR* out, INT* length);
// Bytes of text in the ANSI code page (a lead byte counts 2); -1 when it
// cannot be converted.
INT ui_AnsiByteLength(LPCWSTR text);
// Cuts text in place to the longest prefix of at most count ANSI bytes
// that ends on a whole character. 1 done.
INT ui_TruncateAnsiBytes(INT count, LPWSTR text);
// Removes every occurrence of the listed (ASCII) characters in place.
INT ui_StripChars(LPWSTR text, LPCWSTR characters);
// The part after the first opening character up to the last closing one
// (a new GlobalAlloc text). 0 when either is missing or text is short.
INT ui_ExtractBetween(LPWSTR* out, INT* length, LPCWSTR text, WCHAR opening, WCHAR closing);
// Cuts text at its last "(". 1 when cut.
INT ui_CutAtParenthesis(LPWSTR text);
// The part after the last backslash, or the whole path.
LPCWSTR ui_FileNamePart(LPCWSTR path);
// Appends addition, cut so that the result and its NUL fit size characters.
INT ui_AppendLimited(LPWSTR text, LPCWSTR addition, INT size);
