// The font table: installed faces read through fontconfig, faces added
// from memory, and the choice of a face for a logical font (see the top of
// <platform/win/gdi_text.h>).
#include "gdi/gdi_font.h"
#include "gdi/gdi_font_sfnt.h"
#include "system/leak_check.h"
#include "system/state.h"
#include "platform_shared/utf.h"

#include <platform/win32.h>

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include FT_FONT_FORMATS_H
#include FT_SYSTEM_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace plat::gdi {
namespace {

FT_Library g_library = nullptr;
FcConfig* g_config = nullptr;
bool g_scanned = false;
// fontconfig's answers for this process: those kept by an earlier one
// while what they came from is unchanged, else the configuration's own.
// Null when fontconfig gives no configuration at all.
std::optional<FontconfigAnswers> g_answers;
// The cache they are kept in, for the substitutions asked later; null
// when answers learnt now are not to be kept (see AnswersKeepable).
std::unique_ptr<FaceCache> g_cache;
std::vector<std::shared_ptr<Face>> g_installed;
std::vector<std::shared_ptr<Face>> g_memory;  // newest last
ULONG g_next_id = 1;
UINT_PTR g_next_handle = 0;

FT_Library Library() {
  if (g_library == nullptr && FT_Init_FreeType(&g_library) != 0) g_library = nullptr;
  return g_library;
}

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Lower(x) == Lower(y); });
}

// A name of the face's 'name' table: the Windows US English record first,
// then any Windows record, then a Macintosh Roman one (its ASCII part).
std::u16string SfntName(FT_Face face, FT_UShort id) {
  int best = -1, best_rank = 0;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  FT_SfntName name;
  for (FT_UInt i = 0; i < count; ++i) {
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != id) continue;
    int rank = 0;
    if (name.platform_id == TT_PLATFORM_MICROSOFT &&
        (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4 ||
         name.encoding_id == TT_MS_ID_SYMBOL_CS)) {
      rank = name.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 4 : 3;
    } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
      rank = 1;
    }
    if (rank > best_rank) best = static_cast<int>(i), best_rank = rank;
  }
  std::u16string text;
  if (best < 0 || FT_Get_Sfnt_Name(face, static_cast<FT_UInt>(best), &name) != 0) return text;
  if (name.platform_id == TT_PLATFORM_MICROSOFT) {
    for (FT_UInt i = 0; i + 1 < name.string_len; i += 2)
      text += static_cast<char16_t>((name.string[i] << 8) | name.string[i + 1]);
  } else {
    for (FT_UInt i = 0; i < name.string_len; ++i)
      text += name.string[i] < 0x80 ? static_cast<char16_t>(name.string[i]) : u'?';
  }
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

std::u16string Ascii(const char* text) {
  std::u16string out;
  for (const char* c = text; c != nullptr && *c != 0; ++c)
    out += static_cast<unsigned char>(*c) < 0x80 ? static_cast<char16_t>(*c) : u'?';
  return out;
}

// Character sets of the OS/2 code-page bits, in bit order.
constexpr struct {
  int bit;
  BYTE charset;
} kCodePageBits[] = {
    {0, ANSI_CHARSET},    {1, EASTEUROPE_CHARSET},   {2, RUSSIAN_CHARSET},
    {3, GREEK_CHARSET},   {4, TURKISH_CHARSET},      {5, HEBREW_CHARSET},
    {6, ARABIC_CHARSET},  {7, BALTIC_CHARSET},       {8, VIETNAMESE_CHARSET},
    {16, THAI_CHARSET},   {17, SHIFTJIS_CHARSET},    {18, GB2312_CHARSET},
    {19, HANGUL_CHARSET}, {20, CHINESEBIG5_CHARSET}, {31, SYMBOL_CHARSET},
};

