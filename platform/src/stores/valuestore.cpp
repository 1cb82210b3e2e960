#include "stores/valuestore.h"

#include "stores/file_object.h"
#include "system/state.h"
#include "stores/temp_files.h"
#include "system/text_case.h"
#include "platform_shared/utf.h"

#include <platform/control/registry.h>
#include <platform/win/errors.h>
#include <platform/win/registry.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// ---------------------------------------------------------------------------
// Names

std::u16string FoldName(std::u16string_view name) { return FoldedName(name); }

bool SameName(std::u16string_view a, std::u16string_view b) { return SameNameIgnoringCase(a, b); }

namespace {

std::uint32_t Crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) {
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      }
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char b : bytes) {
    crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

// The seal of one value line: a comment line after it that holds the
// CRC-32 of the value line and the key line above it, so that a store
// found damaged tells the values whose line is still as it was written
// from those a changed byte reached. Readers that know nothing of seals
// pass over them as comments.
constexpr std::string_view kLineSealTag = ";#";

std::string LineSeal(std::string_view key_line, std::string_view value_line) {
  std::string sealed(key_line);
  sealed.push_back('\n');
  sealed += value_line;
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(Crc32(sealed)));
  return std::string(kLineSealTag) + text;
}

// A value line with its seal line, ended.
void AppendSealedValue(std::string& out, std::string_view key_line, std::string_view value_line) {
  out += value_line;
  out.push_back('\n');
  out += LineSeal(key_line, value_line);
  out.push_back('\n');
}

}  // namespace

// ---------------------------------------------------------------------------
// The tree

const StoreValue* StoreKey::FindValue(std::u16string_view value_name) const {
  for (const auto& v : values) {
    if (SameNameIgnoringCase(v.name, value_name)) {
      return &v;
    }
  }
  return nullptr;
}

StoreValue* StoreKey::FindValue(std::u16string_view value_name) {
  return const_cast<StoreValue*>(std::as_const(*this).FindValue(value_name));
}

const StoreKey* StoreKey::FindSubkey(std::u16string_view key_name) const {
  auto it = std::lower_bound(
      subkeys.begin(), subkeys.end(), key_name,
      [](const StoreKey& k, std::u16string_view n) { return FoldedLess(k.name, n); });
  if (it != subkeys.end() && SameNameIgnoringCase(it->name, key_name)) {
    return &*it;
  }
  return nullptr;
}

StoreKey* StoreKey::FindSubkey(std::u16string_view key_name) {
  return const_cast<StoreKey*>(std::as_const(*this).FindSubkey(key_name));
}

StoreKey& StoreKey::ObtainSubkey(std::u16string_view key_name, bool* created) {
  auto it = std::lower_bound(
      subkeys.begin(), subkeys.end(), key_name,
      [](const StoreKey& k, std::u16string_view n) { return FoldedLess(k.name, n); });
  bool make = (it == subkeys.end() || !SameNameIgnoringCase(it->name, key_name));
  if (make) {
    StoreKey key;
    key.name = std::u16string(key_name);
    it = subkeys.insert(it, std::move(key));
  }
  if (created != nullptr) {
    *created = make;
  }
  return *it;
}

void StoreKey::PutValue(std::u16string_view value_name, DWORD type, std::vector<BYTE> data) {
  if (StoreValue* existing = FindValue(value_name)) {
    existing->type = type;
    existing->data = std::move(data);
    return;
  }
  values.push_back(StoreValue{std::u16string(value_name), type, std::move(data)});
}

bool StoreKey::RemoveValue(std::u16string_view value_name) {
  auto it = std::find_if(values.begin(), values.end(), [&](const StoreValue& v) {
    return SameNameIgnoringCase(v.name, value_name);
  });
  if (it == values.end()) {
    return false;
  }
  values.erase(it);
  return true;
}

bool StoreKey::RemoveSubkey(std::u16string_view key_name) {
  const StoreKey* key = FindSubkey(key_name);
  if (key == nullptr) {
    return false;
  }
  subkeys.erase(subkeys.begin() + (key - subkeys.data()));
  return true;
}

const StoreKey* StoreKey::Find(const std::vector<std::u16string>& path) const {
  const StoreKey* key = this;
  for (const auto& name : path) {
    key = key->FindSubkey(name);
    if (key == nullptr) {
      return nullptr;
    }
  }
  return key;
}

StoreKey* StoreKey::Find(const std::vector<std::u16string>& path) {
  return const_cast<StoreKey*>(std::as_const(*this).Find(path));
}

std::optional<std::vector<std::u16string>> SplitKeyPath(std::u16string_view path) {
  std::vector<std::u16string> names;
  if (!path.empty() && path.front() == u'\\') {
    return std::nullopt;
  }
  while (!path.empty() && path.back() == u'\\') {
    path.remove_suffix(1);
  }
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = path.find(u'\\', pos);
    if (end == std::u16string_view::npos) {
      end = path.size();
    }
    std::u16string_view name = path.substr(pos, end - pos);
    if (name.empty() || name.size() > kMaxKeyNameChars) {
      return std::nullopt;
    }
    names.emplace_back(name);
    pos = end + 1;
  }
  return names;
}

