/*
 * Keeps one chosen option for each printer feature, both the core's own "%" features and those a
 * PPD declares, and converts these choices to and from a DEVMODE, stored printer data and
 * double-NUL text lists. The choices live in two index vectors, core_ in step with CoreFeatures()
 * and ppd_selection_ in step with ppd_.features. A new model starts from defaults; FromPrinterData
 * then loads installable features, and FromDevmode loads document choices. Constraints are checked
 * against whatever is selected at that moment, so both loads belong before Settle, which changes
 * options that conflict. The query methods end in shared Put helpers that report the needed size
 * even when the buffer is missing or too small.
 */
#include "ps_model.h"

#include <algorithm>
#include <cstring>

namespace pscore {

const std::vector<CoreFeature>& CoreFeatures() {
  // The position of a row and of each option within it is what ToDevmode stores as a byte, so
  // reordering or inserting changes the meaning of saved DEVMODEs that still carry the same
  // kCoreVersion. With the present order, "%PagePerSheet" set to "4" is stored as 2 in slot 1.
  static const std::vector<CoreFeature> rows = {
      {"%Orientation", {"Portrait", "Landscape", "RotatedLandscape"}, "Portrait"},
      {"%PagePerSheet", {"1", "2", "4", "6", "9", "16", "Booklet"}, "1"},
      {"%OutputFormat", {"Speed", "Portability", "EPS", "Archive"}, "Speed"},
      {"%CtrlDAfter", {"False", "True"}, "False"},
      {"%Mirroring", {"False", "True"}, "False"},
      {"%Negative", {"False", "True"}, "False"},
      {"%PageOrder", {"FrontToBack", "BackToFront"}, "FrontToBack"},
      {"%OutputPSLevel", {"2", "3"}, "3"},
      {"%PSErrorHandler", {"True", "False"}, "True"},
      {"%TTDownloadFormat", {"Automatic", "Outline", "Bitmap", "NativeTrueType"}, "Automatic"},
      {"%MetafileSpooling", {"True", "False"}, "True"},
      // The side a booklet is bound on: Right for a document read right to
      // left.
      {"%BookletBinding", {"Left", "Right"}, "Left"},
  };
  return rows;
}

namespace {

// How the core names its form-to-tray choice.
constexpr char kFormTrayText[] = "Automatically Select";

// InputSlot is special because it has one more choice than the PPD lists: the form-to-tray table,
// held as the marker kFormTray instead of an option index.
bool IsSlot(std::string_view feature) { return feature == "InputSlot"; }

struct PaperRow {
  const char* keyword;
  short code;
};
// Links PPD paper keywords to Windows paper codes in both directions. A paper outside this table
// can still be selected by keyword but has no code for dmPaperSize.
constexpr PaperRow kPapers[] = {{"Letter", DMPAPER_LETTER}, {"Legal", DMPAPER_LEGAL},
                                {"Executive", DMPAPER_EXECUTIVE}, {"A4", DMPAPER_A4},
                                {"A5", DMPAPER_A5},          {"B5", DMPAPER_B5},
                                {"A3", DMPAPER_A3},          {"Tabloid", DMPAPER_TABLOID}};

// Common end of the attribute getters. The size goes to *needed before the buffer is checked, so a
// caller can pass a null buffer, read the size from the E_OUTOFMEMORY return and call again.
// Nothing is copied in part.
HRESULT PutBytes(const void* bytes, DWORD count, PBYTE data, DWORD size, PDWORD needed) {
  if (needed == nullptr) return E_INVALIDARG;
  *needed = count;
  if (data == nullptr || size < count) return E_OUTOFMEMORY;
  std::memcpy(data, bytes, count);
  return S_OK;
}

HRESULT PutAscii(const std::string& text, PDWORD type, PBYTE data, DWORD size, PDWORD needed) {
  // Set before the buffer is checked, so a call that only asks for the size learns the type as
  // well.
  if (type != nullptr) *type = kADT_ASCII;
  // The count includes the closing NUL: "Letter" needs 7 bytes.
  return PutBytes(text.c_str(), static_cast<DWORD>(text.size() + 1), data, size, needed);
}

HRESULT PutUnicode(const std::string& text, PDWORD type, PBYTE data, DWORD size, PDWORD needed) {
  if (type != nullptr) *type = kADT_UNICODE;
  std::u16string wide;
  // The loop variable is unsigned so that a byte such as 0xE9 becomes U+00E9; a signed char would
  // be sign-extended to 0xFFE9.
  for (unsigned char c : text) wide.push_back(c);  // PPD translations are ISO Latin-1
  // The size is in bytes, not characters, and includes the closing NUL: "Tray" needs (4 + 1) * 2 =
  // 10.
  return PutBytes(wide.c_str(), static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t)), data,
                  size, needed);
}

