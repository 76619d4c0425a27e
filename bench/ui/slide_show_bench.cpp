// The slide show of the running page in a real window: the installer's main
// window on the GTK host (run it under Xvfb), its install button clicked with an
// install worker that does nothing, so the running page shows the slide show with
// its own 7-second timer. For every slide change it prints the frames painted, the
// longest gap between two painted frames (target: none over 100 ms) and how late a
// task posted at the change's first frame ran; for every full cycle from one
// change to the next, the CPU time of the process and of its idle part after the
// change (target: the idle page under 1 % of a core).
//
//   slide-show-bench [--changes N]   measure N changes (default 4), then exit
//   slide-show-bench --hold          show the running page until killed (screenshots)
//
// The window is the product's: it writes its log, registry store and working
// folder where the Env puts them (give it a fresh HOME and TMPDIR).
#include <getopt.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/install_ui_mainwnd.h"
#include "Common/slide_show.h"
#include "cli/usage.h"
#include "flow/system_info_probe.h"
#include "platform/env.h"
#include "ui/gtk_host.h"
#include "ui/option.h"
#include "ui/window_driver.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// User and system CPU time of the process.
double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

class NoEvents : public EventTracker {
 public:
  void TrackEvent(const std::string&, const std::string&, const std::string&, bool) override {}
};

struct Change {
  std::string key;
  Clock::time_point start;
  double cpuAtStart = 0;
  Clock::time_point end;
  double cpuAtEnd = 0;
  int frames = 0;
  double longestGapMs = 0;
  double mostCpuBetweenFramesMs = 0;  // the window's own work in the longest step
  double postedTaskMs = -1;
};

// The main window, watched at every paint: the slide area's background shows the
// strip at a frame's x, and the selected dot is the change's target, so the frame
// shown is named "KKSS" (key, step).
class WatchedWindow : public InstallUIMainWnd {
 public:
  using InstallUIMainWnd::InstallUIMainWnd;
  void OnFinalMessage() override {}
  void OnPaint(cairo_t* cr, const ui::Rect& dirty) override {
    InstallUIMainWnd::OnPaint(cr, dirty);
    Clock::time_point now = Clock::now();
    std::string frame = FrameShown();
    if (!frame.empty() && frame != shown_) Frame(frame, now);
    shown_ = frame;
  }
  std::vector<Change> changes;

 private:
  void Frame(const std::string& frame, Clock::time_point now) {
    if (frame.ends_with("01")) {
      Change change;
      change.key = frame.substr(0, 2);
      change.start = now;
      change.cpuAtStart = CpuMs();
      changes.push_back(change);
      size_t index = changes.size() - 1;
      toolkit().PostToMain(
          [this, index] { changes[index].postedTaskMs = Ms(Clock::now() - changes[index].start); });
    } else if (!changes.empty()) {
      Change& c = changes.back();
      c.longestGapMs = std::max(c.longestGapMs, Ms(now - lastFrame_));
      c.mostCpuBetweenFramesMs = std::max(c.mostCpuBetweenFramesMs, CpuMs() - lastFrameCpu_);
    }
    lastFrame_ = now;
    lastFrameCpu_ = CpuMs();
    if (changes.empty()) return;
    Change& c = changes.back();
    ++c.frames;
    c.end = now;
    c.cpuAtEnd = CpuMs();
  }
  // "KKSS" of the frame the slide area shows; empty when it shows no frame.
  std::string FrameShown() {
    const ui::ImageDescriptor& image = FindControl(L"image_play")->GetBkImage();
    if (image.file != "Merge" || !image.source) return {};
    int target = SelectedDot();
    if (target != to_) from_ = to_, to_ = target;
    int key = from_ * 10 + to_;
    std::optional<slides::Span> span = slides::TransitionSpan(key, kSlides);
    for (int step = 1; span && step <= slides::kFrameCount; ++step) {
      if (slides::FrameX(*span, step) == image.source->left) {
        char name[24];
        snprintf(name, sizeof name, "%02d%02d", key, step);
        return name;
      }
    }
    return {};
  }
  int SelectedDot() {
    for (int n = 1; n <= kSlides; ++n) {
      auto* dot = dynamic_cast<ui::Option*>(FindControl(L"image_play_option" + std::to_wstring(n)));
      if (dot && dot->IsSelected()) return n;
    }
    return to_;
  }

