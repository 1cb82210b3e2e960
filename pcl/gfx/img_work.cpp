// The image state of a job: how it compresses images, and its queue of
// pending images, made at the job's start and freed at its end.
#include "img.h"

#include "job_read.h"
#include "pdev.h"

namespace {

constexpr WORD kCompressionSetting = 330;  // 0 none, 2 JPEG, else lossless

}  // namespace

int img_OpenImageWork(Pdev* pdev, void** work, void** queue) {
  if (!pdev || !work || !queue) return -1;
  auto* state = static_cast<ImageWork*>(GlobalAlloc(GPTR, sizeof(ImageWork)));
  if (!state) return -1;
  const SettingReader settings{reinterpret_cast<SettingsBuffer*>(pdev->settings),
                               reinterpret_cast<PrinterData*>(pdev->printerBlock)};
  const LONGLONG mode = settings.Num(kCompressionSetting, 1);
  state->compression = mode == 0 ? IMG_COMPRESS_NONE : mode == 2 ? IMG_COMPRESS_JPEG : IMG_COMPRESS_LOSSLESS;
  ImageQueue* made = nullptr;
  if (img_NewImageQueue(&made) != 0) {
    GlobalFree(state);
    return -1;
  }
  *work = state;
  *queue = made;
  return 0;
}

int img_CloseImageWork(void** work, void** queue) {
  if (!work || !queue) return -1;
  if (*work) GlobalFree(*work);
  *work = nullptr;
  auto* q = static_cast<ImageQueue*>(*queue);
  img_FreeImageQueue(&q);
  *queue = nullptr;
  return 0;
}

LONG img_Compression(Pdev* pdev) {
  const auto* work = pdev ? static_cast<const ImageWork*>(pdev->imageWork) : nullptr;
  return work ? work->compression : IMG_COMPRESS_LOSSLESS;
}
