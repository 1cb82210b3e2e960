// Control side of the module loader: putting built modules where drivers
// look for them, under the system root.
#pragma once
#include <platform/win32.h>

#include <string>
#include <string_view>

namespace ctl {

// Copies the built module `name` (its <name>.so, or <name>.<ext> for a module
// built with another suffix, and its <name>.rsrc when it has one) from the
// build's module directory into the Windows folder `folder`, creating the
// folder. The file is named `file_name` there (default <name>.dll, or
// <name>.<ext>); its resources go beside it as <stem>.rsrc. A module built as
// resources only is installed as that single file. Each call writes fresh
// files. Answers the Windows path of the installed module, or an empty
// string with the Windows error (ERROR_MOD_NOT_FOUND: nothing built by that
// name; ERROR_SHARING_VIOLATION: the target is loaded).
VORN_API std::u16string InstallModule(std::string_view name, std::u16string_view folder,
                                      std::u16string_view file_name = {});

// Adds a Windows folder to the search for bare module names, after
// C:\Windows\System32. A reset clears the list.
VORN_API void AddModuleSearchFolder(std::u16string_view folder);

// The host folder InstallModule copies from: $VORN_MODULE_DIR when set, else
// the module directory of the build that made this library. A reset brings
// back that default.
VORN_API void SetModuleSourceDir(const std::string& host_folder);
VORN_API std::string ModuleSourceDir();

}  // namespace ctl