// ---------------------------------------------------------------------------
// Text form
//
//   ; comment
//   "Value of the top key"=dword:00000001
//   [Software\Vorn]
//   @=sz:"the default value"
//   "Name"=sz:"text with \"quotes\""
//   "List"=multi_sz:"one","two"
//   "Blob"=binary:00 01 ff
//   "Odd"=hex(1):41 00 42
//
// Key names escape "%" and characters a line cannot show as %XXXX (one
// UTF-16 unit in hex); quoted strings use \\ \" \n \r \t and \uXXXX. Data
// that the readable forms cannot give back byte for byte is written as
// hex(type), so every value reads back exactly as it was stored.

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendUnitHex(std::string& out, char16_t c) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    out.push_back(kHex[(c >> shift) & 0xF]);
  }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes `text` with `escape` deciding which single units need escaping;
// escaped units go through `put_escaped`, the rest as UTF-8.
template <typename NeedsEscape, typename PutEscaped>
void AppendEncoded(std::string& out, std::u16string_view text, NeedsEscape needs_escape,
                   PutEscaped put_escaped) {
  size_t i = 0;
  while (i < text.size()) {
    char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out += ToUtf8(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (IsHighSurrogate(c) || IsLowSurrogate(c) || c < 0x20 || c == 0x7F || needs_escape(c)) {
      put_escaped(c);
    } else {
      out += ToUtf8(text.substr(i, 1));
    }
    ++i;
  }
}

void AppendKeyName(std::string& out, std::u16string_view name) {
  AppendEncoded(
      out, name, [](char16_t c) { return c == u'%' || c == u'\\'; },
      [&](char16_t c) {
        out.push_back('%');
        AppendUnitHex(out, c);
      });
}

void AppendQuoted(std::string& out, std::u16string_view text) {
  out.push_back('"');
  AppendEncoded(
      out, text, [](char16_t c) { return c == u'"' || c == u'\\'; },
      [&](char16_t c) {
        switch (c) {
          case u'"':
            out += "\\\"";
            break;
          case u'\\':
            out += "\\\\";
            break;
          case u'\n':
            out += "\\n";
            break;
          case u'\r':
            out += "\\r";
            break;
          case u'\t':
            out += "\\t";
            break;
          default:
            out += "\\u";
            AppendUnitHex(out, c);
        }
      });
  out.push_back('"');
}

void AppendHexBytes(std::string& out, const std::vector<BYTE>& data) {
  for (size_t i = 0; i < data.size(); ++i) {
    if (i != 0) {
      out.push_back(' ');
    }
    out.push_back(kHex[data[i] >> 4]);
    out.push_back(kHex[data[i] & 0xF]);
  }
}

std::u16string UnitsOf(const std::vector<BYTE>& data) {
  std::u16string units(data.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  return units;
}

std::vector<BYTE> BytesOf(std::u16string_view units) {
  std::vector<BYTE> data;
  data.reserve(units.size() * 2);
  for (char16_t c : units) {
    data.push_back(static_cast<BYTE>(c & 0xFF));
    data.push_back(static_cast<BYTE>(c >> 8));
  }
  return data;
}

}  // namespace

std::vector<BYTE> StringBytes(std::u16string_view text) {
  std::vector<BYTE> data = BytesOf(text);
  data.push_back(0);
  data.push_back(0);
  return data;
}

std::vector<BYTE> MultiStringBytes(const std::vector<std::u16string>& list) {
  std::u16string units;
  for (const auto& s : list) {
    units += s;
    units.push_back(0);
  }
  units.push_back(0);
  return BytesOf(units);
}

std::vector<BYTE> DwordBytes(DWORD value) {
  return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
          static_cast<BYTE>(value >> 24)};
}

std::vector<BYTE> QwordBytes(ULONGLONG value) {
  std::vector<BYTE> data(8);
  for (size_t i = 0; i < 8; ++i) {
    data[i] = static_cast<BYTE>(value >> (8 * i));
  }
  return data;
}

std::u16string StringOf(const StoreValue* value) {
  if (value == nullptr || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) {
    return {};
  }
  std::u16string units = UnitsOf(value->data);
  return units.substr(0, units.find(u'\0'));
}

std::vector<std::u16string> MultiStringOf(const StoreValue* value) {
  std::vector<std::u16string> list;
  if (value == nullptr || value->type != REG_MULTI_SZ) {
    return list;
  }
  std::u16string units = UnitsOf(value->data);
  size_t pos = 0;
  while (pos < units.size() && units[pos] != 0) {
    size_t end = std::min(units.find(u'\0', pos), units.size());
    list.push_back(units.substr(pos, end - pos));
    pos = end + 1;
  }
  return list;
}

DWORD DwordOf(const StoreValue* value, DWORD fallback) {
  if (value == nullptr || value->type != REG_DWORD || value->data.size() != 4) {
    return fallback;
  }
  return static_cast<DWORD>(value->data[0] | (value->data[1] << 8) | (value->data[2] << 16) |
                            (static_cast<DWORD>(value->data[3]) << 24));
}

ULONGLONG QwordOf(const StoreValue* value, ULONGLONG fallback) {
  if (value == nullptr || value->type != REG_QWORD || value->data.size() != 8) {
    return fallback;
  }
  ULONGLONG v = 0;
  for (size_t i = 8; i > 0; --i) {
    v = (v << 8) | value->data[i - 1];
  }
  return v;
}

