// Settings and their options: from a DDMID to the record that holds it,
// options by value and by position, the default option's value read
// straight from the file (with the locale's say over a few defaults), and
// the copies of names, values and pictures handed to the property pages.
#include "description/ddd_internal.h"
#include "ddmid.h"

#include <cstring>
#include <initializer_list>

namespace {

// Both words are four-byte attributes of the model file. ModelHasFeature tests the pair for a
// feature, while AdjustForLocale looks at one bit of the first directly.
constexpr WORD kModelFlagsItem = 26;
constexpr WORD kModelFlagsItem2 = 39;
constexpr DWORD kPaperRegionFlag = 0x00400000;
constexpr DWORD kRegionCodeFeature = 0xFFFF0020;
constexpr DWORD kRegionFlagFeature = 0xFFFF0021;
constexpr INT kLetterRegion = 1;
// What the region helpers return when they have no region to offer; AdjustForLocale then keeps the
// default stored in the file.
constexpr BYTE kRegionUnknown = 254;

bool IsSetting(const DescriptionRecord* r) {
  return r != nullptr &&
         (r->kind == DDD_KIND_PRINTER_SETTING || r->kind == DDD_KIND_DOCUMENT_SETTING);
}
bool IsOption(const DescriptionRecord* r) {
  return r != nullptr &&
         (r->kind == DDD_KIND_PRINTER_OPTION || r->kind == DDD_KIND_DOCUMENT_OPTION);
}
// Anything but 3 gives 14, so callers must have settled that the kind is a setting (3 or 4) before
// they ask.
WORD OptionKindOf(WORD settingKind) { return settingKind == 3 ? 13 : 14; }

// Any selector other than DDD_FILE_MODEL picks the companion. The result is one of the two
// pointers passed in, so there is nothing to free.
DescriptionFile* Holder(WORD selector, DescriptionFile* model, DescriptionFile* companion) {
  return selector == DDD_FILE_MODEL ? model : companion;
}

// The value type of a text, which a caller's slot holds by its address.
constexpr WORD kTextType = 6;

// Whether a stored option value equals the value in a caller's slot, by the
// option's value type.
bool ValueMatches(const TypedValue& stored, const ULONGLONG& slot) {
  if (stored.value == nullptr) return false;
  // Compares the lowest bytes of both sides. The stored bytes go into a zeroed 64-bit number and
  // the slot is masked to the same width, so leftovers higher up in the slot do not count: with 2
  // bytes, a stored 01 00 equals a slot of 0xABCD0001, because the mask 0xFFFF leaves 1. Width 8
  // has its own mask because shifting a 64-bit number by 64 is undefined.
  auto low = [&](DWORD bytes) {
    ULONGLONG mine = 0;
    std::memcpy(&mine, stored.value, bytes);
    ULONGLONG mask = bytes == 8 ? ~0ULL : (1ULL << (8 * bytes)) - 1;
    return mine == (slot & mask);
  };
  switch (stored.type) {
    case 1:
    case 4:
    case 5:
    case 10:
      // The length is tested before the bytes are copied, so a value shorter than its type calls
      // for matches nothing instead of being read past its end.
      return stored.length >= 4 && low(4);
    case 2:
    case 3:
      return stored.length >= 2 && low(2);
    case 8:
      return stored.length >= 1 && low(1);
    // Compared as floats and not as bits, so 0.0 and -0.0 count as equal.
    case 7: {
      if (stored.length < 4) return false;
      float mine = 0;
      float theirs = 0;
      std::memcpy(&mine, stored.value, 4);
      std::memcpy(&theirs, &slot, 4);
      return mine == theirs;  // NaN never equals
    }
    case kTextType: {
      LPCWSTR theirs = nullptr;
      // Here the slot's bytes are an address in this process, so the caller must vouch that it
      // points to a terminated text. ddd_FindOptionByValue keeps numeric slots away from this
      // case.
      std::memcpy(&theirs, &slot, sizeof theirs);
      if (theirs == nullptr) return false;
      auto mine = static_cast<LPCWSTR>(stored.value);
      // The length counts bytes, and an odd last byte is dropped: 7 bytes give 3 characters.
      DWORD chars = stored.length / sizeof(WCHAR);
      // Equality needs both terminators at the same place. A stored "AB" of 6 bytes matches at i =
      // 2, where both sides are 0; a stored text with no terminator inside its length runs out of
      // the loop and does not match. The caller's text is read no further than the first
      // difference.
      for (DWORD i = 0; i < chars; ++i) {
        if (mine[i] != theirs[i]) return false;
        if (mine[i] == 0) return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// A new copy of a text of `bytes` bytes (with its terminator).
LPWSTR CopyText(LPCWSTR text) {
  // A null result can mean a null text or a failed allocation, so a caller that must tell them
  // apart has to look at the source pointer too.
  if (text == nullptr) return nullptr;
  SIZE_T chars = 0;
  while (text[chars] != 0) ++chars;
  // The block comes from GlobalAlloc and belongs to the caller, who releases it with GlobalFree.
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (chars + 1) * sizeof(WCHAR)));
  if (copy != nullptr) std::memcpy(copy, text, (chars + 1) * sizeof(WCHAR));
  return copy;
}

// Callers ask for a copy only when the length is not 0, so a null result means that memory ran
// out.
void* CopyBytes(const void* bytes, SIZE_T length) {
  void* copy = GlobalAlloc(GPTR, length);
  if (copy != nullptr) std::memcpy(copy, bytes, length);
  return copy;
}

// Name, value, type and value length of a record; the kinds and codes of
// ddd_CopyNameAndValue.
WORD CopyNameValue(const DescriptionRecord* record, LPWSTR* name, void** value, WORD* type,
                   WORD* length) {
  *name = nullptr;
  *value = nullptr;
  *type = 0;
  *length = 0;
  if (record == nullptr) return DDD_FAILED;
  const void* source = nullptr;
  WORD sourceType = 0;
  WORD sourceLength = 0;
  switch (record->kind) {
    // A setting has a name but no value of its own: value stays null, and type and length stay 0.
    case DDD_KIND_PRINTER_SETTING:
    case DDD_KIND_DOCUMENT_SETTING:
      break;
    case DDD_KIND_SOURCE_TABLE:
    case DDD_KIND_BIN_TABLE:
    case DDD_KIND_PAPER:
      // These records are identified by their id, so the id itself is handed out as the value,
      // under type 3, which ValueMatches compares as two bytes.
      source = &record->id;
      sourceType = 3;
      sourceLength = sizeof record->id;
      break;
    case DDD_KIND_PRINTER_OPTION:
    case DDD_KIND_DOCUMENT_OPTION: {
      const TypedValue& v = static_cast<const OptionRecord*>(record)->value;
      source = v.value;
      sourceType = v.type;
      // An option without value bytes is reported as length 0, so no copy is tried and the call
      // still succeeds, with the type filled in and a null value.
      sourceLength = source != nullptr ? v.length : 0;
      break;
    }
    default:
      return DDD_FAILED;
  }
  LPCWSTR ownName = ddd_GetRecordName(record);
  LPWSTR nameCopy = CopyText(ownName);
  void* valueCopy = sourceLength != 0 ? CopyBytes(source, sourceLength) : nullptr;
  // A missing name is no error, but a copy that was needed and failed is. Whichever copy did
  // succeed is freed here, and the outputs keep the zeros set at the top, so the caller has
  // nothing to clean up.
  if ((ownName != nullptr && nameCopy == nullptr) || (sourceLength != 0 && valueCopy == nullptr)) {
    if (nameCopy != nullptr) GlobalFree(nameCopy);
    if (valueCopy != nullptr) GlobalFree(valueCopy);
    return DDD_NO_MEMORY;
  }
  *name = nameCopy;
  *value = valueCopy;
  *type = sourceType;
  *length = sourceLength;
  return DDD_OK;
}

// From the start of an option record (kinds 13, 14) over its name, link,
// pair reference and rule lists to its typed value.
WORD SkipToOptionValue(DescriptionFile* file) {
  // The cursor must stand at the start of the option record. The skips follow the stored order of
  // the fields, and after the first failure the rest are passed over, so DDD_OK means that the
  // cursor stands on the typed value.
  WORD status = ddd_Skip(file, 6);
  if (status == DDD_OK) status = ddd_SkipCountedText(file);
  if (status == DDD_OK) status = ddd_Skip(file, 2 + 2 + 2);
  if (status == DDD_OK) status = ddd_SkipElementList(file);
  if (status == DDD_OK) status = ddd_SkipElementList(file);
  return status;
}

// The model's two feature words (attributes 26 and 39, the second written
// from format 0x1600 on) tested for one feature.
bool ModelHasFeature(DescriptionFile* model, DWORD feature) {
  // Both words start at 0, so in files before format 0x1600 the second word has no feature bits
  // set.
  DWORD words[2] = {};
  if (ddd_ReadAttribute(model, kModelFlagsItem, 4, 0, &words[0]) != DDD_OK) return false;
  // The result is not checked: a second word that cannot be read does not stop the test, whereas
  // without the first word the answer is false.
  if (model->formatNumber > 0x15FF) ddd_ReadAttribute(model, kModelFlagsItem2, 4, 0, &words[1]);
  return utl_TestFeature(words, feature) != FALSE;
}

// Where the locale decides a default: the paper size of letter countries,
// the region code and flag of the user's country.
void AdjustForLocale(DescriptionFile* model, WORD ddmid, void* value, WORD length) {
  if (value == nullptr) return;
  auto* bytes = static_cast<BYTE*>(value);
  if (ddmid == DDMID_PAPER_SIZE || ddmid == DDMID_PAPER_SIZE_2) {
    DWORD flags = 0;
    // Two bytes are written below, so a shorter value is left as it is, as it is when the model's
    // flags cannot be read.
    if (length < 2 || ddd_ReadAttribute(model, kModelFlagsItem, 4, 0, &flags) != DDD_OK) return;
    if ((flags & kPaperRegionFlag) != 0 &&
        utl_GetPaperRegion(flags & kPaperRegionFlag) == kLetterRegion) {
      // The bytes 1, 0 are the little-endian number 1. They replace the first two bytes of the
      // caller's copy, and only when the model has the flag bit and the user's region is the
      // letter region.
      bytes[0] = 1;
      bytes[1] = 0;
    }
  } else if (ddmid == DDMID_REGION_CODE || ddmid == DDMID_REGION_FLAG) {
    bool code = ddmid == DDMID_REGION_CODE;
    // The stored default stands unless the model has the feature that belongs to this DDMID, code
    // and flag having one each.
    if (length < 1 || !ModelHasFeature(model, code ? kRegionCodeFeature : kRegionFlagFeature))
      return;
    BYTE region = code ? utl_GetRegionCode() : utl_GetRegionFlag();
    if (region != kRegionUnknown) bytes[0] = region;
  }
}

// ddd_ReadSettingDefault with the value's length.
WORD ReadDefault(DescriptionFile* model, DescriptionFile* companion, WORD ddmid, void** value,
                 WORD* type, WORD* length) {
  // length is not tested, and it is not set on the early returns, so callers pass the address of a
  // variable they have set to 0.
  if (value == nullptr || type == nullptr) return DDD_FAILED;
  *value = nullptr;
  *type = 0;
  WORD kind = 0;
  WORD id = 0;
  ddd_MapSettingToRecord(ddmid, nullptr, &kind, &id);
  // Only settings have a default option. The model name, papers and tables end here.
  if (kind != DDD_KIND_PRINTER_SETTING && kind != DDD_KIND_DOCUMENT_SETTING) return DDD_FAILED;
  if (id == 0) return DDD_NOT_FOUND;
  WORD selector = 0;
  // The reads that follow take no position of their own: they go on from the record this call
  // finds, in the file that selector names. That is why the holder is picked from selector before
  // anything is read.
  WORD status = ddd_LocateRecord(DDD_BY_ID, model, companion, DDD_FILE_MODEL, kind, id, &selector);
  if (status != DDD_OK) return status;
  DescriptionFile* holder = Holder(selector, model, companion);
  WORD number = 0;
  // A default position of 0 or past the options means no default.
  if (ddd_ReadSettingOptionNumber(holder, 0, &number) != DDD_OK) return DDD_FAILED;
  WORD optionSelector = 0;
  // The number just read is the id of the default option, whose kind follows from the setting's
  // kind. It gets a selector of its own, because the value must be read from the file that holds
  // the option, which need not be the one that holds the setting.
  status = ddd_LocateRecord(DDD_BY_ID, model, companion, selector, OptionKindOf(kind), number,
                            &optionSelector);
  if (status != DDD_OK) return status;
  DescriptionFile* optionHolder = Holder(optionSelector, model, companion);
  status = SkipToOptionValue(optionHolder);
  if (status != DDD_OK) return status;
  return ddd_ReadTypedValueCopy(optionHolder, type, length, value);
}

}  // namespace

// Turns a DDMID into the kind and id of the record behind it. Unless a branch below says
// otherwise, that is kind 4 with the DDMID itself as id. The first branch that fits wins, so their
// order matters where ranges might meet. Either output may be null, and the result is 1 in every
// case.
WORD ddd_MapSettingToRecord(WORD ddmid, const ULONGLONG* value, WORD* kind, WORD* id) {
  WORD given = value != nullptr ? static_cast<WORD>(*value & 0xFFFF) : 0;
  WORD k = 4;
  WORD i = ddmid;
  if (ddmid == DDMID_DEVICE_NAME || ddmid == DDMID_MODEL_NAME) {
    k = 1;
  } else if (ddmid >= DDMID_BRIGHTNESS && ddmid <= DDMID_CONTRAST + 3) {
    // Four neighbouring DDMIDs share one record, filed under the first of them: for
    // DDMID_BRIGHTNESS + 5, 5 / 4 * 4 is 4, so the id is DDMID_BRIGHTNESS + 4.
    i = static_cast<WORD>(DDMID_BRIGHTNESS + (ddmid - DDMID_BRIGHTNESS) / 4 * 4);
  } else if (ddmid >= DDMID_FIRST_PRINTER_FLAG && ddmid <= DDMID_LAST_PRINTER_OPTION) {
    k = 3;
  } else if (ddmid == DDD_ID_PAPER || ddmid == DDD_ID_SOURCE_TABLE || ddmid == DDD_ID_BIN_TABLE ||
             ddmid == DDD_ID_VALUE_INFO) {
    k = ddmid == DDD_ID_PAPER          ? 10
        : ddmid == DDD_ID_SOURCE_TABLE ? 5
        : ddmid == DDD_ID_BIN_TABLE    ? 6
                                       : 19;
    // For these kinds the DDMID says only what sort of record is meant; which one comes from the
    // low 16 bits of the caller's value. Without a value the id is 0.
    i = given;
  }
  if (kind != nullptr) *kind = k;
  if (id != nullptr) *id = i;
  return 1;
}

// Without a value this finds the setting itself; with one, the option of the setting that has this
// value. The model name is a special case: it returns DDD_OK with *kind still 0, and *record is
// then a text and not a record. Callers must test the kind before they use the result as a record.
WORD ddd_FindSettingRecord(WORD full, DescriptionFile* model, DescriptionFile* companion,
                           WORD ddmid, const ULONGLONG* value, WORD* kind,
                           DescriptionRecord** record) {
  if (kind == nullptr || record == nullptr) return DDD_FAILED;
  *kind = 0;
  *record = nullptr;
  WORD mappedKind = 0;
  WORD id = 0;
  ddd_MapSettingToRecord(ddmid, value, &mappedKind, &id);
  if (mappedKind == 1) {
    DescriptionRecord* header = nullptr;
    WORD status = ddd_ReadHeader(model, &header);
    if (status != DDD_OK) return status;
    // The name belongs to the header, so it is copied before the header is freed.
    LPWSTR name = CopyText(static_cast<HeaderRecord*>(header)->modelName);
    ddd_FreeRecord(&header, DDD_KIND_HEADER);
    if (name == nullptr) return DDD_NO_MEMORY;
    *record = reinterpret_cast<DescriptionRecord*>(name);
    return DDD_OK;
  }
  if ((mappedKind == 3 || mappedKind == 4) && value != nullptr) {
    DescriptionRecord* setting = nullptr;
    // The setting is needed here just for its option list, so it is read with full as 0; the
    // caller's full applies to the option that is returned.
    WORD status = ddd_GetRecord(0, model, companion, mappedKind, id, 0, &setting);
    if (status != DDD_OK) return status;
    status = ddd_FindOptionByValue(full, model, companion, setting, value, kind, record);
    ddd_FreeRecord(&setting, -1);
    return status;
  }
  WORD status = ddd_GetRecord(full, model, companion, mappedKind, id, 0, record);
  if (status == DDD_OK) *kind = mappedKind;
  return status;
}

// On DDD_OK the caller owns *option and frees it with the kind returned in *kind. If several
// options match in the same pass, the first in the setting's list wins.
WORD ddd_FindOptionByValue(WORD full, DescriptionFile* model, DescriptionFile* companion,
                           const DescriptionRecord* setting, const ULONGLONG* value, WORD* kind,
                           DescriptionRecord** option) {
  if (kind == nullptr || option == nullptr) return DDD_FAILED;
  *kind = 0;
  *option = nullptr;
  if (!IsSetting(setting) || value == nullptr) return DDD_FAILED;
  auto* s = static_cast<const SettingRecord*>(setting);
  WORD optionKind = OptionKindOf(s->kind);
  // A slot holds a text's address only for a setting whose options are all
  // texts. A damaged file can mix texts and numbers in one setting, whose
  // slot then holds a number that must never be read as an address: numbers
  // are compared first, texts in a second pass once no option was a number.
  bool onlyTexts = true;
  for (const bool textPass : {false, true}) {
    if (textPass && !onlyTexts) break;
    for (WORD i = 0; i < s->optionCount; ++i) {
      DescriptionRecord* candidate = nullptr;
      WORD status =
          ddd_GetRecordByIndex(full, model, companion, optionKind, s->options[i].number, &candidate);
      // Running out of memory ends the search, since DDD_NOT_FOUND would then be a false answer.
      // An option that cannot be read for another reason is passed over, so one bad entry does not
      // hide the others.
      if (status == DDD_NO_MEMORY) return status;
      if (status != DDD_OK) continue;
      const TypedValue& stored = static_cast<OptionRecord*>(candidate)->value;
      const bool text = stored.type == kTextType;
      if (!text) onlyTexts = false;
      // In the first pass this lets numbers through, in the second texts. With the options "A" and
      // 5, the first pass notes the number 5, and the second is not run, so the slot is not taken
      // for an address.
      if (text == textPass && ValueMatches(stored, *value)) {
        *kind = optionKind;
        *option = candidate;
        return DDD_OK;
      }
      // A candidate that did not match is freed before the next one is read; the matching one has
      // already left with the caller.
      ddd_FreeRecord(&candidate, optionKind);
    }
  }
  return DDD_NOT_FOUND;
}

WORD ddd_GetSettingOption(WORD full, WORD useDefault, DescriptionFile* model,
                          DescriptionFile* companion, const DescriptionRecord* setting,
                          WORD position, WORD* kind, DescriptionRecord** option) {
  if (kind == nullptr || option == nullptr) return DDD_FAILED;
  *kind = 0;
  *option = nullptr;
  if (!IsSetting(setting)) return DDD_FAILED;
  auto* s = static_cast<const SettingRecord*>(setting);
  // The default replaces whatever position the caller gave, and is then checked like any other: a
  // default of 0 gives DDD_FAILED, one past the list DDD_NOT_FOUND.
  if (useDefault) position = s->defaultPosition;
  if (position == 0) return DDD_FAILED;
  if (position > s->optionCount) return DDD_NOT_FOUND;
  WORD optionKind = OptionKindOf(s->kind);
  // Positions count from 1 and the array from 0. With three options, position 3 reads options[2],
  // and position 4 has already been turned away.
  WORD status =
      ddd_GetRecord(full, model, companion, optionKind, s->options[position - 1].number, 0, option);
  if (status == DDD_OK) *kind = optionKind;
  return status;
}

WORD ddd_GetOptionByPosition(WORD full, DescriptionFile* model, DescriptionFile* companion,
                             WORD ddmid, WORD position, WORD* kind, DescriptionRecord** record) {
  if (kind == nullptr || record == nullptr) return DDD_FAILED;
  *kind = 0;
  *record = nullptr;
  if (position == 0) return DDD_FAILED;
  WORD mappedKind = 0;
  WORD id = 0;
  // No value is passed, so for papers and tables the id is 0; that does no harm, as those are
  // fetched by position further down.
  ddd_MapSettingToRecord(ddmid, nullptr, &mappedKind, &id);
  WORD status = DDD_NOT_FOUND;
  // The kind handed back must be that of the record returned, since callers free it by that kind.
  // For a setting's DDMID that is the option's kind, 13 or 14, and not the setting's.
  WORD found = mappedKind;
  if (mappedKind == 3 || mappedKind == 4) {
    found = OptionKindOf(mappedKind);
    status = ddd_GetRecord(full, model, companion, mappedKind, id, position, record);
  } else if (mappedKind == 5 || mappedKind == 6 || mappedKind == 10) {
    // Papers and tables have no setting above them, so the position is an index among the records
    // of that kind. The kinds in neither branch keep DDD_NOT_FOUND.
    status = ddd_GetRecordByIndex(full, model, companion, mappedKind, position, record);
  }
  if (status == DDD_OK) *kind = found;
  return status;
}

WORD ddd_GetOptionName(DescriptionFile* model, DescriptionFile* companion, WORD ddmid,
                       const ULONGLONG* value, LPWSTR* text) {
  if (text == nullptr) return DDD_FAILED;
  *text = nullptr;
  WORD kind = 0;
  DescriptionRecord* record = nullptr;
  WORD status = ddd_FindSettingRecord(0, model, companion, ddmid, value, &kind, &record);
  if (status != DDD_OK) return status;
  if (kind == 0) {
    // The header's model name, already a copy of its own.
    *text = reinterpret_cast<LPWSTR>(record);
    return DDD_OK;
  }
  LPCWSTR name = ddd_GetRecordName(record);
  // The name lies inside the record, so the copy is made before the record is freed. After that
  // the old pointer is only compared with null, to tell a record without a name from a failed
  // copy.
  LPWSTR copy = CopyText(name);
  ddd_FreeRecord(&record, kind);
  if (name == nullptr) return DDD_NOT_FOUND;
  if (copy == nullptr) return DDD_NO_MEMORY;
  *text = copy;
  return DDD_OK;
}

// Gives the default as the file has it, with no regard to the user's locale; ddd_ReadDefaultValue
// is the call that takes the locale into account.
WORD ddd_ReadSettingDefault(DescriptionFile* model, DescriptionFile* companion, WORD ddmid,
                            void** value, WORD* type) {
  WORD length = 0;
  return ReadDefault(model, companion, ddmid, value, type, &length);
}

WORD ddd_ReadDefaultValue(DescriptionFile* model, DescriptionFile* companion, WORD ddmid,
                          void** value, WORD* type) {
  WORD length = 0;
  WORD status = ReadDefault(model, companion, ddmid, value, type, &length);
  // The change is made in the caller's new copy, within its length, so the file keeps its own
  // default.
  if (status == DDD_OK) AdjustForLocale(model, ddmid, *value, length);
  return status;
}

WORD ddd_CopyNameAndValue(DescriptionFile* /*model*/, DescriptionFile* /*companion*/,
                          const DescriptionRecord* record, LPWSTR* name, void** value, WORD* type) {
  // CopyNameValue clears its outputs before it looks at the record, so null pointers must be
  // caught here.
  if (name == nullptr || value == nullptr || type == nullptr) return DDD_FAILED;
  WORD length = 0;
  return CopyNameValue(record, name, value, type, &length);
}

WORD ddd_CopyPictureBlock(DescriptionFile* /*file*/, PictureBlock* destination,
                          const PictureBlock* source) {
  if (destination == nullptr || source == nullptr) return DDD_FAILED;
  // Whatever the destination held is overwritten and not freed, so it must come in empty, and it
  // must not be the source block itself.
  destination->size = 0;
  destination->bytes = nullptr;
  if (source->size != 0 && source->bytes != nullptr) {
    destination->bytes = static_cast<BYTE*>(CopyBytes(source->bytes, source->size));
    if (destination->bytes == nullptr) return DDD_NO_MEMORY;
    // The size is set after the bytes are there, so a failed allocation leaves an empty block and
    // not a size with no bytes behind it.
    destination->size = source->size;
  }
  return DDD_OK;
}

WORD ddd_GetOptionPicture(DescriptionFile* model, DescriptionFile* companion,
                          const DescriptionRecord* record, PictureBlockRecord** picture) {
  if (picture == nullptr) return DDD_FAILED;
  *picture = nullptr;
  WORD id = 0;
  if (IsSetting(record)) {
    id = static_cast<const SettingRecord*>(record)->pictureId;
  } else if (IsOption(record)) {
    id = static_cast<const OptionRecord*>(record)->pictureId;
  } else {
    return DDD_FAILED;
  }
  // A picture id of 0 means that the record has no picture, which callers can tell from a failed
  // read.
  if (id == 0) return DDD_NOT_FOUND;
  DescriptionRecord* stored = nullptr;
  WORD status = ddd_GetRecord(1, model, companion, DDD_KIND_OPTION_PICTURE, id, 0, &stored);
  if (status != DDD_OK) return status;
  // The new block is allocated for the file that stored the picture, and gets its own copy of the
  // bytes, so the stored record can be freed whether or not the copy worked.
  auto* block =
      static_cast<PictureBlockRecord*>(ddd_AllocRecord(stored->file, DDD_KIND_PICTURE_BLOCK));
  status = block == nullptr ? DDD_NO_MEMORY
                            : ddd_CopyPictureBlock(stored->file, &block->picture,
                                                   &static_cast<OptionPicture*>(stored)->picture);
  if (block != nullptr) block->id = stored->id;
  ddd_FreeRecord(&stored, DDD_KIND_OPTION_PICTURE);
  if (status != DDD_OK) {
    ddd_FreeRecord(&block, DDD_KIND_PICTURE_BLOCK);
    return status;
  }
  *picture = block;
  return DDD_OK;
}

// Position 0 builds the record from the setting itself, a higher one from the option at that
// position. The result holds copies of name, value and picture, so it does not depend on the
// record it was made from, and the caller owns it.
WORD ddd_BuildOptionValueRecord(DescriptionFile* model, DescriptionFile* companion, WORD ddmid,
                                WORD position, DescriptionRecord** record) {
  if (record == nullptr) return DDD_FAILED;
  *record = nullptr;
  if (model == nullptr || companion == nullptr) return DDD_FAILED;
  WORD kind = 0;
  DescriptionRecord* found = nullptr;
  WORD status = position > 0
                    ? ddd_GetOptionByPosition(1, model, companion, ddmid, position, &kind, &found)
                    : ddd_FindSettingRecord(1, model, companion, ddmid, nullptr, &kind, &found);
  if (status != DDD_OK) return status;
  if (kind == 0) {
    // The header's model name is no record to copy from.
    ddd_FreeRecord(&found, 0);
    return DDD_FAILED;
  }
  auto* made = static_cast<OptionValueRecord*>(ddd_AllocRecord(found->file, DDD_KIND_OPTION_VALUE));
  if (made == nullptr) {
    ddd_FreeRecord(&found, kind);
    return DDD_NO_MEMORY;
  }
  made->id = found->id;
  made->selector = found->selector;
  // The copies go straight into the fields of the new record, so from here on they are released
  // together with it.
  status = CopyNameValue(found, &made->name, &made->value, &made->valueType, &made->valueLength);
  // Papers and tables have no picture id, and ddd_GetOptionPicture would answer DDD_FAILED for
  // them.
  if (status == DDD_OK && (IsSetting(found) || IsOption(found))) {
    WORD pictureStatus = ddd_GetOptionPicture(model, companion, found, &made->picture);
    // A missing picture is no error; running out of memory is.
    if (pictureStatus == DDD_NO_MEMORY) status = DDD_NO_MEMORY;
  }
  ddd_FreeRecord(&found, kind);
  if (status != DDD_OK) {
    ddd_FreeRecord(&made, DDD_KIND_OPTION_VALUE);
    return status;
  }
  *record = made;
  return DDD_OK;
}

WORD ddd_GetOptionValueCopy(DescriptionFile* model, DescriptionFile* companion, WORD ddmid,
                            WORD position, LPWSTR* name, void** value, WORD* type) {
  if (name == nullptr || value == nullptr || type == nullptr) return DDD_FAILED;
  *name = nullptr;
  *value = nullptr;
  *type = 0;
  // The outputs are cleared before this test because this return and a failed lookup both leave
  // before CopyNameValue would clear them.
  if (position == 0) return DDD_FAILED;
  WORD kind = 0;
  DescriptionRecord* found = nullptr;
  WORD status = ddd_GetOptionByPosition(0, model, companion, ddmid, position, &kind, &found);
  if (status != DDD_OK) return status;
  WORD length = 0;
  status = CopyNameValue(found, name, value, type, &length);
  // Name and value are separate copies by now, so they outlast the record; the caller frees both.
  ddd_FreeRecord(&found, kind);
  return status;
}
