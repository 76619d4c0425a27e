// HeldInChild: a forked child, of this user or of another one, that takes something
// (a lock, a name) and keeps it until the object is destroyed, as another process of
// the machine would. `take` runs in the child after fork, so it keeps to plain system
// calls on values prepared before (the process may have threads).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "support/other_user.h"

namespace testing_support {

class HeldInChild {
 public:
  enum class As { kThisUser, kOtherUser };

  // Waits until `take` has returned in the child (at most 30 s); held() tells whether
  // it took what it holds. kOtherUser REQUIRES CanSwitchUser().
  HeldInChild(As as, std::function<bool()> take) : take_(std::move(take)) {
    if (pipe2(ready_, O_CLOEXEC) != 0 || pipe2(release_, O_CLOEXEC) != 0) return;
    std::function<int()> body = [this] { return Hold(); };
    runner_ = std::thread([this, as, body] {
      result_ = as == As::kOtherUser ? RunAsOtherUser(body) : RunInChild(body);
    });
    // Every end stays open here until the child has gone: it may not be forked yet.
    pollfd readable{ready_[0], POLLIN, 0};
    char byte = 0;
    held_ = poll(&readable, 1, 30000) == 1 && read(ready_[0], &byte, 1) == 1 && byte == 'H';
  }
  ~HeldInChild() { Release(); }
  HeldInChild(const HeldInChild&) = delete;
  HeldInChild& operator=(const HeldInChild&) = delete;

  bool held() const { return held_; }

  // Lets the child go and waits for it; its exit status (0 when it held and let go).
  int Release() {
    if (runner_.joinable()) {
      close(release_[1]);
      runner_.join();
      for (int fd : {ready_[0], ready_[1], release_[0]}) close(fd);
    }
    return result_;
  }

 private:
  // In the child: takes, says so, and holds until this process closes its end.
  int Hold() {
    close(ready_[0]);
    close(release_[1]);
    bool took = take_();
    char byte = took ? 'H' : 'E';
    if (write(ready_[1], &byte, 1) != 1 || !took) return 1;
    while (read(release_[0], &byte, 1) > 0) {
    }
    return 0;
  }

  std::function<bool()> take_;
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  bool held_ = false;
  int result_ = -1;
  std::thread runner_;
};

}  // namespace testing_support
