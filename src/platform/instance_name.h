// InstanceName: a name every process of the machine can see for as long as the
// process that claimed it lives, standing in for a window class that other
// processes look up and for a named mutex whose only meaning is its existence.
//
// Each name is a Linux abstract Unix socket (no file, nothing left behind: the
// kernel frees it when the holder ends, however it ends). The holder of a window
// name listens; another process connects and sends a one-line request, which the
// holder hands to its callback when the sender runs as the same user.
//
// Abstract names carry no permissions: any local user can bind one first. A name
// held by another user is therefore only reported (NameHolder), never obeyed, and
// connecting waits at most a second, so a holder that never accepts cannot freeze us.
//
// Thread-safe. The callback runs on the listener's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

// Who holds a name that could not be claimed.
struct NameHolder {
  enum class Kind {
    kNone,       // nobody: the name was claimed, or failed for a reason of our own
    kSameUser,   // a process of this user listens there
    kOtherUser,  // a process of another user (`uid`) listens there
    kNoAnswer,   // the holder does not accept connections: its user is unknown
  };
  Kind kind = Kind::kNone;
  uint32_t uid = 0;
};

class InstanceName {
 public:
  using RequestHandler = std::function<void(const std::string& request)>;

  // Claims `name`; nullptr when another process holds it (then `*holder`, when given,
  // says who) or the socket cannot be made (logged). With a handler the name accepts
  // requests.
  static std::unique_ptr<InstanceName> Claim(const std::string& name, RequestHandler handler,
                                             NameHolder* holder = nullptr);
  ~InstanceName();
  InstanceName(const InstanceName&) = delete;
  InstanceName& operator=(const InstanceName&) = delete;

  const std::string& name() const { return name_; }

 private:
  InstanceName(std::string name, int fd, int stopFd, RequestHandler handler);
  void Serve();

  std::string name_;
  int fd_;
  int stopFd_;
  RequestHandler handler_;
  std::thread listener_;
};

// Sends `request` to the holder of `name` when a process of the same user listens
// there. False when nobody listens or the holder is another user.
bool SendToInstance(const std::string& name, const std::string& request);

}  // namespace platform
