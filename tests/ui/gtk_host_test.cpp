// The GTK host in a real X server (Xvfb, started here): a window from a test
// layout receives a synthetic click and typing, and keeps a screenshot.
#include "ui/gtk_host.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/test_env.h"
#include "ui/edit.h"
#include "ui/toolkit.h"
#include "ui_test_support.h"

extern char** environ;

namespace ui {
namespace {

bool OnPath(const std::string& program) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? colon : colon - start);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return false;
}

// Runs a program to its end; its exit status.
int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An Xvfb of its own for the suite; it tells its display number through a pipe.
class XvfbServer {
 public:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd",   fd,          "-screen",
                                     "0",    "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int spawned = posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      return false;
    }
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
  }
  ~XvfbServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

class DemoWindow : public ui_test::TestWindow {
 public:
  DemoWindow(Toolkit& toolkit) : TestWindow(toolkit, L"Demo.xml") {}
  void OnClick(Notification& msg) override {
    if (msg.sender->GetName() == L"go") toolkit().PostQuitMessage(0);
  }
};

TEST(GtkHost, RealWindowTakesAClickAndTypingAndKeepsAScreenshot) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  // One server for the process: GTK keeps the display it first opened.
  static XvfbServer xvfb;
  static bool started = xvfb.Start();
  ASSERT_TRUE(started);
  testing_support::TestEnv testEnv;
  std::unique_ptr<GtkHost> host = GtkHost::Create(testEnv.env());
  ASSERT_NE(host, nullptr) << "no display";
  EXPECT_EQ(testEnv.env().display().PrimaryMode().width, 1280);
  EXPECT_EQ(testEnv.env().display().PrimaryMode().height, 1024);

  Toolkit toolkit(testEnv.env(), *host);
  toolkit.SetSkinStore(SkinStore::FromFolder(
      testEnv.env().files(),
      platform::FromNativePath(testing_support::SourceDir() + "/tests/ui/fixtures")));
  DemoWindow window(toolkit);
  ASSERT_TRUE(window.Create(nullptr, L"demo", kWsPopup, 0, 0, 100, 100));
  window.CenterWindow();
  window.ShowWindow();
  Rect bounds = window.native()->GetBounds();
  EXPECT_EQ(bounds, (Rect{480, 412, 800, 612}));
  int timeout = host->StartTimer(15000, [&] { toolkit.PostQuitMessage(1); });

  // Once the window is on screen: type into the edit, then click "go".
  window.GetPaintManager().LayoutIfNeeded();
  Point edit = window.FindControl(L"path")->GetPos().Center();
  Point go = window.FindControl(L"go")->GetPos().Center();
  bool xdotool = OnPath("xdotool");
  host->StartTimer(500, [&, started = false]() mutable {
    if (started) return;
    started = true;
    auto at = [&](Point p) {
      return std::vector<std::string>{"xdotool",
                                      "mousemove",
                                      "--sync",
                                      std::to_string(bounds.left + p.x),
                                      std::to_string(bounds.top + p.y),
                                      "click",
                                      "1"};
    };
    ASSERT_TRUE(xdotool) << "xdotool is installed with xvfb by scripts/setup";
    EXPECT_EQ(RunProgram(at(edit)), 0);
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(RunProgram({"xdotool", "type", "--delay", "20", "Velmora"}), 0);
    for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
    std::string shot = testing_support::BinaryDir() + "/tests/ui/gtk_window.png";
    EXPECT_TRUE(window.SaveAsPng(shot));
    EXPECT_EQ(RunProgram(at(go)), 0);
  });
  EXPECT_EQ(toolkit.MessageLoop(), 0) << "the click on \"go\" ends the loop, not the time-out";
  host->StopTimer(timeout);

  EXPECT_NE(std::find(window.notes.begin(), window.notes.end(), L"click:go"), window.notes.end());
  EXPECT_EQ(window.Find<Edit>(L"path")->GetText(), L"Velmora");
  std::string shot = testing_support::BinaryDir() + "/tests/ui/gtk_window.png";
  cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(image), 320);
  EXPECT_EQ(ui_test::PixelAt(image, 100, 20) & 0xFFFFFFu, 0x28BF74u) << "the title bar's colour";
  cairo_surface_destroy(image);
}

}  // namespace
}  // namespace ui
