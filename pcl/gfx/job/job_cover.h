// The fax cover sheet: one page whose content is a block of the printer's
// own cover records (a template stored in the printer, or the bytes of the
// driver's cover file, then the cover's texts with their places, fonts,
// sizes and character widths; numbers big-endian), carried in PassThrough
// data so that the page stays a page of the protocol.
#pragma once

#include "job/fax.h"

#include <platform/win32.h>

#include <string>
#include <vector>

struct Pdev;
struct FontMetrics;

// One recipient's cover inputs: his destination, then the list's subject
// and comment.
#pragma pack(push, 1)
struct FaxRecipient {
  DFaxEntry entry;
  WCHAR subject[41];
  WCHAR comment[671];
};
#pragma pack(pop)
static_assert(sizeof(FaxRecipient) == 2166);

struct CoverSettings {
  LONG variant;         // 0 or 1
  WCHAR shortHeader[6];
  LONG oneForAll;       // one cover for every recipient: the common text
  WCHAR common[30];
  LONGLONG title;       // 1 or 2 picks the title after the name
  LONGLONG organisationTitle;
  LONGLONG prefixedNumber;  // 1: the number with its dial prefix
  WCHAR senderName[42];
  WCHAR senderAddress[210];
  WCHAR senderNumber[2][32];
};

struct DialPrefixes {
  WCHAR first[7];
  WCHAR second[7];
};

// Place in 0.1 mm, size in 0.1 point, font kind 1 or 2.
struct CoverTextItem {
  WORD x;
  WORD y;
  SHORT size;
  SHORT font;
  WCHAR text[129];
};
inline constexpr int COVER_MAX_ITEMS = 40;

// Copies entry index of the list and the list's two texts; -1 when the
// list or the entry is missing.
int job_CopyFaxRecipient(const void* list, WORD index, FaxRecipient* out);
// Splits text at CR LF and where a line would pass width bytes (of the
// ANSI code page; a double-byte character is never cut), at most
// maxLines lines of at most 127 bytes. -1 when the text cannot be
// converted.
int job_SplitCoverText(LPCWSTR text, WORD width, WORD maxLines, std::vector<std::u16string>* lines);
// The cover's text items in the order they are written; strings is the
// module holding the labels. -1 when a text cannot be converted; items
// beyond COVER_MAX_ITEMS are dropped.
int job_BuildCoverTextItems(HMODULE strings, const FaxRecipient* recipient,
                            const CoverSettings* settings, const DialPrefixes* prefixes,
                            std::vector<CoverTextItem>* items);
// The record block of the items: the cover header, then per item its font
// and size when they change and its text with the width of every
// character. fonts[k] is the metric block of font kind k + 1 and ids[k] its
// identifier; resolution in dots per inch. -1 for a font without metrics
// or a character the font has no width for.
int job_BuildCoverRecords(const std::vector<CoverTextItem>& items, FontMetrics* const fonts[2],
                          const WORD ids[2], LONG resolutionX, LONG resolutionY,
                          std::vector<BYTE>* out);
// The "Eg" record naming the template of path (its file name without
// folder and extension); empty when the name is.
int job_BuildTemplateRecord(LPCWSTR path, std::vector<BYTE>* out);

// Prints recipient's cover sheet as one page of the job: on the fax paper
// when the job sends only the cover or the cover is the printer's template,
// else on the job's own sheet (a per-recipient job's: the one its first
// output found).
// -1 on any failure (the callers give up the job or the recipient).
int job_PrintCoverSheet(Pdev* pdev, const FaxRecipient* recipient);
