/*
 * Backs the engine tests with log capture, event recording and a loopback server that test clients
 * trust. Log lines pass from the easylogging++ dispatcher through one callback into a vector
 * shared by the process, which LogCapture allocates on construction and frees on destruction under
 * one mutex. The TLS server and the client settings meet in SharedCa: the server is built with it
 * and the settings name its CA file, so both must come from the same object.
 */
#include "engine_test_support.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cwchar>
#include <memory>

#include "support/test_env.h"

namespace enginetest {
namespace {

std::mutex gLinesMutex;
// Null while no capture exists, and the callback then drops the line. One pointer serves the
// process, so captures must not overlap: a second would replace the first one's vector.
std::vector<std::string>* gLines = nullptr;

class CaptureCallback : public el::LogDispatchCallback {
 protected:
  void handle(const el::LogDispatchData* data) override {
    std::lock_guard<std::mutex> lock(gLinesMutex);
    if (gLines) gLines->push_back(data->logMessage()->message());
  }
};

constexpr const char* kCaptureId = "enginetest-capture";

}  // namespace

LogCapture::LogCapture() {
  std::lock_guard<std::mutex> lock(gLinesMutex);
  gLines = new std::vector<std::string>;
  el::Helpers::installLogDispatchCallback<CaptureCallback>(kCaptureId);
}

LogCapture::~LogCapture() {
  // Uninstalled first so that no new line is dispatched here; a late one meets the lock and then a
  // null pointer, not a freed vector.
  el::Helpers::uninstallLogDispatchCallback<CaptureCallback>(kCaptureId);
  std::lock_guard<std::mutex> lock(gLinesMutex);
  delete gLines;
  gLines = nullptr;
}

std::vector<std::string> LogCapture::Lines() const {
  std::lock_guard<std::mutex> lock(gLinesMutex);
  return *gLines;
}

bool LogCapture::Contains(const std::string& text) const { return Count(text) > 0; }

int LogCapture::Count(const std::string& text) const {
  std::vector<std::string> lines = Lines();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(text) != std::string::npos;
  }));
}

void RecordingTracker::TrackEvent(const std::string& category, const std::string& action,
                                  const std::string& label, bool sendNow) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back({category, action, label, sendNow});
}

std::vector<Event> RecordingTracker::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<Event> RecordingTracker::Find(const std::string& category,
                                          const std::string& action) const {
  std::vector<Event> found;
  for (const Event& e : Events()) {
    if (e.category == category && e.action == action) found.push_back(e);
  }
  return found;
}

std::wstring Md5Hex(const std::string& bytes) {
  unsigned char digest[16];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  std::wstring hex;
  for (unsigned char byte : digest) {
    // Two digits and the terminator: byte 10 becomes 0a, and 16 bytes give 32 digits.
    wchar_t pair[3];
    swprintf(pair, 3, L"%02x", byte);
    hex += pair;
  }
  return hex;
}

const testserver::TestCa& SharedCa() {
  // Static like the CA made in it, so that the folder object lasts beyond the first call, until
  // the process ends.
  static testing_support::TempDir folder;
  static testserver::TestCa ca = [] {
    testserver::TestCa made;
    if (!testserver::TestCa::Make(folder.path(), &made)) ADD_FAILURE() << "test CA not made";
    return made;
  }();
  return ca;
}

CurlSettings TestCurlSettings() {
  CurlSettings s;
  s.caFile = SharedCa().caFile;
  // Shorter than production, yet roomy enough for TLS under sanitizers on two cores.
  s.rangeTimeoutMs = 5000;
  s.rangeConnectTimeoutMs = 3000;
  s.requestSilenceSeconds = 10;
  s.requestConnectTimeoutMs = 5000;
  s.postTimeoutMs = 10000;
  s.postConnectTimeoutMs = 5000;
  return s;
}

LoopbackServer::LoopbackServer(bool tls, int idleSeconds) : server_(tls ? &SharedCa() : nullptr) {
  if (idleSeconds > 0) server_.SetIdleSeconds(idleSeconds);
  EXPECT_TRUE(server_.Start());
}

}  // namespace enginetest
