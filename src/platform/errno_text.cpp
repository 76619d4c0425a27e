#include "platform/errno_text.h"

#include <cstring>

namespace platform {

std::string ErrnoText(int error) {
  char buffer[256];
  // The GNU form: the text may be a static string instead of the buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace platform
