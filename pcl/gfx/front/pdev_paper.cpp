// The papers of a device context: the document paper (what the document is
// laid out on) and the output paper (what the printer is asked for), from
// the DEVMODE's form name, paper code or custom size, the model's paper
// records, the spooler's forms and the settings.
#include <platform/win32.h>

#include "description/ddd.h"

#include "ddmid.h"
#include "front/gfx_ddd.h"
#include "front/gfx_forms.h"
#include "job/job_access.h"
#include "stores/pds.h"
#include "front/pdev_api.h"
#include "util/utl.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {

constexpr WORD kUserPaperCode = 262;
constexpr WORD kCustomPaperCode = 256;  // setting 8: a size of the user's
constexpr WORD kAlignmentAttribute = 10;

// Answers of the searches.
constexpr WORD kFound = 0;
constexpr WORD kError = 1;
constexpr WORD kNotFound = 2;

// dmFields bits.
constexpr LONG kFieldOrientation = 0x1;
constexpr LONG kFieldPaperSize = 0x2;
constexpr LONG kFieldPaperLength = 0x4;
constexpr LONG kFieldPaperWidth = 0x8;
constexpr LONG kFieldFormName = 0x10000;

const PaperRecord* AsPaper(const DescriptionRecord* record) {
  return record != nullptr && record->kind == DDD_KIND_PAPER
             ? static_cast<const PaperRecord*>(record)
             : nullptr;
}

void Drop(DescriptionRecord** record) {
  if (*record != nullptr) ddd_FreeRecord(record, -1);
}

WORD SearchStatus(WORD status) {
  return status == DDD_OK ? kFound : status == DDD_NOT_FOUND ? kNotFound : kError;
}

LONG Units(LONG tenthMm) { return pdev_TenthMmToUnits(tenthMm); }
// A size in 0.1 mm; no size is below nothing.
LONG TenthMm(LONG units) {
  return units <= 0 ? 0 : pdev_UnitsToMicrons(static_cast<DWORD>(units)) / 100;
}

bool EdgeToEdge(Pdev* pdev) {
  return utl_GetEffectiveInt(&pdev->settings, pdev->printerBlock, DDMID_EDGE_TO_EDGE, 0) == 1;
}

void SetName(PdevPaper* paper, LPCWSTR name) {
  std::memset(paper->name, 0, sizeof paper->name);
  if (name != nullptr) gfx_CopyWideBounded(paper->name, name, kPdevPaperNameChars);
}

bool IsVariable(const PaperRecord* p) {
  return p->size.a != p->maxSize.a || p->size.b != p->maxSize.b;
}

bool SizeInRange(const PaperRecord* p, LONG width, LONG length) {
  const LONG w = TenthMm(width);
  const LONG l = TenthMm(length);
  return p->size.a <= w && w <= p->maxSize.a && p->size.b <= l && l <= p->maxSize.b;
}

bool SmallerThan(const PaperRecord* p, LONG width, LONG length) {
  return Units(p->size.a) < width || Units(p->size.b) < length;
}

// The record's margins (left, top, right, bottom in 0.1 mm); none edge to edge.
void Margins(const PaperRecord* p, bool edge, LONG m[4]) {
  m[0] = edge ? 0 : p->margins[0].a;
  m[1] = edge ? 0 : p->margins[0].b;
  m[2] = edge ? 0 : p->margins[1].a;
  m[3] = edge ? 0 : p->margins[1].b;
}

// Size and printable rectangle from a size and margins in 0.1 mm.
void Place(PdevPaper* paper, LONG width, LONG length, const LONG m[4]) {
  paper->width = Units(width);
  paper->length = Units(length);
  paper->printable = RECTL{Units(m[0]), Units(m[1]), Units(width - m[2]), Units(length - m[3])};
}

// Searches over the model's paper records by position; kFound with the
// record (the caller frees it), kNotFound past the last one.
template <typename Match>
WORD FindPaper(Pdev* pdev, Match match, DescriptionRecord** out) {
  *out = nullptr;
  for (WORD position = 1;; ++position) {
    DescriptionRecord* record = nullptr;
    const WORD status =
        ddd_GetRecordByIndex(1, pdev->model, pdev->companion, DDD_KIND_PAPER, position, &record);
    if (status != DDD_OK) return SearchStatus(status);
    const PaperRecord* paper = AsPaper(record);
    if (paper != nullptr && match(paper)) {
      *out = record;
      return kFound;
    }
    Drop(&record);
  }
}

