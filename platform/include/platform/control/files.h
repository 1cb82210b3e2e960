// Control side of files: where Windows paths live on the host, and the
// disk conditions tests make for the drivers' error paths.
#pragma once
#include <platform/win32.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace ctl
