// SystemInfoProbe: the configuration's two machine facts answered by the system
// services (FuntionImpl::isWow64 and hasLocalConfigFile) over an Env. As thread-safe
// as the Env; the Env is not owned and must outlive the probe.
#pragma once

#include "config/system_probe.h"
#include "platform/env.h"

class SystemInfoProbe : public SystemProbe {
 public:
  explicit SystemInfoProbe(platform::Env& env) : env_(env) {}
  bool isWow64() override;
  bool hasLocalConfigFile() override;

 private:
  platform::Env& env_;
};
