#include "platform/instance_name.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/diag_log.h"
#include "platform/errno_text.h"

namespace platform {

namespace {

constexpr size_t kMaxRequest = 64;
// Applies to each wait for more bytes, so a peer that sends nothing occupies the listener for one
// second.
constexpr int kRequestWaitMs = 1000;

// The abstract address of `name` (a leading zero byte, then the name) and its length.
socklen_t AbstractAddress(const std::string& name, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  // The leading zero takes one of the 108 bytes of sun_path, so 107 remain for the name. Longer
  // names are cut, the same way for the holder and the sender.
  size_t length = std::min(name.size(), sizeof(addr->sun_path) - 1);
  std::memcpy(addr->sun_path + 1, name.data(), length);
  // The length is part of an abstract address, as trailing zeros would count as name bytes. For
  // "abc" it is 2 + 1 + 3 = 6.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// Sockets never reach child processes: a product we start must not keep our names.
int NewSocket() { return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// The uid of the process at the other end of `fd`, or -1.
int64_t PeerUid(int fd) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return -1;
  return peer.uid;
}

bool SameUser(int fd) { return PeerUid(fd) == static_cast<int64_t>(getuid()); }

// Connected socket to `name`, or -1. A listener whose queue is full (one that never
// accepts) makes connect wait; the send time-out bounds that wait.
int Connect(const std::string& name) {
  int fd = NewSocket();
  if (fd < 0) return -1;
  timeval limit{kRequestWaitMs / 1000, (kRequestWaitMs % 1000) * 1000};
  if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit)) != 0) {
    close(fd);
    return -1;
  }
  sockaddr_un addr;
  socklen_t length = AbstractAddress(name, &addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Returns the text before the first newline. If the peer closes, falls silent or reaches the limit
// without one, find gives npos and whatever has arrived is the request.
std::string ReadRequest(int fd) {
  std::string request;
  char buffer[kMaxRequest];
  pollfd p{fd, POLLIN, 0};
  while (request.size() < kMaxRequest && poll(&p, 1, kRequestWaitMs) == 1) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
    if (request.find('\n') != std::string::npos) break;
  }
  return request.substr(0, request.find('\n'));
}

NameHolder HolderOf(const std::string& name) {
  NameHolder holder;
  holder.kind = NameHolder::Kind::kNoAnswer;
  int fd = Connect(name);
  if (fd < 0) return holder;
  int64_t uid = PeerUid(fd);
  close(fd);
  if (uid < 0) return holder;
  holder.uid = static_cast<uint32_t>(uid);
  holder.kind = holder.uid == getuid() ? NameHolder::Kind::kSameUser : NameHolder::Kind::kOtherUser;
  return holder;
}

}  // namespace

std::unique_ptr<InstanceName> InstanceName::Claim(const std::string& name, RequestHandler handler,
                                                  NameHolder* holder) {
  int fd = NewSocket();
  if (fd < 0) {
    int error = errno;  // before the log line's own calls can change it
    LOG(INFO) << " Instance name " << name << " cannot be made: " << ErrnoText(error);
    return nullptr;
  }
  sockaddr_un addr;
  socklen_t length = AbstractAddress(name, &addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
    bool taken = errno == EADDRINUSE;
    close(fd);
    if (taken && holder) *holder = HolderOf(name);
    return nullptr;
  }
  if (handler && listen(fd, 4) != 0) {
    close(fd);
    return nullptr;
  }
  int stopFd = -1;
  if (handler) {
    stopFd = eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) {
      close(fd);
      return nullptr;
    }
  }
  return std::unique_ptr<InstanceName>(new InstanceName(name, fd, stopFd, std::move(handler)));
}

InstanceName::InstanceName(std::string name, int fd, int stopFd, RequestHandler handler)
    : name_(std::move(name)), fd_(fd), stopFd_(stopFd), handler_(std::move(handler)) {
  // Tests the member, as the parameter has been moved from. The thread starts after the members it
  // reads have been set.
  if (handler_) listener_ = std::thread([this] { Serve(); });
}

InstanceName::~InstanceName() {
  if (listener_.joinable()) {
    uint64_t one = 1;
    // The eventfd stays readable once written, so the stop is noticed even if Serve is busy with a
    // client and polls later.
    ssize_t written = write(stopFd_, &one, sizeof(one));
    (void)written;
    // Waits for a running handler to return, and only then are the descriptors closed. The handler
    // must therefore not destroy this object, as the thread would be joining itself.
    listener_.join();
  }
  if (stopFd_ >= 0) close(stopFd_);
  close(fd_);
}

void InstanceName::Serve() {
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    if (SameUser(client)) {
      // Clients are served one after another, so a slow handler delays the next request.
      std::string request = ReadRequest(client);
      if (!request.empty()) handler_(request);
    }
    close(client);
  }
}

bool SendToInstance(const std::string& name, const std::string& request) {
  int fd = Connect(name);
  if (fd < 0) return false;
  bool sent = false;
  if (SameUser(fd)) {
    std::string line = request + "\n";
    // Without MSG_NOSIGNAL a holder that has already closed the connection would raise SIGPIPE
    // here. True means the kernel took the whole line, not that the handler has run.
    sent = send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
  }
  close(fd);
  return sent;
}

}  // namespace platform
