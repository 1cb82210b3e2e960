// cns_CheckChange: one proposed value of a setting checked against the
// built-in special settings and the rules of its description record.
#include "constraints/cns_internal.h"

#include "ddmid.h"
#include "stores/stp.h"
#include "util/utl.h"

#include <cstring>
#include <memory>

namespace {

// Doubles as a result and a marker: cns_CheckSpecialSetting returns it for an id it has no case
// for, and cns_CheckChange keeps it in rules until a description record or text is found.
constexpr WORD kSpecialNotSpecial = 6;
// Colour management by the driver, which systems before NT 5 cannot do.
constexpr WORD kDriverColorManagement = 3;
constexpr DWORD kMaxStoredStamps = 32;

struct ListDeleter {
  void operator()(ConflictList* l) const { cns_FreeConflictList(l); }
};
using ListHolder = std::unique_ptr<ConflictList, ListDeleter>;

struct RecordDeleter {
  void operator()(DescriptionRecord* r) const {
    if (r != nullptr) ddd_FreeRecord(&r, -1);
  }
};

// An involved-settings list with its inline slots, freed when it goes.
struct InvolvedList {
  // May outgrow its inline slots, so every exit path has to run cns_ClearIdList; the destructor
  // sees to the early returns in cns_CheckChange.
  CnsIdList list;
  InvolvedList() { cns_InitIdList(&list, CNS_INVOLVED_LIST_SLOTS); }
  ~InvolvedList() { cns_ClearIdList(&list); }
};

// Setting 321 and whether text 297 (the stamp named) is empty.
bool ReadLayoutAndStamp(const SettingsContext* context, LONG* layout, LPCWSTR* stamp) {
  // Fails when either read fails or the stamp name is not a string. The stamp pointer is taken
  // straight from the slot, so the caller must not free it.
  WORD type = 0;
  ULONGLONG slot = 0;
  if (cns_ReadSetting(context, DDMID_LAYOUT, &type, &slot) != 0) return false;
  *layout = cns_SlotNumber(type, slot);
  if (cns_ReadSetting(context, DDMID_STAMP_NAME, &type, &slot) != 0 || type != VALTYPE_STRING)
    return false;
  *stamp = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(slot));
  return true;
}

bool Empty(LPCWSTR text) { return text == nullptr || text[0] == 0; }

// Related settings of the special settings that add them.
WORD AddFixedDependents(ConflictList* conflicts, WORD ddmid) {
  switch (ddmid) {
    case DDMID_MARK_FIRST_PAGE_ONLY:
    case CNS_ITEM_ADD_STAMP:
    case CNS_ITEM_STAMP_PAGE:
    case CNS_ITEM_STAMP_CHOICE: {
      const WORD ids[] = {DDMID_POSTER_GRID, DDMID_STAMP_NAME};
      return cns_AddIdsToList(&conflicts->relatedSettings, ids, 2);
    }
    default:
      return 0;
  }
}

}  // namespace

