#include "stores/file_ansi.h"
#include "stores/file_object.h"
#include "stores/ini_file.h"
#include "stores/paths.h"
#include "system/state.h"
#include "stores/temp_files.h"
#include "platform_shared/utf.h"

#include <platform/win/codepage.h>
#include <platform/win/errors.h>
#include <platform/win/ini.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>

namespace plat {
namespace {

namespace fs = std::filesystem;

// What a read answers before it is copied into the caller's buffer: one
// value, or a list of names or lines.
struct ProfileAnswer {
  bool is_list = false;
  std::vector<std::u16string> items;
  DWORD error = ERROR_SUCCESS;
};

std::u16string_view View(const WCHAR* text) { return {text, WideLength(text)}; }

// Host path of a profile name: no name means win.ini, a bare name a file
// in the Windows folder.
std::optional<fs::path> ProfilePath(const WCHAR* file_name, DWORD* error) {
  std::u16string name = file_name != nullptr ? std::u16string(View(file_name)) : u"win.ini";
  if (name.find_first_of(u"\\/:") == std::u16string::npos) {
    name = u"C:\\Windows\\" + name;
  }
  return MapPath(name, error);
}

// The parses of the profiles read last. A caller that reads a file key by
// key reads its bytes at every call (a change by any writer is seen at
// once), but a file whose bytes are those parsed before, in the same ANSI
// code page, is not parsed again: a read costs one read of the file.
struct ParsedProfile {
  fs::path host;
  UINT code_page = 0;
  std::string bytes;
  std::shared_ptr<const IniFile> file;
};
constexpr size_t kParsesKept = 4;
std::mutex g_parses_lock;
std::deque<ParsedProfile> g_parses;  // the latest last

// A profile as read now, for reading only; null with the Windows error.
std::shared_ptr<const IniFile> LoadProfile(const WCHAR* file_name, DWORD* error) {
  auto host = ProfilePath(file_name, error);
  if (!host) {
    return nullptr;
  }
  std::string bytes;
  bool missing = false;
  if (!IniFile::ReadBytes(*host, &bytes, &missing, error)) {
    return missing ? std::make_shared<const IniFile>() : nullptr;
  }
  const UINT code_page = GetACP();
  std::lock_guard guard(g_parses_lock);
  for (auto it = g_parses.begin(); it != g_parses.end(); ++it) {
    if (it->host == *host && it->code_page == code_page && it->bytes == bytes) {
      ParsedProfile hit = std::move(*it);
      g_parses.erase(it);
      g_parses.push_back(std::move(hit));
      return g_parses.back().file;
    }
  }
  auto file = std::make_shared<const IniFile>(IniFile::Parse(bytes));
  if (g_parses.size() == kParsesKept) {
    g_parses.pop_front();
  }
  g_parses.push_back(ParsedProfile{*host, code_page, std::move(bytes), file});
  return file;
}

// Every write holds this lock file, so that two writers (threads or
// processes on the same root) never lose each other's change.
class WriteLock {
 public:
  WriteLock() {
    fs::path dir = fs::path(SystemRoot()) / ".share";
    std::error_code ec;
    fs::create_directories(dir, ec);
    fd_ = open((dir / "profiles.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {}
  }
  ~WriteLock() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  int fd_ = -1;
};

DWORD WriteAll(int fd, const std::string& bytes, const fs::path& host) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      NoteRefusal(err, host, ctl::HostOperation::kWrite);
      return err == ENOSPC || err == EDQUOT ? ERROR_DISK_FULL
             : err == EFBIG                 ? ERROR_FILE_TOO_LARGE
                                            : ERROR_WRITE_FAULT;
    }
    done += static_cast<size_t>(n);
  }
  if (fdatasync(fd) == 0 || errno == EINVAL) return ERROR_SUCCESS;
  NoteRefusal(errno, host, ctl::HostOperation::kWrite);
  return ERROR_WRITE_FAULT;
}

// Replaces the file in one step: the new text goes to a file beside it,
// which is then renamed over it, so that a reader sees the old or the new
// file and never a part.
DWORD SaveProfile(const fs::path& host, const std::string& old_bytes, const std::string& bytes) {
  if (bytes.size() > old_bytes.size() &&
      TakeDiskBytes(bytes.size() - old_bytes.size()) < bytes.size() - old_bytes.size()) {
    return ERROR_DISK_FULL;
  }
  RemoveDeadWritersTemps(host, ".~");
  static std::atomic<unsigned> counter{0};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".~%d-%u", static_cast<int>(getpid()), counter.fetch_add(1));
  fs::path temp = host;
  temp += suffix;
  int fd = OpenRootFile(temp, O_WRONLY | O_CREAT | O_EXCL, 0666, ctl::HostOperation::kWrite);
  if (fd < 0) {
    return ErrorFromErrno(errno, host, ctl::HostOperation::kWrite);
  }
  DWORD error = WriteAll(fd, bytes, host);
  StampWriteTime(fd);
  close(fd);
  if (error == ERROR_SUCCESS) {
    struct stat st {};
    auto replace = [&]() -> DWORD {
      return rename(temp.c_str(), host.c_str()) == 0
                 ? ERROR_SUCCESS
                 : ErrorFromErrno(errno, host, ctl::HostOperation::kWrite);
    };
    // An open of the file that denies writing holds the file as it is.
    error =
        stat(host.c_str(), &st) == 0 ? ShareEntry::Exclusive(st, kShareWrite, replace) : replace();
  }
  if (error != ERROR_SUCCESS) {
    unlink(temp.c_str());
  }
  return error;
}

