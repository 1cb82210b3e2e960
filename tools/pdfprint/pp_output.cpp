#include "pp_output.h"

#include "pp_causes.h"

#include <platform/control.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every temporary job file of the command is named "." + the output's name
// + kTempMark + six characters.
constexpr char kTempMark[] = ".pdfprint-";

// Whether the standard output was closed when the command started
// (pp_GuardStandardFiles).
bool g_outputClosed = false;

// The folder a job file `path` is made in.
std::filesystem::path FolderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder;
}

// The line for a job file's folder in which no file can be made (`error`,
// errno of making one).
std::string FolderError(const std::filesystem::path& folder, int error) {
  const std::string name = folder.string();
  if (error == ENOENT) return name + ": the output folder does not exist";
  if (error == ENOTDIR) return name + ": the output folder is not a folder";
  if (error == EACCES || error == EPERM)
    return name + ": the output folder is not writable (permission denied)";
  if (error == EROFS) return name + ": the output folder is on a read-only file system";
  if (std::string cause = pp_ErrnoCause(error); !cause.empty()) return name + ": " + cause;
  return name + ": the output folder is not writable: " + std::strerror(error);
}

// The line refusing to replace the existing file `path` with the job, as
// cp refuses to write over it: a file the user could not write (a
// write-protected one, another user's), and another user's file in a
// folder where only its owner may replace it (sticky, as /tmp). Empty when
// it may be replaced, or is not there. A link is replaced itself, never
// the file it names.
std::string ReplaceRefusal(const std::string& path) {
  struct stat file {};
  if (::lstat(path.c_str(), &file) != 0) return {};
  if (S_ISREG(file.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
      errno == EACCES)
    return path + ": the job file is write-protected (permission denied; -o names another)";
  struct stat folder {};
  const uid_t user = ::geteuid();
  if (user != 0 && file.st_uid != user && ::stat(FolderOf(path).c_str(), &folder) == 0 &&
      (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != user)
    return path +
           ": the job file is another user's, in a shared folder where only they may replace it "
           "(-o names another)";
  return {};
}

// Removes the temporary job files in folder that no process holds: those of
// a print that was killed before it could remove its own, whatever output
// it was writing. A print holds its temporary file locked while it writes.
void RemoveStaleTemporaries(const std::filesystem::path& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    const size_t mark = file.rfind(kTempMark);
    if (file.size() < 2 || file[0] != '.' || mark == std::string::npos || mark < 2 ||
        file.size() != mark + std::strlen(kTempMark) + 6)
      continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(entry.path().c_str());
    ::close(fd);
  }
}

// Where the prints on the system root note their temporary job files.
std::filesystem::path NotesFolder() {
  return std::filesystem::path(ctl::SystemRoot()) / "pdfprint-job-files";
}

// Notes on the system root that this print writes a temporary job file
// into `folder`: the note holds the folder's path and is held locked while
// the print lives. It is made under a hidden name and given its own once
// locked and written, so that no other print takes it for a killed one's.
// Answers the note's descriptor (its path in `note`), or -1.
int NoteFolder(const std::string& folder, std::string& note) {
  std::error_code ec;
  std::filesystem::create_directories(NotesFolder(), ec);
  std::string making = (NotesFolder() / ".note-XXXXXX").string();
  const int fd = ::mkostemp(making.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  note = (NotesFolder() / std::filesystem::path(making).filename().string().substr(1)).string();
  if (::flock(fd, LOCK_EX) != 0 ||
      pp_WriteAll(fd, {reinterpret_cast<const std::uint8_t*>(folder.data()), folder.size()}) != 0 ||
      ::link(making.c_str(), note.c_str()) != 0) {  // never over another print's note
    ::unlink(making.c_str());
    ::close(fd);
    note.clear();
    return -1;
  }
  ::unlink(making.c_str());
  return fd;
}

}  // namespace

void pp_GuardStandardFiles() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) g_outputClosed = true;
    const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

std::string pp_CheckOutput(const std::string& path) {
  if (path == kStandardOutput) {
    if (g_outputClosed)
      return "-o -: the standard output is closed (send it into a file or a pipe)";
    // A job is no text for a person to read.
    if (::isatty(STDOUT_FILENO) != 0)
      return "-o -: the standard output is a terminal (send it into a file or a pipe)";
    return {};
  }
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return path + ": is a folder, not a job file";
    if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode)) {
      if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return path + ": cannot be opened for writing (permission denied)";
      return {};
    }
    if (!S_ISREG(existing.st_mode))
      return path + ": not a regular file, a character device or a FIFO";
  }
  if (std::string refusal = ReplaceRefusal(path); !refusal.empty()) return refusal;
  const std::filesystem::path folder = FolderOf(path);
  struct stat place {};
  if (::stat(folder.c_str(), &place) != 0) return FolderError(folder, errno);
  if (!S_ISDIR(place.st_mode)) return FolderError(folder, ENOTDIR);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EROFS))
    return FolderError(folder, errno);
  return {};
}