// The verdict goes into conflicts->status, while the return value only tells whether the check
// could run. A null value asks about the setting as it stands, and several cases forbid only then.
WORD cns_CheckSpecialSetting(HANDLE printer, const SettingsContext* context, WORD ddmid,
                             WORD valueType, const ULONGLONG* value, ConflictList* conflicts,
                             CnsIdList* involved) {
  if (context == nullptr || conflicts == nullptr) return CNS_FAILED;
  const bool given = value != nullptr;
  WORD status = 0;
  // A failed add is remembered rather than returned at once, so the case still sets its verdict;
  // the test after the switch turns it into the result. With no involved list nothing is recorded.
  auto depend = [&](WORD id) {
    if (involved != nullptr && cns_AddIdToList(involved, id) == 2) status = CNS_ERROR;
  };
  LONG layout = 0;
  LPCWSTR stamp = nullptr;
  switch (ddmid) {
    case DDMID_COLOR_MANAGEMENT: {
      conflicts->status = 0;
      if (!given) break;
      if (valueType != VALTYPE_WORD) return CNS_FAILED;
      // Only the low 16 bits of the slot count for a WORD value, so 0x10003 is compared as 3.
      if ((*value & 0xFFFF) != kDriverColorManagement) break;
      WORD flag = 0;
      const INT os = utl_GetOsFeatureFlag(&flag);
      if (os < 0) return CNS_FAILED;
      if (os == 0) conflicts->status = CNS_CLASS_FORBIDDEN;
      break;
    }
    case DDMID_LAYOUT:
      if (!ReadLayoutAndStamp(context, &layout, &stamp)) return CNS_FAILED;
      // Proposing layout 1 while a stamp is named gives the ask class; layout 2, or layout 1 with
      // an empty name, gives 0.
      conflicts->status =
          given && cns_SlotNumber(valueType, *value) == 1 && !Empty(stamp) ? CNS_CLASS_ASK : 0;
      depend(DDMID_STAMP_NAME);
      break;
    case DDMID_INVERTED_FLAG:
      conflicts->status = CNS_CLASS_UNAVAILABLE;
      break;
    case DDMID_SEND_JOB_HEADERS:
    case DDMID_OPTION_BYTE_5138:
      conflicts->status = 0;
      break;
    case DDMID_MARK_FIRST_PAGE_ONLY:
    case CNS_ITEM_STAMP_PAGE:
      if (!ReadLayoutAndStamp(context, &layout, &stamp)) return CNS_FAILED;
      conflicts->status = !given && (layout == 1 || Empty(stamp)) ? CNS_CLASS_FORBIDDEN : 0;
      depend(DDMID_POSTER_GRID);
      depend(DDMID_STAMP_NAME);
      break;
    case CNS_ITEM_STAMP_CHOICE:
      if (!ReadLayoutAndStamp(context, &layout, &stamp)) return CNS_FAILED;
      conflicts->status = 0;
      // The order matters: the stamp is looked up only once the layout is not 1 and the name is
      // known not to be empty.
      if (!given && (layout == 1 || Empty(stamp) ||
                     stp_StampExists(printer, stamp, context->db) != 1))
        conflicts->status = CNS_CLASS_FORBIDDEN;
      depend(DDMID_POSTER_GRID);
      depend(DDMID_STAMP_NAME);
      break;
    case CNS_ITEM_ADD_STAMP: {
      if (!ReadLayoutAndStamp(context, &layout, &stamp)) return CNS_FAILED;
      conflicts->status = 0;
      if (layout == 1 && !given) {
        conflicts->status = CNS_CLASS_FORBIDDEN;
        depend(DDMID_POSTER_GRID);
        break;
      }
      // A name that does not pass leaves the status at 0, and the stamps are not counted.
      if (stp_CheckNewStampName(printer, stamp, context->db) != 1) break;
      DWORD count = 0;
      if (stp_CountStamps(printer, &count, context->db) != 1) return CNS_FAILED;
      // With 31 stamps stored another still passes; with 32 the class becomes ask or refuse.
      if (count >= kMaxStoredStamps) {
        conflicts->status = CNS_CLASS_ASK_OR_REFUSE;
        depend(DDMID_STAMP_NAME);
      }
      break;
    }
    default:
      return kSpecialNotSpecial;
  }
  if (status != 0) return status;
  return AddFixedDependents(conflicts, ddmid) == 2 ? CNS_ERROR : CNS_OK;
}

