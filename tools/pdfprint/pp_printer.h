// The printer the command prints on: the system root it lives in, its
// installation from the build's driver files, and the DEVMODE a job gets
// (the driver's defaults with the person's options applied).
#pragma once

#include "pp_causes.h"
#include "pp_m640xe.h"
#include "pp_options.h"

#include <platform/win32.h>

#include <filesystem>
#include <string>
#include <vector>

// The name the M640xe is installed under.
inline constexpr const char16_t* kPrinterName = kM640xe.pclPrinter;

// What the driver files `names` in the build's module folder are (each
// file's name, size and time, a module as code or as resources only): a
// different text means the build changed. `missing` names the first that
// is in neither form.
std::string pp_BuildStamp(const std::vector<std::string>& names, std::string& missing);

// A small file's whole text; empty when it cannot be read.
std::string pp_ReadText(const std::filesystem::path& path);

// The install record of the command's printer of `driver` on the system
// root.
std::filesystem::path pp_RecordFile(PrintDriver driver);

// An install record's text as it was written: between the record's first
// line and its end mark (the size and a digest of all before it), so that a
// record emptied, cut (at a line's end or inside a line) or changed is told
// from a whole one; `*damaged` is set for such a one. A record an earlier
// command wrote, without either, is its whole text; no record is empty. A
// record the system will not let be read (a folder or a special file in
// its place, no permission) is neither: `*refused` gets its line.
std::string pp_ReadRecord(const std::filesystem::path& file, bool* damaged,
                          std::string* refused = nullptr);

// Writes an install record whole (pp_WriteWhole) with its first line and
// end mark. The files it records are forced onto the disk before it, so
// that a record found whole never vouches for files a power loss took.
bool pp_WriteRecord(const std::filesystem::path& file, const std::string& text);

// Writes `text` as the whole of `path`: into a file of this process's own
// beside it, then renamed over it, so another command reading it meanwhile
// finds the old text or the new one, never a part. False when it cannot,
// and when what stands there is no plain file the process may write.
bool pp_WriteWhole(const std::filesystem::path& path, const std::string& text);

// Sets the public fields of `dm` the options ask for (paper and its form
// name, orientation, copies, collate, duplex, resolution, colour or
// black-and-white), each with its dmFields bit.
void pp_SetPublicFields(const PrintOptions& options, DEVMODEW& dm);

// Puts the platform on the system root `folder` (empty: $VORN_SYSROOT, else
// the default folder in the user's data folder), creating it. Answers an
// error line, or empty.
std::string pp_UseSystemRoot(const std::string& folder);

// What an installed printer's files hold, one line each below a line
// "installed files:" (size, a digest of the bytes, the file's modification
// and change times and its path within the system root): every file the
// printer's driver names in the driver directory, the resources beside a
// module, and `more`; then the spooler's stores of the printer that are
// there. Written into the install record after the build's stamp.
std::string pp_InstalledFiles(const char16_t* printer, const std::vector<std::filesystem::path>& more);

// The build's part of an install record (what pp_BuildStamp answered).
std::string pp_RecordedBuild(const std::string& record);

// The first file of an installed printer found damaged: one of its stores
// (settings or printer data) the spooler cannot read or that is gone, or a
// file the install record lists whose bytes are no longer those installed
// (cut short, overwritten, gone). A file is read only when its size or
// times are not those recorded; one found sound all the same is recorded
// anew in `recordFile` (when given) with its new times. Empty when none is
// damaged, or the printer is not installed. A file the system will not let
// be read (a folder or a special file in its place, no permission) is no
// damage: its line goes to `*refused` (when given) and the answer is empty.
std::string pp_DamagedInstallation(const char16_t* printer, const std::string& record,
                                   const std::filesystem::path& recordFile = {},
                                   std::string* refused = nullptr);

// The check of the printer's installation against its install record
// `recordFile` (its text read into `record`): the record itself when it is
// damaged, else pp_DamagedInstallation's answer; a record or file the
// system will not let be read goes to `*refused`.
std::string pp_CheckInstallation(const char16_t* printer, const std::filesystem::path& recordFile,
                                 std::string& record, std::string* refused = nullptr);

// The line the command says when it installed a printer again over a
// damaged file.
std::string pp_ReinstalledLine(const std::string& damaged);

// Takes away what prints killed on the system root left behind: their
// spooled jobs, their files in the root's temporary folder and their
// entries in the root's table of open files.
void pp_RemoveLeftovers();

// Installs the M640xe on the system root when it has none yet, when the
// build's driver files changed since it was installed, or when a file of
// the installation is damaged (then `repaired` gets a line naming it; the
// printer is removed with its data and installed afresh); the spooler tells
// the driver, which initialises its printer data. `installed` says whether
// it was (re)installed now. Answers an error line, or empty.
std::string pp_InstallPrinter(bool& installed, std::string* repaired = nullptr);

