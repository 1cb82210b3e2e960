// The private escapes between the user-interface library and the graphics
// library: the codes, the layouts of their blocks and the answers the
// sender relies on. pxlui sends them with ExtEscape on the printer device
// context during its document events and while it draws page marks; GDI
// hands each one to pxlgfx's DrvEscape. Both libraries are built against
// this one header, so a layout is changed here or nowhere.
//
// All blocks are little-endian and belong to the sender; the receiver
// copies what it keeps. "in" is the ExtEscape input, "out" its output.
// ExtEscape's result greater than 0 is success; 0 or less is failure.
#pragma once

#include <platform/win32.h>

#include <cstddef>

// --- Codes ------------------------------------------------------------------
// Every code below is answered with 1 by QUERYESCSUPPORT in pxlgfx.
enum : DWORD {
  // in: u32 event (ESC_MARKS_AT_*); out: PageMarkRequest, exactly its size.
  DRVESC_QUERY_PAGE_MARKS = 0x5001,
  // out: the SettingsBuffer, exactly ESC_SETTINGS_BYTES.
  DRVESC_GET_SETTINGS = 0x5002,
  // in: u32, 1 before and 0 after the stamp's drawing calls; out (when 4
  // bytes): the stamp-mark state before the call.
  DRVESC_STAMP_MARK_MODE = 0x5003,
  // in: MarkPosition.
  DRVESC_SET_MARK_POSITION = 0x5004,
  // in: the SettingsBuffer, exactly ESC_SETTINGS_BYTES.
  DRVESC_SET_SETTINGS = 0x5005,
  // out: JobInfoMarkBlock, exactly its size.
  DRVESC_GET_JOB_INFO = 0x5006,
  // in: JobInfoMarkBlock, exactly its size.
  DRVESC_SET_JOB_INFO = 0x5007,
  // in: u32, 1 before and 0 after the job-information mark's drawing
  // calls; out (when 4 bytes): the mark state before the call.
  DRVESC_JOB_INFO_MARK_MODE = 0x5008,
  // out: u32, non-zero for a direct-fax model; under 4 bytes fails.
  DRVESC_QUERY_FAX_MODEL = 0x5009,
  // out: u32 holding the 16-bit count of sheets output so far.
  DRVESC_QUERY_PAGE_NUMBER = 0x500A,
  // in: the PrinterData block, exactly ESC_PRINTER_DATA_BYTES.
  DRVESC_SET_PRINTER_SETTINGS = 0x500B,
  // in: PageMarginInfo.
  DRVESC_SET_PAGE_MARGINS = 0x5010,
  // in: u32 = 1.
  DRVESC_DOC_EVENTS_ACTIVE = 0x5020,
  // in: u16, ESC_UPDATE_BEGIN or ESC_UPDATE_END.
  DRVESC_SETTINGS_UPDATE = 0x5021,
  // in: the document name, ESC_DOCUMENT_NAME_CHARS UTF-16 characters.
  DRVESC_SET_DOCUMENT_NAME = 0x5023,
  // in: the direct-fax destination list ("DFAX001" header, then entries),
  // the input size being the list's size.
  DRVESC_SET_FAX_LIST = 0x5024,
  // in: PjlHeaderArray, exactly esc_PjlHeaderArrayBytes(count, slot size).
  DRVESC_SET_PJL_HEADERS = 0x5025,
  // out: JobOverrideRecord, exactly its size.
  DRVESC_GET_JOB_OVERRIDES = 0x5028,
  // in: JobOverrideRecord, exactly its size.
  DRVESC_SET_JOB_OVERRIDES = 0x5029,
  // out: u32, exactly 4 bytes.
  DRVESC_QUERY_JOB_MODE = 0x502A,
  // in: u32 = 1, after the shared-printer confirmation was shown.
  DRVESC_SET_CONFIRMED = 0x502B,
  // in: u16 paper region (ESC_REGION_*).
  DRVESC_SET_PAPER_REGION = 0x5100,
};

// Codes 0x502C to 0x5030 belong to the graphics library's side alone;
// pxlui sends none of them.
inline constexpr DWORD DRVESC_GFX_ONLY_FIRST = 0x502C;
inline constexpr DWORD DRVESC_GFX_ONLY_LAST = 0x5030;

// --- Fixed sizes ------------------------------------------------------------
inline constexpr DWORD ESC_SETTINGS_BYTES = 5376;      // SettingsBuffer
inline constexpr DWORD ESC_PRINTER_DATA_BYTES = 4472;  // PrinterData block
inline constexpr DWORD ESC_DOCUMENT_NAME_CHARS = 261;  // with the terminating zero
inline constexpr DWORD ESC_DOCUMENT_NAME_BYTES = ESC_DOCUMENT_NAME_CHARS * sizeof(WCHAR);
inline constexpr DWORD ESC_U32_BYTES = 4;  // mode, flag and answer words
inline constexpr DWORD ESC_U16_BYTES = 2;  // update marker, paper region

// Values carried by the small escapes.
inline constexpr DWORD ESC_MARKS_AT_PAGE_END = 0;  // DRVESC_QUERY_PAGE_MARKS at ENDPAGE
inline constexpr DWORD ESC_MARKS_AT_DOC_END = 1;   // ... at ENDDOCPRE
inline constexpr WORD ESC_UPDATE_BEGIN = 0;        // DRVESC_SETTINGS_UPDATE
inline constexpr WORD ESC_UPDATE_END = 1;
inline constexpr WORD ESC_REGION_LETTER = 1;  // letter-size countries
inline constexpr WORD ESC_REGION_A4 = 2;      // all others

// Answers of pxlgfx. A set or write escape that the graphics library
// ignores (an upload after the job's output has begun) answers ESC_DONE.
inline constexpr INT ESC_DONE = 1;
inline constexpr INT ESC_NOT_HANDLED = 0;
inline constexpr INT ESC_REFUSED = -1;

