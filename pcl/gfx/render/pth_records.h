// Inside the path code: the records of a GDI path or of a path snapshot,
// read one at a time the same way.
#pragma once

#include "render/pth_path.h"

#include <platform/win32.h>

namespace pth {

struct Record {
  DWORD flags;
  DWORD count;
  const POINTFIX* points;
};

class Records {
 public:
  // GDI's path, enumerated from its start.
  explicit Records(PATHOBJ* path);
  // A snapshot, checked first: every header and point inside `size`, the
  // size exactly what the headers count.
  explicit Records(const PathSnapshot& snapshot);

  bool valid() const { return valid_; }
  // The next record; false after the last.
  bool Next(Record* record);

 private:
  PATHOBJ* path_ = nullptr;
  bool more_ = true;
  const BYTE* data_ = nullptr;
  LONG records_ = 0;
  LONG next_ = 0;
  size_t pointOffset_ = 0;
  bool valid_ = false;
};

// Whether two valid snapshots hold the same records and points.
bool SameSnapshot(const PathSnapshot& a, const PathSnapshot& b);

}  // namespace pth
