// Fuzzes what the feature model reads from the core driver: the feature
// list, each feature's options, the current options, the constraint
// answers and the attributes, all from the input, and runs the model's
// building, state refresh, changes and defaults over them.
#include "binding.h"
#include "featuremodel.h"

#include "fuzz_heap.h"
#include "fuzz_root.h"

#include "core_stub.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The answers of one run: chunks of the input split at 0xFF bytes.
struct Answers {
  // The overrides of the core below fix the chunk numbers: 0 feature list, 1 options, 2 current
  // options, 3 and 4 constraint answers, 5 to 7 global, feature and option attributes. When the
  // input has fewer chunks, the remaining answers are empty.
  std::vector<std::string> chunk;
  const std::string& At(size_t i) const {
    static const std::string empty;
    return i < chunk.size() ? chunk[i] : empty;
  }
};
Answers g_answers;

// Puts the full length in needed even when the call fails, so a caller can ask for the size first
// and fetch afterwards. E_OUTOFMEMORY marks a null or short buffer. An empty answer fetched into a
// real buffer turns into E_FAIL, so an absent chunk runs the failure path. No terminator is added
// to the bytes copied.
HRESULT Put(const std::string& answer, void* out, DWORD size, PDWORD needed) {
  if (needed != nullptr) *needed = static_cast<DWORD>(answer.size());
  if (out == nullptr || size < answer.size()) return E_OUTOFMEMORY;
  std::memcpy(out, answer.data(), answer.size());
  return answer.empty() ? E_FAIL : S_OK;
}

class FuzzCore final : public CoreUIStub {
 public:
  HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ, DWORD, PCSTR, DWORD, PSTR out, DWORD size,
                                       PDWORD needed) override {
    return Put(g_answers.At(2), out, size, needed);
  }
  // Accepts a change without storing it, so GetOptions goes on answering with chunk 2 afterwards.
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ, DWORD, PCSTR, DWORD, PDWORD result) override {
    if (result != nullptr) *result = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR, PSTR out, DWORD size,
                                                   PDWORD needed) override {
    return Put(g_answers.At(3), out, size, needed);
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ, DWORD, PCSTR, PCSTR, PSTR out, DWORD size,
                                           PDWORD needed) override {
    return Put(g_answers.At(4), out, size, needed);
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR attribute, PDWORD type,
                                               PBYTE data, DWORD size, PDWORD needed) override {
    // The type depends on the attribute name alone while the data come from the input, so the
    // bytes need not suit the type announced for them.
    if (type != nullptr) *type = std::strcmp(attribute, "ColorDevice") == 0 ? 1 : 6;
    return Put(g_answers.At(5), data, size, needed);
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PDWORD type,
                                                PBYTE data, DWORD size, PDWORD needed) override {
    if (type != nullptr) *type = 6;
    return Put(g_answers.At(6), data, size, needed);
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PCSTR,
                                               PDWORD type, PBYTE data, DWORD size,
                                               PDWORD needed) override {
    if (type != nullptr) *type = 6;
    return Put(g_answers.At(7), data, size, needed);
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ, DWORD, PSTR out, DWORD size,
                                         PDWORD needed) override {
    return Put(g_answers.At(0), out, size, needed);
  }
  HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ, DWORD, PCSTR, PSTR out, DWORD size,
                                        PDWORD needed) override {
    // The feature keyword is not looked at, so each feature gets the same option list.
    return Put(g_answers.At(1), out, size, needed);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn::fuzz::OwnRoot("psui_model");
  StartFuzzHeap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  g_answers.chunk.clear();
  std::string current;
  // A 0xFF ends a chunk and is itself dropped, and whatever follows the last one forms a final
  // chunk: the bytes A, FF, FF, B give "A", "" and "B". Empty input gives one empty chunk.
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      g_answers.chunk.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  g_answers.chunk.push_back(current);

  // One zeroed block holds the public DEVMODEW with the private part straight after it. dmSize and
  // dmDriverExtra have to state these two lengths, since a reader finds the private part through
  // them.
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + kPrivateDevmodeSize, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = kPrivateDevmodeSize;
  InitPrivateDevmode(reinterpret_cast<OemPrivateDevmode*>(devmode.data() + sizeof(DEVMODEW)));

  auto* core = new FuzzCore();
  OEMUIOBJ obj{sizeof(OEMUIOBJ), nullptr};
  {
    // The inner scope ends the model before core->Release() below, because the model was built on
    // that pointer.
    FeatureModel model(core, &obj, nullptr);
    if (model.BuildItems(dm) != nullptr) {
      model.InitialiseForPage(nullptr, 0, TRUE);
      KeywordList all;
      for (WORD i = 0; i < model.GetCount(); ++i) {
        const auto* item_data =
            reinterpret_cast<const FeatureItemData*>(model.items()[i].UserData);
        if (item_data == nullptr || item_data->keyword == nullptr) continue;
        LPCSTR keyword = item_data->keyword;
        all.Add(keyword);
        FeatureBinding binding;
        if (!binding.Bind(&model, keyword)) continue;
        binding.GetVisiblePosition();
        binding.GetSelectedKeyword();
        // Picks the last option, index 0 in a list of one; a count of 0 or -1 selects nothing.
        if (binding.GetOptionCount() > 0) binding.SelectOption(binding.GetOptionCount() - 1);
      }
      model.restoreDefaults(all, 0);
      model.CommitAll();
      model.TakeSnapshot();
      model.RestoreSnapshot();
    }
  }
  core->Release();
  return 0;
}
