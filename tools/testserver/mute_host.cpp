#include "mute_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace testserver {
namespace {

// Far more than a test makes: every connection completes without an accept.
constexpr int kBacklog = 512;

}  // namespace

MuteHost::~MuteHost() {
  for (int fd : accepted_) close(fd);
  if (listener_ >= 0) close(listener_);
}

bool MuteHost::Start() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, kBacklog) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

std::string MuteHost::HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

int MuteHost::Connections() {
  // A connection waits in the backlog, closed by its client or not, until taken here.
  for (int fd; (fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
    accepted_.push_back(fd);
  }
  return static_cast<int>(accepted_.size());
}

}  // namespace testserver
