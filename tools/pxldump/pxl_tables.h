// Protocol tables of the PCL XL reader: operator and attribute names, the
// attributes each operator takes (data types, value ranges, element counts)
// and the names of enumerated values.
// Kept apart from the driver's own tables on purpose: the two are typed
// separately from the protocol reference, so that a wrong value in one
// shows up as a disagreement with the other.
#pragma once

#include "pxl_reader.h"

#include <cstdint>
#include <span>

namespace pxl {

// One bit per (shape, element) pair: bit shape * 8 + elem.
using TypeMask = std::uint32_t;

constexpr TypeMask TypeBit(Shape shape, Elem elem) {
  return TypeMask{1} << (static_cast<unsigned>(shape) * 8 + static_cast<unsigned>(elem));
}

struct AttributeInfo {
  std::uint16_t id;
  const char* name;
};

// What an attribute's numbers must be; the range holds for each number of
// a pair, a box or an array, on the number as decoded.
enum class Range : std::uint8_t {
  Any,
  Closed,     // lo..hi
  Positive,   // above 0, at most hi
  RealOnly,   // real32 numbers lo..hi, integers any
  FirstOnly,  // the first number of a pair lo..hi
};

// One attribute an operator takes.
struct AttributeRule {
  std::uint16_t id;
  TypeMask types;
  bool required;
  Range range;
  double lo, hi;
  std::uint16_t minCount, maxCount;  // elements of an array; 0: any
  std::uint8_t minClass;             // the stream class that brought it in
};

struct OperatorRules {
  std::uint8_t op;
  std::span<const AttributeRule> attributes;
};

// The attributes the operator takes (an empty list for one that takes
// none); none for a tag the protocol does not define.
const OperatorRules* FindOperatorRules(std::uint8_t op);
// The operator's rule for the attribute in a stream of that class; none
// when the operator does not take it.
const AttributeRule* FindRule(const OperatorRules& rules, std::uint16_t id, unsigned streamClass);

struct EnumName {
  std::uint8_t value;
  const char* name;
};

// The attribute's entry, or none for an id the protocol does not define.
const AttributeInfo* FindAttribute(std::uint16_t id);

// The names of the attribute's enumerated values; empty when it has none.
std::span<const EnumName> EnumNames(std::uint16_t id);

// Attribute ids the checker and the printer refer to by name.
namespace attr {
inline constexpr std::uint16_t PaletteDepth = 0x02, ColorSpace = 0x03, NullBrush = 0x04,
                               NullPen = 0x05, PaletteData = 0x06, PatternSelectID = 0x08,
                               GrayLevel = 0x09, RGBColor = 0x0B, PatternOrigin = 0x0C,
                               NewDestinationSize = 0x0D, PrimaryArray = 0x0E, PrimaryDepth = 0x0F,
                               DeviceMatrix = 0x21, DitherMatrixDataType = 0x22,
                               DitherMatrixSize = 0x32, DitherMatrixDepth = 0x33, MediaSize = 0x25,
                               SimplexPageMode = 0x34, DuplexPageMode = 0x35, DuplexPageSide = 0x36,
                               StartPoint = 0x4F, EllipseDimension = 0x44, DashOffset = 0x43,
                               Orientation = 0x28, PageAngle = 0x29, PageOrigin = 0x2A,
                               PageScale = 0x2B, ROP3 = 0x2C, TxMode = 0x2D, CustomMediaSize = 0x2F,
                               CustomMediaSizeUnits = 0x30, BoundingBox = 0x42, EndPoint = 0x45,
                               FillMode = 0x46, LineCapStyle = 0x47, LineJoinStyle = 0x48,
                               MiterLength = 0x49, LineDashStyle = 0x4A, PenWidth = 0x4B,
                               Point = 0x4C, NumberOfPoints = 0x4D, SolidLine = 0x4E,
                               PointType = 0x50, ControlPoint1 = 0x51, ControlPoint2 = 0x52,
                               ClipRegion = 0x53, ClipMode = 0x54, ColorDepth = 0x62,
                               BlockHeight = 0x63, ColorMapping = 0x64, CompressMode = 0x65,
                               DestinationSize = 0x67, PatternPersistence = 0x68,
                               PatternDefineID = 0x69, SourceHeight = 0x6B, SourceWidth = 0x6C,
                               StartLine = 0x6D, PadBytesMultiple = 0x6E, DataOrg = 0x82,
                               Measure = 0x86, SourceType = 0x88, UnitsPerMeasure = 0x89,
                               StreamDataLength = 0x8C, CharAngle = 0xA1, CharCode = 0xA2,
                               CharDataSize = 0xA3, CharScale = 0xA4, CharShear = 0xA5,
                               CharSize = 0xA6, FontHeaderLength = 0xA7, FontName = 0xA8,
                               FontFormat = 0xA9, SymbolSet = 0xAA, TextData = 0xAB,
                               CharSubModeArray = 0xAC, WritingMode = 0xAD, XSpacingData = 0xAF,
                               YSpacingData = 0xB0, CharBoldValue = 0xB1, ArcDirection = 0x41,
                               NumberOfScanLines = 0x73, StreamName = 0x8B;
}  // namespace attr

// Operator tags the checker refers to by name.
namespace op {
inline constexpr std::uint8_t BeginSession = 0x41, EndSession = 0x42, BeginPage = 0x43,
                              EndPage = 0x44, Comment = 0x47, OpenDataSource = 0x48,
                              CloseDataSource = 0x49, BeginFontHeader = 0x4F, ReadFontHeader = 0x50,
                              EndFontHeader = 0x51, BeginChar = 0x52, ReadChar = 0x53,
                              EndChar = 0x54, RemoveFont = 0x55, BeginStream = 0x5B,
                              ReadStream = 0x5C, EndStream = 0x5D, ExecStream = 0x5E,
                              RemoveStream = 0x5F, PopGS = 0x60, PushGS = 0x61,
                              SetClipReplace = 0x62, SetBrushSource = 0x63, SetClipIntersect = 0x67,
                              SetClipRectangle = 0x68, SetColorSpace = 0x6A, SetCursor = 0x6B,
                              SetCursorRel = 0x6C, SetHalftoneMethod = 0x6D, SetFont = 0x6F,
                              SetLineDash = 0x70, SetPenSource = 0x79, SetClipMode = 0x7F,
                              ArcPath = 0x91, Chord = 0x96, ChordPath = 0x97, Pie = 0x9E,
                              PiePath = 0x9F, RoundRectangle = 0xA2, RoundRectanglePath = 0xA3,
                              BezierPath = 0x93, BezierRelPath = 0x95, LinePath = 0x9B,
                              LineRelPath = 0x9D, Text = 0xA8, TextPath = 0xA9, BeginImage = 0xB0,
                              ReadImage = 0xB1, EndImage = 0xB2, BeginRastPattern = 0xB3,
                              ReadRastPattern = 0xB4, EndRastPattern = 0xB5, BeginScan = 0xB6,
                              EndScan = 0xB8, ScanLineRel = 0xB9, PassThrough = 0xBF,
                              SetCharAttributes = 0x56, SetCharAngle = 0x64, SetCharScale = 0x65,
                              SetCharShear = 0x66, SetClipToPage = 0x69, SetFillMode = 0x6E,
                              SetLineCap = 0x71, SetLineJoin = 0x72, SetMiterLimit = 0x73,
                              SetPageDefaultCTM = 0x74, SetPageOrigin = 0x75,
                              SetPageRotation = 0x76, SetPageScale = 0x77, SetPatternTxMode = 0x78,
                              SetPenWidth = 0x7A, SetROP = 0x7B, SetSourceTxMode = 0x7C,
                              SetCharBoldValue = 0x7D, SetPathToClip = 0x80, CloseSubPath = 0x84,
                              NewPath = 0x85, PaintPath = 0x86, Ellipse = 0x98, EllipsePath = 0x99,
                              Rectangle = 0xA0, RectanglePath = 0xA1;
}  // namespace op

}  // namespace pxl
