// Scrambler byte routines shared by both drivers: texts that must not stand
// readable in stored settings are XORed with a 4-byte key and then encoded in
// base64. One implementation and one key for every module, so that what one
// driver stores the other reads back.
#pragma once

#include <platform/win32.h>

// Answers of the byte routines.
inline constexpr INT SCR_OK = 0;
inline constexpr INT SCR_ERR_POINTER = -1;   // a pointer argument is missing
inline constexpr INT SCR_ERR_LENGTH = -2;    // length or capacity is 0 or less
inline constexpr INT SCR_ERR_CAPACITY = -3;  // the output does not fit
inline constexpr INT SCR_ERR_FAILED = -10;   // a negative size, or no memory for a work block

// Where the key lives: a REG_BINARY value of exactly four bytes under
// HKEY_LOCAL_MACHINE. When the value is missing or of another form the
// built-in default (SCR_DEFAULT_KEY) is used.
inline constexpr const WCHAR* SCR_KEY_PATH = u"SOFTWARE\\Vorn\\Shared";
inline constexpr const WCHAR* SCR_KEY_VALUE = u"ScrambleKey";
inline constexpr BYTE SCR_DEFAULT_KEY[4] = {0x5A, 0xC3, 0x1E, 0x96};

// Reads the scramble key into key[4]: the machine value when it holds
// exactly four bytes, else the default. Never fails.
void scr_GetKey(BYTE key[4]);

// XORs byte i of input with key byte (i mod 4) into output; undoes itself.
// input and output may be the same buffer. produced counts the bytes
// written; on SCR_ERR_CAPACITY it holds the whole 4-byte groups that fitted.
INT scr_XorScramble(const BYTE* input, INT length, BYTE* output, INT* produced, INT capacity);

// Standard base64 (RFC 4648, "=" padding) without line breaks and without a
// terminator; produced = 4 x ceil(length / 3). SCR_ERR_CAPACITY (nothing
// written) when the capacity is below that.
INT scr_Base64Encode(const BYTE* input, INT length, char* output, INT* produced, INT capacity);

// TRUE for the white space that base64 decoding skips: 9 to 13 and 32.
BOOL scr_IsBase64Space(int character);

// Decodes a NUL-terminated base64 text; groups may start only below
// 4 x ceil(length / 4) characters from the start. A trailing group of two
// characters or fewer gives nothing, of three characters one byte; "="
// ends the data. Characters outside the alphabet count as 0xFF.
// SCR_ERR_CAPACITY when the capacity is below 3 x ceil(length / 4).
INT scr_Base64Decode(const char* input, INT length, BYTE* output, INT* produced, INT capacity);
