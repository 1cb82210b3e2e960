#include "stores/blob.h"
#include "ddmid.h"
#include "pp_printer.h"
#include "pp_causes.h"
#include "pp_install_lock.h"

#include <setstore.h>

#include <platform/control.h>
#include <platform/control/files.h>
#include <platform/control/spool_check.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;


// Settings of the driver's own that the options set (the description
// names their values).

// The driver's files: built modules installed under their Windows names,
// and the description files copied as they are.
struct DriverModule {
  const char* module;
  const char16_t* file;
};
constexpr DriverModule kGraphics = {"pxlgfx", u"pxlgfx.dll"};
constexpr DriverModule kInterface = {"pxlui", u"pxlui.dll"};
constexpr DriverModule kDependentModules[] = {
    {"setstore", u"setstore.dll"},  // the settings manager
    {"pxlres", u"pxlres.dll"},      // the resource container
    {kM640xe.stringsModule, kM640xe.stringsFile},  // the description's strings
    {"jobstr", u"vnjobstr.dll"},    // the job-string library the description names
};
constexpr const char* kDescription = kM640xe.description;
constexpr const char* kCompanion = kM640xe.companion;

// What the installed PCL XL driver was made from.
std::string BuildStamp(std::string& missing) {
  std::vector<std::string> names = {kDescription, kCompanion};
  for (const DriverModule& m : {kGraphics, kInterface})
    names.push_back(std::string(m.module) + ".so");
  for (const DriverModule& m : kDependentModules) names.push_back(std::string(m.module) + ".so");
  return pp_BuildStamp(names, missing);
}

fs::path StampFile() { return pp_RecordFile(PrintDriver::kPclXl); }

bool PrinterExists() {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(kPrinterName, &printer, nullptr)) return false;
  ClosePrinter(printer);
  return true;
}

std::string WindowsError(const std::string& what, DWORD error, const RootStep& step) {
  return pp_InstallError(what, error, step);
}

// An open printer handle, closed when it goes.
struct OpenPrinter {
  HANDLE handle = nullptr;
  OpenPrinter() { OpenPrinterW(kPrinterName, &handle, nullptr); }
  ~OpenPrinter() {
    if (handle != nullptr) ClosePrinter(handle);
  }
};

// The printer's own DEVMODE as the spooler keeps it (public fields only
// when the driver gave none); empty when the printer has none.
std::vector<BYTE> SpoolerDevmode(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  if (info->pDevMode == nullptr) return {};
  const BYTE* start = reinterpret_cast<const BYTE*>(info->pDevMode);
  const size_t size = static_cast<size_t>(info->pDevMode->dmSize) + info->pDevMode->dmDriverExtra;
  if (size < sizeof(DEVMODEW)) return {};
  return std::vector<BYTE>(start, start + size);
}

// The form name of a paper code the options offer, or null.
const char16_t* FormName(short paper) {
  const ModelPaper* model = pp_ModelPaper(paper);
  return model != nullptr ? model->form : nullptr;
}

bool NeedsPrivateSettings(const PrintOptions& options) {
  return options.nup || options.colorMode || options.compression || options.tray || options.layout;
}

// Whether the driver's rules speak of an option given: those are settled
// with the printer's settings (pp_SettleOptions).
bool NeedsSettling(const PrintOptions& options) {
  return options.paper || options.duplex || options.tray || options.nup || options.layout ||
         options.binding || options.colorMode;
}

// The settings manager as the driver loads it, from the driver directory.
class SettingsManager {
 public:
  SettingsManager() {
    const std::u16string path = ctl::DriverDirectory() + u"\\setstore.dll";
    module_ = LoadLibraryW(path.c_str());
    if (module_ != nullptr) {
      set_ = reinterpret_cast<PFN_dma_SetValue>(
          reinterpret_cast<void*>(GetProcAddress(module_, "dma_SetValue")));
      get_ = reinterpret_cast<PFN_dma_GetValue>(
          reinterpret_cast<void*>(GetProcAddress(module_, "dma_GetValue")));
    }
  }
  ~SettingsManager() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  bool Ready() const { return set_ != nullptr && get_ != nullptr; }
  // A number setting; 0 when it cannot be read.
  ULONGLONG Number(SettingsBuffer& settings, WORD id) const {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG value = 0;
    return get_(id, &settings, nullptr, &type, &size, &value, nullptr) == DMA_STATUS_OK ? value : 0;
  }
  WORD SetWord(SettingsBuffer& settings, WORD id, WORD value) const {
    return set_(id, &settings, nullptr, VALTYPE_WORD, sizeof(value), &value);
  }
  WORD SetBool(SettingsBuffer& settings, WORD id, bool on) const {
    BOOL value = on ? TRUE : FALSE;
    return set_(id, &settings, nullptr, VALTYPE_BOOL, sizeof(value), &value);
  }
  WORD SetText(SettingsBuffer& settings, WORD id, const std::u16string& text) const {
    const WCHAR* p = text.c_str();
    return set_(id, &settings, nullptr, VALTYPE_STRING,
                static_cast<LONG>((text.size() + 1) * sizeof(WCHAR)), &p);
  }

 private:
  HMODULE module_ = nullptr;
  PFN_dma_SetValue set_ = nullptr;
  PFN_dma_GetValue get_ = nullptr;
};

}  // namespace

std::string pp_SetDriverSettings(const PrintOptions& options, std::vector<BYTE>& devmode) {
  if (!NeedsPrivateSettings(options)) return {};
  if (devmode.size() < SETTINGS_DEVMODE_SIZE)
    return "the printer driver gave no settings of its own, so --binding, --nup, --color, "
           "--compression, --tray and --layout cannot be applied";
  SettingsManager manager;
  if (!manager.Ready()) return "the printer's settings manager cannot be loaded";
  // The DEVMODE settings sit at the start of a whole settings buffer.
  auto settings = std::make_unique<SettingsBuffer>();
  std::memset(settings.get(), 0, sizeof(SettingsBuffer));
  std::memcpy(settings.get(), devmode.data(), SETTINGS_DEVMODE_SIZE);
  struct Write {
    bool wanted;
    WORD id;
    WORD value;
    const char* option;
  };
  const Write writes[] = {
      {options.nup.has_value(), DDMID_PAGES_PER_SHEET, options.nup.value_or(1), "--nup"},
      {options.colorMode.has_value(), DDMID_COLOR_MODE, options.colorMode.value_or(0), "--color"},
      {options.compression.has_value(), DDMID_IMAGE_COMPRESSION, options.compression.value_or(0),
       "--compression"},
      {options.layout.has_value(), DDMID_LAYOUT, options.layout.value_or(0), "--layout"},
      {options.tray.has_value(), DDMID_PAPER_SOURCE, static_cast<WORD>(options.tray.value_or(0)),
       "--tray"},
  };
  for (const Write& w : writes) {
    if (!w.wanted) continue;
    if (const WORD status = manager.SetWord(*settings, w.id, w.value); status != DMA_STATUS_OK)
      return std::string("the printer's settings manager refused ") + w.option + " (status " +
             std::to_string(status) + ")";
  }
  std::memcpy(devmode.data(), settings.get(), SETTINGS_DEVMODE_SIZE);
  return {};
}

namespace {

}  // namespace

DriverUiHold::DriverUiHold(const char16_t* name) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr)) return;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed >= sizeof(DRIVER_INFO_2W) &&
      GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) {
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    if (driver->pConfigFile != nullptr && *driver->pConfigFile != 0)
      module_ = LoadLibraryW(driver->pConfigFile);
  }
  ClosePrinter(printer);
}

DriverUiHold::~DriverUiHold() {
  if (module_ != nullptr) FreeLibrary(module_);
}

std::string pp_BuildStamp(const std::vector<std::string>& names, std::string& missing) {
  const fs::path folder = ctl::ModuleSourceDir();
  std::ostringstream stamp;
  for (const std::string& name : names) {
    for (const fs::path& file : {folder / name, (folder / name).replace_extension(".rsrc")}) {
      std::error_code ec;
      const auto size = fs::file_size(file, ec);
      if (ec) continue;
      const auto time = fs::last_write_time(file, ec).time_since_epoch().count();
      stamp << file.filename().string() << ' ' << size << ' ' << time << '\n';
    }
  }
  // A module is either code or resources only; each must be there in one form.
  for (const std::string& name : names) {
    const fs::path file = folder / name;
    std::error_code ec;
    if (!fs::exists(file, ec) && !fs::exists(fs::path(file).replace_extension(".rsrc"), ec)) {
      missing = (folder / name).string();
      break;
    }
  }
  return stamp.str();
}

namespace {

// The heading of the installed files' lines in an install record, each
// "size digest mtime ctime path" (the times in nanoseconds). Records of
// earlier commands have the heading "installed:" and lines "size digest
// path"; they are checked by their digests and written anew.
constexpr std::string_view kInstalledHeading = "installed files:\n";
constexpr std::string_view kEarlierHeading = "installed:\n";
// A store of the printer's that was there when it was installed:
// "store path". The spooler reads a store taken away as one never
// written (a printer without data), so it is checked for itself.
constexpr std::string_view kStoreTag = "store ";

// A file's size and times as the system keeps them: a file written, cut or
// replaced has another size or other times (the time of the last change to
// its entry cannot be set back by anyone but the system).
struct FileStamp {
  std::uint64_t size = 0;
  long long mtime = 0, ctime = 0;  // nanoseconds
};
std::optional<FileStamp> StampOf(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FileStamp stamp;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.mtime = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  stamp.ctime = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
  return stamp;
}

// The digest of installed files and records: eight bytes a step (FNV-1a's
// prime on words, each step's high bits folded down), the rest a byte at a
// time.
std::uint64_t Digest(std::uint64_t hash, const unsigned char* bytes, std::size_t length) {
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, 8);
    hash = (hash ^ word) * 1099511628211ull;
    hash ^= hash >> 32;
  }
  for (; i < length; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}
