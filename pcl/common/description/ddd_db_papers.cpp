// Papers of the description: the paper behind an option value, default
// paper sizes and names, the size tolerance, searches over the paper
// options, and the codes of the user-defined paper sizes.
#include "description/ddd_db_internal.h"
#include "ddmid.h"

#include <cstdlib>

namespace {

// Two sizes are the same paper when neither dimension differs by more
// than this (1 mm).
constexpr LONG kSizeTolerance = 10;

// The codes form two runs, 262-266 for 5 slots and 287-301 for the other 15; 267-286 between them
// are no user codes. The five bounds and the two slot counts must change together.
constexpr WORD kFirstUserCodeLow = 262;  // slots 0-4
constexpr WORD kLastUserCodeLow = 266;
constexpr WORD kFirstUserCodeHigh = 287;  // slots 5-19
constexpr WORD kLastUserCodeHigh = 301;
constexpr INT kUserSlots = 20;
constexpr INT kLowSlots = 5;

// The paper record an option links to; null when it links to none.
DescriptionRecord* LinkedPaper(DescriptionDb* db, const DescriptionRecord* option, WORD* status) {
  WORD kind = 0;
  DescriptionRecord* paper = nullptr;
  WORD read = ddd_GetLinkedRecord(0, db->model, db->companion, option, &kind, &paper);
  if (read != DDD_OK) {
    *status = ddd_DbStatus(read);
    return nullptr;
  }
  // Callers cast the result to PaperRecord, so both the reported kind and the record's own kind
  // must say paper. A record of another kind is freed here and reported as a failure.
  if (kind != DDD_KIND_PAPER || paper == nullptr || paper->kind != DDD_KIND_PAPER) {
    ddd_FreeRecord(&paper, -1);
    *status = DDB_FAILED;
    return nullptr;
  }
  return paper;
}

// The paper of the setting's default option.
DescriptionRecord* DefaultPaper(DescriptionDb* db, WORD ddmid, WORD* status) {
  DescriptionRecord* setting = nullptr;
  if (!ddd_GetSettingInfo(db, ddmid, nullptr, nullptr, nullptr, &setting, status)) return nullptr;
  WORD kind = 0;
  DescriptionRecord* option = nullptr;
  // Asks with 1 and option number 0 for the default, where ddd_FindPaperOption passes 0 and
  // numbers from 1.
  WORD read = ddd_GetSettingOption(0, 1, db->model, db->companion, setting, 0, &kind, &option);
  ddd_ReleaseRecord(setting);
  if (read != DDD_OK) {
    *status = ddd_DbStatus(read);
    return nullptr;
  }
  DescriptionRecord* paper = LinkedPaper(db, option, status);
  // The paper is a record of its own, so the option is released whether or not a paper was found;
  // a failure is already in the status.
  ddd_ReleaseRecord(option);
  return paper;
}

// Caps a size at 32767, the largest SHORT: 40000 becomes 32767, where a plain cast would turn it
// into -25536.
SHORT Dimension(WORD value) { return value > 0x7FFF ? SHORT(0x7FFF) : SHORT(value); }

// A search by name needs a non-null wanted name, which ddd_FindPaperOption checks before it
// starts. A paper without a name matches no name.
bool PaperMatches(const PaperRecord& paper, WORD mode, const PaperChoice& wanted) {
  switch (mode) {
    case DDB_PAPER_BY_CODE:
      return paper.id == wanted.code;
    case DDB_PAPER_BY_SIZE:
      return ddd_SizesMatch(paper.size.a, paper.size.b, wanted.width, wanted.length);
    case DDB_PAPER_BY_NAME:
      return paper.name != nullptr && wcscmp(paper.name, wanted.name) == 0;
    default:
      return false;
  }
}

}  // namespace

// Goes from the value to the option that holds it, then from that option to its linked paper. The
// option is released on both outcomes, and the status becomes DDB_OK only once a paper is in hand;
// until then it keeps the code of the step that failed.
DescriptionRecord* ddd_GetPaperRecordOfValue(DescriptionDb* db, WORD ddmid, const ULONGLONG* value,
                                             WORD* status) {
  ddb_SetStatus(status, DDB_FAILED);
  if (db == nullptr || value == nullptr || status == nullptr) return nullptr;
  DescriptionRecord* option = ddb_FindOptionOfValue(db, ddmid, value, status);
  if (option == nullptr) return nullptr;
  DescriptionRecord* paper = LinkedPaper(db, option, status);
  ddd_ReleaseRecord(option);
  if (paper != nullptr) *status = DDB_OK;
  return paper;
}

