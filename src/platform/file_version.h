// The version resource of a file, as the build gives it: Linux executables carry
// none, so only our own executable has one, the build's product version. As
// thread-safe as the Env.
#pragma once

#include <string>

#include "platform/env.h"

namespace platform {

// "%d.%d.%d.%d" of the build's product version when `path` is our own executable;
// empty for any other file and for a missing one.
std::string FileVersionText(Env& env, const std::wstring& path);

}  // namespace platform
