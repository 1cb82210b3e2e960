#include "pp_ps.h"

#include "pp_budget.h"
#include "pp_causes.h"
#include "pp_place.h"
#include "pp_install_lock.h"
#include "pp_printer.h"
#include "pp_workfile.h"

#include <platform/control.h>
#include <platform/control/pscore.h>

#include <ps_model.h>
#include <ps_plugins.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The core's graphics and user-interface modules and the model's PPD. The
// plug-ins and the printer-function module beside them join as dependent
// files, the plug-ins named in the driver's plug-in list: the user-interface
// plug-in hands each job's information to the rendering plug-in, which
// writes the job's PJL header from it.
constexpr const char* kCoreModule = "pscore";
constexpr const char* kCoreUiModule = "pscoreui";
constexpr const char* kUiPlugin = "psextui";
constexpr const char* kRenderPlugin = "psextrnd";
constexpr const char* kFunctionModule = "psfuncs";
constexpr const char* kSocketModule = "ws2_32";
constexpr const char* kPpd = kM640xe.ppd;
constexpr const char16_t* kInstalledPpd = kM640xe.installedPpd;
constexpr char kPluginList[] =
    "[OEMFiles]\nOEMConfigFile1=psextui.dll\nOEMDriverFile1=psextrnd.dll\n";

// The command's layouts and binding sides (their codes in PrintOptions).
constexpr std::uint16_t kLayoutNormal = 0, kLayoutBooklet = 2;
constexpr std::uint16_t kBindingRight = 4;

// The command's pages per sheet that the core lays out itself (its 6 and
// 9 the command does not offer; 8 and 32 the core has not).
constexpr std::uint16_t kPsPagesPerSheet[] = {1, 2, 4, 16};

fs::path PsStampFile() { return pp_RecordFile(PrintDriver::kPostScript); }

// An open handle on the PostScript printer, closed when it goes.
struct PsPrinter {
  HANDLE handle = nullptr;
  PsPrinter() { OpenPrinterW(kPsPrinterName, &handle, nullptr); }
  ~PsPrinter() {
    if (handle != nullptr) ClosePrinter(handle);
  }
};

// A step's line: room the job's output or the spooler's files did not get
// (said as such, whatever part of the driver met it), what the system
// refused of a file of the root during `step`, a limit of the system met on
// the way (a plug-in refused memory), what the core said about it, or what
// the Windows error means.
std::string CoreFailure(const std::string& what, const RootStep& step = RootStep(), DWORD job = 0) {
  const DWORD error = GetLastError();
  const JobInProgress inProgress(job);
  const std::string line = step.JobLine(what, error);
  if (line.find(": the disk is full") != std::string::npos ||
      line.find(": file too large") != std::string::npos)
    return line;
  if (step.Refusal()) return line;
  if (std::string cause = pp_WindowsCause(error); !cause.empty()) return what + ": " + cause;
  const std::string problem = ctl::PsCoreProblem();
  if (!problem.empty()) return what + ": " + problem;
  return line;
}

// The device context and the document open on it: a document still open
// when it goes is aborted and its spooled job dropped.
class PsDocument {
 public:
  explicit PsDocument(const std::vector<BYTE>& devmode) {
    hdc_ = CreateDCW(nullptr, kPsPrinterName, nullptr,
                     reinterpret_cast<const DEVMODEW*>(devmode.data()));
  }
  ~PsDocument() {
    if (hdc_ == nullptr) return;
    if (job_ > 0) {
      AbortDoc(hdc_);
      pp_DropJob(kPsPrinterName, static_cast<DWORD>(job_));
    }
    DeleteDC(hdc_);
  }
  PsDocument(const PsDocument&) = delete;
  PsDocument& operator=(const PsDocument&) = delete;

