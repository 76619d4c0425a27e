// InstanceLock: a name that one process of this user holds at a time, standing in for
// a named mutex whose only meaning is its existence.
//
// The name is an exclusive flock on a file of that name in the user's private folder
// (PrivateFolder()). Only this user can open the file, so no other local user can
// take the name first or hold it; the kernel frees the lock when the holder ends,
// however it ends, and the file left behind means nothing. The descriptor is closed
// on exec, so a program we start does not keep the name.
//
// Stateless apart from the held descriptor; thread-safe. Acquire logs its failures.
#pragma once

#include <memory>
#include <string>

namespace platform {

class InstanceLock {
 public:
  enum class Result {
    kAcquired,     // `*lock` holds the name
    kHeld,         // another process of this user holds it
    kUnavailable,  // the folder or the file could not be made (logged)
  };

  // $XDG_RUNTIME_DIR when it is a folder of ours with no group/other access, else the
  // program's state folder (private_folder.h).
  static std::string PrivateFolder();

  // Takes `name` in `folder` (absolute; made 0700 when missing, an existing one of
  // ours tightened to 0700; the file 0600, never through a link).
  static Result Acquire(const std::string& folder, const std::string& name,
                        std::unique_ptr<InstanceLock>* lock);

  ~InstanceLock();  // releases the name
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}

  int fd_;
};

}  // namespace platform
