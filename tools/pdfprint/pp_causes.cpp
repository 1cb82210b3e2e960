/*
 * Turns error numbers, POSIX and Windows alike, into plain words that tell a user why a step of
 * the print failed. A Windows error that stands for a limit or a full disk is first translated to
 * its errno, so both kinds end in the same words; what has no such cause is looked up in a table,
 * and a general sentence closes the search. An empty string means "no answer here" between these
 * functions, and sends the caller on to its next source. The lines for a whole step prefer the
 * most telling source: a want of room for a job, then the refusal of a particular file, then the
 * bare Windows error. The job in progress is process-wide state, set and put back by a scope
 * object, and it also lets a line draw on the error recorded with the spooled job.
 */
#include "pp_causes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>

#include <platform/control.h>
#include <platform/win/gdi_draw.h>
#include <platform/win/monitor.h>

#include <sys/resource.h>

namespace {

// The soft limit on `resource` as text ("unlimited" when there is none).
std::string LimitText(int resource) {
  rlimit limit{};
  // A getrlimit that fails reads as "unlimited" too, so the caller always has a word to put into
  // its sentence.
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return "unlimited";
  return std::to_string(limit.rlim_cur);
}

}  // namespace

// Answers only for limits and conditions of the system, and an empty string for any other error;
// pp_RefusalWords and pp_WindowsWords rely on that to go on to their tables. The limits are read
// at the moment of the call: with a soft limit of 1024, EMFILE gives "too many open files (the
// limit on open files, ulimit -n, is 1024)".
std::string pp_ErrnoCause(int error) {
  switch (error) {
    case EMFILE:
      return "too many open files (the limit on open files, ulimit -n, is " +
             LimitText(RLIMIT_NOFILE) + ")";
    case ENFILE:
      return "too many open files in the system";
    case ENOMEM:
      return "more memory than the system gives";
    // EAGAIN is taken in the sense fork gives it, a process that could not be started, hence the
    // limit on processes.
    case EAGAIN:
      return "no more processes (the limit on processes, ulimit -u, is " + LimitText(RLIMIT_NPROC) +
             ")";
    case EFBIG:
      return "file too large (a limit on file sizes)";
    case ENOSPC:
    // A user's used-up quota is told as a full disk: for the one who prints, both mean there is no
    // room to write.
    case EDQUOT:
      return "the disk is full";
    case EROFS:
      return "read-only (its file system is mounted read-only)";
    default:
      return {};
  }
}

// Holds no words of its own: each Windows error is mapped to the errno of the same meaning and
// worded by pp_ErrnoCause, so ERROR_DISK_FULL and ENOSPC both read "the disk is full". An empty
// answer means that the error is none of these conditions.
std::string pp_WindowsCause(DWORD error) {
  switch (error) {
    case ERROR_TOO_MANY_OPEN_FILES:
      return pp_ErrnoCause(EMFILE);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return pp_ErrnoCause(ENOMEM);
    case ERROR_NO_PROC_SLOTS:
      return pp_ErrnoCause(EAGAIN);
    case ERROR_FILE_TOO_LARGE:
      return pp_ErrnoCause(EFBIG);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return pp_ErrnoCause(ENOSPC);
    case ERROR_WRITE_PROTECT:
      return pp_ErrnoCause(EROFS);
    default:
      return {};
  }
}

