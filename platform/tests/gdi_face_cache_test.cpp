// The kept descriptions of installed faces: a description is taken from
// the cache only for the very file it was made of, and a damaged cache
// file is no cache at all.
#include "../src/gdi/gdi_face_cache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using plat::gdi::CachedFace;
using plat::gdi::FaceCache;
using plat::gdi::FileIdentity;
using plat::gdi::FontconfigAnswers;
using plat::gdi::FontconfigInput;
using plat::gdi::IdentityOfFile;

namespace {

// Checks that the font cache gives back what was put in and drops whatever may be stale. FaceCache
// is used as separate processes would use it: one object takes faces through Keep and answers
// through KeepAnswers, Save writes them, and a new object on the same path looks them up.
// FormatFaceCache and ParseFaceCache are also called directly, to test damaged bytes and size
// limits. Descriptions and answers hold only while the recorded file identities still match.
// kHourNs, added to the present time, makes new files count as settled without any waiting.
constexpr std::int64_t kHourNs = 3600LL * 1'000'000'000LL;

// Builds the same face for the same arguments, so a test gets its expected value by calling it
// again and comparing whole objects. Most fields are set to values other than zero, so one lost on
// the way to the file and back shows up as a difference.
CachedFace Described(const std::string& path, std::int32_t index, const FileIdentity& identity) {
  CachedFace f;
  f.path = path;
  f.index = index;
  f.identity = identity;
  f.usable = true;
  f.face.family = u"Test Sans";
  f.face.style = u"Bold Italic";
  f.face.full = u"Test Sans Bold Italic";
  f.face.weight = 700;
  f.face.italic = true;
  f.face.cff = true;
  f.face.family_bits = FF_SWISS;
  f.face.charsets = {ANSI_CHARSET, RUSSIAN_CHARSET, SYMBOL_CHARSET};
  f.face.metrics.upem = 1000;
  // 905.5 and 441.25 are exact in binary, so they can be compared for equality after being stored.
  f.face.metrics.ascent = 905.5;
  f.face.metrics.descent = 212;
  f.face.metrics.average = 441.25;
  f.face.metrics.widest = 1990;
  f.face.metrics.has_gap = true;
  f.face.metrics.gap = 67;
  f.face.metrics.first_char = 0x20;
  f.face.metrics.last_char = 0xFFFD;
  f.face.metrics.has_ranges = true;
  // Words 0 and 3 are set and those between are left alone, so values stored under the wrong index
  // would be noticed.
  f.face.metrics.unicode_ranges[0] = 0xE00002FF;
  f.face.metrics.unicode_ranges[3] = 0x80000001;
  f.face.metrics.code_page_ranges[1] = 0xFFFF0000;
  return f;
}

// Builds answers that differ only in the inputs given. The environment has line breaks in it and
// one family name starts with a control character, so storage must not treat either as a
// separator.
FontconfigAnswers Answered(std::vector<FontconfigInput> inputs) {
  FontconfigAnswers a;
  a.environment = "fontconfig 21401\nHOME=/home/user\nLANG unset";
  a.inputs = std::move(inputs);
  a.fonts = {{"/fonts/a.ttf", 0}, {"/fonts/b.ttc", 2}};
  // The number after the list says how many of its families are firmly bound: 2 of 3 here, 0 of 1
  // below. It may not exceed the length of the list.
  a.substitutes[u"Arial"] = {{u"Liberation Sans", u"Albany", u"DejaVu Sans"}, 2};
  a.substitutes[u"\u0001no such family"] = {{u"DejaVu Sans"}, 0};
  return a;
}

// Uses the system clock because the result is compared with file times, which count from the same
// epoch.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Gives each test an empty folder of its own. The process id and the test's name are part of the
// path, so tests running side by side do not touch each other's files.
class FaceCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("face_cache_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut off may have left a folder under the same process id.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes a file below dir_, replacing its content if it exists. The stream is a temporary that
  // closes at the end of the statement, so the bytes are in the file before the caller takes its
  // identity or times. A folder named in the path must already exist.
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path file = dir_ / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    return file;
  }
  // Restores access and modification time only. The system sets the change time to now on this
  // very call, and that is the trace the cache is expected to notice.
  static void PutTimesBack(const fs::path& file, const struct stat& before) {
    const decltype(before.st_atim) times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }

