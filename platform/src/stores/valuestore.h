// Value store: a tree of named keys holding typed values, kept in one text
// file that a person can read. The registry and the spooler's printer data
// both live in such stores.
//
// Every change rewrites the whole file through a temporary file and a
// rename, so the file on disk always holds one committed state; a change
// that leaves the text as it is writes nothing. Writers of all processes
// are serialised by a lock file beside the store; readers reload when the
// file was replaced since they last looked.
#pragma once

#include <platform/win/types.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace plat {

// Longest key-name component and value name, in characters.
inline constexpr size_t kMaxKeyNameChars = 255;
inline constexpr size_t kMaxValueNameChars = 16383;

// Names compare ignoring case (the layer's one rule, text_case.h) and keep
// the case they were made with.
std::u16string FoldName(std::u16string_view name);
bool SameName(std::u16string_view a, std::u16string_view b);

struct StoreValue {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct StoreKey {
  std::u16string name;
  std::vector<StoreValue> values;  // in the order they were made
  std::vector<StoreKey> subkeys;   // sorted by name, case ignored

  const StoreValue* FindValue(std::u16string_view value_name) const;
  StoreValue* FindValue(std::u16string_view value_name);
  const StoreKey* FindSubkey(std::u16string_view key_name) const;
  StoreKey* FindSubkey(std::u16string_view key_name);

  // The sub-key of that name, made when missing; *created tells which.
  StoreKey& ObtainSubkey(std::u16string_view key_name, bool* created = nullptr);

  // Stores a value, replacing one of the same name (which keeps its place).
  void PutValue(std::u16string_view value_name, DWORD type, std::vector<BYTE> data);
  bool RemoveValue(std::u16string_view value_name);
  bool RemoveSubkey(std::u16string_view key_name);

  // The key at a path of names below this one, or null.
  const StoreKey* Find(const std::vector<std::u16string>& path) const;
  StoreKey* Find(const std::vector<std::u16string>& path);
};

// Splits "a\b\c" into its names. An empty path gives no names; an empty
// name inside the path, a leading backslash or a name longer than
// kMaxKeyNameChars answers nullopt. Trailing backslashes are ignored.
std::optional<std::vector<std::u16string>> SplitKeyPath(std::u16string_view path);

// Value data in the forms the layer stores itself: terminated UTF-16LE
// strings, multi-strings, 32- and 64-bit little-endian numbers.
std::vector<BYTE> StringBytes(std::u16string_view text);
std::vector<BYTE> MultiStringBytes(const std::vector<std::u16string>& list);
std::vector<BYTE> DwordBytes(DWORD value);
std::vector<BYTE> QwordBytes(ULONGLONG value);

// And back, from a value that may be missing or of another type: the text
// up to the first terminator (empty otherwise), the strings of a
// multi-string, or the number (`fallback` otherwise).
std::u16string StringOf(const StoreValue* value);
std::vector<std::u16string> MultiStringOf(const StoreValue* value);
DWORD DwordOf(const StoreValue* value, DWORD fallback = 0);
ULONGLONG QwordOf(const StoreValue* value, ULONGLONG fallback = 0);

// The text form of a store and back. ParseStore answers nullopt for text
// it cannot read completely.
std::string FormatStore(const StoreKey& root);
std::optional<StoreKey> ParseStore(std::string_view text);

// A value a salvage left out: the key it stood in and its name, each as
// far as its line reads (empty when it does not).
struct SalvagedValue {
  std::u16string key;
  std::u16string name;
};

// What can still be read of a store file that no commit wrote whole
// (emptied, cut, bytes changed): every key line and value line that reads,
// each value in the last key line before it. A line the file ends inside
// (cut short), values below a key line that does not read, a value whose
// line its seal (the comment line after it, with the CRC-32 of the key line
// and the value line) no longer vouches for, and the seals' own lines are
// left out; the values left out go to `left_out`. A value line without a
// seal is kept in a store written before values had them, and at the end
// of the text (the file was cut after it).
StoreKey SalvageStore(std::string_view file, std::vector<SalvagedValue>* left_out = nullptr);

// A store file is its text between a header line that carries the
// generation (one more at each commit) and a trailer line with the CRC-32
// and byte count of everything before it, so that a file the layer did not
// write whole (cut, damaged, other line ends, empty) is told from a good
// one. Files written before the header existed (they start with the old
// comment line) read with generation 0.
std::string SealStore(std::string_view text, unsigned long long generation);
struct SealedText {
  unsigned long long generation = 0;
  std::string_view text;
};
std::optional<SealedText> UnsealStore(std::string_view file);

// The store snapshot in force (ctl::StoreSnapshot), 0 when none, and how
// many changes this process has asked of its stores (each Write counts):
// what is kept for a snapshot stands while both stay as they were.
unsigned long long StoreSnapshotInForce();
unsigned long long StoreWritesAsked();

// The Windows error of a store file the system refused (errno): its
// limits and conditions by name (a full disk, a limit on file sizes, too
// many open files, no memory, read-only), no permission or what is no
// plain file as ERROR_ACCESS_DENIED, anything else ERROR_CANTWRITE.
LONG StoreErrorOf(int error);

class ValueStore {
 public:
  // Whether the store's reads take their state from the store snapshot in
  // force (kSnapshot) or look at the file every time (kLive: a store other
  // processes use to tell this one something while it works).
  enum class Reads { kSnapshot, kLive };
  explicit ValueStore(std::filesystem::path file, Reads reads = Reads::kSnapshot);
  ~ValueStore();
  ValueStore(const ValueStore&) = delete;
  ValueStore& operator=(const ValueStore&) = delete;

