#include "pp_identity.h"

#include <platform/control.h>
#include <platform/win32.h>

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <string_view>
#include <vector>

namespace {

// The name every user of a system root had before the command named the
// real user: the platform's default user.
constexpr char16_t kSharedProfile[] = u"User";

// The real user's login name, or the user's number where the user
// database has no entry (a container's user without one).
std::string RealUserName() {
  const uid_t uid = ::getuid();
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr && found->pw_name[0] != '\0')
    return found->pw_name;
  return std::to_string(uid);
}

// Whether the users' hive holds a key named `name`.
bool HasUserKey(const std::u16string& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_USERS, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

}  // namespace

std::u16string pp_Utf16(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::u16string out(static_cast<size_t>(needed > 0 ? needed : 0), u'\0');
  if (needed > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), needed);
  return out;
}

std::u16string pp_ComputerName(const std::string& host) {
  constexpr size_t kComputerNameChars = MAX_COMPUTERNAME_LENGTH;
  std::string name = host.substr(0, host.find('.'));
  if (name.size() > kComputerNameChars) name.resize(kComputerNameChars);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return pp_Utf16(name);
}

void pp_UseRealIdentity() {
  const std::u16string user = pp_Utf16(RealUserName());
  ctl::SetUserName(user);
  char host[HOST_NAME_MAX + 1] = {};
  if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0')
    ctl::SetComputerName(pp_ComputerName(host));
  ctl::SetUserProfile(!HasUserKey(user) && HasUserKey(kSharedProfile) ? kSharedProfile : u"");
}
