// Writes a C file of static assertions stating the size and member offsets
// of the driver-interface and GDI records as this layer lays them out. The
// file is compiled against the mingw-w64 headers for 64-bit Windows, so a
// record that disagrees with the system's layout fails that compile.
#include <platform/win32.h>

#include <cstdio>

namespace {

// The number is this build's own sizeof, fixed as text, while the sizeof inside the quoted line is
// left for the compiler that reads the output. For a 16-byte DRVFN it prints
// _Static_assert(sizeof(DRVFN) == 16, "sizeof DRVFN");
void Size(const char* type, size_t size) {
  std::printf("_Static_assert(sizeof(%s) == %zu, \"sizeof %s\");\n", type, size, type);
}
// An offset depends on the size and alignment of whatever precedes the member, so one line also
// guards the members before it that aren't listed.
void Offset(const char* type, const char* member, size_t offset) {
  std::printf("_Static_assert(offsetof(%s, %s) == %zu, \"offsetof %s.%s\");\n", type, member,
              offset, type, member);
}

}  // namespace

// A function can't receive a type, so the macro passes it twice: spelled out for the printed text
// and as the operand of sizeof.
#define SIZE(T) Size(#T, sizeof(T))
// The member must exist under the same name on both sides: a name unknown here stops this program
// from building, one unknown to the Windows headers stops the generated file.
#define AT(T, m) Offset(#T, #m, offsetof(T, m))

