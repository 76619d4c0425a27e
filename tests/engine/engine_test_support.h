// Helpers of the engine tests: a capture of diagnostic log lines, an event tracker
// that records, a fake network probe, and loopback servers (HTTP and HTTPS with a
// test CA made once per process) with client settings that trust them.
#pragma once

#include <easylogging++.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/libcurl_tool.h"
#include "platform/network_probe.h"
#include "telemetry/event_tracker.h"
#include "test_ca.h"
#include "test_server.h"

namespace enginetest {

constexpr int64_t MiB = 1048576;

// Collects the text of every log line written while it exists.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> Lines() const;
  bool Contains(const std::string& text) const;
  int Count(const std::string& text) const;
};

struct Event {
  std::string category, action, label;
  bool sendNow = false;
  bool operator==(const Event& other) const {
    return category == other.category && action == other.action && label == other.label &&
           sendNow == other.sendNow;
  }
};

class RecordingTracker : public EventTracker {
 public:
  void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                  bool sendNow) override;
  std::vector<Event> Events() const;
  // Events of one category and action.
  std::vector<Event> Find(const std::string& category, const std::string& action) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

class FakeNetworkProbe : public platform::NetworkProbe {
 public:
  bool IsNetworkAlive(const std::string&) override { return alive; }
  std::atomic<bool> alive{true};
};

// The MD5 digest of `bytes` as 32 lower-case hex digits.
std::wstring Md5Hex(const std::string& bytes);

// The process-wide test CA (made on first use).
const testserver::TestCa& SharedCa();

// Client settings that trust the test CA, with short time-outs for tests.
CurlSettings TestCurlSettings();

// A started loopback server; HTTPS when `tls`.
class LoopbackServer {
 public:
  // `idleSeconds`: see TestServer::SetIdleSeconds; 0 keeps the library's limit.
  explicit LoopbackServer(bool tls, int idleSeconds = 0);
  testserver::TestServer& operator*() { return server_; }
  testserver::TestServer* operator->() { return &server_; }

 private:
  testserver::TestServer server_;
};

// Parameter name for HTTP/HTTPS parameterised tests.
inline std::string SchemeName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "Https" : "Http";
}

}  // namespace enginetest
