// ReportLogFile: where the report service's HTTP client writes its failures: one
// line per message, "[y/m/d-h:m:s] " (no zero padding) and the message, appended to
// "weblog.log" in the folder "Logs" beside the running executable. The folder is not
// created here; when the file cannot be opened the message is dropped.
// Thread-safe: each message is one append.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/file_system.h"

namespace telemetry {

class ReportLogFile {
 public:
  ReportLogFile(platform::Clock& clock, const platform::FileSystem& files, std::wstring path);
  // The file for an executable in `executableDir`.
  static std::wstring PathBeside(const std::wstring& executableDir);

  void Append(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  platform::Clock& clock_;
  const platform::FileSystem& files_;
  std::wstring path_;
};

}  // namespace telemetry
