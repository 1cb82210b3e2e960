#include "stores/paths.h"

#include "stores/file_times.h"
#include "system/state.h"
#include "system/text_case.h"
#include "platform_shared/utf.h"

#include <platform/win/errors.h>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <iterator>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace plat {
namespace {

namespace fs = std::filesystem;

// Longest name of one component, and of a path with the "\\?\" prefix.
constexpr size_t kMaxComponent = 255;
constexpr size_t kMaxLongPath = 32767;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool IsInvalidNameChar(char16_t c) {
  return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' ||
         c == u'*';
}

// A folder's entries as listed, for names asked in another case or not
// there at all (a driver looks for its optional files at every call).
// Adding, removing or renaming an entry changes the folder's modification
// and change times; a listing is kept only when those times lie settled
// well before it was taken (file times are coarser than the clock), so
// that any later change shows as other times, and one stat checks it.
struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  long long mtime_ns = 0, ctime_ns = 0;
  struct Entry {
    std::u16string wide;
    std::string name;
    bool link = false;
  };
  std::vector<Entry> entries;
};
constexpr size_t kMostListings = 32;
constexpr size_t kMostListed = 512;
std::mutex g_listings_lock;
std::map<std::string, Listing> g_listings;

const ResetHook g_reset_listings([] {
  std::lock_guard lock(g_listings_lock);
  g_listings.clear();
});

bool SameFolder(const Listing& listing, const struct stat& st) {
  return listing.device == st.st_dev && listing.inode == st.st_ino &&
         listing.mtime_ns == Nanoseconds(st.st_mtim) && listing.ctime_ns == Nanoseconds(st.st_ctim);
}

// The entry of a listing whose name matches without regard to case.
std::optional<std::string> Match(const std::vector<Listing::Entry>& entries,
                                 std::u16string_view name, bool* link) {
  for (const Listing::Entry& entry : entries) {
    if (SameNameIgnoringCase(entry.wide, name)) {
      *link = entry.link;
      return entry.name;
    }
  }
  return std::nullopt;
}

// The existing entry of `dir` whose name matches `name` without regard to
// case, or nullopt when there is none; *link tells whether it is a link.
std::optional<std::string> FindEntryNoCase(const fs::path& dir, std::u16string_view name,
                                           bool* link) {
  std::error_code ec;
  std::string exact = ToUtf8(name);
  const fs::file_type type = fs::symlink_status(dir / exact, ec).type();
  if (type != fs::file_type::not_found && !ec) {
    *link = type == fs::file_type::symlink;
    return exact;
  }
  struct stat before {};
  const bool looked = ::stat(dir.c_str(), &before) == 0;
  if (looked) {
    std::lock_guard lock(g_listings_lock);
    auto known = g_listings.find(dir.native());
    if (known != g_listings.end()) {
      if (SameFolder(known->second, before)) return Match(known->second.entries, name, link);
      g_listings.erase(known);
    }
  }
  // Taken before the folder is read: a change after it gets a later time.
  const long long now_ns = PlatformNowNs();
  Listing listing;
  bool whole = true;  // a folder too large is looked through but not kept
  std::optional<std::string> found;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    // A host name that is not UTF-8 matches no Windows name.
    auto wide = DecodeUtf8(candidate);
    if (!wide) continue;
    std::error_code type_ec;
    // An entry whose kind cannot be told counts as a link.
    const bool is_link = it->is_symlink(type_ec) || type_ec;
    if (!found && SameNameIgnoringCase(*wide, name)) {
      found = candidate;
      *link = is_link;
    }
    if (listing.entries.size() < kMostListed) {
      listing.entries.push_back({std::move(*wide), std::move(candidate), is_link});
    } else {
      whole = false;
    }
  }
  const long long settled_before = now_ns - kSettledNs;
  struct stat after {};
  if (whole && !ec && looked && ::stat(dir.c_str(), &after) == 0 &&
      before.st_dev == after.st_dev && before.st_ino == after.st_ino &&
      Nanoseconds(after.st_mtim) < settled_before && Nanoseconds(after.st_ctim) < settled_before) {
    listing.device = after.st_dev;
    listing.inode = after.st_ino;
    listing.mtime_ns = Nanoseconds(after.st_mtim);
    listing.ctime_ns = Nanoseconds(after.st_ctim);
    std::lock_guard lock(g_listings_lock);
    if (g_listings.size() >= kMostListings) g_listings.erase(g_listings.begin());
    g_listings.insert_or_assign(dir.native(), std::move(listing));
  }
  return found;
}

