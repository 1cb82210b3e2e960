// The fetch of a printer's whole configuration: the description's device
// queries (kind 22) become value items of the installable options and other
// settings; the device's trays, matched to the description's trays (kind 5,
// chosen through the tray-index lists of kind 23), papers (kind 10) and
// media types (kind 19), become the per-tray settings; devlink's road adds
// the printer's network address.
#include "device/dev.h"

#include "description/ddd.h"
#include "description/ddd_answers.h"
#include "ddmid.h"
#include "description/dm.h"
#include "sheet/ui_session.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each record kind goes with one record type, which ForEachRecord casts to without checking: 22
// with DeviceQueryRecord, 23 with TripleListRecord, 5 with PaperTableRecord, 10 with PaperRecord
// and 19 with ValueInfoRecord. Change a kind and its template argument together.
constexpr WORD kQueryRecords = 22;
constexpr WORD kTrayIndexRecords = 23;
constexpr WORD kTrayRecords = 5;
constexpr WORD kPaperRecords = 10;
constexpr WORD kMediaRecords = 19;
constexpr WORD kOrientationAttribute = 26;
constexpr WORD kOptionClass = 3;
constexpr WORD kMappedQuery = DDD_QUERY_MAPPED;
constexpr WORD kFlagIndexed = 0x1;
constexpr WORD kFlagPresenceOnly = 0x8;
constexpr WORD kFlagVersionMapped = 0x40;
constexpr WORD kFlagValueMapped = DDD_QUERY_VALUE_MAPPED;
constexpr WORD kAddressSetting = 8209;
constexpr WORD kCustomPaper = 275;
constexpr WORD kMisfitPaper = 273;
constexpr WORD kDefaultMedia = 28;
constexpr LONG kUserSizeSlack = 1000;  // micrometres

// Indexed by user-paper slot minus one in dev_GetUserPaperRow, so the order is part of the
// meaning: slot 1 is 262, slot 6 is 287 and slot 20 is 301.
constexpr WORD kUserPaperCodes[DEV_USER_PAPER_ROWS] = {262, 263, 264, 265, 266, 287, 288,
                                                       289, 290, 291, 292, 293, 294, 295,
                                                       296, 297, 298, 299, 300, 301};


// A description record held until the scope ends.
struct Record {
  // Owned by this struct. A copy would free the same record twice, so ForEachRecord keeps one
  // local per turn and hands visitors a reference.
  DescriptionRecord* p = nullptr;
  ~Record() {
    if (p != nullptr) ddd_FreeRecord(&p, -1);
  }
};

// Every record of a kind, in order, handed to visit; false when one that
// the index counts cannot be read.
template <typename T, typename F>
bool ForEachRecord(DescriptionDb* db, WORD kind, F visit) {
  // Positions start at 1, and status 2 marks the end of the index, which counts as success.
  for (WORD position = 1;; ++position) {
    Record record;
    const WORD status = ddd_GetRecordByIndex(1, db->model, db->companion, kind, position, &record.p);
    if (status == 2) return true;
    if (status != DDD_OK || record.p == nullptr) return false;
    // A visitor that returns false only stops the walk; the result is still true. The record is
    // freed after each visit, so a visitor must copy whatever it wants to keep.
    if (!visit(*static_cast<const T*>(record.p))) return true;
  }
}

// Copies at most 8 bytes into a zeroed number. On little-endian Windows a 2-byte value lands in
// the low bytes and the upper ones stay zero; the sign is not extended here but restored by the
// casts in CompareItemValue.
ULONGLONG Bytes(const void* value, WORD length) {
  ULONGLONG out = 0;
  if (value != nullptr) std::memcpy(&out, value, length < sizeof out ? length : sizeof out);
  return out;
}

// An item of a number; a text item owns a copy of its text.
DeviceValueItem NumberItem(WORD setting, WORD type, DWORD size, ULONGLONG value) {
  return {setting, type, size, value};
}
// The size counts bytes with the terminator, so a text of 4 characters gives (4 + 1) * 2 = 10.
// GPTR memory is zeroed, which supplies the terminator that the copy leaves out. On failure *item
// is untouched.
bool TextItem(WORD setting, LPCWSTR text, DeviceValueItem* item) {
  const size_t length = static_cast<size_t>(lstrlenW(text));
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return false;
  std::memcpy(copy, text, length * sizeof(WCHAR));
  *item = {setting, VALTYPE_STRING, static_cast<DWORD>((length + 1) * sizeof(WCHAR)),
           reinterpret_cast<ULONGLONG>(copy)};
  return true;
}