// Fills what the table keeps of an opened face. False for a face that
// cannot be drawn (no outlines).
bool Describe(Face& face, FT_Face ft) {
  if (!FT_IS_SCALABLE(ft)) return false;
  face.metrics = MeasureFace(ft);
  face.family = SfntName(ft, TT_NAME_ID_FONT_FAMILY);
  face.style = SfntName(ft, TT_NAME_ID_FONT_SUBFAMILY);
  face.full = SfntName(ft, TT_NAME_ID_FULL_NAME);
  if (face.family.empty()) face.family = Ascii(ft->family_name);
  if (face.style.empty()) face.style = Ascii(ft->style_name);
  if (face.style.empty()) face.style = u"Regular";
  if (face.full.empty()) face.full = face.family + u" " + face.style;
  if (face.family.empty()) return false;
  face.family.resize(std::min<size_t>(face.family.size(), LF_FACESIZE - 1));
  face.full.resize(std::min<size_t>(face.full.size(), LF_FULLFACESIZE - 1));
  face.style.resize(std::min<size_t>(face.style.size(), LF_FACESIZE - 1));
  const char* format = FT_Get_Font_Format(ft);
  face.cff = format != nullptr && (std::string(format) == "CFF" || std::string(format) == "Type 1");
  face.sfnt = FT_IS_SFNT(ft);
  face.italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  face.fixed = FT_IS_FIXED_WIDTH(ft);
  face.weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? FW_BOLD : FW_NORMAL;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF) {
    LONG weight = os2->usWeightClass;
    if (weight >= 1 && weight <= 9) weight *= 100;  // old fonts give the class
    if (weight >= 1 && weight <= 1000) face.weight = weight;
    const BYTE family_type = os2->panose[0], serif = os2->panose[1];
    if (os2->panose[3] == 9) face.fixed = true;
    if (face.fixed) {
      face.family_bits = FF_MODERN;
    } else if (family_type == 3) {
      face.family_bits = FF_SCRIPT;
    } else if (family_type == 4) {
      face.family_bits = FF_DECORATIVE;
    } else if (family_type == 2 && serif >= 11 && serif <= 13) {
      face.family_bits = FF_SWISS;
    } else if (family_type == 2 && serif >= 2) {
      face.family_bits = FF_ROMAN;
    } else {
      const int klass = os2->sFamilyClass >> 8;
      face.family_bits = klass == 8                 ? FF_SWISS
                         : klass >= 1 && klass <= 7 ? FF_ROMAN
                         : klass == 10              ? FF_SCRIPT
                         : klass == 12              ? FF_DECORATIVE
                                                    : FF_DONTCARE;
    }
    if (os2->version >= 1) {
      for (const auto& bit : kCodePageBits)
        if (os2->ulCodePageRange1 & (1u << bit.bit)) face.charsets.push_back(bit.charset);
    }
  } else if (face.fixed) {
    face.family_bits = FF_MODERN;
  }
  if (face.charsets.empty()) {
    bool symbol = false;
    for (int i = 0; i < ft->num_charmaps; ++i)
      symbol = symbol || ft->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL;
    face.charsets.push_back(symbol ? SYMBOL_CHARSET : ANSI_CHARSET);
  }
  return true;
}

// Puts faces in the table's order: family (letter case aside), upright
// before italic, lighter before heavier, then style; faces alike keep
// fontconfig's order. Each face's key is made once.
void SortFaces(std::vector<std::shared_ptr<Face>>& faces) {
  struct Keyed {
    std::u16string family;
    const Face* face;
    size_t at;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(faces.size());
  for (size_t i = 0; i < faces.size(); ++i) {
    std::u16string family = faces[i]->family;
    for (char16_t& c : family) c = Lower(c);
    keyed.push_back({std::move(family), faces[i].get(), i});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return std::tie(a.family, a.face->italic, a.face->weight, a.face->style, a.at) <
           std::tie(b.family, b.face->italic, b.face->weight, b.face->style, b.at);
  });
  std::vector<std::shared_ptr<Face>> sorted;
  sorted.reserve(faces.size());
  for (const Keyed& k : keyed) sorted.push_back(std::move(faces[k.at]));
  faces = std::move(sorted);
}

