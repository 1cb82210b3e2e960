// What the description fuzz targets share: an input is a 4-byte
// little-endian length, that many bytes of model file, and the companion
// after it, written under the name the model's header gives.
#pragma once

#include "description/ddd.h"
#include "fuzz_root.h"

#include <platform/control.h>
#include <platform/control/files.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace ddd_fuzz {

inline constexpr char16_t kFolder[] = u"C:\\Fuzz\\";
inline constexpr char16_t kModel[] = u"C:\\Fuzz\\FUZZ.DDD";

// The companion's file name from the model's header when it is a plain
// name in the fuzz folder; empty otherwise.
inline std::u16string CompanionName(const std::uint8_t* model, std::size_t size) {
  vorn::fuzz::WriteHostFile(ctl::HostPath(kModel), model, size);
  DescriptionFile file{};
  if (ddd_LoadFile(kModel, &file, nullptr) != DDD_OK) return {};
  std::u16string name;
  DescriptionRecord* header = nullptr;
  if (ddd_ReadHeader(&file, &header) == DDD_OK && header != nullptr) {
    LPCWSTR companion = static_cast<HeaderRecord*>(header)->companionName;
    if (companion != nullptr) name = companion;
    ddd_FreeRecord(&header, -1);
  }
  ddd_CloseFile(&file);
  if (name.empty() || name.size() > 64 || name.find_first_of(u"\\/:") != std::u16string::npos ||
      name.find(u"..") != std::u16string::npos) {
    return {};
  }
  return name;
}

// Writes the input's model and companion into a fresh fuzz folder; false
// for an input too short to name a length.
inline bool WritePair(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return false;
  std::uint32_t modelSize = 0;
  std::memcpy(&modelSize, data, 4);
  data += 4;
  size -= 4;
  if (modelSize > size) modelSize = static_cast<std::uint32_t>(size);
  std::filesystem::remove_all(ctl::HostPath(u"C:\\Fuzz"));
  std::filesystem::create_directories(ctl::HostPath(u"C:\\Fuzz"));
  const std::u16string companion = CompanionName(data, modelSize);
  if (!companion.empty())
    vorn::fuzz::WriteHostFile(ctl::HostPath(kFolder + companion), data + modelSize,
                              size - modelSize);
  return true;
}

}  // namespace ddd_fuzz
