// TestEnv: an Env whose files, known folders and registry live under a fresh
// temporary root that is removed at the end of the test, with a fake OS record and
// UI language. Parts can be swapped before use through parts().
#pragma once

#include <memory>
#include <string>

#include "platform/env.h"

namespace testing_support {

class FakeOsInfo : public platform::OsInfo {
 public:
  platform::OsRecord record;
  uint16_t languageId = 0x0409;
  platform::OsRecord Record() override { return record; }
  uint16_t UiLanguageId() override { return languageId; }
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
// the executable's folder ("bin", created) and the registry under it; the system's own
// parts for the rest.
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

}  // namespace testing_support