constexpr std::uint64_t kDigestStart = 14695981039346656037ull;

// "size digest" of `size` bytes whose digest is `hash`.
std::string SizeAndDigest(std::uint64_t size, std::uint64_t hash) {
  char text[48];
  std::snprintf(text, sizeof text, "%llu %016llx", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(hash));
  return text;
}

// A file's size and a digest of its bytes: "size digest", or empty when it
// cannot be read. The file is read through a buffer on the stack: checking
// an installation asks nothing of the heap. With `durable` the file is
// also forced onto the disk, before a record vouches for it.
std::string FileDigest(const fs::path& path, bool durable = false) {
  const int fd = ctl::OpenHostFile(path, O_RDONLY, 0, ctl::HostOperation::kRead);
  if (fd < 0) return {};
  std::uint64_t hash = kDigestStart;
  std::uint64_t size = 0;
  alignas(8) unsigned char block[1 << 16];
  bool whole = false;
  while (true) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    const auto length = static_cast<std::size_t>(got);
    hash = Digest(hash, block, length);
    size += length;
  }
  if (whole && durable && ::fsync(fd) != 0) whole = false;
  ::close(fd);
  if (!whole) return {};
  return SizeAndDigest(size, hash);
}

// The record line of an installed file: empty when it cannot be read. The
// file is on the disk when its line is made.
std::string InstalledLine(const fs::path& file, const std::string& named) {
  const std::optional<FileStamp> before = StampOf(file);
  if (!before) return {};
  const std::string digest = FileDigest(file, true);
  // Times taken before the bytes were read: a file changed meanwhile is
  // digested again at the next check.
  if (digest.empty()) return {};
  return digest + ' ' + std::to_string(before->mtime) + ' ' + std::to_string(before->ctime) + ' ' +
         named + '\n';
}

// A path as the record names it: within the root when it lies there, so
// that a copy of the root checks its own files and a root moved elsewhere
// finds them where they now are.
std::string NamedInRoot(const fs::path& file) {
  const fs::path root = fs::path(ctl::SystemRoot()).lexically_normal();
  const fs::path inRoot = file.lexically_normal().lexically_relative(root);
  const bool within = !inRoot.empty() && *inRoot.begin() != "..";
  return (within ? inRoot : file).string();
}

fs::path FromRecord(const std::string& named) {
  const fs::path path(named);
  return path.is_relative() ? fs::path(ctl::SystemRoot()) / path : path;
}

// The host files of the printer's driver: the files its driver names and
// the resources beside each.
std::vector<fs::path> DriverFiles(const char16_t* name) {
  std::vector<fs::path> files;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name, &printer, nullptr)) return files;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed >= sizeof(DRIVER_INFO_3W) &&
      GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed)) {
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(info.data());
    std::vector<std::u16string> names;
    for (LPCWSTR file : {driver->pDriverPath, driver->pConfigFile, driver->pDataFile, driver->pHelpFile})
      if (file != nullptr && *file != 0) names.emplace_back(file);
    for (LPCWSTR file = driver->pDependentFiles; file != nullptr && *file != 0;
         file += std::char_traits<char16_t>::length(file) + 1) {
      // Dependent files are named by file name in the driver directory.
      std::u16string named = file;
      if (named.find(u'\\') == std::u16string::npos) named = ctl::DriverDirectory() + u"\\" + named;
      names.push_back(named);
    }
    for (const std::u16string& windows : names) {
      const fs::path host = ctl::HostPath(windows);
      if (host.empty()) continue;
      files.push_back(host);
      std::error_code ec;
      if (fs::path rsrc = fs::path(host).replace_extension(".rsrc"); rsrc != host && fs::exists(rsrc, ec))
        files.push_back(rsrc);
    }
  }
  ClosePrinter(printer);
  return files;
}

}  // namespace

std::string pp_InstalledFiles(const char16_t* printer, const std::vector<fs::path>& more) {
  std::string lines(kInstalledHeading);
  std::vector<fs::path> files = DriverFiles(printer);
  files.insert(files.end(), more.begin(), more.end());
  for (const fs::path& file : files) lines += InstalledLine(file, NamedInRoot(file));
  for (const fs::path& store : ctl::PrinterStoreFiles(printer))
    lines += std::string(kStoreTag) + NamedInRoot(store) + '\n';
  return lines;
}

