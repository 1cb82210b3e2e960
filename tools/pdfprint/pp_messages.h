// What the libraries that read and draw a PDF write on the standard error
// while a print runs (poppler's "Syntax Error: ..." lines, its allocator's
// "Bogus memory allocation size", libjpeg's "Corrupt JPEG data" as poppler
// passes them on, the drawing's "Internal Error" lines): taken from the
// standard error and said by the command, at most one line per kind.
#pragma once

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The kinds of library message the command speaks of.
enum class LibraryMessage {
  kDamaged,   // the file's syntax, an image's data
  kFont,      // a font that cannot be loaded
  kInternal,  // a part of a page the library could not draw (or hold)
  kCount,
};

// The kind of one line a library wrote; false for a line that is none of
// them. A library's warning about what it worked round without a loss is
// known but is no kind (`*ignored`).
bool pp_ClassifyLibraryLine(std::string_view line, LibraryMessage* kind, bool* ignored);

// While it runs (Start to Stop) the process's standard error goes through
// it: the lines of the libraries are kept by kind, any other line is passed
// on to the standard error as it comes, once. Reports of the sanitizers
// keep the standard error.
class LibraryMessages {
 public:
  LibraryMessages() = default;
  ~LibraryMessages();
  LibraryMessages(const LibraryMessages&) = delete;
  LibraryMessages& operator=(const LibraryMessages&) = delete;

  // False when the standard error cannot be taken (it then stays as it is).
  bool Start();
  void Stop();
  // The standard error as it was before Start (the standard error itself
  // when not taken): for a line written from a signal's handler.
  int CallersError() const { return saved_ >= 0 ? saved_ : 2; }

  // Hands a library's line to the one that runs, if one does: for the
  // libraries that report through a function of the command's rather than
  // on the standard error.
  static void Note(std::string_view line);

  // Whether a line of the kind was written, and the first such line.
  bool Has(LibraryMessage kind) const;
  std::string First(LibraryMessage kind) const;

 private:
  void Read();
  void Take(std::string_view line);

  int saved_ = -1;  // the standard error as it was
  int pipe_[2] = {-1, -1};
  std::thread reader_;
  mutable std::mutex lock_;
  std::string first_[static_cast<size_t>(LibraryMessage::kCount)];
  bool seen_[static_cast<size_t>(LibraryMessage::kCount)] = {};
  std::set<std::string> passed_;  // other lines passed on, each once
};
