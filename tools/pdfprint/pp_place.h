// Where each PDF page lands on the paper: turned to the paper's
// orientation unless the person chose one, at 100 % when it fits the
// paper, else scaled down to the printable area and centred in it.
#pragma once

#include "pp_job.h"
#include "pp_options.h"

struct PagePlacement {
  int turn = 0;               // degrees the page is turned clockwise: 0, 90 or 270
  double scale = 1;           // of the page's size at the device's resolution
  int left = 0, top = 0;      // the placed page's top-left corner on the paper, device pixels
  int width = 0, height = 0;  // the placed page's size, device pixels
};

// The placement of a page of width x height points on the paper of `g`.
// `turnToPaper`: a page of the other orientation than the paper's is
// turned to it (the person did not choose an orientation).
PagePlacement pp_PlacePage(double width, double height, const PageGeometry& g, PageScaling scaling,
                           bool turnToPaper);

// The part of a placed page that lies in the printable area, in device
// pixels of the printable area; empty when none does.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};
PixelRect pp_VisiblePart(const PagePlacement& p, const PageGeometry& g);