// Frees the text copies as well as the list, so it may run only while the vector still owns them.
// Once the texts have moved to a result, the vector has to be cleared directly instead.
void FreeItems(std::vector<DeviceValueItem>& items) {
  for (DeviceValueItem& item : items) {
    if (item.type == VALTYPE_STRING && item.value != 0)
      GlobalFree(reinterpret_cast<void*>(item.value));
    item.value = 0;
  }
  items.clear();
}

// A list of items in GlobalAlloc memory (null for none); false when
// memory runs out.
bool TakeItems(const std::vector<DeviceValueItem>& items, WORD* count, DeviceValueItem** out) {
  *count = static_cast<WORD>(items.size());
  *out = nullptr;
  if (items.empty()) return true;
  *out = static_cast<DeviceValueItem*>(GlobalAlloc(GPTR, items.size() * sizeof(DeviceValueItem)));
  if (*out == nullptr) return false;
  // A shallow copy: text items in both lists now point to the same memory. The caller must drop
  // one side without freeing its texts.
  std::memcpy(*out, items.data(), items.size() * sizeof(DeviceValueItem));
  return true;
}

// --- Device queries -------------------------------------------------------------

struct Road {
  // dev_FetchDeviceInfoFor sets exactly one of the two handles, and the queries test printer
  // against null to learn which road they are on.
  HANDLE printer;  // the language monitor's road
  HANDLE device;   // devlink's
};

bool AskInteger(const Road& road, LPCWSTR keyword, WORD index, LONG* value) {
  *value = 0;
  return dev_QueryValue(DEV_QUERY_INTEGER, road.printer, road.device, keyword, index, value);
}

bool AskText(const Road& road, LPCWSTR keyword, WORD index, LPWSTR text) {
  text[0] = 0;
  return dev_QueryValue(DEV_QUERY_TEXT, road.printer, road.device, keyword, index, text);
}

// One query record's item: true with *item when produced.
bool QueryItem(const Road& road, const DeviceQueryRecord& q, DeviceValueItem* item) {
  // Without the indexed flag the record's number is ignored and index 0 is asked.
  const WORD index = (q.flags & kFlagIndexed) != 0 ? q.number : 0;
  if (q.queryKind != kMappedQuery) {
    // A direct query needs exactly one keyword; anything else produces no item.
    if (q.textCount != 1 || q.texts[0].text == nullptr) return false;
    if (q.queryKind == DEV_QUERY_TEXT) {
      WCHAR text[DEV_TEXT_CHARS] = {};
      if (!dev_QueryValue(DEV_QUERY_TEXT, road.printer, road.device, q.texts[0].text, index, text))
        return false;
      // With the presence flag the answer itself is dropped: the item says only that the device
      // answered, with value 0.
      if ((q.flags & kFlagPresenceOnly) != 0) {
        *item = NumberItem(q.item, q.valueType, q.valueSize, 0);
        return true;
      }
      return TextItem(q.item, text, item);
    }
    LONG answer = 0;
    if (!dev_QueryValue(q.queryKind, road.printer, road.device, q.texts[0].text, index, &answer))
      return false;
    // The cast through DWORD keeps a negative answer within 32 bits: -1 becomes 0xFFFFFFFF rather
    // than 64 set bits.
    ULONGLONG value = static_cast<DWORD>(answer);
    // Only the low 16 bits decide, so 0x10000 counts as 0 and 0x00002 as 1.
    if (q.queryKind == DEV_QUERY_BOOL) value = (answer & 0xFFFF) != 0 ? 1 : 0;
    if ((q.flags & kFlagPresenceOnly) != 0) value = 0;
    *item = NumberItem(q.item, q.valueType, q.valueSize, value);
    return true;
  }
  std::vector<DeviceAnswerPair> pairs;
  if (!ddd_ReadAnswerPairs(q, &pairs) || pairs.empty()) return false;
  if ((q.flags & kFlagVersionMapped) != 0) {
    // On the language monitor's road the device is not asked at all; the item is 1 whenever the
    // record has answer pairs.
    if (road.printer != nullptr) {
      *item = NumberItem(q.item, q.valueType, q.valueSize, 1);
      return true;
    }
    if (q.textCount != 3) return false;
    LONG part[3] = {};
    for (int i = 0; i < 3; ++i) {
      if (q.texts[i].text == nullptr || !AskInteger(road, q.texts[i].text, index, &part[i]))
        return false;
    }
    // Packs three parts into one comparable number: 2, 5 and 1 give 2 * 65536 + 5 * 256 + 1 =
    // 132353. The order holds only while the second and third parts stay below 256.
    const auto version = static_cast<LONG>(static_cast<DWORD>(part[0]) << 16 |
                                           static_cast<DWORD>(part[1]) << 8 |
                                           static_cast<DWORD>(part[2]));
    // The pairs serve as exclusive upper bounds, taken in list order, with the last setting as the
    // fallback. With bounds 131072, 196608 and 262144, version 132353 takes the second setting,
    // and 300000 exceeds them all and takes the third.
    ULONGLONG chosen = pairs.back().setting;
    for (const DeviceAnswerPair& p : pairs) {
      if (p.device > version) {
        chosen = p.setting;
        break;
      }
    }
    *item = NumberItem(q.item, q.valueType, q.valueSize, chosen);
    return true;
  }
  if ((q.flags & kFlagValueMapped) != 0) {
    LONG answer = 0;
    if (q.textCount < 1 || q.texts[0].text == nullptr || !AskInteger(road, q.texts[0].text, index, &answer))
      return false;
    // Here the answer must equal a pair's device value. An answer that no pair lists produces no
    // item instead of a default.
    for (const DeviceAnswerPair& p : pairs) {
      if (p.device == answer) {
        *item = NumberItem(q.item, q.valueType, q.valueSize, p.setting);
        return true;
      }
    }
  }
  return false;
}