// An installed font file read for its description only: through pread,
// so that FreeType maps nothing (unmapping a hundred files at start-up
// cost more than reading the few tables a description needs). FreeType
// asks for a few bytes at a time, so the file is read in aligned blocks,
// the last few of them kept: a description reads the table directory and
// a handful of small tables, mostly near one another.
class ScanFile {
 public:
  explicit ScanFile(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size <= 0) return;
    stream_.size = static_cast<unsigned long>(st.st_size);
    stream_.descriptor.pointer = this;
    stream_.read = &Read;
  }
  ~ScanFile() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (fd_ >= 0) ::close(fd_);
  }
  ScanFile(const ScanFile&) = delete;
  ScanFile& operator=(const ScanFile&) = delete;

  // Whether the file could be opened at all (a face it holds that cannot be
  // described is then the file's own matter, not a passing failure).
  bool Opened() const { return fd_ >= 0; }

  FT_Face Open(int index) {
    if (stream_.read == nullptr || Library() == nullptr) return nullptr;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream_;
    if (FT_Open_Face(Library(), &args, index, &face_) != 0) face_ = nullptr;
    return face_;
  }

 private:
  static constexpr unsigned long kBlockSize = 16 * 1024;
  static constexpr size_t kBlocks = 4;
  struct Block {
    unsigned long start = 0;
    unsigned long size = 0;  // bytes the file had there; 0 for a block not read
    unsigned long used = 0;  // when it was last used, for choosing one to reuse
    std::unique_ptr<unsigned char[]> bytes;
  };

  // Reads count bytes at offset straight from the file; how many it got.
  unsigned long ReadFile(unsigned long offset, unsigned char* buffer, unsigned long count) const {
    unsigned long done = 0;
    while (done < count) {
      const ssize_t got =
          ::pread(fd_, buffer + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<unsigned long>(got);
    }
    return done;
  }

  // The kept block that starts at `start`, read now when none does.
  const Block& BlockAt(unsigned long start) {
    ++clock_;
    Block* reuse = &blocks_[0];
    for (Block& block : blocks_) {
      if (block.size != 0 && block.start == start) {
        block.used = clock_;
        return block;
      }
      if (block.used < reuse->used) reuse = &block;
    }
    if (reuse->bytes == nullptr) reuse->bytes = std::make_unique<unsigned char[]>(kBlockSize);
    reuse->start = start;
    reuse->size = ReadFile(start, reuse->bytes.get(), std::min(kBlockSize, stream_.size - start));
    reuse->used = reuse->size != 0 ? clock_ : 0;
    return *reuse;
  }

  unsigned long Copy(unsigned long offset, unsigned char* buffer, unsigned long count) {
    if (offset >= stream_.size) return 0;
    count = std::min(count, stream_.size - offset);
    // Long reads go straight to the caller's buffer.
    if (count >= kBlockSize) return ReadFile(offset, buffer, count);
    unsigned long done = 0;
    while (done < count) {
      const unsigned long at = offset + done;
      const Block& block = BlockAt(at - at % kBlockSize);
      const unsigned long inside = at - block.start;
      if (inside >= block.size) break;  // the file ended early
      const unsigned long take = std::min(count - done, block.size - inside);
      std::memcpy(buffer + done, block.bytes.get() + inside, take);
      done += take;
    }
    return done;
  }

  // FreeType's stream callback: a count of 0 is a seek (0 when in range).
  static unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                            unsigned long count) {
    if (count == 0) return offset <= stream->size ? 0 : 1;
    return static_cast<ScanFile*>(stream->descriptor.pointer)->Copy(offset, buffer, count);
  }

  int fd_;
  FT_StreamRec stream_{};
  FT_Face face_ = nullptr;
  std::array<Block, kBlocks> blocks_;
  unsigned long clock_ = 0;
};

