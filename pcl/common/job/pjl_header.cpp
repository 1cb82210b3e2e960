// The PJL job header: its size bound, the universal exit, the job-mode and
// comment lines and the walk over the model's PJL records with their
// conditions and the duplicate rule.
#include "job/pjl.h"

#include "description/ddd.h"
#include "description/ddd_db.h"
#include "ddmid.h"
#include "description/dm.h"
#include "job/fax.h"
#include "util/utl.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr WORD kAttrSizeAllowance = 2;
constexpr WORD kAttrFaxLineCount = 24;
constexpr WORD kAttrFaxLineLength = 25;
constexpr WORD kAttrModelFlags = 26;
constexpr DWORD kFeatureUtf8 = 0xFFFF0027;
constexpr WORD kOsCodeWithoutUtf8 = 0x101;
constexpr SHORT kFaxModel = 2;
// Model flag bit 30: the destination's notes travel scrambled ("@FAEN=").
constexpr DWORD kFlagEncryptedFax = 0x40000000;
constexpr INT kFaxLineLimit = 512;

constexpr WORD kLayoutBooklet = 2;

constexpr WCHAR kJobModeCommand[] = u"@PJL JOB MODE=";
constexpr WCHAR kJobAttrCommand[] = u"@PJL SET JOBATTR=";
constexpr WCHAR kCodeSetCommand[] = u"@PJL SET STRINGCODESET=";
constexpr WCHAR kCommentCommand[] = u"@PJL COMMENT ";
constexpr WCHAR kPageCountKey[] = u"@BKTP=";
// Longest prefix pjl_WriteRecord hands on in JOBATTR form, counted without the terminator; a
// longer one is cut to this length.
constexpr INT kJobAttrPrefixChars = 127;

// The comment lines' values share one allowance of the size bound; the
// date and time take 18 bytes of it, the document name the rest.
constexpr DWORD kCommentValueBytes = 663;
// The 10 is a date as MM/DD/YYYY and the 8 a time as HH:MM:SS, which leaves 663 - 18 = 645 bytes
// for the name.
constexpr DWORD kDocumentNameBytes = kCommentValueBytes - 10 - 8;
// The padding must be at least as long as the line later written over it. The count is a WORD, so
// at most 5 digits: the JOBATTR form needs 17 + 1 + 6 + 5 + 1 = 30 of these 38 characters, the
// plain form 6 + 5 = 11 of its 20.
constexpr DWORD kPagePaddingJobAttr = 38;
constexpr DWORD kPagePaddingPlain = 20;

bool JobAttrForm(const PjlComposer* composer) { return (composer->flags & PJL_FLAG_JOBATTR) != 0; }

// How a record is told apart from its neighbours.
struct Identity {
  // Chooses the tracker slot to compare with and to store in: lastKey when true, lastCommand when
  // false.
  bool byKey = false;
  std::u16string text;
  bool keyMissing = false;  // a JOBATTR key record whose value text has no "="
  // The key was cut out of a fixed value text, so Matches looks for it inside the remembered key
  // instead of asking for equality.
  bool byContainedKey = false;
};

// Picks what stands for the record in the duplicate rule. Plain output, or a record without value
// text, goes by its command. In JOBATTR form many records share one command, so there the key
// inside the value has to tell them apart.
Identity IdentityOf(const PjlRecord* record, const PjlComposer* composer) {
  Identity id;
  const LPCWSTR command = record->command != nullptr ? record->command : u"";
  const LPCWSTR value = record->valueText;
  if (!JobAttrForm(composer) || value == nullptr) {
    id.text = command;
    return id;
  }
  // With a setting behind the record, its value text is just the key that goes before the value,
  // so the whole text serves as identity.
  if (record->ddmid != 0) {
    id.byKey = true;
    id.text = value;
    return id;
  }
  // A fixed record with another command is not an attribute and goes by that command, even in
  // JOBATTR form.
  if (std::u16string_view(command) != kJobAttrCommand) {
    id.text = command;
    return id;
  }
  std::u16string_view text(value);
  const size_t equals = text.find(u'=');
  id.byKey = true;
  if (equals == std::u16string_view::npos) {
    id.keyMissing = true;
    return id;
  }
  // The "=" stays in the key and a leading quote is dropped: a value text of "@KEY=2" in quotes
  // gives @KEY=, the same text a setting record with the key @KEY= is remembered by.
  std::u16string_view key = text.substr(0, equals + 1);
  if (!key.empty() && key.front() == u'"') key.remove_prefix(1);
  id.text = key;
  id.byContainedKey = true;
  return id;
}

