/*
 * Answers the Windows file search calls from a list of names read once from a host folder.
 * StartFind splits the path at its last separator, maps the folder part to the host, and puts the
 * sorted names that match the pattern into a FindObject behind a handle. FindNextFileW walks that
 * list, and each name's attributes are read only when it is handed out, so a file added later is
 * not seen and one removed is passed over. The ANSI calls run the wide ones and convert the record
 * they filled.
 */
#include "stores/file_ansi.h"
#include "stores/file_object.h"
#include "system/handles.h"
#include "stores/paths.h"
#include "system/text_case.h"
#include "platform_shared/utf.h"

#include <platform/win/errors.h>
#include <platform/win/file.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat {
namespace {

namespace fs = std::filesystem;

constinit const HandleKind kFindKind{"find", false};

// The names of one folder that matched, taken when the search started;
// each is looked at again when it is handed out.
class FindObject final : public HandleObject {
 public:
  FindObject(fs::path folder, std::vector<std::string> names)
      : HandleObject(kFindKind), folder_(std::move(folder)), names_(std::move(names)) {}

  // Fills the next entry that still exists; false at the end.
  bool Next(WIN32_FIND_DATAW* data) {
    // Guards next_, so that threads sharing one handle are given different names.
    std::lock_guard guard(lock_);
    while (next_ < names_.size()) {
      const std::string& name = names_[next_++];
      struct stat st {};
      // The position has already moved on, so a name that is gone, or a link whose target is gone,
      // is skipped for good. *data is not touched until a name is found.
      if (stat((folder_ / name).c_str(), &st) != 0) {
        continue;
      }
      // The zeros also end cFileName, as at most MAX_PATH - 1 characters are copied into it, and
      // leave the alternate name empty.
      std::memset(data, 0, sizeof *data);
      WIN32_FILE_ATTRIBUTE_DATA attributes = AttributeDataOf(st);
      data->dwFileAttributes = attributes.dwFileAttributes;
      data->ftCreationTime = attributes.ftCreationTime;
      data->ftLastAccessTime = attributes.ftLastAccessTime;
      data->ftLastWriteTime = attributes.ftLastWriteTime;
      data->nFileSizeHigh = attributes.nFileSizeHigh;
      data->nFileSizeLow = attributes.nFileSizeLow;
      std::u16string wide = DecodeUtf8(name).value_or(u"");
      size_t n = std::min<size_t>(wide.size(), MAX_PATH - 1);
      std::copy_n(wide.begin(), n, data->cFileName);
      return true;
    }
    return false;
  }

 private:
  std::mutex lock_;
  fs::path folder_;
  std::vector<std::string> names_;
  size_t next_ = 0;
};

// '*' matches any run of characters, '?' any one; letters without regard
// to case. "*.*" matches every name, as it always has.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*") {
    pattern = u"*";
  }
  size_t p = 0;
  size_t n = 0;
  // The place of the last '*' and where in the name the part after it was last tried. On a
  // mismatch that '*' takes one character more: "a*b" against "axbb" tries 'b' at 1, 2 and then 3,
  // where both end together.
  size_t star = std::u16string_view::npos;
  size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || FoldChar(pattern[p]) == FoldChar(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  // Stars left over match nothing: "a*" accepts "a".
  while (p < pattern.size() && pattern[p] == u'*') {
    ++p;
  }
  return p == pattern.size();
}

HANDLE StartFind(std::u16string_view path, WIN32_FIND_DATAW* data) {
  size_t cut = path.find_last_of(u"\\/");
  if (cut == std::u16string_view::npos) {
    SetLastError(ERROR_PATH_NOT_FOUND);  // relative names are not mapped
    return INVALID_HANDLE_VALUE;
  }
  std::u16string_view pattern = path.substr(cut + 1);
  while (!pattern.empty() && pattern.back() == u' ') {
    pattern.remove_suffix(1);
  }
  // A path that ends in a separator names no entry to look for.
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  for (char16_t c : pattern) {
    if (c < 0x20 || std::u16string_view(u"<>:\"|").find(c) != std::u16string_view::npos) {
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  }
  DWORD error = ERROR_SUCCESS;
  // The separator stays with the folder part, so "C:\*.txt" maps "C:\" and not "C:".
  auto folder = MapPath(path.substr(0, cut + 1), &error);
  if (!folder) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  DIR* dir = opendir(folder->c_str());
  if (dir == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                     : ErrorFromErrno(errno, *folder));
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::pair<std::u16string, std::string>> found;  // folded name, host name
  // "C:\" has three characters; a folder with no Windows spelling reads as empty and counts as a
  // top too.
  bool drive_top = UnmapPath(*folder).value_or(u"").size() <= 3;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (drive_top && (name == "." || name == "..")) {
      continue;  // the top of a drive has no "." and ".."
    }
    // Host names that are not UTF-8 have no Windows spelling: not listed.
    auto decoded = DecodeUtf8(name);
    if (!decoded) {
      continue;
    }
    std::u16string wide = std::move(*decoded);
    if (Matches(pattern, wide)) {
      // Folded names make the order below ignore case; the host name settles ties between names
      // that differ only in case.
      for (char16_t& c : wide) {
        c = FoldChar(c);
      }
      found.emplace_back(std::move(wide), std::move(name));
    }
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& [folded, name] : found) {
    names.push_back(std::move(name));
  }
  auto find = std::make_shared<FindObject>(*folder, std::move(names));
  // The first entry is taken before a handle exists, so a search with no match, or whose matches
  // have all vanished, fails here and leaves nothing to close.
  if (!find->Next(data)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return AddHandle(std::move(find));
}

void NarrowFindData(const WIN32_FIND_DATAW& wide, WIN32_FIND_DATAA* narrow) {
  // Relies on both records having the same layout up to cFileName; only the names differ in
  // character size.
  std::memcpy(narrow, &wide, offsetof(WIN32_FIND_DATAW, cFileName));
  std::string name = WideToAnsi(std::u16string_view(wide.cFileName, WideLength(wide.cFileName)));
  size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
  std::memset(narrow->cFileName, 0, sizeof narrow->cFileName);
  std::memset(narrow->cAlternateFileName, 0, sizeof narrow->cAlternateFileName);
  name.copy(narrow->cFileName, n);
}

}  // namespace
}  // namespace plat

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (lpFileName == nullptr || lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return plat::StartFind(std::u16string_view(lpFileName, plat::WideLength(lpFileName)),
                         lpFindFileData);
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto find = plat::GetHandle<plat::FindObject>(hFindFile, plat::kFindKind);
  if (find == nullptr) {
    return FALSE;
  }
  if (lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!find->Next(lpFindFileData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (lpFileName == nullptr || lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  WIN32_FIND_DATAW wide{};
  HANDLE find = FindFirstFileW(plat::AnsiToWide(lpFileName).c_str(), &wide);
  // The caller's record is written only on success; on failure the error set by the wide call
  // stands.
  if (find != INVALID_HANDLE_VALUE) {
    plat::NarrowFindData(wide, lpFindFileData);
  }
  return find;
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  if (lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WIN32_FIND_DATAW wide{};
  if (!FindNextFileW(hFindFile, &wide)) {
    return FALSE;
  }
  plat::NarrowFindData(wide, lpFindFileData);
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) { return plat::CloseHandleOf(hFindFile, &plat::kFindKind); }