namespace {

// What the system refused of a file of the root, as it is said: the
// limits and conditions pp_ErrnoCause names first, then these.
// docs/printing.md ("The system's limits") has the same table.
constexpr struct {
  // An errno that pp_ErrnoCause already words would never be reached here, since pp_RefusalWords
  // asks that function first.
  int error;
  // Ends a sentence that pp_RefusalText begins with the file and what could not be done to it, so
  // it starts in lower case and has no full stop.
  const char* words;
} kRefusals[] = {
    {EACCES, "permission denied (the user may not)"},
    {EPERM, "permission denied (the user may not)"},
    {EISDIR, "a folder stands where the file is kept"},
    {ENXIO, "a special file (a FIFO, a device or a socket) stands where the file is kept"},
    {ENOTDIR, "a file stands where a folder of its path is kept"},
    {ELOOP, "its path runs in a loop of symbolic links"},
    {ENAMETOOLONG, "its name is too long for the file system"},
    {EIO, "the disk failed to read or write it (input/output error)"},
    {EBUSY, "the system holds it busy"},
    {ETXTBSY, "a running program holds it"},
};

// What each Windows error the platform gives means, where no refusal of a
// file tells more. The limits and conditions are pp_WindowsCause's.
constexpr struct {
  // Searched from the top, and the first row that matches wins, so a second row for the same code
  // would have no effect.
  DWORD error;
  // Stands after "what: " in pp_WindowsErrorLine, so it has to read as a reason by itself, without
  // a file's name.
  const char* words;
} kWindowsWords[] = {
    {ERROR_INVALID_FUNCTION, "the call is not one the system offers"},
    {ERROR_FILE_NOT_FOUND, "a file of the system root is missing"},
    {ERROR_PATH_NOT_FOUND, "a folder of the system root is missing"},
    {ERROR_ACCESS_DENIED, "permission denied on the system root"},
    {ERROR_INVALID_HANDLE, "a handle that is not open (a fault of the program)"},
    {ERROR_INVALID_WINDOW_HANDLE, "a window that is not there (a fault of the program)"},
    {ERROR_INVALID_DATA, "data that does not read"},
    {ERROR_INVALID_DRIVE, "a drive the system root does not hold"},
    {ERROR_NOT_SAME_DEVICE, "a file cannot be moved to another disk"},
    {ERROR_NO_MORE_FILES, "no more files"},
    {ERROR_WRITE_FAULT, "the disk failed to write"},
    {ERROR_READ_FAULT, "the disk failed to read"},
    {ERROR_GEN_FAILURE, "the system failed without saying why"},
    {ERROR_SHARING_VIOLATION, "another program holds the file"},
    {ERROR_LOCK_VIOLATION, "another program holds part of the file locked"},
    {ERROR_HANDLE_EOF, "a file ends too soon"},
    {ERROR_NOT_SUPPORTED, "a request the system does not support"},
    {ERROR_BAD_NETPATH, "a network path that is not found"},
    {ERROR_FILE_EXISTS, "a file of that name is there already"},
    {ERROR_ALREADY_EXISTS, "a file of that name is there already"},
    {ERROR_INVALID_PARAMETER, "a request the system refused as invalid"},
    {ERROR_BUFFER_OVERFLOW, "a name too long"},
    {ERROR_NEGATIVE_SEEK, "a place before the start of a file"},
    {ERROR_CALL_NOT_IMPLEMENTED, "a call the system does not implement"},
    {ERROR_INSUFFICIENT_BUFFER, "an answer larger than the room for it"},
    {ERROR_INVALID_NAME, "a name that is not valid"},
    {ERROR_INVALID_LEVEL, "a level of information the system does not give"},
    {ERROR_MOD_NOT_FOUND, "a module of the installed printer is missing (the next print installs it again)"},
    {ERROR_PROC_NOT_FOUND, "a module lacks a function the driver needs"},
    {ERROR_BAD_DRIVER_LEVEL, "a level of driver information the system does not give"},
    {ERROR_DIR_NOT_EMPTY, "a folder is not empty"},
    {ERROR_NOT_LOCKED, "a lock that was not held"},
    {ERROR_BAD_PATHNAME, "a path that is not valid"},
    {ERROR_BUSY, "the system is busy with it"},
    {ERROR_BAD_EXE_FORMAT, "a module of the installed printer is damaged or no module"},
    {ERROR_FILENAME_EXCED_RANGE, "a file name too long"},
    {ERROR_MORE_DATA, "more data than the room for it"},
    {ERROR_NO_MORE_ITEMS, "no more items"},
    {ERROR_DIRECTORY, "a folder name that names no folder"},
    {ERROR_NOT_OWNER, "a lock held by another"},
    {ERROR_INVALID_ADDRESS, "an address that is not valid"},
    {ERROR_NOACCESS, "memory that cannot be reached (a fault of the program)"},
    {ERROR_CAN_NOT_COMPLETE, "it could not be completed"},
    {ERROR_INVALID_FLAGS, "flags that are not valid"},
    {ERROR_FILE_INVALID, "a file that is no longer there as it was"},
    {ERROR_NO_TOKEN, "no security token"},
    {ERROR_BADDB, "a store of the system root is damaged"},
    {ERROR_BADKEY, "a registry key that is not valid"},
    {ERROR_CANTOPEN, "a store of the system root cannot be opened"},
    {ERROR_CANTREAD, "a store of the system root cannot be read"},
    {ERROR_CANTWRITE, "a store of the system root cannot be written"},
    {ERROR_KEY_DELETED, "a registry key was deleted"},
    {ERROR_KEY_HAS_CHILDREN, "a registry key still has keys below it"},
    {ERROR_NO_UNICODE_TRANSLATION, "text that does not translate"},
    {ERROR_DLL_INIT_FAILED, "a module of the installed printer refused to start"},
    {ERROR_MAPPED_ALIGNMENT, "a file mapped at an offset it cannot take"},
    {ERROR_OLD_WIN_VERSION, "a system version the module does not run on"},
    {ERROR_NOT_FOUND, "it is not there"},
    {ERROR_CANCELLED, "it was cancelled"},
    {ERROR_UNSUPPORTED_TYPE, "a type of data that is not supported"},
    {ERROR_INVALID_USER_BUFFER, "a buffer that is not valid"},
    {ERROR_UNKNOWN_PORT, "the printer's port is not there"},
    {ERROR_UNKNOWN_PRINTER_DRIVER, "the printer's driver is not installed (the next print installs it)"},
    {ERROR_INVALID_PRINTER_NAME, "the printer is not installed (the next print installs it)"},
    {ERROR_INVALID_PRINTER_COMMAND, "a printer command that is not valid"},
    {ERROR_INVALID_DATATYPE, "a data type the printer does not take"},
    {ERROR_INVALID_ENVIRONMENT, "an environment the driver is not installed for"},
    {ERROR_INVALID_FORM_NAME, "a paper form that is not there"},
    {ERROR_INVALID_FORM_SIZE, "a paper form of a size that is not valid"},
    {ERROR_PRINTER_DELETED, "the printer was taken away meanwhile"},
    {ERROR_INVALID_PRINTER_STATE, "the printer is not in a state to take it"},
    {ERROR_PRINT_CANCELLED, "the job was cancelled"},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "a module lacks resources it needs"},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "a module lacks resources it needs"},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "a module lacks resources it needs"},
    {ERROR_RESOURCE_ENUM_USER_STOP, "a listing of resources was stopped"},
    {ERROR_TLW_WITH_WSCHILD, "a window of a kind that cannot be made"},
    {ERROR_CANNOT_FIND_WND_CLASS, "a window class that is not registered"},
    {ERROR_CLASS_ALREADY_EXISTS, "a window class registered twice"},
    {ERROR_CLASS_DOES_NOT_EXIST, "a window class that is not registered"},
    {ERROR_INVALID_INDEX, "an index that is not valid"},
    {ERROR_CONTROL_ID_NOT_FOUND, "a control that is not there"},
    {ERROR_NO_SCROLLBARS, "a window without scroll bars"},
    {ERROR_TIMEOUT, "no answer in time"},
    {ERROR_NOT_CONNECTED, "a network connection that is not there"},
    {ERROR_SPL_NO_STARTDOC, "no document was started"},
    {ERROR_SPL_NO_ADDJOB, "no job was added"},
    {ERROR_UNKNOWN_PRINT_MONITOR, "the printer's monitor is not installed"},
    {ERROR_INVALID_PRINT_MONITOR, "the printer's monitor is not valid"},
};

