// The platform clock, the tick count and Sleep, each following the host or
// set by the control side, and the conversions between the time forms.
#include <platform/control.h>

#include "stores/file_times.h"
#include "system/state.h"
#include "system/sync_wait.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

using std::chrono::steady_clock;

// Keeps a wall clock and a tick count as two TimeSource values in one ClockState, both in 100-ns
// units and guarded by g_lock. Readers combine the current host time with that state, then convert
// to FILETIME, SYSTEMTIME, milliseconds or Unix seconds. The control side can freeze, set or shift
// each source, and a simulated Sleep moves both forward instead of blocking. Changes by hand to
// the tick count end with plat::ClockMoved(), called after g_lock is released, so that timed waits
// recheck their deadlines.
constexpr LONGLONG kTicksPerMillisecond = 10'000;  // 100-ns units
constexpr LONGLONG kTicksPerSecond = 10'000'000;
constexpr LONGLONG kTicksPerDay = 86'400 * kTicksPerSecond;
constexpr LONGLONG kUnixEpoch = 116'444'736'000'000'000LL;  // 1970-01-01 in 100-ns units since 1601
constexpr LONGLONG kFirstInvalidTime = 0x7FFF'FFFF'FFFF'FFFFLL;  // FileTimeToSystemTime's limit

// A time that follows a host clock, stands still, or runs on from a set
// value; in 100-ns units.
struct TimeSource {
  enum class Mode { Host, Fixed, Advancing };
  Mode mode = Mode::Host;
  LONGLONG base = 0;  // Host: shift added to the host; else the value at set_at
  steady_clock::time_point set_at{};

  // `host_now` matters only in Host mode. Advancing adds the steady time since Set(), with
  // nanoseconds divided by 100: 1 ms after setting, the value is base + 10,000.
  LONGLONG Now(LONGLONG host_now) const {
    switch (mode) {
      case Mode::Host:
        return host_now + base;
      case Mode::Fixed:
        return base;
      case Mode::Advancing:
        return base +
               std::chrono::duration_cast<std::chrono::nanoseconds>(steady_clock::now() - set_at)
                       .count() /
                   100;
    }
    return base;
  }
  void Set(LONGLONG value, bool advancing) {
    mode = advancing ? Mode::Advancing : Mode::Fixed;
    base = value;
    // The starting point for Advancing; it has to be taken together with the base or the elapsed
    // time would be counted wrongly.
    set_at = steady_clock::now();
  }
};

struct ClockState {
  TimeSource clock;
  TimeSource ticks;
  LONG bias_minutes = 0;
  bool sleep_simulated = false;
  // Total milliseconds asked of Sleep, real or simulated.
  ULONGLONG slept = 0;
};

// The start: host clock and ticks, the host's time-zone offset, real sleep.
ClockState Initial() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  ClockState state;
  // tm_gmtoff is seconds east of UTC, while the bias is minutes to add to local time to get UTC,
  // hence the sign change. Two hours east is 7200, giving -120. The offset is sampled once, not
  // worked out per date.
  state.bias_minutes = static_cast<LONG>(-local.tm_gmtoff / 60);
  return state;
}

std::mutex g_lock;
ClockState g_state = Initial();

const plat::ResetHook g_reset([] {
  ClockState initial = Initial();
  std::lock_guard guard(g_lock);
  g_state = initial;
});

LONGLONG HostFileTime() {
  auto since_unix = std::chrono::system_clock::now().time_since_epoch();
  return kUnixEpoch +
         std::chrono::duration_cast<std::chrono::nanoseconds>(since_unix).count() / 100;
}

// Built on the steady clock, so changes to the host's wall clock don't disturb tick counts.
LONGLONG HostTicks() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             steady_clock::now().time_since_epoch())
             .count() /
         100;
}

// Takes g_lock itself, as BiasTicks does. The mutex isn't recursive, so neither may be called with
// it held.
LONGLONG UtcNow() {
  std::lock_guard guard(g_lock);
  return g_state.clock.Now(HostFileTime());
}

LONGLONG BiasTicks() {
  std::lock_guard guard(g_lock);
  return static_cast<LONGLONG>(g_state.bias_minutes) * 60 * kTicksPerSecond;
}

void AdvanceBy(LONGLONG ticks) {
  {
    std::lock_guard guard(g_lock);
    // Adding to the base works in every mode: it is the shift in Host mode and the value itself in
    // the others, so even a fixed clock moves.
    g_state.clock.base += ticks;
    g_state.ticks.base += ticks;
  }
  // Must come after g_lock is released. A wait reads GetTickCount64 while holding SyncLock, and
  // ClockMoved takes SyncLock, so calling it under g_lock would take the two locks in opposite
  // orders and could deadlock.
  plat::ClockMoved();  // waits with a time-out look at the new tick count
}

