// Fuzzes the INI reader: any bytes as a profile file, every section, key
// and line read through the profile functions (wide and ANSI). A file that
// reads must keep what it holds across a write of a new section: the writer
// keeps the other lines as they were.
#include "fuzz_root.h"

#include <platform/control.h>
#include <platform/win32.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr char16_t kFile[] = u"C:\\Fuzz\\fuzz.ini";
constexpr char16_t kProbe[] = u"zzfuzzprobe";
// Every key read is a read of the whole file: the sections and keys read of
// one input are bounded, so that an input costs a few hundred reads at most
// and the target runs its inputs by the thousand. A file with more is read
// as far as that (and not compared across the write).
constexpr size_t kMaxSections = 8;
constexpr size_t kMaxKeys = 16;

// The names of a list answer; an empty name (which ends such a list
// early) clears *whole.
std::vector<std::u16string> List(const std::vector<WCHAR>& buffer, DWORD chars, bool* whole) {
  std::vector<std::u16string> items;
  size_t pos = 0;
  while (pos < chars && buffer[pos] != 0) {
    std::u16string item(buffer.data() + pos);
    pos += item.size() + 1;
    items.push_back(std::move(item));
  }
  if (pos < chars) *whole = false;
  return items;
}

bool IsProbe(std::u16string_view name) {
  std::u16string lower(name);
  for (auto& c : lower) {
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  }
  return lower.find(kProbe) != std::u16string::npos;
}

// Sections, their keys and values and their lines, as one list of texts;
// *whole tells whether nothing was left out.
std::vector<std::u16string> Read(bool* whole) {
  std::vector<std::u16string> seen;
  std::vector<WCHAR> buffer(1 << 16);
  DWORD chars = GetPrivateProfileSectionNamesW(buffer.data(), DWORD(buffer.size()), kFile);
  *whole = true;
  std::vector<std::u16string> sections = List(buffer, chars, whole);
  // The probe section written between the reads must still be read after
  // them: a file that already has the most sections read is not compared.
  if (chars + 2 >= buffer.size() || sections.size() >= kMaxSections) *whole = false;
  if (sections.size() > kMaxSections) sections.resize(kMaxSections);
  for (const auto& section : sections) {
    seen.push_back(u"[" + section);
    if (IsProbe(section)) *whole = false;
    chars = GetPrivateProfileStringW(section.c_str(), nullptr, u"", buffer.data(),
                                     DWORD(buffer.size()), kFile);
    std::vector<std::u16string> keys = List(buffer, chars, whole);
    if (keys.size() > kMaxKeys || chars + 2 >= buffer.size()) *whole = false;
    if (keys.size() > kMaxKeys) keys.resize(kMaxKeys);
    for (const auto& key : keys) {
      WCHAR value[512];
      DWORD n =
          GetPrivateProfileStringW(section.c_str(), key.c_str(), u"\x2603", value, 512, kFile);
      seen.push_back(key + u"=" + std::u16string(value, n));
      GetPrivateProfileIntW(section.c_str(), key.c_str(), -1, kFile);
    }
    chars = GetPrivateProfileSectionW(section.c_str(), buffer.data(), DWORD(buffer.size()), kFile);
    if (chars + 2 >= buffer.size()) *whole = false;
    for (auto& line : List(buffer, chars, whole)) seen.push_back(u">" + line);
    // Small buffers cut answers; none may be written past.
    WCHAR small[3];
    GetPrivateProfileStringW(section.c_str(), nullptr, u"", small, 3, kFile);
    GetPrivateProfileSectionW(section.c_str(), small, 3, kFile);
  }
  WCHAR small[3];
  GetPrivateProfileSectionNamesW(small, 3, kFile);
  char ansi[4096];
  GetPrivateProfileStringA(nullptr, nullptr, "", ansi, sizeof ansi, "C:\\Fuzz\\fuzz.ini");
  GetPrivateProfileSectionA(sections.empty() ? "x" : "", ansi, sizeof ansi, "C:\\Fuzz\\fuzz.ini");
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vorn::fuzz::WriteHostFile(ctl::HostPath(kFile), data, size);
  bool whole = false;
  std::vector<std::u16string> before = Read(&whole);
  if (!whole || !WritePrivateProfileStringW(kProbe, u"key", u"1", kFile)) return 0;
  std::vector<std::u16string> after = Read(&whole);
  const std::vector<std::u16string> added = {u"[zzfuzzprobe", u"key=1", u">key=1"};
  if (after.size() < added.size() || !std::equal(added.begin(), added.end(), after.end() - 3))
    std::abort();
  after.resize(after.size() - added.size());
  vorn::fuzz::CheckSame(before, after, "a write of another section");
  return 0;
}
