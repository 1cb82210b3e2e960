#include "system/codepage_tables.h"

#include <iconv.h>

#include <map>
#include <memory>
#include <mutex>

namespace plat {

struct CodePageTable::Layout {
  UINT number;
  const char* iconv_name;
  std::vector<std::pair<BYTE, BYTE>> leads;
  char16_t replacement;
  // Bytes the host's tables leave out that Windows maps.
  std::vector<std::pair<BYTE, char16_t>> extra_singles;
};

namespace {

constexpr char16_t kNone = 0xFFFF;

const std::vector<CodePageTable::Layout>& Layouts();

// One character through iconv; kNone when it has no single UTF-16 unit.
char16_t ConvertOne(iconv_t cd, const char* bytes, size_t length) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {bytes[0], length > 1 ? bytes[1] : '\0'};
  char out[8];
  char* in_ptr = in;
  char* out_ptr = out;
  size_t in_left = length;
  size_t out_left = sizeof out;
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) ||
      in_left != 0 || sizeof out - out_left != 2) {
    return kNone;
  }
  return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                               (static_cast<unsigned char>(out[1]) << 8));
}

bool IsTrailByte(BYTE b) { return b >= 0x40 && b != 0x7F && b != 0xFF; }

}  // namespace

std::optional<CodePageTable> CodePageTable::Build(const Layout& layout) {
  iconv_t cd = iconv_open("UTF-16LE", layout.iconv_name);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return std::nullopt;
  }
  CodePageTable t;
  t.number_ = layout.number;
  t.double_byte_ = !layout.leads.empty();
  t.replacement_ = layout.replacement;
  t.lead_ranges_ = layout.leads;
  for (auto [first, last] : layout.leads) {
    for (int b = first; b <= last; ++b) {
      t.lead_[b] = true;
    }
  }
  // Only as long as the page's highest character (a single-byte page's
  // reaches 0x2122 or so: a few pages of memory, not 128 KiB to clear).
  auto learn = [&](char16_t u, std::uint16_t bytes) {
    if (u == kNone) {
      return;
    }
    if (u >= t.from_unicode_.size()) {
      t.from_unicode_.resize(static_cast<size_t>(u) + 1, 0);
    }
    if (t.from_unicode_[u] == 0) {
      t.from_unicode_[u] = bytes;
    }
  };
  for (int b = 0; b < 256; ++b) {
    char byte = static_cast<char>(b);
    t.single_[b] = t.lead_[b] ? kNone : ConvertOne(cd, &byte, 1);
  }
  for (auto [b, u] : layout.extra_singles) {
    t.single_[b] = u;
  }
  if (!t.double_byte_) {
    // Windows gives the bytes a single-byte page leaves undefined the code
    // point of the same number, both ways.
    for (int b = 0x80; b < 256; ++b) {
      if (t.single_[b] == kNone) {
        t.single_[b] = static_cast<char16_t>(b);
      }
    }
  }
  for (int b = 1; b < 256; ++b) {
    learn(t.single_[b], static_cast<std::uint16_t>(b));
  }
  if (t.double_byte_) {
    t.pairs_.assign(0x10000, kNone);
    for (int lead = 0; lead < 256; ++lead) {
      if (!t.lead_[lead]) {
        continue;
      }
      for (int trail = 0x40; trail < 256; ++trail) {
        if (!IsTrailByte(static_cast<BYTE>(trail))) {
          continue;
        }
        char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char16_t u = ConvertOne(cd, bytes, 2);
        t.pairs_[lead * 256 + trail] = u;
        learn(u, static_cast<std::uint16_t>(lead * 256 + trail));
      }
    }
  }
  iconv_close(cd);
  return t;
}

