// Recorder: what the vendor stand-in received, and how it is told to misbehave.
//
// Every request that reaches a route of the Server is recorded before it is answered
// (scheme, method, decoded path, raw query, headers, body), so a client call that
// has returned can be checked at once. Faults are set per path and are applied by
// the Server before the service sees the request. Thread-safe: the listeners record
// from their worker threads while tests read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vendor_sim {

struct RecordedRequest {
  std::string scheme;  // "http" or "https"
  std::string method;
  std::string path;   // decoded path without the query
  std::string query;  // raw text after '?', undecoded; empty when none
  std::multimap<std::string, std::string> headers;  // names as sent
  std::string body;

  // First value of a header, compared case-insensitively; empty when absent.
  std::string Header(const std::string& name) const;
};

enum class FaultKind {
  kEmpty,     // 200 with an empty body
  kStatus,    // `status` with an empty body
  kHugeBody,  // 200 with `bodyBytes` bytes of 'A', streamed
  kSlow,      // waits `delayMs`, then answers normally
  kAnswer,    // `status` with `body`, in place of the service's own answer
  kRate,      // answers normally, a file route at most `bodyBytes` bytes a second
};

struct Fault {
  FaultKind kind = FaultKind::kEmpty;
  int status = 500;
  size_t bodyBytes = 64u << 20;
  int delayMs = 0;
  std::string body;
  // How many requests the fault hits; zero or negative: until cleared.
  int times = -1;
};

// Shorthand for a kAnswer fault.
inline Fault Answer(int status, std::string body, int times = -1) {
  Fault fault;
  fault.kind = FaultKind::kAnswer;
  fault.status = status;
  fault.body = std::move(body);
  fault.times = times;
  return fault;
}

class Recorder {
 public:
  void Record(RecordedRequest request);
  std::vector<RecordedRequest> All() const;
  std::vector<RecordedRequest> To(const std::string& path) const;
  // Waits until at least `count` requests to `path` were recorded; false on timeout.
  bool WaitFor(const std::string& path, size_t count, std::chrono::milliseconds timeout) const;
  void Clear();

  void SetFault(const std::string& path, Fault fault);
  void ClearFaults();
  // The fault for the next request to `path`, counting it against `times`.
  std::optional<Fault> TakeFault(const std::string& path);

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable recorded_;
  std::vector<RecordedRequest> requests_;
  std::map<std::string, Fault> faults_;
};

}  // namespace vendor_sim
