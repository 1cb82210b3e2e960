// Any bytes through the reader, the checker, the printer and the renderer,
// and as one PassThrough block through the fax cover records' reader:
// none of them may read outside the input or fail on damaged jobs. Pages
// are drawn small so that each input stays quick.
#include "pxl_cover.h"
#include "pxl_reader.h"
#include "pxl_render.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  pxl::CoverBlock cover;
  std::string what;
  pxl::ReadCoverBlock(bytes, cover, what);
  pxl::Job job = pxl::ReadJob(bytes);
  const bool wellFormed = pxl::CheckJob(job, bytes).empty();
  for (const pxl::Token& t : job.tokens) {
    pxl::FormatToken(t);
    pxl::CheckOperator(t, 3);
  }
  if (wellFormed) {
    pxl::RenderOptions options;
    options.dpi = 6;
    options.mostPagePixels = 1 << 18;
    options.mostImagePixels = 1 << 18;
    options.onPage = [](pxl::RenderedPage&&) {};
    pxl::RenderJob(bytes, options);
  }
  return 0;
}
