// The image path's calls into the colour pipeline, the image colour
// classification and the JPEG coder. Each is one slot of a table the image
// code calls through. The defaults call them as they are (colours pass
// unchanged while no job holds a colour context); the outside colour
// engine is not in use. Tests replace a slot to make one step fail.
#pragma once

#include <platform/win32.h>

struct Pdev;
struct ImageAttributes;

struct ImgSeams {
  // A graphics object's colour (blue, green, red) through the colour
  // pipeline: 1 colour (3 bytes out), 2 gray (1 byte out), -1 failure.
  int (*convertObjectColor)(Pdev* pdev, const BYTE* bgr, BYTE* out);
  // Prepares the colour steps of one bitmap; 0, or -1.
  int (*prepareImageColor)(Pdev* pdev, LONG width, LONG height, int bits, BYTE rop3);
  // 4 when images wait in the page queue for the outside colour engine,
  // else 3.
  int (*imageFlushMode)(Pdev* pdev);
  // Runs the outside colour engine over the queued images; 0 done.
  int (*runEngineOnPage)(Pdev* pdev, int allowed);
  // Converts direct pixels (format 4, 24 bits) or a palette (format 11):
  // 1 colour, 2 gray (one byte per pixel or entry), -1 failure, -5 too big.
  int (*convertImage)(Pdev* pdev, const BYTE* source, BYTE* destination, DWORD width,
                      DWORD height, const BYTE* paletteSource, BYTE* paletteDestination,
                      DWORD paletteEntries, int format, int bits, int grayFlag);
  // Classifies an image's colours for the page's colour class; 0 or -1.
  int (*classifyImageColor)(Pdev* pdev, const BYTE* pixels, DWORD width, DWORD rows,
                            const BYTE* palette, DWORD paletteEntries, int kind, int bits);
  // Decides the method of a band (4 JPEG) and writes it into the attributes.
  int (*chooseImageMethod)(Pdev* pdev, ImageAttributes* attributes, BYTE rop3,
                           const BYTE* pixels, DWORD bytes);
  // Compresses a band (pixels blue, green, red, or gray) as JPEG: 0 with
  // the data in *data (GlobalAlloc, *length bytes; the caller frees it),
  // else non-zero (bit 0x1000: a failure that ends the image).
  int (*jpegCompressBand)(Pdev* pdev, const ImageAttributes* attributes, const BYTE* pixels,
                          DWORD rows, BYTE** data, DWORD* length);
};

// The table in force; never null.
ImgSeams* img_Seams();
// Puts the defaults back.
void img_ResetSeams();