bool QueryOptionItems(const Road& road, DescriptionDb* db, std::vector<DeviceValueItem>* options,
                      std::vector<DeviceValueItem>* others) {
  return ForEachRecord<DeviceQueryRecord>(db, kQueryRecords, [&](const DeviceQueryRecord& q) {
    DeviceValueItem item{};
    // A query that yields no item is skipped and the walk goes on, so a device that lacks a
    // feature does not fail the fetch. Only an unreadable record makes the result false.
    if (QueryItem(road, q, &item)) (q.group == kOptionClass ? options : others)->push_back(item);
    return true;
  });
}

// --- Conditions -----------------------------------------------------------------

// -1 error, 0 false, 1 true: the condition's value (left) against the item's.
INT CompareItemValue(const DeviceCondition& c, const DeviceValueItem& item) {
  // Types must agree exactly, and the size checks below apply to the item. A mismatch is an error
  // (-1), not a plain false, and dev_EvalConditions stops on it.
  if (c.type != item.type) return -1;
  const BYTE k = c.comparison;
  if (k == 0 || k == 9 || k > 12) return -1;
  // Codes 1, 7, 8, 10, 11 and 12 all test equality. Of the rest, 2 is unequal and 3 to 6 are the
  // ordered comparisons.
  const bool equal = k == 1 || k == 7 || k == 8 || k == 10 || k == 11 || k == 12;
  if (c.type == VALTYPE_BOOL || c.type == VALTYPE_STRING) {
    // Booleans and texts have no order, so codes 3 to 6 are errors for them.
    if (!equal && k != 2) return -1;
    bool same = false;
    if (c.type == VALTYPE_BOOL) {
      if (item.size != 4) return -1;
      same = static_cast<DWORD>(c.value) == static_cast<DWORD>(item.value);
    } else {
      const auto* a = reinterpret_cast<LPCWSTR>(c.value);
      const auto* b = reinterpret_cast<LPCWSTR>(item.value);
      // A null text equals nothing, not even another null, so an unequal test against it gives 1.
      same = a != nullptr && b != nullptr && lstrcmpW(a, b) == 0;
    }
    return (equal ? same : !same) ? 1 : 0;
  }
  // Both sides are narrowed to the declared type before widening, which restores the sign: a SHORT
  // held as 0xFFFF compares as -1, a WORD with the same bits as 65535.
  LONGLONG left = 0, right = 0;
  switch (c.type) {
    case VALTYPE_SHORT:
      if (item.size != 2) return -1;
      left = static_cast<SHORT>(c.value), right = static_cast<SHORT>(item.value);
      break;
    case VALTYPE_LONG:
    case 10:
      if (item.size != 4) return -1;
      left = static_cast<LONG>(c.value), right = static_cast<LONG>(item.value);
      break;
    case VALTYPE_WORD:
      if (item.size != 2) return -1;
      left = static_cast<WORD>(c.value), right = static_cast<WORD>(item.value);
      break;
    case VALTYPE_DWORD:
      if (item.size != 4) return -1;
      left = static_cast<DWORD>(c.value), right = static_cast<DWORD>(item.value);
      break;
    case VALTYPE_BYTE:
      if (item.size != 1) return -1;
      left = static_cast<BYTE>(c.value), right = static_cast<BYTE>(item.value);
      break;
    default:
      return -1;
  }
  if (equal) return left == right;
  // The condition's value stands on the left: code 3 with 10 in the condition and 4 in the item
  // asks 10 > 4 and gives 1.
  switch (k) {
    case 2: return left != right;
    case 3: return left > right;
    case 4: return left >= right;
    case 5: return left < right;
    // Only code 6 gets here; the equality codes returned above and the others were rejected at the
    // start.
    default: return left <= right;
  }
}

