// The product check: every check of a staged skin folder (configure_check.h,
// control_check.h, image_check.h, language_check.h and, when asked, text_fit_check.h) in one
// run. Reads the folder only.
#pragma once

#include <string>

#include "product-check/findings.h"

namespace product_check {

struct CheckOptions {
  bool texts = false;  // also whether every text fits its control (text_fit_check.h)
};

// The findings for the skin staged in `skinFolder`; a folder that cannot be read is one.
Findings CheckProduct(const std::string& skinFolder, const CheckOptions& options);

}  // namespace product_check
