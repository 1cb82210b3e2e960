// The preview pictures of the paper and layout pages (see art_previews.cpp).
#pragma once

#include "art_canvas.h"

#include <vector>

namespace art {
// Every layer and icon of the composite preview, bitmaps in id order.
std::vector<Picture> PreviewPictures();
}  // namespace art