INT EvalCondition(const DeviceCondition& c, WORD count, const DeviceValueItem* items) {
  // A condition without a value is simply false, even when its setting is absent. A condition with
  // a value whose setting has no item is an error, and with duplicate items the first one decides.
  if (!c.hasValue) return 0;
  for (WORD i = 0; i < count; ++i) {
    if (items[i].setting == c.setting) return CompareItemValue(c, items[i]);
  }
  return -1;
}

// Connectors 3 and 4 close a clause, 2 joins a condition to the next by or, and other values join
// by and.
bool EndsClause(BYTE connector) { return connector == 3 || connector == 4; }

// Text conditions keep a pointer into the record and do not copy the text, so the list must not
// outlive the record. FindDeviceIndexes builds and uses it within one visit.
std::vector<DeviceCondition> Conditions(const TripleListRecord& r) {
  std::vector<DeviceCondition> out;
  for (WORD i = 0; i < r.conditionCount; ++i) {
    const LinkedCondition& lc = r.conditions[i];
    const Condition& c = lc.condition;
    DeviceCondition d{};
    d.comparison = c.op;
    d.setting = c.ddmid;
    d.type = c.value.type;
    d.size = c.value.length;
    d.hasValue = c.hasValue != FALSE && c.value.value != nullptr;
    d.value = c.value.type == VALTYPE_STRING ? reinterpret_cast<ULONGLONG>(c.value.value)
                                             : Bytes(c.value.value, c.value.length);
    d.connector = lc.link;
    out.push_back(d);
  }
  return out;
}

// --- Trays ---------------------------------------------------------------------------

struct DescriptionTray {
  WORD code;
  NumberPair smallest;
  NumberPair largest;
  std::vector<WORD> papers;
  // Filled in by FindDeviceIndexes; stays 0 when no applicable list names the tray.
  LONG deviceIndex = 0;
};
struct Paper {
  WORD code;
  // Width and height are in 0.1 mm, while DeviceTray sizes are in micrometres; MatchTrayPaper
  // multiplies by 100 to compare them.
  WORD width;
  WORD height;
};
struct Media {
  WORD code;
  std::u16string name;
};
struct DeviceTray {
  LONG index;
  LONG direction;
  LONG along;   // micrometres, along the feed
  LONG across;  // micrometres
  std::u16string mediaName;
};

// An empty list counts as failure, here and in the two readers below, and ends the whole fetch
// before the device is asked about its trays.
bool ReadPapers(DescriptionDb* db, std::vector<Paper>* papers) {
  return ForEachRecord<PaperRecord>(db, kPaperRecords, [&](const PaperRecord& p) {
    papers->push_back({p.id, p.size.a, p.size.b});
    return true;
  }) && !papers->empty();
}

bool ReadMedia(DescriptionDb* db, std::vector<Media>* media) {
  return ForEachRecord<ValueInfoRecord>(db, kMediaRecords, [&](const ValueInfoRecord& m) {
    media->push_back({m.id, m.name != nullptr ? m.name : u""});
    return true;
  }) && !media->empty();
}

bool ReadDescriptionTrays(DescriptionDb* db, std::vector<DescriptionTray>* trays) {
  const bool read = ForEachRecord<PaperTableRecord>(db, kTrayRecords, [&](const PaperTableRecord& t) {
    DescriptionTray tray{t.id, t.first, t.second, {}, 0};
    // The record's own limits are the starting values; a nonzero pair id lets ddd_GetPairs replace
    // them.
    if (t.pairId != 0) ddd_GetPairs(db->model, db->companion, t.pairId, &tray.smallest, &tray.largest);
    for (WORD i = 0; i < t.keyCount; ++i) tray.papers.push_back(t.keys[i].number);
    trays->push_back(std::move(tray));
    return true;
  });
  return read && !trays->empty();
}

