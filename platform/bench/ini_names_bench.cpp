// Listing the section names and the key names of a large profile: both
// grow linearly with the file (each name is checked against the names
// already listed through a set of folded names). Reading a profile key by
// key: each read reads the file once but parses it only when its bytes
// changed, so the reads cost about a read of the file each.
#include <platform/control.h>
#include <platform/win32.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A profile of `sections` sections, or of one section with `sections` keys.
void MakeProfile(int count, bool keys) {
  auto root =
      std::filesystem::temp_directory_path() / ("vorn-ini-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  ctl::Reset(root.string());
  std::ofstream out(ctl::HostPath(u"C:\\Windows\\big.ini"), std::ios::binary | std::ios::trunc);
  if (keys) out << "[only]\r\n";
  for (int i = 0; i < count; ++i) {
    if (keys) {
      out << "key" << i << "=v\r\n";
    } else {
      out << "[section" << i << "]\r\nkey=v\r\n";
    }
  }
}

void ListNames(benchmark::State& state, bool keys) {
  const int count = static_cast<int>(state.range(0));
  MakeProfile(count, keys);
  std::vector<WCHAR> buffer(static_cast<size_t>(count) * 16 + 16);
  for (auto _ : state) {
    DWORD chars =
        keys ? GetPrivateProfileStringW(u"only", nullptr, u"", buffer.data(), DWORD(buffer.size()),
                                        u"big.ini")
             : GetPrivateProfileSectionNamesW(buffer.data(), DWORD(buffer.size()), u"big.ini");
    benchmark::DoNotOptimize(chars);
  }
  state.SetComplexityN(count);
}

void SectionNames(benchmark::State& state) { ListNames(state, false); }
void KeyNames(benchmark::State& state) { ListNames(state, true); }

// Every key of a one-section profile of `count` keys read in turn.
void KeyByKey(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  MakeProfile(count, true);
  std::vector<std::u16string> keys;
  for (int i = 0; i < count; ++i) {
    const std::string key = "key" + std::to_string(i);
    keys.emplace_back(key.begin(), key.end());
  }
  WCHAR value[16];
  for (auto _ : state) {
    for (const auto& key : keys) {
      benchmark::DoNotOptimize(
          GetPrivateProfileStringW(u"only", key.c_str(), u"", value, 16, u"big.ini"));
    }
  }
  state.SetComplexityN(count);
}

BENCHMARK(SectionNames)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();
BENCHMARK(KeyByKey)->RangeMultiplier(4)->Range(100, 6400)->Complexity();
BENCHMARK(KeyNames)->RangeMultiplier(4)->Range(1000, 64000)->Complexity();

}  // namespace
