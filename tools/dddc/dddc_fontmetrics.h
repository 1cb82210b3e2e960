// The metric data of a device font (record kind 11) from its fields in the
// text source.
#pragma once

#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dddc {

// True when `metrics` gives the font's fields (a map with a face name)
// rather than raw bytes.
bool IsFontMetricFields(const YAML::Node& metrics);

// The metric data: 6 bytes (version, size), then the metric block whose
// stored offsets count from its start. On a bad field: false, with the
// node at fault and what is wrong.
bool CompileFontMetrics(const YAML::Node& metrics, std::vector<std::uint8_t>& out,
                        YAML::Node& fault, std::string& error);

}  // namespace dddc
