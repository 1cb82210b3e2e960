/*
 * Turns a printer's integer answer to a keyword into a setting id and a setting value, using the
 * device query records of a description. ddd_MapDeviceAnswer walks those records by position from
 * 1 until one asks the keyword, has ddd_ReadAnswerPairs decode its value list, and takes the first
 * pair whose device side equals the answer.
 */
#include "description/ddd_answers.h"

#include "ddmid.h"
#include "setstore.h"

#include <cstring>

namespace {

ULONGLONG Bytes(const InlineValue& v) {
  // Zeroed first, so a value shorter than 8 bytes leaves the remaining bytes 0; a longer one is
  // cut to 8.
  ULONGLONG out = 0;
  std::memcpy(&out, v.slot, v.length < sizeof out ? v.length : sizeof out);
  return out;
}

}  // namespace

bool ddd_ReadAnswerPairs(const DeviceQueryRecord& query, std::vector<DeviceAnswerPair>* pairs) {
  pairs->clear();
  if (query.valueCount % 2 != 0 || (query.valueCount != 0 && query.values == nullptr)) return false;
  for (WORD i = 0; i + 1 < query.valueCount; i += 2) {
    const InlineValue& d = query.values[i];
    const InlineValue& s = query.values[i + 1];
    if (d.type == VALTYPE_STRING || s.type == VALTYPE_STRING) return false;
    const ULONGLONG raw = Bytes(d);
    LONG device = 0;
    // The stored width decides the sign: a two-byte FFFF becomes -1, while a one-byte FF stays
    // 255.
    if (d.length == 2) device = static_cast<SHORT>(raw);
    else if (d.length == 1) device = static_cast<BYTE>(raw);
    else device = static_cast<LONG>(raw);
    pairs->push_back({device, Bytes(s)});
  }
  return true;
}

bool ddd_MapDeviceAnswer(DescriptionDb* db, LPCWSTR keyword, LONG answer, WORD* setting,
                         ULONGLONG* value) {
  if (db == nullptr || keyword == nullptr || setting == nullptr || value == nullptr) return false;
  for (WORD position = 1;; ++position) {
    DescriptionRecord* record = nullptr;
    if (ddd_GetRecordByIndex(1, db->model, db->companion, DDD_KIND_DEVICE_QUERY, position,
                             &record) != DDD_OK ||
        record == nullptr)
      return false;
    const auto& query = *static_cast<const DeviceQueryRecord*>(record);
    const bool asks = query.queryKind == DDD_QUERY_MAPPED &&
                      (query.flags & DDD_QUERY_VALUE_MAPPED) != 0 && query.textCount >= 1 &&
                      query.texts != nullptr && query.texts[0].text != nullptr &&
                      lstrcmpW(query.texts[0].text, keyword) == 0;
    bool mapped = false;
    std::vector<DeviceAnswerPair> pairs;
    if (asks && ddd_ReadAnswerPairs(query, &pairs)) {
      for (const DeviceAnswerPair& p : pairs) {
        if (p.device != answer) continue;
        *setting = query.item;
        *value = p.setting;
        mapped = true;
        break;
      }
    }
    // Freed before either way on, as item and value are already copied out. The first query that
    // asks the keyword settles the result, even when its pairs lack the answer.
    ddd_FreeRecord(&record, -1);
    if (asks) return mapped;
  }
}