// Compares with the last remembered identity of the same sort only, so just the nearest earlier
// record counts, not the whole header. A record with a missing key matches nothing and so goes on
// to pjl_EvalRecordConditions, which reports it.
bool Matches(const Identity& id, const PjlDuplicateTracker& tracker) {
  if (!id.byKey) return id.text == tracker.lastCommand;
  if (id.keyMissing) return false;
  if (!id.byContainedKey) return id.text == tracker.lastKey;
  // A fixed attribute is a duplicate of the last one remembered when that
  // holds its key ("@KEY=" of "@KEY=2").
  if (id.text.empty()) return false;
  return std::u16string_view(tracker.lastKey).find(id.text) != std::u16string_view::npos;
}

// Stores the identity in one slot and leaves the other as it was, but both slots share the one
// written flag: remembering a key also changes whether the last command still counts as written.
void Remember(const Identity& id, PjlDuplicateTracker& tracker, DWORD written) {
  WCHAR* slot = id.byKey ? tracker.lastKey : tracker.lastCommand;
  // The slot needs room for the terminator too. An identity that does not fit is forgotten rather
  // than cut, since a cut text could match a different record.
  if (id.text.size() >= static_cast<size_t>(PJL_IDENTITY_CHARS)) {
    slot[0] = 0;
    tracker.written = 0;
    return;
  }
  std::memcpy(slot, id.text.c_str(), (id.text.size() + 1) * sizeof(WCHAR));
  tracker.written = written;
}

// Sets the result to 0 first, so a caller that goes on after a failed read sees 0 and not an old
// value.
bool ReadWord(const PjlJobContext* context, WORD ddmid, WORD* value) {
  *value = 0;
  return pjl_GetSettingValue(ddmid, context, VALTYPE_WORD, value) == 1;
}

// The dial prefixes (settings 5141, 5143: at most 6 units each) and their
// line flags.
bool ReadFaxPrefixes(const PjlJobContext* context, FaxPrefixSettings* prefixes) {
  auto text = [context](WORD ddmid, WCHAR (&out)[7]) {
    ULONGLONG value = 0;
    WORD type = 0;
    LONG size = 0;
    // Stricter than pjl_GetSettingValue: any status but 0 is a failure here, and so is a setting
    // that is not text.
    if (dm_GetValue(ddmid, context->settings, context->printerData, &type, &size, &value) != 0 ||
        type != VALTYPE_STRING || value == 0) {
      return false;
    }
    // The 7 counts the terminator, so a longer prefix is cut to 6 units and still ends properly.
    lstrcpynW(out, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(value)), 7);
    return true;
  };
  // All five settings must be readable. The first that fails ends the reading and makes
  // pjl_WriteFaxLines give up with PJL_E_MODEL.
  return text(5141, prefixes->first) && ReadWord(context, 5142, &prefixes->firstLine) &&
         text(5143, prefixes->second) && ReadWord(context, 5144, &prefixes->secondLine) &&
         ReadWord(context, 5145, &prefixes->noPrefixLine);
}

// A setting that cannot be read equals nothing. The type must not be VALTYPE_STRING, because
// pjl_GetSettingValue would then store a pointer into this 4-byte variable. A BOOL is compared as
// a number, so a stored 2 does not equal a wanted 1.
bool SettingEquals(const PjlJobContext* context, WORD ddmid, WORD type, DWORD wanted) {
  DWORD value = 0;
  if (pjl_GetSettingValue(ddmid, context, type, &value) != 1) return false;
  switch (type) {
    case VALTYPE_BYTE:
      return (value & 0xFF) == wanted;
    case VALTYPE_SHORT:
    case VALTYPE_WORD:
      return (value & 0xFFFF) == wanted;
    default:
      return value == wanted;
  }
}

// Appends the line end when `wrote` is above 0; answers the bytes.
INT EndLine(INT wrote, PjlBuffer* out) {
  // A record that wrote nothing gets no line end, which would otherwise leave an empty line in the
  // header; a code passes through unchanged.
  if (wrote <= 0) return wrote;
  WCHAR lineEnd[2];
  pjl_GetLineEnd(lineEnd);
  const INT end = pjl_PutText(lineEnd, out);
  return end < 0 ? end : wrote + end;
}

// Takes back what a failed or empty JOBATTR record wrote.
void Rollback(PjlBuffer* out, DWORD length) {
  // The length must be one read from this buffer earlier. The zero put there keeps the shortened
  // content a terminated string.
  out->length = length;
  out->bytes[length] = 0;
}

// Value of a condition as stored in the description.
bool RecordNumber(const TypedValue& value, DWORD bytes, ULONGLONG* number) {
  *number = 0;
  // Too short a value is refused before the copy. The copy fills the low bytes of a number already
  // set to 0, which relies on little-endian order; the callers then cast it down to the width they
  // asked for.
  if (value.value == nullptr || value.length < bytes) return false;
  std::memcpy(number, value.value, bytes);
  return true;
}

