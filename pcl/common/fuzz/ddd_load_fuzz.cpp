// Fuzzes the description loader with a model and its companion: the input
// is a 4-byte little-endian length, that many bytes of model file, and the
// companion file after it. The companion is written under the name the
// model's header gives, so damaged pairs reach the record parser: every
// attribute, every record of every kind in either index (with the bulky
// parts), by position and by id, and every option of the settings. The
// loader must refuse damaged input without reading outside it.
#include "description/ddd.h"
#include "ddd_fuzz_pair.h"
#include "fuzz_root.h"

#include <platform/control.h>
#include <platform/control/files.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr WORD kKinds[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                           14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
constexpr WORD kMaxPerKind = 64;

void Free(DescriptionRecord*& record) {
  if (record != nullptr) ddd_FreeRecord(&record, -1);
}

void WalkAttributes(DescriptionFile* file) {
  for (WORD item = 0; item < 48; ++item) {
    ddd_GetAttributeCount(file, item);
    ddd_GetAttributeValue(file, item, 4, 1);
    for (WORD n = 0; n < 3; ++n) {
      LPWSTR text = ddd_GetAttributeString(file, item, n);
      if (text != nullptr) GlobalFree(text);
    }
  }
}

void WalkRecords(DescriptionFile* model, DescriptionFile* companion) {
  for (WORD kind : kKinds) {
    WORD count = ddd_CountRecords(model, kind);
    for (WORD position = 1; position <= count && position <= kMaxPerKind; ++position) {
      DescriptionRecord* record = nullptr;
      if (ddd_GetRecordByIndex(1, model, companion, kind, position, &record) == DDD_OK &&
          record != nullptr) {
        WORD id = record->id;
        Free(record);
        if (ddd_GetRecordById(0, model, companion, kind, id, 0, &record) == DDD_OK) Free(record);
        Free(record);
        for (WORD option = 1; (kind == 3 || kind == 4) && option <= 8; ++option) {
          if (ddd_GetRecord(1, model, companion, kind, id, option, &record) != DDD_OK) break;
          Free(record);
        }
      }
      Free(record);
      WORD selector = 0;
      ddd_LocateRecordOrOption(model, companion, DDD_FILE_MODEL, kind, position, 1, &selector);
    }
    // The companion's own index, where a model lists records there.
    WORD companion_count = companion->loaded != nullptr ? ddd_CountRecords(companion, kind) : 0;
    for (WORD position = 1; position <= companion_count && position <= kMaxPerKind; ++position) {
      WORD selector = 0;
      if (ddd_LocateRecord(DDD_BY_POSITION, model, companion, DDD_FILE_COMPANION, kind, position,
                           &selector) == DDD_OK) {
        DescriptionFile* file = selector == DDD_FILE_MODEL ? model : companion;
        DescriptionRecord* record = nullptr;
        if (ddd_ParseRecord(1, file, model, companion, kind, &record) == DDD_OK) Free(record);
        Free(record);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("ddd");
  std::filesystem::create_directories(ctl::HostPath(u"C:\\Fuzz"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!ddd_fuzz::WritePair(data, size)) return 0;
  DescriptionFile model{};
  DescriptionFile companion{};
  if (ddd_OpenDescription(ddd_fuzz::kModel, &model, &companion) == DDD_OK) {
    WalkAttributes(&model);
    if (companion.loaded != nullptr) WalkAttributes(&companion);
    WalkRecords(&model, &companion);
    ddd_ClosePair(&model, &companion);
  }
  return 0;
}
