/*
 * Holds an INI file as decoded lines, answers look-ups on them and turns them back into bytes.
 * Load gets the bytes through ReadBytes, and Parse decodes, splits and indexes them. Look-ups go
 * by the index while indexed_ is set and otherwise scan lines_; either way the first section of a
 * name and the first key in it win. Every edit clears indexed_ before it looks for its section,
 * and the index is not rebuilt, so an edited file is scanned from then on. Edits stay in memory:
 * the caller has to write out what Serialize returns.
 */
#include "stores/ini_file.h"

#include "stores/file_ansi.h"
#include "stores/file_object.h"
#include "stores/paths.h"
#include "system/text_case.h"

#include <platform/win/errors.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>
#include <cerrno>

namespace plat {
namespace {

// The array also holds a closing zero, so its uses give the length 2.
constexpr char kUtf16Mark[] = "\xFF\xFE";

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Only LF ends a line, and one CR before it is dropped. A final line end adds no empty line:
// "a\r\n" gives just "a", while "a\r\n\r\nb" keeps the blank line between.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(u'\n', pos);
    if (end == std::u16string_view::npos) {
      end = text.size();
    }
    std::u16string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == u'\r') {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
    pos = end + 1;
  }
  return lines;
}

// Names each once (compared ignoring case), in the order first seen; the
// set of folded names keeps a long list linear.
class NameList {
 public:
  // The spelling seen first is the one kept.
  void Add(std::u16string_view name) {
    if (seen_.insert(FoldedName(name)).second) {
      names_.emplace_back(name);
    }
  }
  // Empties the list into the result, so it is the last call on the object.
  std::vector<std::u16string> Take() { return std::move(names_); }

 private:
  std::vector<std::u16string> names_;
  std::unordered_set<std::u16string> seen_;
};

}  // namespace

// The result points into the caller's text and must not outlive it; text of blanks alone gives an
// empty view.
std::u16string_view TrimBlanks(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool IniFile::ReadBytes(const std::filesystem::path& host, std::string* bytes, bool* missing,
                        DWORD* error) {
  bytes->clear();
  *missing = false;
  int fd = OpenRootFile(host, O_RDONLY, 0, ctl::HostOperation::kRead);
  if (fd < 0) {
    *missing = errno == ENOENT;
    *error = ErrorFromErrno(errno, host, ctl::HostOperation::kRead);
    return false;
  }
  char buffer[16384];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      // On a failed read *bytes keeps what had arrived, so callers must go by the result. A folder
      // can be opened for reading on Linux and fails only here, with EISDIR.
      if (n < 0) {
        // Saved first, as the calls below may change errno.
        const int err = errno;
        NoteRefusal(err, host, ctl::HostOperation::kRead);
        *error = err == EISDIR ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
        close(fd);
        return false;
      }
      break;
    }
    bytes->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  *error = ERROR_SUCCESS;
  return true;
}

std::optional<IniFile> IniFile::Load(const std::filesystem::path& host, DWORD* error) {
  std::string bytes;
  bool missing = false;
  // For a missing file *error stays set although a value is returned; exists() tells the two cases
  // apart.
  if (!ReadBytes(host, &bytes, &missing, error)) {
    return missing ? std::optional<IniFile>(IniFile()) : std::nullopt;
  }
  return Parse(bytes);
}

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile file;
  file.exists_ = true;
  std::u16string text;
  if (bytes.substr(0, 2) == std::string_view(kUtf16Mark, 2)) {
    file.encoding_ = IniEncoding::kUtf16;
    // A last odd byte is no character and is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      // Low byte first: 41 00 becomes 0x0041. The unsigned casts keep bytes above 7F from being
      // sign-extended into the other half.
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
  } else {
    text = AnsiToWide(bytes);
  }
  file.lines_ = SplitLines(text);
  file.IndexSections();
  return file;
}

