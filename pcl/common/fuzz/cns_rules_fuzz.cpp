// Fuzzes the rule engine over a damaged description: the input is a model
// and its companion as ddd_load_fuzz takes them. Every option of every
// setting is checked in each mode, its rules applied and the conflict texts
// built, and each setting's option list is made with the icons of its
// options' pictures, with the real settings manager behind a zeroed
// settings buffer. Rules that name unknown settings, rule numbers past their
// index, damaged conditions, actions and pictures must end in a status,
// never outside the input or in an endless walk.
#include "settings/cat.h"
#include "constraints/cns.h"
#include "description/ddd.h"
#include "ddmid.h"
#include "description/dm.h"
#include "ddd_fuzz_pair.h"
#include "fuzz_root.h"

#include <platform/control.h>
#include <platform/control/files.h>
#include <platform/control/modules.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr WORD kMaxSettings = 32;
constexpr WORD kMaxOptions = 8;
// Any handle: the checks pass it on to the stamp store only.
const HANDLE kPrinter = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(1));

void CheckOption(DescriptionDb* db, SettingsBuffer* settings, PrinterData* printerData, WORD ddmid,
                 WORD type, ULONGLONG value) {
  ConflictList* list = cns_CreateConflictList();
  if (list == nullptr) return;
  const SettingsContext context{db, settings, printerData};
  for (WORD mode = CNS_MODE_CHECK; mode <= CNS_MODE_RESET_PAGE; ++mode) {
    cns_ClearConflictList(list);
    WORD* involved = nullptr;
    cns_CheckChange(mode, kPrinter, db, settings, printerData, nullptr, ddmid, type, &value, list,
                    &involved, 0);
    if (involved != nullptr) GlobalFree(involved);
    cns_CheckChange(mode, kPrinter, db, settings, printerData, nullptr, ddmid, type, nullptr, list,
                    nullptr, 1);
  }
  const SettingChange change{ddmid, type, &value};
  constexpr INT kUnits[2] = {0, 0};
  LPWSTR text = cns_FormatConflictDialogText(TRUE, nullptr, &context, &change, list, nullptr,
                                             nullptr, kUnits);
  if (text != nullptr) GlobalFree(text);
  CnsIdList changed;
  cns_InitIdList(&changed, CNS_INVOLVED_LIST_SLOTS);
  cns_ApplyChangeLists(1, &context, &changed, list->conditionRules.count, list->conditionRules.ids);
  cns_ApplyChangeLists(0, &context, &changed, list->transitionRules.count,
                       list->transitionRules.ids);
  cns_ClearIdList(&changed);
  cns_FreeConflictList(list);
}

void WalkSettings(DescriptionDb* db) {
  static SettingsBuffer settings;
  static PrinterData printerData;
  std::memset(&settings, 0, sizeof settings);
  std::memset(&printerData, 0, sizeof printerData);
  for (WORD kind : {DDD_KIND_PRINTER_SETTING, DDD_KIND_DOCUMENT_SETTING}) {
    const WORD count = ddd_CountRecords(db->model, kind);
    for (WORD position = 1; position <= count && position <= kMaxSettings; ++position) {
      DescriptionRecord* record = nullptr;
      if (ddd_GetRecordByIndex(0, db->model, db->companion, kind, position, &record) != DDD_OK ||
          record == nullptr)
        continue;
      const WORD ddmid = record->id;
      ddd_FreeRecord(&record, -1);
      for (WORD option = 1; option <= kMaxOptions; ++option) {
        LPWSTR name = nullptr;
        void* value = nullptr;
        WORD type = 0;
        if (ddd_GetOptionValueCopy(db->model, db->companion, ddmid, option, &name, &value, &type) !=
            DDD_OK)
          break;
        ULONGLONG slot = 0;
        if (value != nullptr && type != VALTYPE_STRING) {
          std::memcpy(&slot, value, std::min<size_t>(GlobalSize(value), sizeof slot));
        } else if (value != nullptr) {
          slot = reinterpret_cast<ULONGLONG>(value);
        }
        CheckOption(db, &settings, &printerData, ddmid, type, slot);
        if (name != nullptr) GlobalFree(name);
        if (value != nullptr) GlobalFree(value);
      }
      // The option list, with the icons of the options' pictures.
      constexpr INT kInches[2] = {1, 1};
      cat_FreeOptionList(cat_BuildOptionList(kPrinter, db, ddmid, nullptr, 0, nullptr, &settings,
                                             &printerData, kInches));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("cns");
  std::filesystem::create_directories(ctl::HostPath(u"C:\\Store"));
  // The settings manager, under the name the host's resources give it.
  if (ctl::InstallModule("pcl_testhost", u"C:\\Store", u"host.dll").empty() ||
      ctl::InstallModule("setstore", u"C:\\Store", u"teststore.dll").empty())
    return 0;
  HMODULE host = LoadLibraryW(u"C:\\Store\\host.dll");
  if (host == nullptr) return 0;
  dm_InitModulePaths(host, nullptr);
  dm_LoadStore(host);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!ddd_fuzz::WritePair(data, size)) return 0;
  DescriptionFile model{};
  DescriptionFile companion{};
  if (ddd_OpenDescription(ddd_fuzz::kModel, &model, &companion) == DDD_OK) {
    DescriptionDb db{&model, &companion, nullptr};
    WalkSettings(&db);
    ddd_ClosePair(&model, &companion);
  }
  return 0;
}
