// What the escapes share and the uploads that hand blocks to the job: the
// upload-ignore rule, the PJL headers, the paper region and the release
// of what the escapes hold.
#include "front/esc.h"
#include "front/esc_internal.h"

#include "job/job_life.h"
#include "front/pdev.h"
#include "front/pdev_api.h"
#include "util/utl.h"

#include <cstring>

bool esc_UploadIgnored(const Pdev* pdev) {
  return (pdev->job.uploadControl & ESC_UPLOAD_IGNORED) != 0;
}

// The job engine keeps the copy; it takes a block only when the block
// holds every slot and the offset table its head announces (the sizes are
// compared in 64 bits, so no count or slot size can wrap them), and keeps
// the previous copy when the new one cannot be made.
LONG esc_SetPjlHeaders(Pdev* pdev, const EscCall& call) {
  if (esc_UploadIgnored(pdev)) return 1;
  const EscBlock block = call.Input();
  if (!block.Holds(0, sizeof(PjlHeaderArrayHead))) return -1;
  if (esc_PjlHeaderArrayBytes(block.U32(0), block.U32(4)) > block.size) return -1;
  return job_SetPjlHeaders(pdev, block.size, block.bytes) == 0 ? 1 : -1;
}

LONG esc_SetPaperRegion(Pdev* pdev, const EscCall& call) {
  if (!call.in || call.inSize == 0) return -1;
  const auto region = static_cast<signed char>(*static_cast<const BYTE*>(call.in));
  constexpr DWORD kRegionFeature = 0x400000;
  const DWORD flag = utl_HasFeature(pdev->model, kRegionFeature) ? kRegionFeature : 0;
  const INT before = utl_GetPaperRegion(flag);
  utl_SetPaperRegion(region);
  // An output paper that stood in for the document's is the default paper
  // of the region now in force.
  if (utl_GetPaperRegion(flag) != before && pdev_RefillSubstitutedPaper(pdev) != 0) return -1;
  return 1;
}

void esc_ReleaseState(Pdev* pdev) {
  if (!pdev) return;
  if (pdev->escAppBlob2) GlobalFree(pdev->escAppBlob2);
  pdev->escAppBlob2 = nullptr;
  pdev->escAppBlob2Size = 0;
  if (pdev->escJpeg.data) GlobalFree(pdev->escJpeg.data);
  pdev->escJpeg.data = nullptr;
  pdev->escJpeg.capacity = 0;
  pdev->escJpeg.id = 0;
  pdev->escJpeg.total = pdev->escJpeg.received = 0;
}
