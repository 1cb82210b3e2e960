// Fuzzes the value store file behind the registry and the printer data:
// any bytes as the machine's registry file, every key and value read
// through the registry functions. A store that does not read is put right
// with what can still be read of it (a value its seal no longer vouches for
// left out and named), and what is left must read. A store
// that reads must keep every value across a write the registry makes to it
// (read, add a value elsewhere, read again from the file): the writer and
// the reader must agree.
#include "fuzz_root.h"

#include <platform/control.h>
#include <platform/control/spool_check.h>
#include <platform/win32.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kMaxDepth = 12;
constexpr size_t kMaxLines = 4000;

// Every key and value below `key` as one line each, in enumeration order.
bool Walk(HKEY key, const std::u16string& path, int depth, std::vector<std::u16string>* lines) {
  for (DWORD i = 0; lines->size() < kMaxLines; ++i) {
    WCHAR name[16384];
    DWORD name_chars = 16384;
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = RegEnumValueW(key, i, name, &name_chars, nullptr, &type, nullptr, &size);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return false;
    std::vector<BYTE> data(size + 1);
    DWORD got = size;
    if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &got) != ERROR_SUCCESS ||
        got != size) {
      return false;
    }
    std::u16string line = path + u"|" + std::u16string(name, name_chars) + u"|" +
                          std::u16string(1, char16_t(type)) + u"|";
    for (DWORD b = 0; b < got; ++b) line.push_back(data[b]);
    lines->push_back(std::move(line));
  }
  if (depth >= kMaxDepth) return true;
  for (DWORD i = 0; lines->size() < kMaxLines; ++i) {
    WCHAR name[256];
    DWORD name_chars = 256;
    LSTATUS status = RegEnumKeyExW(key, i, name, &name_chars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) return false;
    std::u16string sub_path = path + u"\\" + std::u16string(name, name_chars);
    lines->push_back(u"[" + sub_path);
    HKEY sub = nullptr;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) return false;
    bool ok = Walk(sub, sub_path, depth + 1, lines);
    RegCloseKey(sub);
    if (!ok) return false;
  }
  return true;
}

bool Snapshot(std::vector<std::u16string>* lines) {
  lines->clear();
  return Walk(HKEY_LOCAL_MACHINE, u"", 0, lines);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("regstore");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn::fuzz::ResetRoot();
  const std::filesystem::path file = ctl::RegistryFile(HKEY_LOCAL_MACHINE);
  vorn::fuzz::WriteHostFile(file, data, size);
  if (ctl::StoreDamaged(file)) {
    std::vector<ctl::SalvagedValue> left_out;
    if (ctl::SalvageStore(file, &left_out) != ERROR_SUCCESS || ctl::StoreDamaged(file)) std::abort();
    vorn::fuzz::ResetRoot();
  }
  std::vector<std::u16string> before;
  if (!Snapshot(&before) || before.size() >= kMaxLines) {
    return 0;
  }
  for (const auto& line : before) {
    if (line.find(u'\x2603') != std::u16string::npos) return 0;  // the probe's own name
  }
  // A value in a key of its own; the rest of the store must come back as it was.
  HKEY probe = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\x2603probe", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &probe, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  const DWORD one = 1;
  LSTATUS set =
      RegSetValueExW(probe, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(probe);
  if (set != ERROR_SUCCESS) return 0;
  vorn::fuzz::ResetRoot();
  std::vector<std::u16string> after;
  if (!Snapshot(&after)) std::abort();
  std::erase_if(after, [](const std::u16string& line) {
    return line.starts_with(u"[\\\x2603probe") || line.starts_with(u"\\\x2603probe|");
  });
  vorn::fuzz::CheckSame(before, after, "a write of another key");
  return 0;
}