  fs::path dir_;
};

TEST_F(FaceCacheTest, KeptDescriptionsComeBackOnlyForTheFileTheyWereMadeOf) {
  // Each way a font file can change is seen; an unchanged file is found.
  enum class Change { kNone, kInPlace, kGrown, kTimesPutBack, kRenamedOver, kRemoved };
  const struct {
    const char* what;
    Change change;
  } cases[] = {
      {"unchanged", Change::kNone},
      {"changed in place, same size", Change::kInPlace},
      {"grown", Change::kGrown},
      {"changed with its modification time put back", Change::kTimesPutBack},
      {"another file renamed over it with the old times", Change::kRenamedOver},
      {"removed", Change::kRemoved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, since the one before may have edited, replaced or removed it.
    const fs::path font = Write("a.ttf", "font bytes one");
    const fs::path other = Write("b.ttf", "font bytes two");
    const fs::path cache_file = dir_ / "cache" / "faces";
    // The folder goes too, so the cache has to create it before the file checked below can exist.
    fs::remove_all(cache_file.parent_path());
    // Identities are taken before the change; the faces are kept under these.
    const auto font_id = IdentityOfFile(font.string());
    const auto other_id = IdentityOfFile(other.string());
    ASSERT_TRUE(font_id && other_id);
    {
      // The block ends this object before another opens the file, as one process would end before
      // the next starts.
      FaceCache cache(cache_file, "build 1");
      EXPECT_EQ(cache.Find(font.string(), 0, *font_id), nullptr);
      // Taken as if described an hour after the files were written.
      cache.Keep(Described(font.string(), 0, *font_id), NowNs() + kHourNs);
      cache.Keep(Described(other.string(), 2, *other_id), NowNs() + kHourNs);
      cache.Save();
    }
    ASSERT_TRUE(fs::exists(cache_file));

    struct stat before {};
    // Records the times from before the change, for the cases that put them back.
    ASSERT_EQ(::stat(font.c_str(), &before), 0);
    switch (c.change) {
      case Change::kNone:
        break;
      case Change::kInPlace:
      case Change::kTimesPutBack: {
        // Opening for both reading and writing does not truncate, so the file keeps its 14 bytes
        // and only the first letter differs. The stream closes at the end of the block; were it
        // still open when the times are put back, its late write would move them again.
        std::fstream out(font, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(0);
        out.put('F');
        break;
      }
      case Change::kGrown:
        std::ofstream(font, std::ios::binary | std::ios::app) << "more";
        break;
      case Change::kRenamedOver: {
        // The new content has the same length as the old, so with the times put back the size and
        // modification time give nothing away.
        const fs::path fresh = Write("a.ttf.new", "Font bytes one");
        fs::rename(fresh, font);
        break;
      }
      case Change::kRemoved:
        fs::remove(font);
        break;
    }
    if (c.change == Change::kTimesPutBack || c.change == Change::kRenamedOver) {
      PutTimesBack(font, before);
    }

    FaceCache again(cache_file, "build 1");
    const auto now_id = IdentityOfFile(font.string());
    EXPECT_EQ(now_id.has_value(), c.change != Change::kRemoved);
    // A removed file has no identity to look up, which counts as not found.
    const CachedFace* found = now_id ? again.Find(font.string(), 0, *now_id) : nullptr;
    if (c.change == Change::kNone) {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(*found, Described(font.string(), 0, *font_id));
    } else {
      EXPECT_EQ(found, nullptr);
    }
    // The other file's face is found by its own index only.
    const CachedFace* kept = again.Find(other.string(), 2, *other_id);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, Described(other.string(), 2, *other_id));
    EXPECT_EQ(again.Find(other.string(), 0, *other_id), nullptr);
  }
}

TEST_F(FaceCacheTest, FreshFilesAreNotKeptAndAnotherBuildKeepsNothing) {
  const fs::path font = Write("a.ttf", "font bytes");
  const auto id = IdentityOfFile(font.string());
  ASSERT_TRUE(id);
  const fs::path cache_file = dir_ / "faces";
  {
    // Described as it was written: its times have not settled, so its
    // description is not kept (the next process describes it again).
    FaceCache cache(cache_file, "build 1");
    // Half the settling time after the last change is too early: the file could change again
    // without its times showing it.
    cache.Keep(Described(font.string(), 0, *id), id->ctime_ns + plat::gdi::kSettledFineNs / 2);
    cache.Save();
    // Reads through a second object, so the check is about what reached the file and not what the
    // first object holds in memory.
    FaceCache read(cache_file, "build 1");
    EXPECT_EQ(read.Find(font.string(), 0, *id), nullptr);
  }
  {
    FaceCache cache(cache_file, "build 1");
    cache.Keep(Described(font.string(), 0, *id), NowNs() + kHourNs);
    cache.Save();
  }
  EXPECT_NE(FaceCache(cache_file, "build 1").Find(font.string(), 0, *id), nullptr);
  // The build name must match the one the file was written with, or its descriptions are ignored
  // although the font is unchanged.
  EXPECT_EQ(FaceCache(cache_file, "build 2").Find(font.string(), 0, *id), nullptr);
  // Nothing changed: the file is not written again.
  struct stat written {};
  ASSERT_EQ(::stat(cache_file.c_str(), &written), 0);
  {
    FaceCache cache(cache_file, "build 1");
    // Keeps exactly what was read. Without this call the face would count as dropped and the file
    // would have to be written again.
    cache.Keep(*cache.Find(font.string(), 0, *id), NowNs() + kHourNs);
    cache.Save();
  }
  struct stat after {};
  ASSERT_EQ(::stat(cache_file.c_str(), &after), 0);
  // A save that writes replaces the file and so gives it a new inode; the same inode means that
  // nothing was written.
  EXPECT_EQ(after.st_ino, written.st_ino);
}

TEST_F(FaceCacheTest, DamagedCacheBytesAreNoCache) {
  // Made-up numbers will do here, because formatting and parsing do not look at the font files.
  FileIdentity id{1, 2, 3, 4, 5};
  // Neither usable nor a family is set. Such a face must still survive the round trip, so that a
  // file once left out is remembered as left out.
  CachedFace left_out;
  left_out.path = "/fonts/bitmap.pcf";
  left_out.identity = id;
  const std::vector<CachedFace> faces = {Described("/fonts/a.ttf", 0, id), left_out,
                                         Described("/fonts/b.ttc", 1, id)};
  // The second input has no identity: a file that was absent is recorded as absent, and that must
  // come back as well.
  const FontconfigAnswers answers =
      Answered({{"/etc/fonts/fonts.conf", id}, {"/home/user/.fonts.conf", std::nullopt}});
  const std::vector<std::byte> bytes = plat::gdi::FormatFaceCache("build", faces, &answers);
  std::optional<FontconfigAnswers> parsed_answers;
  const auto parsed = plat::gdi::ParseFaceCache(bytes, "build", &parsed_answers);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, faces);
  ASSERT_TRUE(parsed_answers);
  EXPECT_EQ(*parsed_answers, answers);
  // More firmly bound families than families is damage.
  FontconfigAnswers too_firm = answers;
  // Arial has three families, so a count of 4 cannot be true.
  too_firm.substitutes[u"Arial"].metric = 4;
  EXPECT_FALSE(plat::gdi::ParseFaceCache(plat::gdi::FormatFaceCache("build", faces, &too_firm),
                                         "build"));

  // Every cut-short file, a byte more, a flipped flag and a name too long
  // for a LOGFONT each make the whole file unusable.
  for (size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(plat::gdi::ParseFaceCache(std::span(bytes).first(size), "build")) << size;
  }
  std::vector<std::byte> longer = bytes;
  longer.push_back(std::byte{0});
  EXPECT_FALSE(plat::gdi::ParseFaceCache(longer, "build"));
  std::vector<CachedFace> long_name = faces;
  // LF_FACESIZE counts the closing zero, so a name of that many characters leaves no room for it.
  long_name[0].face.family.assign(LF_FACESIZE, u'x');
  EXPECT_FALSE(plat::gdi::ParseFaceCache(plat::gdi::FormatFaceCache("build", long_name), "build"));
  std::vector<CachedFace> no_family = faces;
  // Face 2 is a usable one. A missing family is damage there, though the left-out face may lack
  // one.
  no_family[2].face.family.clear();
  EXPECT_FALSE(plat::gdi::ParseFaceCache(plat::gdi::FormatFaceCache("build", no_family), "build"));
  // A flag that is neither 0 nor 1 (here the last byte: a left-out face's).
  ASSERT_TRUE(plat::gdi::ParseFaceCache(plat::gdi::FormatFaceCache("build", {left_out}), "build"));
  const std::vector<std::byte> second = plat::gdi::FormatFaceCache("build", {left_out});
  std::vector<std::byte> bad_flag = second;
  bad_flag.back() = std::byte{2};
  EXPECT_FALSE(plat::gdi::ParseFaceCache(bad_flag, "build"));

  // A damaged file on disk: no descriptions, and a sound one is written.
  const fs::path font = Write("a.ttf", "font bytes");
  const auto font_id = IdentityOfFile(font.string());
  ASSERT_TRUE(font_id);
  const fs::path cache_file = dir_ / "faces";
  std::vector<std::byte> on_disk =
      plat::gdi::FormatFaceCache("build", {Described(font.string(), 0, *font_id)});
  // Three bytes fewer make the file a cut-short one, although the face in it matches the font on
  // disk.
  on_disk.resize(on_disk.size() - 3);
  std::ofstream(cache_file, std::ios::binary)
      .write(reinterpret_cast<const char*>(on_disk.data()),
             static_cast<std::streamsize>(on_disk.size()));
  // Opening a damaged file must not fail; it acts like an empty cache that can be filled and
  // saved.
  FaceCache damaged(cache_file, "build");
  EXPECT_EQ(damaged.Find(font.string(), 0, *font_id), nullptr);
  damaged.Keep(Described(font.string(), 0, *font_id), NowNs() + kHourNs);
  damaged.Save();
  EXPECT_NE(FaceCache(cache_file, "build").Find(font.string(), 0, *font_id), nullptr);
}