HRESULT PutDword(DWORD value, EATTRIBUTE_DATATYPE kind, PDWORD type, PBYTE data, DWORD size,
                 PDWORD needed) {
  if (type != nullptr) *type = kind;
  return PutBytes(&value, sizeof value, data, size, needed);
}

}  // namespace

// Returns 0 for a keyword without a code, which works as a marker because no listed DMPAPER value
// is 0. The comparison is case-sensitive.
short PaperCode(std::string_view keyword) {
  for (const PaperRow& row : kPapers)
    if (keyword == row.keyword) return row.code;
  return 0;
}

// The reverse lookup; an unlisted code gives an empty string, which FromDevmode takes as a sign to
// keep the paper it has.
std::string PaperKeyword(short code) {
  for (const PaperRow& row : kPapers)
    if (code == row.code) return row.keyword;
  return {};
}

// Builds the list of sources that FromDevmode and ToDevmode both use to translate between
// dmDefaultSource and slot keywords, so the two directions agree. It is empty when the PPD has no
// InputSlot; otherwise the form-to-tray entry comes first.
std::vector<PaperBin> PaperBins(const Ppd& ppd) {
  std::vector<PaperBin> bins;
  const PpdFeature* slot = ppd.Find("InputSlot");
  if (slot == nullptr) return bins;
  bins.push_back({DMBIN_FORMSOURCE, kFormTrayTable, kFormTrayText});
  // The cap keeps DMBIN_USER + i well inside a WORD.
  for (size_t i = 0; i < slot->options.size() && i < 0x1000; ++i) {
    const PpdOption& o = slot->options[i];
    // The code comes from the slot's place in the PPD, so the third slot gets DMBIN_USER + 2 =
    // 258. ManualFeed takes the standard DMBIN_MANUAL instead, but still uses up its index, so the
    // slots after it keep their numbers.
    bins.push_back({o.keyword == "ManualFeed" ? static_cast<WORD>(DMBIN_MANUAL)
                                              : static_cast<WORD>(DMBIN_USER + i),
                    o.keyword, o.text});
  }
  return bins;
}

// Reads texts that each end in NUL, up to an empty text or the end of the bounds. For the 5 bytes
// "A", NUL, "B", NUL, NUL it takes "A" at 0, moves to 2, takes "B", moves to 4 and stops at the
// NUL there. An empty item cannot be represented, since it looks like the end of the list.
std::vector<std::string> SplitMultiString(const char* data, size_t size) {
  std::vector<std::string> items;
  if (data == nullptr) return items;
  size_t pos = 0;
  // The bounds test must come first, because the list may fill its buffer without a closing NUL.
  while (pos < size && data[pos] != '\0') {
    const void* nul = std::memchr(data + pos, '\0', size - pos);
    if (nul == nullptr) break;  // the last text runs past the bounds
    const size_t end = static_cast<size_t>(static_cast<const char*>(nul) - data);
    items.emplace_back(data + pos, end - pos);
    pos = end + 1;
  }
  return items;
}

// The counterpart of SplitMultiString. It follows the same size protocol as PutBytes, and an empty
// list is written as a single NUL.
HRESULT PutMultiString(const std::vector<std::string>& items, PSTR out, DWORD out_size,
                       PDWORD needed) {
  if (needed == nullptr) return E_INVALIDARG;
  // Starts at 1 for the NUL that ends the list: "A4" and "Legal" need 1 + 3 + 6 = 10 bytes.
  size_t total = 1;
  for (const std::string& item : items) total += item.size() + 1;
  *needed = static_cast<DWORD>(total);
  if (out == nullptr || out_size < total) return E_OUTOFMEMORY;
  char* p = out;
  for (const std::string& item : items) {
    std::memcpy(p, item.c_str(), item.size() + 1);
    p += item.size() + 1;
  }
  *p = '\0';
  return S_OK;
}

// Selects the default of every feature by pushing one entry per row, in row order. This is what
// lets the same index be used for a feature and its selection everywhere else.
FeatureModel::FeatureModel(const Ppd& ppd) : ppd_(ppd) {
  for (const CoreFeature& f : CoreFeatures()) {
    int index = 0;
    for (size_t i = 0; i < f.options.size(); ++i)
      if (std::strcmp(f.options[i], f.default_option) == 0) index = static_cast<int>(i);
    core_.push_back(index);
  }
  // The core's own default source is the form-to-tray table, whatever
  // slot the PPD names.
  for (const PpdFeature& f : ppd_.features)
    ppd_selection_.push_back(IsSlot(f.keyword) ? kFormTray : f.IndexOf(f.default_option));
}

