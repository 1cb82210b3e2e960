// Images and raster-pattern definitions: begin, blocks of rows, end.
#include "xl/xl_emit.h"
#include "xl/xl_ops.h"

using namespace xl;

namespace {

// The attributes of one block of rows, shared by images and patterns.
Op& Block(Op& o, WORD startLine, WORD blockHeight, BYTE compressMode, BYTE padBytes) {
  // Returns the Op it was given so the caller can finish the chain with its own operator. It takes
  // a non-const reference, so the caller needs a named Op, not a temporary.
  o.UInt16(attr::StartLine, startLine)
      .UInt16(attr::BlockHeight, blockHeight)
      .UByte(attr::CompressMode, compressMode);
  // A multiple of 0 or 4 is left out: 4 is the printer's default, and 0 is treated the same way.
  if (padBytes != 0 && padBytes != 4) o.UByte(attr::PadBytesMultiple, padBytes);
  return o;
}

Op& Raster(Op& o, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth, WORD sourceHeight,
           WORD destWidth, WORD destHeight) {
  return o.UByte(attr::ColorMapping, colorMapping)
      .UByte(attr::ColorDepth, colorDepth)
      .UInt16(attr::SourceWidth, sourceWidth)
      .UInt16(attr::SourceHeight, sourceHeight)
      .UInt16Xy(attr::DestinationSize, destWidth, destHeight);
}

}  // namespace

int xl_BeginImage(XlWriter* xw, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                  WORD sourceHeight, WORD destWidth, WORD destHeight) {
  Op o(xw);
  return Raster(o, colorMapping, colorDepth, sourceWidth, sourceHeight, destWidth, destHeight)
      .End(op::BeginImage);
}

// Writes only the length. The caller must follow with exactly dataLength bytes through
// xl_WriteImageData, in one or more calls, before any other operator, or the printer would take
// operators for row data.
int xl_ReadImage(XlWriter* xw, WORD startLine, WORD blockHeight, BYTE compressMode, BYTE padBytes,
                 DWORD dataLength) {
  Op o(xw);
  return Block(o, startLine, blockHeight, compressMode, padBytes)
      .EndWithLength(op::ReadImage, dataLength);
}

int xl_WriteImageData(XlWriter* xw, DWORD length, const BYTE* data) {
  return xl_WriteBytes(xw, length, data);
}

int xl_EndImage(XlWriter* xw) { return Op(xw).End(op::EndImage); }

// The definition takes the same raster attributes as an image, plus an id and a persistence. It
// does not make the pattern a source: the id must be selected afterwards, as RastPattern does for
// the brush or the pen.
int xl_BeginRastPattern(XlWriter* xw, BYTE colorMapping, BYTE colorDepth, WORD sourceWidth,
                        WORD sourceHeight, WORD destWidth, WORD destHeight, SHORT patternId,
                        BYTE persistence) {
  Op o(xw);
  return Raster(o, colorMapping, colorDepth, sourceWidth, sourceHeight, destWidth, destHeight)
      .SInt16(attr::PatternDefineID, patternId)
      .UByte(attr::PatternPersistence, persistence)
      .End(op::BeginRastPattern);
}

int xl_ReadRastPattern(XlWriter* xw, WORD startLine, WORD blockHeight, BYTE compressMode,
                       BYTE padBytes, DWORD dataLength) {
  Op o(xw);
  return Block(o, startLine, blockHeight, compressMode, padBytes)
      .EndWithLength(op::ReadRastPattern, dataLength);
}

// Length and bytes go out in one call, unlike xl_ReadRastPattern, which leaves the bytes to the
// caller.
int xl_ReadRastPatternData(XlWriter* xw, WORD startLine, WORD blockHeight, BYTE compressMode,
                           BYTE padBytes, DWORD dataLength, const BYTE* data) {
  if (dataLength && !data) return -1;
  Op o(xw);
  return Block(o, startLine, blockHeight, compressMode, padBytes)
      .EndWithData(op::ReadRastPattern, dataLength, data);
}

int xl_EndRastPattern(XlWriter* xw) { return Op(xw).End(op::EndRastPattern); }
