// Session, data source, page frames and comments.
#include "xl/xl_emit.h"
#include "xl/xl_ops.h"

#include <cstdio>

using namespace xl;

namespace {

// An optional field is left out when it carries a kXlOmit bit. The test must come before the cast
// to BYTE, which drops the high bits.
bool Given(WORD v) { return (v & kXlOmit) == 0; }

}  // namespace

int xl_BeginSession(XlWriter* xw, WORD unitsX, WORD unitsY, BYTE measure, BYTE errorReport) {
  return Op(xw)
      .UInt16Xy(attr::UnitsPerMeasure, unitsX, unitsY)
      .UByte(attr::Measure, measure)
      .UByte(attr::ErrorReport, errorReport)
      .End(op::BeginSession);
}

int xl_EndSession(XlWriter* xw) { return Op(xw).End(op::EndSession); }

int xl_OpenDataSource(XlWriter* xw, BYTE sourceType, BYTE dataOrg) {
  return Op(xw)
      .UByte(attr::SourceType, sourceType)
      .UByte(attr::DataOrg, dataOrg)
      .End(op::OpenDataSource);
}

int xl_CloseDataSource(XlWriter* xw) { return Op(xw).End(op::CloseDataSource); }

int xl_BeginPage(XlWriter* xw, const XlPageSetup* s) {
  if (!s) return -1;
  Op o(xw);
  o.UByte(attr::Orientation, s->orientation);
  if (Given(s->mediaSource)) o.UByte(attr::MediaSource, static_cast<BYTE>(s->mediaSource));
  // Either a media size code or a custom size with its units is written, never both and never
  // neither.
  if (Given(s->mediaSize)) {
    o.UByte(attr::MediaSize, static_cast<BYTE>(s->mediaSize));
  } else {
    o.Real32Xy(attr::CustomMediaSize, s->customWidth, s->customHeight)
        .UByte(attr::CustomMediaSizeUnits, s->customUnits);
  }
  if (s->mediaType && s->mediaType[0]) o.Text(attr::MediaType, s->mediaType);
  if (Given(s->mediaDestination)) {
    o.UByte(attr::MediaDestination, static_cast<BYTE>(s->mediaDestination));
  }
  if (Given(s->simplexPageMode))
    o.UByte(attr::SimplexPageMode, static_cast<BYTE>(s->simplexPageMode));
  if (Given(s->duplexPageMode)) {
    o.UByte(attr::DuplexPageMode, static_cast<BYTE>(s->duplexPageMode));
    // The side is nested because it has a meaning only with a duplex mode; without one it is
    // dropped even when given.
    if (Given(s->duplexPageSide))
      o.UByte(attr::DuplexPageSide, static_cast<BYTE>(s->duplexPageSide));
  }
  return o.End(op::BeginPage);
}

int xl_EndPage(XlWriter* xw, WORD copies) {
  Op o(xw);
  // Zero copies leaves the attribute out rather than asking for none.
  if (copies != 0) o.UInt16(attr::PageCopies, copies);
  return o.End(op::EndPage);
}

int xl_Comment(XlWriter* xw, const char* text) {
  if (!text) return -1;
  return Op(xw).Text(attr::CommentData, text).End(op::Comment);
}

int xl_CommentQvpc(XlWriter* xw, int number) {
  char text[16];
  // The mask keeps the number in 0..255, so the text has at most 8 characters and fits the buffer:
  // 5 gives QVPC=05 and 300 gives QVPC=44.
  std::snprintf(text, sizeof text, "QVPC=%02d", number & 0xFF);
  return xl_Comment(xw, text);
}

int xl_CommentQvsr(XlWriter* xw, int first, int second) {
  char text[16];
  // A non-zero first sets bit 0 and a non-zero second sets bit 2, so the value is 0, 1, 4 or 5;
  // both set give QVSR=05.
  std::snprintf(text, sizeof text, "QVSR=%02d", ((first ? 1 : 0) | ((second ? 1 : 0) << 2)) & 0xFF);
  return xl_Comment(xw, text);
}

int xl_CommentQvcc(XlWriter* xw) { return xl_Comment(xw, "QVCC=00"); }