// Which device tray each description tray is: the first tray-index list
// that holds and names the tray; an evaluation error ends the search.
void FindDeviceIndexes(DescriptionDb* db, std::vector<DescriptionTray>* trays,
                       const std::vector<DeviceValueItem>& options) {
  // The lists are walked afresh for each tray. A list whose conditions fail, or which holds but
  // does not name the tray, passes the search on to the next list. An error ends the search for
  // this tray alone, and its index stays 0.
  for (DescriptionTray& tray : *trays) {
    ForEachRecord<TripleListRecord>(db, kTrayIndexRecords, [&](const TripleListRecord& r) {
      const std::vector<DeviceCondition> conditions = Conditions(r);
      const INT holds = dev_EvalConditions(static_cast<WORD>(conditions.size()), conditions.data(),
                                           static_cast<WORD>(options.size()), options.data());
      if (holds < 0) return false;
      if (holds == 0) return true;
      for (WORD i = 0; i < r.tripleCount; ++i) {
        if (r.triples[i].a == tray.code) {
          tray.deviceIndex = r.triples[i].b;
          return false;
        }
      }
      return true;
    });
  }
}

// All or nothing: one unanswered keyword for one tray makes the whole query fail. A count of 0
// succeeds and gives an empty list. The upper limit keeps the loop position within a WORD.
bool QueryDeviceTrays(const Road& road, std::vector<DeviceTray>* trays) {
  LONG count = 0;
  if (!AskInteger(road, u"NumberOfInputTray", 0, &count) || count < 0 || count > 0xFFFF)
    return false;
  for (LONG i = 0; i < count; ++i) {
    // This is the position in the device's table, starting at 0. The tray's own number, which is
    // matched to the description later, is the InputTrayIndex answer.
    const auto index = static_cast<WORD>(i);
    DeviceTray tray{};
    WCHAR name[DEV_TEXT_CHARS] = {};
    if (!AskInteger(road, u"InputTrayIndex", index, &tray.index) ||
        !AskInteger(road, u"InputTrayMediaDirection", index, &tray.direction) ||
        !AskInteger(road, u"InputTrayMediaDimFeedDirChosen", index, &tray.along) ||
        !AskInteger(road, u"InputTrayMediaDimXFeedDirChosen", index, &tray.across) ||
        !AskText(road, u"InputTrayMediaType", index, name))
      return false;
    // The language monitor counts in 0.1 mm, devlink in micrometres.
    if (road.printer != nullptr) {
      // An A4 edge reported as 2100 becomes 210000, so both roads give the same unit from here on.
      tray.along *= 100;
      tray.across *= 100;
    }
    tray.mediaName = name;
    trays->push_back(std::move(tray));
  }
  return true;
}

// The paper code and size (0.1 mm) of a tray's media.
void MatchTrayPaper(const DeviceTray& tray, const DescriptionTray& described,
                    const std::vector<Paper>& papers, WORD userCount, const DeviceUserPaper* users,
                    WORD* code, WORD* width, WORD* height) {
  if (tray.along < 0 || tray.across < 0) {
    *code = kMisfitPaper, *width = 0, *height = 0;
    return;
  }
  // Sorting the sides makes the match independent of feed direction: 297000 along and 210000
  // across become 210000 by 297000, reported as 2100 by 2970. Paper records and user papers
  // therefore match only with their short side as the width.
  const LONGLONG s = std::min(tray.along, tray.across), l = std::max(tray.along, tray.across);
  *width = static_cast<WORD>(std::min<LONGLONG>(s / 100, 0xFFFF));
  *height = static_cast<WORD>(std::min<LONGLONG>(l / 100, 0xFFFF));
  for (const Paper& p : papers) {
    // User paper codes are left to the tolerant comparison below, which uses the caller's sizes.
    if (dm_IsUserPaperCode(p.code)) continue;
    if (LONGLONG(p.width) * 100 != s || LONGLONG(p.height) * 100 != l) continue;
    // The size alone is not enough; the tray must list the paper too. Only the first record of
    // this exact size is considered: if the tray does not list it, the search moves on to the user
    // papers.
    for (WORD allowed : described.papers) {
      if (allowed == p.code) {
        *code = p.code;
        return;
      }
    }
    break;
  }
  for (WORD i = 0; users != nullptr && i < userCount; ++i) {
    // Each side may differ by up to 1 mm either way: a user width of 1000 accepts 99000 to 101000
    // micrometres. The first row that fits wins, not the closest.
    if (std::llabs(s - LONGLONG(users[i].width) * 100) <= kUserSizeSlack &&
        std::llabs(l - LONGLONG(users[i].height) * 100) <= kUserSizeSlack) {
      *code = users[i].code;
      return;
    }
  }
  const bool inside = *width >= described.smallest.a && *width <= described.largest.a &&
                      *height >= described.smallest.b && *height <= described.largest.b;
  *code = inside ? kCustomPaper : kMisfitPaper;
}

