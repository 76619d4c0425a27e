#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/diag_log.h"
#include "support/test_env.h"

// Run by libFuzzer, and by the replay driver, before the first input: thousands of
// inputs a second would each write their log lines.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  el::Configurations conf;
  conf.setToDefault();
  conf.setGlobally(el::ConfigurationType::Enabled, "false");
  el::Loggers::reconfigureLogger("default", conf);
  return 0;
}

namespace fuzz {

void Fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::abort();
}

std::vector<std::string> Fields(const std::string& text, size_t count) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (fields.size() + 1 < count) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) break;
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  fields.push_back(start <= text.size() ? text.substr(start) : std::string());
  fields.resize(count);
  return fields;
}

MemoryFiles::MemoryFiles() : platform::FileSystem(platform::FileSystem::SystemKnownFolders()) {}

bool MemoryFiles::ReadFile(const std::wstring&, std::string* bytes) const {
  *bytes = content;
  return true;
}

platform::Env& MemoryEnv() {
  static testing_support::TempDir* root = new testing_support::TempDir;
  static platform::Env* env = [] {
    platform::EnvParts parts = testing_support::TempRootParts(*root);
    parts.files = std::make_unique<MemoryFiles>();
    return new platform::Env(std::move(parts));
  }();
  return *env;
}

MemoryFiles& MemoryEnvFiles() { return static_cast<MemoryFiles&>(MemoryEnv().files()); }

}  // namespace fuzz
