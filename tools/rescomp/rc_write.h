// Laying out the resources of a script as a compiled .rsrc file.
#pragma once

#include "rc_script.h"

#include <cstdint>
#include <vector>

namespace rc {

// The bytes of the .rsrc file for `script`: string table blocks and every
// other resource, sorted by type and name.
std::vector<std::uint8_t> WriteResources(const Script& script);

}  // namespace rc
