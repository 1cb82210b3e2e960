// The PJL lines that end a job, and the page count written into a header
// composed before the count was known.
#include "job/pjl.h"

#include "description/ddd.h"

#include <string>

namespace {

// Writes the bytes that close a job and fills a page count into a header that already exists. One
// flag of the model selects the @PJL or the plain form for both tasks. The size functions give
// bounds for the buffer a caller passes to the matching writer, and the writers return the bytes
// put, without the terminating 0, or a negative code.
constexpr WORD kAttrModelFlags = 26;
constexpr WCHAR kEojJobAttr[] = u"@PJL EOJ";
constexpr WCHAR kEojPlain[] = u"@EOJO";
// The sequence takes 9 bytes and its terminating 0 one more, so 14 leaves slack.
constexpr INT kUelBound = 14;
// Must match the run of spaces left in the header. The longest text, with count 65535, takes 30
// bytes here and 11 in the plain form.
constexpr DWORD kPagePaddingJobAttr = 38;
constexpr DWORD kPagePaddingPlain = 20;

bool JobAttrForm(DescriptionFile* model) {
  return (ddd_GetAttributeValue(model, kAttrModelFlags, sizeof(DWORD), 0) & PJL_FLAG_JOBATTR) != 0;
}

LPCWSTR EojText(DescriptionFile* model) { return JobAttrForm(model) ? kEojJobAttr : kEojPlain; }

// Counts characters, which equal bytes only because the texts measured here are ASCII.
INT Length(LPCWSTR text) { return static_cast<INT>(std::u16string_view(text).size()); }

INT PutEojLine(DescriptionFile* model, PjlBuffer* out) {
  WCHAR lineEnd[2];
  const INT end = pjl_GetLineEnd(lineEnd);
  if (end < 0) return end;
  return pjl_PutPair(EojText(model), lineEnd, out);
}

}  // namespace

// For the @PJL form this is 1 + 9 + 8 + 5 = 23, while the writer puts 18 bytes and a terminating
// 0.
INT pjl_GetTrailerMaxSize(DescriptionFile* model, DescriptionFile* /*companion*/) {
  WCHAR lineEnd[2];
  const INT end = pjl_GetLineEnd(lineEnd);
  if (end < 0) return end;
  return end + 9 + Length(EojText(model)) + 5;
}

INT pjl_WriteTrailer(DescriptionFile* model, DescriptionFile* /*companion*/, char* buffer,
                     DWORD capacity) {
  PjlBuffer out{buffer, capacity, 0};
  const INT uel = pjl_PutUel(&out);
  if (uel < 0) return uel;
  const INT line = PutEojLine(model, &out);
  return line < 0 ? line : uel + line;
}

INT pjl_GetUelMaxSize() { return kUelBound; }

INT pjl_WriteTrailerUel(char* buffer, DWORD capacity) {
  PjlBuffer out{buffer, capacity, 0};
  return pjl_PutUel(&out);
}

INT pjl_GetEojLineMaxSize(DescriptionFile* model, DescriptionFile* /*companion*/) {
  WCHAR lineEnd[2];
  const INT end = pjl_GetLineEnd(lineEnd);
  if (end < 0) return end;
  return end + Length(EojText(model)) + 5;
}

INT pjl_WriteEojLine(DescriptionFile* model, DescriptionFile* /*companion*/, char* buffer,
                     DWORD capacity) {
  PjlBuffer out{buffer, capacity, 0};
  return PutEojLine(model, &out);
}

BOOL pjl_PatchPageCount(DescriptionFile* model, DescriptionFile* /*companion*/, WORD count,
                        DWORD offset, char* header, DWORD headerLength) {
  // Offset 0 means there is no place to fill, which counts as success.
  if (offset == 0) return TRUE;
  if (header == nullptr) return FALSE;
  const bool jobAttr = JobAttrForm(model);
  const DWORD padding = jobAttr ? kPagePaddingJobAttr : kPagePaddingPlain;
  // Only the padding itself may be overwritten: an offset that does not
  // lead to it names some other part of the header.
  if (offset > headerLength || headerLength - offset < padding) return FALSE;
  // The whole run is checked before a byte changes. A second call on the same place fails, because
  // the text of the first now stands there.
  for (DWORD i = 0; i < padding; ++i) {
    if (header[offset + i] != ' ') return FALSE;
  }
  std::string text = jobAttr ? "@PJL SET JOBATTR=\"@BKTP=" : "@BKTP=";
  text += std::to_string(count);
  if (jobAttr) text += '"';
  if (text.size() > padding) return FALSE;
  // No terminating 0 is written and the leftover spaces stay, so the header keeps its length:
  // count 12 takes 27 of the 38 bytes.
  for (size_t i = 0; i < text.size(); ++i) header[offset + i] = text[i];
  return TRUE;
}
