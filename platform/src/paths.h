// Mapping between Windows paths and host paths under the system root.
// Drive letter X: maps to the folder "x" under the root; existing path
// components resolve case-insensitively, new ones keep their case.
#pragma once

#include <platform/win/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Host path of a Windows path ("C:\dir\file" or "c:/dir/file"); nullopt
// when the path cannot be mapped, with the Windows error in *error.
std::optional<std::filesystem::path> MapPath(std::u16string_view windows_path, DWORD* error = nullptr);

// Windows path of a host path that lies under the system root, or nullopt.
std::optional<std::u16string> UnmapPath(const std::filesystem::path& host_path);

}  // namespace plat
