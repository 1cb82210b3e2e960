#include "rc_version.h"

namespace rc {
namespace {

constexpr std::uint32_t kSignature = 0xFEEF04BD;
constexpr std::uint32_t kStructVersion = 0x00010000;
constexpr std::uint32_t kFlagsMask = 0x3F;
constexpr std::uint32_t kOsNtWindows32 = 0x00040004;
constexpr std::uint32_t kTypeDll = 2;
constexpr std::uint16_t kBinary = 0, kText = 1;

void Put16(std::vector<std::uint8_t>& out, size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void AppendText(std::vector<std::uint8_t>& out, const std::u16string& text) {
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
}

void Align(std::vector<std::uint8_t>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

// One block: wLength, wValueLength, wType, the key, the value and the
// children, each part starting on a 32-bit boundary. wLength leaves out
// the padding after the block; its parent adds it before the next one.
std::vector<std::uint8_t> Block(const std::u16string& key, std::uint16_t type,
                                const std::vector<std::uint8_t>& value, std::uint16_t value_length,
                                const std::vector<std::vector<std::uint8_t>>& children) {
  std::vector<std::uint8_t> out(6, 0);
  AppendText(out, key);
  Align(out);
  out.insert(out.end(), value.begin(), value.end());
  for (const auto& child : children) {
    Align(out);
    out.insert(out.end(), child.begin(), child.end());
  }
  Put16(out, 0, static_cast<std::uint16_t>(out.size()));
  Put16(out, 2, value_length);
  Put16(out, 4, type);
  return out;
}

std::uint32_t Pair(const std::uint16_t (&parts)[4], int first) {
  return static_cast<std::uint32_t>(parts[first]) << 16 | parts[first + 1];
}

}  // namespace

std::vector<std::uint8_t> BuildVersionInfo(const VersionInfo& info) {
  std::vector<std::uint8_t> fixed;
  for (std::uint32_t v :
       {kSignature, kStructVersion, Pair(info.file_version, 0), Pair(info.file_version, 2),
        Pair(info.product_version, 0), Pair(info.product_version, 2), kFlagsMask, 0u,
        kOsNtWindows32, kTypeDll, 0u, 0u, 0u})
    Append32(fixed, v);

  std::vector<std::vector<std::uint8_t>> tables;
  for (const auto& [key, strings] : info.tables) {
    std::vector<std::vector<std::uint8_t>> entries;
    for (const auto& [name, text] : strings) {
      std::vector<std::uint8_t> value;
      AppendText(value, text);
      entries.push_back(Block(name, kText, value, static_cast<std::uint16_t>(text.size() + 1), {}));
    }
    tables.push_back(Block(key, kText, {}, 0, entries));
  }
  std::vector<std::vector<std::uint8_t>> children;
  if (!tables.empty()) children.push_back(Block(u"StringFileInfo", kText, {}, 0, tables));
  if (!info.translations.empty()) {
    std::vector<std::uint8_t> value;
    for (std::uint32_t t : info.translations) Append32(value, t);
    const auto size = static_cast<std::uint16_t>(value.size());
    children.push_back(
        Block(u"VarFileInfo", kText, {}, 0, {Block(u"Translation", kBinary, value, size, {})}));
  }
  return Block(u"VS_VERSION_INFO", kBinary, fixed, static_cast<std::uint16_t>(fixed.size()),
               children);
}

}  // namespace rc
