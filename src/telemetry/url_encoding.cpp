#include "telemetry/url_encoding.h"

#include <cctype>
#include <cstring>

namespace telemetry {
namespace {

void AppendEscaped(std::string* out, unsigned char byte, const char* digits) {
  *out += '%';
  *out += digits[byte >> 4];
  *out += digits[byte & 0x0F];
}

bool IsAsciiAlnum(unsigned char byte) { return byte < 0x80 && std::isalnum(byte); }

}  // namespace

std::string percentEncodeGa4(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char byte : text) {
    if (IsAsciiAlnum(byte) || (byte != '\0' && std::strchr("-_.!~&=*'()", byte))) {
      out += static_cast<char>(byte);
    } else {
      AppendEscaped(&out, byte, "0123456789abcdef");
    }
  }
  return out;
}

std::string formEncode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char byte : text) {
    if (IsAsciiAlnum(byte) || (byte != '\0' && std::strchr("-_.~", byte))) {
      out += static_cast<char>(byte);
    } else if (byte == ' ') {
      out += '+';
    } else {
      AppendEscaped(&out, byte, "0123456789ABCDEF");
    }
  }
  return out;
}

}  // namespace telemetry
