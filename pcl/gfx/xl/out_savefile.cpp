/*
 * Finishes a stored job, saving it to a file as well when the settings name one. Finishing ends
 * the open side, adds the file target, then begins the job, replays the recorded sides and ends
 * it. Adding the target reads folder and name from the settings, checks them, creates the folder
 * level by level and joins the path. A missing or refused path only leaves out the file; Cancel at
 * the folder warning fails the job.
 */
#include "xl/out_savefile.h"

#include <platform/ascii.h>
#include <string>

#include "ddmid.h"
#include "job/job_frame.h"
#include "job/job_store.h"
#include "xl/out_stream.h"
#include "front/pdev.h"
#include "util/pxlres_ids.h"
#include "util/trc.h"
#include "util/utl.h"

namespace {

constexpr size_t kFolderChars = 127;
constexpr size_t kNameChars = 8;

constexpr WCHAR kWarningCaption[] = u"警告";
constexpr WCHAR kYen = 0x00A5;

// The yen sign counts as a separator too, so a file name holding one is refused.
bool IsFolderSeparator(WCHAR c) { return c == u'\\' || c == u'/' || c == kYen; }

// Answers the limit for longer text too; a caller sees the difference by testing the character at
// that index for 0.
size_t BoundedLength(const WCHAR* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

// The setting's text, or none when it cannot be read.
const WCHAR* ReadText(Pdev* pdev, WORD ddmid) {
  const ULONGLONG value =
      utl_GetEffectiveInt(&pdev->settings, pdev->printerBlock, ddmid, VALTYPE_STRING);
  // Both values mean no text; any other is the string's address in integer form.
  if (value == 0 || value == 0xFFFFFFFFull) return nullptr;
  return reinterpret_cast<const WCHAR*>(static_cast<uintptr_t>(value));
}


// A component (up to `length` characters) whose name before its first dot,
// without trailing blanks, is a device: CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// CONIN$, CONOUT$.
bool IsDeviceName(const WCHAR* part, size_t length) {
  size_t stem = 0;
  while (stem < length && part[stem] != u'.') ++stem;
  while (stem > 0 && part[stem - 1] == u' ') --stem;
  WCHAR up[8] = {};
  // The longest device name, CONOUT$, has 7 characters. A component such as "aux .txt" is cut to
  // the stem "aux" and matches.
  if (stem == 0 || stem > 7) return false;
  for (size_t i = 0; i < stem; ++i) up[i] = plat::AsciiUpper(part[i]);
  auto is = [&](const char16_t* name) {
    return std::char_traits<char16_t>::length(name) == stem &&
           std::char_traits<char16_t>::compare(up, name, stem) == 0;
  };
  if (is(u"CON") || is(u"PRN") || is(u"AUX") || is(u"NUL") || is(u"CONIN$") || is(u"CONOUT$"))
    return true;
  if (stem == 4 && up[3] >= u'1' && up[3] <= u'9') {
    return (up[0] == u'C' && up[1] == u'O' && up[2] == u'M') ||
           (up[0] == u'L' && up[1] == u'P' && up[2] == u'T');
  }
  return false;
}

}  // namespace

int out_IsSafeSavePath(LPCWSTR folder, LPCWSTR name) {
  if (!folder || !name || !name[0]) return 0;
  // The name is one plain file name inside the folder.
  if ((name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0)))) return 0;
  for (const WCHAR* p = name; *p; ++p) {
    if (IsFolderSeparator(*p) || *p < 0x20 || std::char_traits<char16_t>::find(u":*?\"<>|", 7, *p))
      return 0;
  }
  if (IsDeviceName(name, BoundedLength(name, kNameChars + 1))) return 0;
  // The device namespace, and folders named like devices.
  if (IsFolderSeparator(folder[0]) && IsFolderSeparator(folder[1]) &&
      (folder[2] == u'.' || folder[2] == u'?') && IsFolderSeparator(folder[3])) {
    const WCHAR* rest = folder + 4;
    const bool drive =
        ((rest[0] >= u'A' && rest[0] <= u'Z') || (rest[0] >= u'a' && rest[0] <= u'z')) &&
        rest[1] == u':';
    // Of the prefixed forms only a drive path goes on: \\?\D:\out passes, \\?\UNC\srv and \\.\D:
    // are refused.
    if (folder[2] == u'.' || !drive) return 0;
  }
  const WCHAR* part = folder;
  for (const WCHAR* p = folder;; ++p) {
    if (*p == 0 || IsFolderSeparator(*p)) {
      // Tested before the end check so that the last component counts: C:\out\nul is refused
      // although no separator follows it.
      if (IsDeviceName(part, static_cast<size_t>(p - part))) return 0;
      if (*p == 0) break;
      part = p + 1;
    }
  }
  return 1;
}