// Days since 1601-01-01 of a civil date, and back (proleptic Gregorian).
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the end; January and February belong
  // to the year before. For 1601-01-01 this gives year 1600, era 4, yoe 0, and doy and doe 306.
  y -= m <= 2;
  const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  constexpr LONGLONG kDays1970To1601 = -134'774;
  // 719,468 is the days from 0000-03-01 to 1970-01-01. For 1601-01-01: 584,388 + 306 - 719,468 +
  // 134,774 = 0.
  return era * 146'097 + static_cast<LONGLONG>(doe) - 719'468 - kDays1970To1601;
}

void CivilFromDays(LONGLONG days_since_1601, LONGLONG* year, unsigned* month, unsigned* day) {
  // Undoes the shifts of DaysFromCivil. Day 0 becomes 584,694, which is era 4 and day 306 of it.
  LONGLONG z = days_since_1601 - 134'774 + 719'468;
  const LONGLONG era = (z >= 0 ? z : z - 146'096) / 146'097;
  const unsigned doe = static_cast<unsigned>(z - era * 146'097);
  // Takes out the leap days before dividing by 365, so that the last day of a leap year doesn't
  // spill into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146'096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0. Day 306 gives 1532 / 153 = 10, which maps back to January, and
  // the year then gains one: 1601.
  const unsigned mp = (5 * doy + 2) / 153;
  *day = doy - (153 * mp + 2) / 5 + 1;
  *month = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<LONGLONG>(yoe) + era * 400 + (*month <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `m` must be 1 to 12, which FromSystemTime checks before calling.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

SYSTEMTIME ToSystemTime(LONGLONG t) {
  // Expects a non-negative time: division and remainder round toward zero, so a negative one
  // wouldn't split into a day and a time within it.
  LONGLONG days = t / kTicksPerDay;
  LONGLONG rest = t % kTicksPerDay;
  LONGLONG year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, &year, &month, &day);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  st.wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond) % 60);
  st.wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
  st.wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond % 1000);
  return st;
}

bool FromSystemTime(const SYSTEMTIME& st, LONGLONG* t) {
  // The month is tested before DaysInMonth uses it as an index. The day of the week is ignored,
  // and *t is left alone on failure.
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
      st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 ||
      st.wSecond > 59 || st.wMilliseconds > 999) {
    return false;
  }
  LONGLONG days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  *t = days * kTicksPerDay + ((st.wHour * 60LL + st.wMinute) * 60 + st.wSecond) * kTicksPerSecond +
       st.wMilliseconds * kTicksPerMillisecond;
  return true;
}

LONGLONG FromFileTime(const FILETIME& ft) {
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) |
                               ft.dwLowDateTime);
}