// --- Blocks -----------------------------------------------------------------
// Written by the graphics library; every field 0 while no job is printing.
struct PageMarkRequest {
  DWORD sheetStampDue;  // a stamp is due for the sheet the last page completed
                        // (at the document end: for a partly filled last sheet)
  DWORD pageStampDue;   // a stamp is due on the page that just ended (page end only)
  DWORD jobInfoDue;     // a job-information mark is due for the sheet
  FLOAT cellArea[4];    // left, top, right, bottom of the page's mark area, device pixels
  FLOAT pageArea[4];    // left, top, right, bottom of the printable page, device pixels
};
static_assert(sizeof(PageMarkRequest) == 44);
static_assert(offsetof(PageMarkRequest, cellArea) == 12 &&
              offsetof(PageMarkRequest, pageArea) == 28);

// The device-pixel origin of the next text of a mark.
struct MarkPosition {
  LONG x;
  LONG y;
};
static_assert(sizeof(MarkPosition) == 8);

// The page margins sent at every page start and appended behind the
// 1532-byte DEVMODE a CREATEDCPRE returns. The margins are the third,
// fourth, first and second values of the paper's stored margin record.
struct PageMarginInfo {
  WORD paperCode;  // DEVMODE's paper code in the DEVMODE copy; the model's
                   // paper code (256 without a record) in the escape
  WORD margin[4];
};
static_assert(sizeof(PageMarginInfo) == 10 && offsetof(PageMarginInfo, margin) == 2);
inline constexpr WORD ESC_DEFAULT_MARGIN = 46;
inline constexpr WORD ESC_PAPER_WITHOUT_RECORD = 256;

// Item order of the position codes of a JobInfoMarkBlock.
enum : int {
  ESC_ITEM_USER = 0,
  ESC_ITEM_HOST = 1,
  ESC_ITEM_DOCUMENT = 2,
  ESC_ITEM_PAGE_NUMBER = 3,
  ESC_ITEM_DATE = 4,
  ESC_ITEM_TIME = 5,
  ESC_ITEM_COUNT = 6,
};
inline constexpr WORD ESC_ITEM_NOT_PRINTED = 0xFFFF;

// Built by pxlui at STARTDOC (enabled and the five texts), kept and
// completed by pxlgfx (position codes, page number). An empty text means
// the item is off. When read back, the last character of the document name
// is overwritten by the page number that follows it.
struct JobInfoMarkBlock {
  LONG enabled;                   // 1 when any item is to be printed
  WORD position[ESC_ITEM_COUNT];  // per item; equal codes print together
  WCHAR userName[64];
  WCHAR hostText[32];
  WCHAR documentName[261];
  WORD pageNumber;  // the sheet being printed
  WCHAR date[11];
  WCHAR time[7];
};
static_assert(sizeof(JobInfoMarkBlock) == 768);
static_assert(offsetof(JobInfoMarkBlock, position) == 4 &&
              offsetof(JobInfoMarkBlock, userName) == 16 &&
              offsetof(JobInfoMarkBlock, hostText) == 144 &&
              offsetof(JobInfoMarkBlock, documentName) == 208 &&
              offsetof(JobInfoMarkBlock, pageNumber) == 730 &&
              offsetof(JobInfoMarkBlock, date) == 732 && offsetof(JobInfoMarkBlock, time) == 754);

// The job overrides an application set through the vendor escapes; pxlui
// reads them at STARTDOC and writes them back with every upload so that
// the upload does not lose them.
struct JobOverrideRecord {
  LONG extensionEnabled;
  LONG colorOverride;
  SHORT colorMode;
  WORD reserved;  // 0
};
static_assert(sizeof(JobOverrideRecord) == 12 && offsetof(JobOverrideRecord, colorMode) == 8);

// Head of a PjlHeaderArray. The slots follow the head, each slotSize bytes
// ({u32 length; the header's bytes}); then one u32 per slot: the byte
// position of the page-count field inside that header (0 = none), which
// the graphics library fills in at the job's end. The whole block is
// esc_PjlHeaderArrayBytes(count, slotSize) bytes.
struct PjlHeaderArrayHead {
  DWORD count;        // headers: one per fax destination, or one
  DWORD slotSize;     // the model's largest header plus 4
  DWORD slotsOffset;  // ESC_PJL_SLOTS_OFFSET
  DWORD tableOffset;  // ESC_PJL_SLOTS_OFFSET + count * slotSize
};
static_assert(sizeof(PjlHeaderArrayHead) == 16);
inline constexpr DWORD ESC_PJL_SLOTS_OFFSET = sizeof(PjlHeaderArrayHead);

// Size of a PjlHeaderArray of count slots of slotSize bytes, computed in
// 64 bits so that no count or slot size can wrap it; the caller compares
// it with the size it holds or was given.
constexpr unsigned long long esc_PjlHeaderArrayBytes(DWORD count, DWORD slotSize) {
  return ESC_PJL_SLOTS_OFFSET +
         static_cast<unsigned long long>(count) * (static_cast<unsigned long long>(slotSize) + 4);
}
constexpr unsigned long long esc_PjlTableOffset(DWORD count, DWORD slotSize) {
  return ESC_PJL_SLOTS_OFFSET + static_cast<unsigned long long>(count) * slotSize;
}
static_assert(esc_PjlHeaderArrayBytes(3, 2004) == 16 + 3 * 2008 &&
              esc_PjlTableOffset(3, 2004) == 16 + 3 * 2004);
static_assert(esc_PjlHeaderArrayBytes(0xFFFFFFFF, 0xFFFFFFFF) > 0xFFFFFFFFull);