// Loads, changes and saves a profile under the write lock. A change that
// leaves the text as it was writes nothing.
template <class Change>
BOOL ChangeProfile(const WCHAR* file_name, bool create, Change change) {
  DWORD error = ERROR_SUCCESS;
  auto host = ProfilePath(file_name, &error);
  if (!host) {
    SetLastError(error);
    return FALSE;
  }
  WriteLock lock;
  auto file = IniFile::Load(*host, &error);
  if (!file) {
    SetLastError(error);
    return FALSE;
  }
  if (!file->exists() && !create) {
    return TRUE;  // nothing to remove
  }
  std::string before = file->exists() ? file->Serialize() : std::string();
  change(*file);
  std::string after = file->Serialize();
  if (file->exists() && after == before) {
    return TRUE;
  }
  error = SaveProfile(*host, before, after);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

// One pair of matching quotes around a value goes.
std::u16string Unquote(std::u16string value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

ProfileAnswer ReadString(const WCHAR* section, const WCHAR* key, const WCHAR* fallback,
                         const WCHAR* file_name) {
  ProfileAnswer answer;
  DWORD error = ERROR_SUCCESS;
  auto file = LoadProfile(file_name, &error);
  answer.error = error;
  if (section == nullptr || key == nullptr) {
    answer.is_list = true;
    if (file) {
      answer.items = section == nullptr ? file->SectionNames() : file->KeyNames(View(section));
    }
    return answer;
  }
  std::optional<std::u16string> value;
  if (file) {
    value = file->Value(View(section), View(key));
  }
  if (value) {
    answer.items.push_back(Unquote(std::move(*value)));
  } else {
    std::u16string_view text = fallback != nullptr ? View(fallback) : std::u16string_view();
    while (!text.empty() && text.back() == u' ') {
      text.remove_suffix(1);
    }
    answer.items.emplace_back(text);
    if (answer.error == ERROR_SUCCESS) {
      answer.error = ERROR_FILE_NOT_FOUND;  // what Windows leaves for a missing key
    }
  }
  return answer;
}

ProfileAnswer ReadSection(const WCHAR* section, const WCHAR* file_name) {
  ProfileAnswer answer;
  answer.is_list = true;
  DWORD error = ERROR_SUCCESS;
  auto file = LoadProfile(file_name, &error);
  answer.error = error;
  if (file) {
    answer.items = file->SectionLines(View(section));
  }
  return answer;
}

// Copies an answer into a buffer of `size` characters with the documented
// rules: a value cut to fit answers size - 1, a list cut to fit ends with two
// NULs and answers size - 2.
template <class Char>
DWORD CopyAnswer(const std::vector<std::basic_string<Char>>& items, bool is_list, Char* buffer,
                 DWORD size) {
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!is_list) {
    const auto& value = items.front();
    if (value.size() < size) {
      std::copy(value.begin(), value.end(), buffer);
      buffer[value.size()] = 0;
      return static_cast<DWORD>(value.size());
    }
    std::copy_n(value.begin(), size - 1, buffer);
    buffer[size - 1] = 0;
    SetLastError(ERROR_MORE_DATA);
    return size - 1;
  }
  std::basic_string<Char> joined;
  for (const auto& item : items) {
    joined += item;
    joined.push_back(0);
  }
  if (joined.size() < size) {
    std::copy(joined.begin(), joined.end(), buffer);
    buffer[joined.size()] = 0;
    if (joined.empty() && size >= 2) {
      buffer[1] = 0;
    }
    return static_cast<DWORD>(joined.size());
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  std::copy_n(joined.begin(), size - 2, buffer);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  SetLastError(ERROR_MORE_DATA);
  return size - 2;
}

DWORD CopyWide(const ProfileAnswer& answer, WCHAR* buffer, DWORD size) {
  SetLastError(answer.error);
  return CopyAnswer(answer.items, answer.is_list, buffer, size);
}

DWORD CopyAnsi(const ProfileAnswer& answer, CHAR* buffer, DWORD size) {
  std::vector<std::string> items;
  for (const auto& item : answer.items) {
    items.push_back(WideToAnsi(item));
  }
  SetLastError(answer.error);
  return CopyAnswer(items, answer.is_list, buffer, size);
}

// An ANSI argument as UTF-16 that keeps a null pointer null.
class WideArg {
 public:
  explicit WideArg(const CHAR* text)
      : null_(text == nullptr), text_(null_ ? u"" : AnsiToWide(text)) {}
  const WCHAR* get() const { return null_ ? nullptr : text_.c_str(); }

 private:
  bool null_;
  std::u16string text_;
};

// A value read as a number: leading decimal digits with an optional sign,
// 0 without digits; more than 32 bits stop at the largest number.
UINT ParseProfileInt(std::u16string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') {
      break;
    }
    value = std::min<std::uint64_t>(value * 10 + (c - u'0'), 0xFFFFFFFFull);
  }
  auto result = static_cast<UINT>(value);
  return negative ? 0u - result : result;
}

