// Escape blocks come from whatever application calls ExtEscape on the
// printer's device context: any bytes, with any code and output size, must
// be answered without a read or write outside the blocks given.
//
// Input: u16 index of the code in kCodes, u16 output size, then the block.
#include "front/esc.h"
#include "job/job_life.h"
#include "front/pdev.h"

#include <platform/win/ddi.h>
#include <platform/win/gdi.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr DWORD kCodes[] = {
    QUERYESCSUPPORT,
    SETCOPYCOUNT,
    GETTECHNOLOGY,
    DRVESC_VENDOR_EXTENSION,
    DRVESC_JPEG_PASSTHROUGH,
    DRVESC_EXT_COLOR_MODE,
    DRVESC_EXT_LAYOUT,
    DRVESC_EXT_SET_DATA,
    DRVESC_QUERY_PAGE_MARKS,
    DRVESC_GET_SETTINGS,
    DRVESC_STAMP_MARK_MODE,
    DRVESC_SET_MARK_POSITION,
    DRVESC_SET_SETTINGS,
    DRVESC_GET_JOB_INFO,
    DRVESC_SET_JOB_INFO,
    DRVESC_JOB_INFO_MARK_MODE,
    DRVESC_QUERY_FAX_MODEL,
    DRVESC_QUERY_PAGE_NUMBER,
    DRVESC_SET_PRINTER_SETTINGS,
    DRVESC_SET_PAGE_MARGINS,
    DRVESC_DOC_EVENTS_ACTIVE,
    DRVESC_SETTINGS_UPDATE,
    DRVESC_SET_DOCUMENT_NAME,
    DRVESC_SET_FAX_LIST,
    DRVESC_SET_PJL_HEADERS,
    DRVESC_GET_JOB_OVERRIDES,
    DRVESC_SET_JOB_OVERRIDES,
    DRVESC_QUERY_JOB_MODE,
    DRVESC_SET_CONFIRMED,
    DRVESC_SET_EXTRA_BLOCK,
    DRVESC_SET_APP_BLOB,
    DRVESC_GET_APP_BLOB,
    DRVESC_SET_APP_BLOB2,
    DRVESC_SET_APP_VALUE,
    DRVESC_SET_PAPER_REGION,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  WORD index = 0, outSize = 0;
  std::memcpy(&index, data, 2);
  std::memcpy(&outSize, data + 2, 2);
  const DWORD code = kCodes[index % std::size(kCodes)];
  // Exactly as long as the caller said, so that a read past it is seen.
  std::vector<BYTE> in(data + 4, data + size);
  std::vector<BYTE> out(outSize);
  static PrinterData printerBlock;

  auto pdev = std::make_unique<Pdev>();
  std::memcpy(pdev->leadingTag, "VNPX", 4);
  std::memcpy(pdev->trailingTag, "VNPX", 4);
  pdev->printerBlock = &printerBlock;
  pdev->extension.enabled = 1;
  pdev->extension.xlClass = 0x2010000;
  pdev->extension.attributeFlag = 1;
  pdev->job.nup = 1;
  // No job: the escapes that need one stop before the job engine.
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(pdev.get());

  esc_Dispatch(&surface, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
               outSize, out.empty() ? nullptr : out.data());
  DWORD components = 0;
  esc_ScanJpegMarkers(in.empty() ? nullptr : in.data(), &components, static_cast<DWORD>(in.size()));

  esc_ReleaseState(pdev.get());
  job_ReleaseJobObjects(pdev.get());
  return 0;
}