const CodePageTable* CodePageTable::Find(UINT code_page) {
  // A table once built lives as long as the process: each thread keeps the
  // last one it found, as a text is converted a character at a time.
  thread_local UINT last_page = 0;
  thread_local const CodePageTable* last_table = nullptr;
  if (last_table != nullptr && last_page == code_page) {
    return last_table;
  }
  static std::mutex lock;
  static std::map<UINT, std::unique_ptr<CodePageTable>> built;  // null: not known
  std::lock_guard guard(lock);
  if (auto it = built.find(code_page); it != built.end()) {
    last_page = code_page;
    last_table = it->second.get();
    return it->second.get();
  }
  std::unique_ptr<CodePageTable> table;
  for (const Layout& layout : Layouts()) {
    if (layout.number == code_page) {
      if (auto t = Build(layout)) {
        table = std::make_unique<CodePageTable>(std::move(*t));
      }
      break;
    }
  }
  return (built[code_page] = std::move(table)).get();
}

std::u16string CodePageTable::Decode(std::string_view text, bool* invalid) const {
  std::u16string out;
  out.reserve(text.size());
  *invalid = false;
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<BYTE>(text[i]);
    if (!lead_[b]) {
      char16_t u = single_[b];
      if (u == kNone) {
        *invalid = true;
        u = replacement_;
      }
      out.push_back(u);
      continue;
    }
    // A lead byte at the end, or before a byte that cannot follow it, stands
    // alone for one replacement; the next byte is read again on its own.
    if (i + 1 >= text.size() || !IsTrailByte(static_cast<BYTE>(text[i + 1]))) {
      *invalid = true;
      out.push_back(replacement_);
      continue;
    }
    char16_t u = pairs_[b * 256 + static_cast<BYTE>(text[i + 1])];
    if (u == kNone) {
      *invalid = true;
      u = replacement_;
    }
    out.push_back(u);
    ++i;
  }
  return out;
}

std::string CodePageTable::Encode(std::u16string_view text, std::string_view default_char,
                                  bool* used_default) const {
  std::string out;
  out.reserve(text.size());
  *used_default = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    std::uint16_t bytes = u == 0 || u >= from_unicode_.size() ? 0 : from_unicode_[u];
    if (u == 0) {
      out.push_back('\0');
    } else if (bytes == 0) {
      // A surrogate pair is one character and gets one default character.
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF) {
        ++i;
      }
      *used_default = true;
      out.append(default_char);
    } else if (bytes > 0xFF) {
      out.push_back(static_cast<char>(bytes >> 8));
      out.push_back(static_cast<char>(bytes & 0xFF));
    } else {
      out.push_back(static_cast<char>(bytes));
    }
  }
  return out;
}

namespace {

const std::vector<CodePageTable::Layout>& Layouts() {
  // clang-format off
  static const std::vector<CodePageTable::Layout> layouts = {
      {437, "CP437", {}, u'?', {}},
      {850, "CP850", {}, u'?', {}},
      {874, "CP874", {}, u'?', {}},
      {1250, "CP1250", {}, u'?', {}},
      {1251, "CP1251", {}, u'?', {}},
      {1252, "CP1252", {}, u'?', {}},
      {1253, "CP1253", {}, u'?', {}},
      {1254, "CP1254", {}, u'?', {}},
      {1255, "CP1255", {}, u'?', {}},
      {1256, "CP1256", {}, u'?', {}},
      {1257, "CP1257", {}, u'?', {}},
      {1258, "CP1258", {}, u'?', {}},
      {28591, "ISO-8859-1", {}, u'?', {}},
      {932,
       "CP932",
       {{0x81, 0x9F}, {0xE0, 0xFC}},
       u'\u30FB',
       {{0x80, u'\u0080'}, {0xA0, u'\uF8F0'}, {0xFD, u'\uF8F1'}, {0xFE, u'\uF8F2'}, {0xFF, u'\uF8F3'}}},
      {936, "CP936", {{0x81, 0xFE}}, u'?', {}},
      {949, "CP949", {{0x81, 0xFE}}, u'?', {}},
      {950, "CP950", {{0x81, 0xFE}}, u'?', {}},
  };
  // clang-format on
  return layouts;
}

}  // namespace

}  // namespace plat