  HDC Dc() const { return hdc_; }
  bool Start(const std::u16string& name) {
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = name.c_str();
    job_ = StartDocW(hdc_, &doc);
    return job_ > 0;
  }
  // Ends the document; its job is then the spooler's to hand over.
  bool End() {
    if (EndDoc(hdc_) <= 0) return false;
    finished_ = static_cast<DWORD>(job_);
    job_ = 0;
    return true;
  }
  DWORD Finished() const { return finished_; }
  // The job begun, or 0.
  DWORD Job() const { return job_ > 0 ? static_cast<DWORD>(job_) : 0; }

 private:
  HDC hdc_ = nullptr;
  int job_ = 0;
  DWORD finished_ = 0;
};

// Draws page `index` (0-based) of the PDF at `path` into the open page,
// placed on the paper of `g` as `place` says.
bool DrawPdfPage(HDC hdc, const std::string& path, int index, const PagePlacement& place,
                 const PageGeometry& g) {
  std::vector<char> record(sizeof(ctl::PsPdfPage) + path.size());
  const ctl::PsPdfPage head{static_cast<DWORD>(record.size()),
                            static_cast<DWORD>(index),
                            place.left * 72.0 / g.xDpi,
                            place.top * 72.0 / g.yDpi,
                            place.scale,
                            static_cast<DWORD>(place.turn),
                            0};
  std::memcpy(record.data(), &head, sizeof head);
  std::memcpy(record.data() + sizeof head, path.data(), path.size());
  return ExtEscape(hdc, ctl::kPsDrawPdfPage, static_cast<int>(record.size()), record.data(), 0,
                   nullptr) > 0;
}

// Tells the core which pages of the PDF at `path` the job draws, so that
// it draws them in one go with each font once in the job.
bool PreparePdfPages(HDC hdc, const std::string& path, const std::vector<int>& pages) {
  std::vector<char> record(sizeof(ctl::PsPdfPages) + pages.size() * sizeof(DWORD) + path.size());
  const ctl::PsPdfPages head{static_cast<DWORD>(record.size()), static_cast<DWORD>(pages.size())};
  std::memcpy(record.data(), &head, sizeof head);
  char* at = record.data() + sizeof head;
  for (int page : pages) {
    const DWORD index = static_cast<DWORD>(page - 1);
    std::memcpy(at, &index, sizeof index);
    at += sizeof index;
  }
  std::memcpy(at, path.data(), path.size());
  return ExtEscape(hdc, ctl::kPsPreparePdfPages, static_cast<int>(record.size()), record.data(), 0,
                   nullptr) > 0;
}

// The PostScript printer's paper source for a tray the options name by
// its number (the first or second tray: DMBIN_UPPER, DMBIN_MIDDLE), found
// among the driver's sources by name ("Tray 1", "Tray 2"); the printer's
// own choice and the manual feed the driver takes as they are. Answers an
// error line, or empty.
std::string PsPaperSource(short tray, short& source) {
  source = tray;
  const ModelTray* named =
      tray == DMBIN_UPPER || tray == DMBIN_MIDDLE ? pp_ModelTray(tray) : nullptr;
  if (named == nullptr) return {};
  const std::string wanted = named->name;
  const int count = DeviceCapabilitiesW(kPsPrinterName, nullptr, DC_BINS, nullptr, nullptr);
  if (count <= 0 || count > 1000) return CoreFailure("the PostScript driver names no paper source");
  std::vector<WORD> codes(static_cast<size_t>(count));
  std::vector<char16_t> names(static_cast<size_t>(count) * 24);
  if (DeviceCapabilitiesW(kPsPrinterName, nullptr, DC_BINS, reinterpret_cast<LPWSTR>(codes.data()),
                          nullptr) != count ||
      DeviceCapabilitiesW(kPsPrinterName, nullptr, DC_BINNAMES, names.data(), nullptr) != count)
    return CoreFailure("the PostScript driver's paper sources cannot be read");
  for (size_t i = 0; i < codes.size(); ++i) {
    // The name in lower case without spaces, within its 24 characters.
    std::string name;
    for (size_t k = i * 24; k < (i + 1) * 24 && names[k] != 0; ++k)
      if (names[k] != u' ' && names[k] < 0x80)
        name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(names[k]))));
    if (name == wanted) {
      source = static_cast<short>(codes[i]);
      return {};
    }
  }
  return "--tray " + wanted + ": the PostScript printer has no such paper source";
}

