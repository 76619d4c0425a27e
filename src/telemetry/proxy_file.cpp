#include "telemetry/proxy_file.h"

#include <cstdio>

#include "platform/paths.h"

namespace telemetry {

std::string ReadProxyFile(const std::wstring& path) {
  FILE* file = std::fopen(platform::ToNativePath(path).c_str(), "r");
  if (!file) return {};
  char word[255] = {};
  if (std::fscanf(file, "%254s", word) != 1) word[0] = '\0';
  std::fclose(file);
  return word;
}

}  // namespace telemetry
