// StopSignals: SIGINT and SIGTERM as requests to stop, heard on a thread of their
// own instead of ending the process wherever it happens to be.
//
// Block() holds both signals back in the calling thread and in every thread it
// starts later; call it first on the main thread, before any other thread exists.
// (Child processes start with no signal held back.) Watch() then hands each one to
// `onSignal` on the watcher's thread; destroying the object ends that thread.
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace platform {

class StopSignals {
 public:
  static void Block();
  // Null when the watcher cannot be set up (the signals then stay held back).
  static std::unique_ptr<StopSignals> Watch(std::function<void(int signal)> onSignal);
  ~StopSignals();

 private:
  StopSignals(int signalFd, int stopFd, std::function<void(int)> onSignal);
  void Run();

  int signalFd_;
  int stopFd_;
  std::function<void(int)> onSignal_;
  std::thread thread_;
};

}  // namespace platform