// Selects `option` of one of the core's own features ("%PagePerSheet") in
// the core's part of `dm`, as the core's document sheet keeps it: the
// option's place in the feature's list. False when `dm` carries no core
// part or the core has no such option.
bool SetCoreFeature(DEVMODEW& dm, std::string_view feature, std::string_view option) {
  using pscore::CoreDevmode;
  if (dm.dmDriverExtra < sizeof(CoreDevmode)) return false;
  CoreDevmode core;
  BYTE* at = reinterpret_cast<BYTE*>(&dm) + dm.dmSize;
  std::memcpy(&core, at, sizeof core);
  if (core.signature != pscore::kCoreSignature || core.size != sizeof(CoreDevmode) ||
      core.version != pscore::kCoreVersion)
    return false;
  const auto& rows = pscore::CoreFeatures();
  for (size_t row = 0; row < rows.size() && row < pscore::kMaxCoreFeatures; ++row) {
    if (feature != rows[row].keyword) continue;
    for (size_t i = 0; i < rows[row].options.size(); ++i) {
      if (option != rows[row].options[i]) continue;
      core.core[row] = static_cast<BYTE>(i);
      std::memcpy(at, &core, sizeof core);
      return true;
    }
  }
  return false;
}

// What the UI plug-in writes at printer set-up from the printer-function
// module's answers: the JCL, Filestead and secure-print support types and
// the capability flags, which the rendering plug-in reads for each job.
std::string SetUpPrinterData() {
  const RootStep step;
  const std::u16string path = ctl::DriverDirectory() + u"\\psfuncs.fpl";
  HMODULE module = LoadLibraryW(path.c_str());
  using Oupm = void (*)(LONG, DWORD, LPVOID, LPVOID);
  auto oupm =
      module != nullptr
          ? reinterpret_cast<Oupm>(reinterpret_cast<void*>(GetProcAddress(module, "OupmFunction")))
          : nullptr;
  if (oupm == nullptr) {
    if (module != nullptr) FreeLibrary(module);
    return step.Line("the printer-function module cannot be loaded", GetLastError());
  }
  WORD type = 0;
  oupm(1, 0, const_cast<char*>(kM640xe.product), &type);
  auto ask = [&](LONG id, void* out) {
    DWORD supported = 0;
    oupm(0, type, reinterpret_cast<LPVOID>(static_cast<intptr_t>(id)), &supported);
    if (supported != 0) oupm(id, type, nullptr, out);
  };
  WORD jcl = 0, filestead = 0, secure = 0;
  DWORD capability[4] = {};
  ask(102, &jcl);
  ask(103, &filestead);
  ask(105, &secure);
  ask(1001, &capability[0]);
  FreeLibrary(module);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(kPsPrinterName, &printer, &access))
    return step.Line("the PostScript printer cannot be opened", GetLastError());
  DWORD status = ERROR_SUCCESS;
  for (const auto& [name, value] : {std::pair{u"OEMSupportJCL", DWORD{jcl}},
                                    std::pair{u"OEMSupportFilestead", DWORD{filestead}},
                                    std::pair{u"OEMSupportSecurePrint", DWORD{secure}}}) {
    DWORD stored = value;
    if (status == ERROR_SUCCESS)
      status = SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<BYTE*>(&stored),
                               sizeof stored);
  }
  if (status == ERROR_SUCCESS)
    status = SetPrinterDataW(printer, u"OEMSupportCapability", REG_BINARY,
                             reinterpret_cast<BYTE*>(capability), sizeof capability);
  ClosePrinter(printer);
  return status == ERROR_SUCCESS
             ? std::string()
             : pp_InstallError("the PostScript printer's data cannot be written", status, step);
}

