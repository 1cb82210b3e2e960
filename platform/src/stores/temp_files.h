// Temporary files of the layer's writers: a store or profile is written to
// "<file><marker><pid>-<n>" beside it and renamed over it. A writer killed
// before its rename leaves that file behind.
#pragma once

#include <filesystem>
#include <string_view>

namespace plat {

// The marker of a store's temporary files ("<file>.tmp-<pid>-<n>").
inline constexpr std::string_view kStoreTempMarker = ".tmp-";

// Removes the temporary files of `file` whose writer process no longer
// exists (this process's own are kept). Called under the file's write lock,
// so that no live writer's file is touched.
void RemoveDeadWritersTemps(const std::filesystem::path& file, std::string_view marker);

}  // namespace plat
