/*
 * Draws sixteen random bytes, packs them most significant byte first into the fields of a Guid and
 * overwrites the version and variant bits, which leaves 122 random ones. Printing only formats the
 * fields, so the all-zero Guid of a failed draw prints as well.
 */
#include "platform/guid.h"

#include <errno.h>
#include <stdio.h>
#include <sys/random.h>

#include "platform/diag_log.h"

namespace platform {
namespace {

bool FillRandom(uint8_t* bytes, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    // getrandom may return fewer bytes than asked for, so the loop resumes at bytes + filled.
    ssize_t got = getrandom(bytes + filled, size - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

Guid NewGuid() {
  uint8_t bytes[16];
  if (!FillRandom(bytes, sizeof(bytes))) {
    LOG(INFO) << " getrandom failed, errno " << errno;
    return Guid{};
  }
  Guid guid;
  guid.data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
               static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  guid.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  // Version 4 in the top nibble of data3, the RFC 4122 variant in the top bits of data4[0].
  guid.data3 = static_cast<uint16_t>(((bytes[6] << 8 | bytes[7]) & 0x0FFF) | 0x4000);
  for (size_t i = 0; i < guid.data4.size(); ++i) guid.data4[i] = bytes[8 + i];
  // Keeps the low six bits and forces the top two to binary 10: 0xFF becomes 0xBF, 0x00 becomes
  // 0x80.
  guid.data4[0] = static_cast<uint8_t>((guid.data4[0] & 0x3F) | 0x80);
  return guid;
}

std::string GuidToString(const Guid& guid) {
  char text[37];
  snprintf(text, sizeof(text), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
           static_cast<unsigned>(guid.data1), guid.data2, guid.data3, guid.data4[0], guid.data4[1],
           guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6],
           guid.data4[7]);
  return text;
}

}  // namespace platform