// The media type code and, for a custom type, the name inside its
// parentheses.
WORD MatchMediaType(const std::u16string& name, const std::vector<Media>& media,
                    std::u16string* customName) {
  // Cleared first, so a caller sees a name only when a custom type matched.
  customName->clear();
  for (const Media& m : media) {
    // Codes 13 to 17 are the custom types, which the device reports as the type's name followed by
    // a parenthesised name. The other types must match the whole text.
    if (m.code < 13 || m.code > 17) {
      if (name == m.name) return m.code;
      continue;
    }
    if (m.name.empty() || name.rfind(m.name + u"(", 0) != 0) continue;
    // From the first opening to the last closing parenthesis, so inner ones survive: Custom(A(1))
    // gives A(1). Without a closing one the type falls back to the default.
    const size_t open = name.find(u'(');
    const size_t close = name.rfind(u')');
    if (close == std::u16string::npos || close < open) return kDefaultMedia;
    *customName = name.substr(open + 1, close - open - 1);
    return m.code;
  }
  return kDefaultMedia;
}

// Direction 1 is judged from the sides, and the sign of the attribute flips the rule. With 297000
// along and 210000 across, a negative attribute gives 2 and any other gives 1; equal sides give 2
// either way. For other directions the attribute picks which one, 3 or 2, means 2.
WORD Orientation(const DeviceTray& tray, LONG attribute) {
  if (tray.direction == 1) {
    if (attribute < 0) return tray.along >= tray.across ? 2 : 1;
    return tray.along <= tray.across ? 2 : 1;
  }
  return tray.direction == (attribute < 0 ? 3 : 2) ? 2 : 1;
}

bool BuildTrayItems(DescriptionDb* db, const std::vector<DeviceTray>& deviceTrays,
                    const std::vector<DescriptionTray>& described, const std::vector<Paper>& papers,
                    const std::vector<Media>& media, WORD userCount, const DeviceUserPaper* users,
                    std::vector<DeviceValueItem>* items) {
  const auto attribute = static_cast<LONG>(ddd_GetAttributeValue(db->model, kOrientationAttribute, 4, 0));
  // Six slots per device tray: five numbers and at most one custom name. Slots not filled stay
  // zeroed and remain in the list, so three trays always give 18 items and readers must expect
  // entries with setting 0. The fixed size also keeps the item pointers given to TextItem valid.
  items->assign(deviceTrays.size() * 6, DeviceValueItem{});
  size_t at = 0;
  for (const DeviceTray& tray : deviceTrays) {
    const DescriptionTray* match = nullptr;
    for (const DescriptionTray& d : described) {
      if (d.deviceIndex == tray.index) {
        match = &d;
        break;
      }
    }
    // A device tray that no description tray claims, or whose code has no settings row, adds no
    // items but does not fail the fetch.
    if (match == nullptr) continue;
    const int r = dev_TrayRow(match->code);
    if (r < 0) continue;
    WORD code = 0, width = 0, height = 0;
    MatchTrayPaper(tray, *match, papers, userCount, users, &code, &width, &height);
    std::u16string customName;
    const WORD mediaCode = MatchMediaType(tray.mediaName, media, &customName);
    // The row is added to the base of each block of settings, and the bases lie 15 apart. Tray
    // code 2 is row 2 and fills 6147, 6192, 6207, 6162 and 6177.
    const auto row = static_cast<WORD>(r);
    (*items)[at++] = NumberItem(static_cast<WORD>(6145 + row), VALTYPE_WORD, 2, code);
    (*items)[at++] = NumberItem(static_cast<WORD>(6190 + row), VALTYPE_WORD, 2, width);
    (*items)[at++] = NumberItem(static_cast<WORD>(6205 + row), VALTYPE_WORD, 2, height);
    (*items)[at++] = NumberItem(static_cast<WORD>(6160 + row), VALTYPE_WORD, 2, Orientation(tray, attribute));
    (*items)[at++] = NumberItem(static_cast<WORD>(6175 + row), VALTYPE_WORD, 2, mediaCode);
    // Custom names are stored by media type and not by tray: code 15 goes to 6403. Two trays with
    // the same custom type therefore give two items for one setting.
    if (mediaCode >= 13 && mediaCode <= 17 && !customName.empty()) {
      if (!TextItem(static_cast<WORD>(6401 + mediaCode - 13), customName.c_str(), &(*items)[at++]))
        return false;
    }
  }
  return true;
}

