// FolderChain: whether a file or folder can be changed or replaced by anyone but
// root and us.
//
// A file we verify, run or trust is only as safe as every folder above it: whoever
// can write a folder on the way can rename what lies below it and put something
// else in its place. The check walks the path from / down to its last part:
//   - every part is owned by root or by our effective uid;
//   - a folder above the last part may be writable by group or others only when it
//     is sticky (like /tmp) and the entry below it is owned by root or us;
//   - the last part is writable by its owner alone;
//   - a symbolic link on the way counts only when root or we own it; its target
//     is checked the same way.
// Stateless and thread-safe; it reads the file system as it is at the call.
#pragma once

#include <string>

namespace platform {

// True when `path` (absolute, existing) passes the check; otherwise false with
// `*problem` (when given) naming the first part that failed and why.
bool IsPrivateChain(const std::string& path, std::string* problem = nullptr);

// Whether we may start `path` with our own rights: always when we are not root; as
// root only when the path passes the check (`*problem` as above), or when it is missing
// and no one else could make it (its nearest existing folder passes).
bool MayRunWithOurRights(const std::string& path, std::string* problem);

}  // namespace platform