// The build that described the faces of a cache: this library's file as
// it is now and FreeType's version. Empty (no cache) when it cannot be told.
std::string DescribingBuild() {
  Dl_info info{};
  if (Library() == nullptr || dladdr(reinterpret_cast<void*>(&DescribingBuild), &info) == 0 ||
      info.dli_fname == nullptr)
    return {};
  const std::optional<FileIdentity> library = IdentityOfFile(info.dli_fname);
  if (!library) return {};
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(Library(), &major, &minor, &patch);
  return std::string(info.dli_fname) + " " + std::to_string(library->device) + " " +
         std::to_string(library->inode) + " " + std::to_string(library->size) + " " +
         std::to_string(library->mtime_ns) + " " + std::to_string(library->ctime_ns) +
         " FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." +
         std::to_string(patch);
}

// Where the descriptions of installed faces are kept between processes:
// beside the system root's drives, out of reach of its paths.
std::filesystem::path FaceCacheFile() {
  const std::string& root = SystemRoot();
  if (root.empty()) return {};
  return std::filesystem::path(root) / ".cache" / "installed-faces";
}

std::int64_t RealTimeNs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// What fontconfig's answers depend on beside its files: the variables it
// reads (where its configuration and a user's files lie, the language,
// the program's name its rules may test) and its version.
std::string FontconfigEnvironment() {
  std::string text = "fontconfig ";
  text += std::to_string(FcGetVersion());
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                           "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "FC_LANG",
                           "LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    text += '\n';
    text += name;
    if (value != nullptr) {
      text += '=';
      text += value;
    } else {
      text += " unset";
    }
  }
  text += "\nprogram ";
  text += program_invocation_short_name;
  return text;
}

FontconfigInput InputOf(std::string path) {
  FontconfigInput input;
  input.identity = IdentityOfFile(path);
  input.path = std::move(path);
  return input;
}

// The files and folders the answers of `config` came from, as fontconfig
// itself tells a change: its configuration files and the folders that
// hold them (a file added beside them that the configuration includes if
// present), its configuration folders, its font folders (those below them
// included, and those named but missing: a font added or removed changes
// its folder), and the places fontconfig's documentation gives for a
// user's own configuration, there or not. The user's home and
// configuration folders themselves are not among them: every program
// writes there, and a file of fontconfig's appearing in them is one of the
// places named.
std::vector<FontconfigInput> FontconfigInputs(FcConfig* config) {
  std::vector<FontconfigInput> inputs;
  std::set<std::string> named;
  const auto add = [&](std::string path) {
    if (!path.empty() && named.insert(path).second) inputs.push_back(InputOf(std::move(path)));
  };
  const auto add_list = [&](FcStrList* list, bool with_folders) {
    for (FcChar8* path = list != nullptr ? FcStrListNext(list) : nullptr; path != nullptr;
         path = FcStrListNext(list)) {
      const std::string text = reinterpret_cast<const char*>(path);
      add(text);
      if (with_folders) add(std::filesystem::path(text).parent_path().string());
    }
    if (list != nullptr) FcStrListDone(list);
  };
  add_list(FcConfigGetConfigFiles(config), true);
  add_list(FcConfigGetConfigDirs(config), false);
  add_list(FcConfigGetFontDirs(config), false);
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string user_config = xdg != nullptr && *xdg != 0 ? std::string(xdg)
                            : home != nullptr           ? std::string(home) + "/.config"
                                                        : std::string();
  if (!user_config.empty()) {
    for (const char* name : {"/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d"})
      add(user_config + name);
  }
  if (home != nullptr && *home != 0) {
    for (const char* name : {"/.fonts.conf", "/.fonts.conf.d"}) add(std::string(home) + name);
  }
  return inputs;
}