// The first option the PPD's constraints forbid together with a feature
// the options set, in the settings of `devmode` and the printer's
// installed options, as the core's sheets name it ("Paper Source: Tray 2
// conflicts with Optional Paper Tray : Not Installed"); the features the
// options set are looked at first. Empty when nothing the options set
// conflicts: what the printer's default settings hold alone the driver
// settles, as for any document.
std::string PsConflict(HANDLE printer, const std::vector<BYTE>& devmode,
                       const PrintOptions& options) {
  pscore::DriverFiles files;
  std::string error;
  if (!pscore::ReadDriverFiles(printer, &files, &error)) return {};
  const std::shared_ptr<const pscore::Ppd> ppd =
      pscore::SharedPpd(ctl::HostPath(files.ppd).string(), &error);
  if (ppd == nullptr) return {};
  pscore::FeatureModel model(*ppd);
  model.FromPrinterData(printer);
  model.FromDevmode(reinterpret_cast<const DEVMODEW*>(devmode.data()));
  std::vector<std::string> asked;
  if (options.paper) asked.push_back("PageSize");
  // A booklet prints on both sides unless --duplex says otherwise.
  if (options.duplex || options.layout == kLayoutBooklet) asked.push_back("Duplex");
  if (options.tray) asked.push_back("InputSlot");
  std::vector<std::string> order = asked;
  for (const pscore::PpdFeature& f : ppd->features) order.push_back(f.keyword);
  auto text = [&](const std::string& feature, const std::string& option) {
    const pscore::PpdFeature* f = ppd->Find(feature);
    const pscore::PpdOption* o = f != nullptr ? f->Find(option) : nullptr;
    return std::pair<std::string, std::string>{f != nullptr ? f->text : feature,
                                               o != nullptr ? o->text : option};
  };
  auto isAsked = [&](const std::string& feature) {
    return std::find(asked.begin(), asked.end(), feature) != asked.end();
  };
  for (const std::string& feature : order) {
    const std::string option = model.Option(feature);
    for (const auto& [by, byOption] : model.WhyConstrained(feature, option)) {
      if (!isAsked(feature) && !isAsked(by)) continue;
      const auto [name, value] = text(feature, option);
      const auto [other, otherValue] = text(by, byOption);
      return name + ": " + value + " conflicts with " + other + " : " + otherValue;
    }
  }
  return {};
}

}  // namespace

std::string pp_CheckPsOptions(const PrintOptions& options) {
  // The PCL XL driver's own settings, which the PostScript driver has not.
  const char* pclxl = options.compression ? "--compression" : options.mode ? "--mode" : nullptr;
  if (pclxl != nullptr)
    return std::string(pclxl) +
           " is a setting of the PCL XL driver; the PostScript driver has none";
  // Pages per sheet: those the core lays out.
  if (options.nup && std::find(std::begin(kPsPagesPerSheet), std::end(kPsPagesPerSheet),
                               *options.nup) == std::end(kPsPagesPerSheet)) {
    std::string names;
    for (std::uint16_t n : kPsPagesPerSheet)
      names += (names.empty() ? "" : ", ") + std::to_string(n);
    return "unknown value '" + std::to_string(*options.nup) +
           "' for --nup with --driver ps (one of: " + names + ")";
  }
  // Booklets the core lays out itself, two pages a side in signature
  // order, bound on the left or the right; it makes no posters.
  const bool booklet = options.layout == kLayoutBooklet;
  if (options.layout && !booklet && *options.layout != kLayoutNormal)
    return "--layout poster is not offered on the PostScript road: the PostScript driver prints "
           "no posters";
  if (booklet && options.nup)
    return "--nup cannot go with --layout booklet: a booklet has two pages a side";
  if (booklet && options.duplex == DMDUP_SIMPLEX)
    return "--duplex off cannot go with --layout booklet: a booklet is printed on both sides";
  return {};
}

