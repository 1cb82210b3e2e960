// Process-wide state of the platform layer, shared by every area.
#pragma once

#include <platform/win/types.h>

#include <functional>
#include <string>

namespace plat {

// Each area of the layer registers what it must do when the control side
// resets the platform; the hooks run in registration order.
struct ResetHook {
  explicit ResetHook(std::function<void()> fn);
};

// Host folder of the system root in force.
const std::string& SystemRoot();

}  // namespace plat
