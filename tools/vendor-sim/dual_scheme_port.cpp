/*
 * Accepts connections on a loopback port and relays each to one of two internal ports, chosen by
 * its first byte. AcceptLoop runs on one thread and starts a Dispatch thread per tracked
 * connection, which peeks, connects upstream and stays in Relay until one side ends it. Live
 * sockets sit in open_ and their threads in connections_, both under mutex_, so Stop can shut the
 * sockets to wake blocked threads and then join them. Finished threads are joined by Reap at the
 * next accept, or by Stop.
 */
#include "dual_scheme_port.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace vendor_sim {
namespace {

constexpr unsigned char kTlsHandshakeRecord = 0x16;
constexpr size_t kRelayBuffer = 64 * 1024;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Small answers are written in pieces (head, then body); unbatched they arrive at once.
void NoDelay(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int ListenOn(int wanted, int* bound) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  // Lets a restarted process bind the port while old connections on it are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = Loopback(wanted);
  socklen_t length = sizeof address;
  // getsockname reads the address back because for port 0 the kernel picks the number.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, SOMAXCONN) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  *bound = ntohs(address.sin_port);
  return fd;
}

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address = Loopback(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  NoDelay(fd);
  return fd;
}

// Waits for the first byte without taking it; false when none came in time or the
// client went away.
bool PeekFirstByte(int fd, std::chrono::milliseconds timeout, unsigned char* first) {
  pollfd readable{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&readable, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  ssize_t got;
  do {
    // MSG_PEEK leaves the byte queued, so Relay later passes on the complete handshake or request
    // line.
    got = recv(fd, first, 1, MSG_PEEK);
  } while (got < 0 && errno == EINTR);
  return got == 1;
}

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE, which would
    // by default end the process. send may take only part of the data, hence the loop.
    ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

enum class Pumped { kMoved, kEnd, kFailed };

// Sends everything one recv returned before it comes back, which is why one buffer can serve both
// directions in Relay.
Pumped Pump(int from, int to, std::vector<char>& buffer) {
  ssize_t got;
  do {
    got = recv(from, buffer.data(), buffer.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return Pumped::kEnd;
  if (got < 0) return Pumped::kFailed;
  return SendAll(to, buffer.data(), static_cast<size_t>(got)) ? Pumped::kMoved : Pumped::kFailed;
}

// Copies both ways until the internal listener closes or either side fails. A client
// that only closes its sending half still receives the rest of the answer.
void Relay(int client, int upstream) {
  std::vector<char> buffer(kRelayBuffer);
  pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // revents is compared with 0, not POLLIN, because poll also reports hang-ups and errors that
    // were not asked for; Pump then finds the end or the failure.
    if (fds[1].revents != 0 && Pump(upstream, client, buffer) != Pumped::kMoved) return;
    if (fds[0].revents != 0) {
      Pumped pumped = Pump(client, upstream, buffer);
      if (pumped == Pumped::kFailed) return;
      if (pumped == Pumped::kEnd) {
        // Passes the client's half close on, so the internal listener sees the end of the input
        // while its answer still flows back.
        shutdown(upstream, SHUT_WR);
        fds[0].fd = -1;  // poll skips it from now on
      }
    }
  }
}

}  // namespace

DualSchemePort::DualSchemePort(std::chrono::milliseconds firstByteTimeout)
    : firstByteTimeout_(firstByteTimeout) {}

DualSchemePort::~DualSchemePort() { Stop(); }

bool DualSchemePort::Listen(int wanted, std::string* error) {
  listener_ = ListenOn(wanted, &port_);
  if (listener_ < 0) {
    *error = "cannot bind 127.0.0.1:" + std::to_string(wanted);
    return false;
  }
  return true;
}

void DualSchemePort::Serve(int httpPort, int httpsPort) {
  httpPort_ = httpPort;
  httpsPort_ = httpsPort;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void DualSchemePort::Stop() {
  {
    // Setting the flag and shutting the sockets under one lock leaves no gap: a socket is either
    // in open_ by now and gets shut, or it reaches Track later and is closed there.
    platform::MutexLock lock(&mutex_);
    stopping_ = true;
    for (int fd : open_) shutdown(fd, SHUT_RDWR);
  }
  // Wakes the blocked accept; the socket is closed once that thread is gone.
  if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
  std::list<Connection> ending;
  {
    platform::MutexLock lock(&mutex_);
    ending.swap(connections_);
  }
  // Joined without the lock, because each Dispatch needs mutex_ to finish; holding it here would
  // deadlock.
  for (Connection& connection : ending) connection.thread.join();
}

void DualSchemePort::AcceptLoop() {
  for (;;) {
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE) {
        // With no descriptors left, accept would fail again at once, so the pause avoids a busy
        // loop until some are freed.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      return;  // shut by Stop
    }
    Reap();
    if (!Track(client)) return;
    NoDelay(client);
    // Held until the thread is stored, since Dispatch needs the same lock to set `done`. The list
    // never moves its elements, so the pointer given to the thread stays valid.
    platform::MutexLock lock(&mutex_);
    Connection& connection = connections_.emplace_back();
    connection.thread = std::thread([this, client, &connection] { Dispatch(client, &connection); });
  }
}

void DualSchemePort::Dispatch(int client, Connection* connection) {
  unsigned char first = 0;
  if (PeekFirstByte(client, firstByteTimeout_, &first)) {
    int upstream = Connect(first == kTlsHandshakeRecord ? httpsPort_ : httpPort_);
    // When stopping, Track has already closed `upstream`, so only the client is left to close.
    if (upstream >= 0 && Track(upstream)) {
      Relay(client, upstream);
      Close(upstream);
    }
  }
  Close(client);
  platform::MutexLock lock(&mutex_);
  connection->done = true;
}

void DualSchemePort::Reap() {
  std::list<Connection> ended;
  {
    platform::MutexLock lock(&mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      auto next = std::next(it);
      // splice relinks the node without moving the Connection; `next` is taken first because `it`
      // then belongs to `ended`.
      if (it->done) ended.splice(ended.end(), connections_, it);
      it = next;
    }
  }
  for (Connection& connection : ended) connection.thread.join();
}

bool DualSchemePort::Track(int fd) {
  platform::MutexLock lock(&mutex_);
  if (stopping_) {
    close(fd);
    return false;
  }
  open_.insert(fd);
  return true;
}

// Under the lock, so Stop never shuts a number that was closed and reused meanwhile.
void DualSchemePort::Close(int fd) {
  platform::MutexLock lock(&mutex_);
  open_.erase(fd);
  close(fd);
}

}  // namespace vendor_sim
