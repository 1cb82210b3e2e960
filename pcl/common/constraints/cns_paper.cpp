// Paper-size fit checks: does the paper fit its source, bin or finisher, and
// does a user-defined size lie within what the printer accepts. Sizes are
// in tenths of a millimetre, width first.
#include "constraints/cns_internal.h"

#include "description/ddd_db.h"
#include "ddmid.h"

#include <algorithm>
#include <memory>

namespace {

constexpr WORD kModelFlagsItem = 26;
// Model flag: the tray always comes from the driver's own source setting.
constexpr DWORD kSourceAlwaysOwn = 0x10;
// The driver's source value that hands the choice to dmDefaultSource.
constexpr WORD kSourceFollowsDefault = 258;
// The key of a paper table that says it takes user-defined sizes, and so
// has a size range.
constexpr WORD kUserSizeKey = 262;
// Fixed tables of the insert-paper checks.
constexpr WORD kInsertTableA = 4;
constexpr WORD kInsertTableB = 264;

// The shapes a user-defined size may have (both bounds included).
struct Shape {
  // In tenths of a millimetre, like the sizes they are compared with.
  LONG minWidth, maxWidth, minLength, maxLength;
};
constexpr Shape kShapeA = {1000, 3048, 1397, 4318};
// Shape A with width and length exchanged. The two overlap, so a size such as 2100 by 2970 has
// both shapes.
constexpr Shape kShapeB = {1397, 4318, 1000, 3048};

struct RecordDeleter {
  void operator()(DescriptionRecord* r) const { ddd_ReleaseRecord(r); }
};
using RecordHolder = std::unique_ptr<DescriptionRecord, RecordDeleter>;

// An empty holder stands for a missing database as well as a failed lookup. Callers judge it
// differently: the user paper limits take it as no limits, the paper dimensions as a failure.
RecordHolder GetRecord(DescriptionDb* db, WORD kind, WORD id) {
  DescriptionRecord* record = nullptr;
  if (db == nullptr || ddd_GetRecordById(0, db->model, db->companion, kind, id, 0, &record) !=
                           DDD_OK)
    return RecordHolder();
  return RecordHolder(record);
}

// Leaves *out untouched when the value cannot be read, so callers must test the answer before
// using it.
bool ReadWord(const SettingsContext* context, const SettingChange* change, WORD ddmid,
              WORD* out) {
  WORD type = 0;
  ULONGLONG slot = 0;
  if (cns_ValueFor(context, change, ddmid, &type, &slot) != 0) return false;
  *out = static_cast<WORD>(cns_SlotNumber(type, slot));
  return true;
}

bool ReadDword(const SettingsContext* context, const SettingChange* change, WORD ddmid,
               DWORD* out) {
  WORD type = 0;
  ULONGLONG slot = 0;
  if (cns_ValueFor(context, change, ddmid, &type, &slot) != 0) return false;
  *out = static_cast<DWORD>(cns_SlotNumber(type, slot));
  return true;
}

// The mode rule every action-kind check applies first.
bool SkippedByMode(WORD mode, WORD flags) {
  // The first two modes skip a rule only if its flags ask for it, while CNS_MODE_RESET_PAGE skips
  // the check whatever the flags say.
  return (mode == CNS_MODE_RESOLVE_DEFAULTS && (flags & CNS_RULE_SKIP_IN_RESOLVE) != 0) ||
         (mode == CNS_MODE_ENFORCE && (flags & CNS_RULE_SKIP_IN_ENFORCE) != 0) ||
         mode == CNS_MODE_RESET_PAGE;
}

bool Within(LONG value, LONG low, LONG high) { return low <= value && value <= high; }

// The paper of the output size setting, or of the paper size when the
// output size prints on the paper itself.
bool ReadPaperCode(const SettingsContext* context, const SettingChange* change, WORD* code,
                   WORD* bits) {
  // The bits record which settings the code was taken from, so that a conflict names the paper
  // size only when the output size deferred to it.
  WORD output = 0;
  if (!ReadWord(context, change, DDMID_OUTPUT_SIZE, &output)) return false;
  *bits |= CNS_PAPER_BIT_OUTPUT_SIZE;
  if (output != OUTPUT_SIZE_SAME_AS_PAPER) {
    *code = output;
    return true;
  }
  *bits |= CNS_PAPER_BIT_PAPER_SIZE;
  return ReadWord(context, change, DDMID_PAPER_SIZE, code);
}

// One row of the source-fit checks by action kind.
struct SourceFitRow {
  // Each row pairs a paper with the table it must fit. Action kinds 4 and 10 to 12 have no row,
  // since cns_CheckActionKind sends them to checks of their own.
  WORD actionKind;
  enum Paper { kPaper, kInsertA, kInsertB } paper;
  WORD tableKind;
  enum Table { kSource, kBin, kOutputBin, kBanner, kFixedA, kFixedB } table;
  // The paper bits a misfit may report. For the fixed tables they are reported as they stand, for
  // the others only those whose settings were read.
  WORD reported;
};
constexpr SourceFitRow kSourceFit[] = {
    {1, SourceFitRow::kPaper, DDD_KIND_SOURCE_TABLE, SourceFitRow::kSource, 0xF},
    {2, SourceFitRow::kPaper, DDD_KIND_SOURCE_TABLE, SourceFitRow::kBin, 0x13},
    {3, SourceFitRow::kPaper, DDD_KIND_BIN_TABLE, SourceFitRow::kOutputBin, 0x23},
    {5, SourceFitRow::kInsertA, DDD_KIND_SOURCE_TABLE, SourceFitRow::kFixedA, 0x40},
    {6, SourceFitRow::kInsertB, DDD_KIND_SOURCE_TABLE, SourceFitRow::kFixedB, 0x80},
    {7, SourceFitRow::kInsertB, DDD_KIND_BIN_TABLE, SourceFitRow::kOutputBin, 0xA0},
    {8, SourceFitRow::kInsertA, DDD_KIND_BIN_TABLE, SourceFitRow::kOutputBin, 0x60},
    {9, SourceFitRow::kPaper, DDD_KIND_SOURCE_TABLE, SourceFitRow::kBanner, 0x803},
};

// The special-tray settings that name a fixed insert table, with their bits.
struct TrayBit {
  WORD ddmid;
  WORD bit;
};
constexpr TrayBit kTrayBits[] = {{DDMID_COVER_TRAY_2, CNS_PAPER_BIT_COVER_TRAY},
                                 {DDMID_END_SHEET_TRAY, CNS_PAPER_BIT_END_TRAY},
                                 {DDMID_INSERT_SHEET_TRAY, CNS_PAPER_BIT_INSERT_TRAY}};

// Picks paper and table by the row, then compares the paper's size with the table's range. Answers
// 1 for a misfit, 0 for a fit or a check that does not apply, and 2 on a failure, which leaves
// *mask alone.
WORD CheckSourceFit(const SourceFitRow& row, const SettingsContext* context,
                    const SettingChange* change, WORD* mask) {
  CnsPaperSnapshot s{};
  if (!cns_ReadPaperSettings(context, change, &s)) return 2;
  WORD paper = row.paper == SourceFitRow::kPaper     ? s.paperCode
               : row.paper == SourceFitRow::kInsertA ? s.insertPaperA
                                                     : s.insertPaperB;
  WORD table = 0;
  // Cleared when the bin source or the banner sheet is switched off. The paper is then not
  // measured, and the result is the same as for a fit.
  bool applies = true;
  switch (row.table) {
    case SourceFitRow::kSource:
      table = s.sourceCode;
      break;
    case SourceFitRow::kBin:
      table = s.binCode;
      applies = s.binEnabled != 0;
      break;
    case SourceFitRow::kOutputBin:
      table = s.option266;
      break;
    case SourceFitRow::kBanner:
      table = s.bannerSource;
      applies = s.bannerEnabled != 0;
      break;
    case SourceFitRow::kFixedA:
      table = kInsertTableA;
      break;
    case SourceFitRow::kFixedB:
      table = kInsertTableB;
      break;
  }
  if (applies) {
    LONG width = 0, length = 0;
    if (!cns_GetPaperDimensions(context, paper, &width, &length)) return 2;
    LONG minW = 0, maxW = 0, minL = 0, maxL = 0;
    const WORD range =
        cns_GetSourceSizeRange(context->db, row.tableKind, table, &minW, &maxW, &minL, &maxL);
    // 7 means that the table takes no user-defined sizes. That is no failure but counts as a
    // misfit below, whereas other non-zero answers end the check.
    if (range != 0 && range != 7) return 2;
    const bool fits =
        range == 0 && Within(width, minW, maxW) && Within(length, minL, maxL);
    if (!fits) {
      // The snapshot's mask drops settings that played no part: the default source, for one, is
      // named only if the source setting handed the choice to it.
      WORD bits = static_cast<WORD>(s.mask & row.reported);
      if (row.table == SourceFitRow::kFixedA || row.table == SourceFitRow::kFixedB) {
        bits = row.reported;
        // Nothing in the snapshot tells which special tray uses the fixed table, so each tray
        // setting is read and its bit added when it names this table.
        for (const TrayBit& tray : kTrayBits) {
          WORD value = 0;
          if (!ReadWord(context, change, tray.ddmid, &value)) return 2;
          if (value == table) bits |= tray.bit;
        }
      }
      // OR-ed in, so bits the caller collected earlier are kept. A fit, by contrast, resets the
      // whole mask, including those earlier bits.
      if (mask != nullptr) *mask |= bits;
      return 1;
    }
  }
  if (mask != nullptr) *mask = 0;
  return 0;
}

WORD CheckUserPaperLimits(const SettingsContext* context, const SettingChange* change) {
  CnsPaperSnapshot s{};
  if (!cns_ReadPaperSettings(context, change, &s)) return 2;
  // Only user-defined papers can break the limits; for other codes the check answers that they
  // fit.
  if (!dm_IsUserPaperCode(s.paperCode)) return 0;
  LONG width = 0, length = 0;
  if (!cns_GetUserPaperSize(context, s.paperCode, &width, &length)) return 2;
  RecordHolder paper = GetRecord(context->db, DDD_KIND_PAPER, s.paperCode);
  if (!paper) return 0;  // no record: no limits
  const NumberPair* least = ddd_GetPaperSize(paper.get());
  const NumberPair* most = ddd_GetPaperMaxSize(paper.get());
  if (least == nullptr || most == nullptr) return 2;
  // For a user paper the record's size is the lower limit and its max size the upper one, with a
  // as width and b as length. Both limits count as inside.
  const bool inside = Within(width, least->a, most->a) && Within(length, least->b, most->b);
  return inside ? 0 : 1;
}

bool HasShape(const Shape& shape, LONG width, LONG length) {
  return Within(width, shape.minWidth, shape.maxWidth) &&
         Within(length, shape.minLength, shape.maxLength);
}

// Fires (1) by the shapes the size has: kind 10 for A alone, 11 for B alone, 12 for neither. 1200
// by 4000 is A alone, as 1200 is below B's least width of 1397; 4000 by 1200 is B alone; 900 by
// 2000 is neither. A size with both shapes fires none of them.
WORD CheckUserPaperShape(WORD actionKind, const SettingsContext* context,
                         const SettingChange* change) {
  CnsPaperSnapshot s{};
  if (!cns_ReadPaperSettings(context, change, &s)) return 2;
  if (!dm_IsUserPaperCode(s.paperCode)) return 0;
  LONG width = 0, length = 0;
  if (!cns_GetUserPaperSize(context, s.paperCode, &width, &length)) return 2;
  const bool a = HasShape(kShapeA, width, length);
  const bool b = HasShape(kShapeB, width, length);
  switch (actionKind) {
    case 10:
      return a && !b ? 1 : 0;
    case 11:
      return b && !a ? 1 : 0;
    default:
      return !a && !b ? 1 : 0;
  }
}

}  // namespace

