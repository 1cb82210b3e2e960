// Device capabilities: the answers to the DC_ queries of DeviceCapabilities,
// taken from the description data, the job's settings, the printer's
// settings and the constraint check of each paper source.
//
// Every query gets the same inputs: the printer, the DC_ code, the caller's
// output (null: only the count is answered), a mask of the inputs that are
// valid (DCAP_HAVE_*), the SettingsBuffer, the PrinterData block and the
// DescriptionDb. A query that lacks an input it needs answers -1; the
// queries with a built-in answer give it without the input. Lists are
// written to the output in the sizes the published DC_ codes use.
#pragma once

#include <platform/win32.h>

struct DescriptionDb;
struct SettingsBuffer;
struct PrinterData;

inline constexpr DWORD DCAP_HAVE_DESCRIPTION = 0x1;
inline constexpr DWORD DCAP_HAVE_SETTINGS = 0x2;
inline constexpr DWORD DCAP_HAVE_PRINTER_DATA = 0x4;
inline constexpr DWORD DCAP_HAVE_ALL =
    DCAP_HAVE_DESCRIPTION | DCAP_HAVE_SETTINGS | DCAP_HAVE_PRINTER_DATA;

inline constexpr DWORD DCAP_FAILED = 0xFFFFFFFF;

// Characters of one slot of DC_PAPERNAMES / DC_MEDIAREADY and of
// DC_BINNAMES.
inline constexpr DWORD DCAP_PAPER_NAME_CHARS = 64;
inline constexpr DWORD DCAP_BIN_NAME_CHARS = 24;

using DcapHandler = DWORD (*)(HANDLE printer, WORD code, PVOID output, DWORD have,
                              SettingsBuffer* settings, PrinterData* printerData,
                              DescriptionDb* db);

// The answer of the handler of code; DCAP_FAILED for a code the table
// lacks.
DWORD dcap_Dispatch(HANDLE printer, WORD code, PVOID output, DWORD have, SettingsBuffer* settings,
                    PrinterData* printerData, DescriptionDb* db);

// The handlers (dcap_values.cpp, dcap_papers.cpp, dcap_bins.cpp).
DWORD dcap_Papers(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_Bins(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_Resolutions(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_TrueType(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_Version(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_DriverVersion(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_Size(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_Extra(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_Fields(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_Copies(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_Duplex(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_Orientation(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_FileDependencies(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*,
                            DescriptionDb*);
DWORD dcap_Extent(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_ColorDevice(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_MediaReady(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_PrintRate(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_Staple(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);
DWORD dcap_Collate(HANDLE, WORD, PVOID, DWORD, SettingsBuffer*, PrinterData*, DescriptionDb*);

// The 16-bit value of setting ddmid of settings; 0 when it cannot be read.
WORD dcap_GetDevmodeWord(SettingsBuffer* settings, WORD ddmid);

// One option of a paper-source setting: its name (a block of its own), its
// source code and the marks dcap_BuildAvailableBins sets.
struct DcapBinOption {
  LPWSTR name;
  WORD code;
  WORD marks;
};
static_assert(sizeof(DcapBinOption) == 16);

// The options of setting 13 (dmDefaultSource) or 265 (the driver's own
// source setting), marks 0. 1 with the count and a new array (free it with
// ddd_FreeRecordArray); 0 for any other setting or a failed read.
BOOL dcap_LoadBinList(DescriptionDb* db, WORD ddmid, WORD* count, DcapBinOption** list);

// One available paper source as DC_BINS and DC_BINNAMES list it.
#pragma pack(push, 2)
struct DcapAvailableBin {
  WORD code;
  WCHAR name[25];
};
#pragma pack(pop)
static_assert(sizeof(DcapAvailableBin) == 52);

// The sources of setting 13 that the constraint rules allow with the given
// settings, in the description's order. 1 with the count and a new array
// (GlobalFree; null when none is available); 0 when a list cannot be read
// or a check fails.
BOOL dcap_BuildAvailableBins(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                             PrinterData* printerData, WORD* count, DcapAvailableBin** bins);
