// The core driver's model of a job's features: the PPD's features and the
// core's own ("%" keywords), the option selected for each, where each
// selection is kept (the core's part of the DEVMODE, the public DEVMODE
// fields, the printer's installed options), and the answers of the
// feature calls the plug-ins make, as multi-strings.
#pragma once

#include "ps_ppd.h"

#include <platform/com_object.h>
#include <platform/win32.h>
#include <platform/win/printoem.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pscore {

// The core's part at the start of the DEVMODE's driver-extra bytes; the
// plug-ins' parts follow it.
inline constexpr DWORD kCoreSignature = 0x52435350;  // "PSCR" in memory
inline constexpr WORD kCoreVersion = 1;
inline constexpr size_t kMaxDocumentFeatures = 128;
inline constexpr size_t kMaxCoreFeatures = 16;
struct CoreDevmode {
  DWORD signature;
  WORD size;
  WORD version;
  BYTE core[kMaxCoreFeatures];           // option index of each "%" feature
  BYTE options[kMaxDocumentFeatures];    // option index of each PPD feature, in PPD order
};
static_assert(sizeof(CoreDevmode) == 152);
inline constexpr BYTE kNoSelection = 0xFF;
// The paper source the core adds before the PPD's own: the tray the
// form-to-tray table assigns the job's form to (DMBIN_FORMSOURCE), its
// default. Kept in the core's part as this index.
inline constexpr char kFormTrayTable[] = "*UseFormTrayTable";
inline constexpr BYTE kFormTraySelection = 0xFE;

// The "%" features the core itself offers.
struct CoreFeature {
  const char* keyword;
  std::vector<const char*> options;
  const char* default_option;
};
const std::vector<CoreFeature>& CoreFeatures();

// Whether the `size` driver-extra bytes at `extra` of a DEVMODE begin
// with a sound core's part.
bool HasCorePart(const DEVMODEW& head, const BYTE* extra, size_t size);

class FeatureModel {
 public:
  explicit FeatureModel(const Ppd& ppd);

  // Selections from a DEVMODE: the core's part when it is there and sound,
  // then the public fields that stand for features (paper, duplex,
  // collation, colour, orientation, resolution) over it.
  void FromDevmode(const DEVMODEW* devmode);
  // Writes the core's part and the public fields of the selections.
  void ToDevmode(DEVMODEW* devmode) const;
  // Installed options from the printer data "FeatureKeyword"; a damaged
  // list leaves the PPD's defaults.
  void FromPrinterData(HANDLE printer);
  bool SaveInstalledOptions(HANDLE printer) const;

  // The option of a feature, or empty for an unknown one.
  std::string Option(std::string_view feature) const;
  // The text a person reads for an option of a feature; empty when unknown.
  std::string OptionText(std::string_view feature, std::string_view option) const;
  // False when the feature or the option is unknown.
  bool Set(std::string_view feature, std::string_view option);

  const Ppd& ppd() const { return ppd_; }
  std::vector<std::string> Features() const;
  std::vector<std::string> Options(std::string_view feature) const;
  // Features whose selection constrains `feature`'s `option`: pairs.
  std::vector<std::pair<std::string, std::string>> WhyConstrained(std::string_view feature,
                                                                   std::string_view option) const;
  // Settles what the PPD's constraints forbid in the selections, as the
  // core does with a DEVMODE handed to it without a sheet: for each
  // constraint in the PPD's order whose two sides hold, the second feature
  // (never an installed option: the printer is as it is) takes its
  // default, or its first option nothing forbids when the default is
  // forbidden too. The changes made, as (feature, option), in order.
  std::vector<std::pair<std::string, std::string>> Settle();

  // The feature calls of IPrintCoreUI2 and IPrintCorePS2; buffer rules as
  // the interfaces document them (E_OUTOFMEMORY with *needed when short).
  HRESULT GetOptions(PCSTR requested, DWORD in_size, PSTR out, DWORD out_size,
                     PDWORD needed) const;
  HRESULT SetOptions(PCSTR pairs, DWORD in_size, PDWORD result);
  HRESULT EnumFeatures(PSTR out, DWORD out_size, PDWORD needed) const;
  HRESULT EnumOptions(PCSTR feature, PSTR out, DWORD out_size, PDWORD needed) const;
  HRESULT EnumConstrainedOptions(PCSTR feature, PSTR out, DWORD out_size, PDWORD needed) const;
  HRESULT WhyConstrained(PCSTR feature, PCSTR option, PSTR out, DWORD out_size,
                         PDWORD needed) const;
  HRESULT GetGlobalAttribute(PCSTR attribute, PDWORD type, PBYTE data, DWORD size,
                             PDWORD needed) const;
  HRESULT GetFeatureAttribute(PCSTR feature, PCSTR attribute, PDWORD type, PBYTE data,
                              DWORD size, PDWORD needed) const;
  HRESULT GetOptionAttribute(PCSTR feature, PCSTR option, PCSTR attribute, PDWORD type,
                             PBYTE data, DWORD size, PDWORD needed) const;

