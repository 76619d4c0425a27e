// Shared pieces of the configuration tests: an Env over a temporary root with a
// manual clock, a recording event tracker, a switchable system probe, a capture of
// the diagnostic log, and the vendor stand-in's update service on loopback (HTTP and
// HTTPS with its CA), whose primary and regional hosts are told apart by name:
// "127.0.0.1:<port>" is the primary host, "localhost:<port>" the regional one.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/CConfigure.h"
#include "platform/code_page.h"
#include "platform/env.h"
#include "recorder.h"
#include "server.h"
#include "support/fixture_product.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/test_env.h"

namespace config_test {

struct Event {
  std::string category, action, label;
  bool sendNow;
};

class RecordingTracker : public EventTracker {
 public:
  void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                  bool sendNow) override;
  std::vector<Event> events() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

class FakeSystemProbe : public SystemProbe {
 public:
  std::atomic<bool> wow64{false};
  std::atomic<bool> localConfigFile{false};
  bool isWow64() override { return wow64; }
  bool hasLocalConfigFile() override { return localConfigFile; }
};

using testing_support::LogCapture;

// An Env over a temporary root: files, registry and known folders live there, and
// time moves only when someone sleeps on the clock.
class ConfigEnv {
 public:
  ConfigEnv();
  platform::Env& env() { return *env_; }
  testing_support::ManualClock& clock() { return *clock_; }
  std::wstring Path(const std::string& relative) const;

 private:
  testing_support::TempDir root_;
  testing_support::ManualClock* clock_ = nullptr;
  std::unique_ptr<platform::Env> env_;
};

// The vendor stand-in with the update service, started on free ports.
class UpdateSim {
 public:
  // Answers for the tests' product (support/fixture_product.h), or for `productDirs`.
  explicit UpdateSim(
      const std::string& dataDir = std::string(),
      const std::vector<std::string>& productDirs = testing_support::FixtureProductDirs());
  ~UpdateSim();
  vendor_sim::Recorder& recorder() { return recorder_; }
  vendor_sim::Server& server() { return *server_; }
  UpdateHosts HttpsHosts() const;
  UpdateHosts HttpHosts() const;
  // Client settings that trust the stand-in's CA, with short time-outs.
  CurlSettings Curl() const;
  // The only request recorded for `path` (an empty one, and a test failure, otherwise).
  vendor_sim::RecordedRequest OnlyRequest(const std::string& path);

 private:
  vendor_sim::Recorder recorder_;
  std::unique_ptr<vendor_sim::Server> server_;
};

// A record with the shipped ids (159, 1033, site 10) wired to the stand-in.
class ConfigTest : public ::testing::Test {
 protected:
  ConfigTest();
  ConfigureServices Services(const UpdateHosts& hosts);
  std::unique_ptr<CConfigure> MakeConfig(int siteId = 10, int downloaderId = 159);

  ConfigEnv env_;
  RecordingTracker events_;
  FakeSystemProbe system_;
  LogCapture log_;
  UpdateSim sim_;
  const EngineContext engine_{env_.env(), events_, sim_.Curl()};
};

// The configuration file of this build (the generated configure/configure.xml).
std::string ShippedConfigureXml();

}  // namespace config_test