std::vector<std::u16string> SplitMultiString(const WCHAR* text) {
  std::vector<std::u16string> lines;
  while (text != nullptr && *text != 0) {
    std::u16string_view line = View(text);
    lines.emplace_back(line);
    text += line.size() + 1;
  }
  return lines;
}

}  // namespace
}  // namespace plat

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  return plat::CopyWide(plat::ReadString(lpAppName, lpKeyName, lpDefault, lpFileName),
                        lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  plat::WideArg section(lpAppName), key(lpKeyName), fallback(lpDefault), file(lpFileName);
  return plat::CopyAnsi(plat::ReadString(section.get(), key.get(), fallback.get(), file.get()),
                        lpReturnedString, nSize);
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault,
                                  LPCWSTR lpFileName) {
  if (lpAppName == nullptr || lpKeyName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<UINT>(nDefault);
  }
  DWORD error = ERROR_SUCCESS;
  auto file = plat::LoadProfile(lpFileName, &error);
  std::optional<std::u16string> value;
  if (file) {
    value = file->Value(plat::View(lpAppName), plat::View(lpKeyName));
  }
  if (!value) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return static_cast<UINT>(nDefault);
  }
  SetLastError(ERROR_SUCCESS);
  return plat::ParseProfileInt(plat::Unquote(std::move(*value)));
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                  LPCSTR lpFileName) {
  plat::WideArg section(lpAppName), key(lpKeyName), file(lpFileName);
  return GetPrivateProfileIntW(section.get(), key.get(), nDefault, file.get());
}

DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                       LPCWSTR lpFileName) {
  if (lpAppName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return plat::CopyWide(plat::ReadSection(lpAppName, lpFileName), lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize,
                                       LPCSTR lpFileName) {
  if (lpAppName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  plat::WideArg section(lpAppName), file(lpFileName);
  return plat::CopyAnsi(plat::ReadSection(section.get(), file.get()), lpReturnedString, nSize);
}

DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize,
                                            LPCWSTR lpFileName) {
  return plat::CopyWide(plat::ReadString(nullptr, nullptr, nullptr, lpFileName), lpszReturnBuffer,
                        nSize);
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                       LPCWSTR lpFileName) {
  if (lpAppName == nullptr) {
    if (lpKeyName == nullptr && lpString == nullptr) {
      return TRUE;  // the request to flush a cache; every write is already on disk
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string_view section = plat::View(lpAppName);
  if (lpKeyName == nullptr) {
    return plat::ChangeProfile(lpFileName, false,
                               [&](plat::IniFile& file) { file.DeleteSection(section); });
  }
  std::u16string_view key = plat::View(lpKeyName);
  if (lpString == nullptr) {
    return plat::ChangeProfile(lpFileName, false,
                               [&](plat::IniFile& file) { file.DeleteKey(section, key); });
  }
  std::u16string_view value = plat::View(lpString);
  return plat::ChangeProfile(lpFileName, true,
                             [&](plat::IniFile& file) { file.SetValue(section, key, value); });
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName) {
  plat::WideArg section(lpAppName), key(lpKeyName), value(lpString), file(lpFileName);
  return WritePrivateProfileStringW(section.get(), key.get(), value.get(), file.get());
}

BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (lpAppName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string_view section = plat::View(lpAppName);
  if (lpString == nullptr) {
    return plat::ChangeProfile(lpFileName, false,
                               [&](plat::IniFile& file) { file.DeleteSection(section); });
  }
  auto lines = plat::SplitMultiString(lpString);
  return plat::ChangeProfile(lpFileName, true,
                             [&](plat::IniFile& file) { file.ReplaceSection(section, lines); });
}
