// LogCapture: every diagnostic log line written while it exists, from any thread.
// One capture at a time per process.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The texts of the lines (after the line prefix), in order.
  std::vector<std::string> lines() const;
  // Whether some line's text is exactly `text`.
  bool Has(const std::string& text) const;
  // Lines whose text starts with `prefix`.
  std::vector<std::string> Starting(const std::string& prefix) const;
};

}  // namespace testing_support
