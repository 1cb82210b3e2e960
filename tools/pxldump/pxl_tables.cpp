/*
 * Holds the fixed tables that describe the PCL XL language and the lookups that read them:
 * operator names by tag, attribute names by id, the attributes an operator takes, names of
 * enumerated values and names of data types. A check starts from an operator's tag, takes its
 * rules with FindOperatorRules, then asks FindRule for one attribute in the stream's class. The
 * rules are built at compile time by small helpers out of type masks and ranges. Nothing here
 * changes at run time, so the returned pointers and spans stay valid for the whole program and the
 * lookups can be called in any order.
 */
#include "pxl_tables.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>

namespace pxl {
namespace {

// Operator names by tag, rows 0x40 to 0xBF of the protocol's operator table.
constexpr std::array<const char*, 128> kOperators = {
    // 0x40
    nullptr,
    "BeginSession",
    "EndSession",
    "BeginPage",
    "EndPage",
    nullptr,
    nullptr,
    "Comment",
    "OpenDataSource",
    "CloseDataSource",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "BeginFontHeader",
    // 0x50
    "ReadFontHeader",
    "EndFontHeader",
    "BeginChar",
    "ReadChar",
    "EndChar",
    "RemoveFont",
    "SetCharAttributes",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "BeginStream",
    "ReadStream",
    "EndStream",
    "ExecStream",
    "RemoveStream",
    // 0x60
    "PopGS",
    "PushGS",
    "SetClipReplace",
    "SetBrushSource",
    "SetCharAngle",
    "SetCharScale",
    "SetCharShear",
    "SetClipIntersect",
    "SetClipRectangle",
    "SetClipToPage",
    "SetColorSpace",
    "SetCursor",
    "SetCursorRel",
    "SetHalftoneMethod",
    "SetFillMode",
    "SetFont",
    // 0x70
    "SetLineDash",
    "SetLineCap",
    "SetLineJoin",
    "SetMiterLimit",
    "SetPageDefaultCTM",
    "SetPageOrigin",
    "SetPageRotation",
    "SetPageScale",
    "SetPatternTxMode",
    "SetPenSource",
    "SetPenWidth",
    "SetROP",
    "SetSourceTxMode",
    "SetCharBoldValue",
    nullptr,
    "SetClipMode",
    // 0x80
    "SetPathToClip",
    "SetCharSubMode",
    nullptr,
    nullptr,
    "CloseSubPath",
    "NewPath",
    "PaintPath",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    // 0x90
    nullptr,
    "ArcPath",
    nullptr,
    "BezierPath",
    nullptr,
    "BezierRelPath",
    "Chord",
    "ChordPath",
    "Ellipse",
    "EllipsePath",
    nullptr,
    "LinePath",
    nullptr,
    "LineRelPath",
    "Pie",
    "PiePath",
    // 0xA0
    "Rectangle",
    "RectanglePath",
    "RoundRectangle",
    "RoundRectanglePath",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Text",
    "TextPath",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    // 0xB0
    "BeginImage",
    "ReadImage",
    "EndImage",
    "BeginRastPattern",
    "ReadRastPattern",
    "EndRastPattern",
    "BeginScan",
    nullptr,
    "EndScan",
    "ScanLineRel",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "PassThrough",
};

// Sorted by id.
constexpr AttributeInfo kAttributes[] = {
    {0x02, "PaletteDepth"},
    {0x03, "ColorSpace"},
    {0x04, "NullBrush"},
    {0x05, "NullPen"},
    {0x06, "PaletteData"},
    {0x08, "PatternSelectID"},
    {0x09, "GrayLevel"},
    {0x0B, "RGBColor"},
    {0x0C, "PatternOrigin"},
    {0x0D, "NewDestinationSize"},
    {0x0E, "PrimaryArray"},
    {0x0F, "PrimaryDepth"},
    {0x11, "ColorimetricColorSpace"},
    {0x12, "XYChromaticities"},
    {0x13, "WhiteReferencePoint"},
    {0x14, "CRGBMinMax"},
    {0x15, "GammaGain"},
    {0x1D, "AllObjectTypes"},
    {0x1E, "TextObjects"},
    {0x1F, "VectorObjects"},
    {0x20, "RasterObjects"},
    {0x21, "DeviceMatrix"},
    {0x22, "DitherMatrixDataType"},
    {0x23, "DitherOrigin"},
    {0x24, "MediaDestination"},
    {0x25, "MediaSize"},
    {0x26, "MediaSource"},
    {0x27, "MediaType"},
    {0x28, "Orientation"},
    {0x29, "PageAngle"},
    {0x2A, "PageOrigin"},
    {0x2B, "PageScale"},
    {0x2C, "ROP3"},
    {0x2D, "TxMode"},
    {0x2F, "CustomMediaSize"},
    {0x30, "CustomMediaSizeUnits"},
    {0x31, "PageCopies"},
    {0x32, "DitherMatrixSize"},
    {0x33, "DitherMatrixDepth"},
    {0x34, "SimplexPageMode"},
    {0x35, "DuplexPageMode"},
    {0x36, "DuplexPageSide"},
    {0x41, "ArcDirection"},
    {0x42, "BoundingBox"},
    {0x43, "DashOffset"},
    {0x44, "EllipseDimension"},
    {0x45, "EndPoint"},
    {0x46, "FillMode"},
    {0x47, "LineCapStyle"},
    {0x48, "LineJoinStyle"},
    {0x49, "MiterLength"},
    {0x4A, "LineDashStyle"},
    {0x4B, "PenWidth"},
    {0x4C, "Point"},
    {0x4D, "NumberOfPoints"},
    {0x4E, "SolidLine"},
    {0x4F, "StartPoint"},
    {0x50, "PointType"},
    {0x51, "ControlPoint1"},
    {0x52, "ControlPoint2"},
    {0x53, "ClipRegion"},
    {0x54, "ClipMode"},
    {0x62, "ColorDepth"},
    {0x63, "BlockHeight"},
    {0x64, "ColorMapping"},
    {0x65, "CompressMode"},
    {0x66, "DestinationBox"},
    {0x67, "DestinationSize"},
    {0x68, "PatternPersistence"},
    {0x69, "PatternDefineID"},
    {0x6B, "SourceHeight"},
    {0x6C, "SourceWidth"},
    {0x6D, "StartLine"},
    {0x6E, "PadBytesMultiple"},
    {0x6F, "BlockByteLength"},
    {0x73, "NumberOfScanLines"},
    {0x78, "ColorTreatment"},
    {0x81, "CommentData"},
    {0x82, "DataOrg"},
    {0x86, "Measure"},
    {0x88, "SourceType"},
    {0x89, "UnitsPerMeasure"},
    {0x8B, "StreamName"},
    {0x8C, "StreamDataLength"},
    {0x8D, "PCLSelectFont"},
    {0x8F, "ErrorReport"},
    {0xA1, "CharAngle"},
    {0xA2, "CharCode"},
    {0xA3, "CharDataSize"},
    {0xA4, "CharScale"},
    {0xA5, "CharShear"},
    {0xA6, "CharSize"},
    {0xA7, "FontHeaderLength"},
    {0xA8, "FontName"},
    {0xA9, "FontFormat"},
    {0xAA, "SymbolSet"},
    {0xAB, "TextData"},
    {0xAC, "CharSubModeArray"},
    {0xAD, "WritingMode"},
    {0xAF, "XSpacingData"},
    {0xB0, "YSpacingData"},
    {0xB1, "CharBoldValue"},
};

// ---- The attributes of each operator --------------------------------------
//
// Types do not stand in for each other: each rule lists exactly the
// element types an interpreter takes for that attribute.

using enum Elem;
using enum Shape;

// Joins one bit for each element type, all in the same shape. Masks of different shapes can be
// joined with | afterwards, as MediaSize does with kUByte | kBytes. An empty mask matches no type,
// which is how an attribute can be listed and still be refused in every form.
constexpr TypeMask Types(Shape s, std::initializer_list<Elem> elems) {
  TypeMask m = 0;
  for (Elem e : elems) m |= TypeBit(s, e);
  return m;
}

constexpr TypeMask kUByte = Types(Scalar, {UByte});
constexpr TypeMask kUInt16 = Types(Scalar, {UInt16});
constexpr TypeMask kSInt16 = Types(Scalar, {SInt16});
constexpr TypeMask kUInt32 = Types(Scalar, {UInt32});
constexpr TypeMask kReal32 = Types(Scalar, {Real32});
// No signed type is in this mask, so a negative count, code or width has no accepted way to be
// written.
constexpr TypeMask kSmall = Types(Scalar, {UByte, UInt16});          // counts, codes, widths
constexpr TypeMask kWhole = Types(Scalar, {UByte, UInt16, SInt16});  // dash offset
// Signed and unsigned coordinates are both taken. A point left of or above the origin has to come
// as sint16.
constexpr TypeMask kPoint = Types(Xy, {UByte, UInt16, SInt16});      // points and origins
constexpr TypeMask kBox = Types(Box, {UByte, UInt16, SInt16});
// Whole or fractional, but no ubyte: a small value such as 100 still has to be written as uint16
// or real32.
constexpr TypeMask kUnits = Types(Xy, {UInt16, Real32});  // units and media sizes
constexpr TypeMask kSizeXy = Types(Xy, {UInt16});
constexpr TypeMask kBytes = Types(Array, {UByte});
// Two element widths, so that names and texts can hold one-byte or two-byte character codes.
constexpr TypeMask kName = Types(Array, {UByte, UInt16});  // names and texts
constexpr TypeMask kReals = Types(Array, {Real32});

// The full form, which the shorter helpers below call. The defaults leave the range open and set
// minClass to 0, which FindRule accepts for every stream class.
constexpr AttributeRule Rule(std::uint16_t id, TypeMask types, bool required,
                             Range range = Range::Any, double lo = 0, double hi = 0,
                             std::uint16_t minCount = 0, std::uint16_t maxCount = 0,
                             std::uint8_t minClass = 0) {
  // The values are placed by position, so this order has to follow the order of the members in
  // AttributeRule.
  return {id, types, required, range, lo, hi, minCount, maxCount, minClass};
}
// Req and Opt look at presence and type alone and put no range on the value.
constexpr AttributeRule Req(std::uint16_t id, TypeMask types) { return Rule(id, types, true); }
constexpr AttributeRule Opt(std::uint16_t id, TypeMask types) { return Rule(id, types, false); }
// An enumeration: a ubyte from 0 to `max`.
constexpr AttributeRule Enum(std::uint16_t id, int max, bool required = true) {
  // Only the two ends are bounded, so unused numbers in between pass: ColorSpace with a max of 6
  // lets 3, 4 and 5 through to the separate check.
  return Rule(id, kUByte, required, Range::Closed, 0, max);
}
// A ubyte that takes one value only.
constexpr AttributeRule Only(std::uint16_t id, int value, bool required = true) {
  // A closed range with equal ends leaves a single value. Only(attr::FontFormat, 0) takes 0 and
  // refuses 1.
  return Rule(id, kUByte, required, Range::Closed, value, value);
}

// The range kind is Positive from 0, where the whole-number sizes below use Closed from 1, because
// kUnits also admits real32 values between 0 and 1.
constexpr AttributeRule kUnitsPerMeasure =
    Rule(attr::UnitsPerMeasure, kUnits, true, Range::Positive, 0, 65535);
// Shared by images and raster patterns, which pick the entries by index: 0 is the width, 1 the
// height, 2 the destination size. The lower bound of 1 keeps empty sources and destinations out.
constexpr AttributeRule kSourceSize[] = {
    Rule(attr::SourceWidth, kUInt16, true, Range::Closed, 1, 65535),
    Rule(attr::SourceHeight, kUInt16, true, Range::Closed, 1, 65535),
    Rule(attr::DestinationSize, kSizeXy, true, Range::Closed, 1, 65535),
};

// ErrorReport is accepted from 0 to 6, while kErrorReport below has names for 0 to 3, so code that
// shows the value must cope with one that has no name.
constexpr AttributeRule kBeginSession[] = {Enum(attr::Measure, 2), kUnitsPerMeasure,
                                           Enum(0x8F /* ErrorReport */, 6, false)};
// A larger Orientation, MediaSource or unknown MediaSize draws only a
// warning from an interpreter.
constexpr AttributeRule kBeginPage[] = {
    Opt(attr::Orientation, kUByte),
    Opt(0x26 /* MediaSource */, kUByte),
    Opt(attr::MediaSize, kUByte | kBytes),
    Opt(attr::CustomMediaSize, kUnits),
    Enum(attr::CustomMediaSizeUnits, 2, false),
    Only(attr::SimplexPageMode, 0, false),
    Enum(attr::DuplexPageMode, 1, false),
    Enum(attr::DuplexPageSide, 1, false),
    Opt(0x24 /* MediaDestination */, kUByte),
    Opt(0x27 /* MediaType */, kBytes),
};
// No range is set, so a PageCopies of 0 passes this rule.
constexpr AttributeRule kEndPage[] = {Opt(0x31 /* PageCopies */, kUInt16)};
constexpr AttributeRule kComment[] = {Opt(0x81 /* CommentData */, kName)};
constexpr AttributeRule kOpenDataSource[] = {Only(attr::SourceType, 0), Enum(attr::DataOrg, 1)};
// The name is what later operators refer to the font by, so it takes the same types here as in
// kFontName and kSetFont.
constexpr AttributeRule kBeginFontHeader[] = {Req(attr::FontName, kName),
                                              Only(attr::FontFormat, 0)};
// A uint16 length limits one block to 65535 bytes. A longer header arrives as several
// ReadFontHeader blocks.
constexpr AttributeRule kReadFontHeader[] = {Req(attr::FontHeaderLength, kUInt16)};
// Shared by BeginChar and RemoveFont, which both just name a font.
constexpr AttributeRule kFontName[] = {Req(attr::FontName, kName)};
// CharDataSize should be a uint16; a uint32 is tolerated.
constexpr AttributeRule kReadChar[] = {Req(attr::CharCode, kSmall),
                                       Req(attr::CharDataSize, kUInt16 | kUInt32)};
constexpr AttributeRule kSetCharAttributes[] = {Enum(attr::WritingMode, 1)};
// Shared by BeginStream, ExecStream and RemoveStream, so a stream is named with the same types
// wherever it is used.
constexpr AttributeRule kStreamName[] = {Req(0x8B /* StreamName */, kName)};
// A uint32 and nothing else: a short stream block may not give its length as uint16, unlike a font
// header block.
constexpr AttributeRule kReadStream[] = {Req(attr::StreamDataLength, kUInt32)};
// Shared by SetClipReplace and SetClipIntersect. SetClipRectangle has its own list because it also
// needs the box.
constexpr AttributeRule kClip[] = {Enum(attr::ClipRegion, 1)};
constexpr AttributeRule kSetClipRectangle[] = {Enum(attr::ClipRegion, 1),
                                               Req(attr::BoundingBox, kBox)};

// The brush and the pen: one source each (checked apart).
constexpr std::array<AttributeRule, 8> PaintSource(std::uint16_t nullAttr) {
  // RealOnly keeps the 0 to 1 range off ubyte components, which run from 0 to 255: the ubytes 255,
  // 0, 0 pass, while a real32 of 1.5 does not. The counts 3 and 3 ask for exactly three
  // components. Every source is optional in this list, so it cannot itself tell that none or
  // several were given.
  return {Rule(attr::RGBColor, Types(Array, {UByte, Real32}), false, Range::RealOnly, 0, 1, 3, 3),
          Rule(attr::GrayLevel, kUByte | kReal32, false, Range::RealOnly, 0, 1),
          Opt(attr::PrimaryArray, kBytes),
          Enum(attr::PrimaryDepth, 2, false),
          Only(nullAttr, 0, false),
          Opt(attr::PatternSelectID, kSInt16),
          Opt(attr::PatternOrigin, Types(Xy, {SInt16})),
          Rule(attr::NewDestinationSize, kSizeXy, false, Range::Closed, 1, 65535)};
}
// The brush and pen lists differ in the null attribute alone. A NullPen given to SetBrushSource
// therefore finds no rule.
constexpr auto kSetBrushSource = PaintSource(attr::NullBrush);
constexpr auto kSetPenSource = PaintSource(attr::NullPen);

// Both full turns are included. A negative angle needs sint16 or real32, and a uint16 above 360 is
// refused.
constexpr AttributeRule kSetCharAngle[] = {
    Rule(attr::CharAngle, kUInt16 | kSInt16 | kReal32, true, Range::Closed, -360, 360)};
// sint16 is not among the types, so a negative scale can only come as real32, and a uint16 above
// 32767 fails the upper bound.
constexpr AttributeRule kSetCharScale[] = {
    Rule(attr::CharScale, Types(Xy, {UByte, UInt16, Real32}), true, Range::Closed, -32768, 32767)};
// A shear above 16383 is taken as 16383, not refused.
constexpr AttributeRule kSetCharShear[] = {Rule(attr::CharShear,
                                                Types(Xy, {UByte, UInt16, SInt16, Real32}), true,
                                                Range::Closed, -32768, 32767)};
// ColorSpace is needed although the protocol lists it optional; only 1, 2
// and 6 name a colour space (checked apart). The colorimetric set is taken
// but unused, ColorimetricColorSpace refused in every type.
constexpr AttributeRule kSetColorSpace[] = {
    Enum(attr::ColorSpace, 6),
    Enum(attr::PaletteDepth, 2, false),
    Opt(attr::PaletteData, kBytes),
    Opt(0x11 /* ColorimetricColorSpace */, 0),
    Opt(0x12 /* XYChromaticities */, kReals),
    Opt(0x13 /* WhiteReferencePoint */, kReals),
    Opt(0x14 /* CRGBMinMax */, kReals),
    Opt(0x15 /* GammaGain */, kReals),
};
// Shared by SetCursor and SetCursorRel. The relative move needs the sint16 form of kPoint to go
// left or up.
constexpr AttributeRule kCursor[] = {Req(attr::Point, kPoint)};
// The four object attributes have a minClass of 3: in a class 2 stream FindRule answers null for
// them, as if they were not listed. DitherMatrixSize has its range of 1 to 256 on the first of its
// two values only.
constexpr AttributeRule kSetHalftoneMethod[] = {
    Opt(0x23 /* DitherOrigin */, kPoint),
    Only(attr::DeviceMatrix, 0, false),
    Only(attr::DitherMatrixDataType, 0, false),
    Rule(attr::DitherMatrixSize, kSizeXy, false, Range::FirstOnly, 1, 256),
    Only(attr::DitherMatrixDepth, 2, false),
    Rule(0x1D /* AllObjectTypes */, kUByte, false, Range::Closed, 0, 3, 0, 0, 3),
    Rule(0x1E /* TextObjects */, kUByte, false, Range::Closed, 0, 3, 0, 0, 3),
    Rule(0x1F /* VectorObjects */, kUByte, false, Range::Closed, 0, 3, 0, 0, 3),
    Rule(0x20 /* RasterObjects */, kUByte, false, Range::Closed, 0, 3, 0, 0, 3),
};
constexpr AttributeRule kSetFillMode[] = {Enum(attr::FillMode, 1)};
// FontName, CharSize and SymbolSet are needed all three, although the
// protocol lists them optional; from class 3 PCLSelectFont stands in for
// them (checked apart).
constexpr AttributeRule kSetFont[] = {
    Opt(attr::FontName, kName),
    Opt(attr::CharSize, Types(Scalar, {UByte, UInt16, Real32})),
    Opt(attr::SymbolSet, kUInt16),
    Rule(0x8D /* PCLSelectFont */, kName, false, Range::Any, 0, 0, 0, 0, 3),
};
// No range on DashOffset: a negative offset must come as sint16.
constexpr AttributeRule kSetLineDash[] = {
    Rule(attr::LineDashStyle, Types(Array, {UByte, UInt16, SInt16}), false, Range::Any, 0, 0, 1,
         20),
    Opt(attr::DashOffset, kWhole),
    Only(attr::SolidLine, 0, false),
};
// All four cap styles from 0 to 3 are named in kLineCap, so no accepted value is without a name.
// The same holds for joins and kLineJoin.
constexpr AttributeRule kSetLineCap[] = {Enum(attr::LineCapStyle, 3)};
constexpr AttributeRule kSetLineJoin[] = {Enum(attr::LineJoinStyle, 3)};
// 0 selects the default limit.
constexpr AttributeRule kSetMiterLimit[] = {Req(attr::MiterLength, kSmall)};
constexpr AttributeRule kSetPageOrigin[] = {Req(attr::PageOrigin, kPoint)};
// A negative angle has to come as sint16. No range is set, so this table does not limit the angle
// to quarter turns.
constexpr AttributeRule kSetPageRotation[] = {Req(attr::PageAngle, kUInt16 | kSInt16)};
// Measure with UnitsPerMeasure wins over PageScale; one of the two alone
// is ignored.
constexpr AttributeRule kSetPageScale[] = {
    Rule(attr::PageScale, Types(Xy, {UByte, UInt16, Real32}), false, Range::Closed, 0, 32767),
    Enum(attr::Measure, 2, false),
    Rule(attr::UnitsPerMeasure, kUnits, false, Range::Positive, 0, 65535),
};
// Shared by SetPatternTxMode and SetSourceTxMode, which take the same opaque or transparent
// choice.
constexpr AttributeRule kTransferMode[] = {Enum(attr::TxMode, 1)};
// A width of 0 passes, and a negative one cannot be written in these types.
constexpr AttributeRule kSetPenWidth[] = {Req(attr::PenWidth, kSmall)};
// A ROP3 code fills the whole byte, from 0 to 255, so a range would have nothing to exclude.
constexpr AttributeRule kSetROP[] = {Req(attr::ROP3, kUByte)};
// real32 is the one accepted type, so even a plain 0 or 1 is refused when it comes as a ubyte.
constexpr AttributeRule kSetCharBoldValue[] = {
    Rule(attr::CharBoldValue, kReal32, true, Range::Closed, 0, 1)};
constexpr AttributeRule kSetClipMode[] = {Enum(attr::ClipMode, 1)};
// The value must be an array although it holds exactly one element: a scalar ubyte does not match
// kBytes.
constexpr AttributeRule kSetCharSubMode[] = {
    Rule(attr::CharSubModeArray, kBytes, true, Range::Closed, 0, 1, 1, 1)};
// ArcDirection is listed for ArcPath alone. Chords and pies use kChord, where it finds no rule.
constexpr AttributeRule kArcPath[] = {Req(attr::BoundingBox, kBox), Req(attr::StartPoint, kPoint),
                                      Req(attr::EndPoint, kPoint),
                                      Enum(0x41 /* ArcDirection */, 1, false)};
// Shared by Chord, ChordPath, Pie and PiePath. The painting form and the path form take the same
// attributes.
constexpr AttributeRule kChord[] = {Req(attr::BoundingBox, kBox), Req(attr::StartPoint, kPoint),
                                    Req(attr::EndPoint, kPoint)};
constexpr AttributeRule kBoundingBox[] = {Req(attr::BoundingBox, kBox)};
// The box may have signed coordinates, but the corner ellipse is a size, so sint16 is left out of
// its types.
constexpr AttributeRule kRoundRectangle[] = {
    Req(attr::BoundingBox, kBox), Req(attr::EllipseDimension, Types(Xy, {UByte, UInt16}))};
// EndPoint alone, or NumberOfPoints with PointType (checked apart).
constexpr AttributeRule kLinePath[] = {Opt(attr::EndPoint, kPoint),
                                       Opt(attr::NumberOfPoints, kSmall),
                                       Enum(attr::PointType, 3, false)};
// The curve is given either as a number of points with their type or as two control points and an
// end point. A list of single rules cannot express that choice, so all five are optional.
// BezierPath and BezierRelPath share the list.
constexpr AttributeRule kBezierPath[] = {
    Opt(attr::NumberOfPoints, kSmall), Enum(attr::PointType, 3, false),
    Opt(attr::ControlPoint1, kPoint), Opt(attr::ControlPoint2, kPoint),
    Opt(attr::EndPoint, kPoint)};
// Spacing may be negative, hence sint16. Nothing here ties the length of the spacing arrays to the
// number of characters in TextData.
constexpr AttributeRule kText[] = {Req(attr::TextData, kName),
                                   Opt(attr::XSpacingData, Types(Array, {UByte, UInt16, SInt16})),
                                   Opt(attr::YSpacingData, Types(Array, {UByte, UInt16, SInt16}))};
constexpr AttributeRule kBeginImage[] = {Enum(attr::ColorMapping, 1), Enum(attr::ColorDepth, 2),
                                         kSourceSize[0], kSourceSize[1], kSourceSize[2]};
// PatternDefineID is sint16 only, as is PatternSelectID in PaintSource, so a pattern is defined
// and selected by ids of the same type.
constexpr AttributeRule kBeginRastPattern[] = {Enum(attr::ColorMapping, 1),
                                               Enum(attr::ColorDepth, 2),
                                               kSourceSize[0],
                                               kSourceSize[1],
                                               kSourceSize[2],
                                               Req(attr::PatternDefineID, kSInt16),
                                               Enum(attr::PatternPersistence, 2)};
// Also used for ReadRastPattern, so a change here affects patterns as well as images. StartLine
// may be 0 and counts as given. PadBytesMultiple may be left out, but when present it must be from
// 1 to 4.
constexpr AttributeRule kReadImage[] = {
    Req(attr::StartLine, kUInt16), Req(attr::BlockHeight, kUInt16), Enum(attr::CompressMode, 3),
    Rule(attr::PadBytesMultiple, kUByte, false, Range::Closed, 1, 4),
    Opt(0x6F /* BlockByteLength */, kUInt32)};
// May be left out, but a written count of 0 is refused.
constexpr AttributeRule kScanLineRel[] = {
    Rule(0x73 /* NumberOfScanLines */, kUInt16, false, Range::Closed, 1, 65535)};

// An empty list means that the operator takes no attributes, so FindRule answers null for any id.
// That differs from an operator without a row, for which FindOperatorRules itself answers null.
// The rows are searched one after another, so their order carries no meaning. A new operator needs
// a row here and its name in kOperators, since the two are looked up separately.
constexpr OperatorRules kOperatorRules[] = {
    {op::BeginSession, kBeginSession},
    {op::EndSession, {}},
    {op::BeginPage, kBeginPage},
    {op::EndPage, kEndPage},
    {op::Comment, kComment},
    {op::OpenDataSource, kOpenDataSource},
    {op::CloseDataSource, {}},
    {op::BeginFontHeader, kBeginFontHeader},
    {op::ReadFontHeader, kReadFontHeader},
    {op::EndFontHeader, {}},
    {op::BeginChar, kFontName},
    {op::ReadChar, kReadChar},
    {op::EndChar, {}},
    {op::RemoveFont, kFontName},
    {0x56 /* SetCharAttributes */, kSetCharAttributes},
    {op::BeginStream, kStreamName},
    {op::ReadStream, kReadStream},
    {op::EndStream, {}},
    {op::ExecStream, kStreamName},
    {op::RemoveStream, kStreamName},
    {op::PopGS, {}},
    {op::PushGS, {}},
    {op::SetClipReplace, kClip},
    {op::SetBrushSource, kSetBrushSource},
    {0x64 /* SetCharAngle */, kSetCharAngle},
    {0x65 /* SetCharScale */, kSetCharScale},
    {0x66 /* SetCharShear */, kSetCharShear},
    {op::SetClipIntersect, kClip},
    {op::SetClipRectangle, kSetClipRectangle},
    {0x69 /* SetClipToPage */, {}},
    {op::SetColorSpace, kSetColorSpace},
    {op::SetCursor, kCursor},
    {op::SetCursorRel, kCursor},
    {op::SetHalftoneMethod, kSetHalftoneMethod},
    {0x6E /* SetFillMode */, kSetFillMode},
    {op::SetFont, kSetFont},
    {op::SetLineDash, kSetLineDash},
    {0x71 /* SetLineCap */, kSetLineCap},
    {0x72 /* SetLineJoin */, kSetLineJoin},
    {0x73 /* SetMiterLimit */, kSetMiterLimit},
    {0x74 /* SetPageDefaultCTM */, {}},
    {0x75 /* SetPageOrigin */, kSetPageOrigin},
    {0x76 /* SetPageRotation */, kSetPageRotation},
    {0x77 /* SetPageScale */, kSetPageScale},
    {0x78 /* SetPatternTxMode */, kTransferMode},
    {op::SetPenSource, kSetPenSource},
    {0x7A /* SetPenWidth */, kSetPenWidth},
    {0x7B /* SetROP */, kSetROP},
    {0x7C /* SetSourceTxMode */, kTransferMode},
    {0x7D /* SetCharBoldValue */, kSetCharBoldValue},
    {op::SetClipMode, kSetClipMode},
    {0x80 /* SetPathToClip */, {}},
    {0x81 /* SetCharSubMode */, kSetCharSubMode},
    {0x84 /* CloseSubPath */, {}},
    {0x85 /* NewPath */, {}},
    {0x86 /* PaintPath */, {}},
    {op::ArcPath, kArcPath},
    {op::BezierPath, kBezierPath},
    {op::BezierRelPath, kBezierPath},
    {op::Chord, kChord},
    {op::ChordPath, kChord},
    {0x98 /* Ellipse */, kBoundingBox},
    {0x99 /* EllipsePath */, kBoundingBox},
    {op::LinePath, kLinePath},
    {op::LineRelPath, kLinePath},
    {op::Pie, kChord},
    {op::PiePath, kChord},
    {0xA0 /* Rectangle */, kBoundingBox},
    {0xA1 /* RectanglePath */, kBoundingBox},
    {op::RoundRectangle, kRoundRectangle},
    {op::RoundRectanglePath, kRoundRectangle},
    {op::Text, kText},
    {op::TextPath, kText},
    {op::BeginImage, kBeginImage},
    {op::ReadImage, kReadImage},
    {op::EndImage, {}},
    {op::BeginRastPattern, kBeginRastPattern},
    {op::ReadRastPattern, kReadImage},
    {op::EndRastPattern, {}},
    {op::BeginScan, {}},
    {op::EndScan, {}},
    {op::ScanLineRel, kScanLineRel},
    {op::PassThrough, {}},
};

// The values have gaps, as they do in kMediaSize, which jumps from 21 to 96. Look for the matching
// value and do not use it as an index.
constexpr EnumName kColorSpace[] = {{1, "eGray"}, {2, "eRGB"}, {6, "eSRGB"}};
// Names the values of both ColorDepth and PaletteDepth.
constexpr EnumName kColorDepth[] = {{0, "e1Bit"}, {1, "e4Bit"}, {2, "e8Bit"}};
constexpr EnumName kColorMapping[] = {{0, "eDirectPixel"}, {1, "eIndexedPixel"}};
constexpr EnumName kCompressMode[] = {{0, "eNoCompression"},
                                      {1, "eRLECompression"},
                                      {2, "eJPEGCompression"},
                                      {3, "eDeltaRowCompression"}};
constexpr EnumName kDataOrg[] = {{0, "eBinaryHighByteFirst"}, {1, "eBinaryLowByteFirst"}};
constexpr EnumName kSourceType[] = {{0, "eDefault"}};
// Names the values of both Measure and CustomMediaSizeUnits.
constexpr EnumName kMeasure[] = {{0, "eInch"}, {1, "eMillimeter"}, {2, "eTenthsOfAMillimeter"}};
constexpr EnumName kErrorReport[] = {
    {0, "eNoReporting"}, {1, "eBackChannel"}, {2, "eErrorPage"}, {3, "eBackChAndErrPage"}};
// Names the values of both FillMode and ClipMode, which choose between the same two winding rules.
constexpr EnumName kFillMode[] = {{0, "eNonZeroWinding"}, {1, "eEvenOdd"}};
constexpr EnumName kClipRegion[] = {{0, "eInterior"}, {1, "eExterior"}};
constexpr EnumName kLineCap[] = {
    {0, "eButtCap"}, {1, "eRoundCap"}, {2, "eSquareCap"}, {3, "eTriangleCap"}};
constexpr EnumName kLineJoin[] = {
    {0, "eMiterJoin"}, {1, "eRoundJoin"}, {2, "eBevelJoin"}, {3, "eNoJoin"}};
constexpr EnumName kDuplexMode[] = {{0, "eDuplexHorizontalBinding"}, {1, "eDuplexVerticalBinding"}};
constexpr EnumName kDuplexSide[] = {{0, "eFrontMediaSide"}, {1, "eBackMediaSide"}};
// The BeginPage rule takes any ubyte, so an orientation above 3 can arrive here and have no name.
constexpr EnumName kOrientation[] = {{0, "ePortraitOrientation"},
                                     {1, "eLandscapeOrientation"},
                                     {2, "eReversePortrait"},
                                     {3, "eReverseLandscape"}};
// These codes are not positions in the element type table: 1 is a signed byte here, while column 1
// of kTypeNames is uint16. A PointType must not be cast to Elem.
constexpr EnumName kPointType[] = {{0, "eUByte"}, {1, "eSByte"}, {2, "eUInt16"}, {3, "eSInt16"}};
constexpr EnumName kTxMode[] = {{0, "eOpaque"}, {1, "eTransparent"}};
constexpr EnumName kWritingMode[] = {{0, "eHorizontal"}, {1, "eVertical"}};
// clang-format off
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
// clang-format on

struct EnumTable {
  // The attribute whose values are named. Several ids may point to one list of names, because the
  // span refers to the array and does not own it.
  std::uint16_t id;
  std::span<const EnumName> names;
};

// clang-format off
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
// clang-format on

// clang-format off
constexpr const char* kTypeNames[4][6] = {
    {"ubyte", "uint16", "uint32", "sint16", "sint32", "real32"},
    {"ubyte_array", "uint16_array", "uint32_array", "sint16_array", "sint32_array",
     "real32_array"},
    {"ubyte_xy", "uint16_xy", "uint32_xy", "sint16_xy", "sint32_xy", "real32_xy"},
    {"ubyte_box", "uint16_box", "uint32_box", "sint16_box", "sint32_box", "real32_box"},
};
// clang-format on

}  // namespace

// A binary search, which works only while kAttributes stays sorted by id. An entry added out of
// order could make itself or its neighbours impossible to find.
const AttributeInfo* FindAttribute(std::uint16_t id) {
  auto it = std::lower_bound(std::begin(kAttributes), std::end(kAttributes), id,
                             [](const AttributeInfo& a, std::uint16_t v) { return a.id < v; });
  // lower_bound stops at the first id that is not smaller, so it has to be compared again: 0x07
  // lands on 0x08 and gives null. An id above 0xB1 lands on the end, which must be tested before
  // it is read.
  return it != std::end(kAttributes) && it->id == id ? &*it : nullptr;
}

// Answers an empty span for an attribute that has no named values, so callers can loop over the
// result without a test.
std::span<const EnumName> EnumNames(std::uint16_t id) {
  for (const EnumTable& t : kEnums) {
    if (t.id == id) return t.names;
  }
  return {};
}

// The table starts at 0x40, so 0x43 reads index 3, BeginPage. Null comes back for tags outside the
// table and also for the unused ones within it, such as 0x45.
const char* OperatorName(std::uint8_t tag) {
  return tag >= 0x40 && tag < 0xC0 ? kOperators[tag - 0x40] : nullptr;
}

// Null for an unknown id, so a caller that prints the name needs something to show in its place.
const char* AttributeName(std::uint16_t id) {
  const AttributeInfo* info = FindAttribute(id);
  return info ? info->name : nullptr;
}

// The enum values are used directly as row and column, without a bounds check. The rows and
// columns of kTypeNames must keep the order in which Shape and Elem are declared, and a new
// enumerator needs its names there.
const char* TypeName(Shape shape, Elem elem) {
  return kTypeNames[static_cast<unsigned>(shape)][static_cast<unsigned>(elem)];
}

// Null means that the tag has no row in the table, not that the operator takes no attributes.
const OperatorRules* FindOperatorRules(std::uint8_t op) {
  for (const OperatorRules& r : kOperatorRules) {
    if (r.op == op) return &r;
  }
  return nullptr;
}

// Null covers two cases that the caller cannot tell apart: the operator does not list the
// attribute, or the stream's class is too low for it. PCLSelectFont on SetFont gives null in class
// 2 and its rule in class 3. An entry that fails on class does not end the search, so an id could
// be listed again for another class, and the first match wins.
const AttributeRule* FindRule(const OperatorRules& rules, std::uint16_t id, unsigned streamClass) {
  for (const AttributeRule& r : rules.attributes) {
    if (r.id == id && streamClass >= r.minClass) return &r;
  }
  return nullptr;
}

// The reverse of OperatorName, matching the exact spelling and case: "BeginPage" is found at index
// 3 and gives 0x43.
std::optional<std::uint8_t> OperatorTag(std::string_view name) {
  for (std::size_t i = 0; i < kOperators.size(); ++i) {
    // Unused tags hold null, which must be tested first, because comparing a string_view with a
    // null pointer is undefined. The highest index, 127, gives 0xBF, so the cast loses nothing.
    if (kOperators[i] && name == kOperators[i]) return static_cast<std::uint8_t>(0x40 + i);
  }
  return std::nullopt;
}

// Goes through the entries in turn, since they are sorted by id and not by name. The whole name
// must match: "ColorSpace" gives 0x03 and never the id of ColorimetricColorSpace.
std::optional<std::uint16_t> AttributeId(std::string_view name) {
  for (const AttributeInfo& a : kAttributes) {
    if (name == a.name) return a.id;
  }
  return std::nullopt;
}

}  // namespace pxl
