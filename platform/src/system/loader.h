// The table of loaded modules behind the module and resource functions.
// Every function is safe to call from any thread and from inside an entry
// point (the table's lock is recursive, like the system's loader lock).
#pragma once

#include "system/resource_image.h"

#include <platform/win/types.h>

#include <optional>
#include <system_error>
#include <string>
#include <string_view>

namespace plat {

// What a load asks for: code (entry point run), code without the entry point,
// or resources only.
enum class LoadKind { kCode, kCodeNoEntry, kData };

// Loads or adds a reference to a module by full Windows path or bare name.
HMODULE LoadModule(std::u16string_view name, LoadKind kind, DWORD* error);

// Drops one reference; false for an unknown handle.
bool FreeModule(HMODULE module);

// Adds a reference (or pins) a loaded module; false when unknown.
bool ReferenceModule(HMODULE module, bool pin);

// Export `name` of a code module, or null with the Windows error.
void* ModuleExport(HMODULE module, const char* name, DWORD* error);

// The loaded module with this file name or path, or null.
HMODULE FindLoadedModule(std::u16string_view name);

// The loaded code module whose image holds `address`, or null.
HMODULE FindModuleByAddress(const void* address);

// Windows path of a loaded module; nullopt for an unknown handle.
std::optional<std::u16string> ModulePath(HMODULE module);

// Resources of a loaded module; null with ERROR_INVALID_HANDLE for an unknown
// handle, ERROR_RESOURCE_DATA_NOT_FOUND for a module without resources.
const ResourceImage* ModuleResources(HMODULE module, DWORD* error);

// Host path of the .rsrc file that belongs to a module file: the file itself
// for a resource-only module, else <stem>.rsrc beside it.
std::filesystem::path ResourceFileOf(const std::filesystem::path& module_file);

// True when a loaded (or still mapped) module was loaded from this host file.
bool IsModuleFileInUse(const std::filesystem::path& host_file);

// Folders the control side added to the search for bare names.
void AddSearchFolder(std::u16string folder);

// Puts a copy of `from` at `to` whole: written beside it under a name of
// this process's own, then renamed over it. A process reading or mapping
// `to` meanwhile sees the old file or the new one, never one half written,
// and processes installing the same file at once never share a copy.
std::error_code CopyFresh(const std::filesystem::path& from, const std::filesystem::path& to);
// The Windows error of a failed CopyFresh: a missing source, a full disk,
// else access denied.
DWORD CopyError(std::error_code ec);

}  // namespace plat