namespace {

// The single string of a REG_SZ value stored the usual way: even size, one
// terminator at the end and none before it.
std::optional<std::u16string> PlainString(const std::vector<BYTE>& data) {
  if (data.size() < 2 || data.size() % 2 != 0) {
    return std::nullopt;
  }
  std::u16string units = UnitsOf(data);
  if (units.back() != 0) {
    return std::nullopt;
  }
  units.pop_back();
  if (units.find(u'\0') != std::u16string::npos) {
    return std::nullopt;
  }
  return units;
}

// The strings of a REG_MULTI_SZ value stored the usual way: non-empty
// strings each with a terminator, then one more terminator.
std::optional<std::vector<std::u16string>> PlainMultiString(const std::vector<BYTE>& data) {
  if (data.size() < 2 || data.size() % 2 != 0) {
    return std::nullopt;
  }
  std::u16string units = UnitsOf(data);
  std::vector<std::u16string> list;
  size_t pos = 0;
  while (pos < units.size() && units[pos] != 0) {
    size_t end = units.find(u'\0', pos);
    if (end == std::u16string::npos) {
      return std::nullopt;
    }
    list.push_back(units.substr(pos, end - pos));
    pos = end + 1;
  }
  if (MultiStringBytes(list) != data) {
    return std::nullopt;
  }
  return list;
}

ULONGLONG LittleEndian(const std::vector<BYTE>& data) {
  ULONGLONG v = 0;
  for (size_t i = data.size(); i > 0; --i) {
    v = (v << 8) | data[i - 1];
  }
  return v;
}

void AppendNumber(std::string& out, ULONGLONG v, int digits) {
  for (int d = digits - 1; d >= 0; --d) {
    out.push_back(kHex[(v >> (4 * d)) & 0xF]);
  }
}

void AppendValue(std::string& out, const StoreValue& v) {
  if (v.name.empty()) {
    out += "@";
  } else {
    AppendQuoted(out, v.name);
  }
  out += "=";
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
    if (auto text = PlainString(v.data)) {
      out += (v.type == REG_SZ) ? "sz:" : "expand_sz:";
      AppendQuoted(out, *text);
      return;
    }
  } else if (v.type == REG_MULTI_SZ) {
    if (auto list = PlainMultiString(v.data)) {
      out += "multi_sz:";
      for (size_t i = 0; i < list->size(); ++i) {
        if (i != 0) {
          out.push_back(',');
        }
        AppendQuoted(out, (*list)[i]);
      }
      return;
    }
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    out += "dword:";
    AppendNumber(out, LittleEndian(v.data), 8);
    return;
  } else if (v.type == REG_QWORD && v.data.size() == 8) {
    out += "qword:";
    AppendNumber(out, LittleEndian(v.data), 16);
    return;
  } else if (v.type == REG_BINARY) {
    out += "binary:";
    AppendHexBytes(out, v.data);
    return;
  }
  out += "hex(" + std::to_string(v.type) + "):";
  AppendHexBytes(out, v.data);
}

void AppendKey(std::string& out, const StoreKey& key, const std::string& path) {
  for (const auto& sub : key.subkeys) {
    std::string sub_path = path;
    if (!sub_path.empty()) {
      sub_path.push_back('\\');
    }
    AppendKeyName(sub_path, sub.name);
    const std::string key_line = "[" + sub_path + "]";
    out += key_line;
    out.push_back('\n');
    std::string line;
    for (const auto& v : sub.values) {
      line.clear();
      AppendValue(line, v);
      AppendSealedValue(out, key_line, line);
    }
    AppendKey(out, sub, sub_path);
  }
}

// Reads the text form line by line; every reader answers false on text
// that does not follow the form exactly.
class Reader {
 public:
  explicit Reader(std::string_view line) : s_(line) {}

  bool AtEnd() const { return pos_ == s_.size(); }
  bool Take(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool TakeWord(std::string_view word) {
    if (s_.substr(pos_, word.size()) == word) {
      pos_ += word.size();
      return true;
    }
    return false;
  }

  // One hex unit of exactly four digits.
  bool HexUnit(char16_t* unit) {
    ULONGLONG v = 0;
    if (!HexNumber(4, &v)) {
      return false;
    }
    *unit = static_cast<char16_t>(v);
    return true;
  }

  bool HexNumber(size_t digits, ULONGLONG* value) {
    if (s_.size() - pos_ < digits) {
      return false;
    }
    ULONGLONG v = 0;
    for (size_t i = 0; i < digits; ++i) {
      int d = Digit(s_[pos_ + i]);
      if (d < 0) {
        return false;
      }
      v = (v << 4) | static_cast<ULONGLONG>(d);
    }
    pos_ += digits;
    *value = v;
    return true;
  }

  bool Decimal(DWORD* value) {
    ULONGLONG v = 0;
    size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && pos_ - start < 10) {
      v = v * 10 + static_cast<ULONGLONG>(s_[pos_] - '0');
      ++pos_;
    }
    if (pos_ == start || v > 0xFFFFFFFFull) {
      return false;
    }
    *value = static_cast<DWORD>(v);
    return true;
  }

