// Shared pieces of the fuzz targets: the invariant check, input as text, files
// served from memory and an event tracker that keeps what it is told.
//
// Each target defines LLVMFuzzerTestOneInput over the real code; libFuzzer calls it
// in the fuzz build, the replay driver (replay_main.cpp) over the stored corpus in
// the test builds. This library's LLVMFuzzerInitialize silences the diagnostic log,
// which the parsers write to on every input. Single-threaded, as both drivers are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/file_system.h"
#include "telemetry/event_tracker.h"

// Aborts with the failed condition: a broken invariant is a finding.
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::Fail(#condition, __FILE__, __LINE__))

namespace fuzz {

[[noreturn]] void Fail(const char* condition, const char* file, int line);

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// `text` cut at each NUL byte: several inputs out of one.
std::vector<std::string> Fields(const std::string& text, size_t count);

// A file system whose ReadFile answers every path with `content`, without touching
// the disk; everything else is the real file system over a temporary root.
class MemoryFiles : public platform::FileSystem {
 public:
  MemoryFiles();
  bool ReadFile(const std::wstring& path, std::string* bytes) const override;
  std::string content;
};

// An Env over a temporary root whose files are a MemoryFiles. One per process.
platform::Env& MemoryEnv();
MemoryFiles& MemoryEnvFiles();

class KeepingEvents : public EventTracker {
 public:
  void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                  bool) override {
    events.push_back(category + "/" + action + "/" + label);
  }
  std::vector<std::string> events;
};

}  // namespace fuzz