 private:
  int CoreIndex(std::string_view feature) const;
  int PpdIndex(std::string_view feature) const;

  const Ppd& ppd_;
  std::vector<int> core_;  // per CoreFeatures() row
  std::vector<int> ppd_selection_;  // kFormTray for the form-to-tray table
  static constexpr int kFormTray = -2;
};

// The paper sources an application chooses by dmDefaultSource: the
// core's form-to-tray choice as DMBIN_FORMSOURCE, then the PPD's
// InputSlot options in its order, the manual feed as DMBIN_MANUAL and each
// other slot as DMBIN_USER plus its place in the PPD's list, named by its
// translation.
struct PaperBin {
  WORD code;
  std::string keyword;
  std::string name;
};
std::vector<PaperBin> PaperBins(const Ppd& ppd);

// Splits a multi-string (texts ended by NULs, an empty text at the end)
// that lies within `size` bytes; a list without its end mark inside the
// bounds gives what was complete.
std::vector<std::string> SplitMultiString(const char* data, size_t size);
// Copies a multi-string into a caller's buffer under the interfaces' rules.
HRESULT PutMultiString(const std::vector<std::string>& items, PSTR out, DWORD out_size,
                       PDWORD needed);

// The paper code of a PageSize keyword, and back; 0 or empty when none.
short PaperCode(std::string_view keyword);
std::string PaperKeyword(short code);

// The feature calls IPrintCoreUI2 and IPrintCorePS2 both make, answered
// from the model of the context the caller's object (a POEMUIOBJ or a
// PDEVOBJ) belongs to: `ModelOf` finds it, null for an object of no open
// context, which answers E_INVALIDARG.
template <typename Interface, const IID& kIid, typename Object, FeatureModel* (*ModelOf)(Object)>
class FeatureCalls : public vorn::ComObject<Interface> {
 public:
  HRESULT STDMETHODCALLTYPE GetOptions(Object obj, DWORD, PCSTR features, DWORD in_size, PSTR out,
                                       DWORD out_size, PDWORD needed) override {
    FeatureModel* m = ModelOf(obj);
    return m == nullptr ? E_INVALIDARG : m->GetOptions(features, in_size, out, out_size, needed);
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(Object obj, DWORD, PCSTR attribute, PDWORD type,
                                               PBYTE data, DWORD size, PDWORD needed) override {
    FeatureModel* m = ModelOf(obj);
    return m == nullptr ? E_INVALIDARG : m->GetGlobalAttribute(attribute, type, data, size, needed);
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(Object obj, DWORD, PCSTR feature, PCSTR attribute,
                                                PDWORD type, PBYTE data, DWORD size,
                                                PDWORD needed) override {
    FeatureModel* m = ModelOf(obj);
    return m == nullptr ? E_INVALIDARG
                        : m->GetFeatureAttribute(feature, attribute, type, data, size, needed);
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(Object obj, DWORD, PCSTR feature, PCSTR option,
                                               PCSTR attribute, PDWORD type, PBYTE data, DWORD size,
                                               PDWORD needed) override {
    FeatureModel* m = ModelOf(obj);
    return m == nullptr
               ? E_INVALIDARG
               : m->GetOptionAttribute(feature, option, attribute, type, data, size, needed);
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(Object obj, DWORD, PSTR out, DWORD out_size,
                                         PDWORD needed) override {
    FeatureModel* m = ModelOf(obj);
    return m == nullptr ? E_INVALIDARG : m->EnumFeatures(out, out_size, needed);
  }
  HRESULT STDMETHODCALLTYPE EnumOptions(Object obj, DWORD, PCSTR feature, PSTR out, DWORD out_size,
                                        PDWORD needed) override {
    FeatureModel* m = ModelOf(obj);
    return m == nullptr ? E_INVALIDARG : m->EnumOptions(feature, out, out_size, needed);
  }

 private:
  void* Answer(REFIID riid) override {
    return riid == kIid ? static_cast<Interface*>(this) : nullptr;
  }
};

}  // namespace pscore
