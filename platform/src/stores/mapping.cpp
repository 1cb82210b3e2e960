/*
 * Offers read-only and copy-on-write views of host files through the Windows mapping calls, on top
 * of mmap. CreateFileMappingW checks the request against the file and stores a duplicate
 * descriptor in a MappingObject, from which MapViewOfFile maps a range. Each view's address and
 * length go into one shared table, because UnmapViewOfFile is given only the address and munmap
 * needs the length as well. A view does not depend on the handles: it lasts until it is unmapped,
 * even when the mapping's descriptor has been closed.
 */
#include "stores/file_object.h"
#include "system/handles.h"

#include <platform/win/errors.h>
#include <platform/win/file.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace plat {
namespace {

constinit const HandleKind kMappingKind{"file mapping", true};

// Views are made in steps of the allocation granularity, as on Windows.
constexpr std::uint64_t kGranularity = 64 * 1024;

// A mapping keeps its own descriptor of the file, so that it outlives the
// file handle it was made from.
class MappingObject final : public HandleObject {
 public:
  MappingObject(int fd, std::uint64_t size, bool copy_on_write)
      : HandleObject(kMappingKind), fd_(fd), size_(size), copy_on_write_(copy_on_write) {}
  ~MappingObject() override { close(fd_); }

  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  bool copy_on_write() const { return copy_on_write_; }

 private:
  int fd_;
  std::uint64_t size_;
  bool copy_on_write_;
};

// Address and length of every view, for UnmapViewOfFile.
struct Views {
  std::mutex lock;
  std::map<const void*, size_t> lengths;
};

Views& TheViews() {
  static Views views;
  return views;
}

// Mapping calls report failure as a null handle, not as INVALID_HANDLE_VALUE.
HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace
}  // namespace plat

HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES, DWORD flProtect,
                                 DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR) {
  // The low byte holds the page protection; section flags above it are dropped without a check.
  DWORD protection = flProtect & 0xFF;
  if (protection != PAGE_READONLY && protection != PAGE_WRITECOPY) {
    return plat::FailHandle(ERROR_INVALID_PARAMETER);  // only read-only views of files are kept
  }
  auto file = plat::GetHandle<plat::FileObject>(hFile, plat::kFileKind);
  if (file == nullptr) {
    return nullptr;
  }
  if (!file->can_read()) {
    return plat::FailHandle(ERROR_ACCESS_DENIED);
  }
  struct stat st {};
  if (fstat(file->fd(), &st) != 0) {
    return plat::FailHandle(ERROR_INVALID_HANDLE);
  }
  auto file_size = static_cast<std::uint64_t>(st.st_size);
  // The halves join to 64 bits: high 1 and low 0 ask for 4 GiB. Zero in both means the file's
  // present size.
  std::uint64_t size = (static_cast<std::uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  if (size == 0) {
    size = file_size;
  }
  if (size == 0) {
    return plat::FailHandle(ERROR_FILE_INVALID);  // nothing to map
  }
  if (size > file_size) {
    return plat::FailHandle(ERROR_NOT_ENOUGH_MEMORY);  // a read-only mapping cannot grow the file
  }
  int fd = fcntl(file->fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    return plat::FailHandle(ERROR_TOO_MANY_OPEN_FILES);
  }
  SetLastError(ERROR_SUCCESS);
  return plat::AddHandle(
      std::make_shared<plat::MappingObject>(fd, size, protection == PAGE_WRITECOPY));
}

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess,
                            DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                            SIZE_T dwNumberOfBytesToMap) {
  auto mapping = plat::GetHandle<plat::MappingObject>(hFileMappingObject, plat::kMappingKind);
  if (mapping == nullptr) {
    return nullptr;
  }
  // FILE_MAP_ALL_ACCESS includes the copy bit, so it is taken out here and counted as a write
  // request below.
  bool copy = (dwDesiredAccess & FILE_MAP_COPY) != 0 && dwDesiredAccess != FILE_MAP_ALL_ACCESS;
  bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0 || dwDesiredAccess == FILE_MAP_ALL_ACCESS;
  if (write || (copy && !mapping->copy_on_write())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::uint64_t offset = (static_cast<std::uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  // Offset 65536 passes; 4096 is refused even where the host's pages are that small.
  if (offset % plat::kGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // The offset is tested first so that the subtraction cannot wrap. With a size of 100000 and
  // offset 65536, at most 34464 bytes can be asked for.
  if (offset >= mapping->size() || dwNumberOfBytesToMap > mapping->size() - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  size_t length = dwNumberOfBytesToMap != 0 ? dwNumberOfBytesToMap
                                            : static_cast<size_t>(mapping->size() - offset);
  // MAP_PRIVATE keeps writes to a copy view out of the file, so a descriptor open only for reading
  // is enough.
  void* view = mmap(nullptr, length, copy ? PROT_READ | PROT_WRITE : PROT_READ,
                    copy ? MAP_PRIVATE : MAP_SHARED, mapping->fd(), static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  plat::Views& views = plat::TheViews();
  std::lock_guard guard(views.lock);
  views.lengths[view] = length;
  SetLastError(ERROR_SUCCESS);
  return view;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  plat::Views& views = plat::TheViews();
  size_t length = 0;
  {
    std::lock_guard guard(views.lock);
    // Only the exact address MapViewOfFile returned is found, not one inside a view.
    auto it = views.lengths.find(lpBaseAddress);
    if (it == views.lengths.end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    // The entry goes before the munmap: once unmapped, the address may be given to a new view on
    // another thread, and erasing afterwards could remove that view's entry.
    views.lengths.erase(it);
  }
  munmap(const_cast<void*>(lpBaseAddress), length);
  return TRUE;
}