// One condition against the job's settings: 1 true, 0 false, or a code.
INT EvalCondition(const Condition& condition, const PjlJobContext* context) {
  // A condition without a value counts as false, not as an error, so it can keep a record out but
  // does not stop the header.
  if (!condition.hasValue || condition.value.value == nullptr) return 0;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG setting = 0;
  const WORD status =
      dm_GetValue(condition.ddmid, context->settings, context->printerData, &type, &size, &setting);
  if (status == DMA_STATUS_FAILED) return PJL_E_SETTING;
  if (status == DMA_STATUS_NO_RANGE) return PJL_E_RANGE;
  const TypedValue& value = condition.value;
  // The types must be identical, even where two are handled alike below: a LONG condition on a
  // FONTLONG setting is a mismatch.
  if (value.type != type) return PJL_E_TYPE_MISMATCH;
  const BYTE op = condition.op;
  ULONGLONG number = 0;
  switch (type) {
    case VALTYPE_BOOL:
      if (size != 4) return PJL_E_SETTING_SIZE;
      if (op != 1 && op != 2) return PJL_E_TEXT_OPERATOR;
      if (!RecordNumber(value, 4, &number)) return PJL_E_SETTING_SIZE;
      // Compares truth, not numbers: a record value of 1 and a setting of 5 are both true, so op 1
      // answers 1 and op 2 answers 0.
      return ((static_cast<DWORD>(number) != 0) == (static_cast<DWORD>(setting) != 0)) == (op == 1)
                 ? 1
                 : 0;
    case VALTYPE_SHORT:
      if (size != 2) return PJL_E_SETTING_SIZE;
      if (!RecordNumber(value, 2, &number)) return PJL_E_SETTING_SIZE;
      // The cast to SHORT comes before the widening so that the sign survives: 0xFFFF is compared
      // as -1 here, but as 65535 in the WORD case.
      return pjl_CompareSigned(op, static_cast<SHORT>(number), static_cast<SHORT>(setting));
    case VALTYPE_WORD:
      if (size != 2) return PJL_E_SETTING_SIZE;
      if (!RecordNumber(value, 2, &number)) return PJL_E_SETTING_SIZE;
      return pjl_CompareUnsigned(op, static_cast<WORD>(number), static_cast<WORD>(setting));
    case VALTYPE_LONG:
    case VALTYPE_FONTLONG:
      if (size != 4) return PJL_E_SETTING_SIZE;
      if (!RecordNumber(value, 4, &number)) return PJL_E_SETTING_SIZE;
      return pjl_CompareSigned(op, static_cast<LONG>(number), static_cast<LONG>(setting));
    case VALTYPE_DWORD:
      if (size != 4) return PJL_E_SETTING_SIZE;
      if (!RecordNumber(value, 4, &number)) return PJL_E_SETTING_SIZE;
      return pjl_CompareUnsigned(op, static_cast<DWORD>(number), static_cast<DWORD>(setting));
    case VALTYPE_BYTE:
      if (size != 1) return PJL_E_SETTING_SIZE;
      if (!RecordNumber(value, 1, &number)) return PJL_E_SETTING_SIZE;
      return pjl_CompareUnsigned(op, static_cast<BYTE>(number), static_cast<BYTE>(setting));
    case VALTYPE_STRING: {
      if (op != 1 && op != 2) return PJL_E_TEXT_OPERATOR;
      const auto* text = reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(setting));
      // A setting without text equals no record text, so op 1 fails on it and op 2 holds.
      const bool equal =
          text != nullptr && std::u16string_view(text) == static_cast<const WCHAR*>(value.value);
      return equal == (op == 1) ? 1 : 0;
    }
    default:
      return PJL_E_VALUE_TYPE;
  }
}

// Links join a condition to the next one: 2 means OR, 3 and 4 close a block, and any other value
// means AND. Blocks are alternatives to each other.
bool EndsBlock(BYTE link) { return link == 3 || link == 4; }

// Walks the records from position 1; for each one calls visit(record),
// which answers 1 to go on, 0 to stop, or a code. 1 at the end of the
// records, 0 when visit stopped, or a code.
template <typename Visit>
INT ForEachRecord(PjlComposer* composer, Visit visit) {
  // The position is a WORD and wraps to 0 after 65535; the test for 0 then ends the walk instead
  // of starting it over.
  for (WORD position = 1; position != 0; ++position) {
    DescriptionRecord* record = nullptr;
    const WORD status = ddd_GetRecordByIndex(1, composer->model, composer->companion, DDD_KIND_PJL,
                                             position, &record);
    if (status == DDD_NOT_FOUND) return 1;
    if (status != DDD_OK || record == nullptr || record->kind != DDD_KIND_PJL) {
      // A record of the wrong kind has still been handed out and must be given back before
      // leaving.
      if (record != nullptr) ddd_FreeRecord(&record, -1);
      return PJL_E_RECORD;
    }
    const INT result = visit(static_cast<PjlRecord*>(record));
    // The record is freed after each visit, whatever its result, so visit must not keep pointers
    // into it. A code from visit takes precedence over a failed release.
    if (ddd_FreeRecord(&record, -1) != DDD_OK && result >= 0) return PJL_E_RECORD;
    if (result <= 0) return result;
  }
  return 1;
}

