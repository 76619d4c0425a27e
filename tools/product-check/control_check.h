// The controls of the looked-up table (looked_up_controls.h) in the layouts of a staged
// skin: each window's controls exactly once and of their element, each page's controls in the
// page's own file. A layout that is missing or broken gets that one finding, not one per
// control. Pure check.
#pragma once

#include "product-check/findings.h"
#include "product-check/layout_set.h"
#include "product-check/skin_folder.h"

namespace product_check {

void CheckLookedUpControls(const SkinFolder& skin, const LayoutSet& layouts, Findings* findings);

}  // namespace product_check
