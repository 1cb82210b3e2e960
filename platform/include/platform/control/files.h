// Control side of files: where Windows paths live on the host, and the
// disk conditions tests make for the drivers' error paths.
#pragma once
#include <platform/win32.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace ctl {

// Host path of an absolute Windows path under the system root (whether or
// not it exists yet); empty when the path cannot be mapped.
VORN_API std::filesystem::path HostPath(std::u16string_view windows_path);

// Windows path ("C:\...") of a host path under the system root; empty when
// the host path lies outside it.
VORN_API std::u16string WindowsPath(const std::filesystem::path& host_path);

// Bytes that writes may still add to files under the root, across all
// files (none: no limit, the state after a reset). A WriteFile that needs
// more writes what fits and fails with ERROR_DISK_FULL; SetEndOfFile that
// would grow a file past it fails the same way. Removing files gives no
// bytes back.
VORN_API void SetDiskFreeBytes(std::optional<std::uint64_t> bytes);
VORN_API std::optional<std::uint64_t> DiskFreeBytes();

// Most bytes one WriteFile call writes (0: all, the state after a reset);
// a larger request succeeds with the smaller count, as a short write.
VORN_API void SetShortWrites(DWORD max_bytes_per_call);

// Sets the last-write time of a file or folder; false when it is missing.
VORN_API bool SetFileLastWriteTime(std::u16string_view windows_path, FILETIME time);

// Removes what processes that died with files open left in the root's
// table of opens (its lock files), as each print does before it starts.
VORN_API void RemoveUnheldShareEntries();

// What the host system refused of a file the platform reads or writes
// under the root (a store, a module, a job, a work file): the system's own
// errno, the file and what was asked of it. Where a plain file is asked
// for, a folder is refused as EISDIR and a special file (a FIFO, a device,
// a socket) as ENXIO, before anything waits on it or reads it. A file that
// is not there is no refusal: the Windows error says so.
enum class HostOperation { kOpen, kRead, kWrite, kCreate, kRename, kRemove, kLock, kLoad };
struct HostRefusal {
  int error = 0;
  HostOperation operation = HostOperation::kOpen;
  std::filesystem::path file;
};

// The count of refusals met so far in the process: a step that failed
// asks what was refused since the count it took before it began.
VORN_API unsigned long long HostRefusalMark();
// The last refusal met after `mark`, if any.
VORN_API std::optional<HostRefusal> HostRefusalSince(unsigned long long mark);

// open(2) of a plain file under the root through the platform's own check:
// a folder or special file where the file is is refused (above), a FIFO
// never waited on; any refusal is noted as an `operation` of the file.
// Answers the descriptor (close-on-exec), or -1 with errno set.
VORN_API int OpenHostFile(const std::filesystem::path& file, int flags, mode_t mode,
                          HostOperation operation);

// The whole of a plain file under the root. Answers ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND when it is not there (`*text` empty), or the
// Windows error of the host's refusal, which is noted.
VORN_API DWORD ReadHostFile(const std::filesystem::path& file, std::string* text);

// Writes `text` as the whole of a plain file under the root: into a file
// of this process's own beside it, then renamed over it, so that a reader
// finds the old text or the new one. What stands there and is not a plain
// file, or is one the process may not write, is never replaced. Answers
// ERROR_SUCCESS or the Windows error of the host's refusal (noted).
VORN_API DWORD WriteHostFileWhole(const std::filesystem::path& file, std::string_view text);

}  // namespace ctl
