// One INI file as its lines: the model the profile functions read and
// change. Lines keep their text (comments, blank lines and spelling stay
// as they are) and are classified when asked.
#pragma once

#include <platform/win/types.h>

#include <filesystem>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class IniEncoding { kAnsi, kUtf16 };

class IniFile {
 public:
  // Reads a file; a missing one reads as empty with exists() false. Other
  // failures answer nullopt with the Windows error.
  static std::optional<IniFile> Load(const std::filesystem::path& host, DWORD* error);

  // The bytes of a file in one read: true with *bytes; false for a missing
  // file (*error ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND, *missing
  // set) or another failure (*missing clear).
  static bool ReadBytes(const std::filesystem::path& host, std::string* bytes, bool* missing,
                        DWORD* error);

  // Decodes the bytes of a file: UTF-16LE after its byte-order mark, else
  // the ANSI code page.
  static IniFile Parse(std::string_view bytes);

  bool exists() const { return exists_; }
  IniEncoding encoding() const { return encoding_; }

  // Names of the sections, each once, in file order.
  std::vector<std::u16string> SectionNames() const;
  bool HasSection(std::u16string_view section) const;
  // Key names of a section in file order (each once).
  std::vector<std::u16string> KeyNames(std::u16string_view section) const;
  // The value of a key, blanks around it removed; nullopt when missing.
  std::optional<std::u16string> Value(std::u16string_view section, std::u16string_view key) const;
  // The entry lines of a section as "key=value" (or the bare key).
  std::vector<std::u16string> SectionLines(std::u16string_view section) const;

  void SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void DeleteKey(std::u16string_view section, std::u16string_view key);
  void DeleteSection(std::u16string_view section);
  void ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& lines);

  // The bytes of the file in its encoding, lines ended by CR LF.
  std::string Serialize() const;

 private:
  struct Entry {
    std::u16string_view key;
    std::u16string_view value;
    bool has_equals = false;
  };
  // The line range [first, end) of the body of the first section of that
  // name (its header is first - 1).
  struct Range {
    size_t first;
    size_t end;
  };
  std::optional<Range> FindSection(std::u16string_view section) const;
  static std::optional<std::u16string_view> HeaderName(std::u16string_view line);
  static std::optional<Entry> EntryOf(std::u16string_view line);

  // The first section of each name (folded) and the line of the first key
  // of each name in it, so that a look-up costs no pass over the file; made
  // by Parse, given up by any change of lines.
  void IndexSections();
  struct SectionIndex {
    Range range;
    std::unordered_map<std::u16string, size_t> keys;  // folded key: its line
  };

  std::vector<std::u16string> lines_;
  IniEncoding encoding_ = IniEncoding::kAnsi;
  bool exists_ = false;
  bool indexed_ = false;
  std::unordered_map<std::u16string, SectionIndex> sections_;
};

// Blanks (spaces and tabs) removed from both ends.
std::u16string_view TrimBlanks(std::u16string_view text);

}  // namespace plat