std::string pp_RecordedBuild(const std::string& record) {
  for (const std::string_view heading : {kInstalledHeading, kEarlierHeading})
    if (const std::size_t at = record.find(heading); at != std::string::npos)
      return record.substr(0, at);
  return record;
}

namespace {

// What the system refuses of a file of an installation that is there:
// a folder or a special file where the file is kept, or its bytes it will
// not let be read. Empty for a plain file, and for one that is not there
// (that one is damage: the installation put it there).
std::string Refused(const fs::path& file) {
  const RootStep step;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    return errno == ENOENT ? std::string() : pp_RefusalText({errno, ctl::HostOperation::kRead, file});
  }
  if (!S_ISREG(st.st_mode))
    return pp_RefusalText({S_ISDIR(st.st_mode) ? EISDIR : ENXIO, ctl::HostOperation::kRead, file});
  const int fd = ctl::OpenHostFile(file, O_RDONLY, 0, ctl::HostOperation::kRead);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  const std::optional<ctl::HostRefusal> refusal = step.Refusal();
  return refusal ? pp_RefusalText(*refusal) : std::string();
}

}  // namespace

std::string pp_DamagedInstallation(const char16_t* printer, const std::string& record,
                                   const fs::path& recordFile, std::string* refused) {
  // A store of the printer's the system will not let be read says nothing
  // of its bytes: it is named as refused, never taken for damage.
  for (const fs::path& store : ctl::PrinterStoreFiles(printer)) {
    const RootStep step;
    if (const DWORD state = ctl::CheckStore(store); state != ERROR_SUCCESS && state != ERROR_BADDB) {
      if (refused != nullptr) *refused = step.Line("the printer's store", state);
      return {};
    }
  }
  if (const fs::path store = ctl::DamagedPrinterStore(printer); !store.empty()) return store.string();
  std::size_t at = record.find(kInstalledHeading);
  const bool earlier = at == std::string::npos;
  if (earlier) at = record.find(kEarlierHeading);
  if (at == std::string::npos) return {};
  const std::size_t body = at + (earlier ? kEarlierHeading : kInstalledHeading).size();
  // A file whose size and times are those recorded holds the bytes it was
  // installed with; only one whose stamp changed is read. Found sound, it
  // is recorded with its new stamp, so that it is read once.
  std::string lines(kInstalledHeading);
  bool restamped = earlier;
  std::istringstream in(record.substr(body));
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(kStoreTag)) {
      const std::string named = line.substr(kStoreTag.size());
      const fs::path store = FromRecord(named);
      const RootStep step;
      if (const DWORD state = ctl::CheckStore(store);
          state != ERROR_SUCCESS && state != ERROR_BADDB) {
        if (refused != nullptr) *refused = step.Line("the printer's store", state);
        return {};
      }
      std::error_code ec;
      if (!fs::is_regular_file(store, ec)) return store.string();
      lines += line + '\n';
      continue;
    }
    std::istringstream fields(line);
    std::string size, digest, named;
    long long mtime = 0, ctime = 0;
    // A line that does not read is a record damaged: the file it named
    // would go unchecked from then on.
    if (!(fields >> size >> digest) || (!earlier && !(fields >> mtime >> ctime)) ||
        !std::getline(fields >> std::ws, named) || named.empty())
      return recordFile.empty() ? std::string("the install record") : recordFile.string();
    const fs::path file = FromRecord(named);
    if (std::string why = Refused(file); !why.empty()) {
      if (refused != nullptr) *refused = "the printer's installed file: " + why;
      return {};
    }
    const std::optional<FileStamp> now = StampOf(file);
    if (!now) return file.string();
    if (!earlier && std::to_string(now->size) == size && now->mtime == mtime && now->ctime == ctime) {
      lines += line + '\n';
      continue;
    }
    const std::string fresh = InstalledLine(file, named);
    if (fresh.empty() || !fresh.starts_with(size + ' ' + digest + ' ')) return file.string();
    lines += fresh;
    restamped = true;
  }
  if (restamped && !recordFile.empty())
    pp_WriteRecord(recordFile, pp_RecordedBuild(record) + lines);
  return {};
}

namespace {

// An install record's first line, and the line that ends it: "end SIZE
// DIGEST" of everything before it.
constexpr std::string_view kRecordHead = "pdfprint install record\n";

// The line that ends a record whose text before it is `sealed`.
std::string EndMark(std::string_view sealed) {
  return "end " +
         SizeAndDigest(sealed.size(),
                       Digest(kDigestStart, reinterpret_cast<const unsigned char*>(sealed.data()),
                              sealed.size())) +
         '\n';
}

}  // namespace

fs::path pp_RecordFile(PrintDriver driver) {
  return fs::path(ctl::SystemRoot()) / (driver == PrintDriver::kPostScript
                                            ? "pdfprint-ps-driver.stamp"
                                            : "pdfprint-driver.stamp");
}