bool QueryTrayItems(const Road& road, DescriptionDb* db, WORD userCount,
                    const DeviceUserPaper* users, const std::vector<DeviceValueItem>& options,
                    std::vector<DeviceValueItem>* items) {
  std::vector<Paper> papers;
  std::vector<Media> media;
  std::vector<DescriptionTray> described;
  if (!ReadPapers(db, &papers) || !ReadMedia(db, &media) || !ReadDescriptionTrays(db, &described))
    return false;
  // The tray-index conditions are tested against the installable options, so those must have been
  // queried from the device already.
  FindDeviceIndexes(db, &described, options);
  std::vector<DeviceTray> deviceTrays;
  if (!QueryDeviceTrays(road, &deviceTrays)) return false;
  return BuildTrayItems(db, deviceTrays, described, papers, media, userCount, users, items);
}

}  // namespace

// The row is the code's position in the table, so reordering the table would move trays to other
// settings: code 257 is row 3, code 268 is row 10. An unknown code gives -1.
int dev_TrayRow(WORD code) {
  // Tray codes of the per-tray settings rows 0-10.
  constexpr WORD kTrayRows[] = {1, 3, 2, 257, 261, 262, 11, 265, 266, 267, 268};
  for (int r = 0; r < static_cast<int>(std::size(kTrayRows)); ++r) {
    if (kTrayRows[r] == code) return r;
  }
  return -1;
}

// Clauses are tried in order, and the result is positive as soon as one holds: the number of
// conditions found true in it. For A and (B or C), closed by connector 3 on C, with A true, B
// false and C true, the result is 2. An empty list holds with 1; an error in any condition that is
// reached gives -1.
INT dev_EvalConditions(WORD count, const DeviceCondition* conditions, WORD itemCount,
                       const DeviceValueItem* items) {
  if (count == 0) return 1;
  if (conditions == nullptr) return -1;
  INT holding = 0;
  WORD i = 0;
  while (i < count) {
    const DeviceCondition& c = conditions[i];
    const INT result = EvalCondition(c, itemCount, items);
    if (result < 0) return -1;
    if (result > 0) {
      ++holding;
      if (EndsClause(c.connector)) return holding;
      if (c.connector == 2) {
        // The rest of the or-chain is not asked: skip to its last member.
        WORD last = static_cast<WORD>(i + 1);
        while (last < count && conditions[last].connector == 2) ++last;
        if (last >= count) return holding;
        if (EndsClause(conditions[last].connector)) return holding;
        i = static_cast<WORD>(last + 1);
        continue;
      }
      ++i;
      continue;
    }
    // A false member of an or-chain decides nothing yet; the next member may still hold.
    if (c.connector == 2) {
      ++i;
      continue;
    }
    // The clause has failed, so its count is dropped and evaluation resumes after the clause's
    // closing condition. The conditions skipped are never evaluated and cannot raise an error.
    holding = 0;
    WORD end = i;
    while (end < count && !EndsClause(conditions[end].connector)) ++end;
    i = static_cast<WORD>(end < count ? end + 1 : i + 1);
  }
  return holding;
}

INT dev_GetUserPaperRow(WORD* slot, PrinterData* printerData, WORD* code, WORD* width,
                        WORD* height) {
  if (slot == nullptr) return 0;
  // Slot 0 with no output pointers asks for the number of rows, which is returned through slot
  // itself. Otherwise slot runs from 1 to that number and every output is required.
  if (*slot == 0) {
    if (code != nullptr || width != nullptr || height != nullptr) return 0;
    *slot = DEV_USER_PAPER_ROWS;
    return 1;
  }
  if (*slot > DEV_USER_PAPER_ROWS || printerData == nullptr || code == nullptr || width == nullptr ||
      height == nullptr)
    return 0;
  WORD type = 0;
  LONG size = 0;
  ULONGLONG w = 0, h = 0;
  // Widths start at 5889 and heights at 5909: slot 1 reads 5889 and 5909, slot 20 reads 5908 and
  // 5928. The outputs are written only after both reads succeed.
  if (dm_GetValue(static_cast<WORD>(5888 + *slot), nullptr, printerData, &type, &size, &w) !=
          DMA_STATUS_OK ||
      dm_GetValue(static_cast<WORD>(5908 + *slot), nullptr, printerData, &type, &size, &h) !=
          DMA_STATUS_OK)
    return 0;
  *code = kUserPaperCodes[*slot - 1];
  *width = static_cast<WORD>(w);
  *height = static_cast<WORD>(h);
  return 1;
}

