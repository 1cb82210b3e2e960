// The layout pictures' icons of pxlres and the printer picture layers of
// the M640xe's description (see art_layout.cpp).
#pragma once

#include "art_canvas.h"

#include <vector>

namespace art {
// The icons of the paper sub-sheet and the layout dialog, for pxlres.
std::vector<Picture> LayoutIcons();
// The printer picture's layers, kept beside the model's description
// (models/m640xe); their ids are the description's picture records.
std::vector<Picture> ModelPictures();
}  // namespace art