std::string pp_ReadRecord(const fs::path& file, bool* damaged, std::string* refused) {
  *damaged = false;
  std::string text;
  const RootStep step;
  if (const DWORD error = ctl::ReadHostFile(file, &text); error != ERROR_SUCCESS) {
    // None: installed afresh. One the system will not let be read (a
    // folder in its place, no permission) is neither damaged nor absent:
    // nothing may be written over it.
    if (error != ERROR_FILE_NOT_FOUND && refused != nullptr)
      *refused = step.Line("the install record", error);
    return {};
  }
  // Cut within its first line, or emptied.
  if (text.size() < kRecordHead.size()) {
    *damaged = kRecordHead.starts_with(text);
    return *damaged ? std::string() : text;
  }
  // An earlier command's record.
  if (!text.starts_with(kRecordHead)) return text;
  const std::size_t last = text.size() >= 2 ? text.rfind('\n', text.size() - 2) : std::string::npos;
  const std::size_t endAt = last == std::string::npos ? 0 : last + 1;
  const std::string_view sealed = std::string_view(text).substr(0, endAt);
  if (endAt < kRecordHead.size() || text.compare(endAt, std::string::npos, EndMark(sealed)) != 0) {
    *damaged = true;
    return {};
  }
  return std::string(sealed.substr(kRecordHead.size()));
}

bool pp_WriteRecord(const fs::path& file, const std::string& text) {
  std::string sealed = std::string(kRecordHead) + text;
  if (!sealed.empty() && sealed.back() != '\n') sealed += '\n';
  sealed += EndMark(sealed);
  return pp_WriteWhole(file, sealed);
}

std::string pp_CheckInstallation(const char16_t* printer, const fs::path& recordFile,
                                 std::string& record, std::string* refused) {
  bool damaged = false;
  record = pp_ReadRecord(recordFile, &damaged, refused);
  if (damaged) return recordFile.string();
  if (refused != nullptr && !refused->empty()) return {};
  return pp_DamagedInstallation(printer, record, recordFile, refused);
}

std::string pp_ReinstalledLine(const std::string& damaged) {
  return damaged + ": damaged; the printer was installed again from the driver's files";
}

std::string pp_ReadText(const fs::path& path) {
  std::string text;
  ctl::ReadHostFile(path, &text);
  return text;
}

bool pp_WriteWhole(const fs::path& path, const std::string& text) {
  return ctl::WriteHostFileWhole(path, text) == ERROR_SUCCESS;
}

void pp_SetPublicFields(const PrintOptions& options, DEVMODEW& dm) {
  if (options.paper) {
    dm.dmPaperSize = *options.paper;
    dm.dmFields |= DM_PAPERSIZE;
    if (const char16_t* form = FormName(*options.paper)) {
      std::memset(dm.dmFormName, 0, sizeof(dm.dmFormName));
      std::char_traits<char16_t>::copy(dm.dmFormName, form,
                                       std::char_traits<char16_t>::length(form));
      dm.dmFields |= DM_FORMNAME;
    }
  }
  if (options.orientation) {
    dm.dmOrientation = *options.orientation;
    dm.dmFields |= DM_ORIENTATION;
  }
  if (options.copies) {
    dm.dmCopies = *options.copies;
    dm.dmFields |= DM_COPIES;
  }
  if (options.collate) {
    dm.dmCollate = *options.collate;
    dm.dmFields |= DM_COLLATE;
  }
  if (options.duplex) {
    dm.dmDuplex = *options.duplex;
    dm.dmFields |= DM_DUPLEX;
  }
  if (options.tray) {
    dm.dmDefaultSource = *options.tray;
    dm.dmFields |= DM_DEFAULTSOURCE;
  }
  if (options.resolution) {
    dm.dmPrintQuality = *options.resolution;
    dm.dmYResolution = *options.resolution;
    dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
  }
  // Colour and black-and-white are public; automatic is the driver's own.
  if (options.colorMode && *options.colorMode != 0) {
    dm.dmColor = *options.colorMode == 2 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    dm.dmFields |= DM_COLOR;
  }
}

std::string pp_UseSystemRoot(const std::string& folder) {
  std::string root = folder;
  if (!root.empty()) {
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) return root + ": the system root cannot be made: " + ec.message();
    root = fs::absolute(root, ec).string();
  }
  // The platform starts on its default root; it is moved only when another
  // one is named (a move brings the whole platform state back to its start).
  if (!root.empty() && root != ctl::SystemRoot()) ctl::Reset(root);
  std::error_code ec;
  fs::create_directories(ctl::SystemRoot(), ec);
  if (!fs::is_directory(ctl::SystemRoot(), ec))
    return ctl::SystemRoot() + ": the system root cannot be made";
  // Every print writes in its root (its spooled job, its locks): a root it
  // cannot write in is said as such before anything else meets it.
  if (::access(ctl::SystemRoot().c_str(), W_OK) != 0) {
    const int error = errno;
    if (error == EROFS)
      return ctl::SystemRoot() +
             ": the system root is read-only (a print writes in it; --sysroot names another)";
    if (error == EACCES || error == EPERM)
      return ctl::SystemRoot() +
             ": the system root cannot be written in (permission denied; --sysroot names another)";
  }
  return {};
}