// The line of a step of installing a printer that failed with `error`: a
// full disk is said as such, with where the printer is installed, and so
// is a limit on file sizes; else what the system refused during `step`, or
// what the error means.
std::string pp_InstallError(const std::string& what, DWORD error, const RootStep& step = RootStep());

// Keeps the user-interface module of printer `name` loaded while it lives.
// DocumentPropertiesW and every device context load that module for their
// call and unload it after; held for the command, it is mapped, relocated
// and started once instead of at each call. Holds nothing when the printer
// or its module cannot be had (the calls then load it as before).
class DriverUiHold {
 public:
  explicit DriverUiHold(const char16_t* name);
  ~DriverUiHold();
  DriverUiHold(const DriverUiHold&) = delete;
  DriverUiHold& operator=(const DriverUiHold&) = delete;

 private:
  HMODULE module_ = nullptr;
};

// The DEVMODE of a job: the driver's default (DocumentPropertiesW), the
// public fields and the driver's own settings (through the settings
// manager) set from the options, and the result handed back to the driver
// to check. Answers an error line, or empty; *byRules (when given) is set
// when the driver's constraint rules refused the options.
std::string pp_MakeDevmode(const PrintOptions& options, std::vector<BYTE>& devmode,
                           bool* byRules = nullptr);

// The options written into the printer's settings in `devmode` (the
// DEVMODE a new document gets) all at once, then settled by the driver's
// own settling with the options chosen (cns_SettleJob): no option yields to
// the printer's settings, leaving a value takes back what the driver's
// rules changed on entering it, and the printer's settings the rules forbid
// with the options give way. What it makes is carried whole into `devmode`.
// --binding is the side a booklet is bound on (left or right), else the
// binding margin's side and, for a 2-sided job, the edge its sheets flip
// on. A combination the rules forbid is refused with one line naming the
// fewest of the options that make it and what they conflict with
// (*byRules set). Answers an error line, or empty.
std::string pp_SettleOptions(HANDLE printer, const PrintOptions& options,
                             std::vector<BYTE>& devmode, bool* byRules = nullptr);

// Writes the driver's own settings the options ask for (pages per sheet,
// colour mode, compression, layout, paper source) into the private part of
// `devmode` through the settings manager. Answers an error line, or empty.
std::string pp_SetDriverSettings(const PrintOptions& options, std::vector<BYTE>& devmode);

// The value of the binding-edge setting for a binding side (position code
// 1 bottom, 2 top, 3 left, 4 right) on a page of this orientation printed
// this many pages per sheet; 0 for an unknown code.
WORD pp_BindingEdge(WORD position, short orientation, WORD pagesPerSheet);

// The edge the sheets of a 2-sided job flip on when its pages are bound on
// that side (position code as above): the sheet's long edge
// (DMDUP_VERTICAL) when that side of the pages, as they lie on the sheet,
// runs along a long edge of the paper, else the short edge
// (DMDUP_HORIZONTAL). Pages lie across the paper in landscape and when the
// sheet turns them (2, 8 or 32 per sheet), not both. 0 for an unknown code.
short pp_FlipEdge(WORD position, short orientation, WORD pagesPerSheet);

// The line --binding is refused with on a job of this layout whose sheets
// flip on `flip` (0: a 1-sided job): a booklet bound at the top or the
// bottom, or a --duplex given that flips on the other edge. Empty when the
// binding side goes with the job.
std::string pp_BindingRefusal(const PrintOptions& options, bool booklet, short flip);

// A job's settings transfer file, in the root's temporary folder, as the
// user interface makes one: held (locked) while its print lives, so that a
// killed print's is removed by the next print on the root
// (pp_RemoveLeftovers), and removed when it goes.
class TransferFile {
 public:
  TransferFile() = default;
  ~TransferFile();
  TransferFile(const TransferFile&) = delete;
  TransferFile& operator=(const TransferFile&) = delete;

  // Makes and holds the file; false when it cannot be made.
  bool Make();
  const std::u16string& Path() const { return path_; }

 private:
  std::u16string path_;
  int hold_ = -1;
};

// Turns the job's colour matching in `devmode` to the profile file
// `profilePath` (a Windows path) for text, graphics and images. The profile's
// name travels in the settings that stay outside the DEVMODE, so it goes in
// the settings transfer file `transfer` (made here), as the user interface
// sends it. Answers an error line, or empty.
std::string pp_UseColourProfile(std::vector<BYTE>& devmode, const std::u16string& profilePath,
                                TransferFile& transfer);
