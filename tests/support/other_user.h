// Another local user, for the cases where one uid attacks another's files, locks or
// names: the body runs in a forked child that has switched to a uid no account uses
// (no account is added to the machine). Only root can switch; tests skip elsewhere.
#pragma once

#include <sys/types.h>

#include <functional>

namespace testing_support {

inline constexpr uid_t kOtherUid = 54321;

// Whether this process can become another user (it runs as root).
bool CanSwitchUser();

// Runs `body` as `uid` (gid the same number, no supplementary groups) in a child and
// waits for it: the body's return value, or -1 when the child could not be made,
// could not switch, or ended by a signal.
int RunAsOtherUser(const std::function<int()>& body, uid_t uid = kOtherUid);
// The same as this user.
int RunInChild(const std::function<int()>& body);

}  // namespace testing_support
