/*
 * Stores face descriptions and fontconfig's answers as one little-endian byte stream and manages
 * the cache file that holds it. Nothing in the stream tags a field, so each Write and its reader
 * must handle the same fields in the same order. The FaceCache constructor loads and parses the
 * file into read_ and read_answers_; Find looks there, Keep and the two KeepAnswers calls collect
 * the next contents, and Save, called after them, writes only when the two sides differ. kept_
 * holds pointers into read_ and fresh_, so neither may move its elements while the cache lives.
 */
#include "gdi/gdi_face_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace plat::gdi {
namespace {

// A copy that rewrites line ends changes the last two bytes, so ParseFaceCache refuses it at once.
constexpr char kMagic[8] = {'V', 'F', 'A', 'C', 'E', 'S', '\r', '\n'};
// Compared for equality on reading. Raise it with any change to the layout, or a file written
// under the same build string would be read with its fields shifted.
constexpr std::uint32_t kFormat = 2;
// Bounds of what a sound file holds; anything beyond is damage.
constexpr std::uint32_t kMostFaces = 1 << 16;
// In bytes; the build string is held to it as well.
constexpr std::uint32_t kLongestPath = 4096;
// In UTF-16 units, so a name takes up to 512 bytes after its count.
constexpr std::uint32_t kLongestName = 256;
constexpr std::uint32_t kMostCharsets = 64;
constexpr std::uint32_t kLongestEnvironment = 1 << 16;
constexpr std::uint32_t kMostInputs = 1 << 16;
constexpr std::uint32_t kMostNames = 1 << 12;
constexpr std::uint32_t kMostFamilies = 1 << 10;

// Little-endian writer.
class Out {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const std::byte*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  void U8(std::uint8_t v) { bytes_.push_back(std::byte{v}); }
  // Lowest byte first on any host: 0x0102 goes out as 02 01 00 00.
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Stores the bit pattern, so a metric comes back exactly and an unchanged face still compares
  // equal in Save.
  void F64(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    U64(bits);
  }
  void Text(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  // The count is in UTF-16 units, not bytes: "Arial" writes 5 and then ten bytes.
  void Text(const std::u16string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    for (char16_t c : s) {
      U8(static_cast<std::uint8_t>(c));
      U8(static_cast<std::uint8_t>(c >> 8));
    }
  }
  // Empties the writer, so it comes last.
  std::vector<std::byte> Take() { return std::move(bytes_); }

 private:
  std::vector<std::byte> bytes_;
};

// Little-endian reader: every read checks the bytes left, and the first
// short one fails every read after it.
class In {
 public:
  explicit In(std::span<const std::byte> bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  bool AtEnd() const { return ok_ && at_ == bytes_.size(); }
  // at_ never passes the end, so the subtraction cannot wrap, where at_ + size could overflow. The
  // pointer goes into the caller's span and lives only as long as that does.
  const std::byte* Take(size_t size) {
    if (!ok_ || bytes_.size() - at_ < size) {
      ok_ = false;
      return nullptr;
    }
    const std::byte* p = bytes_.data() + at_;
    at_ += size;
    return p;
  }
  std::uint8_t U8() {
    const std::byte* p = Take(1);
    return p != nullptr ? std::to_integer<std::uint8_t>(*p) : 0;
  }
  std::uint32_t U32() { return Little<std::uint32_t>(); }
  std::uint64_t U64() { return Little<std::uint64_t>(); }
  double F64() {
    const std::uint64_t bits = U64();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // Only 0 and 1 are sound. Any other byte fails the reader and returns false, so a caller does
  // not go on to read an optional part.
  bool Flag() {
    const std::uint8_t v = U8();
    if (v > 1) ok_ = false;
    return v == 1;
  }
  // Gives 0 once anything has failed, so loops and allocations sized by it stay empty: a count of
  // 70 where 64 is the most fails the reader and returns 0.
  std::uint32_t Count(std::uint32_t most) {
    const std::uint32_t n = U32();
    if (n > most) ok_ = false;
    return ok_ ? n : 0;
  }
  std::string Text(std::uint32_t longest) {
    const std::uint32_t n = Count(longest);
    const std::byte* p = Take(n);
    return p != nullptr ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
  }
  std::u16string Text16(std::uint32_t longest) {
    const std::uint32_t n = Count(longest);
    const std::byte* p = Take(size_t{n} * 2);
    std::u16string s(p != nullptr ? n : 0, u'\0');
    // Copied bytewise because p may lie at an odd address, where it could not be read as char16_t.
    if constexpr (std::endian::native == std::endian::little) {
      if (!s.empty()) std::memcpy(s.data(), p, s.size() * 2);
    } else {
      for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char16_t>(std::to_integer<unsigned>(p[2 * i]) |
                                     (std::to_integer<unsigned>(p[2 * i + 1]) << 8));
    }
    return s;
  }

 private:
  // A little-endian number; 0 past the end.
  template <class T>
  T Little() {
    const std::byte* p = Take(sizeof(T));
    if (p == nullptr) return 0;
    T v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&v, p, sizeof v);
    } else {
      for (size_t i = 0; i < sizeof(T); ++i) v |= std::to_integer<T>(p[i]) << (8 * i);
    }
    return v;
  }

