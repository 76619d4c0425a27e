#include "platform/instance_lock.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/diag_log.h"
#include "platform/errno_text.h"
#include "platform/paths.h"
#include "platform/private_folder.h"

namespace platform {

std::string InstanceLock::PrivateFolder() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && IsOwnPrivateFolder(runtime)) return runtime;
  return ToNativePath(ProgramStateFolder());
}

InstanceLock::Result InstanceLock::Acquire(const std::string& folder, const std::string& name,
                                           std::unique_ptr<InstanceLock>* lock) {
  int error = MakePrivateFolder(folder);
  if (error != 0) {
    LOG(INFO) << " Instance lock folder " << folder << " cannot be made: " << ErrnoText(error);
    return Result::kUnavailable;
  }
  // A folder someone else owns could hold a lock of theirs under our name.
  if (!IsOwnPrivateFolder(folder)) {
    LOG(INFO) << " Instance lock folder " << folder << " is not private to this user, not used";
    return Result::kUnavailable;
  }
  std::string path = folder + "/" + name;
  int fd = OpenPrivateFile(path);
  if (fd < 0) {
    error = errno;  // before the log line's own calls can change it
    LOG(INFO) << " Instance lock " << path << " cannot be opened: " << ErrnoText(error);
    return Result::kUnavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return Result::kHeld;
    LOG(INFO) << " Instance lock " << path << " cannot be locked: " << ErrnoText(error);
    return Result::kUnavailable;
  }
  lock->reset(new InstanceLock(fd));
  return Result::kAcquired;
}

InstanceLock::~InstanceLock() { close(fd_); }

}  // namespace platform
