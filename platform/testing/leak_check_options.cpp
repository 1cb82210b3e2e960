// Leak-check options compiled into every test program of a sanitizer build.
//
// The leak checker's scan of thread-local storage crashes now and then
// (its tracer takes SIGSEGV) in programs that load modules with dlopen, as
// every test of an installed driver does: the run then fails with "LeakSanitizer
// has encountered a fatal error" although nothing leaked. Thread-local
// blocks are left out of the roots it scans. No code of this project keeps
// its only pointer to a block there; GLib does (its per-thread data, reached
// through the PDF reader), so its blocks are not reported.
#define VORN_EXPORT extern "C" __attribute__((visibility("default")))

VORN_EXPORT const char* __lsan_default_options() { return "use_tls=0"; }

VORN_EXPORT const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }
