// The tests' vec_calls, linked in place of the library's: each answers as
// the library's does (img_FlushPageImages, rc_ClassifyImageColor,
// clr_ConvertObjectColor) unless a test has handed a stand-in for it.
#include "vec_fixture.h"

#include "front/pdev.h"
#include "render/clr_context.h"
#include "render/img.h"
#include "render/rc_classify.h"
#include "render/vec_calls.h"

namespace {

vectest::FlushCall g_flush = nullptr;
vectest::ClassifyCall g_classify = nullptr;
vectest::ConvertCall g_convert = nullptr;

}  // namespace

int vec_FlushPageImages(Pdev* pdev, int engineAllowed) {
  if (g_flush) return g_flush(pdev, engineAllowed);
  return img_FlushPageImages(pdev, engineAllowed);
}

int vec_ClassifyColor(LONG* grayCache, Pdev* pdev, const BYTE* pixels, DWORD width, DWORD rows) {
  if (g_classify) return g_classify(grayCache, pdev, pixels, width, rows);
  return rc_ClassifyImageColor(grayCache, pdev, pixels, width, rows, nullptr, 0, RC_IMAGE_DIRECT,
                               24);
}

int vec_ConvertObjectColor(ColorContext* colorContext, LONG* grayCache, Pdev* pdev,
                           const BYTE* pixels, BYTE* out, DWORD width, DWORD rows, int objectKind) {
  if (g_convert)
    return g_convert(colorContext, grayCache, pdev, pixels, out, width, rows, objectKind);
  if (!pdev || width > 0xFFFF || rows > 0xFFFF) return -1;
  return clr_ConvertObjectColor(colorContext, grayCache, pdev, &pdev->settings, pdev->printerBlock,
                                pixels, out, static_cast<WORD>(width), static_cast<WORD>(rows),
                                objectKind);
}

namespace vectest {

void FakeFlush(FlushCall call) { g_flush = call; }
void FakeClassify(ClassifyCall call) { g_classify = call; }
void FakeConvert(ConvertCall call) { g_convert = call; }
void UseRealCalls() {
  g_flush = nullptr;
  g_classify = nullptr;
  g_convert = nullptr;
}

}  // namespace vectest
