// Private folders: folders of the program that only their owner may enter.
//
// What the program keeps for itself across runs (the registry store, the single
// instance lock) lives in folders that no other local user can list, read or
// change, whichever user runs the program (root included).
//
// Stateless and thread-safe; each call reads the file system as it is at the call.
// Failures are results (an errno value or false), never logged here.
#pragma once

#include <string>

namespace platform {

// The program's state folder: /var/lib/<program> for root, else $XDG_STATE_HOME
// (when absolute, else ~/.local/state) + /<program>.
std::wstring ProgramStateFolder();

// Whether `path` is a real folder (not a link to one) owned by our effective uid with
// no access for group or others.
bool IsOwnPrivateFolder(const std::string& path);

// Makes the absolute `folder`, each missing folder on the way made 0700, and takes
// group and other access away from `folder` itself when we own it (one made by an
// earlier version may be open to all). 0 on success, else the errno of the failure
// (ENOTDIR or ELOOP when `folder` is a file or a link).
int MakePrivateFolder(const std::string& folder);

// Opens `path` for reading and writing (close-on-exec), made 0600 when missing, never
// through a link; a file of ours left open to others is closed to them. The
// descriptor, or -1 with errno set.
int OpenPrivateFile(const std::string& path);

}  // namespace platform
