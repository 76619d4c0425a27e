// The two escapings of the report service. Pure functions over bytes.
#pragma once

#include <string>

namespace telemetry {

// Keeps 0-9 a-z A-Z and - _ . ! ~ & = * ' ( ); every other byte becomes "%xx" with
// lower-case hex digits. "&" and "=" survive, so a parameter list stays one.
std::string percentEncodeGa4(const std::string& text);

// Keeps ASCII letters, digits and - _ . ~; a space becomes "+"; every other byte
// becomes "%XX" with upper-case hex digits.
std::string formEncode(const std::string& text);

}  // namespace telemetry
