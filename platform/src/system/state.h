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

// Whether the platform clock is the host's own, unshifted: then the times
// the host gives files by itself are already the platform's.
bool ClockIsHost();

// Whether Sleep moves the platform clock on instead of waiting (a test's
// simulated sleeps, ctl::SetSleepSimulated).
bool SleepIsSimulated();

}  // namespace plat