// The process's default configuration, shared with poppler (which reads it
// when a document's fonts are not embedded) instead of a second one.
// Reading it, fontconfig drops a few blocks it never frees; the leak check
// at exit is not to count them against us. Callers hold the font lock.
FcConfig* Configuration() {
  if (g_config == nullptr) {
    VORN_LSAN_DISABLE();
    g_config = FcConfigReference(nullptr);
    VORN_LSAN_ENABLE();
  }
  return g_config;
}

// fontconfig's answers as the configuration gives them now: its inputs and
// its outline fonts (substitutions are asked name by name). Nullopt when
// there is no configuration.
std::optional<FontconfigAnswers> AskFontconfig() {
  FcConfig* config = Configuration();
  if (config == nullptr) return std::nullopt;
  FontconfigAnswers answers;
  answers.environment = FontconfigEnvironment();
  FcPattern* pattern = FcPatternBuild(nullptr, FC_OUTLINE, FcTypeBool, FcTrue, FC_SCALABLE,
                                      FcTypeBool, FcTrue, nullptr);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    int index = 0;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch)
      continue;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    const std::string kind = reinterpret_cast<const char*>(format);
    // TrueType and OpenType only (Type 1 and bitmap fonts have no GDI
    // face here); named instances of variable fonts are left out.
    if ((kind != "TrueType" && kind != "CFF") || (index >> 16) != 0) continue;
    answers.fonts.push_back({reinterpret_cast<const char*>(file), index});
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  answers.inputs = FontconfigInputs(config);
  return answers;
}

// The installed faces, read once. Callers hold the font lock.
void Scan() {
  if (g_scanned) return;
  g_scanned = true;
  if (Library() == nullptr) return;
  // Family and style of the faces listed (views of their own names).
  std::set<std::pair<std::u16string_view, std::u16string_view>> seen;
  const std::string build = DescribingBuild();
  // Taken before any file is looked at: a change after it gets a later time.
  const std::int64_t now = RealTimeNs();
  auto kept_in = std::make_unique<FaceCache>(
      build.empty() ? std::filesystem::path() : FaceCacheFile(), build);
  FaceCache& cache = *kept_in;
  bool answers_as_read = false;
  if (const FontconfigAnswers* kept = cache.Answers();
      kept != nullptr && AnswersHold(*kept, FontconfigEnvironment())) {
    g_answers = *kept;
    answers_as_read = true;
  } else {
    g_answers = AskFontconfig();
  }
  if (!g_answers) return;
  const bool keep_answers = AnswersKeepable(*g_answers, now);
  for (const FontconfigFont& font : g_answers->fonts) {
    const int index = font.index;
    auto face = std::make_shared<Face>();
    face->file = std::make_shared<FontFile>();
    face->file->path = font.path;
    face->index = index;
    const std::optional<FileIdentity> identity = IdentityOfFile(face->file->path);
    const CachedFace* known =
        identity ? cache.Find(face->file->path, index, *identity) : nullptr;
    CachedFace fresh;
    bool keep = identity.has_value();
    if (known == nullptr) {
      // Faces are opened again when used: hundreds of open files would
      // otherwise stay open.
      ScanFile scanned(face->file->path.c_str());
      FT_Face ft = scanned.Open(index);
      fresh.path = face->file->path;
      fresh.index = index;
      fresh.identity = identity.value_or(FileIdentity{});
      fresh.usable = ft != nullptr && Describe(*face, ft);
      if (fresh.usable) fresh.face = *face;
      keep = keep && scanned.Opened();
    }
    const CachedFace& described = known != nullptr ? *known : fresh;
    if (keep) cache.Keep(described, now);
    if (!described.usable) continue;
    if (known != nullptr) static_cast<FaceDescription&>(*face) = described.face;
    if (!seen.emplace(face->family, face->style).second) continue;
    face->id = g_next_id++;
    g_installed.push_back(face);
  }
  if (keep_answers && answers_as_read) {
    cache.KeepAnswersAsRead();
  } else if (keep_answers) {
    cache.KeepAnswers(g_answers);
  }
  cache.Save();
  if (keep_answers) g_cache = std::move(kept_in);
  SortFaces(g_installed);
}