// Fills the snapshot in steps and sets the mask bits as the reads succeed. After FALSE it may be
// partly filled and must not be used.
BOOL cns_ReadPaperSettings(const SettingsContext* context, const SettingChange* change,
                           CnsPaperSnapshot* s) {
  if (context == nullptr || s == nullptr) return FALSE;
  *s = CnsPaperSnapshot{};
  if (!ReadPaperCode(context, change, &s->paperCode, &s->mask)) return FALSE;
  if (!ReadWord(context, change, DDMID_PAPER_SOURCE, &s->sourceCode)) return FALSE;
  s->mask |= CNS_PAPER_BIT_SOURCE;
  // Without a database the flags are 0, so the source may still be handed on to the default
  // source.
  const DWORD flags =
      context->db != nullptr ? ddd_GetAttributeValue(context->db->model, kModelFlagsItem, 4, 0) : 0;
  // A source of 258 is replaced by the default source's value, and the mask then carries the bits
  // of both settings. With the model flag set, 258 stays as the source code itself.
  if ((flags & kSourceAlwaysOwn) == 0 && s->sourceCode == kSourceFollowsDefault) {
    if (!ReadWord(context, change, DDMID_DEFAULT_SOURCE, &s->sourceCode)) return FALSE;
    s->mask |= CNS_PAPER_BIT_DEFAULT_SOURCE;
  }
  // All of these are read even if the bin source or banner is off, so one unreadable setting fails
  // every check that uses the snapshot. Whether a switched-off source matters is left to the
  // check.
  if (!ReadWord(context, change, DDMID_BIN_SOURCE, &s->binCode) ||
      !ReadDword(context, change, DDMID_BIN_SOURCE_ON, &s->binEnabled) ||
      !ReadWord(context, change, DDMID_COVER_TRAY, &s->bannerSource) ||
      !ReadDword(context, change, DDMID_COVER_SHEET, &s->bannerEnabled) ||
      !ReadWord(context, change, DDMID_OUTPUT_BIN, &s->option266) ||
      !ReadWord(context, change, DDMID_SPECIAL_PAPER, &s->insertPaperA) ||
      !ReadWord(context, change, DDMID_SPECIAL_PAPER_2, &s->insertPaperB))
    return FALSE;
  // Set together, since this point is reached only when all the reads above succeeded.
  s->mask |= CNS_PAPER_BIT_BIN_SOURCE | CNS_PAPER_BIT_BANNER | CNS_PAPER_BIT_OUTPUT_BIN |
             CNS_PAPER_BIT_SPECIAL_A | CNS_PAPER_BIT_SPECIAL_B;
  return TRUE;
}