  // A quoted string with the escapes of AppendQuoted.
  bool Quoted(std::u16string* text) {
    if (!Take('"')) {
      return false;
    }
    text->clear();
    size_t run = pos_;
    bool decoded = true;
    auto flush = [&] {
      auto part = DecodeUtf8(s_.substr(run, pos_ - run));
      decoded = decoded && part.has_value();
      if (part) {
        *text += *part;
      }
    };
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c == '"') {
        flush();
        ++pos_;
        return decoded;
      }
      if (c != '\\') {
        ++pos_;
        continue;
      }
      flush();
      ++pos_;
      if (pos_ >= s_.size()) {
        return false;
      }
      char e = s_[pos_++];
      switch (e) {
        case '"':
          text->push_back(u'"');
          break;
        case '\\':
          text->push_back(u'\\');
          break;
        case 'n':
          text->push_back(u'\n');
          break;
        case 'r':
          text->push_back(u'\r');
          break;
        case 't':
          text->push_back(u'\t');
          break;
        case 'u': {
          char16_t unit = 0;
          if (!HexUnit(&unit)) {
            return false;
          }
          text->push_back(unit);
          break;
        }
        default:
          return false;
      }
      run = pos_;
    }
    return false;
  }

  // Bytes as two hex digits each, separated by single spaces, to the end.
  bool HexBytes(std::vector<BYTE>* data) {
    data->clear();
    while (!AtEnd()) {
      if (!data->empty() && !Take(' ')) {
        return false;
      }
      ULONGLONG v = 0;
      if (!HexNumber(2, &v)) {
        return false;
      }
      data->push_back(static_cast<BYTE>(v));
    }
    return true;
  }

 private:
  static int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// One key name of a header: %XXXX escapes, the rest UTF-8.
bool DecodeKeyName(std::string_view text, std::u16string* name) {
  name->clear();
  size_t run = 0;
  size_t i = 0;
  auto take_run = [&](std::string_view part) {
    auto decoded = DecodeUtf8(part);
    if (decoded) {
      *name += *decoded;
    }
    return decoded.has_value();
  };
  while (i < text.size()) {
    if (text[i] != '%') {
      ++i;
      continue;
    }
    if (!take_run(text.substr(run, i - run))) {
      return false;
    }
    Reader r(text.substr(i + 1, 4));
    char16_t unit = 0;
    if (!r.HexUnit(&unit)) {
      return false;
    }
    name->push_back(unit);
    i += 5;
    run = i;
  }
  if (!take_run(text.substr(run))) {
    return false;
  }
  // A key name ends at its first NUL for every caller: a key whose name
  // holds one could not be named, and opening it would reach its parent.
  return !name->empty() && name->size() <= kMaxKeyNameChars &&
         name->find(u'\0') == std::u16string::npos;
}

bool ParseValueLine(std::string_view line, StoreValue* value) {
  Reader r(line);
  if (!r.Take('@')) {
    if (!r.Quoted(&value->name) || value->name.empty()) {
      return false;
    }
  }
  if (!r.Take('=')) {
    return false;
  }
  auto whole_string = [&](DWORD type) {
    std::u16string text;
    if (!r.Quoted(&text) || !r.AtEnd()) {
      return false;
    }
    value->type = type;
    text.push_back(0);
    value->data = BytesOf(text);
    return true;
  };
  auto number = [&](DWORD type, size_t digits) {
    ULONGLONG v = 0;
    if (!r.HexNumber(digits, &v) || !r.AtEnd()) {
      return false;
    }
    value->type = type;
    value->data.clear();
    for (size_t i = 0; i < digits / 2; ++i) {
      value->data.push_back(static_cast<BYTE>(v >> (8 * i)));
    }
    return true;
  };
  if (r.TakeWord("sz:")) {
    return whole_string(REG_SZ);
  }
  if (r.TakeWord("expand_sz:")) {
    return whole_string(REG_EXPAND_SZ);
  }
  if (r.TakeWord("multi_sz:")) {
    std::vector<std::u16string> list;
    while (!r.AtEnd()) {
      if (!list.empty() && !r.Take(',')) {
        return false;
      }
      std::u16string text;
      if (!r.Quoted(&text) || text.empty() || text.find(u'\0') != std::u16string::npos) {
        return false;
      }
      list.push_back(std::move(text));
    }
    value->type = REG_MULTI_SZ;
    value->data = MultiStringBytes(list);
    return true;
  }
  if (r.TakeWord("dword:")) {
    return number(REG_DWORD, 8);
  }
  if (r.TakeWord("qword:")) {
    return number(REG_QWORD, 16);
  }
  if (r.TakeWord("binary:")) {
    value->type = REG_BINARY;
    return r.HexBytes(&value->data);
  }
  if (r.TakeWord("hex(")) {
    DWORD type = 0;
    if (!r.Decimal(&type) || !r.TakeWord("):")) {
      return false;
    }
    value->type = type;
    return r.HexBytes(&value->data);
  }
  return false;
}

}  // namespace

std::string FormatStore(const StoreKey& root) {
  std::string out =
      "; Value store: [key] lines name the keys, the lines below each key its values.\n";
  std::string line;
  for (const auto& v : root.values) {
    line.clear();
    AppendValue(line, v);
    AppendSealedValue(out, "", line);
  }
  AppendKey(out, root, "");
  return out;
}