// Runs the special check first, then the rules of the description record, both adding to the same
// conflicts list. CNS_OK means the check was completed, not that the change is allowed; callers
// must read conflicts->status for that. A block returned through involvedOut belongs to the
// caller.
WORD cns_CheckChange(WORD mode, HANDLE printer, DescriptionDb* db, SettingsBuffer* settings,
                     PrinterData* printerData, const WORD* filter, WORD ddmid, WORD valueType,
                     const ULONGLONG* value, ConflictList* conflicts, WORD** involvedOut,
                     WORD optionSelector) {
  if (involvedOut != nullptr) *involvedOut = nullptr;
  if (settings == nullptr || printerData == nullptr || db == nullptr || conflicts == nullptr)
    return CNS_FAILED;
  const SettingsContext context{db, settings, printerData};
  InvolvedList involved;
  CnsIdList* collect = involvedOut != nullptr ? &involved.list : nullptr;

  // While defaults are resolved, a setting that already conflicts may
  // always change.
  bool present = false;
  if (mode == CNS_MODE_RESOLVE_DEFAULTS && value != nullptr) {
    ListHolder copy(cns_CreateConflictList());
    if (!copy || cns_CopyConflictList(copy.get(), conflicts) != 0) return CNS_ERROR;
    // The null value makes this ask about the present state and also stops the nested call from
    // recursing again. It works on a copy, so conflicts stays untouched unless a conflict is
    // found.
    const WORD nested = cns_CheckChange(mode, printer, db, settings, printerData, filter, ddmid,
                                        valueType, nullptr, copy.get(), nullptr, optionSelector);
    const WORD found = copy->status;
    if (nested == CNS_OK && (found == CNS_CLASS_FORBIDDEN || found == CNS_CLASS_UNAVAILABLE ||
                             found == CNS_CLASS_IMPOSSIBLE || found == CNS_CLASS_ASK_OR_REFUSE)) {
      if (cns_CopyConflictList(conflicts, copy.get()) != 0) return CNS_ERROR;
      // The lists describing the existing conflict are kept, but the zero status lets the change
      // through. Dropping collect means no involved block is returned on this path.
      conflicts->status = 0;
      present = true;
      collect = nullptr;
    }
  }

  if (!present) {
    // The saved list is needed twice after the clear: the filter searches its related settings,
    // and it is put back when nothing applied to the setting.
    ListHolder saved(cns_CreateConflictList());
    if (!saved || cns_CopyConflictList(saved.get(), conflicts) != 0) return CNS_ERROR;
    cns_ClearConflictList(conflicts);
    if (printer == nullptr) return CNS_FAILED;

    const WORD special =
        cns_CheckSpecialSetting(printer, &context, ddmid, valueType, value, conflicts, collect);
    // A special setting that checked out still goes on to the record's rules; only an error ends
    // the check here.
    if (special != kSpecialNotSpecial && special != CNS_OK) return special;

    WORD rules = kSpecialNotSpecial;
    bool filtered = false;
    // The filter ends with a zero, and a null or empty one lets every setting through. With filter
    // 5, 9, 0, setting 7 has its rules checked only if the saved related settings hold 5 or 9.
    if (filter != nullptr && filter[0] != 0) {
      bool listed = false;
      for (const WORD* f = filter; *f != 0 && !listed; ++f) {
        listed = *f == ddmid || cns_ListHasId(&saved->relatedSettings, *f);
      }
      filtered = !listed;
    }
    if (!filtered) {
      // Selector 1 or a null value looks up the setting's own record; otherwise the value is
      // passed so that the chosen option's record is found.
      const bool own = optionSelector == 1 || value == nullptr;
      WORD kind = 0;
      DescriptionRecord* found = nullptr;
      if (ddd_FindSettingRecord(1, db->model, db->companion, ddmid, own ? nullptr : value, &kind,
                                &found) == DDD_OK &&
          found != nullptr) {
        // Kind 0 must be released with GlobalFree instead of the record deleter. It still counts
        // as found, so the saved list is not restored.
        if (kind == 0) {
          GlobalFree(found);  // a text, not a record
          rules = 0;
        } else {
          std::unique_ptr<DescriptionRecord, RecordDeleter> record(found);
          rules = 0;
          if (kind == DDD_KIND_PRINTER_SETTING || kind == DDD_KIND_DOCUMENT_SETTING ||
              kind == DDD_KIND_PRINTER_OPTION || kind == DDD_KIND_DOCUMENT_OPTION) {
            const SettingChange change{ddmid, valueType, value};
            rules = cns_EvaluateRules(mode, TRUE, CNS_CONDITION_RULES, printer, &context, &change,
                                      conflicts, record.get(), nullptr, collect);
            // Transition rules run only when the condition rules returned 0; any other result ends
            // the check, and the holder frees the record.
            if (rules == 0)
              rules = cns_EvaluateRules(mode, TRUE, CNS_TRANSITION_RULES, printer, &context,
                                        &change, conflicts, record.get(), nullptr, collect);
            if (rules != 0) return rules;
          }
        }
      }
    }
    // Neither a special case nor a record applied, so the caller gets back the list it passed in,
    // and the result is still CNS_OK.
    if (rules == kSpecialNotSpecial && special == kSpecialNotSpecial) {
      if (cns_CopyConflictList(conflicts, saved.get()) != 0) return CNS_ERROR;
    }
  }

  if (involvedOut != nullptr && collect != nullptr && involved.list.count > 0) {
    // The setting itself joins the list only when other settings were involved; otherwise the
    // output stays null.
    if (cns_AddIdToList(&involved.list, ddmid) == 2) return CNS_ERROR;
    // One WORD more than the count is allocated, and GPTR zeroes it, so the block ends with a 0:
    // three ids take four WORDs.
    auto* block = static_cast<WORD*>(
        GlobalAlloc(GPTR, (static_cast<size_t>(involved.list.count) + 1) * sizeof(WORD)));
    if (block == nullptr) return CNS_ERROR;
    std::memcpy(block, involved.list.ids, involved.list.count * sizeof(WORD));
    *involvedOut = block;
  }
  return CNS_OK;
}

// Returns 0 when no listed setting is forbidden as it stands, 1 at the first that is, and 2 when a
// check could not run. Other classes, such as ask, do not stop it.
WORD cns_RecheckSettings(HANDLE printer, const SettingsContext* context, const WORD* ddmids,
                         WORD count) {
  if (context == nullptr || (ddmids == nullptr && count > 0)) return 2;
  ListHolder list(cns_CreateConflictList());
  if (!list) return 2;
  for (WORD i = 0; i < count; ++i) {
    // Each id needs an empty list, since cns_CheckChange hands back the list it was given when
    // nothing applies to the id.
    cns_ClearConflictList(list.get());
    if (cns_CheckChange(CNS_MODE_CHECK, printer, context->db, context->settings,
                        context->printerData, nullptr, ddmids[i], 0, nullptr, list.get(), nullptr,
                        0) != CNS_OK)
      return 2;
    if (list->status == CNS_CLASS_FORBIDDEN) return 1;
  }
  return 0;
}
