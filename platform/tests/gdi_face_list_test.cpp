// The installed faces' list kept on the system root, as prints see it:
// each listing is a process of its own (face_list, what a print's driver
// asks at its start), on a system root of the test's, with fontconfig
// pointed at a configuration and a font folder of the test's. Whatever
// the kept list holds, a listing must be what a listing without it gives.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The file of an installed font of `family`; empty when none is.
std::string InstalledFontFile(const char* family) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string file;
  FcChar8* found_family = nullptr;
  FcChar8* path = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &found_family) == FcResultMatch &&
      std::strcmp(reinterpret_cast<const char*>(found_family), family) == 0 &&
      FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
    file = reinterpret_cast<const char*>(path);
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

std::string WholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines face_list wrote: family -> "ascent average".
using FaceListing = std::map<std::string, std::string>;

class FaceListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("face_list_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    for (const char* sub : {"conf", "fonts", "fc-cache", "home", "root", "bare", "out"})
      fs::create_directories(dir_ / sub);
    // In a folder of its own: the folder of a configuration file is part
    // of what the kept list is checked against.
    std::ofstream(dir_ / "conf" / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "  <dir>" << (dir_ / "fonts").string() << "</dir>\n"
        << "  <cachedir>" << (dir_ / "fc-cache").string() << "</cachedir>\n</fontconfig>\n";
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}) {
      fonts_[family] = InstalledFontFile(family);
      ASSERT_FALSE(fonts_[family].empty()) << family << " is not installed";
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Puts a copy of the installed font of `family` into the test's folder.
  void Install(const std::string& family, const std::string& name) {
    fs::copy_file(fonts_[family], dir_ / "fonts" / name, fs::copy_options::overwrite_existing);
  }
  // Lets the files' times settle, so that what a listing reads may be kept.
  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(250)); }

  fs::path CacheFile() const { return dir_ / "root" / ".cache" / "installed-faces"; }

  // Starts face_list on `root` writing into `out`; its process id.
  pid_t Start(const fs::path& root, const fs::path& out) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("FONTCONFIG_", 0) == 0 || entry.rfind("VORN_SYSROOT=", 0) == 0 ||
          entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0)
        continue;
      env.push_back(entry);
    }
    env.push_back("FONTCONFIG_FILE=" + (dir_ / "conf" / "fonts.conf").string());
    env.push_back("VORN_SYSROOT=" + root.string());
    env.push_back("HOME=" + (dir_ / "home").string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = VORN_FACE_LIST;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
  }
  // Waits for a started face_list and reads what it listed.
  static FaceListing Finish(pid_t pid, const fs::path& out) {
    int status = -1;
    EXPECT_GT(pid, 0);
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return {};
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    FaceListing listing;
    std::istringstream lines(WholeFile(out));
    for (std::string line; std::getline(lines, line);) {
      const size_t tab = line.find('\t');
      if (tab != std::string::npos) listing[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return listing;
  }
  FaceListing List(const fs::path& root) {
    const fs::path out = dir_ / "out" / "listing.txt";
    return Finish(Start(root, out), out);
  }
  // What a print on the test's root lists, and what one lists on a root
  // that keeps nothing yet (a fresh one each time).
  FaceListing Listed() { return List(dir_ / "root"); }
  FaceListing Fresh() {
    fs::remove_all(dir_ / "bare");
    return List(dir_ / "bare");
  }
  // The kept list's file as it is now (inode and modification time).
  std::pair<ino_t, std::int64_t> Kept() const {
    struct stat st {};
    if (::stat(CacheFile().c_str(), &st) != 0) return {0, 0};
    return {st.st_ino, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
  }

  fs::path dir_;
  std::map<std::string, std::string> fonts_;
};

// A font added, removed or replaced by another in place (same name, same
// folder) is in the very next listing, its measures with it; a listing
// after nothing changed takes the kept list and leaves its file as it was.
TEST_F(FaceListTest, TheNextPrintSeesEveryChangeOfTheFonts) {
  enum class Change { kNone, kAdded, kRemoved, kReplacedInPlace };
  const struct {
    const char* what;
    Change change;
    std::vector<std::string> families;  // listed after the change
  } cases[] = {
      {"nothing changed", Change::kNone, {"DejaVu Sans", "DejaVu Serif"}},
      {"a font added", Change::kAdded, {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}},
      {"a font removed", Change::kRemoved, {"DejaVu Sans"}},
      {"a font's file written over with another",
       Change::kReplacedInPlace,
       {"DejaVu Sans Mono", "DejaVu Serif"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "fonts");
    fs::remove_all(dir_ / "root");
    fs::create_directories(dir_ / "fonts");
    Install("DejaVu Sans", "a.ttf");
    Install("DejaVu Serif", "b.ttf");
    Settle();
    const FaceListing before = Listed();
    ASSERT_EQ(before.size(), 2u);
    ASSERT_TRUE(before.count("DejaVu Sans") && before.count("DejaVu Serif"));
    EXPECT_EQ(Listed(), before);
    switch (c.change) {
      case Change::kNone:
        break;
      case Change::kAdded:
        Install("DejaVu Sans Mono", "c.ttf");
        break;
      case Change::kRemoved:
        fs::remove(dir_ / "fonts" / "b.ttf");
        break;
      case Change::kReplacedInPlace: {
        // Written through the old file: the folder does not change.
        std::ofstream(dir_ / "fonts" / "a.ttf", std::ios::binary | std::ios::trunc)
            << WholeFile(fonts_["DejaVu Sans Mono"]);
        break;
      }
    }
    const auto kept = Kept();
    const FaceListing after = Listed();
    std::vector<std::string> families;
    for (const auto& [family, measures] : after) families.push_back(family);
    EXPECT_EQ(families, c.families);
    EXPECT_EQ(after, Fresh());
    if (c.change == Change::kNone) {
      EXPECT_EQ(Kept(), kept);
    }
    // Once settled, the new list is kept and taken as it is.
    Settle();
    EXPECT_EQ(Listed(), after);
    const auto settled = Kept();
    EXPECT_EQ(Listed(), after);
    EXPECT_EQ(Kept(), settled);
  }
}

// The kept list is a file on the system root that damage, a print killed
// halfway or two prints at once must not make wrong: a damaged file is
// read as none and written anew, two prints listing at once both list
// whole and leave one sound file, and what the user's home folder gains
// (other programs write there all the time) changes nothing.
TEST_F(FaceListTest, TheKeptListSurvivesDamageSharingAndAHomeInUse) {
  Install("DejaVu Sans", "a.ttf");
  Install("DejaVu Serif", "b.ttf");
  Settle();
  const FaceListing expected = Listed();
  ASSERT_EQ(expected.size(), 2u);
  ASSERT_TRUE(fs::exists(CacheFile()));
  const std::string sound = WholeFile(CacheFile());

  // Damaged: cut short, garbled, empty.
  const std::vector<std::string> damages = {sound.substr(0, sound.size() / 2),
                                            std::string(sound.size(), 'x'), std::string()};
  for (const std::string& damage : damages) {
    SCOPED_TRACE(damage.size());
    std::ofstream(CacheFile(), std::ios::binary | std::ios::trunc) << damage;
    EXPECT_EQ(Listed(), expected);
    EXPECT_EQ(WholeFile(CacheFile()), sound) << "written anew, whole";
    const auto rebuilt = Kept();
    EXPECT_EQ(Listed(), expected);
    EXPECT_EQ(Kept(), rebuilt) << "and read back as sound";
  }

  // Two prints at once, each finding the fonts changed and writing.
  Install("DejaVu Sans Mono", "c.ttf");
  Settle();
  const FaceListing three = Fresh();
  ASSERT_EQ(three.size(), 3u);
  const fs::path out1 = dir_ / "out" / "one.txt", out2 = dir_ / "out" / "two.txt";
  const pid_t one = Start(dir_ / "root", out1);
  const pid_t two = Start(dir_ / "root", out2);
  EXPECT_EQ(Finish(one, out1), three);
  EXPECT_EQ(Finish(two, out2), three);
  const auto shared = Kept();
  EXPECT_EQ(Listed(), three);
  EXPECT_EQ(Kept(), shared) << "the file left is sound";
  for (const auto& entry : fs::directory_iterator(CacheFile().parent_path()))
    EXPECT_EQ(entry.path().filename(), "installed-faces") << "nothing half-written left";

  // The home folder gains a file: the kept list holds.
  std::ofstream(dir_ / "home" / ".history") << "ls\n";
  Settle();
  EXPECT_EQ(Listed(), three);
  EXPECT_EQ(Kept(), shared);
}

}  // namespace