// The duplicate test and the conditions: 1 write, 0 skip, or a code.
INT ShouldWrite(const PjlRecord* record, PjlComposer* composer) {
  // The duplicate test has to come first. pjl_EvalRecordConditions remembers the record in the
  // tracker, so in the other order a record whose conditions hold would be found to be a duplicate
  // of itself.
  if (pjl_IsDuplicateRecord(record, composer)) return 0;
  const INT count = pjl_EvalRecordConditions(record, composer);
  if (count < 0) return count;
  return count > 0 ? 1 : 0;
}

// Fills in the lines that stand in place of a "%" record: page count, job attributes, then fax
// destinations. Each part ends its own lines, so ComposeBody does not add a line end after it.
INT WritePlaceholder(PjlComposer* composer, PjlBuffer* out) {
  PjlJobContext* context = composer->context;
  INT total = 0;
  if ((composer->flags & PJL_FLAG_PAGE_COUNT) != 0 &&
      SettingEquals(context, DDMID_LAYOUT, VALTYPE_WORD, kLayoutBooklet) &&
      SettingEquals(context, DDMID_BOOKLET_SETS, VALTYPE_BYTE, 1) &&
      SettingEquals(context, DDMID_BOOKLET_HEADER_LAST, VALTYPE_BOOL, 1)) {
    const DWORD before = out->length;
    const INT wrote = pjl_WriteBktpAttr(composer, out);
    if (wrote < 0) return wrote;
    if (wrote > 0) {
      // Notes where the padding starts so that the count can be written there later. With a known
      // count there is nothing to fill in and the offset is 0, which cannot be a real position
      // because the universal exit comes first in the buffer.
      context->pageCountOffset = context->pageCount == 0 ? before : 0;
      const INT line = EndLine(wrote, out);
      if (line < 0) return line;
      total += line;
    }
  }
  if (context->writeJobAttributes) {
    WCHAR lineEnd[2];
    pjl_GetLineEnd(lineEnd);
    const INT wrote = pjl_WriteJobAttrLines(composer, out, lineEnd);
    if (wrote < 0) return wrote;
    total += wrote;
  }
  if (ddd_GetFaxCapability(composer->model) == kFaxModel) {
    const INT wrote = pjl_WriteFaxLines(composer, out);
    if (wrote < 0) return wrote;
    total += wrote;
  }
  return total;
}

// Writes the header in its fixed order: universal exit, the mode and code-set lines when UTF-8 is
// on, comments, then the model's records. The first code ends the work.
INT ComposeBody(PjlComposer* composer, PjlBuffer* out) {
  INT status = pjl_PutUel(out);
  if (status < 0) return status;
  if (pjl_TakeUtf8Mode()) {
    // This makes a walk of its own over the records with the same tracker as the walk below. The
    // mode record is therefore skipped below as a duplicate if the tracker still holds it as
    // written when the walk gets there.
    status = pjl_WriteJobModeLine(composer, out);
    if (status < 0) return status;
    status = pjl_PutText(kCodeSetCommand, out);
    if (status >= 0) status = EndLine(pjl_PutText(u"UTF8", out), out);
    if (status < 0) return status;
  }
  status = pjl_WriteCommentLines(composer, out);
  if (status < 0) return status;
  return ForEachRecord(composer, [&](const PjlRecord* record) -> INT {
    const INT write = ShouldWrite(record, composer);
    // A skipped record must answer 1, since 0 would stop the whole walk. The same goes for a
    // record that wrote 0 bytes.
    if (write <= 0) return write < 0 ? write : 1;
    const INT wrote = pjl_IsPlaceholderRecord(record)
                          ? WritePlaceholder(composer, out)
                          : EndLine(pjl_WriteRecord(record, composer, out), out);
    return wrote < 0 ? wrote : 1;
  });
}

}  // namespace

