// The outside colour engine: a library named by the printer's description,
// loaded from the driver directory when the job's colour context is made.
// It sees a page's queued bitmaps twice, once to derive its parameters from
// the whole set and once to convert each of them.
#include <cstring>

#include "front/gfx_forms.h"
#include "render/clr_context.h"
#include "render/img.h"

namespace {

// Items of the description's string list.
constexpr WORD kEngineLibraryItem = 4;
constexpr WORD kEngineParameterItem = 1;

template <typename Fn>
Fn Entry(const ColorContext* c, ClrEngineEntry which) {
  // Through the generic function type: the entry is called as what it is.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(c->engineEntries[which]));
}

// A zero-filled work buffer of a bitmap's size.
struct Work {
  explicit Work(size_t bytes) : p(static_cast<BYTE*>(GlobalAlloc(GPTR, bytes ? bytes : 1))) {}
  ~Work() {
    if (p) GlobalFree(p);
  }
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;
  BYTE* p;
};

// The pixels of a queued bitmap; 0 when its memory does not hold the
// width x height pixels the engine would read and write.
DWORD PixelCount(const ImgQueueRecord* r) {
  const unsigned long long claimed =
      static_cast<unsigned long long>(r->attributes.width) * r->attributes.height;
  return r->pixels && claimed > 0 && claimed * 3 <= r->pixelBytes ? static_cast<DWORD>(claimed) : 0;
}

// Runs `step` over a work copy of each queued bitmap's pixels, in queue
// order, and writes the copy back; the first failure ends it. 0; -1 a
// bitmap whose memory does not hold its pixels, or a queue that fails;
// -2 no memory; else the step's answer.
template <typename Step>
int EachQueued(ImageQueue* queue, ImgQueueRecord* first, Step step) {
  for (ImgQueueRecord* r = first; r;) {
    const DWORD count = PixelCount(r);
    if (count == 0) return -1;
    Work work(r->pixelBytes);
    if (!work.p) return -2;
    std::memcpy(work.p, r->pixels, static_cast<size_t>(count) * 3);
    if (const int result = step(r, work.p, count); result != 0) return result;
    std::memcpy(r->pixels, work.p, static_cast<size_t>(count) * 3);
    ImgQueueRecord* next = nullptr;
    if (img_QueueNext(queue, r, &next) < 0) return -1;
    r = next;
  }
  return 0;
}

}  // namespace

void clr_BindEngine(ColorContext* c, HANDLE printer) {
  if (!c) return;
  LPWSTR library = gfx_GetDriverDirFilePath(printer, kEngineLibraryItem);
  if (!library) return;
  c->engineLibrary = LoadLibraryW(library);
  GlobalFree(library);
  if (!c->engineLibrary) return;
  for (int i = 0; i < 7; ++i) {
    c->engineEntries[i] = GetProcAddress(c->engineLibrary, kClrEngineEntries[i]);
  }
  for (FARPROC entry : c->engineEntries) {
    if (!entry) return;
  }
  LPWSTR parameters = gfx_GetDriverDirFilePath(printer, kEngineParameterItem);
  if (!parameters) return;
  c->engineHandle = Entry<TcvLoadFn>(c, kTcvLoad)(parameters);
  GlobalFree(parameters);
}

void clr_EndEngine(ColorContext* c) {
  if (!c) return;
  if (c->engineHandle != 0) {
    Entry<TcvDeleteFn>(c, kTcvDelete)(c->engineHandle);
    Entry<TcvFreeFn>(c, kTcvFree)(c->engineHandle);
  }
  if (c->engineLibrary) FreeLibrary(c->engineLibrary);
  c->engineLibrary = nullptr;
  std::memset(c->engineEntries, 0, sizeof c->engineEntries);
  c->engineHandle = 0;
}

int clr_RunEngineOnPage(ColorContext* c, ImageQueue* queue, int engineAllowed) {
  if (!c || !queue) return -1;
  ImgQueueRecord* first = nullptr;
  if (img_QueueFirst(queue, 1, &first) == 1 || !first) return 0;
  if (!engineAllowed) c->imageSteps &= ~CLR_STEP_ENGINE;
  const WORD remembered = c->imageSteps;
  // The engine takes part only while it is bound.
  const bool engineBound = c->engineHandle != 0 && c->engineEntries[kTcvConvert];
  if (!engineBound) c->imageSteps &= ~CLR_STEP_ENGINE;
  if (c->imageSteps & CLR_STEP_ENGINE) {
    if (Entry<TcvBeginFn>(c, kTcvBegin)(c->engineHandle, static_cast<BYTE>(c->engineMode)) != 0) {
      return -6;
    }
  }
  if (c->imageSteps == 0) return 0;

  // First pass: each bitmap's own white-point and profile steps, then the
  // engine derives its parameters from the corrected set.
  int result = EachQueued(queue, first, [&](ImgQueueRecord* r, BYTE* work, DWORD count) {
    if ((c->imageSteps & CLR_STEP_WHITE_POINT) && c->whitePoint) {
      clr_ApplyIccLut(c->whitePoint, work, work, count);
    }
    if ((c->imageSteps & CLR_STEP_PROFILE) && c->imageProfile) {
      clr_ApplyIccLut(c->imageProfile, work, work, count);
    }
    if ((c->imageSteps & CLR_STEP_ENGINE) &&
        Entry<TcvCreateFn>(c, kTcvCreate)(c->engineHandle, work, r->attributes.width,
                                          r->attributes.height) != 0) {
      return -6;
    }
    return 0;
  });
  if (result != 0) return result;
  if (c->imageSteps & CLR_STEP_ENGINE) {
    const WORD end = Entry<TcvEndFn>(c, kTcvEnd)(c->engineHandle);
    if (end == 1) {
      c->imageSteps &= ~CLR_STEP_ENGINE;
    } else if (end != 0) {
      return -6;
    }
  }
  // Second pass: the engine's conversion, then the adjustment.
  result = EachQueued(queue, first, [&](ImgQueueRecord* r, BYTE* work, DWORD count) {
    if ((c->imageSteps & CLR_STEP_ENGINE) &&
        Entry<TcvConvertFn>(c, kTcvConvert)(c->engineHandle, r->pixels, work, r->attributes.width,
                                            r->attributes.height) != 0) {
      return -6;
    }
    if ((c->imageSteps & CLR_STEP_ADJUST) && c->imageAdjust) {
      utl_ApplyColorAdjust(c->imageAdjust, work, work, count);
    }
    return 0;
  });
  if (result != 0) return result;
  if ((remembered & CLR_STEP_ENGINE) && engineBound) {
    Entry<TcvDeleteFn>(c, kTcvDelete)(c->engineHandle);
  }
  return 0;
}
