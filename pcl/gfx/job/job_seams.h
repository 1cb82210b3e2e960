// The job engine's calls into pieces that live elsewhere: the colour and
// image objects of a job, the fax side and the device-font tables. Each is
// one slot of a table the engine calls through; the defaults answer as
// these pieces do for a model without the feature (no fax, no device-font
// switch). Tests replace a slot to make one step fail.
#pragma once

#include <platform/win32.h>

struct ColorContext;
struct DFaxList;
struct ImageQueue;
struct ImageWork;
struct ImgRotateBuffer;
struct Pdev;

struct JobSeams {
  // Job objects, each created into its slot and freed (slot cleared); the
  // creators answer 0 or -1, the frees 0 or -1.
  int (*createColorContext)(Pdev* pdev, ColorContext** slot);
  int (*freeColorContext)(ColorContext** slot);
  int (*createGrayCache)(Pdev* pdev, LONG** slot);
  int (*freeGrayCache)(LONG** slot);
  int (*openImageWork)(Pdev* pdev, ImageWork** work, ImageQueue** queue);
  int (*closeImageWork)(ImageWork** work, ImageQueue** queue);
  int (*newRotateBuffer)(ImgRotateBuffer** slot);
  int (*freeRotateBuffer)(ImgRotateBuffer** slot);
  // Device-font tables: selects font-family table 1..3.
  void (*selectFontClassTable)(int table);
  // Fax side: frees a direct-fax send list.
  int (*freeFaxList)(DFaxList** slot);
};

// The table in force; never null.
JobSeams* job_Seams();
// Puts the defaults back.
void job_ResetSeams();
