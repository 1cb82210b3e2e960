#include "spooler/spool_pack.h"

#include <platform/win/errors.h>
#include <platform/win/spool.h>

#include <limits>

namespace plat {

LPWSTR Packer::String(std::u16string_view text) {
  end_ += end_ % 2;
  LPWSTR at = nullptr;
  if (buffer_ != nullptr) {
    at = reinterpret_cast<LPWSTR>(buffer_ + end_);
    std::memcpy(buffer_ + end_, text.data(), text.size() * sizeof(WCHAR));
    std::memset(buffer_ + end_ + text.size() * sizeof(WCHAR), 0, sizeof(WCHAR));
  }
  end_ += (text.size() + 1) * sizeof(WCHAR);
  return at;
}

BYTE* Packer::Block(const void* data, size_t size) {
  if (size == 0) {
    return nullptr;
  }
  end_ = (end_ + 7) & ~size_t{7};
  BYTE* at = nullptr;
  if (buffer_ != nullptr) {
    at = buffer_ + end_;
    std::memcpy(at, data, size);
  }
  end_ += size;
  return at;
}

DWORD PackInto(BYTE* buffer, DWORD size, DWORD* needed, size_t fixed,
               const std::function<void(Packer&)>& fill) {
  Packer measure(nullptr, fixed);
  fill(measure);
  if (measure.Size() > std::numeric_limits<DWORD>::max()) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *needed = static_cast<DWORD>(measure.Size());
  if (buffer == nullptr || measure.Size() > size) {
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::memset(buffer, 0, fixed);
  Packer write(buffer, fixed);
  fill(write);
  return ERROR_SUCCESS;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL Answer(DWORD status) { return status == ERROR_SUCCESS ? TRUE : Fail(status); }

bool QueryArgumentsOk(const void* buffer, DWORD size, const DWORD* needed) {
  if (needed == nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (buffer == nullptr && size != 0) {
    Fail(ERROR_INVALID_USER_BUFFER);
    return false;
  }
  return true;
}

}  // namespace plat