// Whether `path` lies at or below `root`, both without links, dots or
// doubled separators.
bool IsBeneath(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty() && std::next(r) == root.end()) break;  // a trailing separator
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// Where a mapped path really leads once the links among its existing
// folders and its last name are followed: the system root is the whole
// file system the drivers see, and a link planted inside it must not carry
// a file or folder operation out of it.
bool StaysInsideRoot(const fs::path& host) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::path(SystemRoot()), ec);
  if (ec) return false;
  // A link whose target does not exist yet is followed by hand: creating
  // the file would make it wherever the link points.
  fs::path target = host;
  for (int hops = 0; fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
    if (hops == 40) return false;  // the host's own limit on a chain of links
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) return false;
    // A relative target counts from the link's real folder.
    const fs::path folder = fs::weakly_canonical(target.parent_path(), ec);
    if (ec) return false;
    target = folder / next;
  }
  const fs::path real = fs::weakly_canonical(target, ec);
  if (ec) return false;
  return IsBeneath(real, root);
}

// Whether `host` exists as spelt with no link anywhere on its way (the
// last name included): then the walk below would find every name as it
// is and meet no link, and one call answers what it would ask name by name.
bool ExistsWithoutLinks(const fs::path& host) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof how);
  if (fd < 0) return false;  // missing, a link met, or no such call: the walk tells
  ::close(static_cast<int>(fd));
  return true;
}

}  // namespace

char16_t FoldCase(char16_t c) { return FoldChar(c); }

bool SameNameNoCase(std::u16string_view a, std::u16string_view b) {
  return SameNameIgnoringCase(a, b);
}

