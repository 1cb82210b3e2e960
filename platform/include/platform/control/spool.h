// Control side of the spooler: installing printers with their drivers,
// the printer rights of the current user, reading back spooled jobs and
// making WritePrinter misbehave on purpose.
#pragma once

#include <platform/win32.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ctl {

// One file of a printer driver, put into the driver directory. With
// `module` it is a module of the build, installed with InstallModule (its
// resources go along); otherwise `source` is a host file copied as it is;
// with neither, the file is only named. `name` is its file name in the
// driver directory (default: the module's installed name, or the source's
// file name).
struct DriverFile {
  std::string module;
  std::filesystem::path source;
  std::u16string name;
};

struct PrinterSetup {
  std::u16string name;
  std::u16string port = u"LPT1:";
  std::u16string driver_name;
  DriverFile driver;  // the graphics module (pDriverPath)
  DriverFile config;  // the user-interface module (pConfigFile)
  DriverFile data;    // the description file (pDataFile)
  DriverFile help;    // optional (pHelpFile)
  std::vector<DriverFile> dependent;
  std::u16string monitor_name;  // the language monitor, if any
  DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
  // The printer's DEVMODE with its private part; empty gives a public
  // DEVMODE for the printer (A4, portrait, one copy).
  std::vector<BYTE> devmode;
  std::u16string comment;
  std::u16string location;
  std::u16string share_name;
};

// Installs (or replaces) a printer and copies its driver files into the
// driver directory. Answers ERROR_SUCCESS or the Windows error (a name that
// is empty or longer than 220 characters: ERROR_INVALID_PRINTER_NAME; a
// file that cannot be put in place: that file's error).
VORN_API DWORD InstallPrinter(const PrinterSetup& setup);

// Removes a printer with its printer data; false when there is none.
VORN_API bool RemovePrinter(const std::u16string& name);

// The DEVMODE GetPrinterW answers at level 2 for an open printer: the
// current user's own default when he keeps one, else the printer's; empty
// when there is none or its header claims more than was handed back. (The
// platform's own drivers, which stand in for the system's, read it so.)
VORN_API std::vector<BYTE> PrinterDevmode(HANDLE printer);

// Windows folder the driver files are installed in:
// "C:\Windows\System32\spool\drivers\x64\3".
VORN_API std::u16string DriverDirectory();

// Whether the current user may administer printers (open them with
// PRINTER_ACCESS_ADMINISTER). Default: true.
VORN_API void SetPrinterAdministration(bool may_administer);

// A job as the spooler holds it. `writes` has the size of every
// WritePrinter call in order, `written` what each call took.
struct SpooledJob {
  DWORD id = 0;
  std::u16string printer;
  std::u16string document;
  std::u16string datatype;
  std::u16string output_file;
  std::u16string user;
  DWORD status = 0;  // JOB_STATUS_*
  // What a monitor said of the job (SetJobW level 1): "canceled at the
  // printer", ...; empty when nothing.
  std::u16string status_text;
  // How often a monitor has reported the job's status (SetJobW at level 1),
  // changed or not.
  DWORD reports = 0;
  DWORD pages = 0;   // StartPagePrinter calls
  ULONGLONG size = 0;  // bytes spooled
  std::vector<DWORD> writes;
  std::vector<DWORD> written;
  std::vector<BYTE> bytes;
  bool ended = false;     // EndDocPrinter (or ClosePrinter) closed it
  bool aborted = false;   // AbortPrinter closed it
  bool deleted = false;   // no longer in the printer's queue
  DWORD write_error = 0;  // why the first WritePrinter that failed failed, or 0
};

// Every job of a printer (of all printers for an empty name), by id. The
// jobs stay readable until the system root goes.
VORN_API std::vector<SpooledJob> SpooledJobs(const std::u16string& printer = {});

// Job `id` alone, without its bytes (`bytes` stays empty; `size` counts
// them); false when the spooler has no such job. Nothing of other jobs is
// read, whatever they hold or however far they have spooled.
VORN_API bool FindSpooledJob(DWORD id, SpooledJob& job);

// Hands the bytes of job `id` to `piece` in order, at most 1 MiB at a time,
// so that a job of any size is copied out in little memory. Answers
// ERROR_SUCCESS; ERROR_NOT_FOUND when the job has no bytes on disk;
// ERROR_READ_FAULT when a read fails; ERROR_CANCELLED when `piece`
// answered false.
VORN_API DWORD ReadSpooledJob(DWORD id,
                              const std::function<bool(const BYTE* data, size_t size)>& piece);

// Removes the files of job `id` from the spool (its bytes, its record and
// the record's lock): a system root that prints many jobs does not grow
// with them. Delete the job from its printer's queue first.
VORN_API void RemoveSpooledJob(DWORD id);

// Removes the files of every job that nobody is left to send or take away
// (its process ended or was killed), as each new document does before it
// starts: for a process that has just stopped one of its own.
VORN_API void RemoveDeadJobs();

// How WritePrinter misbehaves: the first `skip_calls` calls go through
// untouched, then `count` calls either fail with `error`, taking nothing,
// or succeed short, taking at most `short_bytes` (zero too).
struct WritePrinterFault {
  enum class Kind { Fail, Short };
  Kind kind = Kind::Fail;
  DWORD skip_calls = 0;
  DWORD count = 0xFFFFFFFF;
  DWORD error = ERROR_GEN_FAILURE;
  DWORD short_bytes = 0;
};
VORN_API void SetWritePrinterFault(const WritePrinterFault& fault);
VORN_API void ClearWritePrinterFault();

}  // namespace ctl
