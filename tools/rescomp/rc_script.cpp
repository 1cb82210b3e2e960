/*
 * Reads a resource script line by line and gathers its resources, strings and the files it read
 * into a Script. Text splits each line into tokens and hands them to Statement, or to DialogLine
 * while a dialog block is open; Statement in turn passes lines on to VersionStatement while a
 * versioninfo block is open. An include goes back through File and Text on the same Parser, so the
 * files share one set of resources and block state. The first error is written to the caller's
 * string and ends the whole run by false passed up through the callers.
 */
#include "rc_script.h"

#include "platform_shared/utf.h"
#include "rc_dialog.h"
#include "rc_icon.h"
#include "rc_version.h"

#include <platform/ascii.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>

namespace rc {
namespace {

// The first file has depth 0 and each include adds one. A file that includes itself is stopped by
// this limit and reported as an error.
constexpr int kMaxIncludeDepth = 16;
// The numbers the platform gives these types: RT_CURSOR, RT_BITMAP, RT_ICON, RT_DIALOG and
// RT_VERSION.
constexpr std::uint16_t kCursorType = 1;
constexpr std::uint16_t kBitmapType = 2;
constexpr std::uint16_t kIconType = 3;
constexpr std::uint16_t kDialogType = 5;
constexpr std::uint16_t kVersionType = 16;

struct Token {
  std::string text;
  bool quoted = false;
};

// Good for one parse. It keeps the two pointers it is given and owns neither, so script and error
// must outlive it.
class Parser {
 public:
  Parser(Script* script, std::string* error) : script_(script), error_(error) {}

  // After the last line: a versioninfo block must have been ended.
  bool Finish() {
    // This waits for the very end because a versioninfo block, unlike a dialog, may run on past
    // the end of the file it began in.
    if (!version_) return true;
    return Fail(version_origin_ + ": versioninfo has no \"end\"");
  }

  // Opened as binary so that the bytes arrive unchanged; Text takes care of CR LF line ends. The
  // file is listed among the inputs once it could be opened, before the files it names. Its folder
  // goes along, so names in a script are relative to that script and not to the first one.
  bool File(const std::filesystem::path& file, int depth) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      return Fail(file.string() + ": cannot be read");
    }
    std::stringstream text;
    text << in.rdbuf();
    script_->inputs.push_back(file);
    return Text(text.str(), file.string(), file.parent_path(), depth);
  }

