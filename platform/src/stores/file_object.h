// What the file areas (files, finding, mappings, INI files) share: the open
// file behind a file handle, the share table, the disk-space budget of the
// control side and the translation of host answers into Windows ones.
#pragma once

#include "system/handles.h"

#include <platform/control/files.h>
#include <platform/win/file.h>
#include <platform/win/types.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace plat {

extern const HandleKind kFileKind;

// Access and share sets, one bit each, the same bits as FILE_SHARE_*.
enum : DWORD { kShareRead = 1, kShareWrite = 2, kShareDelete = 4, kShareAll = 7 };

// The entry of one open in the share table, which every process on the
// same root sees: byte-range locks on a lock file per host file under
// "<root>/.share". Locks vanish with the descriptor, so a process that
// dies leaves no entries.
class ShareEntry {
 public:
  ShareEntry() = default;
  ~ShareEntry() { Release(); }
  ShareEntry(ShareEntry&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
  }
  ShareEntry& operator=(ShareEntry&&) = delete;

  // Records an open with the given access and share sets of the file `st`
  // names, unless an open on record denies that access or holds an access
  // this one denies: then ERROR_SHARING_VIOLATION. `still_there` runs while
  // the table of the file is locked and answers whether the open is still
  // of the file the path names (the path may have been removed or replaced
  // meanwhile); when it answers false, ERROR_FILE_NOT_FOUND.
  DWORD Acquire(const struct stat& st, DWORD access, DWORD share,
                const std::function<bool()>& still_there);

  // Runs `action` (answering a Windows error) while no open can start on
  // the file, if no open on record denies `access`; else
  // ERROR_SHARING_VIOLATION. For deleting and renaming.
  static DWORD Exclusive(const struct stat& st, DWORD access, const std::function<DWORD()>& action);

  void Release();

 private:
  int fd_ = -1;
  std::filesystem::path path_;  // of the lock file, under the root of the open
};

// Removes the lock files of the share table that no open holds: those of
// processes that died with files open (a killed print), which nothing else
// removes unless the same file is opened again.
void RemoveUnheldShareEntries();

// The budget of bytes that writes may still add to files under the root
// (none: no limit). Answers how many of `wanted` new bytes may be written
// and takes them from the budget.
std::uint64_t TakeDiskBytes(std::uint64_t wanted);
// Whether the control side set such a budget.
bool DiskBudgetSet();
// Most bytes one WriteFile call writes (0: no limit), for short writes.
DWORD ShortWriteLimit();

// The open file behind a file handle. Closing the handle ends its share
// entry (and removes a file opened for deletion on close); the descriptor
// itself goes with the last user, so that a call still running on another
// thread never reaches a descriptor reused meanwhile.
class FileObject final : public HandleObject {
 public:
  FileObject(int fd, DWORD access, std::filesystem::path host, bool delete_on_close,
             ShareEntry share);
  ~FileObject() override;
  DWORD Close() override;

  int fd() const { return fd_; }
  const std::filesystem::path& host() const { return host_; }
  bool can_read() const { return (access_ & kShareRead) != 0; }
  bool can_write() const { return (access_ & kShareWrite) != 0; }

 private:
  int fd_;
  bool closed_ = false;
  DWORD access_;
  std::filesystem::path host_;
  bool delete_on_close_;
  ShareEntry share_;
};

// Opens a host file as CreateFileW does (access as kShare* bits). On
// success *existed says whether the file was there before.
struct OpenRequest {
  DWORD access = 0;
  DWORD share = 0;
  DWORD disposition = 0;
  DWORD flags_and_attributes = 0;
};
std::shared_ptr<FileObject> OpenHostFile(const std::filesystem::path& host,
                                         const OpenRequest& request, bool* existed, DWORD* error);

// The access set (kShare* bits) of a Windows access mask.
DWORD AccessSet(DWORD desired_access);

// The Windows error for a failed host call on `host` (ENOENT gives
// ERROR_FILE_NOT_FOUND or, when the folder is missing, ERROR_PATH_NOT_FOUND);
// the refusal is noted for the control side (NoteRefusal).
DWORD ErrorFromErrno(int err, const std::filesystem::path& host,
                     ctl::HostOperation operation = ctl::HostOperation::kOpen);

// Notes what the host refused of `host` (errno `err`) for the control
// side's HostRefusalSince. A file that is not there is no refusal.
void NoteRefusal(int err, const std::filesystem::path& host, ctl::HostOperation operation);

// open(2) of a plain file under the root (ctl::OpenHostFile): a folder is
// refused as EISDIR and a special file as ENXIO, a FIFO never waited on,
// and every refusal noted. The descriptor is close-on-exec.
int OpenRootFile(const std::filesystem::path& host, int flags, mode_t mode,
                 ctl::HostOperation operation);

// Host path of a Windows path argument; null pointers answer
// ERROR_INVALID_PARAMETER, paths that cannot be mapped their error.
std::optional<std::filesystem::path> MapArgument(const WCHAR* windows_path, DWORD* error);

// File times from host times.
FILETIME FileTimeFromHost(const struct timespec& ts);
struct timespec HostTimeFromFileTime(const FILETIME& ft);

// Gives an open file the platform clock's time as its last-write time, so
// that file times and the clock the control side sets agree.
void StampWriteTime(int fd);

// FILE_ATTRIBUTE_* of a host file.
DWORD AttributesOf(const struct stat& st);
// Attributes, times and size of a host file (folders have size 0).
WIN32_FILE_ATTRIBUTE_DATA AttributeDataOf(const struct stat& st);

// Copies a string into a caller's buffer with the convention of the folder
// functions: the length without the NUL when it fits, else the size needed
// with the NUL (and the buffer untouched).
DWORD CopyPathOut(std::u16string_view text, WCHAR* buffer, DWORD size);

}  // namespace plat