void IniFile::IndexSections() {
  sections_.clear();
  std::optional<std::u16string> open;  // the folded name of the section being read
  size_t first = 0;
  auto close = [&](size_t end) {
    if (!open) {
      return;
    }
    // The first section of a name stays, and in it the first key of a name.
    auto [at, added] = sections_.try_emplace(std::move(*open));
    open.reset();
    if (!added) {
      return;
    }
    at->second.range = Range{first, end};
    for (size_t i = first; i < end; ++i) {
      if (auto entry = EntryOf(lines_[i])) {
        at->second.keys.try_emplace(FoldedName(entry->key), i);
      }
    }
  };
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (auto name = HeaderName(lines_[i])) {
      close(i);
      open = FoldedName(*name);
      first = i + 1;
    }
  }
  // No header follows the last section, so the end of the file closes it.
  close(lines_.size());
  indexed_ = true;
}

// Text after ']' is ignored, and without a ']' the rest of the line is the name: "[ a ] x" and
// "[a" both give "a". "[]" is a header too, with an empty name, so callers test the optional and
// not the text.
std::optional<std::u16string_view> IniFile::HeaderName(std::u16string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != u'[') {
    return std::nullopt;
  }
  line.remove_prefix(1);
  size_t close = line.find(u']');
  return TrimBlanks(close == std::u16string_view::npos ? line : line.substr(0, close));
}

// Splits at the first '=', so "path=a=b" has the key "path" and the value "a=b". The views point
// into the line and are good only while that line is unchanged.
std::optional<IniFile::Entry> IniFile::EntryOf(std::u16string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() == u';' || line.front() == u'[') {
    return std::nullopt;  // blank, comment or header
  }
  Entry entry;
  size_t equals = line.find(u'=');
  if (equals == std::u16string_view::npos) {
    entry.key = line;
    return entry;
  }
  entry.key = TrimBlanks(line.substr(0, equals));
  entry.value = TrimBlanks(line.substr(equals + 1));
  entry.has_equals = true;
  return entry;
}

std::optional<IniFile::Range> IniFile::FindSection(std::u16string_view section) const {
  section = TrimBlanks(section);
  if (indexed_) {
    auto found = sections_.find(FoldedName(section));
    if (found == sections_.end()) {
      return std::nullopt;
    }
    return found->second.range;
  }
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = HeaderName(lines_[i]);
    if (name && SameNameIgnoringCase(*name, section)) {
      size_t end = i + 1;
      // Any header ends the body, even one that repeats the same name.
      while (end < lines_.size() && !HeaderName(lines_[end])) {
        ++end;
      }
      return Range{i + 1, end};
    }
  }
  return std::nullopt;
}

std::vector<std::u16string> IniFile::SectionNames() const {
  NameList names;
  for (const auto& line : lines_) {
    if (auto name = HeaderName(line)) {
      names.Add(*name);
    }
  }
  return names.Take();
}

bool IniFile::HasSection(std::u16string_view section) const {
  return FindSection(section).has_value();
}

// Reads only the first section of that name; keys in a later one of the same name are not listed.
std::vector<std::u16string> IniFile::KeyNames(std::u16string_view section) const {
  NameList names;
  if (auto range = FindSection(section)) {
    for (size_t i = range->first; i < range->end; ++i) {
      if (auto entry = EntryOf(lines_[i])) {
        names.Add(entry->key);
      }
    }
  }
  return names.Take();
}

std::optional<std::u16string> IniFile::Value(std::u16string_view section,
                                             std::u16string_view key) const {
  if (indexed_) {
    auto found = sections_.find(FoldedName(TrimBlanks(section)));
    if (found == sections_.end()) {
      return std::nullopt;
    }
    auto line = found->second.keys.find(FoldedName(TrimBlanks(key)));
    if (line == found->second.keys.end()) {
      return std::nullopt;
    }
    // EntryOf cannot come back empty here: the index records only lines that gave an entry, and it
    // is not used once lines change. A bare key without '=' yields an empty value, not nullopt.
    return std::u16string(EntryOf(lines_[line->second])->value);
  }
  auto range = FindSection(section);
  if (!range) {
    return std::nullopt;
  }
  key = TrimBlanks(key);
  for (size_t i = range->first; i < range->end; ++i) {
    auto entry = EntryOf(lines_[i]);
    if (entry && SameNameIgnoringCase(entry->key, key)) {
      return std::u16string(entry->value);
    }
  }
  return std::nullopt;
}

