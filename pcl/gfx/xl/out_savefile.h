// Save-to-file: the copy of a store-in-printer job's complete output that
// goes to a file beside the printer. The file is <name>.vdz in a folder, both
// named by settings; the folder is created with all its parents.
#pragma once

#include <platform/win32.h>

struct Pdev;

// Extension of the saved job.
inline constexpr WCHAR kSaveFileExtension[] = u".vdz";

// Builds the path from the device context's settings, creates the folder
// and adds the file as a second target of the output stream. 0 (with or
// without the file: a setting that cannot be read, a folder the user chose
// to go on without, or a name or folder that would leave its folder or name
// a device adds none), or -1 when the user cancelled (the job fails).
int out_SetUpSaveToFile(Pdev* pdev);

// Creates every missing folder along `path` ("\", "/" and the yen sign
// separate folders; the root of a drive and the server and share of a
// network path are never created). 0 when all exist, -1 when the user chose
// to go on without the folder, -2 when the user cancelled.
int out_CreateFolderPath(HMODULE module, LPCWSTR path);

// The same walk with another creator of one folder (tests).
int out_CreateFolderPathWith(HMODULE module, LPCWSTR path,
                             int (*create)(HMODULE module, LPCWSTR folder));

// Creates one folder; an existing one counts as created (0). Any other
// failure asks the user (text: string 2 of `module`): -1 for OK, -2 for
// Cancel.
int out_CreateFolder(HMODULE module, LPCWSTR folder);

// 1 when the folder and name may be put together into a saved job's path:
// the name is a plain file name, neither names a device. Else 0.
int out_IsSafeSavePath(LPCWSTR folder, LPCWSTR name);

// Ends a store-in-printer job: ends its recorded side, adds the save-to-file
// target unless the job was confirmed without it, writes the job (header,
// every recorded side, trailer) and closes the file. 0, or -1 when anything
// failed or the user cancelled.
int out_FinishStoredJob(Pdev* pdev);