// Takes the size from the stored settings; unlike the paper code, it does not consider a pending
// change. *width may already be written when the length cannot be read, so use the results only
// after TRUE.
BOOL cns_GetUserPaperSize(const SettingsContext* context, WORD code, LONG* width, LONG* length) {
  if (context == nullptr || width == nullptr || length == nullptr) return FALSE;
  // The slot counts from 0 and is added to the first width and the first length setting, so slot 2
  // reads the third of each. A negative slot means that the code is no user paper.
  const INT slot = dm_UserPaperSlotFromCode(code);
  if (slot < 0) return FALSE;
  WORD type = 0;
  ULONGLONG w = 0, l = 0;
  if (cns_ReadSetting(context, static_cast<WORD>(DDMID_FIRST_USER_PAPER_WIDTH + slot), &type,
                      &w) != 0)
    return FALSE;
  *width = cns_SlotNumber(type, w);
  if (cns_ReadSetting(context, static_cast<WORD>(DDMID_FIRST_USER_PAPER_LENGTH + slot), &type,
                      &l) != 0)
    return FALSE;
  *length = cns_SlotNumber(type, l);
  return TRUE;
}

BOOL cns_GetPaperDimensions(const SettingsContext* context, WORD code, LONG* width,
                            LONG* length) {
  if (context == nullptr || width == nullptr || length == nullptr) return FALSE;
  // User papers must branch off here: the size in their record is the lower limit of what may be
  // set, not the size in use.
  if (dm_IsUserPaperCode(code)) return cns_GetUserPaperSize(context, code, width, length);
  RecordHolder paper = GetRecord(context->db, DDD_KIND_PAPER, code);
  if (!paper) return FALSE;
  const NumberPair* size = ddd_GetPaperSize(paper.get());
  if (size == nullptr) return FALSE;
  *width = size->a;
  *length = size->b;
  return TRUE;
}

