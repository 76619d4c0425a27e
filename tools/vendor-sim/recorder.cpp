/*
 * Keeps received requests in the order they were recorded and at most one fault per path, all
 * under one mutex. Server threads call Record and TakeFault, while readers get copies from All and
 * To, or block in WaitFor until Record wakes them.
 */
#include "recorder.h"

#include <strings.h>

namespace vendor_sim {

std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

void Recorder::Record(RecordedRequest request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::move(request));
  }
  // Wakes all waiters, since they may be waiting for different paths and each must recount.
  recorded_.notify_all();
}

std::vector<RecordedRequest> Recorder::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> Recorder::To(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<RecordedRequest> matching;
  for (const RecordedRequest& request : requests_) {
    if (request.path == path) matching.push_back(request);
  }
  return matching;
}

bool Recorder::WaitFor(const std::string& path, size_t count,
                       std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Recounts the whole log at each check, so requests recorded before the call count too.
  return recorded_.wait_for(lock, timeout, [&] {
    size_t seen = 0;
    for (const RecordedRequest& request : requests_) {
      if (request.path == path) ++seen;
    }
    return seen >= count;
  });
}

void Recorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

void Recorder::SetFault(const std::string& path, Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces an earlier fault on the path, including what was left of its count.
  faults_[path] = fault;
}

void Recorder::ClearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

std::optional<Fault> Recorder::TakeFault(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = faults_.find(path);
  if (found == faults_.end()) return std::nullopt;
  Fault fault = found->second;
  // With times 2, the first call leaves 1 and the second reaches 0 and erases the entry; 0 or -1
  // is never counted down.
  if (found->second.times > 0 && --found->second.times == 0) faults_.erase(found);
  return fault;
}

}  // namespace vendor_sim
