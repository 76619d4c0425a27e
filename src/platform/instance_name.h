// InstanceName: a name every process of the machine can see for as long as the
// process that claimed it lives, standing in for a window class that other
// processes look up and for a named mutex whose only meaning is its existence.
//
// Each name is a Linux abstract Unix socket (no file, nothing left behind: the
// kernel frees it when the holder ends, however it ends). The holder of a window
// name listens; another process connects and sends a one-line request, which the
// holder hands to its callback when the sender runs as the same user.
//
// Thread-safe. The callback runs on the listener's own thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

class InstanceName {
 public:
  using RequestHandler = std::function<void(const std::string& request)>;

  // Claims `name`; nullptr when another process holds it (or the socket cannot be
  // made, which is logged). With a handler the name accepts requests.
  static std::unique_ptr<InstanceName> Claim(const std::string& name, RequestHandler handler);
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
