#include "platform/diag_log.h"

#include <atomic>
#include <csignal>

#include "platform/paths.h"

// The library's storage and its crash handler (SIGABRT, SIGFPE, SIGILL, SIGSEGV),
// installed at process start.
INITIALIZE_EASYLOGGINGPP

namespace {

// The library counts SIGINT among crashes; an interrupt is a request to stop, which
// each program handles (or dies of) as it sees fit.
const bool kInterruptIsNoCrash = std::signal(SIGINT, SIG_DFL) != SIG_ERR;

}  // namespace

namespace platform {

std::wstring LogFilePath(const std::wstring& workingFolder, const std::wstring& installerFileName) {
  std::wstring name = installerFileName;
  if (name.size() >= 4) name.replace(name.size() - 4, 4, L".log");
  return JoinPath(workingFolder, name);
}

namespace {
std::atomic<bool> g_toStandardOutput{true};
}  // namespace

void SetLogToStandardOutput(bool enabled) { g_toStandardOutput = enabled; }

void ConfigureDiagnosticLog(const std::wstring& logFile) {
  el::Configurations conf;
  conf.setToDefault();
  conf.set(el::Level::Info, el::ConfigurationType::Format, "%datetime--[Thread](%thread) %msg");
  conf.set(el::Level::Info, el::ConfigurationType::Enabled, "true");
  conf.set(el::Level::Info, el::ConfigurationType::ToStandardOutput,
           g_toStandardOutput ? "true" : "false");
  conf.set(el::Level::Info, el::ConfigurationType::ToFile, "true");
  conf.set(el::Level::Info, el::ConfigurationType::Filename, ToNativePath(logFile));
  el::Loggers::reconfigureLogger("default", conf);
}

}  // namespace platform