namespace {

// Whether `name` begins with `prefix` and ends with `suffix`, letters of
// either case.
bool NamedLike(const std::string& name, std::string_view prefix, std::string_view suffix) {
  if (name.size() < prefix.size() + suffix.size()) return false;
  const auto same = [](std::string_view a, std::string_view b) {
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  };
  return same(prefix, std::string_view(name).substr(0, prefix.size())) &&
         same(suffix, std::string_view(name).substr(name.size() - suffix.size()));
}

// The driver's work files (and the names it reserved for them) in the
// root's temporary folder that nobody holds. A print killed between
// reserving a name and listing it for the driver's own purge leaves its
// empty file there, which nothing else would ever remove; a running job
// holds its file open without letting others read it, so the probe that
// opens it for reading is refused.
void RemoveUnheldWorkFiles() {
  WCHAR folder[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return;
  const fs::path host = ctl::HostPath(folder);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(host, ec)) {
    const std::string name = entry.path().filename().string();
    if (!NamedLike(name, "QVP", ".tmp") || !entry.is_regular_file(ec)) continue;
    const std::u16string path = std::u16string(folder) + std::u16string(name.begin(), name.end());
    HANDLE probe = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) continue;
    CloseHandle(probe);
    DeleteFileW(path.c_str());
  }
}

// The copies of documents' colour profiles that prints put in the
// Windows temporary folder for the driver (pp_job.cpp), each named after
// its process: those of processes that are gone.
void RemoveOrphanProfiles() {
  const fs::path host = ctl::HostPath(u"C:\\Windows\\Temp");
  constexpr std::string_view kPrefix = "pdfprint-colour-", kSuffix = ".icc";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(host, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix))
      continue;
    const std::string digits =
        name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    pid_t pid = 0;
    const auto [end, parsed] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (parsed != std::errc() || end != digits.data() + digits.size() || pid <= 0) continue;
    if (::kill(pid, 0) != 0 && errno == ESRCH) fs::remove(entry.path(), ec);
  }
}

// The settings transfer files (QVS*.tmp) in the root's temporary folder
// that no print holds: those of prints killed before they removed them.
// Made and held by a print under the same lock, so none is taken between.
void RemoveUnheldTransferFiles() {
  WCHAR folder[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  if (length == 0 || length >= MAX_PATH) return;
  const InstallLock lock(kLeftoversLock);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(ctl::HostPath(folder), ec)) {
    if (!NamedLike(entry.path().filename().string(), "QVS", ".tmp")) continue;
    // Only a plain file (a FIFO of that name is not waited on).
    const int fd =
        ctl::OpenHostFile(entry.path(), O_RDONLY | O_NOFOLLOW, 0, ctl::HostOperation::kLock);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(entry.path().c_str());
    ::close(fd);
  }
}

}  // namespace

bool TransferFile::Make() {
  const InstallLock lock(kLeftoversLock);
  WCHAR path[MAX_PATH] = {};
  if (!blob_CreateTransferFile(path)) return false;
  path_ = path;
  hold_ = ::open(ctl::HostPath(path_).c_str(), O_RDONLY | O_CLOEXEC);
  if (hold_ >= 0 && ::flock(hold_, LOCK_SH) == 0) return true;
  const int error = errno;
  SetLastError(error == EMFILE || error == ENFILE ? ERROR_TOO_MANY_OPEN_FILES
               : error == ENOMEM                  ? ERROR_NOT_ENOUGH_MEMORY
                                                  : ERROR_ACCESS_DENIED);
  return false;
}

TransferFile::~TransferFile() {
  if (!path_.empty()) DeleteFileW(path_.c_str());
  if (hold_ >= 0) ::close(hold_);
}

void pp_RemoveLeftovers() {
  ctl::RemoveDeadJobs();
  RemoveUnheldWorkFiles();
  RemoveOrphanProfiles();
  RemoveUnheldTransferFiles();
  ctl::RemoveUnheldShareEntries();
}

