#include "paths.h"

#include "state.h"
#include "utf.h"

#include <platform/win/errors.h>

#include <cctype>
#include <system_error>

namespace plat {
namespace {

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The existing entry of `dir` whose name matches `name` ignoring case, or
// `name` itself when there is none.
std::string ResolveComponent(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(dir / name, ec)) {
    return name;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string candidate = entry.path().filename().string();
    if (SameNameIgnoringCase(candidate, name)) {
      return candidate;
    }
  }
  return name;
}

}  // namespace

std::optional<std::filesystem::path> MapPath(std::u16string_view windows_path, DWORD* error) {
  auto fail = [&](DWORD code) -> std::optional<std::filesystem::path> {
    if (error != nullptr) {
      *error = code;
    }
    return std::nullopt;
  };
  if (windows_path.size() < 2 || windows_path[1] != u':' || windows_path[0] > 0x7F ||
      !std::isalpha(static_cast<int>(windows_path[0]))) {
    return fail(ERROR_PATH_NOT_FOUND);
  }
  std::filesystem::path host = std::filesystem::path(SystemRoot()) /
                               std::string(1, static_cast<char>(std::tolower(static_cast<int>(windows_path[0]))));
  std::string rest = ToUtf8(windows_path.substr(2));
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t next = rest.find_first_of("\\/", pos);
    if (next == std::string::npos) {
      next = rest.size();
    }
    std::string part = rest.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") {
      continue;
    }
    if (part == "..") {
      if (host.has_parent_path() && host.filename() != host.root_name()) {
        // Never climb above the drive folder.
        auto drive = std::filesystem::path(SystemRoot());
        if (host.parent_path().string().size() > drive.string().size()) {
          host = host.parent_path();
        }
      }
      continue;
    }
    if (part.find_first_of("<>:\"|?*") != std::string::npos) {
      return fail(ERROR_INVALID_NAME);
    }
    host /= ResolveComponent(host, part);
  }
  if (error != nullptr) {
    *error = ERROR_SUCCESS;
  }
  return host;
}

std::optional<std::u16string> UnmapPath(const std::filesystem::path& host_path) {
  std::filesystem::path root = std::filesystem::weakly_canonical(SystemRoot());
  std::filesystem::path full = std::filesystem::weakly_canonical(host_path);
  auto rel = full.lexically_relative(root);
  if (rel.empty() || rel.native().rfind("..", 0) == 0) {
    return std::nullopt;
  }
  auto it = rel.begin();
  std::string drive = it->string();
  if (drive.size() != 1 || !std::isalpha(static_cast<unsigned char>(drive[0]))) {
    return std::nullopt;
  }
  std::u16string out;
  out.push_back(static_cast<char16_t>(std::toupper(static_cast<unsigned char>(drive[0]))));
  out += u":";
  ++it;
  if (it == rel.end()) {
    out += u"\\";
  }
  for (; it != rel.end(); ++it) {
    out += u"\\";
    out += FromUtf8(it->string());
  }
  return out;
}

}  // namespace plat