// Gives the row in CoreFeatures(), which is also the index into core_, or -1 when the name is not
// a core feature.
int FeatureModel::CoreIndex(std::string_view feature) const {
  const auto& rows = CoreFeatures();
  for (size_t i = 0; i < rows.size(); ++i)
    if (feature == rows[i].keyword) return static_cast<int>(i);
  return -1;
}

// Gives the index shared by ppd_.features and ppd_selection_, or -1 when the PPD does not declare
// the feature.
int FeatureModel::PpdIndex(std::string_view feature) const {
  for (size_t i = 0; i < ppd_.features.size(); ++i)
    if (ppd_.features[i].keyword == feature) return static_cast<int>(i);
  return -1;
}

// Returns the keyword of the current choice. Empty means either that the feature is unknown or
// that a PPD feature has no valid selection, for instance when its default is not among its
// options; callers treat both alike.
std::string FeatureModel::Option(std::string_view feature) const {
  if (int c = CoreIndex(feature); c >= 0) return CoreFeatures()[c].options[core_[c]];
  if (int p = PpdIndex(feature); p >= 0) {
    // Must be tested before the selection is used as an index, because kFormTray is a marker and
    // has no entry in the PPD's options.
    if (ppd_selection_[p] == kFormTray) return kFormTrayTable;
    if (ppd_selection_[p] < 0) return {};
    return ppd_.features[p].options[ppd_selection_[p]].keyword;
  }
  return {};
}

// Gives the text to display for an option. Core options have no translation, so a valid one is its
// own text; an option that the feature does not have gives an empty string.
std::string FeatureModel::OptionText(std::string_view feature, std::string_view option) const {
  if (CoreIndex(feature) >= 0) {
    const std::vector<std::string> options = Options(feature);
    return std::find(options.begin(), options.end(), option) != options.end() ? std::string(option)
                                                                             : std::string();
  }
  if (int p = PpdIndex(feature); p >= 0) {
    if (IsSlot(feature) && option == kFormTrayTable) return kFormTrayText;
    if (const PpdOption* o = ppd_.features[p].Find(option)) return o->text;
  }
  return {};
}

// Selects an option by keyword and returns false, with the old choice kept, when the feature or
// option is unknown. FromDevmode relies on this to pass on values that the PPD may not offer.
// Constraints are not looked at here; SetOptions reports them and Settle acts on them.
bool FeatureModel::Set(std::string_view feature, std::string_view option) {
  if (int c = CoreIndex(feature); c >= 0) {
    const auto& options = CoreFeatures()[c].options;
    for (size_t i = 0; i < options.size(); ++i)
      if (option == options[i]) {
        core_[c] = static_cast<int>(i);
        return true;
      }
    return false;
  }
  if (int p = PpdIndex(feature); p >= 0) {
    const int index =
        IsSlot(feature) && option == kFormTrayTable ? kFormTray : ppd_.features[p].IndexOf(option);
    // Only -1 means not found. A test for any negative value would tie this line to the value
    // chosen for kFormTray.
    if (index == -1) return false;
    ppd_selection_[p] = index;
    return true;
  }
  return false;
}

std::vector<std::string> FeatureModel::Features() const {
  std::vector<std::string> list;
  for (const CoreFeature& f : CoreFeatures()) list.push_back(f.keyword);
  for (const PpdFeature& f : ppd_.features) list.push_back(f.keyword);
  return list;
}

// Lists the options in table or PPD order, with the form-to-tray table placed first for InputSlot.
// An empty list is how the callers recognise an unknown feature.
std::vector<std::string> FeatureModel::Options(std::string_view feature) const {
  std::vector<std::string> list;
  if (int c = CoreIndex(feature); c >= 0) {
    for (const char* o : CoreFeatures()[c].options) list.push_back(o);
  } else if (int p = PpdIndex(feature); p >= 0) {
    if (IsSlot(feature)) list.push_back(kFormTrayTable);
    for (const PpdOption& o : ppd_.features[p].options) list.push_back(o.keyword);
  }
  return list;
}

// Decides whether the private bytes behind the public DEVMODE are the core's own. Both the size
// the header claims and the size actually given must hold a CoreDevmode before anything is read,
// and a different signature, size or version makes the whole block count as absent.
bool HasCorePart(const DEVMODEW& head, const BYTE* extra, size_t size) {
  if (head.dmDriverExtra < sizeof(CoreDevmode) || size < sizeof(CoreDevmode)) return false;
  CoreDevmode core;
  // Copied instead of cast, because the private part starts at dmSize bytes and need not be
  // aligned for the structure.
  std::memcpy(&core, extra, sizeof core);
  return core.signature == kCoreSignature && core.size == sizeof(CoreDevmode) &&
         core.version == kCoreVersion;
}