std::string pp_InstallPrinter(bool& installed, std::string* repaired) {
  installed = false;
  const InstallLock lock;
  if (!lock.Refused().empty()) return "the system root's install lock: " + lock.Refused();
  std::string missing;
  const std::string stamp = BuildStamp(missing);
  if (!missing.empty()) return missing + ": the driver is not built (make print builds it)";
  std::string record, refused;
  const std::string damaged = pp_CheckInstallation(kPrinterName, StampFile(), record, &refused);
  // What the system will not let be read is left as it is: nothing is
  // installed over it.
  if (!refused.empty()) return refused;
  if (damaged.empty() && PrinterExists() && pp_RecordedBuild(record) == stamp) return {};
  if (!damaged.empty()) {
    // Its settings and data go with it: the driver makes them afresh.
    ctl::RemovePrinter(kPrinterName);
    if (repaired != nullptr) *repaired = pp_ReinstalledLine(damaged);
  }

  const fs::path modules = ctl::ModuleSourceDir();
  ctl::PrinterSetup setup;
  setup.name = kPrinterName;
  setup.driver_name = kM640xe.pclDriver;
  // The language monitor the driver names; the spooler sends the printer's
  // jobs to a port through it.
  setup.monitor_name = kM640xe.monitor;
  setup.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
  setup.driver = {kGraphics.module, {}, kGraphics.file};
  setup.config = {kInterface.module, {}, kInterface.file};
  setup.data = {{}, modules / kDescription, {}};
  setup.dependent.push_back({{}, modules / kCompanion, {}});
  for (const DriverModule& m : kDependentModules) setup.dependent.push_back({m.module, {}, m.file});
  setup.comment = u"Installed by pdfprint";
  const RootStep installing;
  if (const DWORD error = ctl::InstallPrinter(setup); error != ERROR_SUCCESS)
    return WindowsError("the printer cannot be installed", error, installing);
  // Without its record the next command installs again: harmless.
  pp_WriteRecord(StampFile(), stamp + pp_InstalledFiles(kPrinterName, {}));
  installed = true;
  return {};
}

std::string pp_MakeDevmode(const PrintOptions& asked, std::vector<BYTE>& devmode, bool* byRules) {
  if (byRules != nullptr) *byRules = false;
  const RootStep step;
  OpenPrinter printer;
  if (printer.handle == nullptr)
    return WindowsError("the printer cannot be opened", GetLastError(), step);
  std::u16string name = kPrinterName;
  const LONG size = DocumentPropertiesW(nullptr, printer.handle, name.data(), nullptr, nullptr, 0);
  if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
    devmode.assign(static_cast<size_t>(size), 0);
    auto* out = reinterpret_cast<DEVMODEW*>(devmode.data());
    if (DocumentPropertiesW(nullptr, printer.handle, name.data(), out, nullptr, DM_OUT_BUFFER) !=
        IDOK)
      return WindowsError("the printer driver gave no default settings", GetLastError(), step);
  } else {
    // A driver without DocumentPropertiesW support: the spooler's copy.
    devmode = SpoolerDevmode(printer.handle);
    if (devmode.empty()) return "the printer has no default settings";
  }
  if (size >= static_cast<LONG>(SETTINGS_DEVMODE_SIZE) && NeedsSettling(asked)) {
    // The options and the printer's settings settled together, as the
    // driver's own settling does it, and carried whole.
    if (std::string error = pp_SettleOptions(printer.handle, asked, devmode, byRules);
        !error.empty())
      return error;
  } else {
    pp_SetPublicFields(asked, *reinterpret_cast<DEVMODEW*>(devmode.data()));
    if (std::string error = pp_SetDriverSettings(asked, devmode); !error.empty()) return error;
  }
  if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
    // The driver checks the whole set; settled, it has nothing left to
    // decide.
    std::vector<BYTE> merged(devmode.size(), 0);
    if (DocumentPropertiesW(
            nullptr, printer.handle, name.data(), reinterpret_cast<DEVMODEW*>(merged.data()),
            reinterpret_cast<DEVMODEW*>(devmode.data()), DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
      return WindowsError("the printer driver refused the settings", GetLastError(), step);
    devmode = std::move(merged);
  }
  return {};
}

WORD pp_BindingEdge(WORD position, short orientation, WORD pagesPerSheet) {
  // Rows: position codes 1-4. Columns: portrait and landscape, each with a
  // sheet that keeps the page's direction (1, 4, 16 per sheet) or turns it
  // (2, 8, 32 per sheet).
  static constexpr WORD kEdges[4][4] = {{6, 5, 5, 6}, {8, 4, 4, 8}, {1, 3, 3, 1}, {2, 7, 7, 2}};
  if (position < 1 || position > 4) return 0;
  const bool turned = pagesPerSheet == 2 || pagesPerSheet == 8 || pagesPerSheet == 32;
  const int column = (orientation == DMORIENT_LANDSCAPE ? 2 : 0) + (turned ? 1 : 0);
  return kEdges[position - 1][column];
}

short pp_FlipEdge(WORD position, short orientation, WORD pagesPerSheet) {
  if (position < 1 || position > 4) return 0;
  const bool turned = pagesPerSheet == 2 || pagesPerSheet == 8 || pagesPerSheet == 32;
  const bool across = (orientation == DMORIENT_LANDSCAPE) != turned;
  // Position codes 3 and 4 are the pages' left and right sides.
  const bool sideways = position == 3 || position == 4;
  return sideways != across ? DMDUP_VERTICAL : DMDUP_HORIZONTAL;
}

