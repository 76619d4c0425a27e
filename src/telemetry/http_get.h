// HttpGet: the report service's plain GET, made the way the vendor's services
// expect it (a fixed browser User-Agent, "Accept-Language: zh-cn", gzip/deflate
// decoded, no caching). The environment's proxy variables apply. 6000 ms to connect
// and at most 6000 ms without receiving a byte. Keeps no state: thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace telemetry {

// Answers longer than this are treated as failed reads, so a broken or hostile
// server cannot make the program hold an unbounded answer.
inline constexpr size_t kMaxGetAnswerBytes = 4u << 20;

struct HttpGetOptions {
  std::string caFile;      // trust anchors for HTTPS; empty: the system's
  uint32_t agentTick = 0;  // the millisecond timer shown in the agent name "Agent<tick>"
};

// GETs `url` and, when the status is 200, appends exactly the answer's bytes to
// `body` and returns 0. Any other status, a connection or read failure, or an
// answer above kMaxGetAnswerBytes returns -1 and leaves `body` as it was.
int HttpGet(const std::string& url, std::string* body, const HttpGetOptions& options);

}  // namespace telemetry
