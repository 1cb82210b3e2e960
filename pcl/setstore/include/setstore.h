// setstore: every driver setting read and written by its identifier (DDMID)
// inside buffers the caller owns. This header is what the PCL XL libraries
// see of it: the records the settings live in, the value types, the status
// codes and the exports, which they bind by name at run time.
#pragma once

#include <platform/win/types.h>

#include <cstddef>

// Where a setting lives; the base its offset counts from.
constexpr WORD STORE_DEVMODE = 0;    // start of the SettingsBuffer (its DEVMODE)
constexpr WORD STORE_EXTENSION = 1;  // SettingsBuffer + 1532: the SettingsExtension
constexpr WORD STORE_PRINTER = 2;    // start of the PrinterData block

// Value types: the stored form of a setting, or the form a caller asks for.
constexpr WORD VALTYPE_BOOL = 1;       // 32-bit boolean; every bit flag reads as one
constexpr WORD VALTYPE_SHORT = 2;      // signed 16-bit
constexpr WORD VALTYPE_WORD = 3;       // unsigned 16-bit
constexpr WORD VALTYPE_LONG = 4;       // signed 32-bit
constexpr WORD VALTYPE_DWORD = 5;      // unsigned 32-bit
constexpr WORD VALTYPE_STRING = 6;     // NUL-terminated UTF-16 text, handed out by offset
constexpr WORD VALTYPE_FLOAT = 7;      // only in option values of description files
constexpr WORD VALTYPE_BYTE = 8;       // unsigned 8-bit
constexpr WORD VALTYPE_LOGFONT = 9;    // 92-byte LOGFONTW record, handed out by offset
constexpr WORD VALTYPE_FONTLONG = 10;  // signed 32-bit member of a stored LOGFONTW

// Status codes of dma_GetValue and dma_SetValue.
constexpr WORD DMA_STATUS_OK = 0;
constexpr WORD DMA_STATUS_NO_RANGE = 1;  // no range of the value table holds the DDMID
constexpr WORD DMA_STATUS_BAD_TYPE = 2;  // neither the storage nor the presentation type
constexpr WORD DMA_STATUS_TOO_LONG = 4;  // a text or record does not fit its field
constexpr WORD DMA_STATUS_BAD_SIZE = 8;  // the given size does not match the type
constexpr WORD DMA_STATUS_FAILED = 16;   // no such setting, argument or buffer missing,
                                         // stored form inconsistent, dependent write failed

constexpr std::size_t SETTINGS_DEVMODE_PRIVATE_SIZE = 1312;
constexpr std::size_t SETTINGS_DEVMODE_SIZE = 1532;
constexpr std::size_t SETTINGS_EXTENSION_SIZE = 3844;
constexpr std::size_t SETTINGS_BUFFER_SIZE = 5376;
constexpr std::size_t PRINTER_DATA_SIZE = 4472;

// The part of the settings that does not travel inside the DEVMODE.
struct SettingsExtension {
  BYTE bytes[SETTINGS_EXTENSION_SIZE];
};

// A DEVMODEW (dmSize 220, dmDriverExtra 1312) followed by the extension. Only
// the value table knows what lies where inside the private part and the
// extension; everyone else goes through dma_GetValue and dma_SetValue.
struct SettingsBuffer {
  DEVMODEW dmPublic;
  BYTE dmPrivate[SETTINGS_DEVMODE_PRIVATE_SIZE];
  SettingsExtension extension;
};
static_assert(sizeof(SettingsBuffer) == SETTINGS_BUFFER_SIZE);
static_assert(offsetof(SettingsBuffer, dmPrivate) == sizeof(DEVMODEW));
static_assert(offsetof(SettingsBuffer, extension) == SETTINGS_DEVMODE_SIZE);
static_assert(sizeof(SettingsExtension) == SETTINGS_EXTENSION_SIZE);

// The per-printer settings block kept in printer data.
struct PrinterData {
  BYTE bytes[PRINTER_DATA_SIZE];
};
static_assert(sizeof(PrinterData) == PRINTER_DATA_SIZE);

