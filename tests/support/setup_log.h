// The demo installer's setup log, read back by the tests that run it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// The log's lines after their time stamps (the installer writes "<stamp>   <text>").
inline std::vector<std::string> SetupLogLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    size_t text = line.find("   ");
    lines.push_back(text == std::string::npos ? line : line.substr(text + 3));
  }
  return lines;
}

}  // namespace testing_support