WORD FindByName(Pdev* pdev, LPCWSTR name, DescriptionRecord** out) {
  if (name == nullptr || name[0] == 0) {
    *out = nullptr;
    return kNotFound;
  }
  return FindPaper(
      pdev,
      [name](const PaperRecord* p) {
        LPCWSTR own = ddd_GetRecordName(p);
        return own != nullptr && std::u16string_view(own) == std::u16string_view(name);
      },
      out);
}

// Within 1 mm in both directions.
WORD FindBySize(Pdev* pdev, LONG width, LONG length, DescriptionRecord** out) {
  const LONG w = TenthMm(width);
  const LONG l = TenthMm(length);
  return FindPaper(
      pdev,
      [w, l](const PaperRecord* p) {
        return std::abs(p->size.a - w) <= 10 && std::abs(p->size.b - l) <= 10;
      },
      out);
}

WORD FindByCode(Pdev* pdev, WORD code, DescriptionRecord** out) {
  *out = nullptr;
  if (code == 0) return kError;
  const ULONGLONG value = code;
  WORD kind = 0;
  const WORD status = SearchStatus(
      ddd_FindSettingRecord(1, pdev->model, pdev->companion, DDD_ID_PAPER, &value, &kind, out));
  if (status == kFound && AsPaper(*out) == nullptr) {
    Drop(out);
    return kError;
  }
  return status;
}

// The paper the model defaults to (setting 8's default, which follows the
// paper region).
WORD FindDefault(Pdev* pdev, DescriptionRecord** out) {
  *out = nullptr;
  void* block = nullptr;
  WORD type = 0;
  if (ddd_ReadDefaultValue(pdev->model, pdev->companion, 8, &block, &type) != DDD_OK ||
      block == nullptr) {
    if (block != nullptr) ddd_FreeRecord(&block, 0);
    return kError;
  }
  WORD code = 0;
  std::memcpy(&code, block, sizeof code);
  ddd_FreeRecord(&block, 0);
  return FindByCode(pdev, code, out);
}

// The record of the paper named by a spooler form: by its built-in form
// number as paper code, failing that (or for other forms) by name.
WORD FindByForm(Pdev* pdev, LPCWSTR name, DescriptionRecord** out) {
  const DWORD builtin =
      name != nullptr && name[0] != 0 ? gfx_FindBuiltinFormIndex(pdev->printer, name) : 0;
  if (builtin != 0 && builtin <= 0xFFFF &&
      FindByCode(pdev, static_cast<WORD>(builtin), out) == kFound) {
    return kFound;
  }
  return FindByName(pdev, name, out);
}

// Name, size and margins of a record; the paper keeps the record.
bool FillFromRecord(DescriptionRecord* record, PdevPaper* paper, bool edge) {
  const PaperRecord* p = AsPaper(record);
  if (p == nullptr || p->size.a == 0 || p->size.b == 0) return false;
  SetName(paper, p->name);
  LONG m[4];
  Margins(p, edge, m);
  Place(paper, p->size.a, p->size.b, m);
  paper->landscape = 0;
  paper->record = record;
  return true;
}

// A paper of the user's size (0.1 mm) with the margins of the user-defined
// paper; the right and bottom margins take up what the model's alignment
// step leaves over. A model without that paper prints to the edges.
bool SetUserSizeMargins(Pdev* pdev, LONG width, LONG length, PdevPaper* paper) {
  DescriptionRecord* user = nullptr;
  const WORD status = FindByCode(pdev, kUserPaperCode, &user);
  if (status == kError) return false;
  LONG m[4] = {0, 0, 0, 0};
  if (status == kFound) Margins(AsPaper(user), EdgeToEdge(pdev), m);
  WORD step = 0;
  if (ddd_ReadAttribute(pdev->model, kAlignmentAttribute, sizeof step, 0, &step) == DDD_OK &&
      step > 1) {
    m[2] += width % step;
    m[3] += length % step;
  }
  Place(paper, width, length, m);
  if (user != nullptr && ddd_FreeRecord(&user, -1) != DDD_OK) return false;
  return true;
}

