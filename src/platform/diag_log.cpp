#include "platform/diag_log.h"

#include "platform/paths.h"

// The library's storage and its crash handler (SIGFPE, SIGILL, SIGSEGV, SIGINT),
// installed at process start.
INITIALIZE_EASYLOGGINGPP

namespace platform {

std::wstring LogFilePath(const std::wstring& workingFolder, const std::wstring& installerFileName) {
  std::wstring name = installerFileName;
  if (name.size() >= 4) name.replace(name.size() - 4, 4, L".log");
  return JoinPath(workingFolder, name);
}

void ConfigureDiagnosticLog(const std::wstring& logFile) {
  el::Configurations conf;
  conf.setToDefault();
  conf.set(el::Level::Info, el::ConfigurationType::Format, "%datetime--[Thread](%thread) %msg");
  conf.set(el::Level::Info, el::ConfigurationType::Enabled, "true");
  conf.set(el::Level::Info, el::ConfigurationType::ToStandardOutput, "true");
  conf.set(el::Level::Info, el::ConfigurationType::ToFile, "true");
  conf.set(el::Level::Info, el::ConfigurationType::Filename, ToNativePath(logFile));
  el::Loggers::reconfigureLogger("default", conf);
}

}  // namespace platform
