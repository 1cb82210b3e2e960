// Font download, font selection, character attributes and text. The font
// state is held before it is written: if the write fails, the stream is
// broken anyway, and a held value never hides a later change.
#include "xl/xl_emit.h"
#include "xl/xl_ops.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

using namespace xl;

namespace {

bool Trusted(const XlStateCache* c) { return c->fontStateUnknown == 0; }

// CharAngle as uint16, or as sint16 when negative: the printer takes
// -360..360 and does not wrap a uint16.
int PutCharAngle(XlWriter* xw, SHORT angle) {
  Op o(xw);
  if (angle < 0) {
    o.SInt16(attr::CharAngle, angle);
  } else {
    o.UInt16(attr::CharAngle, static_cast<WORD>(angle));
  }
  return o.End(op::SetCharAngle);
}

// After CharScale or CharShear the printer needs the angle again.
int RepeatCharAngle(XlWriter* xw, XlStateCache* c) {
  if (!Trusted(c)) return 0;
  return PutCharAngle(xw, c->charAngle);
}

int XyState(XlWriter* xw, FLOAT (XlStateCache::*field)[2], WORD id, BYTE opTag, FLOAT x, FLOAT y) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  FLOAT* held = c->*field;
  if (Trusted(c) && held[0] == x && held[1] == y) return 0;
  held[0] = x;
  held[1] = y;
  if (Op(xw).Real32Xy(id, x, y).End(opTag) != 0) return -1;
  return RepeatCharAngle(xw, c);
}

}  // namespace

int xl_BeginFontHeader(XlWriter* xw, const char* fontName) {
  if (!fontName) return -1;
  return Op(xw).Text(attr::FontName, fontName).UByte(attr::FontFormat, 0).End(op::BeginFontHeader);
}

int xl_ReadFontHeader(XlWriter* xw, WORD length, const BYTE* data) {
  if (length && !data) return -1;
  return Op(xw)
      .UInt16(attr::FontHeaderLength, length)
      .EndWithData(op::ReadFontHeader, length, data);
}

int xl_EndFontHeader(XlWriter* xw) { return Op(xw).End(op::EndFontHeader); }

int xl_BeginChar(XlWriter* xw, const char* fontName) {
  if (!fontName) return -1;
  return Op(xw).Text(attr::FontName, fontName).End(op::BeginChar);
}

int xl_ReadChar(XlWriter* xw, WORD charCode, DWORD dataSize, const BYTE* data) {
  if (dataSize && !data) return -1;
  // CharDataSize is a uint16; a uint32 is only tolerated, for larger ones.
  Op o(xw);
  o.UInt16(attr::CharCode, charCode);
  if (dataSize <= 0xFFFF) {
    o.UInt16(attr::CharDataSize, static_cast<WORD>(dataSize));
  } else {
    o.UInt32(attr::CharDataSize, dataSize);
  }
  return o.EndWithData(op::ReadChar, dataSize, data);
}

int xl_EndChar(XlWriter* xw) { return Op(xw).End(op::EndChar); }

int xl_RemoveFont(XlWriter* xw, const char* fontName) {
  if (!fontName) return -1;
  return Op(xw).Text(attr::FontName, fontName).End(op::RemoveFont);
}

int xl_SetFont(XlWriter* xw, const char* fontName, FLOAT charSize, WORD symbolSet) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c || !fontName) return -1;
  // A name longer than the cache holds is never taken as equal.
  const std::size_t n = std::strlen(fontName);
  if (Trusted(c) && n < kXlFontNameBytes && std::strcmp(c->fontName, fontName) == 0 &&
      c->charSize == charSize && c->symbolSet == symbolSet) {
    return 0;
  }
  const std::size_t held = n < kXlFontNameBytes ? n : kXlFontNameBytes - 1;
  std::memcpy(c->fontName, fontName, held);
  c->fontName[held] = '\0';
  c->charSize = charSize;
  c->symbolSet = symbolSet;
  return Op(xw)
      .Text(attr::FontName, fontName)
      .Real32(attr::CharSize, charSize)
      .UInt16(attr::SymbolSet, symbolSet)
      .End(op::SetFont);
}

int xl_SetCharAngle(XlWriter* xw, SHORT angle) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  angle = NormalizedAngle(angle);
  if (Trusted(c) && c->charAngle == angle) return 0;
  c->charAngle = angle;
  return PutCharAngle(xw, angle);
}

int xl_SetCharScale(XlWriter* xw, FLOAT x, FLOAT y) {
  return XyState(xw, &XlStateCache::charScale, attr::CharScale, op::SetCharScale, x, y);
}

int xl_SetCharShear(XlWriter* xw, FLOAT x, FLOAT y) {
  return XyState(xw, &XlStateCache::charShear, attr::CharShear, op::SetCharShear, x, y);
}

int xl_SetCharBoldValue(XlWriter* xw, FLOAT bold) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  // The printer refuses a value outside 0..1.
  if (!(bold >= 0.0f)) bold = 0.0f;  // NaN too
  if (bold > 1.0f) bold = 1.0f;
  if (Trusted(c) && c->charBold == bold) return 0;
  c->charBold = bold;
  return Op(xw).Real32(attr::CharBoldValue, bold).End(op::SetCharBoldValue);
}

int xl_SetCharSubMode(XlWriter* xw, WORD count, const BYTE* modes) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c || count == 0 || !modes) return -1;
  // The printer takes exactly one mode, the first.
  if (Trusted(c) && c->charSubMode == modes[0]) return 0;
  c->charSubMode = modes[0];
  return Op(xw).UByteArray(attr::CharSubModeArray, 1, modes).End(op::SetCharSubMode);
}

int xl_SetCharAttributes(XlWriter* xw, BYTE writingMode) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c) return -1;
  if (Trusted(c) && c->writingMode == writingMode) return 0;
  c->writingMode = writingMode;
  return Op(xw).UByte(attr::WritingMode, writingMode).End(op::SetCharAttributes);
}

int xl_Text(XlWriter* xw, WORD count, const WORD* chars, const SHORT* xSpacing,
            const SHORT* ySpacing) {
  XlStateCache* c = xl_StateCache(xw);
  if (!c || (count && !chars)) return -1;
  // Codes and steps that all fit a byte go as ubyte arrays: text is most of
  // a text page's bytes, and a font's first 256 characters take most of it.
  const bool byteCodes = std::all_of(chars, chars + count, [](WORD v) { return v <= 0xFF; });
  auto byteSteps = [&](const SHORT* s) {
    return std::all_of(s, s + count, [](SHORT v) { return v >= 0 && v <= 0xFF; });
  };
  std::vector<BYTE> bytes;
  auto narrowed = [&](auto* v) {
    bytes.assign(v, v + count);
    return bytes.data();
  };
  Op o(xw);
  if (byteCodes) {
    o.UByteArray(attr::TextData, count, narrowed(chars));
  } else {
    o.UInt16Array(attr::TextData, count, chars);
  }
  for (const auto& [id, steps] : {std::pair{attr::XSpacingData, xSpacing},
                                  std::pair{attr::YSpacingData, ySpacing}}) {
    if (!steps) continue;
    if (byteSteps(steps)) {
      o.UByteArray(id, count, narrowed(steps));
    } else {
      o.SInt16Array(id, count, steps);
    }
  }
  if (o.End(op::Text) != 0) return -1;
  c->fontStateUnknown = 0;
  return 0;
}
