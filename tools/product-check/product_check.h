// The product check: every check of a staged skin folder (configure_check.h,
// control_check.h, image_check.h, language_check.h) in one run. Reads the folder only.
#pragma once

#include <string>

#include "product-check/findings.h"

namespace product_check {

// The findings for the skin staged in `skinFolder`; a folder that cannot be read is one.
Findings CheckProduct(const std::string& skinFolder);

}  // namespace product_check