const ResetHook g_reset([] {
  std::lock_guard guard(FontLock());
  g_memory.clear();
});

// The faces of a family added from memory, newest first.
std::vector<std::shared_ptr<Face>> MemoryFaces(std::u16string_view family) {
  std::vector<std::shared_ptr<Face>> faces;
  for (auto it = g_memory.rbegin(); it != g_memory.rend(); ++it)
    if (SameName((*it)->family, family)) faces.push_back(*it);
  return faces;
}

// Those added from memory when there are any, else the installed ones.
std::vector<std::shared_ptr<Face>> FamilyFaces(std::u16string_view family) {
  std::vector<std::shared_ptr<Face>> faces = MemoryFaces(family);
  if (!faces.empty()) return faces;
  for (const auto& face : g_installed)
    if (SameName(face->family, family)) faces.push_back(face);
  return faces;
}

// The families fontconfig's configuration lists after a family name; in
// *metric how many of them come first bound to the name as firmly as the
// name itself: its metric-compatible aliases (a generic family or a
// preference the configuration adds is bound weakly).
std::vector<std::u16string> AskSubstitutes(FcConfig* config, std::u16string_view name,
                                           size_t* metric) {
  std::vector<std::u16string> families;
  *metric = 0;
  FcPattern* pattern = FcPatternCreate();
  const std::string utf8 = plat::ToUtf8(name);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcValue value{};
  FcValueBinding binding = FcValueBindingWeak;
  for (int i = 1; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch;
       ++i) {
    if (value.type != FcTypeString || value.u.s == nullptr) continue;
    if (*metric == families.size() && binding != FcValueBindingWeak) ++*metric;
    families.push_back(plat::FromUtf8(reinterpret_cast<const char*>(value.u.s)));
  }
  FcPatternDestroy(pattern);
  return families;
}

// The same, answered from fontconfig's kept answers when they have the
// name; a name new to them is asked of the configuration (loaded now when
// the answers were kept ones) and kept for the processes after this one.
std::vector<std::u16string> Substitutes(std::u16string_view name, size_t* metric) {
  *metric = 0;
  if (!g_answers) return {};
  const std::u16string key(name);
  if (auto known = g_answers->substitutes.find(key); known != g_answers->substitutes.end()) {
    *metric = known->second.metric;
    return known->second.families;
  }
  const bool loaded_before = g_config != nullptr;
  FcConfig* config = Configuration();
  if (config == nullptr) return {};
  // A configuration loaded only now must be the one the kept answers came
  // from for its answer to join them.
  if (!loaded_before && g_cache != nullptr && FontconfigInputs(config) != g_answers->inputs)
    g_cache.reset();
  FontconfigFamilies answer;
  size_t firm = 0;
  answer.families = AskSubstitutes(config, name, &firm);
  answer.metric = static_cast<std::uint32_t>(firm);
  *metric = firm;
  std::vector<std::u16string> families = answer.families;
  if (SubstitutionFits(*g_answers, key, families)) {
    g_answers->substitutes.emplace(key, std::move(answer));
    if (g_cache != nullptr) {
      g_cache->KeepAnswers(g_answers);
      g_cache->Save();
    }
  }
  return families;
}

