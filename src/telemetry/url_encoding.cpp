/*
 * Derives both escapings from platform::PercentEscape by naming extra characters to keep and then
 * editing its output.
 */
#include "telemetry/url_encoding.h"

#include <algorithm>
#include <cctype>

#include "platform/percent_escape.h"

namespace telemetry {

std::string percentEncodeGa4(const std::string& text) {
  std::string out = platform::PercentEscape(text, "!&=*'()");
  for (size_t i = 0; i < out.size(); ++i) {
    // A '%' of the input has itself become "%25", so each one found here is followed by two
    // digits.
    if (out[i] != '%') continue;
    out[i + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i + 1])));
    out[i + 2] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i + 2])));
    i += 2;
  }
  return out;
}

std::string formEncode(const std::string& text) {
  std::string out = platform::PercentEscape(text, " ");
  // A literal '+' is already "%2B" here, so it cannot be confused with a space.
  std::replace(out.begin(), out.end(), ' ', '+');
  return out;
}

}  // namespace telemetry
