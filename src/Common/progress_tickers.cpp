/*
 * A worker thread reports rising percentages at a fixed interval until its range is used up or a
 * stop wakes it.
 */
#include "Common/progress_tickers.h"

ProgressTicker::ProgressTicker(Phase phase, uint32_t stepMs, Show show)
    : stepMs_(stepMs), show_(std::move(show)) {
  thread_ = std::thread([this, phase] {
    if (phase == Phase::kVerification) {
      RunVerification();
    } else {
      RunInstallation();
    }
  });
}

ProgressTicker::~ProgressTicker() {
  Stop();
  thread_.join();
}

void ProgressTicker::Stop() {
  // Set before the event, so the woken thread finds the flag when Pause() tests it.
  stopped_ = true;
  wake_.Set();
}

bool ProgressTicker::Pause() {
  wake_.Wait(stepMs_);
  return !stopped_;
}

void ProgressTicker::RunVerification() {
  int i = 0;
  while (!stopped_ && i < 10) {
    show_(81 + i);
    if (!Pause()) return;
    ++i;
  }
  if (i == 10) show_(90);
}

void ProgressTicker::RunInstallation() {
  int i = 0;
  while (!stopped_ && i < 10) {
    int value = 91 + i;
    ++i;
    // The tenth step would give 91 + 9 = 100, which is skipped.
    if (value < 100) {
      show_(value);
      if (!Pause()) return;
    }
  }
}
