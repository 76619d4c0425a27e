// The system's description of an errno value, as strerror gives it (in the
// language of the process's locale), without strerror's shared buffer: safe on
// any thread.
#pragma once

#include <string>

namespace platform {

// "Unknown error <n>" for a value the system does not know.
std::string ErrnoText(int error);

}  // namespace platform
