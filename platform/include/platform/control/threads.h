// Control side of threads and waits. A wait with a time-out runs out when
// the platform's tick count reaches its end; with the tick count fixed
// (ctl::SetTickCount) only AdvanceClock, a simulated Sleep or SetTickCount
// move it. Tests use the count of blocked waits below to know that a thread
// has reached its wait before they move the clock.
#pragma once
#include <platform/win32.h>

namespace ctl {

// Threads now blocked in WaitForSingleObject/WaitForMultipleObjects.
VORN_API unsigned BlockedWaits();
// Returns once at least `count` threads are blocked in a wait.
VORN_API void AwaitBlockedWaits(unsigned count);
// Returns once every wait that was blocked when the clock was last moved
// (AdvanceClock, SetTickCount, a simulated Sleep) has looked at the moved
// clock: it has gone on waiting, or it has ended and BlockedWaits() no
// longer counts it. How a test tells that a move ended no wait.
VORN_API void AwaitClockSeen();

}  // namespace ctl
