// The colour engine: its parameter file is an ICC profile of an RGB device;
// a page's bitmaps (sRGB, pixels blue, green, red) are converted into that
// device's RGB with the rendering intent the engine mode chooses (1 or 0
// perceptual, 2 relative colorimetric, 3 saturation, 4 absolute
// colorimetric). The first pass over a page looks for colour: a page whose
// bitmaps hold only pure black and pure white is left as it is (End answers
// 1). Every call is recorded; tests read the record with VnColorCallLog,
// clear it with VnColorReset and make one call answer 9 with
// VnColorFailCall("name").
#include <platform/win32.h>

#include <lcms2.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The longest parameter file read.
constexpr LONGLONG kMaxParameterBytes = 16 << 20;
// Answers of the calls that return a WORD. TCV_LoadTCV32 returns a handle instead, with 0 for
// failure.
constexpr WORD kOk = 0;
constexpr WORD kUnchanged = 1;
constexpr WORD kFailed = 2;
constexpr WORD kForcedFailure = 9;

// One loaded parameter file. begun marks the span from Begin to End in which bitmaps are accepted.
// transform is set by an End that found colour and lasts until the next Begin, TCV_DeleteParam32
// or the engine's end; TCV_ColorConvert32 refuses without it.
struct Engine {
  cmsHPROFILE device = nullptr;
  cmsHTRANSFORM transform = nullptr;
  cmsUInt32Number intent = INTENT_PERCEPTUAL;
  bool begun = false;
  bool colour = false;
  // Also cleans up an engine that TCV_LoadTCV32 gives up on, such as one whose profile is not RGB.
  ~Engine() {
    if (transform) cmsDeleteTransform(transform);
    if (device) cmsCloseProfile(device);
  }
};

struct State {
  std::mutex lock;
  std::map<DWORD, std::unique_ptr<Engine>> engines;
  // Starting at 1 leaves 0 free as the failure answer of TCV_LoadTCV32.
  DWORD next = 1;
  std::string calls;
  // Name of the call to fail; empty matches none.
  std::string failing;
};

State& TheState() {
  static State state;
  return state;
}

std::string Narrow(LPCWSTR text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

// Records the call; true when a test asked it to fail.
bool Record(State& s, const std::string& name, const std::string& arguments) {
  s.calls += name + "(" + arguments + ")\n";
  return s.failing == name;
}

// TCV_FreeTCV32 destroys the engine, so the pointer may be used only while the lock is held.
Engine* Find(State& s, DWORD handle) {
  auto it = s.engines.find(handle);
  return it == s.engines.end() ? nullptr : it->second.get();
}

// Answers the whole file or nothing: a missing, empty, oversized or partly read file all give an
// empty vector.
std::vector<BYTE> ReadFile(LPCWSTR path) {
  std::vector<BYTE> bytes;
  const HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  // The limit is tested before the buffer is sized, which bounds the allocation and lets the size
  // fit a DWORD below. A file of exactly 16777216 bytes is still read.
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= kMaxParameterBytes) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // The leading :: is needed: the plain name would find this function, not the platform's.
    if (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
        got != bytes.size()) {
      bytes.clear();
    }
  }
  CloseHandle(file);
  return bytes;
}

// Modes 0 and 1, and those above 4, fall to the default.
cmsUInt32Number IntentOf(BYTE mode) {
  switch (mode) {
    case 2:
      return INTENT_RELATIVE_COLORIMETRIC;
    case 3:
      return INTENT_SATURATION;
    case 4:
      return INTENT_ABSOLUTE_COLORIMETRIC;
    default:
      return INTENT_PERCEPTUAL;
  }
}

// Anything but the two extremes counts, so a grey of 128, 128, 128 is colour. Pixels are read as
// packed triples, without padding between rows.
bool HasColour(const BYTE* pixels, size_t count) {
  for (size_t i = 0; i < count * 3; i += 3) {
    const BYTE b = pixels[i], g = pixels[i + 1], r = pixels[i + 2];
    const bool black = r == 0 && g == 0 && b == 0;
    const bool white = r == 255 && g == 255 && b == 255;
    if (!black && !white) return true;
  }
  return false;
}

void DropTransform(Engine* e) {
  if (e->transform) cmsDeleteTransform(e->transform);
  // Cleared so that the destructor or a later drop does not delete it a second time.
  e->transform = nullptr;
}

}  // namespace

extern "C" {

VORN_EXPORT DWORD WINAPI TCV_LoadTCV32(LPCWSTR parameterFile) {
  State& s = TheState();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // A forced failure answers 0 here, since 9 would pass for a handle. The lock is released
    // before the file is read and taken again to store the engine.
    if (Record(s, "TCV_LoadTCV32", Narrow(parameterFile))) return 0;
  }
  const std::vector<BYTE> bytes = ReadFile(parameterFile);
  if (bytes.empty()) return 0;
  auto engine = std::make_unique<Engine>();
  // lcms2 copies a memory block opened for reading, so bytes may go when this function returns.
  engine->device = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  if (!engine->device || cmsGetColorSpace(engine->device) != cmsSigRgbData) return 0;
  std::lock_guard<std::mutex> hold(s.lock);
  const DWORD handle = s.next++;
  s.engines[handle] = std::move(engine);
  return handle;
}