// Unlike the other lookups it accepts a null status, and it reports every failure as plain
// DDB_FAILED, so a caller cannot tell a missing option from lack of memory. The four outputs are
// written together or not at all.
BOOL ddd_GetPaperSizesOfValue(DescriptionDb* db, WORD ddmid, const ULONGLONG* value, SHORT* width,
                              SHORT* length, SHORT* maxWidth, SHORT* maxLength, WORD* status) {
  ddb_SetStatus(status, DDB_FAILED);
  if (width == nullptr || length == nullptr || maxWidth == nullptr || maxLength == nullptr)
    return FALSE;
  // Stands in for a null status, which ddd_GetPaperRecordOfValue would refuse.
  WORD ignored = 0;
  DescriptionRecord* paper =
      ddd_GetPaperRecordOfValue(db, ddmid, value, status != nullptr ? status : &ignored);
  if (paper == nullptr) {
    ddb_SetStatus(status, DDB_FAILED);
    return FALSE;
  }
  const NumberPair* size = ddd_GetPaperSize(paper);
  const NumberPair* maxSize = ddd_GetPaperMaxSize(paper);
  const bool ok = size != nullptr && maxSize != nullptr;
  if (ok) {
    *width = Dimension(size->a);
    *length = Dimension(size->b);
    *maxWidth = Dimension(maxSize->a);
    *maxLength = Dimension(maxSize->b);
  }
  // The sizes are copied out above, before the record they were taken from goes.
  ddd_ReleaseRecord(paper);
  ddb_SetStatus(status, ok ? DDB_OK : DDB_FAILED);
  return ok;
}

// A failure while finding the paper keeps its own status code, such as DDB_NO_MEMORY; a paper
// without a size gives DDB_FAILED. Width and length are left untouched on failure.
BOOL ddd_GetDefaultPaperSize(DescriptionDb* db, WORD ddmid, SHORT* width, SHORT* length,
                             WORD* status) {
  ddb_SetStatus(status, DDB_FAILED);
  if (db == nullptr || width == nullptr || length == nullptr || status == nullptr) return FALSE;
  DescriptionRecord* paper = DefaultPaper(db, ddmid, status);
  if (paper == nullptr) return FALSE;
  const NumberPair* size = ddd_GetPaperSize(paper);
  if (size != nullptr) {
    *width = Dimension(size->a);
    *length = Dimension(size->b);
  }
  ddd_ReleaseRecord(paper);
  *status = size != nullptr ? DDB_OK : DDB_FAILED;
  return size != nullptr;
}

LPWSTR ddd_GetDefaultPaperName(DescriptionDb* db, WORD ddmid, WORD* status) {
  ddb_SetStatus(status, DDB_FAILED);
  if (db == nullptr || status == nullptr) return nullptr;
  DescriptionRecord* paper = DefaultPaper(db, ddmid, status);
  if (paper == nullptr) return nullptr;
  LPCWSTR stored = static_cast<const PaperRecord*>(paper)->name;
  // The copy must come before the release, since the stored name belongs to the record. Later the
  // stored pointer is only compared with null: a paper without a name gives DDB_FAILED, a failed
  // copy DDB_NO_MEMORY.
  LPWSTR name = ddd_DupText(stored, 0xFFFF);
  ddd_ReleaseRecord(paper);
  *status = name != nullptr ? DDB_OK : (stored != nullptr ? DDB_NO_MEMORY : DDB_FAILED);
  return name;
}

