#include "sim_fixture.h"

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "support/stand_in_weblog.h"
#include "telemetry_services.h"

namespace telemetry_test {

void SimFixture::SetUp() {
  server_ = std::make_unique<vendor_sim::Server>(vendor_sim::Options(), recorder_);
  vendor_sim::RegisterTelemetryServices(*server_, recorder_, server_->options());
  std::string error;
  // A failed start leaves SetUp here, and GoogleTest then skips the test body.
  ASSERT_TRUE(server_->Start(&error)) << error;
  platform::AdapterInfo ethernet;
  ethernet.index = 2;
  ethernet.description = "PCI eth0";
  ethernet.type = platform::kAdapterTypeEthernet;
  // Report tests expect these bytes as the mac text "001A2B3C4D5E".
  ethernet.address = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  ids_.adapters = {ethernet};
  std::filesystem::create_directories(platform::ToNativePath(testEnv_.RootPath("work")));
}

void SimFixture::TearDown() { server_->Stop(); }

telemetry::WebLogConfig SimFixture::Config() const {
  return testing_support::StandInWebLogConfig(*server_, testEnv_.RootPath("work"));
}

std::unique_ptr<telemetry::WebLog> SimFixture::MakeWebLog() {
  return std::make_unique<telemetry::WebLog>(testEnv_.env(), ids_, Config());
}

std::string SimFixture::WorkingFile(const std::string& name) const {
  return platform::ToNativePath(testEnv_.RootPath("work/" + name));
}

void SimFixture::WriteWorkingFile(const std::string& name, const std::string& text) const {
  std::ofstream(WorkingFile(name), std::ios::binary) << text;
}

}  // namespace telemetry_test