std::string pp_BindingRefusal(const PrintOptions& options, bool booklet, short flip) {
  if (!options.binding) return {};
  static constexpr const char* kSides[] = {"", "bottom", "top", "left", "right"};
  const auto duplex = [](short sides) {
    return sides == DMDUP_VERTICAL ? "long" : sides == DMDUP_HORIZONTAL ? "short" : "off";
  };
  const WORD side = *options.binding;
  const std::string named = std::string("--binding ") + (side <= 4 ? kSides[side] : "");
  // Position codes 1 and 2: the bottom and the top.
  if (booklet && (side == 1 || side == 2))
    return named + " conflicts with --layout booklet: a booklet is bound on the left or the right";
  if (!booklet && flip != 0 && options.duplex && *options.duplex != DMDUP_SIMPLEX &&
      *options.duplex != flip)
    return named + " conflicts with --duplex " + duplex(*options.duplex) +
           ": pages bound there turn on the sheet's " + duplex(flip) + " edge (--duplex " +
           duplex(flip) + ")";
  return {};
}

std::string pp_UseColourProfile(std::vector<BYTE>& devmode, const std::u16string& profilePath,
                                TransferFile& transfer) {
  const RootStep step;
  if (devmode.size() < SETTINGS_DEVMODE_SIZE)
    return "the printer driver gave no settings of its own, so the colour profile cannot be used";
  SettingsManager manager;
  if (!manager.Ready()) return "the printer's settings manager cannot be loaded";
  OpenPrinter printer;
  if (printer.handle == nullptr)
    return WindowsError("the printer cannot be opened", GetLastError(), step);
  auto settings = std::make_unique<SettingsBuffer>();
  std::memset(settings.get(), 0, sizeof(SettingsBuffer));
  std::memcpy(settings.get(), devmode.data(), SETTINGS_DEVMODE_SIZE);
  // The job's other settings, as the user interface would hand them: the
  // store the settings name (user or printer), else the model's defaults.
  BYTE* extension = settings->extension.bytes;
  const bool inUserStore = manager.Number(*settings, DDMID_EXTENSION_IN_USER_STORE) == 1;
  void* dfax = nullptr;
  void* tmb = nullptr;
  DWORD tmbLength = 0;
  if (!blob_LoadSettingsBlobs(printer.handle, nullptr, inUserStore ? BLOB_STORE_USER : BLOB_STORE_PRINTER,
                              &dfax, extension, &tmb, &tmbLength) &&
      !blob_GetDefaultExtension(printer.handle, extension)) {
    return "the printer's settings cannot be read";
  }
  if (dfax) GlobalFree(dfax);
  if (tmb) GlobalFree(tmb);
  // Colour settings of the job's own (293: 2), matching by profile (286:
  // 2), one profile for everything.
  WORD status = manager.SetWord(*settings, DDMID_COLOR_MANAGEMENT, 2);
  if (status == DMA_STATUS_OK) status = manager.SetWord(*settings, DDMID_COLOR_MATCHING, 2);
  for (WORD id : {DDMID_PROFILE_TEXT_GRAPHICS, DDMID_PROFILE_IMAGES, DDMID_IMAGES_USE_TEXT_PROFILE}) {
    if (status == DMA_STATUS_OK) status = manager.SetBool(*settings, id, true);
  }
  if (status == DMA_STATUS_OK) status = manager.SetText(*settings, DDMID_ICC_PROFILE_FILE, profilePath);
  if (status != DMA_STATUS_OK) {
    return "the printer's settings manager refused the colour profile (status " +
           std::to_string(status) + ")";
  }
  // The part of the settings that does not travel in the DEVMODE goes the
  // way the user interface sends it: a transfer file the DEVMODE names.
  if (!transfer.Make())
    return step.Line("the settings transfer file cannot be made", GetLastError());
  if (!blob_WriteTransferFile(transfer.Path().c_str(), nullptr, 0, extension,
                              SETTINGS_EXTENSION_SIZE, nullptr, 0))
    return step.Line("the settings transfer file cannot be written", GetLastError());
  status = manager.SetText(*settings, DDMID_TRANSFER_FILE, transfer.Path());
  if (status != DMA_STATUS_OK)
    return "the printer's settings manager refused the transfer file (status " +
           std::to_string(status) + ")";
  std::memcpy(devmode.data(), settings.get(), SETTINGS_DEVMODE_SIZE);
  return {};
}

std::string pp_InstallError(const std::string& what, DWORD error, const RootStep& step) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
    return what + ": the disk is full (the printer is installed in " + ctl::SystemRoot() + ")";
  return step.Line(what, error);
}