// Families fontconfig names as stand-ins for a face name: what its
// configuration puts before the default list every unknown name gets (the
// metric-compatible aliases first, *metric of them). The configuration is
// loaded once per process, so each name's answer is kept for it: a printer
// context with device fonts asks for every face of the driver at every
// font it realises, and fontconfig's substitution is slow.
const std::vector<std::u16string>& StandIns(std::u16string_view name, size_t* metric = nullptr) {
  struct Answer {
    std::vector<std::u16string> families;
    size_t metric = 0;
  };
  static const std::vector<std::u16string> kNone;
  static std::map<std::u16string, Answer, std::less<>> answers;
  std::lock_guard guard(FontLock());
  if (metric != nullptr) *metric = 0;
  if (!g_answers) return kNone;
  auto known = answers.find(name);
  if (known == answers.end()) {
    size_t ignored = 0;
    static const std::vector<std::u16string> kDefaults =
        Substitutes(u"\u0001no such family", &ignored);
    Answer answer;
    std::vector<std::u16string>& families = answer.families;
    families = Substitutes(name, &answer.metric);
    if (families.size() >= kDefaults.size() &&
        std::equal(kDefaults.begin(), kDefaults.end(), families.end() - kDefaults.size())) {
      families.resize(families.size() - kDefaults.size());
    } else if (!kDefaults.empty()) {
      families.erase(std::find(families.begin(), families.end(), kDefaults.front()),
                     families.end());
    }
    answer.metric = std::min(answer.metric, families.size());
    known = answers.emplace(std::u16string(name), std::move(answer)).first;
  }
  if (metric != nullptr) *metric = known->second.metric;
  return known->second.families;
}

bool NameHas(std::u16string_view name, std::initializer_list<std::u16string_view> words) {
  std::u16string lower;
  for (char16_t c : name) lower += Lower(c);
  for (auto word : words)
    if (lower.find(word) != std::u16string::npos) return true;
  return false;
}

// The DejaVu family for a face name no installed family answers.
std::u16string_view FallbackFamily(const LOGFONTW& log, std::u16string_view name) {
  const BYTE family = log.lfPitchAndFamily & 0xF0;
  const bool mono = (log.lfPitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN ||
                    NameHas(name, {u"courier", u"mono", u"consol", u"fixed"});
  const bool serif =
      !mono &&
      (family == FF_ROMAN || NameHas(name, {u"times", u"serif", u"roman", u"georgia", u"mincho"}));
  return mono ? u"DejaVu Sans Mono" : serif ? u"DejaVu Serif" : u"DejaVu Sans";
}

}  // namespace

std::recursive_mutex& FontLock() {
  static std::recursive_mutex lock;
  return lock;
}

