// Mapping between Windows paths and host paths under the system root.
// Drive letter X: maps to the folder "x" under the root; existing path
// components resolve without regard to case, new ones keep their case.
#pragma once

#include <platform/win/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Host path of an absolute Windows path ("C:\dir\file", "c:/dir/file" or
// "\\?\C:\dir\file"); nullopt when the path cannot be mapped, with the
// Windows error in *error: ERROR_BAD_NETPATH for network paths,
// ERROR_PATH_NOT_FOUND for relative ones, ERROR_INVALID_NAME for a name with
// characters Windows refuses, ERROR_FILENAME_EXCED_RANGE for a path or name
// that is too long. "." and ".." are resolved and never leave the drive.
std::optional<std::filesystem::path> MapPath(std::u16string_view windows_path,
                                             DWORD* error = nullptr);

// Windows path of a host path that lies under the system root, or nullopt.
std::optional<std::u16string> UnmapPath(const std::filesystem::path& host_path);

// The layer's one comparison of names without regard to case, under the
// names the file areas first used (text_case.h: FoldChar and
// SameNameIgnoringCase).
char16_t FoldCase(char16_t c);
bool SameNameNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace plat
