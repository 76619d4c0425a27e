// TestEnv: an Env whose files, known folders and registry live under a fresh
// temporary root that is removed at the end of the test, with a fake OS record and
// UI language. Parts can be swapped before use through parts().
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/env.h"

namespace testing_support {

class FakeOsInfo : public platform::OsInfo {
 public:
  platform::OsRecord record;
  uint16_t languageId = 0x0409;
  platform::OsRecord Record() override { return record; }
  uint16_t UiLanguageId() override { return languageId; }
};

// Services answer their scripted states in order, the last one for ever after; a
// service without a script is not found. Thread-safe.
class FakeServiceControl : public platform::ServiceControl {
 public:
  void Script(const std::wstring& name, std::vector<platform::ServiceState> states,
              uint32_t waitHintMs);
  void RefuseStops() {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseStops_ = true;
  }
  // Runs inside each stop request.
  void OnStopRequest(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    onStop_ = std::move(hook);
  }
  // "status <name>" and "stop <name>", in order.
  std::vector<std::wstring> calls() const;
  platform::ServiceStatus QueryStatus(const std::wstring& name) override;
  bool RequestStop(const std::wstring& name) override;

 private:
  struct Service {
    std::vector<platform::ServiceState> states;
    size_t next = 0;
    uint32_t waitHintMs = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::wstring, Service> services_;
  std::vector<std::wstring> calls_;
  bool refuseStops_ = false;
  std::function<void()> onStop_;
};

// A temporary folder removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::wstring wpath() const;

 private:
  std::string path_;
};

// The Env parts of a test over `root`: program files ("opt"), temp ("tmp"), desktop,
// the executable's folder ("bin", created) and the registry under it; a
// FakeServiceControl with no services; the system's own parts for the rest.
platform::EnvParts TempRootParts(const TempDir& root);

class TestEnv {
 public:
  TestEnv();
  platform::Env& env() { return *env_; }
  const TempDir& root() const { return root_; }
  // Under root(): program files, temp, desktop, the executable's folder, the registry.
  std::wstring RootPath(const std::string& relative) const;
  FakeOsInfo& os() { return *os_; }

 private:
  TempDir root_;
  FakeOsInfo* os_ = nullptr;
  std::unique_ptr<platform::Env> env_;
};

// Whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Source tree and build tree of the build these tests belong to.
std::string SourceDir();
std::string BinaryDir();

// A fact of the product this build is for, from the build's product.env: "dir" (its folder),
// "package", "caption", "version", "downloader_id", "software_name"; empty when missing. Read at
// run time, so another product's build compiles the tests unchanged.
std::string ProductFact(const std::string& key);
// A field of the stand-in's answer for the built product, as its folder's vendor-sim.json gives
// it ("{https}/..." and the like unexpanded); empty when missing.
std::string ProductAnswer(const std::string& field);

}  // namespace testing_support
