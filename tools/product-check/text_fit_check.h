// Every text of the fit table (text_fit.h) in every language file of a staged skin fits its
// control at the layout's font, measured with pango as the toolkit lays it out. What fits
// depends on the fonts fontconfig gives for the skin's font names, so this check runs only when
// asked (product-check --texts). A text whose format conversions differ from the default
// language's cannot be filled safely and is skipped; the skin tests report it.
// Pure check; not thread-safe (one pango context).
#pragma once

#include "product-check/findings.h"
#include "product-check/layout_set.h"
#include "product-check/skin_folder.h"

namespace product_check {

void CheckTextFits(const SkinFolder& skin, const LayoutSet& layouts, Findings* findings);

}  // namespace product_check
