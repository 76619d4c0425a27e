/*
 * Collects log texts through an easylogging++ dispatch callback that is registered under one fixed
 * id for the lifetime of the capture. The library owns the callback object; the capture holds no
 * pointer and looks it up by id at every read.
 */
#include "support/log_capture.h"

#include <easylogging++.h>

#include <mutex>

namespace testing_support {
namespace {

class CaptureCallback : public el::LogDispatchCallback {
 public:
  std::vector<std::string> lines() const {
    // The copy is made under the lock, as other threads may be logging meanwhile.
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 protected:
  void handle(const el::LogDispatchData* data) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(data->logMessage()->message());
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

constexpr const char kCaptureId[] = "tests_log_capture";

CaptureCallback* Capture() { return el::Helpers::logDispatchCallback<CaptureCallback>(kCaptureId); }

}  // namespace

LogCapture::LogCapture() { el::Helpers::installLogDispatchCallback<CaptureCallback>(kCaptureId); }

LogCapture::~LogCapture() {
  el::Helpers::uninstallLogDispatchCallback<CaptureCallback>(kCaptureId);
}

std::vector<std::string> LogCapture::lines() const { return Capture()->lines(); }

bool LogCapture::Has(const std::string& text) const {
  for (const std::string& line : lines()) {
    if (line == text) return true;
  }
  return false;
}

std::vector<std::string> LogCapture::Starting(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& line : lines()) {
    // A search back from position 0 can only match at the start; an empty prefix matches every
    // line.
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

}  // namespace testing_support