// A substitution joins the kept answers only while the file they are kept
// in can still be read back: the largest that fits comes back whole, one
// name or family longer, or one family more, does not fit.
TEST_F(FaceCacheTest, OnlySubstitutionsTheReaderTakesFit) {
  // The inputs are not looked at on disk here, so any identity serves.
  FileIdentity id{1, 2, 3, 4, 5};
  const FontconfigAnswers answers = Answered({{"/etc/fonts/fonts.conf", id}});
  const std::u16string longest(256, u'n');
  const std::vector<std::u16string> most(1024, std::u16string(256, u'f'));
  // Both limits are met exactly and at once: a name of 256 characters, and 1024 families of 256
  // characters each.
  ASSERT_TRUE(plat::gdi::SubstitutionFits(answers, longest, most));
  FontconfigAnswers largest = answers;
  largest.substitutes[longest] = {most, 2};
  std::optional<FontconfigAnswers> parsed;
  // Ties the two functions together: if the reader's limits were lowered without SubstitutionFits
  // following, this parse would fail.
  ASSERT_TRUE(plat::gdi::ParseFaceCache(plat::gdi::FormatFaceCache("build", {}, &largest), "build",
                                        &parsed));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, largest);

  std::vector<std::u16string> more = most;
  more.emplace_back(u"f");
  std::vector<std::u16string> longer_family = most;
  longer_family.back() += u'f';
  // Each refusal goes over one limit by one: a name of 257 characters, then 1025 families, then a
  // last family of 257 characters.
  EXPECT_FALSE(plat::gdi::SubstitutionFits(answers, longest + u'n', most));
  EXPECT_FALSE(plat::gdi::SubstitutionFits(answers, longest, more));
  EXPECT_FALSE(plat::gdi::SubstitutionFits(answers, longest, longer_family));
}