// Applies a DEVMODE over the present choices: first the private part, if it is recognised, then
// the public fields whose dmFields bit is set. Values that do not fit this PPD are passed over one
// by one, so the feature keeps what it had. A null DEVMODE changes nothing.
void FeatureModel::FromDevmode(const DEVMODEW* dm) {
  if (dm == nullptr) return;
  if (HasCorePart(*dm, reinterpret_cast<const BYTE*>(dm) + dm->dmSize, dm->dmDriverExtra)) {
    CoreDevmode core;
    std::memcpy(&core, reinterpret_cast<const BYTE*>(dm) + dm->dmSize, sizeof core);
    // Each stored byte is checked against the option count, as the DEVMODE may hold markers or
    // indexes made for another option list.
    for (size_t i = 0; i < core_.size() && i < kMaxCoreFeatures; ++i)
      if (core.core[i] < CoreFeatures()[i].options.size()) core_[i] = core.core[i];
    for (size_t i = 0; i < ppd_selection_.size() && i < kMaxDocumentFeatures; ++i) {
      // Installable features describe the printer and not the document; they come from
      // FromPrinterData, so a DEVMODE must not replace them.
      if (ppd_.features[i].installable) continue;
      if (core.options[i] < ppd_.features[i].options.size())
        ppd_selection_[i] = core.options[i];
      else if (core.options[i] == kFormTraySelection && IsSlot(ppd_.features[i].keyword))
        ppd_selection_[i] = kFormTray;
    }
  }
  // The public fields an application sets win over the core's own copy.
  if ((dm->dmFields & DM_ORIENTATION) != 0)
    Set("%Orientation", dm->dmOrientation == DMORIENT_LANDSCAPE ? "Landscape" : "Portrait");
  // PageSize and PageRegion are set together so that both name the same paper.
  if ((dm->dmFields & DM_PAPERSIZE) != 0) {
    if (std::string paper = PaperKeyword(dm->dmPaperSize); !paper.empty()) {
      Set("PageSize", paper);
      Set("PageRegion", paper);
    }
  }
  if ((dm->dmFields & DM_DUPLEX) != 0)
    Set("Duplex", dm->dmDuplex == DMDUP_VERTICAL     ? "DuplexNoTumble"
                  : dm->dmDuplex == DMDUP_HORIZONTAL ? "DuplexTumble"
                                                     : "None");
  if ((dm->dmFields & DM_COLLATE) != 0) Set("Collate", dm->dmCollate == DMCOLLATE_TRUE ? "True" : "False");
  if ((dm->dmFields & DM_COLOR) != 0 && ppd_.color)
    Set("QVColorMode", dm->dmColor == DMCOLOR_MONOCHROME ? "Black" : "Color");
  // A resolution of 600 becomes "600dpi"; Set ignores it when the PPD has no option of that name.
  if ((dm->dmFields & DM_YRESOLUTION) != 0 && dm->dmYResolution > 0)
    Set("Resolution", std::to_string(dm->dmYResolution) + "dpi");
  // A paper source: the form-to-tray table, one of the PPD's slots, or the
  // printer's own choice (the PPD's default slot).
  if ((dm->dmFields & DM_DEFAULTSOURCE) != 0) {
    // dmDefaultSource is signed while bin codes are WORDs, so it is converted before the
    // comparison. DMBIN_AUTO is not a code PaperBins hands out, hence its own case: it picks the
    // PPD's default slot, not the form-to-tray table the constructor starts with.
    const WORD code = static_cast<WORD>(dm->dmDefaultSource);
    if (const PpdFeature* slot = ppd_.Find("InputSlot"); slot != nullptr && code == DMBIN_AUTO)
      Set("InputSlot", slot->default_option);
    for (const PaperBin& bin : PaperBins(ppd_))
      if (bin.code == code) Set("InputSlot", bin.keyword);
  }
}

