// What the font table keeps of each installed face, and the file that
// keeps it from one process to the next. Describing a face means opening
// its file through FreeType and reading its tables: for the hundred-odd
// installed files that is most of a short job's start. A description
// stays good while its file is the one described: the same file (device,
// inode), size and modification and change times, those times settled
// (well before the description was taken, since file times are coarser
// than the clock), read by the same build of the layer and FreeType.
// Anything else, a damaged cache file included, is described again.
#pragma once

#include <platform/win/gdi_text.h>
#include <platform/win/types.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::gdi {

// What a face's tables tell of its sizes, in font units: read once when
// the face is described, so that listing fonts and asking their text
// metrics need not open the face again.
struct FaceMetrics {
  double upem = 2048;
  double ascent = 0, descent = 0, average = 0, widest = 0;
  bool has_gap = false;  // a horizontal header gives the line gap
  double gap = 0;        // external leading beyond ascent + descent
  FT_ULong first_char = 0, last_char = 0;  // of the Basic Multilingual Plane
  bool has_ranges = false;                 // an OS/2 table gives the ranges
  DWORD unicode_ranges[4] = {};
  DWORD code_page_ranges[2] = {};
  bool operator==(const FaceMetrics&) const = default;
};

// What the font table knows of a face from its file.
struct FaceDescription {
  std::u16string family, style, full;
  LONG weight = FW_NORMAL;
  bool italic = false;
  bool fixed = false;
  bool cff = false;                // PostScript outlines (OpenType CFF or a bare CFF font)
  bool sfnt = true;                // tables can be read (GetFontData)
  BYTE family_bits = FF_DONTCARE;  // FF_*
  std::vector<BYTE> charsets;      // *_CHARSET the face covers, first the main one
  FaceMetrics metrics;
  bool operator==(const FaceDescription&) const = default;
};

// A file as stat tells it; nullopt when it cannot be had.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0, mtime_ns = 0, ctime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOfFile(const std::string& path);

// One face of one file as described: `usable` false for a face the table
// leaves out (no outlines, no family name), which need not be opened again
// either.
struct CachedFace {
  std::string path;
  std::int32_t index = 0;
  FileIdentity identity;
  bool usable = false;
  FaceDescription face;
  bool operator==(const CachedFace&) const = default;
};

// What fontconfig answered the font table, kept beside the descriptions:
// loading fontconfig's configuration (finding, reading and parsing every
// file of it) is the larger part of a short job's start. The answers hold
// while everything they came from is as it was: the environment fontconfig
// reads, its configuration files and folders, the font folders it lists
// (those below them included), and the places of a user's own
// configuration, there or not. The font table tells what to record and
// checks it (gdi_font_table.cpp).
struct FontconfigInput {
  std::string path;
  std::optional<FileIdentity> identity;  // nullopt: not there
  bool operator==(const FontconfigInput&) const = default;
};
struct FontconfigFont {
  std::string path;
  std::int32_t index = 0;
  bool operator==(const FontconfigFont&) const = default;
};
// The families the configuration puts after a family name, in its order;
// `metric` of them come first bound as firmly as the name.
struct FontconfigFamilies {
  std::vector<std::u16string> families;
  std::uint32_t metric = 0;
  bool operator==(const FontconfigFamilies&) const = default;
};
struct FontconfigAnswers {
  std::string environment;
  std::vector<FontconfigInput> inputs;
  std::vector<FontconfigFont> fonts;  // the outline fonts listed, in fontconfig's order
  std::map<std::u16string, FontconfigFamilies> substitutes;  // by the name asked
  bool operator==(const FontconfigAnswers&) const = default;
};

// Whether kept answers still hold: fontconfig's environment as
// `environment` tells it now, and every file and folder they came from as
// it was (there or missing alike).
bool AnswersHold(const FontconfigAnswers& answers, const std::string& environment);
// Whether answers whose inputs were looked at after `now_ns` may be kept:
// only when the times of every input lie settled before it, so that a
// change made while fontconfig read them shows as a change next time.
bool AnswersKeepable(const FontconfigAnswers& answers, std::int64_t now_ns);

// Whether the families for `name` can join `answers`' substitutions and
// the cache file still be read back: within the counts and lengths its
// reader takes as sound.
bool SubstitutionFits(const FontconfigAnswers& answers, std::u16string_view name,
                      const std::vector<std::u16string>& families);

// The cache file's bytes for these faces (and fontconfig's answers, when
// given) made by build `build`, and back; reading answers nothing at all
// for bytes that are damaged, cut short or of another format or build.
std::vector<std::byte> FormatFaceCache(const std::string& build,
                                       const std::vector<CachedFace>& faces,
                                       const FontconfigAnswers* answers = nullptr);
std::optional<std::vector<CachedFace>> ParseFaceCache(
    std::span<const std::byte> bytes, const std::string& build,
    std::optional<FontconfigAnswers>* answers = nullptr);

// The descriptions kept in a cache file, and those to keep there next.
class FaceCache {
 public:
  // Reads `file` (no descriptions when it is missing or cannot be used).
  FaceCache(std::filesystem::path file, std::string build);
  // What is kept points into the descriptions read.
  FaceCache(const FaceCache&) = delete;
  FaceCache& operator=(const FaceCache&) = delete;

  // The description of face `index` of `path` kept for the file as
  // `identity` now tells it; null when none was kept for that file.
  const CachedFace* Find(const std::string& path, std::int32_t index,
                         const FileIdentity& identity) const;
  // Keeps a description for the next time (found or fresh): the file goes
  // into the cache only when its times lie settled before `now_ns` (the
  // time taken before the file was looked at).
  void Keep(const CachedFace& face, std::int64_t now_ns);
  // fontconfig's answers as the file kept them; null when it kept none.
  const FontconfigAnswers* Answers() const { return read_answers_ ? &*read_answers_ : nullptr; }
  // The answers to keep next (nullopt: none).
  void KeepAnswers(std::optional<FontconfigAnswers> answers);
  // Keeps the answers the file kept (none when it kept none).
  void KeepAnswersAsRead();
  // Writes the file when what is kept differs from what was read (through
  // a file of this process's own, renamed over it). Failures leave the
  // cache as it was: the next process describes the faces again.
  void Save() const;

 private:
  // The description kept for face `index` of `path`, whatever its file.
  const CachedFace* Kept(const std::string& path, std::int32_t index) const;

  std::filesystem::path file_;
  std::string build_;
  std::vector<CachedFace> read_;  // in the order they were kept
  mutable size_t next_ = 0;       // where the next face asked is looked for first
  // What to keep next, in order: faces of read_ or of fresh_.
  std::vector<const CachedFace*> kept_;
  std::deque<CachedFace> fresh_;  // descriptions not read from the file
  std::optional<FontconfigAnswers> read_answers_;
  std::optional<FontconfigAnswers> kept_answers_;
  bool answers_as_read_ = false;
};

// How long before a description a file's times must lie to be trusted: a
// change made after the look must give the file other times. On file
// systems that keep times to the second, three seconds; on finer ones a
// tenth of a second (far above the kernel's tick).
constexpr std::int64_t kSettledNs = 3'000'000'000LL;
constexpr std::int64_t kSettledFineNs = 100'000'000LL;
// Whether a file's times lie settled before `now_ns` (see above).
bool Settled(const FileIdentity& identity, std::int64_t now_ns);

}  // namespace plat::gdi
