#include "config/number_text.h"

#include <cstdlib>
#include <limits>

int64_t AtolInt64(const std::string& text) {
  // strtoll saturates at the limits on overflow, which is the wanted behaviour.
  return std::strtoll(text.c_str(), nullptr, 10);
}

int32_t AtolInt32(const std::string& text) {
  int64_t value = AtolInt64(text);
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}
