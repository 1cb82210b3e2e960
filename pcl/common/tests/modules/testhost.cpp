// A module that plays the library whose module paths are recorded: its
// resources name the store and the resource container.
#include <platform/win32.h>

VORN_EXPORT int testhost_Marker() { return 1; }
