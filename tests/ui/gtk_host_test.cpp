// The GTK host in a real X server (Xvfb, started here): a window from a test
// layout receives a synthetic click and typing, and keeps a screenshot.
#include "ui/gtk_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/test_env.h"
#include "support/x_server.h"
#include "ui/edit.h"
#include "ui/toolkit.h"
#include "ui_test_support.h"

namespace ui {
namespace {

using testing_support::OnPath;
using testing_support::RunProgram;
using testing_support::XvfbServer;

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
