// Values of the PCL XL protocol (class 2.1, binary, low byte first) that the
// stream writer puts out: data-type tags, operator tags, attribute
// identifiers and the enumerated values it passes.
#pragma once

#include <platform/win32.h>

namespace xl {

namespace tag {
inline constexpr BYTE UByte = 0xC0, UInt16 = 0xC1, UInt32 = 0xC2, SInt16 = 0xC3, Real32 = 0xC5;
inline constexpr BYTE UByteArray = 0xC8, UInt16Array = 0xC9, SInt16Array = 0xCB;
inline constexpr BYTE UByteXy = 0xD0, UInt16Xy = 0xD1, SInt16Xy = 0xD3, Real32Xy = 0xD5;
inline constexpr BYTE UByteBox = 0xE0, SInt16Box = 0xE3;
inline constexpr BYTE AttrUByte = 0xF8, AttrUInt16 = 0xF9;
inline constexpr BYTE DataLength = 0xFA, DataLengthByte = 0xFB;
}  // namespace tag

namespace op {
inline constexpr BYTE BeginSession = 0x41, EndSession = 0x42, BeginPage = 0x43, EndPage = 0x44,
                      Comment = 0x47, OpenDataSource = 0x48, CloseDataSource = 0x49,
                      BeginFontHeader = 0x4F, ReadFontHeader = 0x50, EndFontHeader = 0x51,
                      BeginChar = 0x52, ReadChar = 0x53, EndChar = 0x54, RemoveFont = 0x55,
                      SetCharAttributes = 0x56, PopGS = 0x60, PushGS = 0x61, SetClipReplace = 0x62,
                      SetBrushSource = 0x63, SetCharAngle = 0x64, SetCharScale = 0x65,
                      SetCharShear = 0x66, SetClipRectangle = 0x68, SetClipToPage = 0x69,
                      SetColorSpace = 0x6A, SetCursor = 0x6B, SetFillMode = 0x6E, SetFont = 0x6F,
                      SetLineDash = 0x70, SetLineCap = 0x71, SetLineJoin = 0x72,
                      SetMiterLimit = 0x73, SetPageDefaultCTM = 0x74, SetPageOrigin = 0x75,
                      SetPageRotation = 0x76, SetPageScale = 0x77, SetPatternTxMode = 0x78,
                      SetPenSource = 0x79, SetPenWidth = 0x7A, SetROP = 0x7B,
                      SetSourceTxMode = 0x7C, SetCharBoldValue = 0x7D, SetClipMode = 0x7F,
                      SetCharSubMode = 0x81, CloseSubPath = 0x84, NewPath = 0x85, PaintPath = 0x86,
                      BezierPath = 0x93, BezierRelPath = 0x95, Ellipse = 0x98, LinePath = 0x9B,
                      LineRelPath = 0x9D, Rectangle = 0xA0, Text = 0xA8, BeginImage = 0xB0,
                      ReadImage = 0xB1, EndImage = 0xB2, BeginRastPattern = 0xB3,
                      ReadRastPattern = 0xB4, EndRastPattern = 0xB5;
}  // namespace op

namespace attr {
inline constexpr WORD PaletteDepth = 0x02, ColorSpace = 0x03, NullBrush = 0x04, NullPen = 0x05,
                      PaletteData = 0x06, PatternSelectID = 0x08, GrayLevel = 0x09, RGBColor = 0x0B,
                      PatternOrigin = 0x0C, NewDestinationSize = 0x0D, MediaDestination = 0x24,
                      MediaSize = 0x25, MediaSource = 0x26, MediaType = 0x27, Orientation = 0x28,
                      PageAngle = 0x29, PageOrigin = 0x2A, PageScale = 0x2B, ROP3 = 0x2C,
                      TxMode = 0x2D, CustomMediaSize = 0x2F, CustomMediaSizeUnits = 0x30,
                      PageCopies = 0x31, SimplexPageMode = 0x34, DuplexPageMode = 0x35,
                      DuplexPageSide = 0x36, BoundingBox = 0x42, DashOffset = 0x43, EndPoint = 0x45,
                      FillMode = 0x46, LineCapStyle = 0x47, LineJoinStyle = 0x48,
                      MiterLength = 0x49, LineDashStyle = 0x4A, PenWidth = 0x4B, Point = 0x4C,
                      NumberOfPoints = 0x4D, SolidLine = 0x4E, PointType = 0x50, ClipRegion = 0x53,
                      ClipMode = 0x54, ColorDepth = 0x62, BlockHeight = 0x63, ColorMapping = 0x64,
                      CompressMode = 0x65, DestinationSize = 0x67, PatternPersistence = 0x68,
                      PatternDefineID = 0x69, SourceHeight = 0x6B, SourceWidth = 0x6C,
                      StartLine = 0x6D, PadBytesMultiple = 0x6E, CommentData = 0x81, DataOrg = 0x82,
                      Measure = 0x86, SourceType = 0x88, UnitsPerMeasure = 0x89, ErrorReport = 0x8F,
                      CharAngle = 0xA1, CharCode = 0xA2, CharDataSize = 0xA3, CharScale = 0xA4,
                      CharShear = 0xA5, CharSize = 0xA6, FontHeaderLength = 0xA7, FontName = 0xA8,
                      FontFormat = 0xA9, SymbolSet = 0xAA, TextData = 0xAB, CharSubModeArray = 0xAC,
                      WritingMode = 0xAD, XSpacingData = 0xAF, YSpacingData = 0xB0,
                      CharBoldValue = 0xB1;
}  // namespace attr

// Enumerated values, named as the protocol names them.
inline constexpr BYTE eGray = 1, eRGB = 2, eSRGB = 6;
inline constexpr BYTE e1Bit = 0, e4Bit = 1, e8Bit = 2;
inline constexpr BYTE eDirectPixel = 0, eIndexedPixel = 1;
inline constexpr BYTE eNoCompression = 0, eRLECompression = 1, eJPEGCompression = 2,
                      eDeltaRowCompression = 3;
inline constexpr BYTE eBinaryHighByteFirst = 0, eBinaryLowByteFirst = 1;
inline constexpr BYTE eDefault = 0;
inline constexpr BYTE eInch = 0, eMillimeter = 1, eTenthsOfAMillimeter = 2;
inline constexpr BYTE eNoReporting = 0, eBackChannel = 1, eErrorPage = 2, eBackChAndErrPage = 3;
inline constexpr BYTE eNonZeroWinding = 0, eEvenOdd = 1;
inline constexpr BYTE eInterior = 0, eExterior = 1;
inline constexpr BYTE eUByte = 0, eSByte = 1, eUInt16 = 2, eSInt16 = 3;
inline constexpr BYTE eOpaque = 0, eTransparent = 1;
inline constexpr BYTE ePortraitOrientation = 0, eLandscapeOrientation = 1, eReversePortrait = 2,
                      eReverseLandscape = 3;

}  // namespace xl
