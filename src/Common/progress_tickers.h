// ProgressTicker: a thread that moves the progress bar through one phase of the
// installation while the worker waits: verification shows 81 to 90 (one step per
// interval, then 90 once more), installation 91 to 99.
//
// The ticker starts in its constructor. Stop() is its stop flag: an atomic flag the
// thread reads before each step; it also cuts the current pause short, so a stopped
// ticker shows nothing more. The destructor stops and joins the thread, so a ticker
// never outlives its owner; `show` must stay callable until then. Stop() may be
// called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/sync.h"

class ProgressTicker {
 public:
  enum class Phase { kVerification, kInstallation };
  using Show = std::function<void(int percent)>;

  ProgressTicker(Phase phase, uint32_t stepMs, Show show);
  ~ProgressTicker();
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;

  void Stop();

 private:
  void RunVerification();
  void RunInstallation();
  // Pauses one step; false when the ticker was stopped meanwhile.
  bool Pause();

  const uint32_t stepMs_;
  const Show show_;
  std::atomic<bool> stopped_{false};
  platform::AutoResetEvent wake_;
  std::thread thread_;
};
