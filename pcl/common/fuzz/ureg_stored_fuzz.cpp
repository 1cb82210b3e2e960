// Fuzzes the readers of what the per-user store holds: stamp records under
// "Stamps" and the values of a saved set. The first byte picks the store;
// the rest is cut into values at the lengths its next bytes give. Every
// lookup must pass over values that are no stamp or set and read nothing
// beyond a value.
#include "description/ddd_db.h"
#include "description/dm.h"
#include "fuzz_root.h"
#include "fuzz_setup.h"
#include "stores/stp.h"
#include "stores/ureg.h"

#include <dddc.h>
#include <platform/control.h>
#include <platform/control/files.h>
#include <platform/control/modules.h>
#include <platform/control/spool.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kSource[] =
    R"(header: {version: "F V:1.0.0", format: 0x1600, model: Fuzz Model}
companion: {name: FUZZ.DDC, version: "C V:1.0.0", format: 0x1600}
attributes:
  machine_registry_path: Software\Fuzz\
  user_registry_path: Software\Fuzz\User\
document_settings:
  - {id: 7, name: Orientation, style: 2, default: 1, options: [portrait, landscape]}
document_options:
  - {label: portrait, name: Portrait, value: {short: 1}}
  - {label: landscape, name: Landscape, value: {short: 2}}
)";
constexpr char16_t kPrinter[] = u"Fuzz";

HANDLE g_printer = nullptr;
DescriptionDb* g_db = nullptr;

bool Setup() {
  dddc::Output out;
  std::string error;
  if (!dddc::Compile(kSource, "", out, error)) return false;
  const std::filesystem::path staged = vorn::fuzz::RootSlot() / "staged";
  vorn::fuzz::WriteHostFile(staged / "FUZZ.DDD", out.model.data(), out.model.size());
  vorn::fuzz::WriteHostFile(staged / "FUZZ.DDC", out.companion.data(), out.companion.size());
  g_printer = pcl_fuzz::InstallAndOpen(kPrinter, u"Fuzz PCL XL", staged / "FUZZ.DDD",
                                           staged / "FUZZ.DDC");
  if (g_printer == nullptr) return false;
  g_db = ddd_OpenForPrinter(g_printer);
  return g_db != nullptr;
}

// The input after its first byte cut into values: each starts with a
// 16-bit length, the last takes what is left.
std::vector<std::vector<BYTE>> Values(const std::uint8_t* data, std::size_t size) {
  std::vector<std::vector<BYTE>> values;
  while (size > 0 && values.size() < 40) {
    std::size_t length = size;
    if (size >= 2) {
      length = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
      data += 2;
      size -= 2;
    }
    values.emplace_back(data, data + length);
    data += length;
    size -= length;
  }
  return values;
}

void Stamps(const std::vector<std::vector<BYTE>>& values) {
  HKEY key = nullptr;
  if (stp_OpenStampsKey(&key, g_printer, g_db) != STP_OK) return;
  // Only what this input writes: the seeded stamps go first.
  for (;;) {
    WCHAR name[260];
    DWORD chars = 260;
    if (RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    RegDeleteValueW(key, name);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::u16string name = u"v" + std::u16string(1, char16_t(u'A' + i));
    RegSetValueExW(key, name.c_str(), 0, i % 5 == 4 ? REG_SZ : REG_BINARY, values[i].data(),
                   DWORD(values[i].size()));
  }
  RegCloseKey(key);
  DWORD count = 0;
  stp_CountStamps(g_printer, &count, g_db);
  std::vector<WCHAR> list(1200);
  DWORD size = DWORD(list.size() * sizeof(WCHAR));
  stp_ListStampNames(g_printer, list.data(), &count, &size, g_db);
  StampRecord record{};
  if (!values.empty() && values[0].size() >= sizeof record) {
    std::memcpy(&record, values[0].data(), sizeof record);
    record.name[STP_NAME_CHARS - 1] = 0;
    StampRecord found{};
    stp_GetStamp(g_printer, record.name, &found, FALSE, g_db);
    stp_CompareStamp(g_printer, &record, g_db);
    stp_StampExists(g_printer, record.name, g_db);
    stp_CheckNewStampName(g_printer, record.name, g_db);
  }
}

void SavedSet(const std::vector<std::vector<BYTE>>& values) {
  const char16_t* names[] = {u"DEVMODE", u"Name", u"Comment", u"Flag"};
  const DWORD types[] = {REG_BINARY, REG_SZ, REG_SZ, REG_DWORD};
  ureg_DeleteFavorite(g_printer, 1);
  for (std::size_t i = 0; i < values.size() && i < 4; ++i) {
    ureg_SetValue(g_printer, values[i].data(), DWORD(values[i].size()), types[i],
                  u"Favorite\\UserSel01", names[i]);
  }
  if (values.size() > 4) {
    ureg_SetValue(g_printer, values[4].data(), DWORD(values[4].size()), REG_BINARY, u"Favorite",
                  u"UserIndex");
  }
  SettingsBuffer current{};
  SettingsBuffer settings{};
  WCHAR name[UREG_FAVORITE_NAME_CHARS];
  WCHAR comment[UREG_FAVORITE_COMMENT_CHARS];
  DWORD flag = 0;
  ureg_ReadFavorite(g_printer, &current, nullptr, 1, &settings, name, comment, &flag, 8);
  WORD order[8];
  ureg_ReadFavoriteIndex(g_printer, order, 8);
  ureg_ReadFavoriteMarginCount(g_printer, 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("stored");
  if (!Setup()) std::fprintf(stderr, "ureg_stored_fuzz: the test printer could not be set up\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || g_db == nullptr) return 0;
  const auto values = Values(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    Stamps(values);
  } else {
    SavedSet(values);
  }
  return 0;
}