std::optional<fs::path> MapPath(std::u16string_view path, DWORD* error) {
  auto fail = [&](DWORD code) -> std::optional<fs::path> {
    if (error != nullptr) {
      *error = code;
    }
    return std::nullopt;
  };
  size_t limit = MAX_PATH - 1;
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] == u'?' &&
      IsSeparator(path[3])) {
    path.remove_prefix(4);
    limit = kMaxLongPath;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // "\\server\share\..." and the device namespace "\\.\": no network here.
    return fail(path.size() >= 3 && path[2] == u'.' ? ERROR_PATH_NOT_FOUND : ERROR_BAD_NETPATH);
  }
  if (path.size() > limit) {
    return fail(ERROR_FILENAME_EXCED_RANGE);
  }
  if (path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != u':' || !IsSeparator(path[2])) {
    // Relative to a current folder or drive, or no drive at all.
    return fail(path.size() >= 2 && path[1] == u':' && !IsDriveLetter(path[0])
                    ? ERROR_INVALID_NAME
                    : ERROR_PATH_NOT_FOUND);
  }

  std::vector<std::u16string_view> parts;
  size_t pos = 3;
  while (pos <= path.size()) {
    size_t next = pos;
    while (next < path.size() && !IsSeparator(path[next])) {
      ++next;
    }
    std::u16string_view part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part == u"..") {
      if (!parts.empty()) {
        parts.pop_back();  // at the drive's top ".." stays there
      }
      continue;
    }
    // Windows drops trailing dots and blanks of a name.
    while (part != u"." && !part.empty() && (part.back() == u'.' || part.back() == u' ')) {
      part.remove_suffix(1);
    }
    if (part.empty() || part == u".") {
      continue;
    }
    for (char16_t c : part) {
      if (IsInvalidNameChar(c)) {
        return fail(ERROR_INVALID_NAME);
      }
    }
    // A name with an unpaired surrogate has no UTF-8 spelling of its own: it
    // would land on the file of another name.
    if (!IsWellFormedUtf16(part)) {
      return fail(ERROR_INVALID_NAME);
    }
    if (part.size() > kMaxComponent) {
      return fail(ERROR_FILENAME_EXCED_RANGE);
    }
    parts.push_back(part);
  }

  char drive = static_cast<char>(FoldCase(path[0]) - u'A' + 'a');
  fs::path host = fs::path(SystemRoot()) / std::string(1, drive);
  fs::path as_spelt = host;
  for (std::u16string_view part : parts) {
    as_spelt /= ToUtf8(part);
  }
  std::optional<fs::path> found_fast;
  if (ExistsWithoutLinks(as_spelt)) {
    found_fast = as_spelt;
  } else if (!parts.empty() && ExistsWithoutLinks(as_spelt.parent_path())) {
    // Only the last name is left to look up (a file about to be made, or
    // one spelt in another case).
    bool link = false;
    const std::optional<std::string> last =
        FindEntryNoCase(as_spelt.parent_path(), parts.back(), &link);
    found_fast = last ? as_spelt.parent_path() / *last : as_spelt;
    if (link && !StaysInsideRoot(*found_fast)) {
      return fail(ERROR_ACCESS_DENIED);
    }
  }
  if (found_fast) {
    if (error != nullptr) {
      *error = ERROR_SUCCESS;
    }
    return found_fast;
  }
  // Names are looked up one by one below the drive's folder: while no link
  // is met on the way (the drive's folder included) the path stays inside
  // the root by its words alone, and the links need no following.
  std::error_code ec;
  const fs::file_type drive_type = fs::symlink_status(host, ec).type();
  bool linked =
      drive_type == fs::file_type::symlink || (ec && drive_type != fs::file_type::not_found);
  bool exists = drive_type != fs::file_type::not_found;
  for (std::u16string_view part : parts) {
    std::optional<std::string> found;
    if (exists) {
      bool link = false;
      found = FindEntryNoCase(host, part, &link);
      exists = found.has_value();
      linked = linked || link;
    }
    host /= found ? *found : ToUtf8(part);
  }
  if (linked && !StaysInsideRoot(host)) {
    return fail(ERROR_ACCESS_DENIED);
  }
  if (error != nullptr) {
    *error = ERROR_SUCCESS;
  }
  return host;
}

std::optional<std::u16string> UnmapPath(const fs::path& host_path) {
  std::error_code ec;
  fs::path root;
  fs::path full;
  const std::string& root_text = SystemRoot();
  const std::string& host_text = host_path.native();
  if (!root_text.empty() && root_text.front() == '/' && host_text.size() > root_text.size() &&
      host_text.starts_with(root_text) && host_text[root_text.size()] == '/' &&
      ExistsWithoutLinks(host_path)) {
    // The path exists as spelt through the root's own folders with no link
    // on its way: both are their own real paths once their dots are
    // dropped, and no link needs reading name by name.
    root = fs::path(root_text).lexically_normal();
    full = host_path.lexically_normal();
  } else {
    root = fs::weakly_canonical(root_text, ec);
    full = fs::weakly_canonical(host_path, ec);
    if (ec) {
      return std::nullopt;
    }
  }
  if (!root.has_filename()) {
    root = root.parent_path();  // a trailing separator
  }
  fs::path rel = full.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") {
    return std::nullopt;
  }
  auto it = rel.begin();
  std::string drive = it->string();
  if (drive.size() != 1 || drive[0] < 'a' || drive[0] > 'z') {
    return std::nullopt;
  }
  std::u16string out(1, static_cast<char16_t>(drive[0] - 'a' + 'A'));
  out += u":";
  ++it;
  if (it == rel.end() || it->empty()) {
    return out + u"\\";
  }
  for (; it != rel.end(); ++it) {
    if (it->empty() || *it == ".") {
      continue;
    }
    auto name = DecodeUtf8(it->string());
    if (!name) {
      return std::nullopt;  // a host name that does not decode has no Windows path
    }
    out += u"\\";
    out += *name;
  }
  return out;
}

}  // namespace plat
