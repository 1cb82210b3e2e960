#include "pxl_tables.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace pxl {
namespace {

// Operator names by tag, rows 0x40 to 0xBF of the protocol's operator table.
constexpr std::array<const char*, 128> kOperators = {
    // 0x40
    nullptr, "BeginSession", "EndSession", "BeginPage", "EndPage", nullptr, nullptr, "Comment",
    "OpenDataSource", "CloseDataSource", nullptr, nullptr, nullptr, nullptr, nullptr,
    "BeginFontHeader",
    // 0x50
    "ReadFontHeader", "EndFontHeader", "BeginChar", "ReadChar", "EndChar", "RemoveFont",
    "SetCharAttributes", nullptr, nullptr, nullptr, nullptr, "BeginStream", "ReadStream",
    "EndStream", "ExecStream", "RemoveStream",
    // 0x60
    "PopGS", "PushGS", "SetClipReplace", "SetBrushSource", "SetCharAngle", "SetCharScale",
    "SetCharShear", "SetClipIntersect", "SetClipRectangle", "SetClipToPage", "SetColorSpace",
    "SetCursor", "SetCursorRel", "SetHalftoneMethod", "SetFillMode", "SetFont",
    // 0x70
    "SetLineDash", "SetLineCap", "SetLineJoin", "SetMiterLimit", "SetPageDefaultCTM",
    "SetPageOrigin", "SetPageRotation", "SetPageScale", "SetPatternTxMode", "SetPenSource",
    "SetPenWidth", "SetROP", "SetSourceTxMode", "SetCharBoldValue", nullptr, "SetClipMode",
    // 0x80
    "SetPathToClip", "SetCharSubMode", nullptr, nullptr, "CloseSubPath", "NewPath", "PaintPath",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    // 0x90
    nullptr, "ArcPath", nullptr, "BezierPath", nullptr, "BezierRelPath", "Chord", "ChordPath",
    "Ellipse", "EllipsePath", nullptr, "LinePath", nullptr, "LineRelPath", "Pie", "PiePath",
    // 0xA0
    "Rectangle", "RectanglePath", "RoundRectangle", "RoundRectanglePath", nullptr, nullptr,
    nullptr, nullptr, "Text", "TextPath", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    // 0xB0
    "BeginImage", "ReadImage", "EndImage", "BeginRastPattern", "ReadRastPattern",
    "EndRastPattern", "BeginScan", nullptr, "EndScan", "ScanLineRel", nullptr, nullptr, nullptr,
    nullptr, nullptr, "PassThrough",
};

// Legal types. An enumeration is a ubyte; a count, size or identifier is any
// integer; a measure is any integer or a real32; points, sizes and boxes take
// the same element types in their own shape.
constexpr TypeMask Ints(Shape s) {
  return TypeBit(s, Elem::UByte) | TypeBit(s, Elem::UInt16) | TypeBit(s, Elem::UInt32) |
         TypeBit(s, Elem::SInt16) | TypeBit(s, Elem::SInt32);
}
constexpr TypeMask Nums(Shape s) { return Ints(s) | TypeBit(s, Elem::Real32); }

constexpr TypeMask kEnum = TypeBit(Shape::Scalar, Elem::UByte);
constexpr TypeMask kInt = Ints(Shape::Scalar);
constexpr TypeMask kNum = Nums(Shape::Scalar);
constexpr TypeMask kInt16 = TypeBit(Shape::Scalar, Elem::UInt16) | TypeBit(Shape::Scalar, Elem::SInt16);
constexpr TypeMask kIntXy = Ints(Shape::Xy);
constexpr TypeMask kNumXy = Nums(Shape::Xy);
constexpr TypeMask kNumBox = Nums(Shape::Box);
constexpr TypeMask kBytes = TypeBit(Shape::Array, Elem::UByte);
constexpr TypeMask kText = kBytes | TypeBit(Shape::Array, Elem::UInt16);
constexpr TypeMask kNumArray = Nums(Shape::Array);
constexpr TypeMask kGray = kEnum | TypeBit(Shape::Scalar, Elem::Real32);
constexpr TypeMask kColor = kBytes | TypeBit(Shape::Array, Elem::UInt16) | TypeBit(Shape::Array, Elem::Real32);

// Sorted by id.
constexpr AttributeInfo kAttributes[] = {
    {0x02, "PaletteDepth", kEnum},
    {0x03, "ColorSpace", kEnum},
    {0x04, "NullBrush", kEnum},
    {0x05, "NullPen", kEnum},
    {0x06, "PaletteData", kText},
    {0x08, "PatternSelectID", kInt16},
    {0x09, "GrayLevel", kGray},
    {0x0B, "RGBColor", kColor},
    {0x0C, "PatternOrigin", kIntXy},
    {0x0D, "NewDestinationSize", kIntXy},
    {0x0E, "PrimaryArray", kColor},
    {0x0F, "PrimaryDepth", kEnum},
    {0x21, "DeviceMatrix", kEnum},
    {0x22, "DitherMatrixDataType", kEnum},
    {0x23, "DitherOrigin", kIntXy},
    {0x24, "MediaDestination", kEnum | kBytes},
    {0x25, "MediaSize", kEnum | kBytes},
    {0x26, "MediaSource", kEnum | kBytes},
    {0x27, "MediaType", kBytes},
    {0x28, "Orientation", kEnum},
    {0x29, "PageAngle", kNum},
    {0x2A, "PageOrigin", kNumXy},
    {0x2B, "PageScale", kNumXy},
    {0x2C, "ROP3", kEnum},
    {0x2D, "TxMode", kEnum},
    {0x2F, "CustomMediaSize", kNumXy},
    {0x30, "CustomMediaSizeUnits", kEnum},
    {0x31, "PageCopies", kInt},
    {0x34, "SimplexPageMode", kEnum},
    {0x35, "DuplexPageMode", kEnum},
    {0x36, "DuplexPageSide", kEnum},
    {0x41, "ArcDirection", kEnum},
    {0x42, "BoundingBox", kNumBox},
    {0x43, "DashOffset", kNum},
    {0x44, "EllipseDimension", kNumXy},
    {0x45, "EndPoint", kNumXy},
    {0x46, "FillMode", kEnum},
    {0x47, "LineCapStyle", kEnum},
    {0x48, "LineJoinStyle", kEnum},
    {0x49, "MiterLength", kNum},
    {0x4A, "LineDashStyle", kNumArray},
    {0x4B, "PenWidth", kNum},
    {0x4C, "Point", kNumXy},
    {0x4D, "NumberOfPoints", kInt},
    {0x4E, "SolidLine", kEnum},
    {0x4F, "StartPoint", kNumXy},
    {0x50, "PointType", kEnum},
    {0x51, "ControlPoint1", kNumXy},
    {0x52, "ControlPoint2", kNumXy},
    {0x53, "ClipRegion", kEnum},
    {0x54, "ClipMode", kEnum},
    {0x62, "ColorDepth", kEnum},
    {0x63, "BlockHeight", kInt},
    {0x64, "ColorMapping", kEnum},
    {0x65, "CompressMode", kEnum},
    {0x66, "DestinationBox", kNumBox},
    {0x67, "DestinationSize", kIntXy},
    {0x68, "PatternPersistence", kEnum},
    {0x69, "PatternDefineID", kInt16},
    {0x6B, "SourceHeight", kInt},
    {0x6C, "SourceWidth", kInt},
    {0x6D, "StartLine", kInt},
    {0x6E, "PadBytesMultiple", kEnum},
    {0x6F, "BlockByteLength", kInt},
    {0x73, "NumberOfScanLines", kInt},
    {0x78, "ColorTreatment", kEnum},
    {0x81, "CommentData", kText},
    {0x82, "DataOrg", kEnum},
    {0x86, "Measure", kEnum},
    {0x88, "SourceType", kEnum},
    {0x89, "UnitsPerMeasure", kNumXy},
    {0x8B, "StreamName", kText},
    {0x8C, "StreamDataLength", kInt},
    {0x8F, "ErrorReport", kEnum},
    {0xA1, "CharAngle", kNum},
    {0xA2, "CharCode", kInt},
    {0xA3, "CharDataSize", kInt},
    {0xA4, "CharScale", kNumXy},
    {0xA5, "CharShear", kNumXy},
    {0xA6, "CharSize", kNum},
    {0xA7, "FontHeaderLength", kInt},
    {0xA8, "FontName", kText},
    {0xA9, "FontFormat", kEnum},
    {0xAA, "SymbolSet", kInt},
    {0xAB, "TextData", kText},
    {0xAC, "CharSubModeArray", kBytes},
    {0xAD, "WritingMode", kEnum},
    {0xAF, "XSpacingData", kNumArray},
    {0xB0, "YSpacingData", kNumArray},
    {0xB1, "CharBoldValue", kNum},
};

constexpr EnumName kColorSpace[] = {{1, "eGray"}, {2, "eRGB"}, {6, "eSRGB"}};
constexpr EnumName kColorDepth[] = {{0, "e1Bit"}, {1, "e4Bit"}, {2, "e8Bit"}};
constexpr EnumName kColorMapping[] = {{0, "eDirectPixel"}, {1, "eIndexedPixel"}};
constexpr EnumName kCompressMode[] = {{0, "eNoCompression"},
                                      {1, "eRLECompression"},
                                      {2, "eJPEGCompression"},
                                      {3, "eDeltaRowCompression"}};
constexpr EnumName kDataOrg[] = {{0, "eBinaryHighByteFirst"}, {1, "eBinaryLowByteFirst"}};
constexpr EnumName kSourceType[] = {{0, "eDefault"}};
constexpr EnumName kMeasure[] = {{0, "eInch"}, {1, "eMillimeter"}, {2, "eTenthsOfAMillimeter"}};
constexpr EnumName kErrorReport[] = {
    {0, "eNoReporting"}, {1, "eBackChannel"}, {2, "eErrorPage"}, {3, "eBackChAndErrPage"}};
constexpr EnumName kFillMode[] = {{0, "eNonZeroWinding"}, {1, "eEvenOdd"}};
constexpr EnumName kClipRegion[] = {{0, "eInterior"}, {1, "eExterior"}};
constexpr EnumName kLineCap[] = {
    {0, "eButtCap"}, {1, "eRoundCap"}, {2, "eSquareCap"}, {3, "eTriangleCap"}};
constexpr EnumName kLineJoin[] = {
    {0, "eMiterJoin"}, {1, "eRoundJoin"}, {2, "eBevelJoin"}, {3, "eNoJoin"}};
constexpr EnumName kDuplexMode[] = {{0, "eDuplexHorizontalBinding"},
                                    {1, "eDuplexVerticalBinding"}};
constexpr EnumName kDuplexSide[] = {{0, "eFrontMediaSide"}, {1, "eBackMediaSide"}};
constexpr EnumName kOrientation[] = {{0, "ePortraitOrientation"},
                                     {1, "eLandscapeOrientation"},
                                     {2, "eReversePortrait"},
                                     {3, "eReverseLandscape"}};
constexpr EnumName kPointType[] = {{0, "eUByte"}, {1, "eSByte"}, {2, "eUInt16"}, {3, "eSInt16"}};
constexpr EnumName kTxMode[] = {{0, "eOpaque"}, {1, "eTransparent"}};
constexpr EnumName kWritingMode[] = {{0, "eHorizontal"}, {1, "eVertical"}};
constexpr EnumName kMediaSize[] = {
    {0, "eLetterPaper"},     {1, "eLegalPaper"},       {2, "eA4Paper"},
    {3, "eExecPaper"},       {4, "eLedgerPaper"},      {5, "eA3Paper"},
    {6, "eCOM10Envelope"},   {7, "eMonarchEnvelope"},  {8, "eC5Envelope"},
    {9, "eDLEnvelope"},      {10, "eJB4Paper"},        {11, "eJB5Paper"},
    {12, "eB5Envelope"},     {13, "eB5Paper"},         {14, "eJPostcard"},
    {15, "eJDoublePostcard"}, {16, "eA5Paper"},        {17, "eA6Paper"},
    {18, "eJB6Paper"},       {19, "eJIS8K"},           {20, "eJIS16K"},
    {21, "eJISExec"},        {96, "eDefaultPaperSize"},
};

struct EnumTable {
  std::uint16_t id;
  std::span<const EnumName> names;
};

const EnumTable kEnums[] = {
    {attr::ColorSpace, kColorSpace},     {attr::PaletteDepth, kColorDepth},
    {attr::ColorDepth, kColorDepth},     {attr::ColorMapping, kColorMapping},
    {attr::CompressMode, kCompressMode}, {attr::DataOrg, kDataOrg},
    {attr::SourceType, kSourceType},     {attr::Measure, kMeasure},
    {attr::CustomMediaSizeUnits, kMeasure}, {0x8F, kErrorReport},
    {attr::FillMode, kFillMode},         {attr::ClipMode, kFillMode},
    {attr::ClipRegion, kClipRegion},     {attr::LineCapStyle, kLineCap},
    {attr::LineJoinStyle, kLineJoin},    {0x35, kDuplexMode},
    {0x36, kDuplexSide},                 {attr::Orientation, kOrientation},
    {attr::PointType, kPointType},       {attr::TxMode, kTxMode},
    {attr::WritingMode, kWritingMode},   {attr::MediaSize, kMediaSize},
};

constexpr const char* kTypeNames[4][6] = {
    {"ubyte", "uint16", "uint32", "sint16", "sint32", "real32"},
    {"ubyte_array", "uint16_array", "uint32_array", "sint16_array", "sint32_array",
     "real32_array"},
    {"ubyte_xy", "uint16_xy", "uint32_xy", "sint16_xy", "sint32_xy", "real32_xy"},
    {"ubyte_box", "uint16_box", "uint32_box", "sint16_box", "sint32_box", "real32_box"},
};

}  // namespace