// Writes the choices back in both forms: as indexes in the private part, when the DEVMODE has room
// for it, and as public fields for applications. The caller must have set dmSize and
// dmDriverExtra, since they decide where the private part goes and whether it is written.
void FeatureModel::ToDevmode(DEVMODEW* dm) const {
  if (dm == nullptr) return;
  if (dm->dmDriverExtra >= sizeof(CoreDevmode)) {
    CoreDevmode core{};
    core.signature = kCoreSignature;
    core.size = sizeof(CoreDevmode);
    core.version = kCoreVersion;
    // Fills every slot with the no-selection marker first, so slots beyond the features of this
    // PPD do not read as option 0.
    std::memset(core.core, kNoSelection, sizeof core.core);
    std::memset(core.options, kNoSelection, sizeof core.options);
    for (size_t i = 0; i < core_.size() && i < kMaxCoreFeatures; ++i)
      core.core[i] = static_cast<BYTE>(core_[i]);
    // A selection of -1 becomes 255 as a byte, which FromDevmode's range check turns away for any
    // feature with up to 255 options.
    for (size_t i = 0; i < ppd_selection_.size() && i < kMaxDocumentFeatures; ++i)
      core.options[i] = ppd_selection_[i] == kFormTray ? kFormTraySelection
                                                       : static_cast<BYTE>(ppd_selection_[i]);
    std::memcpy(reinterpret_cast<BYTE*>(dm) + dm->dmSize, &core, sizeof core);
  }
  // Every option other than Portrait, RotatedLandscape included, is published as
  // DMORIENT_LANDSCAPE.
  dm->dmOrientation = Option("%Orientation") == "Portrait" ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  dm->dmFields |= DM_ORIENTATION;
  if (short code = PaperCode(Option("PageSize")); code != 0) {
    dm->dmPaperSize = code;
    dm->dmFields |= DM_PAPERSIZE;
  }
  // Duplex and Collate are published only when the PPD has the feature, so the field bits do not
  // promise something the printer description lacks.
  if (PpdIndex("Duplex") >= 0) {
    const std::string duplex = Option("Duplex");
    dm->dmDuplex = duplex == "DuplexNoTumble" ? DMDUP_VERTICAL
                   : duplex == "DuplexTumble" ? DMDUP_HORIZONTAL
                                              : DMDUP_SIMPLEX;
    dm->dmFields |= DM_DUPLEX;
  }
  if (PpdIndex("Collate") >= 0) {
    dm->dmCollate = Option("Collate") == "True" ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    dm->dmFields |= DM_COLLATE;
  }
  // Finds the bin code of the selected slot; the form-to-tray choice matches the first bin and is
  // written as DMBIN_FORMSOURCE.
  for (const PaperBin& bin : PaperBins(ppd_))
    if (bin.keyword == Option("InputSlot")) {
      dm->dmDefaultSource = static_cast<short>(bin.code);
      dm->dmFields |= DM_DEFAULTSOURCE;
    }
  // A PPD without colour gives monochrome whatever QVColorMode holds; on a colour device anything
  // but "Black" counts as colour.
  dm->dmColor = ppd_.color && Option("QVColorMode") != "Black" ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  dm->dmFields |= DM_COLOR;
  const std::string resolution = Option("Resolution");
  if (!resolution.empty()) {
    // atoi stops at the first character that is not a digit, so "600dpi" gives 600 and
    // "600x1200dpi" also gives 600. Text without leading digits gives 0 and leaves the fields
    // alone.
    const short dpi = static_cast<short>(std::atoi(resolution.c_str()));
    if (dpi > 0) {
      dm->dmPrintQuality = dm->dmYResolution = dpi;
      dm->dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    }
  }
}

// Loads the installable features that SaveInstalledOptions stored. The size is read from its own
// value first, and a missing, zero or oversized one leaves the selections as they are.
void FeatureModel::FromPrinterData(HANDLE printer) {
  DWORD type = 0, size = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeywordSize"), &type,
                      reinterpret_cast<BYTE*>(&size), sizeof size, &needed) != ERROR_SUCCESS ||
      size == 0 || size > 0x10000)
    return;
  std::vector<char> list(size);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeyword"), &type,
                      reinterpret_cast<BYTE*>(list.data()), size, &needed) != ERROR_SUCCESS)
    return;
  // Entries: keyword NUL value NUL LF, ended by one NUL.
  size_t pos = 0;
  while (pos < list.size() && list[pos] != '\0') {
    // Takes the text up to the next NUL and moves pos past it. It fails without moving when no NUL
    // is left, so a cut-off entry cannot be read beyond the buffer.
    auto field = [&](std::string* out) {
      const void* nul = std::memchr(list.data() + pos, '\0', list.size() - pos);
      if (nul == nullptr) return false;
      const size_t end = static_cast<size_t>(static_cast<const char*>(nul) - list.data());
      out->assign(list.data() + pos, end - pos);
      pos = end + 1;
      return true;
    };
    std::string keyword, value;
    // A malformed entry ends the reading, but the entries before it have already been applied and
    // stay.
    if (!field(&keyword) || !field(&value) || pos >= list.size() || list[pos] != '\n') return;
    ++pos;
    // Names the PPD no longer has, and features that are not installable, are skipped, so old or
    // foreign entries cannot alter document choices.
    if (int p = PpdIndex(keyword); p >= 0 && ppd_.features[p].installable) Set(keyword, value);
  }
}

