// Env: every operating-system service the program uses, behind one object.
//
// Production code is handed Env::Default(); tests build an Env over fakes and a
// temporary root (tests/support/test_env.h). An Env owns its parts; the parts are
// thread-safe, so one Env is shared by all threads. Code below the window layer
// takes an Env& in its constructor instead of reaching for Default().
#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/file_system.h"
#include "platform/hardware_ids.h"
#include "platform/network_probe.h"
#include "platform/os_info.h"
#include "platform/process.h"
#include "platform/registry_store.h"
#include "platform/resources.h"
#include "platform/service_control.h"

namespace platform {

struct EnvParts {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<RegistryStore> registry;
  std::unique_ptr<OsInfo> os;
  std::unique_ptr<Resources> resources;
  std::unique_ptr<Display> display;
  std::unique_ptr<Processes> processes;
  std::unique_ptr<NetworkProbe> network;
  std::unique_ptr<HardwareIds> hardwareIds;
  std::unique_ptr<ServiceControl> services;
};

class Env {
 public:
  // REQUIRES: every part is set.
  explicit Env(EnvParts parts);
  ~Env();

  // The real system; built on first use, lives until the process ends.
  static Env& Default();
  // The parts Default() is made of, for tests that replace a few of them.
  static EnvParts SystemParts();

  Clock& clock() const { return *parts_.clock; }
  FileSystem& files() const { return *parts_.files; }
  RegistryStore& registry() const { return *parts_.registry; }
  OsInfo& os() const { return *parts_.os; }
  const Resources& resources() const { return *parts_.resources; }
  Display& display() const { return *parts_.display; }
  Processes& processes() const { return *parts_.processes; }
  NetworkProbe& network() const { return *parts_.network; }
  HardwareIds& hardwareIds() const { return *parts_.hardwareIds; }
  ServiceControl& services() const { return *parts_.services; }

  // The window host replaces the headless display with the real monitor's.
  void SetDisplay(std::unique_ptr<Display> display);

 private:
  EnvParts parts_;
};

}  // namespace platform
