// Tables of the single- and double-byte code pages, built once per page from
// the host's iconv and then read without locks.
#pragma once

#include <platform/win/codepage.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class CodePageTable {
 public:
  UINT Number() const { return number_; }
  bool IsDoubleByte() const { return double_byte_; }
  bool IsLeadByte(BYTE b) const { return lead_[b]; }
  // Lead-byte ranges as GetCPInfo reports them.
  const std::vector<std::pair<BYTE, BYTE>>& LeadRanges() const { return lead_ranges_; }

  // Text to UTF-16; *invalid tells whether some bytes had no character
  // (they become the page's replacement character).
  std::u16string Decode(std::string_view text, bool* invalid) const;
  // UTF-16 to text; characters the page lacks become `default_char`, and
  // *used_default tells whether that happened.
  std::string Encode(std::u16string_view text, std::string_view default_char,
                     bool* used_default) const;

  // The table of a page, or null when the layer does not know it.
  static const CodePageTable* Find(UINT code_page);

  // How a page is built: its iconv name, lead-byte ranges, the character
  // for bytes without one, and bytes Windows maps beyond the host's table.
  struct Layout;

 private:
  static std::optional<CodePageTable> Build(const Layout& layout);

  UINT number_ = 0;
  bool double_byte_ = false;
  char16_t replacement_ = u'?';
  std::array<bool, 256> lead_{};
  std::vector<std::pair<BYTE, BYTE>> lead_ranges_;
  std::array<char16_t, 256> single_{};       // 0xFFFF: no character
  std::vector<char16_t> pairs_;              // lead * 256 + trail
  std::vector<std::uint16_t> from_unicode_;  // byte, or lead * 256 + trail; 0 or past it: none
};

}  // namespace plat