// Writes the format FromPrinterData reads. One feature "Option1" set to "True" takes 8 + 5 + 1 =
// 14 bytes, and the closing NUL makes 15, which is the number stored as the size. If storing the
// size fails, the list is not written.
bool FeatureModel::SaveInstalledOptions(HANDLE printer) const {
  std::string list;
  for (const PpdFeature& f : ppd_.features) {
    if (!f.installable) continue;
    list += f.keyword;
    list.push_back('\0');
    list += Option(f.keyword);
    list.push_back('\0');
    list.push_back('\n');
  }
  list.push_back('\0');
  DWORD size = static_cast<DWORD>(list.size());
  return SetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeywordSize"), REG_DWORD,
                         reinterpret_cast<BYTE*>(&size), sizeof size) == ERROR_SUCCESS &&
         SetPrinterDataW(printer, const_cast<LPWSTR>(u"FeatureKeyword"), REG_BINARY,
                         reinterpret_cast<BYTE*>(list.data()), size) == ERROR_SUCCESS;
}

// Returns feature and option names in turn, for the requested features or, with a null request,
// for all of them. When nothing can be answered, *needed is 0, which sets this E_INVALIDARG apart
// from the one for a missing pointer.
HRESULT FeatureModel::GetOptions(PCSTR requested, DWORD in_size, PSTR out, DWORD out_size,
                                 PDWORD needed) const {
  if (needed == nullptr) return E_INVALIDARG;
  std::vector<std::string> features =
      requested != nullptr ? SplitMultiString(requested, in_size) : Features();
  std::vector<std::string> pairs;
  for (const std::string& f : features) {
    std::string option = Option(f);
    if (option.empty()) continue;  // unknown features are left out
    pairs.push_back(f);
    pairs.push_back(option);
  }
  if (pairs.empty()) {
    *needed = 0;
    return E_INVALIDARG;
  }
  return PutMultiString(pairs, out, out_size, needed);
}

HRESULT FeatureModel::SetOptions(PCSTR pairs, DWORD in_size, PDWORD result) {
  if (pairs == nullptr || result == nullptr) return E_INVALIDARG;
  std::vector<std::string> items = SplitMultiString(pairs, in_size);
  // The list must hold whole pairs, so an odd number of texts is refused.
  if (items.empty() || items.size() % 2 != 0) return E_INVALIDARG;
  for (size_t i = 0; i < items.size(); i += 2)
    if (Option(items[i]).empty() || Options(items[i]).empty() ||
        std::find(Options(items[i]).begin(), Options(items[i]).end(), items[i + 1]) ==
            Options(items[i]).end())
      return E_INVALIDARG;  // nothing is changed when any pair is wrong
  for (size_t i = 0; i < items.size(); i += 2) Set(items[i], items[i + 1]);
  bool conflict = false;
  // The whole model is checked after the change, not just the features that were set, so a
  // conflict that was there before is reported too. The new options stay in place either way;
  // Settle is the step that alters them.
  for (const std::string& f : Features())
    if (!WhyConstrained(f, Option(f)).empty()) conflict = true;
  *result = conflict ? SETOPTIONS_RESULT_CONFLICT_REMAINED : SETOPTIONS_RESULT_NO_CONFLICT;
  return S_OK;
}

HRESULT FeatureModel::EnumFeatures(PSTR out, DWORD out_size, PDWORD needed) const {
  return PutMultiString(Features(), out, out_size, needed);
}

HRESULT FeatureModel::EnumOptions(PCSTR feature, PSTR out, DWORD out_size, PDWORD needed) const {
  if (feature == nullptr || needed == nullptr) return E_INVALIDARG;
  std::vector<std::string> options = Options(feature);
  if (options.empty()) {
    *needed = 0;
    return E_INVALIDARG;
  }
  return PutMultiString(options, out, out_size, needed);
}

// Moves document features out of conflict and returns each change as feature and new option. A
// feature changed more than once appears more than once, and its last entry is the one in force.
// The number of passes is limited to one more than the number of constraints, so options that push
// each other back and forth cannot loop forever.
std::vector<std::pair<std::string, std::string>> FeatureModel::Settle() {
  std::vector<std::pair<std::string, std::string>> changed;
  // A fresh model of the same PPD supplies the default options, including the form-to-tray choice
  // for InputSlot. Whether a default is allowed is still judged against the current selections.
  const FeatureModel defaults(ppd_);
  // Each change clears the line that made it; a pass that changes nothing
  // ends the walk, and a conflict no option resolves stays.
  for (size_t pass = 0; pass <= ppd_.constraints.size(); ++pass) {
    bool any = false;
    for (const PpdConstraint& c : ppd_.constraints) {
      const PpdFeature* dependant = ppd_.Find(c.feature2);
      // Only the second feature of a constraint is changed, and only if the PPD declares it and it
      // is not installable: what is fitted in the printer stays as it is and the document option
      // gives way.
      if (dependant == nullptr || dependant->installable) continue;
      const std::string now = Option(c.feature2);
      if (now.empty() || WhyConstrained(c.feature2, now).empty()) continue;
      std::string choice = defaults.Option(c.feature2);
      // The default is preferred; if it is constrained as well, the first option in list order
      // without a conflict is taken.
      if (choice.empty() || !WhyConstrained(c.feature2, choice).empty()) {
        choice.clear();
        for (const std::string& o : Options(c.feature2))
          if (WhyConstrained(c.feature2, o).empty()) {
            choice = o;
            break;
          }
      }
      if (choice.empty() || !Set(c.feature2, choice)) continue;
      changed.emplace_back(c.feature2, choice);
      any = true;
    }
    if (!any) break;
  }
  return changed;
}

