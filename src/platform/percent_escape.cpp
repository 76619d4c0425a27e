/*
 * Escapes a text byte by byte, so a multi-byte UTF-8 character becomes several %XX groups.
 */
#include "platform/percent_escape.h"

namespace platform {
namespace {

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string PercentEscape(std::string_view bytes, std::string_view kept) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    if (IsUnreserved(c) || kept.find(c) != std::string_view::npos) {
      out += c;
      continue;
    }
    // Unsigned, because a negative char would shift to a negative index; 0xE9 gives 14 and 9, so
    // %E9.
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

}  // namespace platform