  static constexpr int kSlides = 3;  // the product skin's
  int from_ = 1;
  int to_ = 1;
  std::string shown_;
  Clock::time_point lastFrame_;
  double lastFrameCpu_ = 0;
};

void Report(const std::vector<Change>& changes) {
  for (size_t i = 0; i < changes.size(); ++i) {
    const Change& c = changes[i];
    printf(
        "change %zu (key %s): %d/%d frames painted in %.0f ms, longest gap between painted "
        "frames %.1f ms (target <= 100), at most %.1f ms of CPU between two frames, a task "
        "posted at its first frame ran after %.1f ms, CPU %.1f ms\n",
        i + 1, c.key.c_str(), c.frames, slides::kFrameCount, Ms(c.end - c.start), c.longestGapMs,
        c.mostCpuBetweenFramesMs, c.postedTaskMs, c.cpuAtEnd - c.cpuAtStart);
    if (i + 1 == changes.size()) break;
    const Change& next = changes[i + 1];
    double wall = Ms(next.start - c.start);
    double cpu = next.cpuAtStart - c.cpuAtStart;
    double idleWall = Ms(next.start - c.end);
    double idleCpu = next.cpuAtStart - c.cpuAtEnd;
    printf(
        "cycle %zu: %.0f ms, CPU %.1f ms (%.2f %% of a core); idle part %.0f ms, CPU %.1f ms "
        "(%.3f %% of a core, target < 1 %%)\n",
        i + 1, wall, cpu, 100 * cpu / wall, idleWall, idleCpu, 100 * idleCpu / idleWall);
  }
}

}  // namespace

int main(int argc, char** argv) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                    {"changes", required_argument, nullptr, 'c'},
                                    {"hold", no_argument, nullptr, 'H'},
                                    {}};
  const char* usage = "usage: slide-show-bench [--changes N | --hold]\n";
  int changes = 4;
  bool hold = false;
  for (int opt; (opt = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    if (opt == 'c' && atoi(optarg) > 0) {
      changes = atoi(optarg);
    } else if (opt == 'H') {
      hold = true;
    } else {
      return AnswerUsage(usage, opt == 'h');
    }
  }
  if (optind != argc) return AnswerUsage(usage, false);
  platform::Env& env = platform::Env::Default();
  std::unique_ptr<ui::GtkHost> host = ui::GtkHost::Create(env);
  if (!host) {
    std::fputs("slide-show-bench: no display (run it under xvfb-run)\n", stderr);
    return 1;
  }
  ui::Toolkit toolkit(env, *host);
  NoEvents events;
  SystemInfoProbe probe(env);
  InstallSession session;
  MainWindowServices services;
  services.env = &env;
  services.session = &session;
  services.events = &events;
  services.system = &probe;
  services.startBackgroundThreads = false;
  services.endProcess = [&toolkit] { toolkit.PostQuitMessage(0); };
  services.startInstallWorker = [](InstallUIMainWnd&) {};
  WatchedWindow window(toolkit, std::move(services));
  if (!window.Create(nullptr, L"Velmora Screen Recorder",
                     ui::kWsPopup | ui::kWsSysMenu | ui::kWsMinimizeBox, 0, 0, 600, 400)) {
    std::fputs("slide-show-bench: the main window cannot be made\n", stderr);
    return 1;
  }
  window.CenterWindow();
  window.ShowWindow(true, true);
  toolkit.PostToMain([&window] {
    if (!ui::WindowDriver(window).Click(L"install_btn")) {
      std::fputs("slide-show-bench: the install button cannot be clicked\n", stderr);
    }
  });
  if (!hold) {
    // The last change ends 7 s after the one before it, plus its 25 frames.
    uint32_t runMs = changes * 7000 + 2000;
    host->StartTimer(runMs, [&toolkit] { toolkit.PostQuitMessage(0); });
  }
  toolkit.MessageLoop();
  Report(window.changes);
  size_t measured = window.changes.size();
  if (!hold && measured < static_cast<size_t>(changes)) {
    fprintf(stderr, "slide-show-bench: %zu of %d changes seen\n", measured, changes);
    return 1;
  }
  return 0;
}