// Returns the current selections that rule out the given option, which need not be the selected
// one. Constraints are matched only where the feature is on their second side, so the same
// conflict is not reported when asking about the first. Take a constraint of "Option1" "False"
// against "Duplex" with no option named: while Option1 is "False", "DuplexTumble" gets the reason
// Option1/False, but "None" gets no reason.
std::vector<std::pair<std::string, std::string>> FeatureModel::WhyConstrained(
    std::string_view feature, std::string_view option) const {
  std::vector<std::pair<std::string, std::string>> reasons;
  auto off = [](const std::string& o) { return o == "None" || o == "False" || o == "Off"; };
  for (const PpdConstraint& c : ppd_.constraints) {
    if (c.feature2 != feature) continue;
    // A constraint that names no option applies to every option except the off values None, False
    // and Off; one that names an option needs an exact match. The first feature is tested by the
    // same rule below.
    if (!c.option2.empty() ? c.option2 != option : off(std::string(option))) continue;
    const std::string current = Option(c.feature1);
    // A first feature that is unknown or has no selection cannot constrain anything.
    if (current.empty()) continue;
    if (!c.option1.empty() ? current != c.option1 : off(current)) continue;
    reasons.emplace_back(c.feature1, current);
  }
  return reasons;
}

// Tries each option of the feature against the current selections, including options that are not
// selected, so a caller can mark them before the user picks one.
HRESULT FeatureModel::EnumConstrainedOptions(PCSTR feature, PSTR out, DWORD out_size,
                                             PDWORD needed) const {
  if (feature == nullptr || needed == nullptr) return E_INVALIDARG;
  std::vector<std::string> options = Options(feature);
  if (options.empty()) return E_INVALIDARG;
  std::vector<std::string> constrained;
  for (const std::string& o : options)
    if (!WhyConstrained(feature, o).empty()) constrained.push_back(o);
  if (constrained.empty()) {
    *needed = 0;
    return E_FAIL;  // no option of the feature is constrained
  }
  return PutMultiString(constrained, out, out_size, needed);
}

// The text-list form of the other overload. An option with no conflict succeeds with an empty
// list, a single NUL, while an option the feature lacks is E_INVALIDARG.
HRESULT FeatureModel::WhyConstrained(PCSTR feature, PCSTR option, PSTR out, DWORD out_size,
                                     PDWORD needed) const {
  if (feature == nullptr || option == nullptr || needed == nullptr) return E_INVALIDARG;
  std::vector<std::string> options = Options(feature);
  if (std::find(options.begin(), options.end(), option) == options.end()) return E_INVALIDARG;
  std::vector<std::string> pairs;
  for (auto& [f, o] : WhyConstrained(feature, option)) {
    pairs.push_back(f);
    pairs.push_back(o);
  }
  return PutMultiString(pairs, out, out_size, needed);
}

HRESULT FeatureModel::GetGlobalAttribute(PCSTR attribute, PDWORD type, PBYTE data, DWORD size,
                                         PDWORD needed) const {
  if (attribute == nullptr || needed == nullptr) return E_INVALIDARG;
  const std::string_view a = attribute;
  if (a == "LanguageLevel")
    return PutDword(static_cast<DWORD>(ppd_.language_level), kADT_DWORD, type, data, size, needed);
  if (a == "ColorDevice") return PutDword(ppd_.color ? 1 : 0, kADT_BOOL, type, data, size, needed);
  // The parentheses are part of the returned value, as in a PostScript string, so they count
  // towards the size.
  if (a == "Product") return PutAscii("(" + ppd_.product + ")", type, data, size, needed);
  if (a == "ModelName") return PutAscii(ppd_.model_name, type, data, size, needed);
  if (a == "NickName") return PutUnicode(ppd_.nickname, type, data, size, needed);
  if (a == "PCFileName") return PutAscii(ppd_.pc_file_name, type, data, size, needed);
  *needed = 0;
  return E_INVALIDARG;
}

