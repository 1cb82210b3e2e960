// Leak-check options compiled into every test program of a sanitizer build.
//
// The leak checker's scan of thread-local storage crashes now and then
// (its tracer takes SIGSEGV) in programs that load modules with dlopen, as
// every test of an installed driver does: the run then fails with "LeakSanitizer
// has encountered a fatal error" although nothing leaked. Thread-local
// blocks are left out of the roots it scans. No code of this project keeps
// its only pointer to a block there; GLib does (its per-thread data, reached
// through the PDF reader), so its blocks are not reported; nor is the
// loader's table of a thread's thread-local blocks, which it grows when a
// module with such blocks is loaded and which only the thread's own
// control block points to.
//
// The print command's worker is checked before it ends, while the test
// that forked it still runs: then the caches that the font and drawing
// libraries keep for a thread (fontconfig, cairo), the C++ runtime's list
// of a thread's destructors and GoogleTest's per-thread state are held
// where the scan does not look, and are not reported either.
#define VORN_EXPORT extern "C" __attribute__((visibility("default")))

VORN_EXPORT const char* __lsan_default_options() { return "use_tls=0"; }

VORN_EXPORT const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\n"
         "leak:libfontconfig.so\n"
         "leak:libcairo.so\n"
         "leak:__cxa_thread_atexit_impl\n"
         "leak:_dl_resize_dtv\n"
         "leak:testing::internal::ThreadLocal\n"
         "leak:testing::internal::UnitTestImpl::GetTestPartResultReporterForCurrentThread\n";
}