// Answers 1 or a code. The type is the form the caller wants, and out must have room for it: 4, 2
// or 1 bytes, or a pointer for text. The stored type is not compared, so a wider number loses its
// high part: 70000 read as a WORD gives 70000 - 65536 = 4464.
INT pjl_GetSettingValue(WORD ddmid, const PjlJobContext* context, WORD type, void* out) {
  if (context == nullptr || out == nullptr) return PJL_E_SETTING;
  WORD storedType = 0;
  LONG size = 0;
  ULONGLONG value = 0;
  const WORD status =
      dm_GetValue(ddmid, context->settings, context->printerData, &storedType, &size, &value);
  if (status == DMA_STATUS_FAILED) return PJL_E_SETTING;
  if (status == DMA_STATUS_NO_RANGE) return PJL_E_RANGE;
  switch (type) {
    case VALTYPE_BOOL:
    case VALTYPE_LONG:
    case VALTYPE_DWORD:
    case VALTYPE_FONTLONG: {
      const DWORD v = static_cast<DWORD>(value);
      std::memcpy(out, &v, sizeof v);
      return 1;
    }
    case VALTYPE_SHORT:
    case VALTYPE_WORD: {
      const WORD v = static_cast<WORD>(value);
      std::memcpy(out, &v, sizeof v);
      return 1;
    }
    case VALTYPE_STRING: {
      // Only a text's slot holds an address.
      const auto* text = storedType == VALTYPE_STRING
                             ? reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(value))
                             : nullptr;
      // Hands out the address, not a copy of the text. It is null when the setting is not text,
      // and the answer is still 1, so callers must test the pointer.
      std::memcpy(out, &text, sizeof text);
      return 1;
    }
    case VALTYPE_BYTE: {
      const BYTE v = static_cast<BYTE>(value);
      std::memcpy(out, &v, sizeof v);
      return 1;
    }
    default:
      return PJL_E_SETTING;
  }
}

namespace {

// One record condition: op 1 and 7-12 test equality, 2-6 the orders.
template <typename T>
INT CompareBy(BYTE op, T recordValue, T settingValue) {
  switch (op) {
    case 1:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
      return recordValue == settingValue;
    case 2:
      return recordValue != settingValue;
    case 3:
      // The record's value stands on the left in the order tests: with op 3, a record value of 5
      // holds against a setting of 3, not the other way round.
      return recordValue > settingValue;
    case 4:
      return recordValue >= settingValue;
    case 5:
      return recordValue < settingValue;
    case 6:
      return recordValue <= settingValue;
    default:
      return PJL_E_OPERATOR;
  }
}

}  // namespace

// Signed and unsigned values have separate entries because the order differs once the top bit is
// set: -1 is below 0 here, while the same 16 bits taken as a WORD are 65535 and above it.
INT pjl_CompareSigned(BYTE op, LONGLONG recordValue, LONGLONG settingValue) {
  return CompareBy(op, recordValue, settingValue);
}

INT pjl_CompareUnsigned(BYTE op, ULONGLONG recordValue, ULONGLONG settingValue) {
  return CompareBy(op, recordValue, settingValue);
}

// Only the first character of the command decides; what follows the "%" is not looked at.
INT pjl_IsPlaceholderRecord(const PjlRecord* record) {
  return record != nullptr && record->command != nullptr && record->command[0] == u'%' ? 1 : 0;
}

// Not a pure test: with suppressUnflagged on, it also remembers the record it holds back, so
// asking twice or out of order changes later answers.
INT pjl_IsDuplicateRecord(const PjlRecord* record, PjlComposer* composer) {
  if (record == nullptr || composer == nullptr) return 0;
  PjlDuplicateTracker& tracker = composer->tracker;
  const Identity id = IdentityOf(record, composer);
  // The written flag matters as much as the match. If the earlier record failed its conditions,
  // the flag is 0 and the next record with the same identity gets its turn, which lets a model
  // list alternatives for one command.
  if (Matches(id, tracker) && tracker.written != 0) return 1;
  if (!tracker.suppressUnflagged) return 0;
  WORD extra = 0;
  // Bit 0 of the extra word lets a record through while suppression is on. If the extra word
  // cannot be read, the record is held back like one without the bit.
  if (ddd_GetRecordExtra(record, &extra) == DDD_OK && (extra & 1) != 0) return 0;
  // Marked as written although it was not, so a following record with the same identity is held
  // back as well, even if it carries the bit.
  Remember(id, tracker, 1);
  return 1;
}

// Answers how many conditions held in the deciding block, 0 for none, or a code, and remembers the
// record for the duplicate rule. Example with links 1, 3, 4 for A, B, C, which reads as (A and B)
// or C: A true counts 1, B false sets the count to 0 and moves on past B, C true counts 1 and ends
// the loop.
INT pjl_EvalRecordConditions(const PjlRecord* record, PjlComposer* composer) {
  if (record == nullptr || composer == nullptr) return PJL_E_RECORD;
  const LinkedCondition* list = record->conditions;
  const INT n = list != nullptr ? record->conditionCount : 0;
  // A record without conditions starts at 1 and is written unconditionally.
  INT count = n == 0 ? 1 : 0;
  INT i = 0;
  while (i < n) {
    const LinkedCondition& c = list[i];
    const INT truth = EvalCondition(c.condition, composer->context);
    if (truth < 0) return truth;
    if (truth > 0) {
      ++count;
      // The block is complete and held, so the remaining blocks are not evaluated and their
      // settings cannot cause a code.
      if (EndsBlock(c.link)) break;
      if (c.link == 2) {
        // The rest of the OR group needs no look; its last member (the
        // first whose link is not 2) decides whether the block ends.
        INT j = i + 1;
        while (j < n && list[j].link == 2) ++j;
        if (j >= n || EndsBlock(list[j].link)) break;
        // Goes on behind the OR group: with links 2, 2, 1, 3 and the first condition true, j stops
        // at index 2 and the next one evaluated is index 3.
        i = j + 1;
        continue;
      }
      ++i;
      continue;
    }
    // A false member of an OR group decides nothing as long as another member follows.
    if (c.link == 2) {
      ++i;
      continue;
    }
    // The block has failed, so what it counted is dropped and the search moves to the link that
    // closes it; the next block starts right after.
    count = 0;
    INT k = i;
    while (k < n && !EndsBlock(list[k].link)) ++k;
    i = k < n ? k + 1 : i + 1;
  }
  const Identity id = IdentityOf(record, composer);
  // A JOBATTR record without "=" is an error even when its conditions do not hold, and the code
  // ends the header.
  if (id.keyMissing) {
    composer->tracker.written = 0;
    return PJL_E_JOBATTR_KEY;
  }
  // Remembered even when the conditions failed, but then with the written flag at 0, so that a
  // later alternative is not taken for a duplicate.
  Remember(id, composer->tracker, count > 0 ? 1 : 0);
  return count;
}

// A record without a setting is its command and value text as they stand. With a setting, the
// command becomes the prefix of the value, and in JOBATTR form the key and quotes are added. The
// line end is left to the caller.
INT pjl_WriteRecord(const PjlRecord* record, PjlComposer* composer, PjlBuffer* out) {
  if (record == nullptr || composer == nullptr || out == nullptr) return PJL_E_RECORD;
  if (record->command == nullptr) return PJL_E_NO_COMMAND;
  if (record->ddmid == 0) {
    if (record->valueText == nullptr) return PJL_E_NO_VALUE_TEXT;
    return pjl_PutPair(record->command, record->valueText, out);
  }
  if (!JobAttrForm(composer))
    return pjl_WriteSpecialValue(composer, record->command, record->ddmid, out);

  // The JOBATTR form quotes the value; a value that cannot be written
  // leaves the whole record out.
  std::u16string prefix = record->command;
  bool quoted = false;
  // The opening quote goes before the key: the command @PJL SET JOBATTR= with the value text @KEY=
  // makes the prefix @PJL SET JOBATTR="@KEY= and the closing quote follows the value.
  if (record->valueText != nullptr) {
    prefix += u'"';
    prefix += record->valueText;
    quoted = true;
  } else {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    const PjlJobContext* context = composer->context;
    // Without a key, only a text setting is quoted; a number stays bare.
    if (dm_GetValue(record->ddmid, context->settings, context->printerData, &type, &size, &value) ==
            0 &&
        type == VALTYPE_STRING) {
      prefix += u'"';
      quoted = true;
    }
  }
  if (prefix.size() > static_cast<size_t>(kJobAttrPrefixChars)) prefix.resize(kJobAttrPrefixChars);
  const DWORD before = out->length;
  const INT wrote = pjl_WriteSpecialValue(composer, prefix.c_str(), record->ddmid, out);
  // A code from the value is turned into 0 on purpose: EndLine then adds nothing and the walk goes
  // on, so one unusable setting costs its own record and not the header.
  if (wrote <= 0) {
    if (out->length > before) Rollback(out, before);
    return 0;
  }
  if (!quoted) return wrote;
  const INT quote = pjl_PutText(u"\"", out);
  // A missing closing quote would spoil the line, so the record is taken back, and here the code
  // is passed on.
  if (quote < 0) {
    Rollback(out, before);
    return quote;
  }
  return wrote + quote;
}

// Writes the first job-mode record that passes the duplicate rule and its conditions, then stops.
// A model without such a record is an error, since the walk then reaches its end and answers 1.
INT pjl_WriteJobModeLine(PjlComposer* composer, PjlBuffer* out) {
  INT written = -1;
  const INT walk = ForEachRecord(composer, [&](const PjlRecord* record) -> INT {
    const INT write = ShouldWrite(record, composer);
    // The rule is applied before the command is compared, so records passed over on the way also
    // go into the tracker.
    if (write <= 0) return write < 0 ? write : 1;
    if (record->command == nullptr || std::u16string_view(record->command) != kJobModeCommand)
      return 1;
    written = EndLine(pjl_WriteRecord(record, composer, out), out);
    return written < 0 ? written : 0;
  });
  if (walk < 0) return walk;
  if (walk == 1) return PJL_E_MODEL;
  return written;
}