// Reads setting wFuncID into value (at least 8 bytes): the number itself, or
// for texts and font records their byte offset inside the buffer of
// *location (0 SettingsBuffer, 1 SettingsBuffer + 1532, 2 PrinterData).
// *type is the presentation type when the setting has one, else its storage
// type; *size the value's size (a text's bytes with its NUL, 92 for a font
// record). location may be null. Answers a DMA_STATUS_* code.
VORN_EXPORT WORD dma_GetValue(WORD wFuncID, SettingsBuffer* settings, PrinterData* printerData,
                              WORD* type, LONG* size, void* value, WORD* location);

// Writes setting wFuncID from value: the value's bytes, or for texts and font
// records a pointer to a pointer to the caller's text or LOGFONTW. Writing
// 267, 320 or 341 also writes the setting derived from it. Answers a
// DMA_STATUS_* code; on failure the buffers are untouched, except that a
// failed dependent write leaves the primary value written.
VORN_EXPORT WORD dma_SetValue(WORD wFuncID, SettingsBuffer* settings, PrinterData* printerData,
                              WORD type, LONG size, const void* value);

// The exports as callers bind them with GetProcAddress.
using PFN_dma_GetValue = WORD (*)(WORD, SettingsBuffer*, PrinterData*, WORD*, LONG*, void*, WORD*);
using PFN_dma_SetValue = WORD (*)(WORD, SettingsBuffer*, PrinterData*, WORD, LONG, const void*);

// ---- External index interface ------------------------------------------------
//
// For callers outside the driver that hold a DEVMODE with its extension and a
// PrinterData block: settings addressed by an external index, texts in the
// ANSI code page, and the secret settings behind write-only indices whose
// text is stored scrambled. Nothing of the driver calls these.

// The caller's record handed to every DMA_ function.
struct DmaContext {
  BYTE reserved[264];         // not read
  char name[264];             // ANSI, NUL-terminated: the name DMA_GetUserSettingInfo puts
  SettingsBuffer* settings;   // DEVMODE of 1532 bytes and the extension, or null
  PrinterData* printerData;   // or null
};
static_assert(offsetof(DmaContext, name) == 264);
static_assert(offsetof(DmaContext, settings) == 528);
static_assert(offsetof(DmaContext, printerData) == 536);

// Results of the DMA_ functions.
constexpr INT DMA_OK = 1;
constexpr INT DMA_UNKNOWN_INDEX = -1;
constexpr INT DMA_IS_STRING = -2;      // asked as a number or a font
constexpr INT DMA_NOT_MATCHING = -3;   // not a string (string calls) or not a font (font calls)
constexpr INT DMA_BUFFER_SMALL = -5;   // also every size query, with the size set
constexpr INT DMA_TOO_LONG = -6;
constexpr INT DMA_IS_FONT = -7;        // asked as a number or a string
constexpr INT DMA_FAILED = -10;        // unreachable, missing argument, refused, secret read

constexpr DWORD DMA_LOGFONTA_SIZE = 60;
constexpr DWORD DMA_USER_SETTING_INFO_SIZE = 980;

// Only the low 16 bits of index count.
VORN_EXPORT INT DMA_GetValue(DmaContext* context, DWORD index, DWORD* value);
VORN_EXPORT INT DMA_SetValue(DmaContext* context, DWORD index, DWORD value);
// A null text with *size 0 asks for the size.
VORN_EXPORT INT DMA_GetStringData(DmaContext* context, DWORD index, char* text, DWORD* size);
// size: the text's bytes with its NUL.
VORN_EXPORT INT DMA_SetStringData(DmaContext* context, DWORD index, const char* text, DWORD size);
VORN_EXPORT INT DMA_GetLogFontData(DmaContext* context, DWORD index, LOGFONTA* font, DWORD* size);
VORN_EXPORT INT DMA_SetLogFontData(DmaContext* context, DWORD index, const LOGFONTA* font,
                                   DWORD size);
// A null record with *size 0 asks for the size.
VORN_EXPORT INT DMA_GetUserSettingInfo(DmaContext* context, BYTE* record, DWORD* size);
// record: a UserSettingInfo of version 1, 2 or 3, as long as its version.
VORN_EXPORT INT DMA_SetUserSettingInfo(DmaContext* context, const BYTE* record);
