#include "config_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "support/fixture_product.h"
#include "update_service.h"

namespace config_test {

void RecordingTracker::TrackEvent(const std::string& category, const std::string& action,
                                  const std::string& label, bool sendNow) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(Event{category, action, label, sendNow});
}

std::vector<Event> RecordingTracker::events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy made under the lock, so a test can walk it while other threads still report.
  return events_;
}

ConfigEnv::ConfigEnv() {
  platform::EnvParts parts = testing_support::TempRootParts(root_);
  auto clock = std::make_unique<testing_support::ManualClock>();
  // The pointer is taken before the move; from then on the Env owns the clock.
  clock_ = clock.get();
  parts.clock = std::move(clock);
  env_ = std::make_unique<platform::Env>(std::move(parts));
}

std::wstring ConfigEnv::Path(const std::string& relative) const {
  return platform::FromNativePath(root_.path() + "/" + relative);
}

UpdateSim::UpdateSim(const std::string& dataDir, const std::vector<std::string>& productDirs) {
  vendor_sim::Options options;
  options.productDirs = productDirs;
  options.dataDir = dataDir;
  server_ = std::make_unique<vendor_sim::Server>(options, recorder_);
  vendor_sim::UpdateData data;
  std::string error;
  EXPECT_TRUE(vendor_sim::LoadUpdateData(options, {}, &data, &error)) << error;
  vendor_sim::RegisterUpdateService(*server_, data);
  EXPECT_TRUE(server_->Start(&error)) << error;
}

UpdateSim::~UpdateSim() { server_->Stop(); }

UpdateHosts UpdateSim::HttpsHosts() const {
  std::string port = std::to_string(server_->HttpsPort());
  return UpdateHosts{"127.0.0.1:" + port, "localhost:" + port};
}

UpdateHosts UpdateSim::HttpHosts() const {
  std::string port = std::to_string(server_->HttpPort());
  return UpdateHosts{"127.0.0.1:" + port, "localhost:" + port};
}

CurlSettings UpdateSim::Curl() const {
  CurlSettings curl;
  curl.caFile = server_->CaFile();
  curl.requestSilenceSeconds = 10;
  curl.requestConnectTimeoutMs = 3000;
  return curl;
}

vendor_sim::RecordedRequest UpdateSim::OnlyRequest(const std::string& path) {
  std::vector<vendor_sim::RecordedRequest> requests = recorder_.To(path);
  EXPECT_EQ(requests.size(), 1u) << "requests to " << path;
  // On a wrong count the test goes on with an empty request instead of indexing past the end.
  return requests.size() == 1 ? requests[0] : vendor_sim::RecordedRequest{};
}

ConfigTest::ConfigTest() = default;

ConfigureServices ConfigTest::Services(const UpdateHosts& hosts) {
  ConfigureServices services;
  services.engine = &engine_;
  services.system = &system_;
  services.hosts = hosts;
  return services;
}

std::unique_ptr<CConfigure> ConfigTest::MakeConfig(int siteId, int downloaderId) {
  return std::make_unique<CConfigure>(downloaderId, 1033, siteId, Services(sim_.HttpsHosts()));
}

std::string ShippedConfigureXml() {
  std::ifstream in(testing_support::BinaryDir() + "/generated/configure.xml", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A file that cannot be opened yields an empty string.
  return text.str();
}

}  // namespace config_test
