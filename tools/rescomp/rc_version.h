// The version resource (type 16, VS_VERSIONINFO) a script's versioninfo
// block describes, laid out as the system's version functions read it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rc {

struct VersionInfo {
  std::uint16_t file_version[4] = {};  // most significant part first
  std::uint16_t product_version[4] = {};
  // String tables by their language and code page key ("040904B0"), in the
  // order first named; each a list of name and text in script order.
  std::vector<std::pair<std::u16string, std::vector<std::pair<std::u16string, std::u16string>>>>
      tables;
  // Translation entries: language in the low word, code page in the high.
  std::vector<std::uint32_t> translations;
};

// The resource bytes: the root block "VS_VERSION_INFO" with the fixed file
// information (a DLL for 32-bit Windows NT), then "StringFileInfo" with a
// table per key and "VarFileInfo" with "Translation", each block aligned
// to 32 bits from the start of the resource.
std::vector<std::uint8_t> BuildVersionInfo(const VersionInfo& info);

}  // namespace rc
