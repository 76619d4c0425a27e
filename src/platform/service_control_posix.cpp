#include <errno.h>

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/process.h"
#include "platform/service_control.h"

namespace platform {
namespace {

// The unit of a checked name; "--" ends the options, so nothing in it is read as one.
std::vector<std::string> SystemctlArguments(const ServiceControlTools& tools,
                                            std::vector<std::string> options,
                                            const std::wstring& name) {
  std::vector<std::string> argv = {tools.systemctl};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("--");
  argv.push_back(ToUtf8(name) + ".service");
  return argv;
}

}  // namespace

SystemServiceControl::SystemServiceControl(ServiceControlTools tools) : tools_(std::move(tools)) {}

ServiceStatus SystemServiceControl::QueryStatus(const std::wstring& name) {
  ServiceStatus status;
  status.waitHintMs = tools_.waitHintMs;
  if (!IsServiceName(name)) {
    status.state = ServiceState::kNotFound;
    return status;
  }
  CapturedRun run;
  int error =
      RunForOutput(SystemctlArguments(tools_, {"show", "--property=LoadState,ActiveState"}, name),
                   tools_.timeoutMs, &run);
  if (error == ENOENT) {
    status.state = ServiceState::kNotFound;
  } else if (error == 0 && run.exitCode == 0) {
    status.state = ServiceStateFromShow(run.output);
  }
  return status;
}

bool SystemServiceControl::RequestStop(const std::wstring& name) {
  if (!IsServiceName(name)) return false;
  CapturedRun run;
  // --no-block: systemd queues the stop and we poll, as for any service;
  // --no-ask-password: a password prompt would wait for an answer nobody gives.
  int error =
      RunForOutput(SystemctlArguments(tools_, {"stop", "--no-block", "--no-ask-password"}, name),
                   tools_.timeoutMs, &run);
  return error == 0 && run.exitCode == 0;
}

}  // namespace platform
