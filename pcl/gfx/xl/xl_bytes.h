// The bytes of each PCL XL data type, built without writing them: one small
// builder per tag. The data-type layer (xl_encode.h) writes what these
// build; tests compare them directly.
#pragma once

#include "xl/xl_types.h"

#include <bit>
#include <span>

namespace xl {

static_assert(std::endian::native == std::endian::little,
              "the stream is low byte first, as the host is");

// One tagged value: the tag and at most eight value bytes.
struct Encoded {
  BYTE bytes[12] = {};
  BYTE size = 0;

  constexpr Encoded& Byte(BYTE b) {
    bytes[size++] = b;
    return *this;
  }
  constexpr Encoded& U16(WORD v) {
    return Byte(static_cast<BYTE>(v)).Byte(static_cast<BYTE>(v >> 8));
  }
  constexpr Encoded& U32(DWORD v) {
    return U16(static_cast<WORD>(v)).U16(static_cast<WORD>(v >> 16));
  }
  constexpr Encoded& F32(float v) { return U32(std::bit_cast<DWORD>(v)); }

  std::span<const BYTE> View() const { return {bytes, size}; }
};

constexpr Encoded UByte(BYTE v) { return Encoded{}.Byte(tag::UByte).Byte(v); }
constexpr Encoded UInt16(WORD v) { return Encoded{}.Byte(tag::UInt16).U16(v); }
constexpr Encoded UInt32(DWORD v) { return Encoded{}.Byte(tag::UInt32).U32(v); }
constexpr Encoded SInt16(SHORT v) { return Encoded{}.Byte(tag::SInt16).U16(static_cast<WORD>(v)); }
constexpr Encoded Real32(float v) { return Encoded{}.Byte(tag::Real32).F32(v); }

constexpr Encoded UByteXy(BYTE x, BYTE y) { return Encoded{}.Byte(tag::UByteXy).Byte(x).Byte(y); }
constexpr Encoded UInt16Xy(WORD x, WORD y) { return Encoded{}.Byte(tag::UInt16Xy).U16(x).U16(y); }
constexpr Encoded SInt16Xy(SHORT x, SHORT y) {
  return Encoded{}.Byte(tag::SInt16Xy).U16(static_cast<WORD>(x)).U16(static_cast<WORD>(y));
}
constexpr Encoded Real32Xy(float x, float y) { return Encoded{}.Byte(tag::Real32Xy).F32(x).F32(y); }

constexpr Encoded UByteBox(BYTE x1, BYTE y1, BYTE x2, BYTE y2) {
  return Encoded{}.Byte(tag::UByteBox).Byte(x1).Byte(y1).Byte(x2).Byte(y2);
}
constexpr Encoded SInt16Box(SHORT x1, SHORT y1, SHORT x2, SHORT y2) {
  return Encoded{}
      .Byte(tag::SInt16Box)
      .U16(static_cast<WORD>(x1))
      .U16(static_cast<WORD>(y1))
      .U16(static_cast<WORD>(x2))
      .U16(static_cast<WORD>(y2));
}

// The smallest pair: ubyte_xy while both values, read as unsigned 16-bit,
// are below 256 (so a negative value takes sint16_xy).
constexpr Encoded Xy(SHORT x, SHORT y) {
  if (static_cast<WORD>(x) < 256 && static_cast<WORD>(y) < 256) {
    return UByteXy(static_cast<BYTE>(x), static_cast<BYTE>(y));
  }
  return SInt16Xy(x, y);
}

constexpr Encoded Box(SHORT x1, SHORT y1, SHORT x2, SHORT y2) {
  if (static_cast<WORD>(x1) < 256 && static_cast<WORD>(y1) < 256 && static_cast<WORD>(x2) < 256 &&
      static_cast<WORD>(y2) < 256) {
    return UByteBox(static_cast<BYTE>(x1), static_cast<BYTE>(y1), static_cast<BYTE>(x2),
                    static_cast<BYTE>(y2));
  }
  return SInt16Box(x1, y1, x2, y2);
}

// An array's tag and its count, itself a ubyte below 256, else a uint16.
constexpr Encoded ArrayHead(BYTE arrayTag, WORD count) {
  Encoded e;
  e.Byte(arrayTag);
  if (count < 256) return e.Byte(tag::UByte).Byte(static_cast<BYTE>(count));
  return e.Byte(tag::UInt16).U16(count);
}

constexpr Encoded AttrId(WORD id) {
  if (id < 256) return Encoded{}.Byte(tag::AttrUByte).Byte(static_cast<BYTE>(id));
  return Encoded{}.Byte(tag::AttrUInt16).U16(id);
}

constexpr Encoded DataLength(DWORD length) {
  if (length < 256) return Encoded{}.Byte(tag::DataLengthByte).Byte(static_cast<BYTE>(length));
  return Encoded{}.Byte(tag::DataLength).U32(length);
}

}  // namespace xl