// Answers 0 with the area and 1 on a failure. Fixed papers take it from their record; for user
// papers it is worked out from the size set and the margins.
WORD cns_GetPrintableArea(const SettingsContext* context, WORD code, LONG* width, LONG* length) {
  if (context == nullptr || width == nullptr || length == nullptr) return 1;
  RecordHolder paper = GetRecord(context->db, DDD_KIND_PAPER, code);
  if (!paper) return 1;
  const NumberPair* printable = ddd_GetPaperPrintableSize(paper.get());
  if (printable == nullptr) return 1;
  if (!dm_IsUserPaperCode(code)) {
    *width = printable->a;
    *length = printable->b;
    return 0;
  }
  const NumberPair* most = ddd_GetPaperMaxPrintableSize(paper.get());
  NumberPair first{}, second{};
  // The paper size less both margins is held between the record's least and greatest printable
  // size. With margins of 50 each and limits 900 and 3000, a width of 2000 gives 1900, and a width
  // of 900 gives 800, raised to 900. The lower limit is applied last and so wins.
  LONG paperWidth = 0, paperLength = 0;
  if (most == nullptr || ddd_GetPaperMargins(paper.get(), &first, &second) != DDD_OK ||
      !cns_GetUserPaperSize(context, code, &paperWidth, &paperLength))
    return 1;
  // The margins come as {left, top} and {right, bottom}.
  *width = std::max<LONG>(printable->a, std::min<LONG>(most->a, paperWidth - first.a - second.a));
  *length =
      std::max<LONG>(printable->b, std::min<LONG>(most->b, paperLength - first.b - second.b));
  return 0;
}

