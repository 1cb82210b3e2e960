#include "pp_messages.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

// The sanitizers' own setting of where their reports go; present only in a
// sanitizer build.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Texts of the messages that say a font could not be loaded, whichever
// part of the library says it.
bool FontText(std::string_view text) {
  for (std::string_view part :
       {"some font thing failed", "Couldn't create a font", "could not create", "failed to load",
        "Couldn't find a font", "Embedded font file may be invalid", "font file"})
    if (Contains(text, part)) return true;
  return false;
}

// libjpeg's messages about the data it decodes, as poppler passes them on.
bool JpegText(std::string_view text) {
  return Contains(text, "JPEG") || Contains(text, "Huffman") || StartsWith(text, "Corrupt ");
}

// poppler's word that a form field's look names a font its form does not
// hold, when it builds that look itself (a form asking for its looks to be
// made, /NeedAppearances): the fonts every form may name without holding
// them (Helvetica as "Helv", ZapfDingbats for the marks of check boxes and
// radio buttons as "ZaDb") are drawn by poppler's own, as they should be;
// text in any other such font is drawn in another.
enum class FontTag { kNone, kStandard, kOther };
FontTag UnknownFontTag(std::string_view text) {
  constexpr std::string_view kTag = "Unknown font tag '";
  if (!StartsWith(text, kTag)) return FontTag::kNone;
  const std::string_view tag = text.substr(kTag.size());
  return tag == "ZaDb'" || tag == "Helv'" ? FontTag::kStandard : FontTag::kOther;
}

// poppler's word that an object was not where the file's cross-reference
// table said and the table is being rebuilt: a damaged file it repairs,
// whose pages are then drawn whole.
bool RepairText(std::string_view text) {
  return StartsWith(text, "xref num ") && Contains(text, "not found but needed");
}

// The passes on of the standard error's lines: at most this many other
// lines, each once.
constexpr size_t kMaxPassed = 1000;
// A line longer than this is cut there.
constexpr size_t kMaxLine = 4096;

// The one that runs, for Note.
std::mutex g_activeLock;
LibraryMessages* g_active = nullptr;

}  // namespace

bool pp_ClassifyLibraryLine(std::string_view line, LibraryMessage* kind, bool* ignored) {
  *ignored = false;
  // The allocator's refusal of a size no allocation can have, or of one
  // the memory left cannot hold: what needed it (an image of rows too wide
  // to hold, a glyph stretched a billion per cent, a decoder's lines) is
  // left out of the page.
  if (StartsWith(line, "Bogus memory allocation size") || line == "Out of memory") {
    *kind = LibraryMessage::kInternal;
    return true;
  }
  // poppler's lines: "<category>: <message>" or "<category> (<offset>): <message>".
  static constexpr struct {
    std::string_view category;
    int meaning;  // 0 damaged, 1 drawn in part, 2 worked round (no kind)
  } kCategories[] = {{"Syntax Warning", 2},        {"Syntax Error", 0},    {"Config Error", 2},
                     {"Command Line Error", 2},    {"I/O Error", 0},       {"Permission Error", 2},
                     {"Unimplemented Feature", 2}, {"Internal Error", 1}};
  for (const auto& c : kCategories) {
    if (!StartsWith(line, c.category)) continue;
    std::string_view rest = line.substr(c.category.size());
    if (StartsWith(rest, " (")) {
      const size_t close = rest.find("): ");
      if (close == std::string_view::npos) continue;
      rest.remove_prefix(close + 1);
    }
    if (!StartsWith(rest, ": ")) continue;
    const std::string_view message = rest.substr(2);
    if (const FontTag tag = UnknownFontTag(message); tag != FontTag::kNone) {
      if (tag == FontTag::kStandard) {
        *ignored = true;
        return false;
      }
      *kind = LibraryMessage::kFont;
    } else if (FontText(message)) {
      *kind = LibraryMessage::kFont;
    } else if (c.meaning == 2) {
      *ignored = true;
      return false;
    } else if (c.meaning == 0 || JpegText(message) || RepairText(message)) {
      *kind = LibraryMessage::kDamaged;
    } else {
      *kind = LibraryMessage::kInternal;
    }
    return true;
  }
  // libjpeg's own lines, when a library lets it write them.
  if (StartsWith(line, "Corrupt JPEG data") || StartsWith(line, "Premature end of JPEG file")) {
    *kind = LibraryMessage::kDamaged;
    return true;
  }
  return false;
}

LibraryMessages::~LibraryMessages() { Stop(); }

bool LibraryMessages::Start() {
  if (saved_ >= 0) return true;
  std::fflush(stderr);
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0) return false;
  if (::pipe2(pipe_, O_CLOEXEC) != 0) {
    ::close(saved_);
    saved_ = -1;
    return false;
  }
  if (::dup2(pipe_[1], STDERR_FILENO) < 0) {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
    ::close(saved_);
    saved_ = -1;
    return false;
  }
  ::close(pipe_[1]);
  pipe_[1] = -1;
  if (__sanitizer_set_report_fd != nullptr)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(saved_)));
  reader_ = std::thread([this] { Read(); });
  std::lock_guard guard(g_activeLock);
  g_active = this;
  return true;
}

void LibraryMessages::Note(std::string_view line) {
  std::lock_guard guard(g_activeLock);
  if (g_active != nullptr) g_active->Take(line);
}

void LibraryMessages::Stop() {
  if (saved_ < 0) return;
  {
    std::lock_guard guard(g_activeLock);
    if (g_active == this) g_active = nullptr;
  }
  std::fflush(stderr);
  // The pipe's last writer goes: the reader sees its end.
  ::dup2(saved_, STDERR_FILENO);
  if (__sanitizer_set_report_fd != nullptr)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(STDERR_FILENO)));
  if (reader_.joinable()) reader_.join();
  ::close(pipe_[0]);
  pipe_[0] = -1;
  ::close(saved_);
  saved_ = -1;
}

void LibraryMessages::Read() {
  std::string line;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(pipe_[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        Take(line);
        line.clear();
      } else if (line.size() < kMaxLine) {
        line.push_back(buffer[i]);
      }
    }
  }
  if (!line.empty()) Take(line);
}

void LibraryMessages::Take(std::string_view line) {
  LibraryMessage kind{};
  bool ignored = false;
  if (pp_ClassifyLibraryLine(line, &kind, &ignored)) {
    std::lock_guard guard(lock_);
    const auto k = static_cast<size_t>(kind);
    if (!seen_[k]) first_[k] = line;
    seen_[k] = true;
    return;
  }
  if (ignored) return;
  {
    std::lock_guard guard(lock_);
    if (passed_.size() >= kMaxPassed || !passed_.emplace(line).second) return;
  }
  std::string out(line);
  out.push_back('\n');
  for (size_t done = 0; done < out.size();) {
    const ssize_t wrote = ::write(saved_, out.data() + done, out.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
}

bool LibraryMessages::Has(LibraryMessage kind) const {
  std::lock_guard guard(lock_);
  return seen_[static_cast<size_t>(kind)];
}

std::string LibraryMessages::First(LibraryMessage kind) const {
  std::lock_guard guard(lock_);
  return first_[static_cast<size_t>(kind)];
}