namespace {

// The text form line by line. Read strictly, a line that does not follow
// the form refuses the whole text; salvaging, it is passed over, and so are
// the values below a key line that does not read (they would land in the
// key before it) and a value whose line its seal no longer vouches for
// (a changed byte may leave a line that reads, with another value). What
// salvaging leaves out of the values is named in `left_out`.
std::optional<StoreKey> ParseLines(std::string_view text, bool salvaging,
                                   std::vector<SalvagedValue>* left_out = nullptr) {
  // Stores written before values had seals are taken as they read.
  const bool sealed = salvaging && (text.starts_with(kLineSealTag) ||
                                    text.find(std::string("\n") + std::string(kLineSealTag)) !=
                                        std::string_view::npos);
  StoreKey root;
  StoreKey* current = &root;
  std::string_view key_line;
  std::u16string key_path;  // as far as it reads, for what is left out
  size_t pos = 0;
  auto next_line = [&](size_t from, size_t* after) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    *after = end + 1;
    std::string_view line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    return line;
  };
  while (pos < text.size()) {
    size_t after = 0;
    const std::string_view line = next_line(pos, &after);
    pos = after;
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      continue;
    }
    if (line.front() == '[') {
      bool read = line.size() >= 3 && line.back() == ']';
      std::vector<std::u16string> names;
      if (read) {
        std::string_view path = line.substr(1, line.size() - 2);
        size_t p = 0;
        while (read && p <= path.size()) {
          size_t e = path.find('\\', p);
          if (e == std::string_view::npos) {
            e = path.size();
          }
          std::u16string name;
          read = DecodeKeyName(path.substr(p, e - p), &name);
          names.push_back(std::move(name));
          p = e + 1;
        }
      }
      key_line = line;
      key_path.clear();
      for (const auto& name : names) {
        if (!key_path.empty()) key_path.push_back(u'\\');
        key_path += name;
      }
      if (!read) {
        if (!salvaging) {
          return std::nullopt;
        }
        current = nullptr;
        continue;
      }
      current = &root;
      for (const auto& name : names) {
        current = &current->ObtainSubkey(name);
      }
      continue;
    }
    StoreValue value;
    const bool parsed = ParseValueLine(line, &value);
    if (!parsed && !salvaging) {
      return std::nullopt;
    }
    if (!salvaging) {
      current->PutValue(value.name, value.type, std::move(value.data));
      continue;
    }
    // Its seal, on the line below; a value line the text ends after was
    // cut there, whole.
    bool vouched = !sealed || pos >= text.size();
    if (pos < text.size()) {
      size_t seal_after = 0;
      const std::string_view seal = next_line(pos, &seal_after);
      if (seal.starts_with(kLineSealTag)) {
        vouched = seal == LineSeal(key_line, line);
        pos = seal_after;
      }
    }
    if (parsed && vouched && current != nullptr) {
      current->PutValue(value.name, value.type, std::move(value.data));
    } else if (left_out != nullptr) {
      left_out->push_back({key_path, parsed ? value.name : std::u16string()});
    }
  }
  return root;
}

}  // namespace

std::optional<StoreKey> ParseStore(std::string_view text) { return ParseLines(text, false); }

StoreKey SalvageStore(std::string_view file, std::vector<SalvagedValue>* left_out) {
  // A line the file ends inside was cut short: what it holds may read as
  // a shorter value than the one written.
  const size_t whole = file.rfind('\n');
  file = whole == std::string_view::npos ? std::string_view() : file.substr(0, whole + 1);
  return *ParseLines(file, true, left_out);
}

// ---------------------------------------------------------------------------
// The sealed file
//
//   ;vorn value store 2 generation 17
//   ; Value store: ...
//   ...the text form...
//   ;end 1c291ca3 1234
//
// The trailer gives the CRC-32 (IEEE) and the byte count of everything
// before it, header included.

namespace {

constexpr std::string_view kSealHeader = ";vorn value store 2 generation ";
constexpr std::string_view kSealTrailer = ";end ";
// The first line of every store written before the seal existed.
constexpr std::string_view kLegacyHeader =
    "; Value store: [key] lines name the keys, the lines below each key its values.\n";

// A decimal number that is the whole of `text`, when it fits.
std::optional<unsigned long long> WholeDecimal(std::string_view text) {
  if (text.empty() || text.size() > 20) {
    return std::nullopt;
  }
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || __builtin_mul_overflow(v, 10ULL, &v) ||
        __builtin_add_overflow(v, static_cast<unsigned long long>(c - '0'), &v)) {
      return std::nullopt;
    }
  }
  return v;
}

// The generation of a sealed header line (without its line end).
std::optional<unsigned long long> HeaderGeneration(std::string_view line) {
  if (!line.starts_with(kSealHeader)) {
    return std::nullopt;
  }
  return WholeDecimal(line.substr(kSealHeader.size()));
}

}  // namespace

