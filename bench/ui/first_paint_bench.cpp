// First paint of the main window: the time from creating a window over the
// product skin's main layout (650x560) to the end of its first paint. Runs on
// the GTK host when there is a display (run it under xvfb-run otherwise), else
// on the headless host, painting off screen. Target: under 300 ms.
//
//   first-paint-bench [iterations]
#include <getopt.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "cli/usage.h"
#include "platform/env.h"
#include "ui/gtk_host.h"
#include "ui/headless_host.h"
#include "ui/toolkit.h"
#include "ui/window_impl_base.h"

namespace {

using Clock = std::chrono::steady_clock;

class MainLayoutWindow : public ui::WindowImplBase {
 public:
  MainLayoutWindow(ui::Toolkit& toolkit, ui::HostLoop& loop)
      : WindowImplBase(toolkit), loop_(loop) {}
  std::wstring GetSkinFolder() override { return L"skin\\"; }
  std::wstring GetSkinFile() override { return L"InstallMainWnd.xml"; }
  void OnPaint(cairo_t* cr, const ui::Rect& dirty) override {
    WindowImplBase::OnPaint(cr, dirty);
    if (!painted) {
      painted = Clock::now();
      loop_.Quit();
    }
  }
  std::optional<Clock::time_point> painted;

 private:
  ui::HostLoop& loop_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {}};
  const char* usage = "usage: first-paint-bench [iterations]\n";
  for (int opt; (opt = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    return AnswerUsage(usage, opt == 'h');
  }
  if (argc - optind > 1) return AnswerUsage(usage, false);
  int iterations = optind < argc ? std::max(1, atoi(argv[optind])) : 20;
  platform::Env& env = platform::Env::Default();
  platform::SystemClock systemClock;
  std::unique_ptr<ui::Host> host = ui::GtkHost::Create(env);
  bool onScreen = host != nullptr;
  if (!host) host = std::make_unique<ui::HeadlessHost>(systemClock);

  std::vector<double> ms;
  for (int i = 0; i < iterations; ++i) {
    // Each round opens the skin, reads the layout and decodes its images anew.
    ui::Toolkit toolkit(env, *host);
    std::unique_ptr<ui::HostLoop> loop = host->NewLoop();
    Clock::time_point start = Clock::now();
    MainLayoutWindow window(toolkit, *loop);
    if (!window.Create(nullptr, L"bench", ui::kWsPopup, 0, 0, 600, 400) ||
        !window.GetPaintManager().GetRoot()) {
      fprintf(stderr, "first-paint-bench: the main layout cannot be loaded\n");
      return 1;
    }
    if (onScreen) {
      window.ShowWindow();
      loop->Run();
    } else {
      cairo_surface_destroy(window.GetPaintManager().Render());
      window.painted = Clock::now();
    }
    ms.push_back(std::chrono::duration<double, std::milli>(*window.painted - start).count());
  }
  printf(
      "first paint of InstallMainWnd.xml (%s host), %d rounds: min %.1f ms, median %.1f ms, "
      "max %.1f ms (target < 300 ms)\n",
      onScreen ? "GTK" : "headless", iterations, *std::min_element(ms.begin(), ms.end()),
      Median(ms), *std::max_element(ms.begin(), ms.end()));
  return 0;
}
