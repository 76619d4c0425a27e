// The program's one percent-escaper, the form libcurl's curl_easy_escape gives (kept
// here so that escaping a text does not load the HTTP library).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `bytes` escaped: A-Z a-z 0-9 - . _ ~ stay, every other byte (NUL included) becomes
// "%XX" with upper-case hex digits, except the characters of `kept`, which stay as
// they are.
std::string PercentEscape(std::string_view bytes, std::string_view kept = {});

}  // namespace platform