  bool Text(const std::string& text, const std::string& name, const std::filesystem::path& dir,
            int depth) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      // getline cuts at the line feed, and the carriage return of a CR LF pair would otherwise end
      // up in the tokens.
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      std::string where = name + ":" + std::to_string(number);
      std::vector<Token> tokens;
      std::string problem;
      if (!Tokenize(line, &tokens, &problem)) {
        return Fail(where + ": " + problem);
      }
      // Blank lines and lines with just a comment stop here, so the statement methods can rely on
      // a first token.
      if (tokens.empty()) {
        continue;
      }
      if (dialog_ ? !DialogLine(tokens, where) : !Statement(tokens, where, dir, depth)) {
        return false;
      }
    }
    // A dialog must end in the text where it began. The error names the line that opened the
    // block, since the end of the text says little about where `end` was forgotten.
    if (dialog_ && depth == dialog_->depth) {
      return Fail(dialog_->origin + ": dialog without end");
    }
    return true;
  }

 private:
  // Returns false so that a caller can report and leave in one statement.
  bool Fail(const std::string& message) {
    *error_ = message;
    return false;
  }

  // Splits a line into words and quoted strings (escapes resolved); a "//"
  // outside quotes ends the line.
  static bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* problem) {
    size_t i = 0;
    while (i < line.size()) {
      if (std::isspace(static_cast<unsigned char>(line[i]))) {
        ++i;
      } else if (line.compare(i, 2, "//") == 0) {
        break;
      } else if (line[i] == '"') {
        // An empty pair of quotes still gives a token, with empty text, and the quoted mark sets
        // it apart from a keyword of the same letters.
        Token token{{}, true};
        ++i;
        bool closed = false;
        while (i < line.size()) {
          // The index moves past the character at once, so Escape starts at the one after the
          // backslash. It consumes an escaped quote itself, which therefore does not close the
          // string.
          char c = line[i++];
          if (c == '"') {
            closed = true;
            break;
          }
          if (c != '\\') {
            token.text.push_back(c);
          } else if (!Escape(line, &i, &token.text, problem)) {
            return false;
          }
        }
        if (!closed) {
          *problem = "unterminated string";
          return false;
        }
        tokens->push_back(std::move(token));
      } else {
        size_t end = i;
        // A word runs to the next space or quote. So file"x.bmp" gives two tokens without a space
        // between them, and // starts a comment where a token could start, but not in the middle
        // of a word.
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) &&
               line[end] != '"') {
          ++end;
        }
        tokens->push_back(Token{line.substr(i, end - i), false});
        i = end;
      }
    }
    return true;
  }

  static void AppendUtf8(char32_t c, std::string* out) {
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  // One escape after a backslash: \\ \" \n \r \t \0 and \uXXXX.
  static bool Escape(const std::string& line, size_t* i, std::string* out, std::string* problem) {
    if (*i >= line.size()) {
      *problem = "backslash at the end of the line";
      return false;
    }
    char c = line[(*i)++];
    switch (c) {
      case '\\':
        out->push_back('\\');
        return true;
      case '"':
        out->push_back('"');
        return true;
      case 'n':
        out->push_back('\n');
        return true;
      case 'r':
        out->push_back('\r');
        return true;
      case 't':
        out->push_back('\t');
        return true;
      case '0':
        // The string keeps the NUL as a character of its own. Text of a string statement may hold
        // one; names and dialog texts refuse it later.
        out->push_back('\0');
        return true;
      case 'u': {
        // Tested before the loop so that the four reads stay inside the line.
        if (*i + 4 > line.size()) {
          *problem = "\\u needs four hexadecimal digits";
          return false;
        }
        char32_t value = 0;
        for (int k = 0; k < 4; ++k) {
          int digit = HexDigit(line[(*i)++]);
          if (digit < 0) {
            *problem = "\\u needs four hexadecimal digits";
            return false;
          }
          value = value * 16 + static_cast<char32_t>(digit);
        }
        // A surrogate encoded as UTF-8 is malformed and would fail later in ToUtf16 with a vaguer
        // message. Characters above 0xFFFF are therefore written in the script directly as UTF-8.
        if (value >= 0xD800 && value <= 0xDFFF) {
          *problem = "\\u cannot name a surrogate";
          return false;
        }
        AppendUtf8(value, out);
        return true;
      }
      default:
        *problem = std::string("unknown escape \\") + c;
        return false;
    }
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // An unsigned number from 0 to 65535, decimal or 0x; a sign is not accepted. Callers use the
  // empty result to tell a number from a name.
  static std::optional<std::uint16_t> Number(const std::string& text) {
    if (text.empty()) {
      return std::nullopt;
    }
    std::uint32_t value = 0;
    // A bare "0x" is not taken as hexadecimal, and then fails at the x as a decimal digit.
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    for (size_t i = hex ? 2 : 0; i < text.size(); ++i) {
      int digit = hex ? HexDigit(text[i])
                      : (std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : -1);
      if (digit < 0) {
        return std::nullopt;
      }
      value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
      // Tested after each digit, so the 32-bit value cannot wrap however long the text is: the
      // most it reaches is 65535 * 16 + 15. The text 70000 is refused at its last digit.
      if (value > 0xFFFF) {
        return std::nullopt;
      }
    }
    return static_cast<std::uint16_t>(value);
  }

  // UTF-8 to UTF-16 through the platform's strict decoder; false for
  // malformed text (overlong forms, surrogates, cut sequences).
  static bool ToUtf16(const std::string& text, std::u16string* out) {
    // Appends to what `out` already holds, so callers start with an empty string.
    std::optional<std::u16string> wide = plat::DecodeUtf8(text);
    if (!wide) {
      return false;
    }
    *out += *wide;
    return true;
  }

  // A type or name: a number, an identifier or a quoted name.
  static std::optional<Key> KeyOf(const Token& token) {
    Key key;
    // Quoting decides the kind: 12 is the id 12, while "12" is a name of two characters. A quoted
    // name may also hold characters that an identifier may not.
    if (!token.quoted) {
      if (auto number = Number(token.text)) {
        key.id = *number;
        return key;
      }
      // A word that starts with a digit but is no valid number, such as 70000 or 12ab, is an error
      // and does not become a name.
      if (token.text.empty() || std::isdigit(static_cast<unsigned char>(token.text[0]))) {
        return std::nullopt;
      }
      for (char c : token.text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
          return std::nullopt;
        }
      }
    }
    std::u16string name;
    if (token.text.empty() || !ToUtf16(token.text, &name) || name.size() > 0xFFFF) {
      return std::nullopt;
    }
    // Names are kept in capitals, so `Logo` and `LOGO` are one key and count as a duplicate in
    // Add. Letters outside ASCII stay as written. A NUL is refused.
    for (char16_t c : name) {
      if (c == 0) {
        return std::nullopt;
      }
      key.name.push_back(plat::AsciiUpper(c));
    }
    return key;
  }

  bool ReadData(const std::filesystem::path& file, std::vector<std::uint8_t>* data,
                const std::string& where) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened is an error here; an empty one is not, and each caller decides
    // whether no bytes make sense.
    if (!in) {
      return Fail(where + ": " + file.string() + " cannot be read");
    }
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    script_->inputs.push_back(file);
    return true;
  }

  // Takes its parts by value and moves them into the list, which stays in script order. A type and
  // name may occur once across the script and its includes; the stored origin lets the message
  // point to the first place.
  bool Add(Key type, Key name, std::vector<std::uint8_t> data, const std::string& where) {
    for (const auto& other : script_->resources) {
      if (other.type == type && other.name == name) {
        return Fail(where + ": resource defined twice (first at " + other.origin + ")");
      }
    }
    script_->resources.push_back(
        Resource{std::move(type), std::move(name), std::move(data), where});
    return true;
  }

  bool Statement(const std::vector<Token>& t, const std::string& where,
                 const std::filesystem::path& dir, int depth) {
    // A quoted first token gives an empty word and so matches no statement, but the error at the
    // end still shows its text.
    const std::string& word = t[0].quoted ? std::string() : t[0].text;
    // Has to come before the other tests: until its `end`, a versioninfo block gets each line, so
    // an include or a string inside it is an unknown statement.
    if (version_) return VersionStatement(t, word, where);
    if (word == "versioninfo") {
      auto id = t.size() == 2 && !t[1].quoted ? Number(t[1].text) : std::nullopt;
      if (!id) return Fail(where + ": versioninfo needs an id from 0 to 65535");
      // From here on, lines go to VersionStatement. The id and the opening line are kept for the
      // resource that `end` adds.
      version_.emplace();
      version_id_ = *id;
      version_origin_ = where;
      return true;
    }
    if (word == "#include") {
      if (t.size() != 2 || !t[1].quoted) {
        return Fail(where + ": #include needs one quoted file name");
      }
      if (depth >= kMaxIncludeDepth) {
        return Fail(where + ": includes nested too deeply (a cycle?)");
      }
      // The inner message is kept and given a prefix at each level on the way out, so the result
      // reads as a chain: a.rc:3: in included file: b.rc:7: and then the problem.
      if (!File(dir / t[1].text, depth + 1)) {
        *error_ = where + ": in included file: " + *error_;
        return false;
      }
      return true;
    }
    if (word == "string") {
      auto id = t.size() >= 3 && !t[1].quoted ? Number(t[1].text) : std::nullopt;
      if (!id) {
        return Fail(where + ": string needs an id from 0 to 65535 and quoted text");
      }
      std::string text;
      // Several quoted pieces on a line are joined without a space, so "ab" "cd" is the text abcd.
      for (size_t i = 2; i < t.size(); ++i) {
        if (!t[i].quoted) {
          return Fail(where + ": string text must be quoted");
        }
        text += t[i].text;
      }
      std::u16string wide;
      if (!ToUtf16(text, &wide)) {
        return Fail(where + ": string text is not valid UTF-8");
      }
      // Counted in UTF-16 units after decoding, so a character above 0xFFFF counts as two. Empty
      // text is refused because a string table cannot tell an empty entry from an absent one.
      if (wide.empty() || wide.size() > 0xFFFF) {
        return Fail(where + ": string text must have 1 to 65535 characters");
      }
      // Strings have their own table and do not pass through Add, so duplicates are looked up
      // here.
      if (auto seen = script_->string_origins.find(*id); seen != script_->string_origins.end()) {
        return Fail(where + ": string " + std::to_string(*id) + " defined twice (first at " +
                    seen->second + ")");
      }
      script_->strings[*id] = std::move(wide);
      script_->string_origins[*id] = where;
      return true;
    }
    if (word == "binary") {
      // The size is tested before the tokens are read, so a short line ends at the error below and
      // t[3] is there afterwards.
      auto type = t.size() >= 4 ? KeyOf(t[1]) : std::nullopt;
      auto name = t.size() >= 4 ? KeyOf(t[2]) : std::nullopt;
      if (!type || !name) {
        return Fail(where + ": binary needs a type, a name and \"file\" or \"hex\"");
      }
      std::vector<std::uint8_t> data;
      if (t[3].text == "file" && !t[3].quoted) {
        if (t.size() != 5 || !t[4].quoted) {
          return Fail(where + ": file needs one quoted file name");
        }
        if (!ReadData(dir / t[4].text, &data, where)) {
          return false;
        }
      } else if (t[3].text == "hex" && !t[3].quoted) {
        // Digits may be split over tokens in whole pairs: `0a ff` and `0aff` both give the bytes
        // 0A FF. No digits at all gives an empty resource.
        for (size_t i = 4; i < t.size(); ++i) {
          const std::string& digits = t[i].text;
          if (t[i].quoted || digits.size() % 2 != 0) {
            return Fail(where + ": hex needs pairs of hexadecimal digits");
          }
          for (size_t k = 0; k < digits.size(); k += 2) {
            int hi = HexDigit(digits[k]);
            int lo = HexDigit(digits[k + 1]);
            if (hi < 0 || lo < 0) {
              return Fail(where + ": hex needs pairs of hexadecimal digits");
            }
            data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
          }
        }
      } else {
        return Fail(where + ": binary needs \"file\" or \"hex\" after its name");
      }
      return Add(std::move(*type), std::move(*name), std::move(data), where);
    }
    // The number of words tells the two dialog forms apart. `dialog 5` and `dialog 5 extended`
    // open a block, while `dialog 5 file "x"` has four words and falls through to the next test,
    // which takes a ready-made template from a file.
    if (word == "dialog" && (t.size() == 2 || (t.size() == 3 && !t[2].quoted && t[2].text == "extended"))) {
      auto name = KeyOf(t[1]);
      if (!name) {
        return Fail(where + ": dialog needs an id or a name");
      }
      // The depth is kept for the check at the end of Text. The extended flag is set before the
      // first line of the block, because AddDialogLine depends on it.
      dialog_ = DialogBlock{std::move(*name), DialogLayout{}, where, depth};
      dialog_->layout.extended = t.size() == 3;
      return true;
    }
    if (word == "bitmap" || word == "dialog") {
      auto name = t.size() == 4 ? KeyOf(t[1]) : std::nullopt;
      if (!name || t[2].quoted || t[2].text != "file" || !t[3].quoted) {
        return Fail(where + ": " + word + " needs an id and file \"name\"");
      }
      std::vector<std::uint8_t> data;
      if (!ReadData(dir / t[3].text, &data, where)) {
        return false;
      }
      Key type{word == "bitmap" ? kBitmapType : kDialogType, {}};
      if (word == "bitmap") {
        // A bitmap resource is the .bmp file without its 14-byte file header.
        constexpr size_t kFileHeader = 14;
        // Asks for the file header and the four bytes after it, the size field with which the
        // remaining bitmap header starts.
        if (data.size() < kFileHeader + 4 || data[0] != 'B' || data[1] != 'M') {
          return Fail(where + ": " + t[3].text + " is not a .bmp file");
        }
        data.erase(data.begin(), data.begin() + kFileHeader);
      }
      return Add(std::move(type), std::move(*name), std::move(data), where);
    }
    if (word == "icon" || word == "cursor") {
      return IconStatement(t, word, where, dir);
    }
    return Fail(where + ": unknown statement \"" + t[0].text + "\"");
  }

  // icon <id> file "x.bmp" | cursor <id> <hot x> <hot y> file "x.bmp"
  bool IconStatement(const std::vector<Token>& t, const std::string& word, const std::string& where,
                     const std::filesystem::path& dir) {
    const bool cursor = word == "cursor";
    // A cursor has two more words before `file`, the hot spot: six words in all against four for
    // an icon.
    const size_t file_at = cursor ? 4 : 2;
    // The name stays empty when the word count is wrong. It is the first thing tested below, so
    // t[file_at] is not read on a short line.
    auto name = t.size() == file_at + 2 ? KeyOf(t[1]) : std::nullopt;
    std::optional<std::uint16_t> hot_x = cursor && t.size() == 6 && !t[2].quoted ? Number(t[2].text)
                                                                         : std::optional<std::uint16_t>(0);
    std::optional<std::uint16_t> hot_y = cursor && t.size() == 6 && !t[3].quoted ? Number(t[3].text)
                                                                         : std::optional<std::uint16_t>(0);
    if (!name || !hot_x || !hot_y || t[file_at].quoted || t[file_at].text != "file" ||
        !t[file_at + 1].quoted) {
      return Fail(where + ": " + word + (cursor ? " needs an id, a hot spot x y" : " needs an id") +
                  " and file \"name\"");
    }
    std::vector<std::uint8_t> bmp;
    if (!ReadData(dir / t[file_at + 1].text, &bmp, where)) return false;
    std::vector<std::uint8_t> image;
    std::string problem;
    if (!IconImageFromBmp(bmp, &image, &problem)) {
      // The problem text continues the file name to make a sentence, as in: x.bmp is cut short.
      return Fail(where + ": " + t[file_at + 1].text + " " + problem);
    }
    // A cursor is the icon image with its hot spot in front, so both statements share the
    // conversion above.
    if (cursor) return Add(Key{kCursorType, {}}, std::move(*name), CursorFromIconImage(*hot_x, *hot_y, image), where);
    return Add(Key{kIconType, {}}, std::move(*name), std::move(image), where);
  }

  // A dialog block being read: its name, its lines so far, where it began.
  struct DialogBlock {
    Key name;
    DialogLayout layout;
    std::string origin;
    int depth = 0;
  };

  bool DialogLine(const std::vector<Token>& t, const std::string& where) {
    if (!t[0].quoted && t[0].text == "end") {
      if (t.size() != 1) {
        return Fail(where + ": end stands alone");
      }
      // The block is moved out and closed first, so that the next line is read as a statement
      // again. The resource gets the opening line as its origin, and a later duplicate is reported
      // against that line.
      DialogBlock block = std::move(*dialog_);
      dialog_.reset();
      return Add(Key{kDialogType, {}}, std::move(block.name), EncodeDialog(block.layout),
                 block.origin);
    }
    // The dialog code has its own word type, so that it does not depend on this parser; the tokens
    // are copied over with their quoted marks.
    std::vector<DialogWord> words;
    for (const auto& token : t) {
      words.push_back(DialogWord{token.text, token.quoted});
    }
    std::string problem;
    if (!AddDialogLine(words, &dialog_->layout, &problem)) {
      return Fail(where + ": " + problem);
    }
    return true;
  }

  // "a.b.c.d", each part 0 to 65535.
  static bool FourParts(const std::string& text, std::uint16_t (&parts)[4]) {
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
      // The first three parts end at a dot and the last takes the rest. So "1.2.3" fails for want
      // of a dot, and "1.2.3.4.5" fails because Number refuses "4.5".
      const size_t dot = i < 3 ? text.find('.', start) : text.size();
      if (dot == std::string::npos) return false;
      auto part = Number(text.substr(start, dot - start));
      if (!part) return false;
      parts[i] = *part;
      start = dot + 1;
    }
    return true;
  }

  // A line inside versioninfo ... end.
  bool VersionStatement(const std::vector<Token>& t, const std::string& word,
                        const std::string& where) {
    VersionInfo& v = *version_;
    if (word == "fileversion" || word == "productversion") {
      if (t.size() != 2 || t[1].quoted ||
          !FourParts(t[1].text, word == "fileversion" ? v.file_version : v.product_version))
        return Fail(where + ": " + word + " needs four numbers a.b.c.d from 0 to 65535");
      return true;
    }
    if (word == "value") {
      std::u16string key, name, text;
      bool good = t.size() == 4 && t[1].quoted && t[2].quoted && t[3].quoted &&
                  t[1].text.size() == 8 && ToUtf16(t[1].text, &key) && ToUtf16(t[2].text, &name) &&
                  !name.empty() && ToUtf16(t[3].text, &text);
      for (char c : t[1].text) good = good && HexDigit(c) >= 0;
      if (!good)
        return Fail(where +
                    ": value needs a quoted language and code page (8 hexadecimal digits), a "
                    "quoted name and quoted text");
      // The digits are put in capitals so that 040904b0 and 040904B0 lead to the same table.
      for (char16_t& c : key) c = plat::AsciiUpper(c);
      // Values with the same language and code page share a table. A new table goes to the end,
      // which keeps the order of the script.
      auto table = v.tables.begin();
      while (table != v.tables.end() && table->first != key) ++table;
      if (table == v.tables.end()) table = v.tables.insert(table, {key, {}});
      // Within a table a name may occur once; it is compared exactly, so a difference in case
      // makes another name. The same name may occur again under another language.
      for (const auto& entry : table->second)
        if (entry.first == name) return Fail(where + ": value " + t[2].text + " named twice");
      table->second.emplace_back(name, text);
      return true;
    }
    if (word == "translation") {
      auto language = t.size() == 3 && !t[1].quoted ? Number(t[1].text) : std::nullopt;
      auto codepage = t.size() == 3 && !t[2].quoted ? Number(t[2].text) : std::nullopt;
      if (!language || !codepage)
        return Fail(where + ": translation needs a language and a code page from 0 to 65535");
      // Code page in the high word, language in the low one: language 0x0409 with code page 1200
      // gives 0x04B00409.
      v.translations.push_back(static_cast<std::uint32_t>(*codepage) << 16 | *language);
      return true;
    }
    if (word == "end" && t.size() == 1) {
      // `v` refers into version_, so the bytes must be built before the reset that closes the
      // block.
      std::vector<std::uint8_t> data = BuildVersionInfo(v);
      version_.reset();
      // The block stores its own length in 16 bits, so anything longer could not be described.
      if (data.size() > 0xFFFF) return Fail(where + ": version information above 64 KB");
      return Add(Key{kVersionType, {}}, Key{version_id_, {}}, std::move(data), version_origin_);
    }
    return Fail(where + ": unknown statement \"" + t[0].text + "\" in versioninfo");
  }

  Script* script_;
  std::string* error_;
  // Holds a value while a versioninfo block is open, and this alone decides how Statement reads a
  // line. The id and origin below mean something during that time.
  std::optional<VersionInfo> version_;
  std::uint16_t version_id_ = 0;
  std::string version_origin_;
  // Holds a value while a dialog block is open. It cannot be open together with version_, since
  // neither block accepts the statement that opens the other.
  std::optional<DialogBlock> dialog_;
};

}  // namespace

// An empty name marks a key that is a number. Numbers sort before names, numbers by value and
// names by their UTF-16 units, which gives the strict order that sorted containers need.
bool Key::operator<(const Key& other) const {
  if (name.empty() != other.name.empty()) {
    return name.empty();
  }
  return name.empty() ? id < other.id : name < other.name;
}

bool ParseFile(const std::filesystem::path& file, Script* script, std::string* error) {
  Parser parser(script, error);
  // Finish runs only if the lines were read without an error, so the first message is not
  // overwritten. After a failure the script still holds what was read up to that point.
  return parser.File(file, 0) && parser.Finish();
}

bool ParseText(const std::string& text, const std::string& name, const std::filesystem::path& dir,
               Script* script, std::string* error) {
  // For text that is already in memory: `name` appears in messages and `dir` is where includes and
  // data files are looked up. The text itself is not listed among the inputs, but files it reads
  // are.
  Parser parser(script, error);
  return parser.Text(text, name, dir, 0) && parser.Finish();
}

}  // namespace rc