std::string pp_InstallPsPrinter(bool& installed, std::string* repaired) {
  installed = false;
  const InstallLock lock;
  if (!lock.Refused().empty()) return "the system root's install lock: " + lock.Refused();
  std::string missing;
  const std::string stamp = pp_BuildStamp(
      {std::string(kCoreModule) + ".so", std::string(kCoreUiModule) + ".so",
       std::string(kUiPlugin) + ".so", std::string(kRenderPlugin) + ".so",
       std::string(kFunctionModule) + ".fpl", std::string(kSocketModule) + ".so", kPpd},
      missing);
  if (!missing.empty()) return missing + ": the driver is not built (make print builds it)";
  std::string record, refused;
  const std::string damaged = pp_CheckInstallation(kPsPrinterName, PsStampFile(), record, &refused);
  // What the system will not let be read is left as it is: nothing is
  // installed over it.
  if (!refused.empty()) return refused;
  if (damaged.empty() && PsPrinter().handle != nullptr && pp_RecordedBuild(record) == stamp) return {};
  if (!damaged.empty()) {
    // Its printer data goes with it and is set up afresh below.
    ctl::RemovePrinter(kPsPrinterName);
    if (repaired != nullptr) *repaired = pp_ReinstalledLine(damaged);
  }

  ctl::PrinterSetup setup;
  setup.name = kPsPrinterName;
  setup.driver_name = kPsPrinterName;
  setup.driver.module = kCoreModule;
  setup.config.module = kCoreUiModule;
  setup.data.source = fs::path(ctl::ModuleSourceDir()) / kPpd;
  // The plug-ins name the model's features with the maker's prefix "QV",
  // as its PPD does, and take the printer's prefix from the PPD's file
  // name: installed under a name that begins with it, nothing is renamed.
  setup.data.name = kInstalledPpd;
  setup.comment = u"Installed by pdfprint";
  const fs::path list = fs::path(ctl::SystemRoot()) / "pdfprint-ps-plugins.ini";
  const RootStep listing;
  if (!pp_WriteWhole(list, kPluginList))
    return listing.Line("the PostScript driver's plug-in list", ERROR_CANTWRITE);
  setup.dependent.push_back({{}, list, u"PSEXT.INI"});
  for (const char* module : {kUiPlugin, kRenderPlugin, kFunctionModule}) {
    ctl::DriverFile file;
    file.module = module;
    setup.dependent.push_back(file);
  }
  const RootStep installing;
  if (const DWORD error = ctl::InstallPrinter(setup); error != ERROR_SUCCESS)
    return pp_InstallError("the PostScript printer cannot be installed", error, installing);
  // The system's socket library, as on the spooler's machine: the
  // rendering plug-in writes the host's address into the job with it.
  if (ctl::InstallModule(kSocketModule, u"C:\\Windows\\System32", u"Ws2_32.dll").empty())
    return pp_InstallError("the socket library cannot be installed", GetLastError(), installing);
  if (std::string problem = SetUpPrinterData(); !problem.empty()) return problem;
  // Without its record the next command installs again: harmless.
  pp_WriteRecord(PsStampFile(),
                 stamp + pp_InstalledFiles(kPsPrinterName,
                                           {ctl::HostPath(u"C:\\Windows\\System32\\Ws2_32.dll")}));
  installed = true;
  return {};
}