// Answers 0 with the range, 7 when the table takes no user-defined sizes and 1 on a failure. The
// four outputs are written only for 0, so callers have to look at the answer before the numbers.
WORD cns_GetSourceSizeRange(DescriptionDb* db, WORD kind, WORD id, LONG* minWidth,
                            LONG* maxWidth, LONG* minLength, LONG* maxLength) {
  if (kind != DDD_KIND_SOURCE_TABLE && kind != DDD_KIND_BIN_TABLE) return 1;
  if (minWidth == nullptr || maxWidth == nullptr || minLength == nullptr || maxLength == nullptr)
    return 1;
  RecordHolder record = GetRecord(db, kind, id);
  // The kind is checked because the cast below is valid only for a paper table record.
  if (!record || record->kind != kind) return 1;
  const auto* table = static_cast<const PaperTableRecord*>(record.get());
  bool ranged = false;
  // A table without a key array counts as one without the user size key, whatever its count says.
  for (WORD i = 0; i < table->keyCount && table->keys != nullptr; ++i)
    ranged = ranged || table->keys[i].number == kUserSizeKey;
  if (!ranged) return 7;
  *minWidth = table->first.a;
  *minLength = table->first.b;
  *maxWidth = table->second.a;
  *maxLength = table->second.b;
  return 0;
}

bool cns_HasPaperCheck(WORD ruleFlags) {
  // The action kind is a bit field within the rule's flags, so it is masked out and shifted down
  // before it is compared.
  const WORD kind = (ruleFlags & CNS_RULE_ACTION_KIND_MASK) >> CNS_RULE_ACTION_KIND_SHIFT;
  return kind >= 1 && kind <= 12;
}

WORD cns_CheckActionKind(WORD mode, WORD ruleFlags, const SettingsContext* context,
                         const SettingChange* change, WORD* mask) {
  const WORD kind = (ruleFlags & CNS_RULE_ACTION_KIND_MASK) >> CNS_RULE_ACTION_KIND_SHIFT;
  // Comes before the mode test: a rule without a paper check answers 1 in every mode, even those
  // that skip the paper checks.
  if (!cns_HasPaperCheck(ruleFlags)) return 1;
  // A skipped check answers 0 before the context is looked at, so an incomplete context is an
  // error only for checks that really run.
  if (SkippedByMode(mode, ruleFlags)) return 0;
  if (!cns_ContextComplete(context)) return 2;
  // This check and the shape check below are not given the mask, so the caller's bits stay as they
  // were whatever the answer.
  if (kind == 4) return CheckUserPaperLimits(context, change);
  // Means 10 to 12, as cns_HasPaperCheck has already ruled out higher kinds. The table below
  // covers the rest, 1 to 3 and 5 to 9.
  if (kind >= 10) return CheckUserPaperShape(kind, context, change);
  for (const SourceFitRow& row : kSourceFit)
    if (row.actionKind == kind) return CheckSourceFit(row, context, change, mask);
  return 0;
}

