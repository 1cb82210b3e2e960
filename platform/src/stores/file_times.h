// File times against the platform clock, for what is kept about a file or
// folder while it stays as it was read.
#pragma once

#include <sys/stat.h>

#include <ctime>

namespace plat {

// A file whose times lie this much before the moment it was read cannot
// change again without changing them (file times are coarser than the
// clock, on some file systems by seconds).
constexpr long long kSettledNs = 3'000'000'000LL;

// A file time in nanoseconds since 1970.
inline long long Nanoseconds(const struct timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// The platform's system time now, in nanoseconds since 1970.
long long PlatformNowNs();

}  // namespace plat