  std::span<const std::byte> bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

// Must stay in step with Read below. Signed values go out as unsigned of the same width and are
// cast back there.
void Write(Out& out, const CachedFace& f) {
  out.Text(f.path);
  out.U32(static_cast<std::uint32_t>(f.index));
  out.U64(f.identity.device);
  out.U64(f.identity.inode);
  out.U64(static_cast<std::uint64_t>(f.identity.size));
  out.U64(static_cast<std::uint64_t>(f.identity.mtime_ns));
  out.U64(static_cast<std::uint64_t>(f.identity.ctime_ns));
  out.U8(f.usable ? 1 : 0);
  // An unusable face ends here: path, index and identity are enough to know next time that it need
  // not be opened.
  if (!f.usable) return;
  const FaceDescription& d = f.face;
  out.Text(d.family);
  out.Text(d.style);
  out.Text(d.full);
  out.U32(static_cast<std::uint32_t>(d.weight));
  for (bool b : {d.italic, d.fixed, d.cff, d.sfnt}) out.U8(b ? 1 : 0);
  out.U8(d.family_bits);
  out.U32(static_cast<std::uint32_t>(d.charsets.size()));
  out.Bytes(d.charsets.data(), d.charsets.size());
  const FaceMetrics& m = d.metrics;
  for (double v : {m.upem, m.ascent, m.descent, m.average, m.widest, m.gap}) out.F64(v);
  out.U8(m.has_gap ? 1 : 0);
  // Widened to 64 bits because the width of FT_ULong differs between platforms.
  out.U64(m.first_char);
  out.U64(m.last_char);
  out.U8(m.has_ranges ? 1 : 0);
  for (DWORD r : m.unicode_ranges) out.U32(r);
  for (DWORD r : m.code_page_ranges) out.U32(r);
}

// After a failure the face returned is only partly filled; the caller must check the reader before
// using it.
CachedFace Read(In& in) {
  CachedFace f;
  f.path = in.Text(kLongestPath);
  f.index = static_cast<std::int32_t>(in.U32());
  f.identity.device = in.U64();
  f.identity.inode = in.U64();
  f.identity.size = static_cast<std::int64_t>(in.U64());
  f.identity.mtime_ns = static_cast<std::int64_t>(in.U64());
  f.identity.ctime_ns = static_cast<std::int64_t>(in.U64());
  f.usable = in.Flag();
  if (!f.usable) return f;
  FaceDescription& d = f.face;
  // kLongestName only bounds the allocation. The check at the end is tighter: LF_FACESIZE is 32
  // with the terminator, so a family of 31 units passes and one of 32 fails.
  d.family = in.Text16(kLongestName);
  d.style = in.Text16(kLongestName);
  d.full = in.Text16(kLongestName);
  d.weight = static_cast<LONG>(in.U32());
  d.italic = in.Flag();
  d.fixed = in.Flag();
  d.cff = in.Flag();
  d.sfnt = in.Flag();
  d.family_bits = in.U8();
  const std::uint32_t charsets = in.Count(kMostCharsets);
  if (const std::byte* p = in.Take(charsets)) {
    for (std::uint32_t i = 0; i < charsets; ++i) d.charsets.push_back(std::to_integer<BYTE>(p[i]));
  }
  FaceMetrics& m = d.metrics;
  for (double* v : {&m.upem, &m.ascent, &m.descent, &m.average, &m.widest, &m.gap}) *v = in.F64();
  m.has_gap = in.Flag();
  m.first_char = static_cast<FT_ULong>(in.U64());
  m.last_char = static_cast<FT_ULong>(in.U64());
  m.has_ranges = in.Flag();
  for (DWORD& r : m.unicode_ranges) r = in.U32();
  for (DWORD& r : m.code_page_ranges) r = in.U32();
  // The table never lists a face without a family, nor one with names
  // longer than a LOGFONT holds.
  if (d.family.empty() || d.family.size() >= LF_FACESIZE || d.style.size() >= LF_FACESIZE ||
      d.full.size() >= LF_FULLFACESIZE)
    in.Fail();
  return f;
}

void Write(Out& out, const FileIdentity& id) {
  out.U64(id.device);
  out.U64(id.inode);
  out.U64(static_cast<std::uint64_t>(id.size));
  out.U64(static_cast<std::uint64_t>(id.mtime_ns));
  out.U64(static_cast<std::uint64_t>(id.ctime_ns));
}

FileIdentity ReadIdentity(In& in) {
  FileIdentity id;
  id.device = in.U64();
  id.inode = in.U64();
  id.size = static_cast<std::int64_t>(in.U64());
  id.mtime_ns = static_cast<std::int64_t>(in.U64());
  id.ctime_ns = static_cast<std::int64_t>(in.U64());
  return id;
}

// The map is walked in name order, so equal answers give equal bytes. An input that was not there
// is written as its path and a 0 flag, without an identity.
void Write(Out& out, const FontconfigAnswers& a) {
  out.Text(a.environment);
  out.U32(static_cast<std::uint32_t>(a.inputs.size()));
  for (const FontconfigInput& input : a.inputs) {
    out.Text(input.path);
    out.U8(input.identity ? 1 : 0);
    if (input.identity) Write(out, *input.identity);
  }
  out.U32(static_cast<std::uint32_t>(a.fonts.size()));
  for (const FontconfigFont& font : a.fonts) {
    out.Text(font.path);
    out.U32(static_cast<std::uint32_t>(font.index));
  }
  out.U32(static_cast<std::uint32_t>(a.substitutes.size()));
  for (const auto& [name, answer] : a.substitutes) {
    out.Text(name);
    out.U32(answer.metric);
    out.U32(static_cast<std::uint32_t>(answer.families.size()));
    for (const std::u16string& family : answer.families) out.Text(family);
  }
}

// The loops also stop at the first failure, and the vectors grow entry by entry, so a false count
// in a short file costs neither time nor memory.
FontconfigAnswers ReadAnswers(In& in) {
  FontconfigAnswers a;
  a.environment = in.Text(kLongestEnvironment);
  const std::uint32_t inputs = in.Count(kMostInputs);
  for (std::uint32_t i = 0; i < inputs && in.ok(); ++i) {
    FontconfigInput input;
    input.path = in.Text(kLongestPath);
    if (in.Flag()) input.identity = ReadIdentity(in);
    a.inputs.push_back(std::move(input));
  }
  const std::uint32_t fonts = in.Count(kMostFaces);
  for (std::uint32_t i = 0; i < fonts && in.ok(); ++i) {
    FontconfigFont font;
    font.path = in.Text(kLongestPath);
    font.index = static_cast<std::int32_t>(in.U32());
    a.fonts.push_back(std::move(font));
  }
  const std::uint32_t names = in.Count(kMostNames);
  for (std::uint32_t i = 0; i < names && in.ok(); ++i) {
    std::u16string name = in.Text16(kLongestName);
    FontconfigFamilies answer;
    // Checked against the families once they are read: a metric of 3 with two families fails the
    // reader.
    answer.metric = in.U32();
    const std::uint32_t families = in.Count(kMostFamilies);
    for (std::uint32_t f = 0; f < families && in.ok(); ++f)
      answer.families.push_back(in.Text16(kLongestName));
    // More firm families than families, or a name given twice, is damage.
    if (answer.metric > answer.families.size() ||
        !a.substitutes.emplace(std::move(name), std::move(answer)).second)
      in.Fail();
  }
  return a;
}

// Seconds are widened before the multiplication, so a 32-bit time_t cannot overflow: 5 s and 7 ns
// give 5000000007.
std::int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

}  // namespace

// stat follows symbolic links, so the identity is that of the target. Any failure gives nullopt, a
// folder that may not be searched as much as a missing file.
std::optional<FileIdentity> IdentityOfFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::int64_t>(st.st_size), Nanoseconds(st.st_mtim),
                      Nanoseconds(st.st_ctim)};
}

