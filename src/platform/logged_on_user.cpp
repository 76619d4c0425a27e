#include "platform/logged_on_user.h"

#include <errno.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

namespace platform {
namespace {

std::optional<unsigned> ParseId(const char* text) {
  if (text == nullptr || *text == '\0' || text[0] == '-') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  unsigned long value = strtoul(text, &end, 10);
  if (errno != 0 || *end != '\0' || value == 0 || value >= UINT_MAX) return std::nullopt;
  return static_cast<unsigned>(value);
}

std::vector<gid_t> GroupsOf(const char* name, gid_t gid) {
  int count = 64;
  std::vector<gid_t> groups(count);
  if (getgrouplist(name, gid, groups.data(), &count) < 0) {
    groups.resize(count);
    getgrouplist(name, gid, groups.data(), &count);
  }
  groups.resize(std::max(count, 0));
  return groups;
}

}  // namespace

std::optional<UserIdentity> LoggedOnUser() {
  if (geteuid() != 0) return std::nullopt;
  std::optional<unsigned> uid = ParseId(getenv("SUDO_UID"));
  if (!uid) uid = ParseId(getenv("PKEXEC_UID"));
  if (!uid) return std::nullopt;
  UserIdentity user;
  user.uid = static_cast<uid_t>(*uid);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(user.uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    user.gid = entry.pw_gid;
    user.groups = GroupsOf(entry.pw_name, entry.pw_gid);
    user.name = entry.pw_name;
    user.home = entry.pw_dir;
    user.shell = entry.pw_shell;
    return user;
  }
  std::optional<unsigned> gid = ParseId(getenv("SUDO_GID"));
  user.gid = static_cast<gid_t>(gid ? *gid : *uid);
  return user;
}

}  // namespace platform