// What could not be done to the file, in the order of ctl::HostOperation.
constexpr const char* kOperationWords[] = {
    "cannot be opened",  "cannot be read",    "cannot be written", "cannot be made",
    "cannot be renamed", "cannot be removed", "cannot be locked",  "cannot be loaded",
};
// The enumerator's value is the index into the words, so a word missing or added without its
// enumerator stops the build. The check counts up to kLoad, which therefore has to stay the last
// operation.
static_assert(std::size(kOperationWords) == static_cast<size_t>(ctl::HostOperation::kLoad) + 1);

}  // namespace

// Never answers an empty string: an errno in neither place gets the C library's own text, copied
// into the result at once because strerror may reuse its buffer.
std::string pp_RefusalWords(int error) {
  if (std::string cause = pp_ErrnoCause(error); !cause.empty()) return cause;
  for (const auto& row : kRefusals)
    if (row.error == error) return row.words;
  return std::string("the system says: ") + std::strerror(error);
}

std::string pp_RefusalText(const ctl::HostRefusal& refusal) {
  const auto operation = static_cast<size_t>(refusal.operation);
  // The cast makes a negative value a huge index, so this one comparison keeps any value outside
  // the table from reading past it; such a value reads "cannot be opened".
  return refusal.file.string() + " " +
         (operation < std::size(kOperationWords) ? kOperationWords[operation] : kOperationWords[0]) +
         ": " + pp_RefusalWords(refusal.error);
}