std::string SealStore(std::string_view text, unsigned long long generation) {
  std::string out(kSealHeader);
  out += std::to_string(generation);
  out.push_back('\n');
  out += text;
  if (!out.empty() && out.back() != '\n') {
    out.push_back('\n');
  }
  char trailer[48];
  std::snprintf(trailer, sizeof trailer, "%08x %zu\n", static_cast<unsigned>(Crc32(out)),
                out.size());
  out += kSealTrailer;
  out += trailer;
  return out;
}

std::optional<SealedText> UnsealStore(std::string_view file) {
  if (file.starts_with(kLegacyHeader)) {
    return SealedText{0, file};
  }
  size_t header_end = file.find('\n');
  if (header_end == std::string_view::npos) {
    return std::nullopt;
  }
  auto generation = HeaderGeneration(file.substr(0, header_end));
  if (!generation || file.size() < header_end + 2 || file.back() != '\n') {
    return std::nullopt;
  }
  size_t trailer_at = file.rfind('\n', file.size() - 2);
  if (trailer_at == std::string_view::npos || trailer_at < header_end) {
    return std::nullopt;
  }
  ++trailer_at;
  std::string_view trailer = file.substr(trailer_at, file.size() - 1 - trailer_at);
  if (!trailer.starts_with(kSealTrailer)) {
    return std::nullopt;
  }
  trailer.remove_prefix(kSealTrailer.size());
  size_t space = trailer.find(' ');
  if (space != 8) {
    return std::nullopt;
  }
  std::uint32_t crc = 0;
  for (char c : trailer.substr(0, 8)) {
    const char* digit = std::strchr(kHex, c);
    if (c == 0 || digit == nullptr) {
      return std::nullopt;
    }
    crc = (crc << 4) | static_cast<std::uint32_t>(digit - kHex);
  }
  auto size = WholeDecimal(trailer.substr(space + 1));
  std::string_view sealed = file.substr(0, trailer_at);
  if (!size || *size != sealed.size() || crc != Crc32(sealed)) {
    return std::nullopt;
  }
  return SealedText{*generation, sealed.substr(header_end + 1)};
}

// ---------------------------------------------------------------------------
// The file

namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = fd;
  }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool ReadAll(int fd, std::string* bytes) {
  bytes->clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (n == 0) {
      return true;
    }
    bytes->append(buf, static_cast<size_t>(n));
  }
}

std::atomic<unsigned> g_temp_counter{0};

// File times as kept by file systems that stamp them per clock tick; 0
// keeps them as they are. Tests make them coarse.
std::atomic<long long> g_time_resolution_ns{0};

const ResetHook g_reset([] { g_time_resolution_ns = 0; });

// The store snapshot in force (0: none) and how many hold it; each new
// outermost hold has a number of its own, so a cache checked in an earlier
// one is looked at again.
std::mutex g_snapshot_lock;
int g_snapshot_holds = 0;
unsigned long long g_snapshots_begun = 0;
std::atomic<unsigned long long> g_snapshot{0};
std::atomic<unsigned long long> g_writes_asked{0};
// The last number given to a store's tree (ReadState).
std::atomic<unsigned long long> g_tree_states{0};

unsigned long long NewTreeState() { return ++g_tree_states; }

}  // namespace

unsigned long long StoreSnapshotInForce() { return g_snapshot.load(); }

unsigned long long StoreWritesAsked() { return g_writes_asked.load(); }

}  // namespace plat

namespace ctl {

void SetStoreTimeResolution(std::int64_t nanoseconds) { plat::g_time_resolution_ns = nanoseconds; }

StoreSnapshot::StoreSnapshot() {
  std::lock_guard guard(plat::g_snapshot_lock);
  if (plat::g_snapshot_holds++ == 0) {
    plat::g_snapshot = ++plat::g_snapshots_begun;
  }
}

StoreSnapshot::~StoreSnapshot() {
  std::lock_guard guard(plat::g_snapshot_lock);
  if (--plat::g_snapshot_holds == 0) {
    plat::g_snapshot = 0;
  }
}

}  // namespace ctl

namespace plat {
namespace {

long long Coarse(long long ns) {
  long long step = g_time_resolution_ns.load();
  return step > 0 ? ns - ns % step : ns;
}

constexpr std::string_view kTempMarker = kStoreTempMarker;

// The generation in the header of an open store file; 0 for a store
// without one.
unsigned long long GenerationOf(int fd) {
  char head[80];
  ssize_t n = ::pread(fd, head, sizeof head, 0);
  if (n <= 0) {
    return 0;
  }
  std::string_view text(head, static_cast<size_t>(n));
  size_t end = text.find('\n');
  return HeaderGeneration(text.substr(0, end)).value_or(0);
}

}  // namespace

namespace {

// The answer of a store whose file the system refused (rather than one it
// found damaged): the system's limits and conditions as the Windows errors
// that name them, so that a caller can tell a store it could not open for
// want of a file handle from one that is damaged.
LONG StoreError(int error, const std::filesystem::path& file, ctl::HostOperation operation) {
  NoteRefusal(error, file, operation);
  return StoreErrorOf(error);
}

}  // namespace

LONG StoreErrorOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_CANTWRITE;
  }
}

ValueStore::Stamp ValueStore::StampOf(const struct stat& st) {
  Stamp s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = static_cast<unsigned long long>(st.st_size);
  s.mtime_ns =
      Coarse(static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec);
  s.ctime_ns =
      Coarse(static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec);
  return s;
}

