// Every byte of the PCL XL stream passes through here into the Pdev's
// output stream. A typed value is built whole (xl_bytes.h) and written in
// one piece; array elements and embedded data follow their head in a
// second write.
#include "xl/xl_encode.h"
#include "xl/xl_bytes.h"

#include "xl/out_stream.h"
#include "front/pdev.h"

namespace {

int Write(Pdev* pdev, const void* source, DWORD length) {
  if (!pdev) return -1;
  if (length == 0) return 0;
  if (!source) return -1;
  return out_Write(pdev->outputStream, length, source) == static_cast<LONG>(length) ? 0 : -1;
}

int Put(Pdev* pdev, const xl::Encoded& e) { return Write(pdev, e.bytes, e.size); }

// Head, then `count` elements of `size` bytes each (host order is the
// stream's order).
int PutArray(Pdev* pdev, BYTE arrayTag, WORD count, const void* elements, DWORD size) {
  if (count && !elements) return -1;
  if (Put(pdev, xl::ArrayHead(arrayTag, count)) != 0) return -1;
  return Write(pdev, elements, count * size);
}

}  // namespace

int xl_WriteByte(Pdev* pdev, BYTE value) { return Write(pdev, &value, 1); }
int xl_WriteUInt16Raw(Pdev* pdev, WORD value) { return Write(pdev, &value, 2); }
int xl_WriteUInt32Raw(Pdev* pdev, DWORD value) { return Write(pdev, &value, 4); }
int xl_WriteReal32Raw(Pdev* pdev, FLOAT value) { return Write(pdev, &value, 4); }
int xl_WriteBytes(Pdev* pdev, DWORD length, const void* source) {
  return Write(pdev, source, length);
}
int xl_PutOperator(Pdev* pdev, BYTE op) { return xl_WriteByte(pdev, op); }

int xl_PutUByte(Pdev* pdev, BYTE value) { return Put(pdev, xl::UByte(value)); }
int xl_PutUInt16(Pdev* pdev, WORD value) { return Put(pdev, xl::UInt16(value)); }
int xl_PutUInt32(Pdev* pdev, DWORD value) { return Put(pdev, xl::UInt32(value)); }
int xl_PutSInt16(Pdev* pdev, SHORT value) { return Put(pdev, xl::SInt16(value)); }
int xl_PutReal32(Pdev* pdev, FLOAT value) { return Put(pdev, xl::Real32(value)); }
int xl_PutUByteXy(Pdev* pdev, BYTE x, BYTE y) { return Put(pdev, xl::UByteXy(x, y)); }
int xl_PutUInt16Xy(Pdev* pdev, WORD x, WORD y) { return Put(pdev, xl::UInt16Xy(x, y)); }
int xl_PutSInt16Xy(Pdev* pdev, SHORT x, SHORT y) { return Put(pdev, xl::SInt16Xy(x, y)); }
int xl_PutReal32Xy(Pdev* pdev, FLOAT x, FLOAT y) { return Put(pdev, xl::Real32Xy(x, y)); }
int xl_PutUByteBox(Pdev* pdev, BYTE x1, BYTE y1, BYTE x2, BYTE y2) {
  return Put(pdev, xl::UByteBox(x1, y1, x2, y2));
}
int xl_PutSInt16Box(Pdev* pdev, SHORT x1, SHORT y1, SHORT x2, SHORT y2) {
  return Put(pdev, xl::SInt16Box(x1, y1, x2, y2));
}
int xl_PutXy(Pdev* pdev, SHORT x, SHORT y) { return Put(pdev, xl::Xy(x, y)); }
int xl_PutBox(Pdev* pdev, SHORT x1, SHORT y1, SHORT x2, SHORT y2) {
  return Put(pdev, xl::Box(x1, y1, x2, y2));
}

int xl_PutUByteArrayHead(Pdev* pdev, WORD count) {
  return Put(pdev, xl::ArrayHead(xl::tag::UByteArray, count));
}
int xl_PutUInt16ArrayHead(Pdev* pdev, WORD count) {
  return Put(pdev, xl::ArrayHead(xl::tag::UInt16Array, count));
}
int xl_PutSInt16ArrayHead(Pdev* pdev, WORD count) {
  return Put(pdev, xl::ArrayHead(xl::tag::SInt16Array, count));
}
int xl_PutUByteArray(Pdev* pdev, WORD count, const BYTE* elements) {
  return PutArray(pdev, xl::tag::UByteArray, count, elements, 1);
}
int xl_PutUInt16Array(Pdev* pdev, WORD count, const WORD* elements) {
  return PutArray(pdev, xl::tag::UInt16Array, count, elements, 2);
}
int xl_PutSInt16Array(Pdev* pdev, WORD count, const SHORT* elements) {
  return PutArray(pdev, xl::tag::SInt16Array, count, elements, 2);
}

int xl_PutAttrId(Pdev* pdev, WORD id) { return Put(pdev, xl::AttrId(id)); }
int xl_PutDataLength(Pdev* pdev, DWORD length) { return Put(pdev, xl::DataLength(length)); }
int xl_PutEmbeddedData(Pdev* pdev, DWORD length, const void* data) {
  if (length && !data) return -1;
  if (xl_PutDataLength(pdev, length) != 0) return -1;
  return Write(pdev, data, length);
}
