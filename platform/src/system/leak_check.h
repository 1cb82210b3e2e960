// Blocks the layer allocates through a library that keeps them for the
// life of the process (fontconfig's configuration, a library the layer
// loads on first use and never unloads) are not leaks: the leak check at
// exit is told not to count what is allocated between the two marks.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VORN_LSAN_DISABLE() __lsan_disable()
#define VORN_LSAN_ENABLE() __lsan_enable()
#else
#define VORN_LSAN_DISABLE()
#define VORN_LSAN_ENABLE()
#endif
