// The page limits read whatever a page draws: any content, as the page's
// own, a form's, a pattern cell's, a Type 3 glyph's, an appearance's, a
// shading's mesh data and a calculator function's program, must be
// counted without a read outside it and without running longer than
// reading it takes.
#include "../pp_limits.h"
#include "../pp_pdf_objects.h"

#include <Error.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Stream.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string StreamOf(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

void Quiet(ErrorCategory, Goffset, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    globalParams = std::make_unique<GlobalParams>();
    setErrorCallback(Quiet);
    return true;
  }();
  (void)ready;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The page draws the input, and names everything that draws it too.
  const std::string resources =
      "<< /XObject << /F 5 0 R /Im 9 0 R >> /Pattern << /P 6 0 R /S << /PatternType 2 "
      "/Shading 8 0 R >> >> /Font << /T 7 0 R >> /Shading << /Sh 8 0 R >> /ExtGState << /G << "
      "/SMask << /S /Luminosity /G 5 0 R >> >> >> /ColorSpace << /CS [/ICCBased 9 0 R] "
      "/Sep [/Separation /Spot /DeviceGray 11 0 R] >> >>";
  const std::string pdf = PdfOfObjects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources +
          " /Contents 4 0 R /Annots [<< /Type /Annot /Subtype /Stamp /Rect [0 0 9 9] /F 4 "
          "/AP << /N 5 0 R >> >>] >>",
      StreamOf("", input),
      StreamOf("/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources " + resources, input),
      StreamOf("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 3 3] /XStep 500 /YStep 500 "
               "/Resources " +
                   resources,
               input),
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 9 9] /FontMatrix [1 0 0 1 0 0] "
      "/CharProcs << /a 10 0 R /b 5 0 R >> /Encoding << /Differences [0 /a /b 97 /a /b] >> >>",
      StreamOf("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 "
               "/BitsPerComponent 8 /BitsPerFlag 8 /Decode [0 9 0 9 0 1]",
               input),
      StreamOf("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
               "/BitsPerComponent 8 /N 1",
               input),
      StreamOf("", "0 0 d0 0 0 1 1 re f"),
      // A calculator function's program.
      StreamOf("/FunctionType 4 /Domain [0 1] /Range [0 1]", input),
  });
  auto* stream = new MemStream(pdf.data(), 0, static_cast<Goffset>(pdf.size()), Object(objNull));
  PDFDoc doc(stream);
  if (doc.isOk()) pp_CheckPageLimits(&doc, {1, 1});
  return 0;
}
