/*
 * Turns a printf-style message into one stamped log entry, formatting stamp and text in separate
 * fixed buffers and joining them for a single append.
 */
#include "telemetry/report_log_file.h"

#include <cstdarg>
#include <cstdio>

#include "platform/paths.h"

namespace telemetry {

ReportLogFile::ReportLogFile(platform::Clock& clock, const platform::FileSystem& files,
                             std::wstring path)
    : clock_(clock), files_(files), path_(std::move(path)) {}

std::wstring ReportLogFile::PathBeside(const std::wstring& executableDir) {
  return platform::JoinPath(platform::JoinPath(executableDir, L"Logs"), L"weblog.log");
}

void ReportLogFile::Append(const char* format, ...) {
  platform::LocalTime now = clock_.Now();
  char stamp[64];
  std::snprintf(stamp, sizeof(stamp), "[%u/%u/%u-%u:%u:%u] ", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  va_list args;
  va_start(args, format);
  // The line break comes from the caller's format. A longer message is cut to 1023 characters and
  // loses its ending, line break included.
  char message[1024];
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  files_.AppendFile(path_, std::string(stamp) + message);
}

}  // namespace telemetry