void SetMarginsForSize(PdevPaper* paper, const PaperRecord* p, LONG width, LONG length, bool edge) {
  LONG m[4];
  Margins(p, edge, m);
  Place(paper, width, length, m);
}

// A record of a built-in spooler form takes the spooler's name of the form.
void UseSpoolerFormName(Pdev* pdev, PdevPaper* paper) {
  if (paper->record == nullptr || !pds_IsBuiltinForm(pdev->printer, paper->record->id)) return;
  LPWSTR name = pds_DupFormName(pdev->printer, paper->record->id);
  if (name == nullptr) return;
  SetName(paper, name);
  GlobalFree(name);
}

// The model's default paper; its record is not kept.
// The default paper's size and margins without its name or record: the
// document names no paper, so the output paper is chosen as for a paper
// of no record (the default one, marked substituted), which a later change
// of the paper region can choose again.
bool UseDefaultPaper(Pdev* pdev, PdevPaper* paper) {
  DescriptionRecord* record = nullptr;
  if (FindDefault(pdev, &record) != kFound) return false;
  const bool ok = FillFromRecord(record, paper, EdgeToEdge(pdev));
  paper->record = nullptr;
  SetName(paper, nullptr);
  Drop(&record);
  return ok;
}

// 1 done, 2 no such form (go on), 0 failure.
int DocumentPaperFromForm(Pdev* pdev, PdevPaper* paper) {
  const WCHAR* name = job_GetSettingString(pdev, DDMID_FORM_NAME);
  if (name == nullptr) return 2;
  SHORT form[6] = {};
  const WORD found = gfx_GetFormMetricsTenthMm(pdev->printer, name, 0, form);
  if (found == PDS_FORM_NOT_FOUND) return 2;
  if (found != PDS_OK) return 0;
  SetName(paper, name);
  DescriptionRecord* record = nullptr;
  const WORD status = FindByForm(pdev, name, &record);
  if (status == kNotFound) return SetUserSizeMargins(pdev, form[0], form[1], paper) ? 1 : 0;
  if (status != kFound) return 0;
  const PaperRecord* p = AsPaper(record);
  bool ok = true;
  if (IsVariable(p)) {
    ok = SetUserSizeMargins(pdev, form[0], form[1], paper);
  } else {
    SetMarginsForSize(paper, p, form[0], form[1], EdgeToEdge(pdev));
  }
  paper->record = record;
  paper->substituted = 0;
  return ok ? 1 : 0;
}

bool DocumentPaperFromCode(Pdev* pdev, PdevPaper* paper) {
  const WORD code = job_GetSettingWord(pdev, DDMID_PAPER_SIZE);
  DescriptionRecord* record = nullptr;
  const WORD status = FindByCode(pdev, code, &record);
  if (status == kError && code != 0) return false;
  if (status == kFound && !IsVariable(AsPaper(record))) {
    if (!FillFromRecord(record, paper, EdgeToEdge(pdev))) {
      Drop(&record);
      return false;
    }
    UseSpoolerFormName(pdev, paper);
    return true;
  }
  SHORT form[6] = {};
  const WORD found = code != 0 ? gfx_GetFormMetricsTenthMm(pdev->printer, nullptr, code, form)
                               : PDS_FORM_NOT_FOUND;
  if (found == PDS_OK) {
    SetName(paper, nullptr);
    const bool ok = SetUserSizeMargins(pdev, form[0], form[1], paper);
    paper->record = record;
    return ok;
  }
  Drop(&record);
  if (found != PDS_FORM_NOT_FOUND) return false;
  return UseDefaultPaper(pdev, paper);
}

