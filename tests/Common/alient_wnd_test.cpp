// The overlay hint window on the headless host: the product start, the wait of the
// overlay duration on the Env's clock, the close event and the end of the process;
// a start that fails; the ring frames and a frame the skin lacks; the start button
// opening the overlay.
#include "Common/alient_wnd.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Common/install_ui_mainwnd.h"
#include "Common/skin_language.h"
#include "platform/resources.h"
#include "support/deadline.h"
#include "support/log_capture.h"
#include "ui/skin_store.h"
#include "ui/tab_layout.h"
#include "window_fixture.h"

namespace window_test {
namespace {

constexpr int kDuration = 3;
constexpr const wchar_t* kName = L"Velmora Screen Recorder";

// The real skin without the files whose names end in `missing`.
class SkinWithout : public ui::SkinStore {
 public:
  SkinWithout(std::unique_ptr<ui::SkinStore> skin, std::string missing)
      : skin_(std::move(skin)), missing_(std::move(missing)) {}
  bool Read(const std::string& name, std::string* content) const override {
    return !Hidden(name) && skin_->Read(name, content);
  }
  bool Has(const std::string& name) const override { return !Hidden(name) && skin_->Has(name); }

 private:
  bool Hidden(const std::string& name) const { return name.ends_with(missing_); }
  std::unique_ptr<ui::SkinStore> skin_;
  std::string missing_;
};

// The number NN of "skin/gif/bgNN.png"; -1 for any other image.
int FrameOf(const std::string& image) {
  const std::string prefix = "skin/gif/bg";
  if (!image.starts_with(prefix) || image.size() != prefix.size() + 6) return -1;
  return std::stoi(image.substr(prefix.size(), 2));
}

// Whether `shown` (the layout's first frame, then one entry per timer tick) is the
// ring from some value of the process-wide frame counter on, with frame `missing`
// (-1: none) leaving the previous one in place.
bool IsRingSequence(const std::vector<int>& shown, int missing) {
  if (shown.empty() || shown[0] != 0) return false;
  for (int counter = 0; counter < 21; ++counter) {
    int display = 0;
    bool same = true;
    for (size_t i = 1; i < shown.size() && same; ++i) {
      int frame = static_cast<int>((counter + i - 1) % 21);
      if (frame != missing) display = frame;
      same = shown[i] == display;
    }
    if (same) return true;
  }
  return false;
}

class Overlay : public WindowFixture {
 protected:
  struct Start {
    std::wstring command;
    std::wstring folder;
    uint32_t tick;
  };

  std::wstring Product() { return Path("apps/Velmora Screen Recorder/VelmoraScreenRecorder.exe"); }
  std::wstring ProductIn(InstallUIMainWnd& window) {
    return platform::JoinPath(window.installFolder(), L"VelmoraScreenRecorder.exe");
  }
  std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

  // Product starts are recorded with the clock's tick and answered with `result`
  // after `gate` (if any) opens.
  void AnswerStarts(int result, std::shared_future<void> gate = {}) {
    processes_->onSpawn = [this, result, gate](const platform::SpawnRequest& request) {
      if (gate.valid() && gate.wait_for(testing_support::kDeadline) != std::future_status::ready) {
        ADD_FAILURE() << "the product start was never released";
      }
      std::lock_guard<std::mutex> lock(mutex_);
      starts_.push_back(Start{request.commandLine, request.workingFolder, clock_->TickCount()});
      return result;
    };
  }

  // The fixture's process end, noting when it came and how many events preceded it.
  std::function<void()> RecordedEnd(std::function<void()> end) {
    return [this, end] {
      endTick_ = clock_->TickCount();
      eventsAtEnd_ = events_.events().size();
      end();
    };
  }

  // The shortcut hint as the skin words it: its text names the product the build is for.
  std::wstring Hint() {
    lang::LanguageFile file;
    EXPECT_TRUE(lang::LoadLanguageFile(
        toolkit_->Skin(ui::ResourceType::kZipResource, platform::kSkinResourceId), 0, &file));
    return file.Text(L"message_page", L"ClickShortcutToLaunchText");
  }

