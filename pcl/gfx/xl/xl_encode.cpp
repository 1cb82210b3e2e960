// Every byte of the PCL XL stream passes through here into the writer's
// output stream. A typed value is built whole (xl_bytes.h) and written in
// one piece; array elements and embedded data follow their head in a
// second write.
#include "xl/xl_encode.h"
#include "xl/xl_bytes.h"

#include "xl/out_stream.h"
#include "xl/xl_writer.h"

namespace {

// An empty run succeeds before the source is looked at, so a null pointer is allowed with length
// 0; a missing writer fails even then. Anything but the full count from out_Write is a failure.
int Write(XlWriter* xw, const void* source, DWORD length) {
  if (!xw) return -1;
  if (length == 0) return 0;
  if (!source) return -1;
  return out_Write(xw->stream, length, source) == static_cast<LONG>(length) ? 0 : -1;
}

int Put(XlWriter* xw, const xl::Encoded& e) { return Write(xw, e.bytes, e.size); }

// Head, then `count` elements of `size` bytes each (host order is the
// stream's order).
int PutArray(XlWriter* xw, BYTE arrayTag, WORD count, const void* elements, DWORD size) {
  // Tested before the head goes out: Write would refuse the null pointer too, but by then the
  // stream would hold a head announcing elements that never follow.
  if (count && !elements) return -1;
  if (Put(xw, xl::ArrayHead(arrayTag, count)) != 0) return -1;
  // The product is 32-bit and cannot overflow: 65535 elements of 2 bytes are 131070.
  return Write(xw, elements, count * size);
}

}  // namespace

int xl_WriteByte(XlWriter* xw, BYTE value) { return Write(xw, &value, 1); }
// The bytes go out as they lie in memory, low byte first on Windows: 0x1234 becomes 34 12.
int xl_WriteUInt16Raw(XlWriter* xw, WORD value) { return Write(xw, &value, 2); }
int xl_WriteUInt32Raw(XlWriter* xw, DWORD value) { return Write(xw, &value, 4); }
int xl_WriteReal32Raw(XlWriter* xw, FLOAT value) { return Write(xw, &value, 4); }
int xl_WriteBytes(XlWriter* xw, DWORD length, const void* source) {
  return Write(xw, source, length);
}
int xl_PutOperator(XlWriter* xw, BYTE op) { return xl_WriteByte(xw, op); }

int xl_PutUByte(XlWriter* xw, BYTE value) { return Put(xw, xl::UByte(value)); }
int xl_PutUInt16(XlWriter* xw, WORD value) { return Put(xw, xl::UInt16(value)); }
int xl_PutUInt32(XlWriter* xw, DWORD value) { return Put(xw, xl::UInt32(value)); }
int xl_PutSInt16(XlWriter* xw, SHORT value) { return Put(xw, xl::SInt16(value)); }
int xl_PutReal32(XlWriter* xw, FLOAT value) { return Put(xw, xl::Real32(value)); }
int xl_PutUByteXy(XlWriter* xw, BYTE x, BYTE y) { return Put(xw, xl::UByteXy(x, y)); }
int xl_PutUInt16Xy(XlWriter* xw, WORD x, WORD y) { return Put(xw, xl::UInt16Xy(x, y)); }
int xl_PutSInt16Xy(XlWriter* xw, SHORT x, SHORT y) { return Put(xw, xl::SInt16Xy(x, y)); }
int xl_PutReal32Xy(XlWriter* xw, FLOAT x, FLOAT y) { return Put(xw, xl::Real32Xy(x, y)); }
int xl_PutUByteBox(XlWriter* xw, BYTE x1, BYTE y1, BYTE x2, BYTE y2) {
  return Put(xw, xl::UByteBox(x1, y1, x2, y2));
}
int xl_PutSInt16Box(XlWriter* xw, SHORT x1, SHORT y1, SHORT x2, SHORT y2) {
  return Put(xw, xl::SInt16Box(x1, y1, x2, y2));
}
// Both values share one type, so a single large one widens the pair: (255, 0) stays ubyte, while
// (-1, 5) becomes sint16 because -1 reads as 65535.
int xl_PutXy(XlWriter* xw, SHORT x, SHORT y) { return Put(xw, xl::Xy(x, y)); }
int xl_PutBox(XlWriter* xw, SHORT x1, SHORT y1, SHORT x2, SHORT y2) {
  return Put(xw, xl::Box(x1, y1, x2, y2));
}

// For callers that supply the elements themselves: exactly `count` of them must follow, and
// nothing here checks it.
int xl_PutUByteArrayHead(XlWriter* xw, WORD count) {
  return Put(xw, xl::ArrayHead(xl::tag::UByteArray, count));
}
int xl_PutUInt16ArrayHead(XlWriter* xw, WORD count) {
  return Put(xw, xl::ArrayHead(xl::tag::UInt16Array, count));
}
int xl_PutSInt16ArrayHead(XlWriter* xw, WORD count) {
  return Put(xw, xl::ArrayHead(xl::tag::SInt16Array, count));
}
int xl_PutUByteArray(XlWriter* xw, WORD count, const BYTE* elements) {
  return PutArray(xw, xl::tag::UByteArray, count, elements, 1);
}
int xl_PutUInt16Array(XlWriter* xw, WORD count, const WORD* elements) {
  return PutArray(xw, xl::tag::UInt16Array, count, elements, 2);
}
int xl_PutSInt16Array(XlWriter* xw, WORD count, const SHORT* elements) {
  return PutArray(xw, xl::tag::SInt16Array, count, elements, 2);
}

// The identifier follows the value it names; Op::Attr in xl_emit.h keeps that order.
int xl_PutAttrId(XlWriter* xw, WORD id) { return Put(xw, xl::AttrId(id)); }
int xl_PutDataLength(XlWriter* xw, DWORD length) { return Put(xw, xl::DataLength(length)); }
int xl_PutEmbeddedData(XlWriter* xw, DWORD length, const void* data) {
  // As in PutArray, a missing source is refused before the length is written. A length of 0 needs
  // no data and writes just the length field.
  if (length && !data) return -1;
  if (xl_PutDataLength(xw, length) != 0) return -1;
  return Write(xw, data, length);
}
