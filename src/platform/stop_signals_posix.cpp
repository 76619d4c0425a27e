/*
 * Delivers SIGINT and SIGTERM to a callback by reading a signalfd on a watcher thread, while an
 * eventfd tells that thread to end. Block must have run first, or the signals take their normal
 * action instead of waiting for the descriptor.
 */
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/stop_signals.h"

namespace platform {
namespace {

sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void StopSignals::Block() {
  sigset_t set = StopSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::unique_ptr<StopSignals> StopSignals::Watch(std::function<void(int signal)> onSignal) {
  sigset_t set = StopSet();
  int signalFd = signalfd(-1, &set, SFD_CLOEXEC);
  if (signalFd < 0) return nullptr;
  int stopFd = eventfd(0, EFD_CLOEXEC);
  if (stopFd < 0) {
    close(signalFd);
    return nullptr;
  }
  return std::unique_ptr<StopSignals>(new StopSignals(signalFd, stopFd, std::move(onSignal)));
}

StopSignals::StopSignals(int signalFd, int stopFd, std::function<void(int)> onSignal)
    : signalFd_(signalFd), stopFd_(stopFd), onSignal_(std::move(onSignal)) {
  // Started in the body, once the fields that Run reads are set.
  thread_ = std::thread([this] { Run(); });
}

StopSignals::~StopSignals() {
  uint64_t one = 1;
  // Retried on EINTR, since without this write the join below would wait forever.
  while (write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  // The thread must be gone before the descriptors it polls are closed.
  thread_.join();
  close(signalFd_);
  close(stopFd_);
}

void StopSignals::Run() {
  for (;;) {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stop is checked first, so a signal arriving together with it is not delivered.
    if (fds[1].revents != 0) return;
    signalfd_siginfo info;
    if (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      // Runs on the watcher's thread, so the callback must not destroy this object: the thread
      // would be joining itself.
      onSignal_(static_cast<int>(info.ssi_signo));
    }
  }
}

}  // namespace platform
