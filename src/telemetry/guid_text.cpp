/*
 * Tests a platform GUID for all zero bits and prints one as 32 hex digits.
 */
#include "telemetry/guid_text.h"

#include <cstdio>

namespace telemetry {

bool IsNilGuid(const platform::Guid& guid) {
  if (guid.data1 != 0 || guid.data2 != 0 || guid.data3 != 0) return false;
  for (uint8_t byte : guid.data4) {
    if (byte != 0) return false;
  }
  return true;
}

std::string CompactGuidText(const platform::Guid& guid) {
  char text[33];
  // Only the third group uses %04x. The 8 + 4 + 4 + 16 digits and the terminator fill the 33 bytes
  // exactly.
  std::snprintf(text, sizeof(text), "%08X%04X%04x%02X%02X%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(guid.data1), guid.data2, guid.data3, guid.data4[0],
                guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                guid.data4[6], guid.data4[7]);
  return text;
}

}  // namespace telemetry