// Nothing is compared here, so exit status 0 doesn't mean that the layouts agree. The includes
// must come out first, windows.h before winddi.h, which builds on its types.
int main() {
  std::printf("#include <stddef.h>\n#include <windows.h>\n#include <winddi.h>\n\n");
  SIZE(DRVFN);
  AT(DRVFN, iFunc);
  // The pointer needs eight-byte alignment, so four bytes of padding follow the four-byte iFunc
  // and pfn lands at 8. A 32-bit build would print 4 and fail against the 64-bit headers.
  AT(DRVFN, pfn);
  SIZE(DRVENABLEDATA);
  AT(DRVENABLEDATA, iDriverVersion);
  AT(DRVENABLEDATA, c);
  AT(DRVENABLEDATA, pdrvfn);
  SIZE(CIECHROMA);
  AT(CIECHROMA, Y);
  SIZE(COLORINFO);
  // Six 12-byte CIECHROMA values come first, which puts this one at 72.
  AT(COLORINFO, AlignmentWhite);
  AT(COLORINFO, RedGamma);
  AT(COLORINFO, MagentaInYellowDye);
  // Windows keeps LONG and ULONG at four bytes even in 64-bit code; an eight-byte long in their
  // place would shift the members that follow.
  SIZE(GDIINFO);
  AT(GDIINFO, ulTechnology);
  AT(GDIINFO, ulHorzRes);
  AT(GDIINFO, cBitsPixel);
  AT(GDIINFO, ulNumColors);
  AT(GDIINFO, ulLogPixelsX);
  AT(GDIINFO, flTextCaps);
  AT(GDIINFO, ulAspectXY);
  AT(GDIINFO, denStyleStep);
  AT(GDIINFO, ptlPhysOffset);
  AT(GDIINFO, szlPhysSize);
  AT(GDIINFO, ulNumPalReg);
  AT(GDIINFO, ciDevice);
  AT(GDIINFO, ulDevicePelsDPI);
  AT(GDIINFO, ulHTPatternSize);
  AT(GDIINFO, ulHTOutputFormat);
  AT(GDIINFO, flHTFlags);
  AT(GDIINFO, ulVRefresh);
  AT(GDIINFO, yPanningAlignment);
  AT(GDIINFO, cxHTPat);
  AT(GDIINFO, pHTPatA);
  AT(GDIINFO, pHTPatC);
  AT(GDIINFO, flShadeBlend);
  AT(GDIINFO, ulPhysicalPixelGamma);
  SIZE(DEVINFO);
  AT(DEVINFO, lfDefaultFont);
  AT(DEVINFO, lfAnsiVarFont);
  AT(DEVINFO, lfAnsiFixFont);
  AT(DEVINFO, cFonts);
  AT(DEVINFO, iDitherFormat);
  AT(DEVINFO, cxDither);
  AT(DEVINFO, cyDither);
  AT(DEVINFO, hpalDefault);
  AT(DEVINFO, flGraphicsCaps2);
  SIZE(SURFOBJ);
  AT(SURFOBJ, hsurf);
  AT(SURFOBJ, dhpdev);
  AT(SURFOBJ, hdev);
  AT(SURFOBJ, sizlBitmap);
  AT(SURFOBJ, cjBits);
  // cjBits ends at 44, so the pointer moves up to 48.
  AT(SURFOBJ, pvBits);
  AT(SURFOBJ, pvScan0);
  AT(SURFOBJ, lDelta);
  AT(SURFOBJ, iUniq);
  AT(SURFOBJ, iBitmapFormat);
  AT(SURFOBJ, iType);
  AT(SURFOBJ, fjBitmap);
  SIZE(CLIPOBJ);
  AT(CLIPOBJ, rclBounds);
  AT(CLIPOBJ, iDComplexity);
  AT(CLIPOBJ, iFComplexity);
  AT(CLIPOBJ, iMode);
  AT(CLIPOBJ, fjOptions);
  SIZE(ENUMRECTS);
  // The array is declared with one element but holds as many as the count before it says, so
  // callers depend on where it starts.
  AT(ENUMRECTS, arcl);
  SIZE(POINTFIX);
  SIZE(RECTFX);
  AT(RECTFX, yBottom);
  SIZE(POINTE);
  SIZE(PATHOBJ);
  AT(PATHOBJ, cCurves);
  SIZE(PATHDATA);
  AT(PATHDATA, count);
  AT(PATHDATA, pptfx);
  SIZE(FLOAT_LONG);
  SIZE(LINEATTRS);
  AT(LINEATTRS, iJoin);
  AT(LINEATTRS, iEndCap);
  AT(LINEATTRS, elWidth);
  AT(LINEATTRS, eMiterLimit);
  AT(LINEATTRS, cstyle);
  AT(LINEATTRS, pstyle);
  // This member ends at 36 and the pointer in the record rounds its size up to 40.
  AT(LINEATTRS, elStyleState);
  SIZE(XFORMOBJ);
  SIZE(XFORML);
  AT(XFORML, eM22);
  AT(XFORML, eDy);
  SIZE(BRUSHOBJ);
  AT(BRUSHOBJ, pvRbrush);
  AT(BRUSHOBJ, flColorType);
  SIZE(XLATEOBJ);
  AT(XLATEOBJ, flXlate);
  // The two type fields are 16 bits wide and share one four-byte slot, at 8 and 10.
  AT(XLATEOBJ, iSrcType);
  AT(XLATEOBJ, iDstType);
  AT(XLATEOBJ, cEntries);
  AT(XLATEOBJ, pulXlate);
  SIZE(COLORADJUSTMENT);
  AT(COLORADJUSTMENT, caReferenceWhite);
  AT(COLORADJUSTMENT, caContrast);
  AT(COLORADJUSTMENT, caRedGreenTint);
  SIZE(FONTOBJ);
  AT(FONTOBJ, iFace);
  AT(FONTOBJ, flFontType);
  AT(FONTOBJ, iTTUniq);
  AT(FONTOBJ, iFile);
  AT(FONTOBJ, sizLogResPpi);
  AT(FONTOBJ, ulStyleSize);
  AT(FONTOBJ, pvConsumer);
  AT(FONTOBJ, pvProducer);
  SIZE(GLYPHPOS);
  AT(GLYPHPOS, pgdf);
  AT(GLYPHPOS, ptl);
  SIZE(STROBJ);
  AT(STROBJ, flAccel);
  AT(STROBJ, ulCharInc);
  AT(STROBJ, rclBkGround);
  AT(STROBJ, pgp);
  AT(STROBJ, pwszOrg);
  SIZE(PANOSE);
  SIZE(IFIMETRICS);
  // The dp members hold byte distances from the start of the record, not pointers.
  AT(IFIMETRICS, dpwszFamilyName);
  AT(IFIMETRICS, dpFontSim);
  AT(IFIMETRICS, lEmbedId);
  AT(IFIMETRICS, dpCharSets);
  AT(IFIMETRICS, jWinCharSet);
  AT(IFIMETRICS, usWinWeight);
  AT(IFIMETRICS, flInfo);
  AT(IFIMETRICS, fsSelection);
  AT(IFIMETRICS, fwdUnitsPerEm);
  AT(IFIMETRICS, fwdTypoLineGap);
  AT(IFIMETRICS, fwdStrikeoutPosition);
  AT(IFIMETRICS, chFirstChar);
  AT(IFIMETRICS, wcFirstChar);
  AT(IFIMETRICS, wcBreakChar);
  AT(IFIMETRICS, ptlBaseline);
  AT(IFIMETRICS, ptlAspect);
  AT(IFIMETRICS, ptlCaret);
  AT(IFIMETRICS, rclFontBox);
  AT(IFIMETRICS, achVendId);
  AT(IFIMETRICS, cKerningPairs);
  AT(IFIMETRICS, ulPanoseCulture);
  AT(IFIMETRICS, panose);
  SIZE(FD_XFORM);
  SIZE(FD_DEVICEMETRICS);
  AT(FD_DEVICEMETRICS, pteBase);
  AT(FD_DEVICEMETRICS, pteSide);
  AT(FD_DEVICEMETRICS, lD);
  AT(FD_DEVICEMETRICS, fxMaxDescender);
  AT(FD_DEVICEMETRICS, ptlUnderline1);
  AT(FD_DEVICEMETRICS, ptlSOThickness);
  AT(FD_DEVICEMETRICS, cxMax);
  AT(FD_DEVICEMETRICS, cjGlyphMax);
  AT(FD_DEVICEMETRICS, fdxQuantized);
  AT(FD_DEVICEMETRICS, lNonLinearExtLeading);
  AT(FD_DEVICEMETRICS, lMinD);
  // As the last member, its offset catches a shift left over from the fields before it.
  AT(FD_DEVICEMETRICS, alReserved);
  return 0;
}
