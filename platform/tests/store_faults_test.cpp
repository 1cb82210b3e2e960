// The value stores and profiles under faults: another process writing at
// the same time on a file system with coarse file times, damaged files, and
// writers killed in the middle of a write.
#include <platform/control.h>
#include <platform/control/spool_check.h>
#include <platform/win32.h>

#include "platform_test.h"
#include "test_data.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using vorn::testing::ReadFileText;

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Temporary files beside `file` ("<name><marker><pid>-<n>"); with
// `dead_only`, only those whose writer process is gone.
int TempFilesOf(const fs::path& file, const std::string& marker, bool dead_only = false) {
  const std::string prefix = file.filename().string() + marker;
  int n = 0;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    pid_t pid = static_cast<pid_t>(std::stol(name.substr(prefix.size())));
    n += !dead_only || (kill(pid, 0) != 0 && errno == ESRCH);
  }
  return n;
}

// A process id that no process has any more.
pid_t DeadPid() {
  pid_t child = fork();
  if (child == 0) {
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

class StoreFaultsTest : public vorn::testing::PlatformTest {
 protected:
  static LSTATUS SetDword(const char16_t* key, const char16_t* name, DWORD value) {
    HKEY k = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS,
                                     nullptr, &k, nullptr);
    if (status != ERROR_SUCCESS) {
      return status;
    }
    status = RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    RegCloseKey(k);
    return status;
  }
  // The values One, Two and Three of the keys Software\Vorn, its Sub and
  // Software\Zed as they read back, 0 for one that does not.
  static std::vector<DWORD> ThreeValues() {
    const char16_t* keys[] = {u"Software\\Vorn", u"Software\\Vorn\\Sub", u"Software\\Zed"};
    const char16_t* names[] = {u"One", u"Two", u"Three"};
    std::vector<DWORD> values;
    for (size_t i = 0; i < 3; ++i) {
      DWORD value = 0;
      DWORD size = 4;
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keys[i], 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegQueryValueExW(key, names[i], nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
        RegCloseKey(key);
      }
      values.push_back(value);
    }
    return values;
  }
};

// Two processes each count up a value of their own in one store, on file
// times as coarse as a kernel that stamps them per tick. Fixed-size values
// keep the file's size and the rename brings inode numbers back, so only
// the store's own generation tells a changed file; no count may go back.
TEST_F(StoreFaultsTest, NoUpdateIsLostUnderCoarseFileTimes) {
  ctl::SetStoreTimeResolution(1000000000);  // whole seconds
  constexpr DWORD kRounds = 150;
  ASSERT_EQ(SetDword(u"Software\\Race", u"parent", 0), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(u"Software\\Race", u"child", 0), ERROR_SUCCESS);
  // Rounds whose own value was not what this process last wrote; -1 for a
  // failed call.
  auto count_up = [&](const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Race", 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS) {
      return -1;
    }
    int lost = 0;
    for (DWORD round = 0; round < kRounds; ++round) {
      DWORD now = 0;
      DWORD size = 4;
      if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&now), &size) !=
          ERROR_SUCCESS) {
        return -1;
      }
      lost += now != round;
      DWORD next = round + 1;
      if (RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&next), 4) !=
          ERROR_SUCCESS) {
        return -1;
      }
    }
    RegCloseKey(key);
    return lost;
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int lost = count_up(u"child");
    _exit(lost < 0 ? 255 : lost > 100 ? 100 : lost);
  }
  EXPECT_EQ(count_up(u"parent"), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  ctl::Reset(Root().string());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Race", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const char16_t* name : {u"parent", u"child"}) {
    DWORD value = 0;
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, kRounds);
  }
  RegCloseKey(key);
}