// Reads the options one at a time and stops at the first match, so with several matching papers
// the lowest option number wins. Whatever name *found held before is overwritten without being
// freed, so a caller that reuses the structure calls ddd_FreePaperChoiceName first.
BOOL ddd_FindPaperOption(DescriptionDb* db, WORD ddmid, WORD mode, const PaperChoice* wanted,
                         PaperChoice* found, WORD* status) {
  ddb_SetStatus(status, DDB_FAILED);
  if (db == nullptr || wanted == nullptr || found == nullptr || status == nullptr) return FALSE;
  if (mode == DDB_PAPER_BY_NAME && wanted->name == nullptr) return FALSE;
  if (mode != DDB_PAPER_BY_CODE && mode != DDB_PAPER_BY_SIZE && mode != DDB_PAPER_BY_NAME)
    return FALSE;
  DescriptionRecord* setting = nullptr;
  WORD count = 0;
  if (!ddd_GetSettingInfo(db, ddmid, nullptr, &count, nullptr, &setting, status)) return FALSE;
  *status = DDB_NOT_FOUND;
  BOOL answer = FALSE;
  for (WORD n = 1; n <= count; ++n) {
    WORD kind = 0;
    DescriptionRecord* option = nullptr;
    WORD read = ddd_GetSettingOption(0, 0, db->model, db->companion, setting, n, &kind, &option);
    // Running out of memory ends the search, because going on could report DDB_NOT_FOUND for a
    // paper that was never looked at. Other read errors only skip the option.
    if (read == DDD_NO_MEMORY) {
      *status = DDB_NO_MEMORY;
      break;
    }
    if (read != DDD_OK) continue;
    WORD linked = DDB_OK;
    DescriptionRecord* paper = LinkedPaper(db, option, &linked);
    // Released before the paper is examined, so the ways out below have only the paper and the
    // setting left to free.
    ddd_ReleaseRecord(option);
    if (paper == nullptr) {
      // An option without a readable paper is passed over, unless memory
      // ran out.
      if (linked == DDB_NO_MEMORY) {
        *status = DDB_NO_MEMORY;
        break;
      }
      continue;
    }
    const auto& record = *static_cast<const PaperRecord*>(paper);
    if (PaperMatches(record, mode, *wanted)) {
      *found = {record.id, Dimension(record.size.a), Dimension(record.size.b),
                ddd_DupText(record.name, 0xFFFF)};
      // A paper without a name is still a full match. When the copy of an existing name fails the
      // result is FALSE with DDB_NO_MEMORY, although code and size are already in *found.
      answer = record.name == nullptr || found->name != nullptr;
      *status = answer ? DDB_OK : DDB_NO_MEMORY;
      ddd_ReleaseRecord(paper);
      break;
    }
    ddd_ReleaseRecord(paper);
  }
  // All ways out of the loop are breaks, so the setting, which each option read needs, is released
  // once here.
  ddd_ReleaseRecord(setting);
  return answer;
}

// Two portrait or two landscape sizes are compared side by side: 2100 x 2970 and 2110 x 2970
// match, as the tolerance of 10 is inclusive, while a width of 2111 does not. Other pairs are
// compared turned, so 2100 x 2970 matches 2970 x 2100.
BOOL ddd_SizesMatch(LONG width1, LONG length1, LONG width2, LONG length2) {
  const bool bothPortrait = length1 > width1 && length2 > width2;
  const bool bothLandscape = width1 > length1 && width2 > length2;
  if (!bothPortrait && !bothLandscape) {
    // Different shapes, or a square: width against length.
    LONG turned = width2;
    width2 = length2;
    length2 = turned;
  }
  return std::labs(width1 - width2) <= kSizeTolerance &&
         std::labs(length1 - length2) <= kSizeTolerance;
}

// Clears the pointer after freeing, so a second call on the same choice does nothing.
void ddd_FreePaperChoiceName(PaperChoice* choice) {
  if (choice == nullptr || choice->name == nullptr) return;
  GlobalFree(choice->name);
  choice->name = nullptr;
}

BOOL dm_IsUserPaperCode(WORD code) { return dm_UserPaperSlotFromCode(code) >= 0; }

// Covers widths and lengths as one unbroken run of ids; the ids of the user paper names lie
// outside it.
BOOL dm_IsUserPaperSizeId(WORD ddmid) {
  return ddmid >= DDMID_FIRST_USER_PAPER_WIDTH && ddmid <= DDMID_LAST_USER_PAPER_LENGTH;
}

// The second run continues the numbering of the first: 262 gives slot 0, 266 slot 4, 287 slot 5
// and 301 slot 19, while 267 gives -1.
INT dm_UserPaperSlotFromCode(WORD code) {
  if (code >= kFirstUserCodeLow && code <= kLastUserCodeLow) return code - kFirstUserCodeLow;
  if (code >= kFirstUserCodeHigh && code <= kLastUserCodeHigh)
    return code - kFirstUserCodeHigh + kLowSlots;
  return -1;
}

// The inverse of dm_UserPaperSlotFromCode for slots 0-19: slot 4 gives 266, slot 5 jumps to 287
// and slot 19 gives 301.
INT dm_UserPaperCodeFromSlot(INT slot) {
  if (slot < 0 || slot >= kUserSlots) return -1;
  return slot < kLowSlots ? kFirstUserCodeLow + slot : kFirstUserCodeHigh + (slot - kLowSlots);
}
