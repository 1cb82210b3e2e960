// What the read and write code of the settings store shares between its
// files: the settings it treats specially and the dependent writes.
#pragma once

#include "setstore.h"

constexpr WORD DDMID_ORIENTATION = 7;       // dmOrientation: 1 portrait, 2 landscape
constexpr WORD DDMID_RESOLUTION_PAIR = 14;  // dmPrintQuality and dmYResolution as one value
constexpr WORD DDMID_BINDING = 267;         // writing it writes DDMID_BINDING_CODE
constexpr WORD DDMID_FEED_DIRECTION = 295;
constexpr WORD DDMID_FONT1_ROTATION = 311;  // lfEscapement and lfOrientation of the first font
constexpr WORD DDMID_STAPLE = 320;          // writing it writes DDMID_STAPLE_CODE
constexpr WORD DDMID_BINDING_CODE = 325;
constexpr WORD DDMID_STAPLE_CODE = 326;
constexpr WORD DDMID_PUNCH = 341;  // writing it writes DDMID_PUNCH_CODE
constexpr WORD DDMID_PUNCH_CODE = 344;
constexpr WORD DDMID_FONT2_ROTATION = 364;  // the same for the second font
constexpr WORD DDMID_FIRST_PACKED_BYTE = 392;
constexpr WORD DDMID_LAST_PACKED_BYTE = 403;
constexpr WORD DDMID_INVERTED_FLAG = 1284;  // the one flag whose bit set reads 0

// Writes the setting that setting id derives once id itself was written with
// the value at `value` (valueSize bytes: 1 for a byte, 2 for a 16-bit value).
// Answers 0 when id derives nothing, else the status of the derived write, or
// 16 when no value can be derived; the write of id itself stays either way.
WORD dma_WriteDependent(WORD id, SettingsBuffer* settings, PrinterData* printerData,
                        const BYTE* value, DWORD valueSize);