const AttributeInfo* FindAttribute(std::uint16_t id) {
  auto it = std::lower_bound(std::begin(kAttributes), std::end(kAttributes), id,
                             [](const AttributeInfo& a, std::uint16_t v) { return a.id < v; });
  return it != std::end(kAttributes) && it->id == id ? &*it : nullptr;
}

std::span<const EnumName> EnumNames(std::uint16_t id) {
  for (const EnumTable& t : kEnums) {
    if (t.id == id) return t.names;
  }
  return {};
}

const char* OperatorName(std::uint8_t tag) {
  return tag >= 0x40 && tag < 0xC0 ? kOperators[tag - 0x40] : nullptr;
}

const char* AttributeName(std::uint16_t id) {
  const AttributeInfo* info = FindAttribute(id);
  return info ? info->name : nullptr;
}

const char* TypeName(Shape shape, Elem elem) {
  return kTypeNames[static_cast<unsigned>(shape)][static_cast<unsigned>(elem)];
}

std::optional<std::uint8_t> OperatorTag(std::string_view name) {
  for (std::size_t i = 0; i < kOperators.size(); ++i) {
    if (kOperators[i] && name == kOperators[i]) return static_cast<std::uint8_t>(0x40 + i);
  }
  return std::nullopt;
}

std::optional<std::uint16_t> AttributeId(std::string_view name) {
  for (const AttributeInfo& a : kAttributes) {
    if (name == a.name) return a.id;
  }
  return std::nullopt;
}

}  // namespace pxl