std::string pp_WindowsWords(DWORD error) {
  // The general causes come first because they can name a limit's present value, which a fixed row
  // of the table cannot.
  if (std::string cause = pp_WindowsCause(error); !cause.empty()) return cause;
  for (const auto& row : kWindowsWords)
    if (row.error == error) return row.words;
  // A driver that failed without setting an error, or with one of its own.
  return "refused without a reason the system can name";
}

std::string pp_WindowsErrorLine(const std::string& what, DWORD error) {
  return what + ": " + pp_WindowsWords(error);
}

// A refusal noted for this step goes before `error`, since it names the file and the operation,
// where the Windows error gives only a general reason. `error` is used only when there is no
// refusal.
std::string RootStep::Line(const std::string& what, DWORD error) const {
  if (const std::optional<ctl::HostRefusal> refusal = Refusal())
    return what + ": " + pp_RefusalText(*refusal);
  return pp_WindowsErrorLine(what, error);
}

namespace {

// The job that JobLine looks up for its recorded write error; 0 means that none is in progress. It
// is a plain global without a lock, shared by the whole process.
DWORD g_job = 0;

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

// The line of a step refused for want of room: a full disk, or a file
// larger than the process may write (ulimit -f). Empty for other errors.
std::string NoRoom(const std::string& what, DWORD error) {
  // Only a full disk names the spool folder, for that tells the user where to make room; a file
  // over the size limit is not helped by free space.
  if (IsDiskFull(error))
    return what + ": the disk is full (the job is spooled in " +
           (std::filesystem::path(ctl::SystemRoot()) / "spool" / "jobs").string() + ")";
  if (error == ERROR_FILE_TOO_LARGE) return what + ": " + pp_ErrnoCause(EFBIG);
  return {};
}

}  // namespace

// Looks for want of room in two places before it settles for Line: the error the caller got, then
// the one recorded with the spooled job. The second matters when writing the job failed on a full
// disk but the step itself came back with another error.
std::string RootStep::JobLine(const std::string& what, DWORD error) const {
  if (std::string room = NoRoom(what, error); !room.empty()) return room;
  if (g_job != 0) {
    ctl::SpooledJob job;
    if (ctl::FindSpooledJob(g_job, job)) {
      // Of the recorded error only a want of room counts; any other value, also 0, gives an empty
      // string here and leaves the line to the caller's own `error`.
      if (std::string room = NoRoom(what, job.write_error); !room.empty()) return room;
    }
  }
  return Line(what, error);
}

// Keeps the job that was set before, so that scopes can nest: with job 3 in progress, a scope for
// job 7 sets 7 and its end brings back 3. This holds only while scopes end in the reverse order of
// their start.
JobInProgress::JobInProgress(DWORD id) : before_(g_job) { g_job = id; }

JobInProgress::~JobInProgress() { g_job = before_; }

// Answers an empty string when the print may go on, otherwise the line to show. It does more than
// check: where the hard limit allows, it raises the soft limit for the whole process, and child
// processes started later inherit it.
std::string pp_CheckOpenFilesLimit() {
  rlimit limit{};
  // A limit that cannot be read does not stop the print.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= kLeastOpenFiles) return {};
  // A process may raise its soft limit up to its hard limit without privileges, so the attempt is
  // made only where the hard limit leaves room.
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= kLeastOpenFiles) {
    // Only the soft limit changes; the hard limit goes back as it was read, since lowering it
    // could not be undone without privileges.
    limit.rlim_cur = kLeastOpenFiles;
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) return {};
  }
  return "too many open files (the limit on open files, ulimit -n, is " +
         std::to_string(limit.rlim_cur) + "; a print holds up to " +
         std::to_string(kLeastOpenFiles) + " files at once)";
}