// fontconfig's kept answers hold only while everything they came from is
// as it was: a change to any file or folder, one appearing where none was,
// one going, or another environment each make them unusable.
TEST_F(FaceCacheTest, FontconfigAnswersHoldOnlyWhileWhatTheyCameFromIsUnchanged) {
  enum class Change { kNone, kFileEdited, kFileAppears, kFileGoes, kFolderGains, kEnvironment };
  const struct {
    const char* what;
    Change change;
  } cases[] = {
      {"unchanged", Change::kNone},
      {"a configuration file edited", Change::kFileEdited},
      {"a user configuration made where there was none", Change::kFileAppears},
      {"a configuration file removed", Change::kFileGoes},
      {"a font folder gains a file", Change::kFolderGains},
      {"another environment", Change::kEnvironment},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what an earlier case added, the new font and the user configuration; the
    // configuration file is written again below.
    fs::remove_all(dir_ / "fonts");
    fs::remove(dir_ / "user.conf");
    const fs::path conf = Write("fonts.conf", "<fontconfig/>");
    fs::create_directories(dir_ / "fonts");
    const fs::path user = dir_ / "user.conf";
    const fs::path folder = dir_ / "fonts";
    // The folder is an input like the files, which is how a font added to it gets noticed.
    const auto answers = Answered({{conf.string(), IdentityOfFile(conf.string())},
                                   {user.string(), IdentityOfFile(user.string())},
                                   {folder.string(), IdentityOfFile(folder.string())}});
    // The user configuration must be absent at this point, or its appearing later would be only an
    // edit.
    ASSERT_FALSE(answers.inputs[1].identity);
    std::string environment = answers.environment;
    struct stat before {};
    ASSERT_EQ(::stat(conf.c_str(), &before), 0);
    switch (c.change) {
      case Change::kNone:
        break;
      case Change::kFileEdited: {
        // Same size, its modification time put back: the change time tells.
        std::fstream out(conf, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(1);
        out.put('F');
        // Closed by hand so that the edit is written out before the times are put back; a later
        // flush would set a new modification time.
        out.close();
        PutTimesBack(conf, before);
        break;
      }
      case Change::kFileAppears:
        Write("user.conf", "<fontconfig/>");
        break;
      case Change::kFileGoes:
        fs::remove(conf);
        break;
      case Change::kFolderGains:
        // A new entry changes the folder's own times, though no file listed as an input was
        // touched.
        Write("fonts/new.ttf", "font");
        break;
      case Change::kEnvironment:
        // The files stay as they are here, so the difference in the environment alone must end the
        // answers.
        environment += "\nLANG=de_DE.UTF-8";
        break;
    }
    EXPECT_EQ(plat::gdi::AnswersHold(answers, environment), c.change == Change::kNone);
  }
  // Answers that name nothing they came from hold nothing.
  EXPECT_FALSE(plat::gdi::AnswersHold(Answered({}), Answered({}).environment));
}

// Answers are kept only when what they came from had settled before they
// were asked (else a change made while fontconfig read it could hide), and
// come back from the cache file as they were kept.
TEST_F(FaceCacheTest, FontconfigAnswersAreKeptOnlyFromSettledFiles) {
  const fs::path conf = Write("fonts.conf", "<fontconfig/>");
  const auto answers = Answered({{conf.string(), IdentityOfFile(conf.string())},
                                 {(dir_ / "missing").string(), std::nullopt}});
  // Asked at the very moment the file last changed, so it had no time to settle.
  EXPECT_FALSE(plat::gdi::AnswersKeepable(answers, answers.inputs[0].identity->ctime_ns));
  // The missing second input has no times to wait for and does not stand in the way.
  EXPECT_TRUE(plat::gdi::AnswersKeepable(answers, NowNs() + kHourNs));
  EXPECT_FALSE(plat::gdi::AnswersKeepable(Answered({}), NowNs() + kHourNs));

  const fs::path cache_file = dir_ / "faces";
  {
    FaceCache cache(cache_file, "build");
    EXPECT_EQ(cache.Answers(), nullptr);
    // No face is kept in this block, so answers alone must be enough for Save to write the file.
    cache.KeepAnswers(answers);
    cache.Save();
  }
  {
    FaceCache cache(cache_file, "build");
    ASSERT_NE(cache.Answers(), nullptr);
    EXPECT_EQ(*cache.Answers(), answers);
    EXPECT_TRUE(plat::gdi::AnswersHold(*cache.Answers(), answers.environment));
    // Kept no longer: the file is written without them.
    cache.Save();
  }
  EXPECT_EQ(FaceCache(cache_file, "build").Answers(), nullptr);
}

}  // namespace

