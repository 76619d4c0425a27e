// Starting the installed product, and finding its executable below a folder.
//
// Stateless free functions; the Env and the event sink are the caller's, so these
// are as thread-safe as those.
#pragma once

#include <string>

#include "platform/env.h"
#include "telemetry/event_tracker.h"

namespace FuntionImpl {

// Starts the product. `command` is its executable path in double quotes. A non-zero
// `adminFlag` starts it directly with our rights in the folder of the executable; zero
// starts it with the rights of the logged-on user. When we run as root on a user's
// behalf (platform/logged_on_user.h) it always starts as that user, whatever the flag;
// root itself starts nothing in a folder chain another user can change (refused as
// EACCES). Does not wait for it. 0 when the start was handed over, -1 on failure (then
// logged and reported as a "StartWindowError" event).
int StartTargetMainExe(platform::Env& env, EventTracker& events, const std::wstring& command,
                       int adminFlag);

// The path of the first file called `name` in the sub-folders of `folder` (which
// ends with a separator), depth-first in listing order; files directly in `folder`
// are not examined, nor folders reached through a symbolic link. Empty when there is
// none.
std::wstring findFileInFolder(platform::Env& env, const std::wstring& folder,
                              const std::wstring& name);

}  // namespace FuntionImpl