  bool OpenOverlay(int adminFlag, const std::wstring& command) {
    AlientServices services{env_.get(), &events_, RecordedEnd(Services().endProcess)};
    return CAlientWnd::Open(
        new CAlientWnd(*toolkit_, adminFlag, command, kName, kDuration, 0, services));
  }

  CAlientWnd* OpenWindow() {
    for (int id = 1; id < 64; ++id) {
      if (auto* overlay = dynamic_cast<CAlientWnd*>(toolkit_->FindWindow(id))) return overlay;
    }
    return nullptr;
  }

  std::vector<Start> starts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return starts_;
  }

  std::mutex mutex_;
  std::vector<Start> starts_;
  uint32_t endTick_ = 0;
  size_t eventsAtEnd_ = 0;
};

TEST_F(Overlay, EndsTheProcessTheDurationAfterTheProductStarted) {
  AnswerStarts(0);
  ASSERT_TRUE(OpenOverlay(1, Quoted(Product())));
  auto started = starts();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].command, Quoted(Product()));
  EXPECT_EQ(started[0].folder, Path("apps/Velmora Screen Recorder/"));
  EXPECT_EQ(endedProcess_, 1);
  EXPECT_EQ(endTick_ - started[0].tick, kDuration * 1000u);
  auto events = events_.events();
  EXPECT_EQ(eventsAtEnd_, events.size()) << "the close event comes last, before the end";
  EXPECT_EQ(events, (std::vector<Event>{{"CrashRate", "Close", "", true}}));
  EXPECT_TRUE(host().SystemMessages().empty());
  EXPECT_EQ(OpenWindow(), nullptr);
}

struct FailedStartCase {
  const char* name;
  int adminFlag;
  int spawnError;
  size_t spawns;
  const char* label;
};

class OverlayFailedStart : public Overlay, public testing::WithParamInterface<FailedStartCase> {};

TEST_P(OverlayFailedStart, ShowsTheShortcutHintThenEnds) {
  const FailedStartCase& c = GetParam();
  AnswerStarts(c.spawnError);
  uint32_t before = clock_->TickCount();
  ASSERT_TRUE(OpenOverlay(c.adminFlag, Quoted(Path("apps/nothing/VelmoraScreenRecorder.exe"))));
  EXPECT_EQ(starts().size(), c.spawns);
  EXPECT_EQ(host().SystemMessages(), std::vector<std::wstring>{Hint()});
  EXPECT_EQ(endedProcess_, 1);
  EXPECT_EQ(endTick_, before) << "no wait after a failed start";
  EXPECT_EQ(events_.events(), (std::vector<Event>{{"Other", "StartWindowError", c.label, false},
                                                  {"CrashRate", "Close", "", true}}));
}

