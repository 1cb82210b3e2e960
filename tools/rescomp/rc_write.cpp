#include "rc_write.h"

#include "platform_shared/resource_format.h"

#include <algorithm>
#include <map>

namespace rc {
namespace {

void PutU16(std::vector<std::uint8_t>* out, std::uint16_t value) {
  out->push_back(static_cast<std::uint8_t>(value & 0xFF));
  out->push_back(static_cast<std::uint8_t>(value >> 8));
}

void SetU32(std::vector<std::uint8_t>* out, size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    (*out)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

void Align(std::vector<std::uint8_t>* out) {
  while (out->size() % rsrc::kDataAlign != 0) {
    out->push_back(0);
  }
}

// The string table as the system lays it out: block N / 16 + 1 holds
// strings N rounded down to 16 and the 15 after it, each a length and its
// characters (length 0 for an id that has no string).
std::vector<Resource> StringBlocks(const Script& script) {
  std::map<std::uint16_t, std::vector<std::uint8_t>> blocks;
  for (const auto& [id, text] : script.strings) {
    std::uint16_t block = static_cast<std::uint16_t>(id / rsrc::kStringsPerBlock + 1);
    blocks.try_emplace(block);
  }
  std::vector<Resource> out;
  for (auto& [block, data] : blocks) {
    std::uint32_t first = (block - 1u) * rsrc::kStringsPerBlock;
    for (std::uint32_t id = first; id < first + rsrc::kStringsPerBlock; ++id) {
      auto text = script.strings.find(static_cast<std::uint16_t>(id));
      if (text == script.strings.end()) {
        PutU16(&data, 0);
        continue;
      }
      PutU16(&data, static_cast<std::uint16_t>(text->second.size()));
      for (char16_t c : text->second) {
        PutU16(&data, static_cast<std::uint16_t>(c));
      }
    }
    out.push_back(
        Resource{Key{rsrc::kStringType, {}}, Key{block, {}}, std::move(data), "string table"});
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> WriteResources(const Script& script) {
  std::vector<Resource> all = StringBlocks(script);
  all.insert(all.end(), script.resources.begin(), script.resources.end());
  std::stable_sort(all.begin(), all.end(), [](const Resource& a, const Resource& b) {
    return a.type == b.type ? a.name < b.name : a.type < b.type;
  });

  // Name pool: each distinct name once.
  std::vector<std::uint8_t> pool;
  std::map<std::u16string, std::uint32_t> name_offsets;
  auto key_value = [&](const Key& key) -> std::uint32_t {
    if (key.name.empty()) {
      return key.id;
    }
    auto [it, added] = name_offsets.try_emplace(key.name, static_cast<std::uint32_t>(pool.size()));
    if (added) {
      PutU16(&pool, static_cast<std::uint16_t>(key.name.size()));
      for (char16_t c : key.name) {
        PutU16(&pool, static_cast<std::uint16_t>(c));
      }
    }
    return rsrc::kNameFlag | it->second;
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
  for (const auto& resource : all) {
    std::uint32_t type = key_value(resource.type);
    keys.emplace_back(type, key_value(resource.name));
  }

  // The header and the entry table, filled in below.
  const size_t table = rsrc::kHeaderSize;
  std::vector<std::uint8_t> out(table + all.size() * rsrc::kEntrySize, 0);
  std::copy(std::begin(rsrc::kMagic), std::end(rsrc::kMagic), out.begin());
  out[rsrc::kHeaderVersion] = rsrc::kVersion & 0xFF;
  out[rsrc::kHeaderVersion + 1] = rsrc::kVersion >> 8;
  out[rsrc::kHeaderSizeField] = rsrc::kHeaderSize & 0xFF;
  out[rsrc::kHeaderSizeField + 1] = rsrc::kHeaderSize >> 8;
  SetU32(&out, rsrc::kHeaderEntryCount, static_cast<std::uint32_t>(all.size()));
  SetU32(&out, rsrc::kHeaderEntryOffset, static_cast<std::uint32_t>(table));

  SetU32(&out, rsrc::kHeaderNamesOffset, static_cast<std::uint32_t>(out.size()));
  SetU32(&out, rsrc::kHeaderNamesSize, static_cast<std::uint32_t>(pool.size()));
  out.insert(out.end(), pool.begin(), pool.end());

  for (size_t i = 0; i < all.size(); ++i) {
    Align(&out);
    size_t entry = table + i * rsrc::kEntrySize;
    SetU32(&out, entry + rsrc::kEntryType, keys[i].first);
    SetU32(&out, entry + rsrc::kEntryName, keys[i].second);
    SetU32(&out, entry + rsrc::kEntryDataOffset, static_cast<std::uint32_t>(out.size()));
    SetU32(&out, entry + rsrc::kEntryDataSize, static_cast<std::uint32_t>(all[i].data.size()));
    out.insert(out.end(), all[i].data.begin(), all[i].data.end());
  }
  return out;
}

}  // namespace rc