bool DocumentPaperFromSize(Pdev* pdev, PdevPaper* paper) {
  const LONG width = static_cast<SHORT>(job_GetSettingWord(pdev, DDMID_PAPER_WIDTH));
  const LONG length = static_cast<SHORT>(job_GetSettingWord(pdev, DDMID_PAPER_LENGTH));
  // A size of nothing or less is no paper: the printer's default is used.
  if (width <= 0 || length <= 0) return UseDefaultPaper(pdev, paper);
  DescriptionRecord* record = nullptr;
  const WORD status = FindBySize(pdev, Units(width), Units(length), &record);
  if (status == kNotFound) {
    SetName(paper, nullptr);
    return SetUserSizeMargins(pdev, width, length, paper);
  }
  if (status != kFound) return false;
  if (!IsVariable(AsPaper(record))) {
    if (!FillFromRecord(record, paper, EdgeToEdge(pdev))) {
      Drop(&record);
      return false;
    }
    UseSpoolerFormName(pdev, paper);
    return true;
  }
  SetName(paper, nullptr);
  if (!SetUserSizeMargins(pdev, width, length, paper)) {
    Drop(&record);
    return false;
  }
  paper->record = record;
  return true;
}

bool DocumentPaperAsAsked(Pdev* pdev, PdevPaper* paper) {
  const LONG fields = job_GetSettingLong(pdev, DDMID_FIELDS);
  if (fields & kFieldFormName) {
    const int fromForm = DocumentPaperFromForm(pdev, paper);
    if (fromForm != 2) return fromForm == 1;
  }
  if ((fields & (kFieldPaperLength | kFieldPaperWidth)) == 0) {
    return (fields & kFieldPaperSize) ? DocumentPaperFromCode(pdev, paper)
                                      : UseDefaultPaper(pdev, paper);
  }
  return DocumentPaperFromSize(pdev, paper);
}

bool HasPrintableArea(const PdevPaper& paper) {
  return paper.printable.left < paper.printable.right && paper.printable.top < paper.printable.bottom;
}

// A paper its margins leave nothing of (a form of a millimetre square, a
// size below the margins) cannot take a page: the model's default paper is
// used, as for a document that names none.
bool ResolveDocumentPaper(Pdev* pdev, PdevPaper* paper) {
  if (!DocumentPaperAsAsked(pdev, paper)) return false;
  if (HasPrintableArea(*paper)) return true;
  Drop(&paper->record);
  *paper = PdevPaper{};
  return UseDefaultPaper(pdev, paper) && HasPrintableArea(*paper);
}

// The output paper is the document paper on another record.
void CopyWithRecord(PdevPaper* out, const PdevPaper& document, DescriptionRecord* record,
                    LONG substituted) {
  *out = document;
  out->record = record;
  out->substituted = substituted;
}

// 1 done, 2 go on, 0 failure.
int OutputPaperFromWanted(Pdev* pdev, PdevPaper* out) {
  const WORD wanted = job_GetSettingWord(pdev, DDMID_OUTPUT_SIZE);
  if (wanted == OUTPUT_SIZE_SAME_AS_PAPER) return 2;
  DescriptionRecord* record = nullptr;
  const WORD status = FindByCode(pdev, wanted, &record);
  if (status == kNotFound || (status == kError && wanted == 0)) return 2;
  if (status != kFound) return 0;
  const PaperRecord* p = AsPaper(record);
  SHORT form[6] = {};
  const WORD found = pds_IsBuiltinForm(pdev->printer, wanted)
                         ? gfx_GetFormMetricsTenthMm(pdev->printer, nullptr, wanted, form)
                         : gfx_GetFormMetricsTenthMm(pdev->printer, p->name, 0, form);
  const bool edge = EdgeToEdge(pdev);
  if (found == PDS_OK) {
    SetMarginsForSize(out, p, form[0], form[1], edge);
    SetName(out, p->name);
    out->record = record;
    out->substituted = 0;
    UseSpoolerFormName(pdev, out);
    return 1;
  }
  if (!IsVariable(p) && FillFromRecord(record, out, edge)) {
    UseSpoolerFormName(pdev, out);
    return 1;
  }
  Drop(&record);
  return 0;
}

// The output paper is the model's default paper (the record found for it,
// which the paper keeps), marked substituted.
bool SubstituteDefault(Pdev* pdev, DescriptionRecord* fallback, PdevPaper* out) {
  if (!FillFromRecord(fallback, out, EdgeToEdge(pdev))) {
    Drop(&fallback);
    return false;
  }
  UseSpoolerFormName(pdev, out);
  out->substituted = 1;
  return true;
}

