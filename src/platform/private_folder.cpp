#include "platform/private_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace platform {

std::wstring ProgramStateFolder() {
  std::wstring name = FromNativePath(kProgramFolderName);
  if (geteuid() == 0) return JoinPath(L"/var/lib", name);
  const char* state = getenv("XDG_STATE_HOME");
  std::wstring base = state && state[0] == '/' ? FromNativePath(state)
                                               : JoinPath(FileSystem::HomeDir(), L".local/state");
  return JoinPath(base, name);
}

bool IsOwnPrivateFolder(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

int MakePrivateFolder(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return EINVAL;
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    std::string part = folder.substr(0, end);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (end == std::string::npos) break;
  }
  // Through a descriptor, so that the folder we look at is the one we change.
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info;
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (info.st_uid == geteuid() && (info.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
    error = errno;
  }
  close(fd);
  return error;
}

int OpenPrivateFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077) != 0) {
    fchmod(fd, 0600);
  }
  return fd;
}

}  // namespace platform
