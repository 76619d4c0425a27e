/*
 * Sets SO_RCVLOWAT on the sockets of one libcurl handle. The open and close callbacks keep a list
 * of live sockets with the mark last set on each, and Set and Clear work from that list.
 */
#include "platform/socket_read_threshold.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/curl_handle.h"

namespace platform {

void SocketReadThreshold::Attach(CURL* handle) {
  CurlSetOption(handle, CURLOPT_SOCKOPTFUNCTION, &SocketReadThreshold::OnOpened);
  CurlSetOption(handle, CURLOPT_SOCKOPTDATA, this);
  CurlSetOption(handle, CURLOPT_CLOSESOCKETFUNCTION, &SocketReadThreshold::OnClosed);
  CurlSetOption(handle, CURLOPT_CLOSESOCKETDATA, this);
}

void SocketReadThreshold::Set(int bytes) {
  if (open_.size() == 1) Apply(&open_.front(), bytes);
}

void SocketReadThreshold::Clear() {
  for (auto& socket : open_) Apply(&socket, 1);
}

void SocketReadThreshold::Apply(std::pair<curl_socket_t, int>* socket, int bytes) {
  // Saves a system call when the mark is already in place. A failed setsockopt leaves the record
  // alone, so a later call tries again.
  if (socket->second == bytes) return;
  if (setsockopt(socket->first, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) == 0) {
    socket->second = bytes;
  }
}

int SocketReadThreshold::OnOpened(void* self, curl_socket_t socket, curlsocktype) {
  static_cast<SocketReadThreshold*>(self)->open_.emplace_back(socket, 1);
  return CURL_SOCKOPT_OK;
}

int SocketReadThreshold::OnClosed(void* self, curl_socket_t socket) {
  auto& open = static_cast<SocketReadThreshold*>(self)->open_;
  open.erase(std::remove_if(open.begin(), open.end(),
                            [socket](const auto& entry) { return entry.first == socket; }),
             open.end());
  // This callback replaces libcurl's own close, so the descriptor must be closed here or it would
  // leak.
  return close(socket);
}

}  // namespace platform