bool ResolveOutputPaper(Pdev* pdev, const PdevPaper& document, PdevPaper* out) {
  const int fromWanted = OutputPaperFromWanted(pdev, out);
  if (fromWanted != 2) return fromWanted == 1;
  DescriptionRecord* record = nullptr;
  const WORD status = FindByForm(pdev, document.name, &record);
  if (status == kFound) {
    const PaperRecord* p = AsPaper(record);
    if (!pdev_PaperHasXlMediaCode(record)) {
      // The printer cannot be asked for this paper by name: the default
      // paper is fed instead, and the page is placed on it as it is when
      // the default paper is at least as large.
      Drop(&record);
      DescriptionRecord* fallback = nullptr;
      if (FindDefault(pdev, &fallback) != kFound) return false;
      if (!SmallerThan(AsPaper(fallback), document.width, document.length)) {
        CopyWithRecord(out, document, fallback, 1);
        return true;
      }
      return SubstituteDefault(pdev, fallback, out);
    }
    if (!IsVariable(p) || SizeInRange(p, document.width, document.length)) {
      CopyWithRecord(out, document, record, 0);
      return true;
    }
    Drop(&record);
  } else if (status != kNotFound) {
    return false;
  }
  if (job_GetSettingWord(pdev, DDMID_PAPER_SIZE) == kCustomPaperCode) {
    DescriptionRecord* user = nullptr;
    const WORD found = FindByCode(pdev, kUserPaperCode, &user);
    if (found == kFound) {
      CopyWithRecord(out, document, user, 0);
      return true;
    }
  }
  DescriptionRecord* fallback = nullptr;
  return FindDefault(pdev, &fallback) == kFound && SubstituteDefault(pdev, fallback, out);
}

// Turns the document paper for landscape.
void TurnLandscape(PdevPaper* paper) {
  const RECTL old = paper->printable;
  const LONG width = paper->width;
  paper->printable = RECTL{old.top, width - old.right, old.bottom, width - old.left};
  paper->width = paper->length;
  paper->length = width;
  paper->landscape = 1;
}

}  // namespace

int pdev_PaperHasXlMediaCode(const DescriptionRecord* record) {
  return gfx_PaperHasXlMediaCode(record);
}

WORD pdev_FindDefaultPaperRecord(Pdev* pdev, DescriptionRecord** record) {
  if (!pdev_IsValid(pdev) || record == nullptr) return kError;
  return FindDefault(pdev, record);
}

int pdev_FillPaperFromRecord(DescriptionRecord* record, PdevPaper* paper, int edgeToEdge) {
  if (paper == nullptr) return 0;
  return FillFromRecord(record, paper, edgeToEdge != 0) ? 1 : 0;
}

int pdev_RefillSubstitutedPaper(Pdev* pdev) {
  if (!pdev_IsValid(pdev)) return -1;
  PdevPaper* out = &pdev->outputPaper;
  if (!out->substituted) return 0;
  DescriptionRecord* record = nullptr;
  if (FindDefault(pdev, &record) != kFound) return -1;
  DescriptionRecord* old = out->record;
  if (!FillFromRecord(record, out, EdgeToEdge(pdev))) {
    out->record = old;
    Drop(&record);
    return -1;
  }
  UseSpoolerFormName(pdev, out);
  Drop(&old);
  return 0;
}

int pdev_ResolvePapers(Pdev* pdev) {
  if (pdev == nullptr) return 0;
  for (PdevPaper* paper : {&pdev->paper, &pdev->outputPaper}) {
    Drop(&paper->record);
    *paper = PdevPaper{};
  }
  if (!ResolveDocumentPaper(pdev, &pdev->paper)) return 0;
  if (!ResolveOutputPaper(pdev, pdev->paper, &pdev->outputPaper)) return 0;
  if ((job_GetSettingLong(pdev, DDMID_FIELDS) & kFieldOrientation) &&
      job_GetSettingWord(pdev, DDMID_ORIENTATION) == 2) {
    TurnLandscape(&pdev->paper);
  }
  return 1;
}
