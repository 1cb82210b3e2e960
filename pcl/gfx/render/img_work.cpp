// The job's image work state: the JPEG work file, the compression the job
// asks for and the page's image queue.
#include "render/img.h"

#include "ddmid.h"
#include "front/pdev.h"
#include "job/job_objects.h"
#include "xl/rc_jpeg.h"
#include "description/dm.h"

// A null Pdev or a job without work state counts as lossless.
BYTE img_Compression(Pdev* pdev) {
  const auto* work = pdev ? pdev->imageWork : nullptr;
  return work ? work->imageCompression : IMG_COMPRESS_LOSSLESS;
}

// Both outputs are cleared first, and *work is set only once the temporary file and the queue
// exist, so a caller never sees a half-built state.
int img_OpenImageWork(ImageWork** work, ImageQueue** queue, SettingsBuffer* settings,
                      PrinterData* printerData, HMODULE resourceModule) {
  if (!work || !queue) return -1;
  *work = nullptr;
  *queue = nullptr;
  if (!settings) return -1;
  auto* state = static_cast<ImageWork*>(GlobalAlloc(GPTR, sizeof(ImageWork)));
  if (!state) return -2;
  const auto setting = static_cast<WORD>(
      dm_GetValueAs(settings, printerData, DDMID_IMAGE_COMPRESSION, VALTYPE_WORD));
  if (out_InitTempFile(&state->file, FALSE, resourceModule) != 0) {
    GlobalFree(state);
    return -1;
  }
  // Setting 0 means none and 2 JPEG; any other value, such as 1, becomes lossless.
  state->imageCompression = setting == 0   ? IMG_COMPRESS_NONE
                            : setting == 2 ? IMG_COMPRESS_JPEG
                                           : IMG_COMPRESS_LOSSLESS;
  if (job_ObjectFails(JobObject::ImageQueue) || img_NewImageQueue(queue) != 0) {
    *queue = nullptr;
    GlobalFree(state);
    return -2;
  }
  *work = state;
  return 0;
}

int img_CloseImageWork(ImageWork** work, ImageQueue** queue) {
  if (!work || !queue) return -1;
  if (ImageWork* state = *work) {
    // The file's record lies inside the state block, so the file has to be deleted before the
    // block is freed.
    if (out_IsTempUsable(&state->file) == 1) out_DeleteTempFile(&state->file);
    GlobalFree(state);
  }
  *work = nullptr;
  // Null pointers behind work and queue are skipped, so closing twice does no harm.
  if (*queue) img_FreeImageQueue(queue);
  *queue = nullptr;
  return 0;
}