FILETIME ToFileTime(LONGLONG t) {
  auto u = static_cast<ULONGLONG>(t);
  return FILETIME{static_cast<DWORD>(u), static_cast<DWORD>(u >> 32)};
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

bool plat::ClockIsHost() {
  std::lock_guard guard(g_lock);
  // AdvanceBy leaves the mode at Host and only shifts the base, so the mode alone doesn't tell.
  // The tick count plays no part.
  return g_state.clock.mode == TimeSource::Mode::Host && g_state.clock.base == 0;
}

bool plat::SleepIsSimulated() {
  std::lock_guard guard(g_lock);
  return g_state.sleep_simulated;
}

long long plat::PlatformNowNs() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const long long ticks = static_cast<long long>((ULONGLONG{now.dwHighDateTime} << 32) |
                                                 now.dwLowDateTime);
  // Moves the start from 1601 to 1970, then turns 100-ns units into nanoseconds.
  return (ticks - 116'444'736'000'000'000LL) * 100;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME time) {
  if (time != nullptr) {
    *time = ToFileTime(UtcNow());
  }
}

void WINAPI GetSystemTime(LPSYSTEMTIME time) {
  if (time != nullptr) {
    *time = ToSystemTime(UtcNow());
  }
}

void WINAPI GetLocalTime(LPSYSTEMTIME time) {
  // The bias is UTC minus local time, so it is subtracted: with -120, 12:00 UTC reads as 14:00.
  if (time != nullptr) {
    *time = ToSystemTime(UtcNow() - BiasTicks());
  }
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time) {
  if (file_time == nullptr || system_time == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  LONGLONG t = FromFileTime(*file_time);
  if (t < 0 || t >= kFirstInvalidTime) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *system_time = ToSystemTime(t);
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* system_time, LPFILETIME file_time) {
  LONGLONG t = 0;
  // The null tests come first because FromSystemTime dereferences its argument.
  if (system_time == nullptr || file_time == nullptr || !FromSystemTime(*system_time, &t)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *file_time = ToFileTime(t);
  return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* file_time, LPFILETIME local_file_time) {
  if (file_time == nullptr || local_file_time == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *local_file_time = ToFileTime(FromFileTime(*file_time) - BiasTicks());
  return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* local_file_time, LPFILETIME file_time) {
  if (file_time == nullptr || local_file_time == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  *file_time = ToFileTime(FromFileTime(*local_file_time) + BiasTicks());
  return TRUE;
}

ULONGLONG WINAPI GetTickCount64() {
  std::lock_guard guard(g_lock);
  return static_cast<ULONGLONG>(g_state.ticks.Now(HostTicks())) / kTicksPerMillisecond;
}

// Keeps the low 32 bits, so it wraps to 0 after about 49.7 days.
DWORD WINAPI GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

time64_t _time64(time64_t* out) {
  time64_t seconds = (UtcNow() - kUnixEpoch) / kTicksPerSecond;
  if (out != nullptr) {
    *out = seconds;
  }
  return seconds;
}

int _localtime64_s(struct tm* out, const time64_t* time) {
  if (out == nullptr || time == nullptr || *time < 0 || *time > 32'535'215'999LL) {
    return EINVAL;
  }
  LONGLONG local = kUnixEpoch + *time * kTicksPerSecond - BiasTicks();
  SYSTEMTIME st = ToSystemTime(local);
  *out = tm{};
  // struct tm counts years from 1900 and months from 0. tm_isdst keeps the 0 from the clearing
  // above.
  out->tm_year = st.wYear - 1900;
  out->tm_mon = st.wMonth - 1;
  out->tm_mday = st.wDay;
  out->tm_hour = st.wHour;
  out->tm_min = st.wMinute;
  out->tm_sec = st.wSecond;
  out->tm_wday = st.wDayOfWeek;
  // Days since 1 January of the same year, so that day itself is 0.
  out->tm_yday =
      static_cast<int>(DaysFromCivil(st.wYear, st.wMonth, st.wDay) - DaysFromCivil(st.wYear, 1, 1));
  return 0;
}

void WINAPI Sleep(DWORD milliseconds) {
  bool simulated = false;
  {
    std::lock_guard guard(g_lock);
    // Counted before sleeping and in both modes, so a test can read the requested total.
    g_state.slept += milliseconds;
    simulated = g_state.sleep_simulated;
  }
  if (simulated) {
    // g_lock is already released here, as AdvanceBy takes it again.
    AdvanceBy(milliseconds * kTicksPerMillisecond);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

namespace ctl {

void SetClock(const SYSTEMTIME& utc, bool advancing) {
  LONGLONG t = 0;
  // An invalid date leaves the clock as it was.
  if (!FromSystemTime(utc, &t)) {
    return;
  }
  std::lock_guard guard(g_lock);
  g_state.clock.Set(t, advancing);
}

void UseHostClock() {
  std::lock_guard guard(g_lock);
  // A fresh source also drops any shift left by AdvanceClock; the tick count keeps its own state.
  g_state.clock = TimeSource{};
}

void AdvanceClock(ULONGLONG milliseconds) {
  AdvanceBy(static_cast<LONGLONG>(milliseconds) * kTicksPerMillisecond);
}

void SetTimeZoneBias(LONG minutes) {
  std::lock_guard guard(g_lock);
  g_state.bias_minutes = minutes;
}

void SetTickCount(ULONGLONG milliseconds, bool advancing) {
  {
    std::lock_guard guard(g_lock);
    g_state.ticks.Set(static_cast<LONGLONG>(milliseconds) * kTicksPerMillisecond, advancing);
  }
  // Blocked waits compare their deadline with the tick count, so they have to be woken to notice
  // the jump.
  plat::ClockMoved();
}

void SetSleepSimulated(bool simulated) {
  std::lock_guard guard(g_lock);
  g_state.sleep_simulated = simulated;
}

ULONGLONG SleptMilliseconds() {
  std::lock_guard guard(g_lock);
  return g_state.slept;
}

}  // namespace ctl
