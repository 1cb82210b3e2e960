// The document events of pxlui: one DocumentEventState per device context,
// the DEVMODE handed to GDI when a context is created or reset, and the
// job's settings, names, marks and PJL headers passed to the graphics
// library through the private escapes.
//
// Results follow the document-event interface: 1 success, 0 not handled,
// -1 failure (which fails the job in GDI).
#pragma once

#include <platform/win32.h>

#include "job/esc_protocol.h"
#include "setstore.h"

#include <string>
#include <vector>

struct DescriptionDb;

inline constexpr DWORD UI_DOC_NAME_CHARS = 261;
inline constexpr DWORD UI_USER_NAME_CHARS = 257;
inline constexpr DWORD UI_TICKET_BYTES = 64;

// One device context's job. Allocated zero-filled with GlobalAlloc and kept
// in one process-wide list, newest first. The context is bound at the first
// event that names it (CREATEDCPRE comes before the context exists), so two
// contexts on one printer handle each find their own state.
struct DocumentEventState {
  HANDLE printer;
  HDC dc;                 // null until an event named it
  HMODULE selfReference;  // a load reference on pxlui while the state lives
  DWORD docEventsActive;  // 1 once STARTDOC ran
  DWORD faxModel;
  DWORD jobMode;
  DWORD confirmed;
  SettingsBuffer settings;
  PrinterData printerData;
  WCHAR documentName[UI_DOC_NAME_CHARS];
  WCHAR userName[UI_USER_NAME_CHARS];
  JobInfoMarkBlock jobInfo;
  BYTE* pjlHeaders;  // PjlHeaderArray, GlobalAlloc; null when none
  DWORD pjlHeadersBytes;
  BYTE* tickets;  // u16 count, then count 64-byte identities; or null
  DWORD faxListSize;
  void* faxList;  // DFaxList, GlobalAlloc; or null
  JobOverrideRecord overrides;
  // The page margins sent at the job's last STARTPAGE, and the paper
  // setting and user-margin flag they were worked out for: the next page
  // of the same paper sends them again without reading the model's
  // description. STARTDOC forgets them.
  DWORD pageMarginsKnown;
  LONGLONG pageMarginsPaper;
  LONGLONG pageMarginsFromUser;
  PageMarginInfo pageMargins;
  // The printer's description, held open while the context lives so that
  // the events' own opens of it share the bytes read once (null when it
  // cannot be opened: each event then answers as without it).
  DescriptionDb* description;
  DocumentEventState* next;
};

// --- State list (ui_docstate.cpp) -----------------------------------------

// Creates a state for printer, takes the module reference and the open
// description (may be null; closed here when no state can be made) and
// pushes it at the head of the list. Null when out of memory.
DocumentEventState* ui_CreateDocState(HANDLE printer, DescriptionDb* description);
// The state of the context dc on printer: the newest one bound to dc, else
// the newest one of printer not yet bound (which is then bound to dc). A
// null dc finds the newest state of printer. Null when none.
DocumentEventState* ui_FindDocState(HANDLE printer, HDC dc);
// The newest state already bound to dc (never binds one). Null when none.
DocumentEventState* ui_FindBoundDocState(HANDLE printer, HDC dc);
// Unlinks and frees the state ui_FindDocState finds. 1 when one was freed.
BOOL ui_DeleteDocState(HANDLE printer, HDC dc);
// Deletes the newest state of printer not yet bound to a context (the one
// a CREATEDCPRE made for a context GDI then failed to make); FALSE when none.
BOOL ui_DeleteUnboundDocState(HANDLE printer);
// Frees the PJL headers, job tickets and fax list of the state.
void ui_ClearDocStateJobData(DocumentEventState* state);
// Number of states in the list.
DWORD ui_CountDocStates();

// --- Events (ui_events.cpp) -----------------------------------------------

// One private escape on dc; true when ExtEscape answered above 0.
bool ui_SendEscape(HDC dc, DWORD code, DWORD inSize, const void* in, DWORD outSize, void* out);

INT ui_DocEventCreateDcPre(HANDLE printer, const DEVMODEW* devmode, PDEVMODEW* output);
// Fills buffer with the printer's DEVMODE and printerData with its block,
// then merges devmode (when given) into the buffer and settles the rules
// over it (ui_SettleJobRules). 1, or -1.
INT ui_ValidateDevmodeForPrinter(HANDLE printer, DescriptionDb* db, const DEVMODEW* devmode,
                                 SettingsBuffer* buffer, PrinterData* printerData);