// A store the platform did not write whole is refused with ERROR_BADDB,
// by reads and writes alike, and never written over.
TEST_F(StoreFaultsTest, DamagedStoresAnswerBadDbAndStayAsTheyAre) {
  ASSERT_EQ(SetDword(u"Software\\Vorn", u"One", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(u"Software\\Vorn\\Sub", u"Two", 2), ERROR_SUCCESS);
  const fs::path file = ctl::RegistryFile(HKEY_LOCAL_MACHINE);
  const std::string good = ReadFileText(file);

  struct Case {
    std::string what;
    std::string text;
  };
  std::vector<Case> cases = {
      {"empty file", ""},
      {"CR line ends",
       [&] {
         std::string t = good;
         for (char& c : t) {
           if (c == '\n') c = '\r';
         }
         return t;
       }()},
      {"CR LF line ends",
       [&] {
         std::string t;
         for (char c : good) {
           if (c == '\n') t += '\r';
           t += c;
         }
         return t;
       }()},
      {"flipped byte in a key line",
       [&] {
         std::string t = good;
         t[t.find("[Software\\Vorn\\Sub]") + 2] ^= 0x20;
         return t;
       }()},
      {"a line added", good + "\"Extra\"=dword:00000003\n"},
  };
  // Cut after every line and inside every line.
  for (size_t at = good.find('\n'); at + 1 < good.size(); at = good.find('\n', at + 1)) {
    cases.push_back({"cut after the line ending at " + std::to_string(at), good.substr(0, at + 1)});
    cases.push_back({"cut inside the line ending at " + std::to_string(at), good.substr(0, at)});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(file, c.text);
    ctl::Reset(Root().string());
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vorn", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(SetDword(u"Software\\Vorn", u"One", 9), ERROR_BADDB);
    EXPECT_EQ(SetDword(u"Software\\Other", u"New", 9), ERROR_BADDB);
    EXPECT_EQ(ReadFileText(file), c.text);
  }

  // The whole file reads again, and so does one written before stores
  // carried their seal.
  const std::string before_seal =
      "; Value store: [key] lines name the keys, the lines below each key its values.\n"
      "[Software]\n[Software\\Vorn]\n\"One\"=dword:00000001\n";
  for (const std::string& text : {good, before_seal}) {
    WriteText(file, text);
    ctl::Reset(Root().string());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vorn", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = 4;
    EXPECT_EQ(
        RegQueryValueExW(key, u"One", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);
    EXPECT_EQ(SetDword(u"Software\\Vorn", u"Three", 3), ERROR_SUCCESS);
  }
}

// A damaged store is told from a sound one and from one the system would
// not let be read (too many open files: no damage of the file's), and is
// put right with what can still be read of it: every whole line of the
// text, the values below a key line that no longer reads left out. The
// store then reads and takes writes again.
TEST_F(StoreFaultsTest, ADamagedStoreIsPutRightWithWhatCanStillBeRead) {
  ASSERT_EQ(SetDword(u"Software\\Vorn", u"One", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(u"Software\\Vorn\\Sub", u"Two", 2), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(u"Software\\Zed", u"Three", 3), ERROR_SUCCESS);
  const fs::path file = ctl::RegistryFile(HKEY_LOCAL_MACHINE);
  const std::string good = ReadFileText(file);
  EXPECT_EQ(ctl::RootStoreFiles(), std::vector<fs::path>{file});
  EXPECT_FALSE(ctl::StoreDamaged(file));
  EXPECT_FALSE(ctl::StoreDamaged(file.string() + ".missing"));
  const auto flipped = [&](const std::string& at, size_t by) {
    std::string t = good;
    t[t.find(at) + by] ^= 0x20;
    return t;
  };
  const struct {
    const char* what;
    std::string text;
    std::vector<DWORD> kept;  // One, Two, Three: the value read back, 0 when lost
  } cases[] = {
      {"emptied", "", {0, 0, 0}},
      {"a byte of the seal changed", flipped(" generation ", 1), {1, 2, 3}},
      {"a byte of the last value changed", flipped("\"Three\"", 0), {1, 2, 0}},
      {"a key line that no longer reads", flipped("[Software\\Vorn\\Sub]", 0), {1, 0, 3}},
      {"cut inside its last value", good.substr(0, good.find("\"Three\"") + 12), {1, 2, 0}},
      {"cut after its second value", good.substr(0, good.find("\"Two\"") + 22), {1, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(file, c.text);
    ctl::Reset(Root().string());
    EXPECT_TRUE(ctl::StoreDamaged(file));
    EXPECT_EQ(SetDword(u"Software\\Vorn", u"One", 9), ERROR_BADDB);
    EXPECT_EQ(ctl::SalvageStore(file), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(ctl::StoreDamaged(file));
    EXPECT_EQ(ThreeValues(), c.kept);
    EXPECT_EQ(SetDword(u"Software\\Vorn", u"Four", 4), ERROR_SUCCESS);
    // A sound store is left as it is.
    const std::string repaired = ReadFileText(file);
    EXPECT_EQ(ctl::SalvageStore(file), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(ReadFileText(file), repaired);
  }

  // Too many open files: the store is refused as such, and is no damage.
  WriteText(file, good);
  ctl::Reset(Root().string());
  std::vector<int> held;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
  HKEY key = nullptr;
  const LSTATUS refused = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vorn", 0, KEY_READ, &key);
  const bool damaged = ctl::StoreDamaged(file);
  for (const int fd : held) ::close(fd);
  EXPECT_EQ(refused, ERROR_TOO_MANY_OPEN_FILES);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(ReadFileText(file), good);
}

// A byte changed inside a value can leave a line that still reads, with
// another value: the seal below each value line tells it, and the repair
// leaves out and names every value its seal no longer vouches for (a key
// line changed so that it still reads takes its values with it). A store
// written before values had seals keeps what reads, as before.
TEST_F(StoreFaultsTest, ARepairLeavesOutAndNamesTheValuesAChangedByteReached) {
  ASSERT_EQ(SetDword(u"Software\\Vorn", u"One", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(u"Software\\Vorn\\Sub", u"Two", 2), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(u"Software\\Zed", u"Three", 3), ERROR_SUCCESS);
  const fs::path file = ctl::RegistryFile(HKEY_LOCAL_MACHINE);
  const std::string good = ReadFileText(file);
  const auto changed = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  std::string unsealed;  // the same store without its values' seals
  for (size_t at = 0, end = 0; at < good.size(); at = end + 1) {
    end = good.find('\n', at);
    if (good.compare(at, 2, ";#") != 0) unsealed += good.substr(at, end - at + 1);
  }
  using Left = std::vector<std::pair<std::u16string, std::u16string>>;
  const struct {
    const char* what;
    std::string text;
    std::vector<DWORD> kept;  // One, Two, Three: the value read back, 0 when left out
    Left left;
  } cases[] = {
      {"a digit of a value changed", changed("dword:00000002", "dword:00000006"), {1, 0, 3},
       {{u"Software\\Vorn\\Sub", u"Two"}}},
      {"a letter of a value's name changed", changed("\"Three\"", "\"Thref\""), {1, 2, 0},
       {{u"Software\\Zed", u"Thref"}}},
      {"a key line changed that still reads", changed("[Software\\Zed]", "[Software\\Zee]"),
       {1, 2, 0}, {{u"Software\\Zee", u"Three"}}},
      {"a value line that no longer reads", changed("\"Two\"=dword", "\"Two\"=dw0rd"), {1, 0, 3},
       {{u"Software\\Vorn\\Sub", u""}}},
      {"a store without seals, a digit changed",
       [&] {
         std::string t = unsealed;
         t.replace(t.find("dword:00000002"), 14, "dword:00000006");
         return t;
       }(),
       {1, 6, 3}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(file, c.text);
    ctl::Reset(Root().string());
    ASSERT_TRUE(ctl::StoreDamaged(file));
    std::vector<ctl::SalvagedValue> leftOut;
    ASSERT_EQ(ctl::SalvageStore(file, &leftOut), static_cast<DWORD>(ERROR_SUCCESS));
    Left left;
    for (const auto& v : leftOut) left.emplace_back(v.key, v.name);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(ThreeValues(), c.kept);
  }
}

// Writers killed in the middle of their writes leave temporary files; the
// next write (under the lock) removes those of writers that are gone, for
// the value stores and for profiles alike.
TEST_F(StoreFaultsTest, TempFilesOfKilledWritersGoAtTheNextWrite) {
  const fs::path store = ctl::RegistryFile(HKEY_LOCAL_MACHINE);
  const fs::path profile = ctl::HostPath(u"C:\\Windows\\busy.ini");
  ASSERT_EQ(SetDword(u"Software\\Busy", u"v", 0), ERROR_SUCCESS);
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"0", u"busy.ini"));
  struct Target {
    fs::path file;
    std::string marker;
    bool (*write)(DWORD round);
  };
  // clang-format off
  const Target targets[] = {
      {store, ".tmp-", [](DWORD round) { return SetDword(u"Software\\Busy", u"v", round) == ERROR_SUCCESS; }},
      {profile, ".~", [](DWORD round) {
         std::u16string text(1 + round % 50, u'x');
         return WritePrivateProfileStringW(u"s", u"k", text.c_str(), u"busy.ini") != FALSE;
       }},
  };
  // clang-format on
  for (const auto& target : targets) {
    SCOPED_TRACE(target.marker);
    // Writers killed wherever they are (each also cleans up after the ones
    // before it), then one temporary file of a dead writer for sure.
    for (int round = 0; round < 8; ++round) {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        for (DWORD i = 0;; ++i) {
          target.write(i);
        }
      }
      // Until the child has a temporary file of its own (or a bound).
      const std::string own =
          target.file.filename().string() + target.marker + std::to_string(child) + "-";
      for (int look = 0; look < 100000; ++look) {
        bool seen = false;
        for (const auto& entry : fs::directory_iterator(target.file.parent_path())) {
          seen = seen || entry.path().filename().string().starts_with(own);
        }
        if (seen) break;
      }
      kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    WriteText(target.file.string() + target.marker + std::to_string(DeadPid()) + "-0", "partial");
    EXPECT_GE(TempFilesOf(target.file, target.marker), 1);
    // A write that leaves the text as it is commits nothing; of two
    // different values one changes it, whatever the killed writers left.
    ASSERT_TRUE(target.write(7));
    ASSERT_TRUE(target.write(8));
    EXPECT_EQ(TempFilesOf(target.file, target.marker, true), 0);
  }
  // Killed writers changed nothing the readers could not read.
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Busy", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