void pp_RemoveKilledJobFiles() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(NotesFolder(), ec)) {
    // A note still being made (hidden) or still held is a print's that
    // runs.
    if (entry.path().filename().string().starts_with(".")) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    std::string folder;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0 && folder.size() < 65536;)
      folder.append(buffer, static_cast<size_t>(got));
    // Only temporary job files that no print holds go (RemoveStaleTemporaries).
    if (!folder.empty() && std::filesystem::path(folder).is_absolute())
      RemoveStaleTemporaries(folder);
    ::unlink(entry.path().c_str());
    ::close(fd);
  }
}

std::string pp_OutputIsInput(const std::string& input, const std::string& output) {
  struct stat in {
  }, out{};
  if (input.empty() || output.empty() || ::stat(input.c_str(), &in) != 0) return {};
  const bool standard = output == kStandardOutput;
  if ((standard ? ::fstat(STDOUT_FILENO, &out) : ::stat(output.c_str(), &out)) != 0) return {};
  if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return {};
  return (standard ? std::string("the standard output") : "the job file " + output) +
         " is the PDF " + input + " itself: printing would replace it (-o names another job file)";
}

void pp_RemoveLeftJobFiles(const std::string& path) {
  struct stat existing {};
  if (path.empty() || path == kStandardOutput ||
      (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)))
    return;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  RemoveStaleTemporaries(folder);
}

int pp_WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return 0;
}

std::string pp_WriteErrorText(const std::string& path, int error, bool stream) {
  if ((error == ENOSPC || error == EDQUOT) && !stream) {
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::absolute(path, ec).lexically_normal().parent_path();
    return path + ": the disk is full (the folder " + folder.string() + " cannot hold the job)";
  }
  if (error == EPIPE) return path + ": nobody reads it any more (broken pipe)";
  if (std::string cause = pp_ErrnoCause(error); !cause.empty()) return path + ": " + cause;
  return path + ": " + std::strerror(error);
}

JobFile::JobFile(std::string path) : path_(std::move(path)) {}

JobFile::~JobFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !stream_ && !temp_.empty()) ::unlink(temp_.c_str());
  if (noteFd_ >= 0) {
    ::unlink(note_.c_str());
    ::close(noteFd_);
  }
}

bool JobFile::Fail(const std::string& what, int error) {
  error_ = what.empty() ? pp_WriteErrorText(path_, error, stream_) : what;
  return false;
}

bool JobFile::Create() {
  if (path_.empty()) return Fail("no output named", 0);
  if (path_ == kStandardOutput) {
    if (std::string refusal = pp_CheckOutput(path_); !refusal.empty()) return Fail(refusal, 0);
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
      const int error = errno;
      return Fail(
          "-o -: the standard output cannot be written: " + std::string(std::strerror(error)),
          error);
    }
    fd_ = fd;
    stream_ = true;
    return true;
  }
  std::filesystem::path target(path_);
  std::error_code ec;
  if (std::filesystem::is_directory(target, ec)) return Fail(path_ + ": is a folder, not a job file", 0);
  // A device or FIFO takes the job as it comes: renaming a file over it
  // would put a plain file in the device's place.
  struct stat existing {};
  if (::stat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    if (!S_ISCHR(existing.st_mode) && !S_ISFIFO(existing.st_mode))
      return Fail(path_ + ": not a regular file, a character device or a FIFO", 0);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      return Fail(path_ + ": cannot be opened for writing: " + std::strerror(error), error);
    }
    fd_ = fd;
    stream_ = true;
    return true;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // mkstemp names the file and opens it only for this process (mode 0600);
  // the finished job gets the usual mode before it is renamed.
  RemoveStaleTemporaries(folder);
  // The file is held locked until it is renamed or removed: a file nobody
  // holds is litter. Another print's purge may take it between its making
  // and its lock; then its name is gone or names another file, and a new
  // one is made.
  const std::string hidden =
      (folder / std::string(".").append(target.filename().string())).string();
  // The folder is noted on the system root before the file is made, so
  // that the next print on the root, into whichever folder, removes the
  // file should this print be killed.
  if (noteFd_ < 0) {
    std::error_code unresolved;
    noteFd_ = NoteFolder(std::filesystem::absolute(folder, unresolved).string(), note_);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string pattern = hidden;
    pattern.append(kTempMark).append("XXXXXX");
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      return Fail(FolderError(folder, error), error);
    }
    struct stat held {
    }, named{};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
        ::lstat(pattern.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      fd_ = fd;
      temp_ = pattern;
      return true;
    }
    ::close(fd);
  }
  return Fail(folder.string() + ": no temporary file could be kept in the output folder", 0);
}

bool JobFile::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return Fail(path_ + ": not open", 0);
  if (int error = pp_WriteAll(fd_, bytes); error != 0) return Fail({}, error);
  return true;
}

bool JobFile::Commit() {
  if (fd_ < 0) return Fail(path_ + ": not open", 0);
  if (stream_) {
    committed_ = true;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail({}, errno);
    return true;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd_, 0666 & ~mask) != 0 || ::fsync(fd_) != 0) return Fail({}, errno);
  // A file put in the job's place while it printed is not replaced when the
  // user could not write it.
  if (std::string refusal = ReplaceRefusal(path_); !refusal.empty()) return Fail(refusal, 0);
  // Renamed while still locked, so no purge can take it on the way.
  if (::rename(temp_.c_str(), path_.c_str()) != 0) return Fail({}, errno);
  committed_ = true;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail({}, errno);
  return true;
}