// The settling of a job's settings that nobody chose just now (a kept
// DEVMODE: at DocumentPropertiesW without a sheet, a device context made or
// reset, the start of a job): the combinations the model's rules forbid are
// settled (cns_SettleJob), without a word (nothing is shown while a job
// starts). false when one cannot be.
bool ui_SettleJobRules(HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                       PrinterData* printerData);
// A GlobalAlloc copy of the validated DEVMODE in *output, with the page
// margins appended when setting 387 is on; none when a step cannot
// complete. Always 1.
INT ui_MakeDevmodeWithMargins(HANDLE printer, SettingsBuffer* validated, PrinterData* printerData,
                              PDEVMODEW* output);
// The four margins of paper code in page-mark order (stored third, fourth,
// first, second); 46 each without a record. 0, or -1 without description.
INT ui_GetPaperMargins(HANDLE printer, WORD paperCode, BOOL fromUserStore, WORD margins[4]);
INT ui_DocEventStartDoc(HANDLE printer, HDC dc, const DOCINFOW* info);
INT ui_DocEventStartPage(HANDLE printer, HDC dc);

// --- Job data (ui_jobinfo.cpp) --------------------------------------------

// The job's user name into buffer (*size characters). SYSTEM or a failed
// query take the machine's default logon name; an empty or blank name
// becomes the placeholder name. 1 when a real name was found.
BOOL ui_GetJobUserName(LPWSTR buffer, DWORD* size);
// text through the ANSI code page into destination (limit + 1 characters).
// Bytes converted; 0 for a limit above 1023.
INT ui_RoundTripAnsi(LPCWSTR text, LPWSTR destination, INT limit);
INT ui_BuildJobInfoBlock(JobInfoMarkBlock* block, SettingsBuffer* settings,
                         PrinterData* printerData, LPCWSTR documentName, DescriptionDb* db);

// Parameter record of the print-time identity dialog (template 3550).
struct PrintIdentityParams {
  HANDLE printer;
  SettingsBuffer* settings;  // a copy the dialog edits
  PrinterData* printerData;
  DescriptionDb* db;
  DWORD faxJob;          // 1: the job is a direct fax
  DWORD accountModeOff;  // 1: the account mode setting is 0
};
// Shows the identity dialog modally and answers its end value (0 cancelled).
using UiIdentityPromptFn = INT_PTR (*)(HWND owner, const PrintIdentityParams* params);
// The identity dialog of pxlres (pid_identity.cpp): 1 OK, 0 cancelled or
// not shown.
INT_PTR ui_ShowIdentityPrompt(HWND owner, const PrintIdentityParams* params);
// When the deciding setting asks for it, shows the identity prompt over a
// copy of the settings and keeps the copy's edits on OK: 1 go on (also when
// not asked), -1 cancelled or no memory.
INT ui_PromptPrintIdentity(HANDLE printer, HDC dc, SettingsBuffer* settings,
                           PrinterData* printerData, DescriptionDb* db, DWORD faxModel,
                           UiIdentityPromptFn prompt = ui_ShowIdentityPrompt);

// --- Upload (ui_upload.cpp) -----------------------------------------------

INT ui_ConfirmSharedPrinterJob(HANDLE printer, HDC dc);
INT ui_BuildJobTickets(HANDLE printer, HDC dc);
INT ui_BuildPjlHeaderArray(HANDLE printer, HDC dc);
INT ui_SendDocSettingsToDc(HANDLE printer, HDC dc);

// --- Page marks (ui_marks.cpp) --------------------------------------------

INT ui_DocEventEndPage(HDC dc, BOOL atEnd);
INT ui_DrawStampMark(HDC dc, SettingsBuffer* settings, const PageMarkRequest* request);
// One line of the job-information mark: the position code of its first
// item and the texts of every item of that code joined by " : ".
struct UiJobInfoLine {
  WORD position;
  std::u16string text;
};
// The lines of a JobInfoMarkBlock as the graphics library returned it
// (bytes, size: at least the block's size), the page number followed by
// pageSuffix. false for a short or missing block.
bool ui_BuildJobInfoLines(const BYTE* bytes, size_t size, LPCWSTR pageSuffix,
                          std::vector<UiJobInfoLine>* out);
INT ui_DrawJobInfoMark(HDC dc, SettingsBuffer* settings, const PageMarkRequest* request);
INT ui_DrawFramedText(HDC dc, const PageMarkRequest* request, WORD resolution, WORD positionCode,
                      const LOGFONTW* font, LPCWSTR text, COLORREF colour, WORD frame,
                      BOOL useCell);

// --- Settings helpers (ui_events.cpp) -------------------------------------

// A number setting sign-extended by its type; false when it cannot be read.
bool ui_ReadSetting(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData,
                    LONGLONG* value);
// A text setting's address inside the buffer, or null.
LPCWSTR ui_ReadText(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData);
// Writes a number in the setting's own type and size. true when written.
bool ui_WriteSetting(WORD ddmid, SettingsBuffer* settings, PrinterData* printerData,
                     LONGLONG value);
