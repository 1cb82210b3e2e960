// The job's image compression, as its image work state holds it.
#include "render/img.h"

#include "front/pdev.h"
#include "xl/rc_jpeg.h"

BYTE img_Compression(Pdev* pdev) {
  const auto* work = pdev ? static_cast<const ImageWork*>(pdev->imageWork) : nullptr;
  return work ? work->imageCompression : IMG_COMPRESS_LOSSLESS;
}