std::vector<std::u16string> IniFile::SectionLines(std::u16string_view section) const {
  std::vector<std::u16string> out;
  if (auto range = FindSection(section)) {
    for (size_t i = range->first; i < range->end; ++i) {
      // Comments and blank lines are left out, and blanks around '=' go: " a = 1" comes out as
      // "a=1".
      if (auto entry = EntryOf(lines_[i])) {
        std::u16string line(entry->key);
        if (entry->has_equals) {
          line += u'=';
          line += entry->value;
        }
        out.push_back(std::move(line));
      }
    }
  }
  return out;
}

// Changes the first key of that name, keeping its spelling in the file, or adds the key, and the
// section if need be. The value is stored as given; blanks around it disappear only when it is
// read back. exists() is not changed by this.
void IniFile::SetValue(std::u16string_view section, std::u16string_view key,
                       std::u16string_view value) {
  indexed_ = false;  // lines move
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  auto range = FindSection(section);
  if (!range) {
    lines_.push_back(std::u16string(u"[").append(section).append(u"]"));
    lines_.push_back(std::u16string(key).append(u"=").append(value));
    return;
  }
  // Moves past entries and comments but not blank lines, so the gap before the next section stays
  // below the new key. With a body of "a=1", "; note" and a blank line, the key goes in after the
  // note; with an empty body, right under the header.
  size_t last_entry = range->first;  // where a new key goes
  for (size_t i = range->first; i < range->end; ++i) {
    auto entry = EntryOf(lines_[i]);
    if (!entry) {
      if (!TrimBlanks(lines_[i]).empty()) {
        last_entry = i + 1;  // comments stay above new keys
      }
      continue;
    }
    if (SameNameIgnoringCase(entry->key, key)) {
      lines_[i] = std::u16string(entry->key) + u"=" + std::u16string(value);
      return;
    }
    last_entry = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last_entry),
                std::u16string(key) + u"=" + std::u16string(value));
}

void IniFile::DeleteKey(std::u16string_view section, std::u16string_view key) {
  indexed_ = false;  // lines move
  auto range = FindSection(section);
  if (!range) {
    return;
  }
  key = TrimBlanks(key);
  // Runs from the last line up, so an erase does not shift lines still to be visited. Every repeat
  // of the key goes, or a later one would become its value.
  for (size_t i = range->end; i-- > range->first;) {
    auto entry = EntryOf(lines_[i]);
    if (entry && SameNameIgnoringCase(entry->key, key)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void IniFile::DeleteSection(std::u16string_view section) {
  indexed_ = false;  // lines move
  // Every section of that name goes, so that no later one takes its place.
  while (auto range = FindSection(section)) {
    // Starts at first - 1 to take the header along. The loop ends because each pass shortens
    // lines_ and FindSection scans afresh; with indexed_ still set it would keep answering the old
    // range.
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->first - 1),
                 lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
  }
}

void IniFile::ReplaceSection(std::u16string_view section,
                             const std::vector<std::u16string>& lines) {
  indexed_ = false;  // lines move
  auto range = FindSection(section);
  if (!range) {
    lines_.push_back(std::u16string(u"[").append(TrimBlanks(section)).append(u"]"));
    lines_.insert(lines_.end(), lines.begin(), lines.end());
    return;
  }
  // The header line stays, while the whole body, comments included, gives way to the new lines
  // exactly as passed.
  auto first = lines_.begin() + static_cast<std::ptrdiff_t>(range->first);
  lines_.erase(first, lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
  // The position is worked out again, since the erase made `first` invalid.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(range->first), lines.begin(),
                lines.end());
}

// Writes the encoding Parse found; a file that was missing has the default, ANSI. Each line gets
// CR LF, so a last line that had no line end gains one.
std::string IniFile::Serialize() const {
  std::string bytes;
  if (encoding_ == IniEncoding::kUtf16) {
    bytes.append(kUtf16Mark, 2);
    for (const auto& line : lines_) {
      for (char16_t c : line + u"\r\n") {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
      }
    }
    return bytes;
  }
  for (const auto& line : lines_) {
    bytes += WideToAnsi(line);
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace plat
