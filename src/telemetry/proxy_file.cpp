/*
 * Cuts the first word out of a text file with two indexes.
 */
#include "telemetry/proxy_file.h"

#include <cctype>

namespace telemetry {

std::string ReadProxyFile(const platform::FileSystem& files, const std::wstring& path) {
  std::string text;
  if (!files.ReadFile(path, &text)) return {};
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  // A zero byte ends the word too; "  host:80\r\n" gives "host:80".
  size_t end = start;
  while (end < text.size() && end - start < 254 && !blank(text[end]) && text[end] != '\0') ++end;
  return text.substr(start, end - start);
}

}  // namespace telemetry