INSTANTIATE_TEST_SUITE_P(Table, OverlayFailedStart,
                         testing::Values(FailedStartCase{"DirectStartRefused", 1, 13, 1, "13"},
                                         FailedStartCase{"UserStartOfAMissingFile", 0, 0, 0, "2"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FrameCase {
  const char* name;
  int missing;  // -1: every frame is there
};

class OverlayFrames : public Overlay, public testing::WithParamInterface<FrameCase> {};

// Drives the ring through 30 ticks while the product start is held back, and looks
// at the window once: a see-through 320x320 card in the middle of the screen.
TEST_P(OverlayFrames, RingRunsInOrderAndStartsOver) {
  int missing = GetParam().missing;
  if (missing >= 0) {
    char name[32];
    std::snprintf(name, sizeof name, "gif/bg%.2d.png", missing);
    auto archive = env_->resources().Find(platform::kSkinResourceType, platform::kSkinResourceId);
    toolkit_->SetSkinStore(
        std::make_unique<SkinWithout>(ui::SkinStore::FromArchive(archive), name));
  }
  std::promise<void> release;
  AnswerStarts(0, release.get_future().share());
  std::vector<int> shown;
  ui::Rect bounds;
  std::string png = root_.path() + "/overlay.png";
  bool saved = false;
  WhenIdle([&] {
    CAlientWnd* overlay = OpenWindow();
    ASSERT_NE(overlay, nullptr);
    bounds = overlay->native()->GetBounds();
    saved = overlay->SaveAsPng(png);
  });
  for (int tick = 0; tick < 30; ++tick) {
    WhenIdle([&] {
      CAlientWnd* overlay = OpenWindow();
      ASSERT_NE(overlay, nullptr);
      shown.push_back(FrameOf(overlay->FindControl(L"foreImage")->GetBkImage().file));
      clock_->Advance(50);
    });
  }
  WhenIdle([&] { release.set_value(); });
  ASSERT_TRUE(OpenOverlay(1, Quoted(Product())));

  EXPECT_EQ(endedProcess_, 1);
  EXPECT_EQ(shown.size(), 30u);
  EXPECT_TRUE(IsRingSequence(shown, missing)) << testing::PrintToString(shown);
  EXPECT_EQ(bounds, (ui::Rect{800, 380, 1120, 700}));
  ASSERT_TRUE(saved);
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(image), 320);
  EXPECT_EQ(cairo_image_surface_get_height(image), 320);
  auto alpha = [&](int x, int y) {
    const unsigned char* row =
        cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    return reinterpret_cast<const uint32_t*>(row)[x] >> 24;
  };
  EXPECT_EQ(alpha(2, 2), 0u) << "the corners show what lies behind";
  EXPECT_EQ(alpha(160, 160), 255u) << "the card is opaque";
  cairo_surface_destroy(image);
}

INSTANTIATE_TEST_SUITE_P(Table, OverlayFrames,
                         testing::Values(FrameCase{"AllFrames", -1},
                                         FrameCase{"Frame05Missing", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The start button on the finish page with the product installed under "apps".
class StartButton : public Overlay {
 protected:
  // With `pendingRemoval`, the chosen folder waits for removal at the next restart,
  // so the product goes into the numbered one beside it.
  std::unique_ptr<OwnedMainWnd> OpenFinishPage(bool pendingRemoval = false) {
    MainWindowServices services = Services();
    services.startInstallWorker = [](InstallUIMainWnd&) {};
    services.endProcess = RecordedEnd(services.endProcess);
    auto window = Open(std::move(services));
    window->configure().loadFromLayout(*window);
    window->FindControl(L"install_file_path_edit")->SetText(Path("apps"));
    if (pendingRemoval) {
      env_->registry().WriteMultiString(
          platform::Hive::kLocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
          L"PendingFileRenameOperations",
          {L"\\??\\" + Path("apps/Velmora Screen Recorder/old.dll"), L""});
    }
    EXPECT_TRUE(ui::WindowDriver(*window).Click(L"install_btn"));
    dynamic_cast<ui::TabLayout*>(window->FindControl(L"main_tablayout"))->SelectItem(0);
    host().RunUntilIdle();
    EXPECT_TRUE(env_->files().CreateDirectories(window->installFolder()));
    EXPECT_TRUE(env_->files().AppendFile(ProductIn(*window), "product"));
    events_.clear();
    return window;
  }
};

// It hides the window and hands the product to the overlay, which ends the program
// the overlay duration later.
TEST_F(StartButton, HandsTheProductToTheOverlay) {
  auto window = OpenFinishPage();
  std::promise<void> release;
  AnswerStarts(0, release.get_future().share());
  bool hiddenDuringOverlay = false;
  WhenIdle([&] {
    hiddenDuringOverlay = !window->native()->IsShown() && OpenWindow();
    release.set_value();
  });

  ASSERT_TRUE(ui::WindowDriver(*window).Click(L"start_app"));

  auto started = starts();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].command, Quoted(Product()));
  EXPECT_EQ(endedProcess_, 1);
  EXPECT_EQ(endTick_ - started[0].tick, kDuration * 1000u);
  EXPECT_TRUE(hiddenDuringOverlay);
  EXPECT_EQ(events_.events(), (std::vector<Event>{{"DownloaderInfo00", "Start001", "", false},
                                                  {"Download", "7.ProgramLaunch", "", false},
                                                  {"Download", "9.StartWindow", "3", false},
                                                  {"CrashRate", "Close", "", true}}));
}

// A second start of the installer while the overlay runs leaves the main window
// hidden.
TEST_F(StartButton, ASecondStartDuringTheOverlayKeepsTheWindowHidden) {
  auto window = OpenFinishPage();
  std::promise<void> release;
  AnswerStarts(0, release.get_future().share());
  bool hiddenAfterSecondStart = false;
  WhenIdle([&] {
    window->BringToFront();
    hiddenAfterSecondStart = !window->native()->IsShown();
    release.set_value();
  });

  ASSERT_TRUE(ui::WindowDriver(*window).Click(L"start_app"));
  EXPECT_TRUE(hiddenAfterSecondStart);
  EXPECT_EQ(endedProcess_, 1) << "the overlay still ends the program";
}

// The product went into "Velmora Screen Recorder 1": Start runs it from there.
TEST_F(StartButton, StartsTheProductFromTheNumberedFolder) {
  auto window = OpenFinishPage(true);
  ASSERT_EQ(window->installFolder(), Path("apps/Velmora Screen Recorder 1"));
  AnswerStarts(0);

  ASSERT_TRUE(ui::WindowDriver(*window).Click(L"start_app"));
  auto started = starts();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].command, Quoted(ProductIn(*window)));
}

struct OutsideCase {
  const char* name;
  const wchar_t* processName;
  const char* planted;  // a program where the name leads, under the test root; or none
};

class StartButtonOutside : public StartButton, public testing::WithParamInterface<OutsideCase> {};

// Whatever put such a Process_name into the record, Start runs nothing outside the
// install folder: the product start gets no path and the user sees the shortcut hint.
TEST_P(StartButtonOutside, StartsNothing) {
  const OutsideCase& c = GetParam();
  auto window = OpenFinishPage();
  ASSERT_TRUE(env_->files().CreateDirectories(window->installFolder() + L"/bin"));
  if (c.planted) {
    ASSERT_TRUE(env_->files().AppendFile(Path(c.planted), "#!/bin/sh\ntouch owned\n"));
  }
  {
    CConfigure& config = window->configure();
    platform::RecursiveMutexLock lock(&config.mutex);
    config.Process_name = c.processName;
  }
  AnswerStarts(ENOENT);  // as the system answers a start of no file
  testing_support::LogCapture log;

  ASSERT_TRUE(ui::WindowDriver(*window).Click(L"start_app"));

  for (const Start& start : starts()) EXPECT_EQ(start.command, L"\"\"");
  EXPECT_EQ(host().SystemMessages(), std::vector<std::wstring>{Hint()});
  EXPECT_TRUE(
      log.Has(" Product not started, its Process_name is not a file name in the install "
              "folder: \"" +
              platform::ToUtf8(c.processName) + "\""));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartButtonOutside,
    testing::Values(OutsideCase{"BesideTheAppsFolder", L"../../evil.sh", "evil.sh"},
                    OutsideCase{"InTheAppsFolder", L"../evil.sh", "apps/evil.sh"},
                    // Not beside the folder's own path, but one level up from "bin".
                    OutsideCase{"ThroughTheSearchOfSubfolders", L"../../outside.sh",
                                "apps/outside.sh"},
                    OutsideCase{"TheFolderAbove", L"..", nullptr},
                    OutsideCase{"ASubfolderPath", L"bin/../../evil.sh", "apps/evil.sh"}),
    [](const auto& info) { return std::string(info.param.name); });

// A product that shows its own framework check makes the overlay duration 0: the
// product starts at once, without the overlay.
TEST_F(StartButton, DurationZeroStartsTheProductWithoutTheOverlay) {
  auto window = OpenFinishPage();
  ASSERT_TRUE(env_->files().AppendFile(Path("apps/Velmora Screen Recorder/NetFrameCheck.db"),
                                       "[Settings]\nNetFrameworkVersion=4.8\n"));
  AnswerStarts(0);

  ASSERT_TRUE(ui::WindowDriver(*window).Click(L"start_app"));
  host().RunUntilIdle();

  EXPECT_EQ(starts().size(), 1u);
  EXPECT_EQ(endedProcess_, 0) << "no overlay, so not the overlay's end of the process";
  EXPECT_FALSE(window->native()->IsShown()) << "the program's end takes the window at once";
  EXPECT_TRUE(toolkit_->QuitRequested());
  EXPECT_EQ(events_.events(), (std::vector<Event>{{"DownloaderInfo00", "Start001", "", false},
                                                  {"Download", "7.ProgramLaunch", "", true},
                                                  {"Download", "9.StartWindow", "0", true},
                                                  {"CrashRate", "Close", "", true}}));
}

}  // namespace
}  // namespace window_test
