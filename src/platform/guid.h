// GUIDs from the kernel's random source (getrandom), shaped as version-4 GUIDs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};
};

// A fresh version-4 GUID; all zero only if the random source fails (logged).
Guid NewGuid();
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in upper-case hexadecimal, no braces.
std::string GuidToString(const Guid& guid);

}  // namespace platform