// Core features are looked up first and have fewer attributes than PPD features. An attribute that
// does not apply sets *needed to 0 and returns E_INVALIDARG.
HRESULT FeatureModel::GetFeatureAttribute(PCSTR feature, PCSTR attribute, PDWORD type, PBYTE data,
                                          DWORD size, PDWORD needed) const {
  if (feature == nullptr || attribute == nullptr || needed == nullptr) return E_INVALIDARG;
  const std::string_view a = attribute;
  if (int c = CoreIndex(feature); c >= 0) {
    // Skips the leading "%", so "%Orientation" is shown as "Orientation". The match in CoreIndex
    // ensures that the character is there.
    if (a == "DisplayName") return PutUnicode(feature + 1, type, data, size, needed);
    if (a == "DefaultOption") return PutAscii(CoreFeatures()[c].default_option, type, data, size, needed);
  } else if (int p = PpdIndex(feature); p >= 0) {
    const PpdFeature& f = ppd_.features[p];
    if (a == "DisplayName") return PutUnicode(f.text, type, data, size, needed);
    if (a == "DefaultOption") return PutAscii(f.default_option, type, data, size, needed);
    if (a == "OpenUIType") return PutAscii(f.ui, type, data, size, needed);
    if (a == "OpenGroupType")
      return PutAscii(f.installable ? "InstallableOptions" : "", type, data, size, needed);
    if (a == "OrderDependencySection") return PutAscii(f.section, type, data, size, needed);
  }
  *needed = 0;
  return E_INVALIDARG;
}

// Answers for PPD options first, then for the form-to-tray choice, then for core options. Anything
// that finds no match falls through to the shared E_INVALIDARG with *needed at 0.
HRESULT FeatureModel::GetOptionAttribute(PCSTR feature, PCSTR option, PCSTR attribute,
                                         PDWORD type, PBYTE data, DWORD size,
                                         PDWORD needed) const {
  if (feature == nullptr || option == nullptr || attribute == nullptr || needed == nullptr)
    return E_INVALIDARG;
  const std::string_view a = attribute;
  if (int p = PpdIndex(feature); p >= 0) {
    const PpdOption* o = ppd_.features[p].Find(option);
    if (o != nullptr) {
      if (a == "DisplayName") return PutUnicode(o->text, type, data, size, needed);
      if (a == "Invocation") {
        if (type != nullptr) *type = kADT_BINARY;
        // Sent as raw bytes with no closing NUL, so the caller must go by *needed for the length.
        return PutBytes(o->invocation.data(), static_cast<DWORD>(o->invocation.size()), data,
                        size, needed);
      }
      if (a == "PaperDimension" || a == "ImageableArea") {
        const PpdPaper* paper = ppd_.Paper(option);
        if (paper != nullptr && a == "PaperDimension") {
          if (type != nullptr) *type = kADT_SIZE;
          // Converts points to micrometres, with 25400 micrometres and 72 points to the inch. A
          // Letter page of 612 by 792 points gives 215900 by 279400.
          const LONG micrometres[2] = {static_cast<LONG>(paper->size[0] * 25400 / 72),
                                       static_cast<LONG>(paper->size[1] * 25400 / 72)};
          return PutBytes(micrometres, sizeof micrometres, data, size, needed);
        }
        if (paper != nullptr) {
          // The PPD measures upwards from the bottom edge, so the vertical values are subtracted
          // from the height and change places. With a height of 792 and an imageable area from 18
          // to 774, the top is 792 - 774 = 18 points, or 6350, and the bottom is 792 - 18 = 774
          // points, or 273050.
          if (type != nullptr) *type = kADT_RECT;
          // Left, top, right, bottom from the paper's top-left corner.
          const LONG micrometres[4] = {
              static_cast<LONG>(paper->imageable[0] * 25400 / 72),
              static_cast<LONG>((paper->size[1] - paper->imageable[3]) * 25400 / 72),
              static_cast<LONG>(paper->imageable[2] * 25400 / 72),
              static_cast<LONG>((paper->size[1] - paper->imageable[1]) * 25400 / 72)};
          return PutBytes(micrometres, sizeof micrometres, data, size, needed);
        }
      }
    }
    // The form-to-tray choice is not one of the PPD's own options, so the lookup above does not
    // supply its name.
    if (IsSlot(feature) && std::string_view(option) == kFormTrayTable && a == "DisplayName")
      return PutUnicode(kFormTrayText, type, data, size, needed);
  } else if (int c = CoreIndex(feature); c >= 0) {
    const auto& options = CoreFeatures()[c].options;
    for (const char* o : options)
      if (std::strcmp(o, option) == 0 && a == "DisplayName")
        return PutUnicode(o, type, data, size, needed);
  }
  *needed = 0;
  return E_INVALIDARG;
}

}  // namespace pscore