ValueStore::ValueStore(std::filesystem::path file, Reads reads)
    : file_(std::move(file)), reads_(reads), tree_state_(NewTreeState()) {}

ValueStore::~ValueStore() { Hold(-1); }

void ValueStore::Hold(int fd) {
  if (held_ >= 0) {
    ::close(held_);
  }
  held_ = fd;
}

LONG ValueStore::Refresh(bool look) {
  const unsigned long long snapshot = reads_ == Reads::kSnapshot ? g_snapshot.load() : 0;
  if (!look && snapshot != 0 && snapshot_ == snapshot && stamp_) {
    return ERROR_SUCCESS;
  }
  snapshot_ = 0;
  struct stat st {};
  if (held_ >= 0 && stamp_ && ::stat(file_.c_str(), &st) == 0 && StampOf(st) == *stamp_ &&
      GenerationOf(held_) == generation_) {
    snapshot_ = snapshot;
    return ERROR_SUCCESS;
  }
  Stamp now;
  Fd fd(OpenRootFile(file_, O_RDONLY, 0, ctl::HostOperation::kRead));
  if (fd.get() < 0) {
    if (errno != ENOENT) {
      return StoreError(errno, file_, ctl::HostOperation::kRead);
    }
    if (stamp_ != now) {
      tree_ = StoreKey{};
      tree_state_ = NewTreeState();
      body_.clear();
      stamp_ = now;
      generation_ = 0;
      Hold(-1);
    }
    snapshot_ = snapshot;
    return ERROR_SUCCESS;
  }
  if (::fstat(fd.get(), &st) != 0) {
    return StoreError(errno, file_, ctl::HostOperation::kRead);
  }
  now = StampOf(st);
  if (stamp_ == now && GenerationOf(fd.get()) == generation_) {
    Hold(fd.release());
    snapshot_ = snapshot;
    return ERROR_SUCCESS;
  }
  std::string text;
  if (!ReadAll(fd.get(), &text)) {
    return StoreError(errno, file_, ctl::HostOperation::kRead);
  }
  auto sealed = UnsealStore(text);
  auto parsed = sealed ? ParseStore(sealed->text) : std::nullopt;
  if (!parsed) {
    stamp_.reset();
    Hold(-1);
    return ERROR_BADDB;
  }
  tree_ = std::move(*parsed);
  tree_state_ = NewTreeState();
  body_ = std::string(sealed->text);
  stamp_ = now;
  generation_ = sealed->generation;
  Hold(fd.release());
  snapshot_ = snapshot;
  return ERROR_SUCCESS;
}

LONG ValueStore::Read(const std::function<LONG(const StoreKey& root)>& read) {
  std::lock_guard guard(lock_);
  if (const LONG status = Refresh(); status != ERROR_SUCCESS) {
    return status;
  }
  return read(tree_);
}

LONG ValueStore::ReadState(
    const std::function<LONG(const StoreKey& root, unsigned long long state)>& read) {
  std::lock_guard guard(lock_);
  if (const LONG status = Refresh(); status != ERROR_SUCCESS) {
    return status;
  }
  return read(tree_, tree_state_);
}

int ValueStore::LockWriters(LONG* status) {
  std::filesystem::path lock_path = file_;
  lock_path += ".lock";
  Fd lock_fd(OpenRootFile(lock_path, O_RDWR | O_CREAT, 0644, ctl::HostOperation::kLock));
  if (lock_fd.get() < 0 && errno == ENOENT) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    lock_fd.reset(OpenRootFile(lock_path, O_RDWR | O_CREAT, 0644, ctl::HostOperation::kLock));
  }
  if (lock_fd.get() < 0) {
    *status = StoreError(errno, lock_path, ctl::HostOperation::kLock);
    return -1;
  }
  while (::flock(lock_fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      *status = StoreError(errno, lock_path, ctl::HostOperation::kLock);
      return -1;
    }
  }
  *status = ERROR_SUCCESS;
  return lock_fd.release();
}