// The environment is compared first since that needs no system call. Answers without inputs never
// hold, as nothing could show them outdated.
bool AnswersHold(const FontconfigAnswers& answers, const std::string& environment) {
  if (answers.environment != environment || answers.inputs.empty()) return false;
  // Optionals are compared, so a file missing then and now still matches, while one that appeared
  // or vanished does not.
  for (const FontconfigInput& input : answers.inputs)
    if (IdentityOfFile(input.path) != input.identity) return false;
  return true;
}

bool Settled(const FileIdentity& identity, std::int64_t now_ns) {
  // The kernel stamps a change from a clock that lags by at most a tick;
  // a file system that keeps whole seconds only (its change times have no
  // fraction) rounds down by up to two.
  constexpr std::int64_t kSecondNs = 1'000'000'000LL;
  // A change time of 10.25 s needs now_ns above 10.35 s; one of exactly 10 s needs it above 13 s.
  // A finer file system that happens to stamp a whole second merely gets the longer wait.
  const std::int64_t margin = identity.ctime_ns % kSecondNs != 0 ? kSettledFineNs : kSettledNs;
  // Both times must pass: a modification time can be set at will, and one lying in the future
  // keeps the file unsettled.
  return identity.mtime_ns < now_ns - margin && identity.ctime_ns < now_ns - margin;
}

