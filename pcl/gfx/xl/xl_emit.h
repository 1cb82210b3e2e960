// Inside the emitters: one operator written as a chain of attributes, each
// a value and its identifier, then the operator tag. The chain stops at the
// first failed write and answers -1 at its end.
#pragma once

#include "xl/xl_cache.h"
#include "xl/xl_encode.h"
#include "xl/xl_points.h"
#include "xl/xl_types.h"

#include <cstring>

namespace xl {

class Op {
 public:
  explicit Op(XlWriter* xw) : xw_(xw), ok_(xw != nullptr) {}

  Op& UByte(WORD id, BYTE v) {
    return Attr(id, [&] { return xl_PutUByte(xw_, v); });
  }
  Op& UInt16(WORD id, WORD v) {
    return Attr(id, [&] { return xl_PutUInt16(xw_, v); });
  }
  Op& UInt32(WORD id, DWORD v) {
    return Attr(id, [&] { return xl_PutUInt32(xw_, v); });
  }
  Op& SInt16(WORD id, SHORT v) {
    return Attr(id, [&] { return xl_PutSInt16(xw_, v); });
  }
  Op& Real32(WORD id, FLOAT v) {
    return Attr(id, [&] { return xl_PutReal32(xw_, v); });
  }
  Op& UInt16Xy(WORD id, WORD x, WORD y) {
    return Attr(id, [&] { return xl_PutUInt16Xy(xw_, x, y); });
  }
  Op& SInt16Xy(WORD id, SHORT x, SHORT y) {
    return Attr(id, [&] { return xl_PutSInt16Xy(xw_, x, y); });
  }
  Op& Real32Xy(WORD id, FLOAT x, FLOAT y) {
    return Attr(id, [&] { return xl_PutReal32Xy(xw_, x, y); });
  }
  Op& Xy(WORD id, SHORT x, SHORT y) {
    return Attr(id, [&] { return xl_PutXy(xw_, x, y); });
  }
  Op& Box(WORD id, SHORT x1, SHORT y1, SHORT x2, SHORT y2) {
    return Attr(id, [&] { return xl_PutBox(xw_, x1, y1, x2, y2); });
  }
  Op& UByteArray(WORD id, WORD count, const BYTE* v) {
    return Attr(id, [&] { return xl_PutUByteArray(xw_, count, v); });
  }
  Op& UInt16Array(WORD id, WORD count, const WORD* v) {
    return Attr(id, [&] { return xl_PutUInt16Array(xw_, count, v); });
  }
  Op& SInt16Array(WORD id, WORD count, const SHORT* v) {
    return Attr(id, [&] { return xl_PutSInt16Array(xw_, count, v); });
  }
  // The bytes of a NUL-terminated text as a ubyte array.
  Op& Text(WORD id, const char* text) {
    std::size_t n = text ? std::strlen(text) : 0;
    if (n > 0xFFFF) ok_ = false;
    return UByteArray(id, static_cast<WORD>(n), reinterpret_cast<const BYTE*>(text));
  }

  // A step of its own (a padded array, an attribute of a chosen type):
  // `put` writes the value and its identifier and answers 0 or -1.
  template <typename Put>
  Op& Step(Put put) {
    if (ok_) ok_ = put() == 0;
    return *this;
  }

  // Writes the operator tag; answers 0 when the whole chain was written.
  int End(BYTE op) {
    if (ok_) ok_ = xl_PutOperator(xw_, op) == 0;
    return ok_ ? 0 : -1;
  }
  // The operator, then its embedded data.
  int EndWithData(BYTE op, DWORD length, const void* data) {
    if (End(op) != 0) return -1;
    return xl_PutEmbeddedData(xw_, length, data);
  }
  // The operator, then only the length of the data the caller writes next.
  int EndWithLength(BYTE op, DWORD length) {
    if (End(op) != 0) return -1;
    return xl_PutDataLength(xw_, length);
  }

  bool ok() const { return ok_; }

 private:
  // Writes the value with `put`, then its identifier; nothing more once a
  // write has failed.
  template <typename Put>
  Op& Attr(WORD id, Put put) {
    if (ok_) ok_ = put() == 0 && xl_PutAttrId(xw_, id) == 0;
    return *this;
  }

  XlWriter* xw_;
  bool ok_;
};

// An angle reduced by whole turns into -360..360, keeping its sign.
SHORT NormalizedAngle(LONG angle);

// An operator with one ubyte attribute that a cache field remembers:
// nothing is written when the field holds the value already.
int CachedUByte(XlWriter* xw, BYTE XlStateCache::*field, WORD id, BYTE value, BYTE op);

// Writes an operator over device points inside their coordinate fit: the
// points are fitted in place, the page is moved and scaled, `write` puts
// the operator with the fitted points, and the page is moved back.
template <typename Write>
int WithFit(XlWriter* xw, DWORD count, POINTL* points, Write write) {
  CoordFit fit;
  if (xl_FitPoints(xw, count, points, &fit) != 0) return -1;
  if (xl_PushCoordFit(xw, &fit) != 0 || write() != 0) return -1;
  return xl_PopCoordFit(xw, &fit);
}

}  // namespace xl