  const std::filesystem::path& File() const { return file_; }

  // Runs `read` over the committed tree and answers its result;
  // ERROR_BADDB when the file is damaged, the system's error when it would
  // not let it be read (ERROR_TOO_MANY_OPEN_FILES, ...).
  LONG Read(const std::function<LONG(const StoreKey& root)>& read);

  // Read, telling `read` also which tree it is given: a number that stays
  // while the store holds that same tree (the file unchanged, or unlooked
  // at inside a snapshot) and that no other tree of any store ever had.
  // What a caller works out from the tree may be kept under that number.
  LONG ReadState(const std::function<LONG(const StoreKey& root, unsigned long long state)>& read);

  // Runs `change` over the tree while holding the writers' lock. When it
  // answers ERROR_SUCCESS the tree is committed to the file (ERROR_CANTWRITE
  // when that fails, leaving the file as it was) unless the file already
  // holds that very text; any other answer leaves the file untouched and is
  // passed back.
  LONG Write(const std::function<LONG(StoreKey& root)>& change);

  // Whether the file holds what no commit wrote whole (emptied, cut, bytes
  // changed): read whole, and refused by its seal or its text. False for a
  // sound file, a missing one, and one the system would not let be read
  // (too many open files, no permission): that is no damage of the file's.
  bool Damaged();
  // ERROR_SUCCESS when the file reads (or is not there), ERROR_BADDB when
  // it is damaged, else the error of what the system refused of it.
  LONG Check();

  // Rewrites a damaged file with what can still be read of it
  // (SalvageStore), under the writers' lock, forced onto the disk; the
  // values it left out go to `left_out`. Answers ERROR_SUCCESS (a sound
  // file is left as it is), or the error of the write.
  LONG Salvage(std::vector<SalvagedValue>* left_out = nullptr);

  // Forces the committed file and its folder entry onto the disk. Commits
  // do not wait for the disk themselves: the rename already guarantees that
  // the file holds the old or the new state, never a mix.
  LONG Flush();

  // Time of the last commit as FILETIME ticks (100 ns since 1601), 0 when
  // the store was never written.
  ULONGLONG LastWriteTime();

  // Whether the store's file exists; inside a store snapshot
  // (ctl::StoreSnapshot), as the snapshot holds it.
  bool Exists();

  // For a caller that removed the file itself: the next look reads the
  // disk again, inside a snapshot too.
  void Forget();

 private:
  struct Stamp;
  static Stamp StampOf(const struct stat& st);

  // Brings the cached tree up to the file: ERROR_SUCCESS, ERROR_BADDB for a
  // damaged file, or the Windows error of what the system refused
  // (ERROR_TOO_MANY_OPEN_FILES, ...). The cache stands when the file's stamp and the generation
  // in its header are both unchanged: a rename can bring back an inode, a
  // size and (with coarse file times) the times, never a generation. The
  // file the cache came from is held open, so that a look costs a stat and
  // a read of its header line, and its inode cannot come back with another
  // file.
  // Inside a store snapshot a cache already brought up to the file in it
  // stands without a look, unless `look` asks for one (a writer's, under
  // the lock).
  LONG Refresh(bool look = false);
  void Hold(int fd);
  // Takes the writers' lock file: its descriptor, or -1 with `status` set.
  int LockWriters(LONG* status);
  // Writes `body` sealed with `generation` whole and renames it over the
  // file; the cache then holds it.
  LONG Commit(std::string body, unsigned long long generation);

  std::filesystem::path file_;
  Reads reads_;
  std::mutex lock_;
  struct Stamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0, size = 0;
    long long mtime_ns = 0, ctime_ns = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::optional<Stamp> stamp_;  // of the file the cache was read from
  int held_ = -1;               // that file, open, or -1
  unsigned long long generation_ = 0;
  unsigned long long snapshot_ = 0;  // the snapshot the cache was last checked in, or 0
  StoreKey tree_;
  unsigned long long tree_state_;  // which tree `tree_` is (ReadState)
  std::string body_;               // its text form (between seal lines) as read or written
};

}  // namespace plat
