// Helpers of the system tests: the argv_dump child's report and the diagnostic log
// of one test.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/diag_log.h"
#include "platform/paths.h"
#include "support/test_env.h"

namespace system_tests {

// The folder of the running test executable, where the build puts its helper programs.
inline std::string ProgramFolder() {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  return self.substr(0, self.rfind('/'));
}

inline std::string ArgvDumpProgram() { return ProgramFolder() + "/argv_dump"; }


inline bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

// What argv_dump wrote: working folder, uid, gid, HOME and argv.
struct ChildReport {
  std::string cwd, uid, gid, home;
  std::vector<std::string> argv;
};

// Waits up to `timeoutMs` for the report at `path`; false when none came.
inline bool ReadChildReport(const std::string& path, ChildReport* report, int timeoutMs = 10000) {
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    std::ifstream probe(path);
    if (probe.good()) {
      std::vector<std::string> fields;
      std::string all = testing_support::ReadFileBytes(path);
      for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\0', start);
        fields.push_back(all.substr(start, end - start));
        start = end + 1;
      }
      if (fields.size() < 4) return false;
      *report = {fields[0], fields[1], fields[2], fields[3], {fields.begin() + 4, fields.end()}};
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Directs the diagnostic log to a file of its own for one test.
class LogCapture {
 public:
  explicit LogCapture(const testing_support::TempDir& dir) : path_(dir.path() + "/test.log") {
    platform::ConfigureDiagnosticLog(platform::FromNativePath(path_));
  }
  std::string Text() const {
    el::Loggers::getLogger("default")->flush();
    return testing_support::ReadFileBytes(path_);
  }

 private:
  std::string path_;
};

}  // namespace system_tests