int out_CreateFolder(HMODULE module, LPCWSTR folder) {
  if (!folder) return -1;
  // An existing folder is success, since the path walk asks for each parent whether or not it is
  // there.
  if (CreateDirectoryW(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  WCHAR text[256] = {};
  // Without its text the box names the folder, so that it is never empty.
  if (!module || LoadStringW(module, IDS_FOLDER_NOT_CREATED, text, 256) <= 0)
    lstrcpynW(text, folder, 256);
  const int answer = MessageBoxW(GetActiveWindow(), text, kWarningCaption,
                                 MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND);
  // For the save, -1 means go on without the file and -2 give up the job. A box that could not be
  // shown answers 0 and so counts as Cancel.
  return answer == IDOK ? -1 : -2;
}

int out_CreateFolderPath(HMODULE module, LPCWSTR path) {
  return out_CreateFolderPathWith(module, path, out_CreateFolder);
}

int out_CreateFolderPathWith(HMODULE module, LPCWSTR path, int (*create)(HMODULE, LPCWSTR)) {
  if (!path || !path[0] || !create) return 0;
  const size_t length = static_cast<size_t>(lstrlenW(path));
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  // Without a working copy only the full path is tried, which needs its parents to exist.
  if (!copy) return create(module, path);
  const bool network = IsFolderSeparator(path[0]) && IsFolderSeparator(path[1]);
  const bool drive = path[0] != 0 && path[1] == u':';
  int networkLevels = network ? 2 : 0;  // the server and the share
  const size_t firstCounted = network ? 2 : 1;
  int result = 0;
  // For C:\out\sub the root is skipped, then C:\out and, after the loop, C:\out\sub are created.
  // For \\srv\share\a only the full path is, since the server and the share use up the two network
  // levels. The first failure stops the walk.
  for (size_t i = 0; i < length && result == 0; ++i) {
    copy[i] = path[i];
    if (!IsFolderSeparator(path[i]) || i < firstCounted) continue;
    if (networkLevels > 0) {
      --networkLevels;
      continue;
    }
    if (drive && i == 2) continue;  // the root of the drive
    copy[i] = 0;
    result = create(module, copy);
    copy[i] = path[i];
  }
  if (result == 0 && !IsFolderSeparator(path[length - 1])) result = create(module, copy);
  GlobalFree(copy);
  return result;
}

int out_SetUpSaveToFile(Pdev* pdev) {
  if (!pdev || !pdev->xl.stream) return 0;
  const WCHAR* folder = ReadText(pdev, DDMID_SAVE_FOLDER);
  const WCHAR* name = ReadText(pdev, DDMID_SAVE_FILE_NAME);
  if (!folder || !name || !folder[0] || !name[0]) return 0;
  const size_t folderLength = BoundedLength(folder, kFolderChars);
  const size_t nameLength = BoundedLength(name, kNameChars);
  // A non-zero character at the bounded length means the text is too long: a 9-character name
  // stops at 8 with one left.
  if (folder[folderLength] != 0 || name[nameLength] != 0 || !out_IsSafeSavePath(folder, name)) {
    trc_Printf(u"save-to-file refused: the folder or name is not a plain path");
    return 0;
  }
  switch (out_CreateFolderPath(utl_GetResourceModule(), folder)) {
    case 0:
      break;
    case -2:
      return -1;
    default:
      return 0;
  }
  // Seven more for a separator, the terminator and up to 5 characters of extension.
  const size_t chars = folderLength + nameLength + 7;
  auto* path = static_cast<WCHAR*>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
  if (!path) return 0;
  auto* shortForm = static_cast<WCHAR*>(GlobalAlloc(GPTR, chars * sizeof(WCHAR)));
  lstrcpyW(path, folder);
  if (folderLength == 0 || path[folderLength - 1] != u'\\') lstrcatW(path, u"\\");
  // The short form of the folder when it has one that fits; else the folder
  // as it was given.
  if (shortForm) {
    const DWORD n = GetShortPathNameW(path, shortForm, static_cast<DWORD>(chars));
    // Admits a short form of at most folderLength + 1 characters, as the buffer was sized for
    // that; a larger answer may be the size needed and not a length written.
    if (n > 0 && n + nameLength + 6 <= chars) {
      lstrcpyW(path, shortForm);
      if (path[n - 1] != u'\\') lstrcatW(path, u"\\");
    }
  }
  lstrcatW(path, name);
  lstrcatW(path, kSaveFileExtension);
  pdev->xl.stream->fileMessageId = IDS_FILE_WRITE_PROMPT;
  out_AddFileTarget(pdev->xl.stream, path);
  if (shortForm) GlobalFree(shortForm);
  GlobalFree(path);
  return 0;
}

int out_FinishStoredJob(Pdev* pdev) {
  if (!pdev || !pdev->xl.stream) return -1;
  OutputStream* stream = pdev->xl.stream;
  // A failure here is kept in the result, and the replay still runs.
  int result = job_EndSideIfRecording(pdev, pdev->state.sidesDone) == 0 ? 0 : -1;
  const bool toFile = pdev->job.noFileTarget == 0;
  // Cancel at the folder prompt fails the job before anything is written.
  if (toFile && out_SetUpSaveToFile(pdev) != 0) return -1;
  if (job_BeginJob(pdev, 0) != 0) {
    result = -1;
  } else {
    // Every recorded side, in the order of the job: the stored job holds
    // the whole document.
    if (job_ReplayAllSides(pdev) != 0) result = -1;
    // Runs after a failed replay too, so a job that was begun is also ended.
    if (job_EndJob(pdev) != 0) result = -1;
  }
  if (stream->target == OUT_TARGET_PRINTER_AND_FILE && out_EndFileCopy(stream) != 0) result = -1;
  return result;
}
