// The job identity of a ticketed job: job kind and its text, port,
// document, printer and owner (and the destination texts of a direct-fax
// job) in a JobIdentity record, handed with a descriptor to the ticket
// hook that may produce the job's 64-byte ticket text.
#pragma once

#include <platform/win32.h>

#include <cstddef>

struct DescriptionDb;
struct SettingsBuffer;
struct PrinterData;

struct JobIdentityInput {
  HMODULE resourceModule;  // where the destination and box texts are loaded from
  HANDLE printerHandle;    // for GetPrinterW level 2
  DescriptionDb* descriptionDb;
  SettingsBuffer* settings;
  PrinterData* printerData;
  DWORD faxJob;       // non-zero for a direct-fax job
  LPCWSTR ownerName;  // owner when the settings name none, or null
  LPCWSTR documentName;
  LPCWSTR portName;     // null: the spooler's
  LPCWSTR printerName;  // null: the spooler's
  void* reserved;
  const void* faxList;  // destinations of a direct-fax job, or null
  WORD destinationIndex;
  WORD destinationCount;
  WORD stringBase;  // id of the first of the six texts (5139 or 7)
};

// ANSI texts, each zero-terminated within its field.
struct JobIdentity {
  char jobKindText[81];
  char portName[261];
  char documentName[261];
  char printerName[257];
  char jobOwner[65];
  char reserved[65];
  char destinationName[33];
  char destinationNumber[33];
};
static_assert(sizeof(JobIdentity) == 1056);
static_assert(offsetof(JobIdentity, portName) == 81 && offsetof(JobIdentity, documentName) == 342 &&
              offsetof(JobIdentity, printerName) == 603 && offsetof(JobIdentity, jobOwner) == 860 &&
              offsetof(JobIdentity, reserved) == 925 &&
              offsetof(JobIdentity, destinationName) == 990 &&
              offsetof(JobIdentity, destinationNumber) == 1023);

struct JobIdentityDesc {
  WORD directFax;
  DWORD setting320;
  DWORD zero;
  WORD jobKind;
  const char* portName;
  const char* documentName;
  const char* jobKindText;
  const char* printerName;
  const char* jobOwner;
  const char* reserved;
  const char* destinationName;
  const char* destinationNumber;
  BYTE hour;
  BYTE minute;
};
static_assert(sizeof(JobIdentityDesc) == 88);
static_assert(
    offsetof(JobIdentityDesc, setting320) == 4 && offsetof(JobIdentityDesc, zero) == 8 &&
    offsetof(JobIdentityDesc, jobKind) == 12 && offsetof(JobIdentityDesc, portName) == 16 &&
    offsetof(JobIdentityDesc, documentName) == 24 && offsetof(JobIdentityDesc, jobKindText) == 32 &&
    offsetof(JobIdentityDesc, printerName) == 40 && offsetof(JobIdentityDesc, jobOwner) == 48 &&
    offsetof(JobIdentityDesc, reserved) == 56 && offsetof(JobIdentityDesc, destinationName) == 64 &&
    offsetof(JobIdentityDesc, destinationNumber) == 72 && offsetof(JobIdentityDesc, hour) == 80 &&
    offsetof(JobIdentityDesc, minute) == 81);

// Offsets of the six texts from stringBase.
inline constexpr WORD TKT_STRING_SUFFIX_LONG = 0;   // suffix format, long names
inline constexpr WORD TKT_STRING_SUFFIX_SHORT = 1;  // suffix format, short names
inline constexpr WORD TKT_STRING_CUT = 2;
inline constexpr WORD TKT_STRING_MORE = 3;
inline constexpr WORD TKT_STRING_NUMBER_PREFIX = 4;
inline constexpr WORD TKT_STRING_BOX_SEPARATOR = 5;

// Builds the record and its descriptor and hands them to the ticket hook.
// Answers the result the hook leaves, or 0 at once for a missing ticket
// buffer (64 bytes) or when a step fails. The record is freed before it
// returns.
DWORD tkt_BuildJobIdentity(const JobIdentityInput* input, char* ticket);

// The record and descriptor tkt_BuildJobIdentity hands on (the
// descriptor's pointers point into record). FALSE when a step fails.
BOOL tkt_FillJobIdentity(const JobIdentityInput* input, JobIdentity* record, JobIdentityDesc* desc);

// The ticket hook: answers 1 and leaves result and ticket untouched.
WORD cns_SubmitJobRecord(DWORD* result, char* ticket, const JobIdentityDesc* desc);

BOOL tkt_GetJobOwner(const JobIdentityInput* input, char* owner);
BOOL tkt_GetPrinterAndPort(const JobIdentityInput* input, char* printer, char* port);
BOOL tkt_BuildBoxText(const JobIdentityInput* input, char* text);
BOOL tkt_GetOptionName(const JobIdentityInput* input, char* text);
// String id of module in the ANSI code page into a zeroed buffer of size
// bytes; the bytes written, 0 when the string is missing.
INT tkt_LoadAnsiString(HMODULE module, UINT id, char* out, INT size);
// The destination texts of destination index of a checked DFaxList (fax.h)
// for a job of count destinations: name and number into 33-byte buffers,
// the suffixes from the texts at stringBase (5139 pxlui, 7 pxlgfx). FALSE
// for a missing entry or text.
BOOL tkt_FormatFaxDestination(HMODULE module, const void* faxList, WORD index, WORD count,
                              char* name, char* number, WORD stringBase);
