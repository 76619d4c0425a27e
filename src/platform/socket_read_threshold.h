// How many bytes a transfer's socket must hold before its reader wakes (the
// socket's receive low-water mark). A reader woken at every arriving packet spends
// more of its time switching threads than reading; one woken per block does not.
// Follows the sockets of one libcurl handle through its open and close callbacks,
// so it only ever touches a socket of that handle that is still open, never a
// number the system has since given to another connection. One thread at a time.
#pragma once

#include <curl/curl.h>

#include <utility>
#include <vector>

namespace platform {

class SocketReadThreshold {
 public:
  SocketReadThreshold() = default;
  SocketReadThreshold(const SocketReadThreshold&) = delete;
  SocketReadThreshold& operator=(const SocketReadThreshold&) = delete;

  // Takes over the handle's socket open and close callbacks; the object must
  // outlive the handle.
  void Attach(CURL* handle);
  // The mark of the handle's socket while it has exactly one open (a transfer's
  // connection); nothing while it has several, since the one in use is unknown.
  void Set(int bytes);
  // Every socket back to the system's mark of one byte, so that the next answer on
  // a kept connection is read as soon as it arrives.
  void Clear();

 private:
  static int OnOpened(void* self, curl_socket_t socket, curlsocktype purpose);
  static int OnClosed(void* self, curl_socket_t socket);
  static void Apply(std::pair<curl_socket_t, int>* socket, int bytes);

  std::vector<std::pair<curl_socket_t, int>> open_;  // socket, its mark
};

}  // namespace platform