// Answers without inputs are turned down because AnswersHold would refuse them anyway. A missing
// input has no times to wait for and passes.
bool AnswersKeepable(const FontconfigAnswers& answers, std::int64_t now_ns) {
  if (answers.inputs.empty()) return false;
  for (const FontconfigInput& input : answers.inputs) {
    if (input.identity && !Settled(*input.identity, now_ns)) return false;
  }
  return true;
}

bool SubstitutionFits(const FontconfigAnswers& answers, std::u16string_view name,
                      const std::vector<std::u16string>& families) {
  // Strictly less, to leave room for the entry about to join: with 4095 names one more fits, with
  // 4096 none does.
  return name.size() <= kLongestName && answers.substitutes.size() < kMostNames &&
         families.size() <= kMostFamilies &&
         std::all_of(families.begin(), families.end(),
                     [](const std::u16string& family) { return family.size() <= kLongestName; });
}

// The order is magic, format, build, answers flag, answers if given, face count, faces. The
// reader's bounds are not checked here; a value beyond them makes the whole file unreadable later.
std::vector<std::byte> FormatFaceCache(const std::string& build,
                                       const std::vector<CachedFace>& faces,
                                       const FontconfigAnswers* answers) {
  Out out;
  out.Bytes(kMagic, sizeof kMagic);
  out.U32(kFormat);
  out.Text(build);
  out.U8(answers != nullptr ? 1 : 0);
  if (answers != nullptr) Write(out, *answers);
  out.U32(static_cast<std::uint32_t>(faces.size()));
  for (const CachedFace& f : faces) Write(out, f);
  return out.Take();
}

std::optional<std::vector<CachedFace>> ParseFaceCache(std::span<const std::byte> bytes,
                                                      const std::string& build,
                                                      std::optional<FontconfigAnswers>* answers) {
  In in(bytes);
  const std::byte* magic = in.Take(sizeof kMagic);
  // The reads sit inside the condition, so its operands must keep the file's order. ok() comes
  // last because a failed Text returns an empty string, which could equal an empty build.
  if (magic == nullptr || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || in.U32() != kFormat ||
      in.Text(kLongestPath) != build || !in.ok())
    return std::nullopt;
  std::optional<FontconfigAnswers> read_answers;
  if (in.Flag()) read_answers = ReadAnswers(in);
  const std::uint32_t count = in.Count(kMostFaces);
  std::vector<CachedFace> faces;
  for (std::uint32_t i = 0; i < count && in.ok(); ++i) faces.push_back(Read(in));
  // Catches a failure in any read above as well as bytes left over after the last face.
  if (!in.AtEnd()) return std::nullopt;
  // Set only on success; a refused file leaves the caller's value untouched.
  if (answers != nullptr) *answers = std::move(read_answers);
  return faces;
}

