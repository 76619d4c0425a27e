// Builds small zip archives in memory for tests of archive readers.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A zip archive holding `entries` (name, content) in that order.
std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace testing_support
