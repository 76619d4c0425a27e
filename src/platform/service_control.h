// ServiceControl: the state of a named system service and a request to stop it (what
// OpenService, QueryServiceStatus and ControlService answer on Windows).
//
// SystemServiceControl asks systemd through systemctl, run as a child with an argument
// vector and a time limit, about the unit "<name>.service". Without systemctl the
// service is not found; when systemctl runs but cannot answer (no systemd, no bus,
// time limit) its state cannot be read. Tests hand in a fake. Thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class ServiceState { kNotFound, kStopped, kStarting, kRunning, kStopping, kUnreadable };

struct ServiceStatus {
  ServiceState state = ServiceState::kUnreadable;
  // How long to wait before asking again while the service changes state.
  uint32_t waitHintMs = 0;
};

class ServiceControl {
 public:
  virtual ~ServiceControl() = default;
  virtual ServiceStatus QueryStatus(const std::wstring& name) = 0;
  // Asks the service to stop without waiting for it; true when the request was accepted.
  virtual bool RequestStop(const std::wstring& name) = 0;
};

// The status in the output of "systemctl show --property=LoadState,ActiveState"
// ("Key=Value" lines, any order); kUnreadable when either line is missing or unknown.
ServiceState ServiceStateFromShow(const std::string& output);

// Whether `name` can name a systemd unit ([A-Za-z0-9:_.@-] and "\"); other names
// are never passed to systemctl.
bool IsServiceName(const std::wstring& name);

struct ServiceControlTools {
  std::string systemctl = "systemctl";
  // Limit for one systemctl run.
  uint32_t timeoutMs = 5000;
  // The wait hint reported for every service: systemd gives none.
  uint32_t waitHintMs = 500;
};

class SystemServiceControl : public ServiceControl {
 public:
  explicit SystemServiceControl(ServiceControlTools tools = {});
  ServiceStatus QueryStatus(const std::wstring& name) override;
  bool RequestStop(const std::wstring& name) override;

 private:
  ServiceControlTools tools_;
};

}  // namespace platform
