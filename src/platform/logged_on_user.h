// LoggedOnUser: the user root runs for.
//
// Started through sudo or pkexec, root acts on behalf of the user who asked
// (SUDO_UID, else PKEXEC_UID): the product we start and the desktop programs we hand
// files to run as that user, never as root. A uid without an entry in the password
// database is still that uid (its group SUDO_GID, else the same number, and no
// supplementary groups), so a missing entry never turns a user's program into
// root's. Stateless; reads the environment and the password database at each call.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct UserIdentity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  // Empty when the password database does not know the uid.
  std::string name, home, shell;
};

// The user we act for: only when we run as root and one of the variables names a
// uid other than root's.
std::optional<UserIdentity> LoggedOnUser();

}  // namespace platform