namespace {

// What a process keeps is what the next one reads, whether it keeps the
// descriptions and answers it read or others: the file is written again
// only when they differ, with exactly the faces kept, in their order.
TEST_F(FaceCacheTest, TheNextProcessReadsWhatWasKept) {
  enum class Step { kAllAsRead, kOneDropped, kOneFresh, kReordered, kNewAnswers, kNoAnswers };
  const struct {
    const char* what;
    Step step;
    bool rewritten;
  } cases[] = {
      {"everything kept as read", Step::kAllAsRead, false},
      {"a face no longer listed", Step::kOneDropped, true},
      {"a face described afresh", Step::kOneFresh, true},
      {"the faces kept in another order", Step::kReordered, true},
      {"answers with a new substitution", Step::kNewAnswers, true},
      {"answers no longer kept", Step::kNoAnswers, true},
  };
  const fs::path a = Write("a.ttf", "font a");
  const fs::path b = Write("b.ttf", "font b");
  const auto a_id = IdentityOfFile(a.string());
  const auto b_id = IdentityOfFile(b.string());
  ASSERT_TRUE(a_id && b_id);
  const FontconfigAnswers answers = Answered({{a.string(), a_id}});
  // Taken after both fonts are written and an hour ahead, so every Keep below passes the settling
  // check.
  const std::int64_t later = NowNs() + kHourNs;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path cache_file = dir_ / "faces";
    // Each case starts without a cache file, so nothing from the case before can be read back.
    fs::remove(cache_file);
    {
      FaceCache cache(cache_file, "build");
      cache.Keep(Described(a.string(), 0, *a_id), later);
      cache.Keep(Described(b.string(), 1, *b_id), later);
      cache.KeepAnswers(answers);
      cache.Save();
    }
    struct stat written {};
    // The inode before the second save is what later tells whether the file was replaced.
    ASSERT_EQ(::stat(cache_file.c_str(), &written), 0);

    std::vector<CachedFace> expected = {Described(a.string(), 0, *a_id),
                                        Described(b.string(), 1, *b_id)};
    std::optional<FontconfigAnswers> expected_answers = answers;
    {
      // Plays the second process: it looks up both faces, then keeps some, all or changed ones as
      // the case says.
      FaceCache cache(cache_file, "build");
      const CachedFace* found_a = cache.Find(a.string(), 0, *a_id);
      const CachedFace* found_b = cache.Find(b.string(), 1, *b_id);
      ASSERT_TRUE(found_a && found_b);
      switch (c.step) {
        case Step::kAllAsRead:
        case Step::kNewAnswers:
        case Step::kNoAnswers:
          cache.Keep(*found_a, later);
          cache.Keep(*found_b, later);
          break;
        case Step::kOneDropped:
          // Face a was found but is not kept, and that is enough to drop it from the file.
          cache.Keep(*found_b, later);
          expected.erase(expected.begin());
          break;
        case Step::kOneFresh: {
          // Works on a copy, since Find gives a pointer to const; the path and identity stay the
          // same and only the weight differs.
          CachedFace fresh = *found_a;
          fresh.face.weight = 400;
          cache.Keep(fresh, later);
          cache.Keep(*found_b, later);
          expected[0].face.weight = 400;
          break;
        }
        case Step::kReordered:
          // The same two faces in the other order must count as a difference, because the order is
          // part of what is stored.
          cache.Keep(*found_b, later);
          cache.Keep(*found_a, later);
          std::swap(expected[0], expected[1]);
          break;
      }
      // Runs in each case, so the two branches below also show that a later KeepAnswers overrides
      // it, with new answers or with none.
      cache.KeepAnswersAsRead();
      if (c.step == Step::kNewAnswers) {
        expected_answers->substitutes[u"Helvetica"] = {{u"Nimbus Sans"}, 1};
        cache.KeepAnswers(expected_answers);
      } else if (c.step == Step::kNoAnswers) {
        expected_answers.reset();
        cache.KeepAnswers(std::nullopt);
      }
      cache.Save();
    }
    struct stat after {};
    ASSERT_EQ(::stat(cache_file.c_str(), &after), 0);
    // The inode changes exactly when the case expects a rewrite.
    EXPECT_EQ(after.st_ino != written.st_ino, c.rewritten);

    std::ifstream in(cache_file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::optional<FontconfigAnswers> read_answers;
    // Parses the raw bytes rather than asking a FaceCache, since Find could show neither the order
    // of the faces nor an extra one.
    const auto read =
        plat::gdi::ParseFaceCache(std::as_bytes(std::span(bytes)), "build", &read_answers);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, expected);
    // Compares the optionals themselves, so answers that were dropped must be absent and not
    // merely empty.
    EXPECT_EQ(read_answers, expected_answers);
  }
}

}  // namespace