const std::vector<BYTE>* FontFile::Bytes() {
  if (!read) {
    read = true;
    std::ifstream in(path, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return bytes.empty() ? nullptr : &bytes;
}

const std::vector<BYTE>* FaceBytes(const Face& face) {
  return face.file != nullptr ? face.file->Bytes() : nullptr;
}

Face::~Face() {
  if (ft != nullptr) {
    std::lock_guard guard(FontLock());
    FT_Done_Face(ft);
  }
}

FT_Face Face::Open() {
  if (ft != nullptr || Library() == nullptr || file == nullptr) return ft;
  FT_Face opened = nullptr;
  if (!file->path.empty()) {
    if (FT_New_Face(Library(), file->path.c_str(), index, &opened) != 0) return nullptr;
  } else {
    if (FT_New_Memory_Face(Library(), file->bytes.data(), static_cast<FT_Long>(file->bytes.size()),
                           index, &opened) != 0)
      return nullptr;
  }
  ft = opened;
  return ft;
}

std::vector<std::shared_ptr<Face>> Faces() {
  std::lock_guard guard(FontLock());
  Scan();
  return g_installed;
}

bool TrueTypeFamily(std::u16string_view name) {
  Scan();
  if (!FamilyFaces(name).empty()) return true;
  for (const std::u16string& family : StandIns(name))
    if (!FamilyFaces(family).empty()) return true;
  return false;
}

// The face a logical font takes (see the top of <platform/win/gdi_text.h>).
// Callers hold the font lock.
std::shared_ptr<Face> ChooseFace(const LOGFONTW& log, bool* sim_bold, bool* sim_italic,
                                 bool* vertical, std::u16string* asked) {
  if (asked != nullptr) asked->clear();
  std::u16string name;
  for (size_t i = 0; i < LF_FACESIZE && log.lfFaceName[i] != 0; ++i) name += log.lfFaceName[i];
  *vertical = !name.empty() && name[0] == u'@';
  if (*vertical) name.erase(0, 1);
  // A face added from memory is found without reading the installed ones
  // (the scan opens every font of the system, once per process).
  std::vector<std::shared_ptr<Face>> faces;
  if (!name.empty()) faces = MemoryFaces(name);
  if (faces.empty()) Scan();
  if (faces.empty() && !name.empty()) faces = FamilyFaces(name);
  if (faces.empty() && !name.empty()) {
    size_t metric = 0;
    const std::vector<std::u16string>& stand_ins = StandIns(name, &metric);
    for (size_t i = 0; i < stand_ins.size() && faces.empty(); ++i) {
      faces = FamilyFaces(stand_ins[i]);
      if (!faces.empty() && i < metric && asked != nullptr) *asked = name;
    }
  }
  if (faces.empty()) faces = FamilyFaces(FallbackFamily(log, name));
  if (faces.empty() && !g_installed.empty()) faces.push_back(g_installed.front());
  if (faces.empty()) return nullptr;
  const LONG weight = log.lfWeight != 0 ? log.lfWeight : FW_NORMAL;
  const bool italic = log.lfItalic != 0;
  std::shared_ptr<Face> best;
  LONG best_score = 0;
  for (const auto& face : faces) {
    const LONG score = (face->italic != italic ? 10000 : 0) + std::abs(face->weight - weight);
    if (best == nullptr || score < best_score) best = face, best_score = score;
  }
  *sim_bold = weight >= FW_SEMIBOLD && best->weight < 550;
  *sim_italic = italic && !best->italic;
  return best;
}

}  // namespace plat::gdi

using namespace plat::gdi;

extern "C" {

HANDLE WINAPI AddFontMemResourceEx(PVOID data, DWORD size, PVOID, DWORD* count) {
  if (data == nullptr || size == 0 || count == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard guard(FontLock());
  auto file = std::make_shared<FontFile>();
  const auto* bytes = static_cast<const BYTE*>(data);
  file->bytes.assign(bytes, bytes + size);
  file->read = true;
  // A collection or sfnt names its faces; anything else (a bare CFF font)
  // is asked of FreeType.
  FT_Long faces = sfnt::FaceCount(file->bytes);
  if (faces == 0 && Library() != nullptr) {
    FT_Face probe = nullptr;
    if (FT_New_Memory_Face(Library(), file->bytes.data(), static_cast<FT_Long>(size), -1, &probe) ==
        0) {
      faces = probe->num_faces;
      FT_Done_Face(probe);
    }
  }
  const auto handle = reinterpret_cast<HANDLE>((++g_next_handle << 4) | 0x8000000000000000ull);
  std::vector<std::shared_ptr<Face>> added;
  for (FT_Long i = 0; i < faces && i < 4096; ++i) {
    auto face = std::make_shared<Face>();
    face->file = file;
    face->index = static_cast<int>(i);
    face->owner = handle;
    FT_Face ft = face->Open();
    if (ft == nullptr || !Describe(*face, ft)) continue;
    face->id = g_next_id++;
    added.push_back(face);
  }
  if (added.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  g_memory.insert(g_memory.end(), added.begin(), added.end());
  *count = static_cast<DWORD>(added.size());
  return handle;
}

BOOL WINAPI RemoveFontMemResourceEx(HANDLE font) {
  std::lock_guard guard(FontLock());
  const auto before = g_memory.size();
  std::erase_if(g_memory, [&](const std::shared_ptr<Face>& face) { return face->owner == font; });
  if (font == nullptr || g_memory.size() == before) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ReleaseMemoryFonts(font);
  return TRUE;
}

}  // extern "C"
