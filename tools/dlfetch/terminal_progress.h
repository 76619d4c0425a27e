// TerminalProgress: shows download progress on standard output. On a terminal it
// redraws one bar line (bytes, percentage, speed, time left) up to ten times a
// second; otherwise it prints a plain line about once a second and at the end.
// Used from the downloading thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

#include "engine/download_progress_receiver.h"

class TerminalProgress : public DownloadProgressReceiver {
 public:
  TerminalProgress(FILE* out, bool terminal);
  void ReportProgress(int64_t downloaded, int64_t total) override;
  // Ends the bar line (if one is shown).
  void Finish();

  // "12.3 MiB" style size text.
  static std::string Size(double bytes);
  // "1:02:03" or "2:03"; "--:--" when unknown.
  static std::string Duration(double seconds);

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(int64_t downloaded, int64_t total, bool final);
  double Speed() const;

  FILE* out_;
  bool terminal_;
  bool drawn_ = false;
  Clock::time_point lastDraw_{};
  std::deque<std::pair<Clock::time_point, int64_t>> samples_;
  int64_t lastShown_ = -1;
};
