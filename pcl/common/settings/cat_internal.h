// What the catalogue's files share: the built-in handlers the table points
// at and a few small readers of settings.
#pragma once

#include "settings/cat.h"

// Built-in handlers (cat_handlers.cpp), one per behaviour of the table.
BOOL cat_HandleDeviceName(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleDmVersion(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleDriverVersion(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleDevmodeSize(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleDriverExtra(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleFields(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleFormName(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandlePaperLength(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandlePaperWidth(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleColor(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleIcm(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleModelName(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleUserPaperWidth(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleUserPaperLength(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleUserPaperName(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleStamp(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleFontFaceList(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleCopies(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleStampFaceName(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleStampFont(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleOrientation(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandlePositive(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleDefaultSource(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleDuplex(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleTrueTypeOption(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleCollate(DescriptionDb* db, DWORD op, WORD ddmid, void* args);
BOOL cat_HandleAlwaysValid(DescriptionDb* db, DWORD op, WORD ddmid, void* args);

// Values of this driver's own DEVMODE and PrinterData headers.
inline constexpr WORD CAT_DM_VERSION = 0x401;
inline constexpr WORD CAT_DRIVER_VERSION = 0x1013;
inline constexpr WORD CAT_FORMAT_VERSION = 0x5020;
inline constexpr WORD CAT_DEVMODE_SIZE = 220;
inline constexpr WORD CAT_DRIVER_EXTRA = 1312;
inline constexpr WORD CAT_PRINTER_DATA_SIZE = 4472;

// Reads ddmid into *value (type and size when asked). true when read.
bool cat_Read(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData, ULONGLONG* value,
              WORD* type = nullptr, LONG* size = nullptr);

// Writes value in the type and size the read of ddmid reports. true when
// written.
bool cat_WriteAsStored(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData,
                       ULONGLONG value);
