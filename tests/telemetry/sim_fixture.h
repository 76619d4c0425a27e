// SimFixture: a vendor stand-in with the telemetry services on loopback, a test Env,
// fake hardware ids and a WebLogConfig pointing every address at the stand-in.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/hardware_ids.h"
#include "recorder.h"
#include "server.h"
#include "support/test_env.h"
#include "telemetry/weblog.h"
#include "telemetry/weblog_config.h"

namespace telemetry_test {

class FakeHardwareIds : public platform::HardwareIds {
 public:
  bool volumeKnown = true;
  uint32_t volumeSerial = 0x1A2B3C4D;
  bool routeKnown = false;
  uint32_t routeIndex = 0;
  bool adaptersKnown = true;
  std::vector<platform::AdapterInfo> adapters;

  bool SystemVolumeSerial(uint32_t* serial) override {
    *serial = volumeSerial;
    return volumeKnown;
  }
  bool BestInterface(const std::string&, uint32_t* index) override {
    *index = routeIndex;
    return routeKnown;
  }
  bool Adapters(std::vector<platform::AdapterInfo>* out) override {
    *out = adapters;
    return adaptersKnown;
  }
};

// One PCI Ethernet adapter 00:1A:2B:3C:4D:5E, so the client id is "1A2B3C4D001A2B3C4D5E".
inline constexpr char kClientId[] = "1A2B3C4D001A2B3C4D5E";

class SimFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  telemetry::WebLogConfig Config() const;
  std::unique_ptr<telemetry::WebLog> MakeWebLog();
  // The path of a file in the working directory the WebLogs of this fixture use.
  std::string WorkingFile(const std::string& name) const;
  void WriteWorkingFile(const std::string& name, const std::string& text) const;

  std::vector<vendor_sim::RecordedRequest> To(const std::string& path) const {
    return recorder_.To(path);
  }

  testing_support::TestEnv testEnv_;
  FakeHardwareIds ids_;
  vendor_sim::Recorder recorder_;
  std::unique_ptr<vendor_sim::Server> server_;
};

}  // namespace telemetry_test
