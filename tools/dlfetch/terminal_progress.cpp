/*
 * Turns the engine's byte counts into a redrawn bar or plain text lines. Each report is clamped to
 * the total and added to a short window of timed samples, then drawn if the interval has passed or
 * the count has just reached the total. Speed and time left come from that window, and Finish
 * closes the bar line after the last report.
 */
#include "terminal_progress.h"

#include <algorithm>

namespace {

constexpr auto kSpeedWindow = std::chrono::seconds(2);
constexpr int kBarWidth = 30;

}  // namespace

TerminalProgress::TerminalProgress(FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

std::string TerminalProgress::Size(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  // Stops at TiB so the index stays inside the table; 1536 gives "1.5 KiB".
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    unit++;
  }
  char text[32];
  snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

std::string TerminalProgress::Duration(double seconds) {
  if (seconds < 0 || seconds > 360000) return "--:--";
  // Rounding comes before the split, so 3599.6 becomes 3600 and prints "1:00:00".
  long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600) {
    snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

double TerminalProgress::Speed() const {
  if (samples_.size() < 2) return 0;
  double seconds =
      std::chrono::duration<double>(samples_.back().first - samples_.front().first).count();
  return seconds > 0 ? (samples_.back().second - samples_.front().second) / seconds : 0;
}

void TerminalProgress::ReportProgress(int64_t downloaded, int64_t total) {
  // The engine counts one byte per task on top of the file's bytes.
  downloaded = std::min(downloaded, total);
  Clock::time_point now = Clock::now();
  // Sampled even when nothing is drawn, so the speed covers skipped reports too.
  samples_.emplace_back(now, downloaded);
  while (samples_.size() > 2 && now - samples_.front().first > kSpeedWindow) samples_.pop_front();
  auto interval = terminal_ ? std::chrono::milliseconds(100) : std::chrono::milliseconds(1000);
  // Completion skips the interval, but lastShown_ stops repeated full counts from forcing more
  // draws.
  bool complete = downloaded == total && downloaded != lastShown_;
  if (!complete && now - lastDraw_ < interval) return;
  lastDraw_ = now;
  Draw(downloaded, total, complete);
}

void TerminalProgress::Draw(int64_t downloaded, int64_t total, bool final) {
  lastShown_ = downloaded;
  double fraction = total > 0 ? static_cast<double>(downloaded) / total : 0;
  double speed = final ? 0 : Speed();
  std::string eta = speed > 0 ? Duration((total - downloaded) / speed) : Duration(-1);
  std::string speedText = speed > 0 ? Size(speed) + "/s" : "-";
  if (terminal_) {
    // The clamp in ReportProgress keeps the fraction at most 1, so the dash count cannot go
    // negative; 0.5 gives 15 of each.
    int filled = static_cast<int>(fraction * kBarWidth);
    std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '-');
    fprintf(out_, "\r[%s] %5.1f%%  %s / %s  %s  ETA %s\x1b[K", bar.c_str(), fraction * 100,
            Size(downloaded).c_str(), Size(total).c_str(), speedText.c_str(), eta.c_str());
    drawn_ = true;
  } else {
    fprintf(out_, "downloaded %lld of %lld bytes (%.1f%%), %s, time left %s\n",
            static_cast<long long>(downloaded), static_cast<long long>(total), fraction * 100,
            speedText.c_str(), eta.c_str());
  }
  fflush(out_);
}

void TerminalProgress::Finish() {
  if (drawn_) fputc('\n', out_);
  drawn_ = false;
  fflush(out_);
}