INT dev_FetchDeviceInfoFor(HANDLE printer, HWND owner, DescriptionDb* db, LPCWSTR portName,
                           LPCWSTR modelName, WORD userPaperCount,
                           const DeviceUserPaper* userPapers, DeviceInfoResult** result) {
  if (result == nullptr) return 0;
  *result = nullptr;
  if (db == nullptr) return 0;
  Road road{dev_IsLocalBidiPort(printer) ? printer : nullptr, nullptr};
  DeviceOpenRecord record{};
  // The record is built on both roads, so a failure here ends a local fetch as well.
  if (!dev_BuildOpenRecord(db, portName, modelName, &record)) return 0;
  if (road.printer == nullptr) {
    road.device = dev_OpenDevlinkDevice(owner, &record, DEV_MODE_QUERY, nullptr);
    // Freed before the handle is tested, so the failing return leaves nothing behind.
    dev_FreeOpenRecord(&record);
    if (road.device == nullptr) return 0;
  } else {
    dev_FreeOpenRecord(&record);
  }
  struct Close {
    HANDLE device;
    ~Close() { dev_DevlinkCloseDevice(device); }
  } close{road.device};

  std::vector<DeviceValueItem> address, options, trays, others;
  // Frees the texts on every early return. It holds pointers to the vectors, so it must be
  // declared after them in order to be destroyed first.
  struct Items {
    std::vector<DeviceValueItem>* lists[4];
    ~Items() {
      for (auto* list : lists) FreeItems(*list);
    }
  } owned{{&address, &options, &trays, &others}};
  if (road.device != nullptr) {
    WCHAR text[DEV_TEXT_CHARS] = {};
    DeviceValueItem item{};
    // On devlink's road the address is required: without an answer the whole fetch fails.
    if (!AskText(road, u"_QVOMRA_NetworkAddress", 0, text) || !TextItem(kAddressSetting, text, &item))
      return 0;
    address.push_back(item);
  }
  // The order matters: the options gathered by the first call are input to the second.
  if (!QueryOptionItems(road, db, &options, &others) ||
      !QueryTrayItems(road, db, userPaperCount, userPapers, options, &trays))
    return 0;

  // Zeroed memory leaves the list pointers null until they are filled, which the clean-up below
  // relies on.
  auto* out = static_cast<DeviceInfoResult*>(GlobalAlloc(GPTR, sizeof(DeviceInfoResult)));
  if (out == nullptr) return 0;
  // The result has no count for the address. The list holds one item or is null, and
  // dev_FreeDeviceInfo goes by the pointer.
  WORD addressCount = 0;
  if (!TakeItems(address, &addressCount, &out->address) ||
      !TakeItems(options, &out->optionCount, &out->options) ||
      !TakeItems(trays, &out->trayCount, &out->trays) ||
      !TakeItems(others, &out->otherCount, &out->others)) {
    // Frees only the blocks. The texts still belong to the vectors here, and their guard releases
    // them on return; freeing them here too would free them twice.
    for (void* block : {static_cast<void*>(out->address), static_cast<void*>(out->options),
                        static_cast<void*>(out->trays), static_cast<void*>(out->others)}) {
      if (block != nullptr) GlobalFree(block);
    }
    GlobalFree(out);
    return 0;
  }
  // The texts now belong to the result.
  for (auto* list : owned.lists) list->clear();
  *result = out;
  return 1;
}

INT dev_FetchDeviceInfo(HWND window, DescriptionDb* db, LPCWSTR portName, LPCWSTR modelName,
                        WORD userPaperCount, const DeviceUserPaper* userPapers,
                        DeviceInfoResult** result) {
  UiSheetSession* session = ui_GetSheetSession(window);
  // Cleared before the session check, so a caller without a session gets null rather than an old
  // pointer.
  if (result != nullptr) *result = nullptr;
  if (session == nullptr) return 0;
  return dev_FetchDeviceInfoFor(session->printer, window, db, portName, modelName, userPaperCount,
                                userPapers, result);
}

// Takes back everything dev_FetchDeviceInfoFor handed over: the texts first, since their pointers
// live in the item blocks, then the blocks, then the result itself. Null is accepted.
void dev_FreeDeviceInfo(DeviceInfoResult* result) {
  if (result == nullptr) return;
  auto freeList = [](DeviceValueItem* items, WORD count) {
    if (items == nullptr) return;
    for (WORD i = 0; i < count; ++i) {
      if (items[i].type == VALTYPE_STRING && items[i].value != 0)
        GlobalFree(reinterpret_cast<void*>(items[i].value));
    }
    GlobalFree(items);
  };
  freeList(result->address, result->address != nullptr ? 1 : 0);
  freeList(result->options, result->optionCount);
  freeList(result->trays, result->trayCount);
  freeList(result->others, result->otherCount);
  GlobalFree(result);
}