FaceCache::FaceCache(std::filesystem::path file, std::string build)
    : file_(std::move(file)), build_(std::move(build)) {
  // An empty path turns the file off: nothing is read here and Save returns at once.
  if (file_.empty()) return;
  // Read whole in as few calls as its size allows: the cache is read by
  // every print.
  // A cache that is not a plain file is no cache (a FIFO is not waited on).
  const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  std::vector<std::byte> bytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0;
  if (ok) bytes.resize(static_cast<size_t>(st.st_size) + 1);  // one more tells a file grown
  size_t have = 0;
  // For a file of 100 bytes the buffer holds 101: the first read normally gets 100, the second
  // gets 0 and ends the loop without growing the buffer. An interrupted read is simply repeated.
  while (ok) {
    if (have == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  ::close(fd);
  if (!ok) return;
  // Only the bytes really read are passed on, since the parser refuses a tail.
  auto faces = ParseFaceCache(std::span(bytes).first(have), build_, &read_answers_);
  if (faces) read_ = std::move(*faces);
}

// Moves next_ although const, so calls on one cache from several threads need a lock around them.
const CachedFace* FaceCache::Kept(const std::string& path, std::int32_t index) const {
  // Faces are asked in the order they were kept: the next one is tried
  // first, and the whole list only when it is another.
  if (next_ < read_.size() && read_[next_].index == index && read_[next_].path == path)
    return &read_[next_++];
  // A miss leaves next_ where it was, so a newly installed face costs one full search and the run
  // then goes on. A hit moves next_ behind the face found, which skips over faces since removed.
  const auto found = std::find_if(read_.begin(), read_.end(), [&](const CachedFace& f) {
    return f.index == index && f.path == path;
  });
  if (found == read_.end()) return nullptr;
  next_ = static_cast<size_t>(found - read_.begin()) + 1;
  return &*found;
}

const CachedFace* FaceCache::Find(const std::string& path, std::int32_t index,
                                  const FileIdentity& identity) const {
  const CachedFace* kept = Kept(path, index);
  // A changed file gives null, yet Kept has already stepped past its entry, so the next face is
  // still found at the first try.
  return kept != nullptr && kept->identity == identity ? kept : nullptr;
}

// The order of calls becomes the order in the file, which the next process's Kept relies on for
// its quick path.
void FaceCache::Keep(const CachedFace& face, std::int64_t now_ns) {
  if (!Settled(face.identity, now_ns)) return;
  // A description found here is kept as the one read, without a copy.
  const std::less<const CachedFace*> before;
  if (!read_.empty() && !before(&face, read_.data()) &&
      before(&face, read_.data() + read_.size())) {
    kept_.push_back(&face);
  } else {
    // A deque keeps its elements in place on push_back; a vector would move them and leave kept_
    // dangling.
    fresh_.push_back(face);
    kept_.push_back(&fresh_.back());
  }
}

// The later of this call and KeepAnswersAsRead wins. With neither made, Save keeps no answers.
void FaceCache::KeepAnswers(std::optional<FontconfigAnswers> answers) {
  kept_answers_ = std::move(answers);
  answers_as_read_ = false;
}

void FaceCache::KeepAnswersAsRead() {
  kept_answers_.reset();
  answers_as_read_ = true;
}

void FaceCache::Save() const {
  if (file_.empty()) return;
  const std::optional<FontconfigAnswers>& answers =
      answers_as_read_ ? read_answers_ : kept_answers_;
  bool same = kept_.size() == read_.size() && (answers_as_read_ || answers == read_answers_);
  // Position counts, so the same faces in another order are a difference. The address test spares
  // a full comparison for faces taken straight from read_.
  for (size_t i = 0; same && i < kept_.size(); ++i)
    same = kept_[i] == &read_[i] || *kept_[i] == read_[i];
  if (same) return;
  std::vector<CachedFace> faces;
  faces.reserve(kept_.size());
  for (const CachedFace* face : kept_) faces.push_back(*face);
  std::error_code ec;
  // What stands in the cache's place and is not a plain file is left be.
  if (const auto type = std::filesystem::symlink_status(file_, ec).type();
      type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular)
    return;
  // An error here is not looked at: the stream below then fails to open, and Save gives up there.
  std::filesystem::create_directories(file_.parent_path(), ec);
  const std::vector<std::byte> bytes =
      FormatFaceCache(build_, faces, answers ? &*answers : nullptr);
  // The name is extended, not the folder, so process 42 writes "faces.42" beside "faces". Staying
  // in one folder lets the rename replace the file in one step, and the process id keeps two
  // writers apart.
  std::filesystem::path part = file_;
  part += ".";
  part += std::to_string(::getpid());
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Brings out errors such as a full disk before the rename, so a cut-off file never replaces a
    // good one.
    if (!out.flush()) {
      out.close();
      std::filesystem::remove(part, ec);
      return;
    }
  }
  // The block above has closed the stream by now. A process reading the old file meanwhile keeps
  // its complete contents.
  std::filesystem::rename(part, file_, ec);
  if (ec) std::filesystem::remove(part, ec);
}

}  // namespace plat::gdi
