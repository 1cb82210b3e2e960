// Status items: the named values the monitor knows of a printer, one table
// per port context, published to the status manager when dirty.
#pragma once
#include "lm_module.h"

struct LmPrinterNode;

struct LmStatusItem {
  const char* name;
  LmModelMask model_mask;
  BYTE* data;
  LONG size;  // bytes, or -1 for a counted value
  DWORD element_size;
  DWORD publish_kind;
  DWORD dirty;
  DWORD reserved[2];
  DWORD refresh_group;
  DWORD flags;
};

// Flags of a row.
constexpr DWORD kLmItemPublishOnBind = 0x1;
constexpr DWORD kLmItemKeepAfterPublish = 0x2;
constexpr DWORD kLmItemStoreUnchanged = 0x10;

constexpr LmModelMask kLmAllModels{0xFFFFFFFF, 0xFFFFFFFF};
constexpr LmModelMask kLmOwnModel{0x00000000, 0x00000020};
constexpr DWORD kLmStatusRows = 48;

// Word 1 values of PrinterStatus.
constexpr DWORD kLmStatusOffline = 0x100;
constexpr DWORD kLmStatusNeutral = 512;
constexpr DWORD kLmStatusPortOneWay = 1024;
constexpr DWORD kLmStatusPortBidi = 2048;
constexpr DWORD kLmStatusPortClosed = 4096;
constexpr DWORD kLmStatusPrinting = 0x8;  // word 2

// A fresh copy of the template table (48 rows and the terminator) on the
// private heap; null on failure. LmFreeStatusTable frees values and table.
LmStatusItem* LmCopyStatusTable();
void LmFreeStatusTable(LmStatusItem* table);

LmStatusItem* LmFindStatusItem(const char* name, LmStatusItem* table, LmPortContext* port,
                               bool allocate);
LmStatusItem* LmLookupStatusItem(const char* name, LmStatusItem* table, LmPortContext* port);
LmStatusItem* LmLookupStatusItemForNode(const char* name, LmStatusItem* table, LmPrinterNode* node,
                                        LmPortContext* port);
DWORD LmStatusItemSize(const LmStatusItem* row);
// 1 when the value changed (the caller marks the row dirty), 0 otherwise.
DWORD LmStoreStatusItemValue(LmStatusItem* row, const void* value, bool force);
void LmMarkDeviceItemsDirty(LmStatusItem* table);
// Puts `size` bytes into the named item as its new value (a block of its
// own), marking it dirty, unless it already holds the same bytes. A fixed
// item takes exactly its size; a counted item at least the bytes its
// count gives (only those are compared and published). True when the
// value changed. Callers hold the port lock.
bool LmSetItemBytes(LmPortContext* port, const char* name, const void* value, DWORD size);

// The three words of PrinterStatus, read under the port lock (the polling
// thread sets them): false, and zeros, while the port has none.
bool LmReadPrinterStatus(LmPortContext* port, DWORD words[3]);

BOOL LmSetPrinterStatusOpen(LmPortContext* port, bool publish);
BOOL LmSetPrinterStatus(LmPortContext* port, DWORD word0, DWORD word1, DWORD word2, bool publish);
BOOL LmResetErrorItems(LmPortContext* port, bool publish);
BOOL LmClearJobStatus(LmPortContext* port);
BOOL LmResetDisplayItems(LmPortContext* port, bool publish);
BOOL LmSetPrinterBusy(LmPortContext* port, bool busy);
BOOL LmUpdatePrinterExtStatus(LmPortContext* port);
BOOL LmMatchPrinterDriverModel(const WCHAR* printer_name, LmPrinterNode* node);

// The model table: the model text of the device ID, the driver name and
// the model mask, one row per driver of the model.
struct LmModelRow {
  const char* model_text;
  const WCHAR* driver_name;
  LmModelMask mask;
};
extern const LmModelRow kLmModelTable[];