LONG ValueStore::Commit(std::string body, unsigned long long generation) {
  std::string text = SealStore(body, generation);
  std::filesystem::path temp = file_;
  temp += std::string(kTempMarker) + std::to_string(::getpid()) + "-" +
          std::to_string(g_temp_counter++);
  // Written whole before the rename, so that a writer killed at any point
  // leaves the old file or the whole new one. The commit does not wait for
  // the disk (Flush does): a store's writes come in bursts (a job's record,
  // a driver's work-file names, a page at a time), and waiting on the disk
  // at each was most of a short print's cost. The file stays open: it is
  // the one the cache holds from here on.
  Fd out(OpenRootFile(temp, O_RDWR | O_CREAT | O_EXCL, 0644, ctl::HostOperation::kCreate));
  const bool written = out.get() >= 0 && WriteAll(out.get(), text);
  if (!written || ::rename(temp.c_str(), file_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    stamp_.reset();
    // Said of the store itself: the temporary file beside it is how the
    // store is written.
    return StoreError(error, file_, ctl::HostOperation::kWrite);
  }
  // The cache already holds what was written; only its stamp is new.
  generation_ = generation;
  body_ = std::move(body);
  struct stat st {};
  if (::fstat(out.get(), &st) == 0) {
    stamp_ = StampOf(st);
    Hold(out.release());
  } else {
    stamp_.reset();
  }
  return ERROR_SUCCESS;
}

LONG ValueStore::Write(const std::function<LONG(StoreKey& root)>& change) {
  std::lock_guard guard(lock_);
  ++g_writes_asked;
  // Writers of every process take the lock file beside the store, so a
  // change is always made to the state the last writer committed.
  LONG status = ERROR_SUCCESS;
  Fd lock_fd(LockWriters(&status));
  if (lock_fd.get() < 0) {
    return status;
  }
  // Under the lock the cache is brought up to what the last writer
  // committed, and a damaged store is refused before anything is written
  // over it.
  if (status = Refresh(true); status != ERROR_SUCCESS) {
    return status;
  }
  RemoveDeadWritersTemps(file_, kTempMarker);
  // The change works on the tree in place, whether it is committed or not.
  tree_state_ = NewTreeState();
  status = change(tree_);
  if (status != ERROR_SUCCESS) {
    stamp_.reset();  // the change may have been half made in the cache
    return status;
  }
  std::string body = FormatStore(tree_);
  // A change that leaves the text as it is needs no commit: the file
  // already holds it, as durably as its own writer left it. A store without
  // a seal is rewritten with one.
  if (stamp_->exists && generation_ > 0 && body == body_) {
    return ERROR_SUCCESS;
  }
  return Commit(std::move(body), generation_ + 1);
}

bool ValueStore::Damaged() {
  std::lock_guard guard(lock_);
  // A store the cache holds and whose file is unchanged reads as it did.
  return Refresh() == ERROR_BADDB;
}

LONG ValueStore::Check() {
  std::lock_guard guard(lock_);
  return Refresh(true);
}

LONG ValueStore::Salvage(std::vector<SalvagedValue>* left_out) {
  std::lock_guard guard(lock_);
  LONG status = ERROR_SUCCESS;
  Fd lock_fd(LockWriters(&status));
  if (lock_fd.get() < 0) {
    return status;
  }
  Fd fd(OpenRootFile(file_, O_RDONLY, 0, ctl::HostOperation::kRead));
  std::string text;
  if (fd.get() < 0) {
    return errno == ENOENT ? ERROR_SUCCESS : StoreError(errno, file_, ctl::HostOperation::kRead);
  }
  if (!ReadAll(fd.get(), &text)) {
    return StoreError(errno, file_, ctl::HostOperation::kRead);
  }
  fd.reset(-1);
  if (auto sealed = UnsealStore(text); sealed && ParseStore(sealed->text)) {
    return ERROR_SUCCESS;  // put right meanwhile by another process
  }
  RemoveDeadWritersTemps(file_, kTempMarker);
  // The generation goes on from the one the damaged header still names,
  // so that no process's cache takes the new file for one it read; a header
  // that does not read names none, and the clock's nanoseconds are past
  // any count of commits.
  const size_t header_end = text.find('\n');
  unsigned long long generation = 0;
  if (auto named = HeaderGeneration(std::string_view(text).substr(0, header_end))) {
    generation = *named;
  } else {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    generation = static_cast<unsigned long long>(now.tv_sec) * 1000000000ULL +
                 static_cast<unsigned long long>(now.tv_nsec);
  }
  std::vector<SalvagedValue> left;
  tree_ = SalvageStore(text, &left);
  tree_state_ = NewTreeState();
  status = Commit(FormatStore(tree_), generation + 1);
  if (status != ERROR_SUCCESS) {
    return status;
  }
  // A repair is kept whatever comes next: it is forced onto the disk.
  Fd folder(::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (::fsync(held_) != 0 || folder.get() < 0 || ::fsync(folder.get()) != 0) {
    return ERROR_CANTWRITE;
  }
  if (left_out != nullptr) {
    *left_out = std::move(left);
  }
  return ERROR_SUCCESS;
}

LONG ValueStore::Flush() {
  std::lock_guard guard(lock_);
  Fd file(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    return errno == ENOENT ? ERROR_SUCCESS : ERROR_CANTWRITE;  // nothing committed yet
  }
  Fd folder(::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (::fsync(file.get()) != 0 || folder.get() < 0 || ::fsync(folder.get()) != 0) {
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

bool ValueStore::Exists() {
  std::lock_guard guard(lock_);
  if (reads_ == Reads::kSnapshot && g_snapshot.load() != 0 && Refresh() == ERROR_SUCCESS) {
    return stamp_->exists;
  }
  struct stat st {};
  return ::stat(file_.c_str(), &st) == 0;
}

void ValueStore::Forget() {
  std::lock_guard guard(lock_);
  stamp_.reset();
  Hold(-1);
}

ULONGLONG ValueStore::LastWriteTime() {
  std::lock_guard guard(lock_);
  struct stat st {};
  if (::stat(file_.c_str(), &st) != 0) {
    return 0;
  }
  constexpr ULONGLONG kUnixEpochTicks = 116444736000000000ULL;
  return kUnixEpochTicks + static_cast<ULONGLONG>(st.st_mtim.tv_sec) * 10000000ULL +
         static_cast<ULONGLONG>(st.st_mtim.tv_nsec) / 100;
}

}  // namespace plat