WORD cns_CheckTrayFit(BYTE op, const SettingsContext* context, const SettingChange* change,
                      WORD* bits) {
  if (bits != nullptr) *bits = 0;
  CnsPaperSnapshot s{};
  if (!cns_ReadPaperSettings(context, change, &s)) return 1;
  // These operators concern user-defined sizes alone; with another paper the condition does not
  // hold, and *bits stays 0.
  if (!dm_IsUserPaperCode(s.paperCode)) return CNS_DOES_NOT_HOLD;
  LONG width = 0, length = 0;
  if (!cns_GetUserPaperSize(context, s.paperCode, &width, &length)) return 1;
  // Starts from the settings read, cut to the low five bits. Each branch then removes those its
  // operator does not look at, and a fit removes them all.
  WORD left = s.mask & 0x1F;
  LONG minW = 0, maxW = 0, minL = 0, maxL = 0;
  if (op == CNS_OP_BIN_FIT) {
    // The bin is measured here, so the settings that chose the paper source have no share in the
    // conflict.
    left &= static_cast<WORD>(~(CNS_PAPER_BIT_DEFAULT_SOURCE | CNS_PAPER_BIT_SOURCE));
    const WORD range = cns_GetSourceSizeRange(context->db, DDD_KIND_SOURCE_TABLE, s.binCode,
                                              &minW, &maxW, &minL, &maxL);
    if (range != 0 && range != 7) return 1;
    if (range == 0 && Within(width, minW, maxW) && Within(length, minL, maxL)) left = 0;
  } else {
    const WORD range = cns_GetSourceSizeRange(context->db, DDD_KIND_SOURCE_TABLE, s.sourceCode,
                                              &minW, &maxW, &minL, &maxL);
    if (range != 0 && range != 7) return 1;
    const bool asIs = Within(width, minW, maxW) && Within(length, minL, maxL);
    // The paper fed with its sides exchanged. In a table of 1000 to 2500 by 1500 to 4000, a paper
    // of 3000 by 2000 is too wide as it is but fits turned.
    const bool turned = Within(length, minW, maxW) && Within(width, minL, maxL);
    bool fits = false;
    // Needed because the limits are still 0 when the table has no range, and a size of 0 by 0
    // would pass against them. Without a range nothing fits.
    if (range == 0) {
      fits = op == CNS_OP_TRAY_FIT_TURNED   ? turned
             : op == CNS_OP_TRAY_FIT_EITHER ? (asIs || turned)
                                            : asIs;
    }
    left = fits ? 0 : static_cast<WORD>(left & ~CNS_PAPER_BIT_BIN_SOURCE);
  }
  if (bits != nullptr) *bits = left;
  // The answer follows the bits, so a condition that holds names at least one setting.
  return left != 0 ? CNS_HOLDS : CNS_DOES_NOT_HOLD;
}

WORD cns_CheckPaperLimitRecord(const SettingsContext* context, const SettingChange* change,
                               WORD pairId, WORD* bits) {
  if (bits != nullptr) *bits = 0;
  if (context == nullptr || context->db == nullptr) return 1;
  WORD code = 0, readBits = 0;
  // The bits gathered here are not passed on: a misfit below reports the output size bit even when
  // the code came from the paper size setting.
  if (!ReadPaperCode(context, change, &code, &readBits)) return 1;
  if (!dm_IsUserPaperCode(code)) return CNS_DOES_NOT_HOLD;
  LONG width = 0, length = 0;
  if (!cns_GetUserPaperSize(context, code, &width, &length)) return 1;
  NumberPair least{}, most{};
  // The limits come from the pair record the condition names, not from the paper's own record as
  // in CheckUserPaperLimits. A pair that cannot be read is an error, not a missing limit.
  if (ddd_GetPairs(context->db->model, context->db->companion, pairId, &least, &most) != DDD_OK)
    return 1;
  // Both limits count as inside, and width and length must each lie within theirs; one side
  // outside is enough for the condition to hold.
  if (Within(width, least.a, most.a) && Within(length, least.b, most.b))
    return CNS_DOES_NOT_HOLD;
  if (bits != nullptr) *bits = CNS_PAPER_BIT_OUTPUT_SIZE;
  return CNS_HOLDS;
}
