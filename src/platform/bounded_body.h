// BoundedBody: where an HTTP answer read into memory goes, and how much of it may be
// read. Every client that collects an answer in memory hands libcurl this sink, so
// no server can make the program hold more than a limit it chose: a larger answer
// ends its transfer (libcurl returns CURLE_WRITE_ERROR) with the bytes up to the
// limit kept. Header-only; one sink serves one transfer on one thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace platform {

struct BoundedBody {
  // REQUIRES: keep <= limit. A null `text` refuses every byte.
  BoundedBody(std::string* text, size_t limit, size_t keep)
      : text(text), limit(limit), keep(keep) {}
  BoundedBody(std::string* text, size_t limit) : BoundedBody(text, limit, limit) {}

  std::string* text;  // receives the first `keep` bytes; not owned
  size_t limit;       // bytes that may be read; the block that passes it ends the transfer
  size_t keep;        // bytes kept of those read (a header text cut to its buffer)
  size_t received = 0;

  bool overLimit() const { return received > limit; }
};

// The libcurl write callback of a BoundedBody (`userdata`).
inline size_t CollectBounded(char* data, size_t size, size_t count, void* userdata) {
  auto* body = static_cast<BoundedBody*>(userdata);
  size_t bytes = size * count;
  if (!body || !body->text) return 0;
  if (body->text->size() < body->keep) {
    body->text->append(data, std::min(bytes, body->keep - body->text->size()));
  }
  body->received += bytes;
  // Anything but the block's size ends the transfer.
  return body->overLimit() ? 0 : bytes;
}

}  // namespace platform
