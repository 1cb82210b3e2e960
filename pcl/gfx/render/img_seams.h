// The image path's calls into the colour pipeline, the image colour
// classification and the JPEG coder, with what the image path gives them
// (colours pass unchanged while no job holds a colour context).
#pragma once

#include <platform/win32.h>

struct Pdev;
struct ImageAttributes;

// A graphics object's colour (blue, green, red) through the colour
// pipeline: 1 colour (3 bytes out), 2 gray (1 byte out), -1 failure.
int img_ConvertObjectColor(Pdev* pdev, const BYTE* bgr, BYTE* out);
// Prepares the colour steps of one bitmap; 0, or -1.
int img_PrepareImageColor(Pdev* pdev, LONG width, LONG height, int bits, BYTE rop3);
// Converts direct pixels (format 4, 24 bits) or a palette (format 11):
// 1 colour, 2 gray (one byte per pixel or entry), -1 failure, -5 too big.
int img_ConvertImage(Pdev* pdev, const BYTE* source, BYTE* destination, DWORD width, DWORD height,
                     const BYTE* paletteSource, BYTE* paletteDestination, DWORD paletteEntries,
                     int format, int bits, int grayFlag);
// Classifies an image's colours for the page's colour class; 0 or -1.
int img_ClassifyImageColor(Pdev* pdev, const BYTE* pixels, DWORD width, DWORD rows,
                           const BYTE* palette, DWORD paletteEntries, int kind, int bits);
// Decides the method of a band (4 JPEG) and writes it into the attributes.
int img_ChooseImageMethod(Pdev* pdev, ImageAttributes* attributes, BYTE rop3, const BYTE* pixels,
                          DWORD bytes);
// Compresses a band (pixels blue, green, red, or gray) as JPEG: 0 with
// the data in *data (GlobalAlloc, *length bytes; the caller frees it),
// else non-zero (bit 0x1000: a failure that ends the image).
int img_JpegCompressBand(Pdev* pdev, const ImageAttributes* attributes, const BYTE* pixels,
                         DWORD rows, BYTE** data, DWORD* length);