std::string pp_MakePsDevmode(const PrintOptions& options, std::vector<BYTE>& devmode,
                             bool* byRules) {
  if (byRules != nullptr) *byRules = false;
  const RootStep step;
  PsPrinter printer;
  if (printer.handle == nullptr)
    return step.Line("the PostScript printer cannot be opened", GetLastError());
  std::u16string name = kPsPrinterName;
  const LONG size = DocumentPropertiesW(nullptr, printer.handle, name.data(), nullptr, nullptr, 0);
  if (size < static_cast<LONG>(sizeof(DEVMODEW)))
    return CoreFailure("the PostScript driver gives no settings", step);
  std::vector<BYTE> given(static_cast<size_t>(size), 0);
  devmode.assign(static_cast<size_t>(size), 0);
  if (DocumentPropertiesW(nullptr, printer.handle, name.data(),
                          reinterpret_cast<DEVMODEW*>(given.data()), nullptr,
                          DM_OUT_BUFFER) != IDOK)
    return CoreFailure("the PostScript driver gave no default settings", step);
  pp_SetPublicFields(options, *reinterpret_cast<DEVMODEW*>(given.data()));
  if (options.tray) {
    auto* dm = reinterpret_cast<DEVMODEW*>(given.data());
    if (std::string error = PsPaperSource(*options.tray, dm->dmDefaultSource); !error.empty())
      return error;
  }
  // Pages per sheet are the core's own setting, in its part of the DEVMODE.
  if (options.nup && !SetCoreFeature(*reinterpret_cast<DEVMODEW*>(given.data()), "%PagePerSheet",
                                     std::to_string(*options.nup)))
    return "--nup " + std::to_string(*options.nup) +
           ": the PostScript driver's settings have no such pages per sheet";
  // --binding: the side a booklet is bound on, else the edge a 2-sided
  // job's sheets flip on. The driver has no binding margin: on a 1-sided
  // job it would bind nothing.
  if (options.binding) {
    auto* dm = reinterpret_cast<DEVMODEW*>(given.data());
    const bool booklet = options.layout == kLayoutBooklet;
    const bool twoSided = !booklet && dm->dmDuplex != DMDUP_SIMPLEX && dm->dmDuplex != 0;
    const short flip =
        twoSided ? pp_FlipEdge(*options.binding, dm->dmOrientation, options.nup.value_or(1)) : 0;
    std::string refused = pp_BindingRefusal(options, booklet, flip);
    if (refused.empty() && !booklet && !twoSided)
      refused = "--binding binds nothing on a 1-sided job of the PostScript driver, which has no "
                "binding margin: it goes with --duplex or --layout booklet";
    if (!refused.empty()) {
      if (byRules != nullptr) *byRules = true;
      return refused;
    }
    if (twoSided) {
      dm->dmDuplex = flip;
      dm->dmFields |= DM_DUPLEX;
    }
  }
  // A booklet is the core's own layout, with its binding side; printed on
  // both sides, flipped on the long edge unless --duplex says otherwise,
  // as the driver's own document settings choose for a booklet.
  if (options.layout == kLayoutBooklet) {
    auto* dm = reinterpret_cast<DEVMODEW*>(given.data());
    if (!SetCoreFeature(*dm, "%PagePerSheet", "Booklet") ||
        !SetCoreFeature(*dm, "%BookletBinding",
                        options.binding == kBindingRight ? "Right" : "Left"))
      return "--layout booklet: the PostScript driver's settings have no booklets";
    if (!options.duplex) {
      dm->dmDuplex = DMDUP_VERTICAL;
      dm->dmFields |= DM_DUPLEX;
    }
  }
  if (options.scale) {
    auto* dm = reinterpret_cast<DEVMODEW*>(given.data());
    dm->dmScale = *options.scale;
    dm->dmFields |= DM_SCALE;
  }
  // Options the PPD's constraints do not allow together (a tray the
  // printer has not installed) are a bad command line, as on the PCL XL
  // road: asked before the core settles them.
  if (std::string conflict = PsConflict(printer.handle, given, options); !conflict.empty()) {
    if (byRules != nullptr) *byRules = true;
    return conflict;
  }
  // The core turns the public fields into its options (paper, duplex,
  // colour, ...) and settles what it does not offer or allow together.
  if (DocumentPropertiesW(
          nullptr, printer.handle, name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()),
          reinterpret_cast<DEVMODEW*>(given.data()), DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
    return CoreFailure("the PostScript driver refused the settings", step);
  return {};
}

JobResult pp_PrintPsJob(PdfDocument& pdf, const PrintOptions& options,
                        const std::vector<BYTE>& devmode, const std::u16string& documentName,
                        const PageProgress& progress, const JobSink& sink) {
  JobResult result;
  const std::vector<int> pages = pp_SelectedPages(pdf, options, &result.error);
  if (pages.empty()) return result;
  // The core opens the PDF by its full host path.
  std::error_code ec;
  const std::string path = fs::absolute(options.input, ec).string();

  const RootStep opening;
  PsDocument doc(devmode);
  if (doc.Dc() == nullptr) {
    result.error = CoreFailure("the PostScript driver cannot open a device context", opening);
    return result;
  }
  const RootStep starting;
  if (!doc.Start(documentName)) {
    result.error = CoreFailure("the PostScript driver refused to start the document", starting);
    return result;
  }
  // Each page placed on the paper as the PCL XL road places it. A scale
  // asked for is the one printed: the core draws each page that much larger
  // or smaller, and a page the scale made larger than the paper is not
  // fitted back onto it.
  const PageScaling scaling = options.scale ? PageScaling::kNone : options.scaling;
  PageGeometry g;
  g.xDpi = GetDeviceCaps(doc.Dc(), LOGPIXELSX);
  g.yDpi = GetDeviceCaps(doc.Dc(), LOGPIXELSY);
  g.width = GetDeviceCaps(doc.Dc(), HORZRES);
  g.height = GetDeviceCaps(doc.Dc(), VERTRES);
  g.offsetX = GetDeviceCaps(doc.Dc(), PHYSICALOFFSETX);
  g.offsetY = GetDeviceCaps(doc.Dc(), PHYSICALOFFSETY);
  g.paperWidth = GetDeviceCaps(doc.Dc(), PHYSICALWIDTH);
  g.paperHeight = GetDeviceCaps(doc.Dc(), PHYSICALHEIGHT);
  if (g.xDpi <= 0 || g.yDpi <= 0 || g.width <= 0 || g.height <= 0) {
    result.error = "the PostScript driver gives no page size";
    return result;
  }
  result.geometry = g;
  // The core draws every page now: each is part of that page's budget.
  // The pages it keeps in its working file: a write refused there (no room)
  // fails the print once it has drawn them.
  pp_TakeWorkFileError();
  const auto noRoom = [&result] {
    const int refused = pp_TakeWorkFileError();
    if (refused != 0)
      result.error =
          "the PostScript driver cannot draw the pages: " + pp_WorkFileErrorLine(refused);
    return refused != 0;
  };
  ctl::SetPsPageHook([](DWORD index) { pp_BudgetPart(static_cast<int>(index) + 1); });
  const RootStep preparing;
  const bool prepared = PreparePdfPages(doc.Dc(), path, pages);
  ctl::SetPsPageHook(nullptr);
  if (noRoom()) return result;
  if (!prepared) {
    result.error = CoreFailure("the PostScript driver cannot draw the pages", preparing, doc.Job());
    return result;
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    if (progress) progress(pages[i], static_cast<int>(i), static_cast<int>(pages.size()));
    pp_BudgetPart(pages[i]);
    const std::string page = std::to_string(pages[i]);
    const RootStep step;
    if (StartPage(doc.Dc()) <= 0) {
      result.error =
          CoreFailure("the PostScript driver refused to start page " + page, step, doc.Job());
    } else if (double width = 0, height = 0; !pdf.PageSize(pages[i] - 1, width, height)) {
      result.error = "page " + page + " cannot be read";
    } else if (!DrawPdfPage(doc.Dc(), path, pages[i] - 1,
                            pp_PlacePage(width, height, g, scaling, !options.orientation), g)) {
      result.error = CoreFailure("the PostScript driver cannot draw page " + page, step, doc.Job());
    } else if (EndPage(doc.Dc()) <= 0) {
      result.error =
          CoreFailure("the PostScript driver failed at the end of page " + page, step, doc.Job());
    }
    if (noRoom() || !result.error.empty()) return result;
    ++result.pages;
  }
  pp_BudgetPart(kPartFinishing);
  const RootStep ending;
  const bool ended = doc.End();
  if (noRoom()) {
    if (ended) pp_DropJob(kPsPrinterName, doc.Finished());
    return result;
  }
  if (!ended) {
    result.error = CoreFailure("the PostScript driver failed to end the document", ending, doc.Job());
    return result;
  }
  result.error = pp_TakeJob(kPsPrinterName, doc.Finished(), "the PostScript driver aborted the job",
                            sink, result);
  if (!result.error.empty()) result.pages = 0;
  return result;
}
