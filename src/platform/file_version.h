// The version resource of a file, as the build gives it: Linux executables carry
// none, so only our own executable has one, the version of the product facts linked
// into it (platform/product_identity.h). As thread-safe as the Env.
#pragma once

#include <string>

#include "platform/env.h"

namespace platform {

// The linked product version ("a.b.c.d") when `path` is our own executable; empty for
// any other file, for a missing one and in a program linked without product facts.
std::string FileVersionText(Env& env, const std::wstring& path);

}  // namespace platform