INT pjl_WriteCommentLines(PjlComposer* composer, PjlBuffer* out) {
  if (composer == nullptr || out == nullptr) return PJL_E_COPY;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char date[32];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", now.wMonth, now.wDay, now.wYear);
  // The time is read again: the line shows when it was written.
  GetLocalTime(&now);
  char time[32];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);

  INT total = 0;
  const struct {
    LPCWSTR key;
    const char* value;
  } numbers[] = {{u"DATE=", date}, {u"TIME=", time}};
  // Each line is built in three steps: comment command with key, value, line end. A failure leaves
  // the parts already written in the buffer.
  for (const auto& line : numbers) {
    INT wrote = pjl_PutPair(kCommentCommand, line.key, out);
    if (wrote >= 0) wrote = EndLine(pjl_PutAnsi(line.value, out), out);
    if (wrote < 0) return wrote;
    total += wrote;
  }
  INT wrote = pjl_PutPair(kCommentCommand, u"DNAME=", out);
  if (wrote < 0) return wrote;
  // The name is the user's: cleaned so it keeps to its line, and cut to
  // what is left of the comment allowance of the size bound.
  const INT name = pjl_PutValue(composer->context->documentName, kDocumentNameBytes, 1, out);
  if (name < 0) return name;
  WCHAR lineEnd[2];
  pjl_GetLineEnd(lineEnd);
  // EndLine is not used here because it adds nothing after 0 bytes: an empty document name would
  // leave DNAME= without a line end and the next line would run into it.
  const INT end = pjl_PutText(lineEnd, out);
  if (end < 0) return end;
  return total + wrote + name + end;
}

// Writes the attribute without a line end, which WritePlaceholder adds. A count of 12 gives @PJL
// SET JOBATTR="@BKTP=12" in JOBATTR form and @BKTP=12 otherwise.
INT pjl_WriteBktpAttr(PjlComposer* composer, PjlBuffer* out) {
  if (composer == nullptr || out == nullptr) return PJL_E_COPY;
  const bool jobAttr = JobAttrForm(composer);
  const WORD count = composer->context->pageCount;
  if (count == 0) {
    // Room for the count, written over it when the job ends.
    const std::u16string padding(jobAttr ? kPagePaddingJobAttr : kPagePaddingPlain, u' ');
    return pjl_PutText(padding.c_str(), out);
  }
  std::u16string text;
  if (jobAttr) {
    text = kJobAttrCommand;
    text += u'"';
  }
  text += kPageCountKey;
  for (char c : std::to_string(count)) text += static_cast<WCHAR>(c);
  if (jobAttr) text += u'"';
  return pjl_PutText(text.c_str(), out);
}

INT pjl_GetFaxLinesMaxSize(DescriptionFile* model) {
  const WORD lines =
      static_cast<WORD>(ddd_GetAttributeValue(model, kAttrFaxLineCount, sizeof(WORD), 0));
  const WORD length =
      static_cast<WORD>(ddd_GetAttributeValue(model, kAttrFaxLineLength, sizeof(WORD), 0));
  // A fax model that does not state both numbers has no bound, and the code makes
  // pjl_GetHeaderMaxSize fail too.
  if (lines == 0 || length == 0) return PJL_E_SIZE;
  const DWORD flags = ddd_GetAttributeValue(model, kAttrModelFlags, sizeof(DWORD), 0);
  // For example, 100 lines of 80 give 8000 + 40 = 8040 in JOBATTR form and 8021 in the plain one.
  return static_cast<INT>(lines) * length + ((flags & PJL_FLAG_JOBATTR) != 0 ? 40 : 21);
}

