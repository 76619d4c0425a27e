// The images the layouts name (every attribute whose name ends in "image", and those inside
// the attribute lists of <Default> elements; plain names or file='...' descriptors) are in the
// staged skin at 1x, and at 2x (name@2x.png) when the other images named have a 2x: a window
// of scale 2 paints the 2x one. Pure check.
#pragma once

#include "product-check/findings.h"
#include "product-check/layout_set.h"
#include "product-check/skin_folder.h"

namespace product_check {

void CheckLayoutImages(const SkinFolder& skin, const LayoutSet& layouts, Findings* findings);

// "a/b.png" as "a/b@2x.png", the name the program looks for at scale 2.
std::string DoubleScaleName(const std::string& image);

}  // namespace product_check
