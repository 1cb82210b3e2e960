// The feature calls of the core driver's interfaces with the printer's
// keyword prefix in place of the maker's: the plug-ins name the model's
// features "QV...", while a printer installed from a PPD named with two
// other letters knows them by those letters. Keywords go out with the
// device prefix, and the lists the core answers come back with "QV".
// The caller's own texts are never changed; lists coming back are
// rewritten in place (a keyword keeps its length).
#pragma once

#include "dmvalue.h"

#include <platform/win32.h>

#include <cstring>

// A keyword or list that does not fit this is refused (E_INVALIDARG).
inline constexpr DWORD kTranslatedCopyBytes = 1024;

class PrefixCalls {
 public:
  // The printer's prefix from its PPD's file name. Nothing is translated
  // for the maker's own prefix, nor when the prefix cannot be read (an
  // empty prefix would give the core no keyword it knows).
  void Init(HANDLE printer) {
    GetDataFilePrefix(prefix_, printer);
    translate_ = prefix_[0] != 0 && prefix_[1] != 0 && CompareMakerPrefix(prefix_) != 0;
  }
  bool translate() const { return translate_; }
  const char* prefix() const { return prefix_; }

  template <typename Core, typename Obj>
  HRESULT GetOptions(Core* core, Obj obj, DWORD flags, PCSTR features, DWORD in_size, PSTR out,
                     DWORD out_size, PDWORD needed) {
    char copy[kTranslatedCopyBytes];
    if (!OutList(&features, copy)) return E_INVALIDARG;
    return Back(core->GetOptions(obj, flags, features, in_size, out, out_size, needed), out,
                out_size);
  }
  template <typename Core, typename Obj>
  HRESULT SetOptions(Core* core, Obj obj, DWORD flags, PCSTR pairs, DWORD in_size,
                     PDWORD result) {
    char copy[kTranslatedCopyBytes];
    if (!OutList(&pairs, copy)) return E_INVALIDARG;
    return core->SetOptions(obj, flags, pairs, in_size, result);
  }
  template <typename Core, typename Obj>
  HRESULT EnumConstrainedOptions(Core* core, Obj obj, DWORD flags, PCSTR feature, PSTR out,
                                 DWORD out_size, PDWORD needed) {
    char copy[kTranslatedCopyBytes];
    if (!Out(&feature, copy)) return E_INVALIDARG;
    return Back(core->EnumConstrainedOptions(obj, flags, feature, out, out_size, needed), out,
                out_size);
  }
  template <typename Core, typename Obj>
  HRESULT WhyConstrained(Core* core, Obj obj, DWORD flags, PCSTR feature, PCSTR option, PSTR out,
                         DWORD out_size, PDWORD needed) {
    char feature_copy[kTranslatedCopyBytes];
    char option_copy[kTranslatedCopyBytes];
    if (!Out(&feature, feature_copy) || !Out(&option, option_copy)) return E_INVALIDARG;
    return Back(core->WhyConstrained(obj, flags, feature, option, out, out_size, needed), out,
                out_size);
  }
  template <typename Core, typename Obj>
  HRESULT GetFeatureAttribute(Core* core, Obj obj, DWORD flags, PCSTR feature, PCSTR attribute,
                              PDWORD type, PBYTE data, DWORD size, PDWORD needed) {
    char copy[kTranslatedCopyBytes];
    if (!Out(&feature, copy)) return E_INVALIDARG;
    return core->GetFeatureAttribute(obj, flags, feature, attribute, type, data, size, needed);
  }
  template <typename Core, typename Obj>
  HRESULT GetOptionAttribute(Core* core, Obj obj, DWORD flags, PCSTR feature, PCSTR option,
                             PCSTR attribute, PDWORD type, PBYTE data, DWORD size,
                             PDWORD needed) {
    char feature_copy[kTranslatedCopyBytes];
    char option_copy[kTranslatedCopyBytes];
    if (!Out(&feature, feature_copy) || !Out(&option, option_copy)) return E_INVALIDARG;
    return core->GetOptionAttribute(obj, flags, feature, option, attribute, type, data, size,
                                    needed);
  }
  template <typename Core, typename Obj>
  HRESULT EnumFeatures(Core* core, Obj obj, DWORD flags, PSTR out, DWORD out_size,
                       PDWORD needed) {
    return Back(core->EnumFeatures(obj, flags, out, out_size, needed), out, out_size);
  }
  template <typename Core, typename Obj>
  HRESULT EnumOptions(Core* core, Obj obj, DWORD flags, PCSTR feature, PSTR out, DWORD out_size,
                      PDWORD needed) {
    char copy[kTranslatedCopyBytes];
    if (!Out(&feature, copy)) return E_INVALIDARG;
    return Back(core->EnumOptions(obj, flags, feature, out, out_size, needed), out, out_size);
  }

 private:
  // Points `*keyword` at a translated copy in `copy`; false when it does
  // not fit.
  bool Out(PCSTR* keyword, char (&copy)[kTranslatedCopyBytes]) const {
    if (!translate_ || *keyword == nullptr) return true;
    if (!ToDevicePrefix(prefix_, *keyword, copy, sizeof copy)) return false;
    *keyword = copy;
    return true;
  }
  bool OutList(PCSTR* list, char (&copy)[kTranslatedCopyBytes]) const {
    if (!translate_ || *list == nullptr) return true;
    if (!ToDevicePrefixList(prefix_, *list, copy, sizeof copy)) return false;
    *list = copy;
    return true;
  }
  HRESULT Back(HRESULT hr, PSTR out, DWORD out_size) const {
    if (translate_ && SUCCEEDED(hr) && out != nullptr) ToMakerPrefixList(prefix_, out, out_size);
    return hr;
  }

  char prefix_[3] = {};
  bool translate_ = false;
};