INT pjl_WriteFaxLines(PjlComposer* composer, PjlBuffer* out) {
  if (composer == nullptr || out == nullptr || composer->context == nullptr) return PJL_E_MODEL;
  const auto* range = static_cast<const FaxDestinationRange*>(composer->context->faxRange);
  // No range means there are no destinations to write, which is not an error.
  if (range == nullptr) return 0;
  WORD destinations = 0;
  // The range includes both ends and counts from 0: with 3 destinations the highest last is 2. A
  // setting of 0 destinations fails for every range.
  if (!ReadWord(composer->context, DDMID_DESTINATION, &destinations) || range->last < range->first ||
      range->last >= destinations) {
    return PJL_E_MODEL;
  }
  FaxPrefixSettings prefixes{};
  DFaxListHeader header{};
  if (!ReadFaxPrefixes(composer->context, &prefixes) ||
      !fax_GetListHeader(range->list, &header)) {
    return PJL_E_MODEL;
  }
  // A list of another length than the settings name is not this job's.
  if (header.count != destinations) return 0;
  const INT form = (composer->flags & kFlagEncryptedFax) != 0 ? 2 : 1;
  const BOOL jobAttr = (composer->flags & PJL_FLAG_JOBATTR) != 0 ? TRUE : FALSE;
  INT written = 0;
  // The counter is wider than the WORD count of destinations, so stepping past the last entry
  // cannot wrap and repeat the loop.
  for (DWORD i = range->first; i <= range->last; ++i) {
    DFaxEntry entry{};
    char line[kFaxLineLimit + 1];
    // The buffer has one char more than the limit passed on, for the terminator. An empty line
    // counts as a failure, so a destination is not dropped silently.
    if (!fax_GetListEntry(range->list, static_cast<WORD>(i), &entry) ||
        fax_BuildDestinationLine(form, &entry, &prefixes, kFaxLineLimit, jobAttr, 0, line) <= 0) {
      return PJL_E_MODEL;
    }
    const INT put = pjl_PutAnsi(line, out);
    if (put < 0) return put;
    written += put;
  }
  return written;
}

INT pjl_GetHeaderMaxSize(DescriptionFile* model, DescriptionFile* /*companion*/) {
  if (model == nullptr) return PJL_E_SIZE;
  const LONG allowance =
      static_cast<LONG>(ddd_GetAttributeValue(model, kAttrSizeAllowance, sizeof(DWORD), 0));
  // As a LONG, an attribute with its top bit set is negative and is refused along with 0.
  if (allowance <= 0) return PJL_E_SIZE;
  const DWORD flags = ddd_GetAttributeValue(model, kAttrModelFlags, sizeof(DWORD), 0);
  // The 718 is the 663 bytes of comment values plus 55 for three times the 13-character command
  // and the keys of 5, 5 and 6; change it together with kCommentValueBytes. The fixed parts sum to
  // 989, so a plain model with an allowance of 500 and the page-count flag gets 500 + 989 + 47 +
  // 23 = 1559.
  const bool j = (flags & PJL_FLAG_JOBATTR) != 0;
  // 9 for the universal exit, 718 for the comment lines, 84 and 178 for
  // the code-set lines and the line ends.
  LONGLONG bound = static_cast<LONGLONG>(allowance) + 989 + (j ? 20 : 0) + (j ? 66 : 47);
  if (flags & PJL_FLAG_PAGE_COUNT) bound += j ? 41 : 23;
  if (flags & PJL_FLAG_NUP) bound += j ? 37 : 18;
  if (flags & PJL_FLAG_HOST_ADDRESS) bound += j ? 47 : 28;
  if (flags & PJL_FLAG_HOST_NAME) bound += j ? 66 : 47;
  if (ddd_GetFaxCapability(model) == kFaxModel) {
    const INT fax = pjl_GetFaxLinesMaxSize(model);
    if (fax < 0) return fax;
    bound += fax;
  }
  // Summed in 64 bits so that a large allowance shows up as too big here instead of wrapping to a
  // small bound.
  return bound > 0x7FFFFFFF ? PJL_E_SIZE : static_cast<INT>(bound);
}

INT pjl_ComposeHeader(DescriptionFile* model, DescriptionFile* companion, PjlJobContext* context,
                      char* buffer, DWORD capacity) {
  if (model == nullptr || context == nullptr || buffer == nullptr || capacity == 0)
    return PJL_E_COPY;
  // Set before any work, so that an early failure leaves an empty string and not old content.
  buffer[0] = 0;
  PjlComposer composer{};
  composer.context = context;
  composer.model = model;
  composer.companion = companion;
  composer.flags = ddd_GetAttributeValue(model, kAttrModelFlags, sizeof(DWORD), 0);

  WORD os = 0;
  // Set on each call, to false as well, because ComposeBody takes the mode from shared state and
  // not from the composer.
  pjl_SetUtf8Mode(utl_GetOsVersionCode(&os) == 1 && os != kOsCodeWithoutUtf8 &&
                  utl_HasFeature(model, kFeatureUtf8));
  WORD suppress = 0;
  // Suppression needs a readable setting of exactly 1; a failed read leaves it off.
  composer.tracker.suppressUnflagged =
      ReadWord(context, DDMID_STORE_IN_PRINTER, &suppress) && suppress == 1;

  PjlBuffer out{buffer, capacity, 0};
  const INT status = ComposeBody(&composer, &out);
  // ComposeBody answers its codes here instead of leaving the function, so the helper is released
  // on failure too.
  pjl_ReleaseHelper(&composer);
  // On failure the buffer may hold part of a header, so the caller must go by the answer. On
  // success the size is the buffer's own length, not a sum of the writers' answers.
  return status < 0 ? status : static_cast<INT>(out.length);
}