VORN_EXPORT void WINAPI TCV_FreeTCV32(DWORD handle) {
  State& s = TheState();
  std::lock_guard<std::mutex> hold(s.lock);
  Record(s, "TCV_FreeTCV32", std::to_string(handle));
  s.engines.erase(handle);
}

// Opens a page's first pass: Begin, TCV_CreateParam32 for its bitmaps, End, then conversion. The
// last page's transform and colour finding are dropped, so one handle serves many pages.
VORN_EXPORT WORD WINAPI TCV_CreateParam_Begin32(DWORD handle, BYTE mode) {
  State& s = TheState();
  std::lock_guard<std::mutex> hold(s.lock);
  if (Record(s, "TCV_CreateParam_Begin32", std::to_string(handle) + "," + std::to_string(mode))) {
    return kForcedFailure;
  }
  Engine* e = Find(s, handle);
  if (!e) return kFailed;
  DropTransform(e);
  e->intent = IntentOf(mode);
  e->begun = true;
  e->colour = false;
  return kOk;
}

VORN_EXPORT WORD WINAPI TCV_CreateParam32(DWORD handle, const BYTE* pixels, WORD width,
                                          WORD height) {
  State& s = TheState();
  std::lock_guard<std::mutex> hold(s.lock);
  if (Record(s, "TCV_CreateParam32",
             std::to_string(handle) + "," + std::to_string(width) + "x" + std::to_string(height))) {
    return kForcedFailure;
  }
  Engine* e = Find(s, handle);
  if (!e || !e->begun || !pixels) return kFailed;
  // Once colour is found, later bitmaps are not scanned. The width is widened first because 65535
  // x 65535 is 4294836225, too large for an int.
  e->colour = e->colour || HasColour(pixels, static_cast<size_t>(width) * height);
  return kOk;
}

VORN_EXPORT WORD WINAPI TCV_CreateParam_End32(DWORD handle) {
  State& s = TheState();
  std::lock_guard<std::mutex> hold(s.lock);
  if (Record(s, "TCV_CreateParam_End32", std::to_string(handle))) return kForcedFailure;
  Engine* e = Find(s, handle);
  if (!e || !e->begun) return kFailed;
  e->begun = false;
  // No transform is made in this case, so a TCV_ColorConvert32 call for the page would answer 2.
  if (!e->colour) return kUnchanged;
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  e->transform = srgb ? cmsCreateTransform(srgb, TYPE_BGR_8, e->device, TYPE_BGR_8, e->intent, 0)
                      : nullptr;
  // A finished transform no longer needs its profiles. The device profile stays open all the same,
  // for the next page's End.
  if (srgb) cmsCloseProfile(srgb);
  return e->transform ? kOk : kFailed;
}

// The profile stays loaded, so a new Begin can follow on the same handle. An unknown handle is
// recorded and otherwise ignored.
VORN_EXPORT void WINAPI TCV_DeleteParam32(DWORD handle) {
  State& s = TheState();
  std::lock_guard<std::mutex> hold(s.lock);
  Record(s, "TCV_DeleteParam32", std::to_string(handle));
  if (Engine* e = Find(s, handle)) {
    DropTransform(e);
    e->begun = false;
  }
}

#ifndef VNCOLOR_NO_CONVERT
VORN_EXPORT WORD WINAPI TCV_ColorConvert32(DWORD handle, const BYTE* source, BYTE* destination,
                                           WORD width, WORD height) {
  cmsHTRANSFORM transform = nullptr;
  {
    State& s = TheState();
    std::lock_guard<std::mutex> hold(s.lock);
    if (Record(s, "TCV_ColorConvert32",
               std::to_string(handle) + "," + std::to_string(width) + "x" + std::to_string(height))) {
      return kForcedFailure;
    }
    Engine* e = Find(s, handle);
    if (!e || !e->transform || !source || !destination) return kFailed;
    transform = e->transform;
  }
  // Row by row: lcms2 counts pixels in 32 bits.
  const size_t row = static_cast<size_t>(width) * 3;
  // Both buffers hold packed rows: at width 5 a row is 15 bytes and row 2 starts at byte 30.
  for (WORD y = 0; y < height; ++y) {
    cmsDoTransform(transform, source + y * row, destination + y * row, width);
  }
  return kOk;
}
#endif

// ---- For tests -----------------------------------------------------------------

VORN_EXPORT const char* VnColorCallLog() {
  State& s = TheState();
  std::lock_guard<std::mutex> hold(s.lock);
  // The returned pointer leads into this copy, so it holds until the next VnColorCallLog call;
  // later recorded calls do not change it.
  static std::string copy;
  copy = s.calls;
  return copy.c_str();
}

// Loaded engines and their handles stay as they are.
VORN_EXPORT void VnColorReset() {
  State& s = TheState();
  std::lock_guard<std::mutex> hold(s.lock);
  s.calls.clear();
  s.failing.clear();
}

VORN_EXPORT void VnColorFailCall(const char* name) {
  State& s = TheState();
  std::lock_guard<std::mutex> hold(s.lock);
  // Stays in force for each call of that name until replaced or reset; null turns it off.
  s.failing = name ? name : "";
}

}  // extern "C"
