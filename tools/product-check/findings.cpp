#include "product-check/findings.h"

namespace product_check {

std::string FormatFinding(const Finding& finding) {
  return finding.file + ":" + std::to_string(finding.line) + ": " + finding.what;
}

void Findings::Add(const std::string& file, int line, const std::string& what) {
  Finding finding{file, line, what};
  if (lines_.insert(FormatFinding(finding)).second) all_.push_back(std::move(finding));
}

}  // namespace product_check
