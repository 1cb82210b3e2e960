// Temporary files of the layer's writers: a store or profile is written to
// "<file><marker><pid>-<n>" beside it and renamed over it. A writer killed
// before its rename leaves that file behind.
#pragma once

#include <filesystem>
#include <string_view>

#include <sys/types.h>

namespace plat {

// The marker of a store's temporary files ("<file>.tmp-<pid>-<n>").
inline constexpr std::string_view kStoreTempMarker = ".tmp-";

// Removes the temporary files of `file` whose writer process no longer
// exists (this process's own are kept). Called under the file's write lock,
// so that no live writer's file is touched.
void RemoveDeadWritersTemps(const std::filesystem::path& file, std::string_view marker);

// Makes the file a whole-file writer writes before renaming it over
// `file`: "<file>.<pid>.part", or "<file>.<pid>.<n>.part" when that name is
// taken, made new and never through a link (O_EXCL, O_NOFOLLOW), so that
// nothing standing at the name (a link planted there, a file another
// writer of that number left) is written through or into. Answers its
// descriptor (open for writing, of `mode`) and its name in `temp`; -1 with
// errno when none can be made.
int MakeTempBeside(const std::filesystem::path& file, mode_t mode, std::filesystem::path* temp);

}  // namespace plat
