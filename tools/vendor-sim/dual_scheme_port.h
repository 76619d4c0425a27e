// DualSchemePort: one public port on 127.0.0.1 that speaks both HTTP and HTTPS.
//
// The build's hosts name one port for services that the product reaches over both
// schemes, so each accepted connection waits for its first byte (without taking it):
// a TLS handshake record (0x16) sends the connection to the internal HTTPS listener,
// anything else to the internal HTTP listener. The connection is then relayed byte
// for byte until the internal listener closes it or either side fails. cpp-httplib
// 0.11 offers no way to hand it an accepted socket, hence the relay.
//
// Every connection has its own thread, so a client that connects and sends nothing
// holds up no one; it is closed once `firstByteTimeout` passes. Listen, Serve and
// Stop from one thread; Stop (also run by the destructor) shuts every open
// connection and waits for all threads.
#pragma once

#include <chrono>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/mutex.h"

namespace vendor_sim {

class DualSchemePort {
 public:
  explicit DualSchemePort(std::chrono::milliseconds firstByteTimeout);
  ~DualSchemePort();
  DualSchemePort(const DualSchemePort&) = delete;
  DualSchemePort& operator=(const DualSchemePort&) = delete;

  // Binds 127.0.0.1:`wanted` (0: a free port); clients queue until Serve. False
  // (with a message in *error) when the port cannot be bound.
  bool Listen(int wanted, std::string* error);
  // Accepts in the background, relaying to the internal listeners on 127.0.0.1.
  // REQUIRES: Listen succeeded.
  void Serve(int httpPort, int httpsPort);
  void Stop();
  // The bound port; valid after Listen.
  int port() const { return port_; }

 private:
  struct Connection {
    std::thread thread;
    bool done = false;  // guarded by mutex_
  };

  void AcceptLoop();
  void Dispatch(int client, Connection* connection);
  // Joins the threads of connections that have ended.
  void Reap();
  // Registers an open socket so Stop can shut it; false (socket closed) once stopping.
  bool Track(int fd);
  void Close(int fd);

  int httpPort_ = 0;
  int httpsPort_ = 0;
  const std::chrono::milliseconds firstByteTimeout_;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptThread_;
  platform::Mutex mutex_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::set<int> open_ GUARDED_BY(mutex_);
  std::list<Connection> connections_ GUARDED_BY(mutex_);
};

}  // namespace vendor_sim
