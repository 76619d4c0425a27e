// A headless installer window over the real skin archive: an Env rooted in a
// temporary folder with a manual clock, a fake process list, service control, UI
// language and free space, an event recorder, and helpers to find an open message box and to click.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "Common/install_ui_mainwnd.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "support/manual_clock.h"
#include "support/test_env.h"
#include "telemetry/event_tracker.h"
#include "ui/headless_host.h"
#include "ui/toolkit.h"
#include "ui/window_driver.h"

namespace window_test {

struct Event {
  std::string category;
  std::string action;
  std::string label;
  bool now = false;
  bool operator==(const Event&) const = default;
};

class RecordingTracker : public EventTracker {
 public:
  void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                  bool sendNow) override;
  std::vector<Event> events();
  // Actions of the recorded events, in order.
  std::vector<std::string> actions();
  void clear();

 private:
  std::mutex mutex_;
  std::vector<Event> events_;
};

class FakeProcesses : public platform::Processes {
 public:
  std::vector<std::wstring> running = {L"init", L"bash"};
  std::vector<std::wstring> opened;
  // Set: programs really start, through the system's process layer.
  bool spawnForReal = false;
  // Answers Spawn instead (0: started, else the system error).
  std::function<int(const platform::SpawnRequest&)> onSpawn;
  // A start it answers with a system error fails so, as the system would refuse it;
  // for 0 the start goes on.
  std::function<int(const platform::SpawnRequest&)> refuse;
  int Spawn(const platform::SpawnRequest& request,
            std::unique_ptr<platform::ChildProcess>* child) override {
    if (refuse) {
      if (int error = refuse(request)) return error;
    }
    if (onSpawn) return onSpawn(request);
    return spawnForReal ? system_.Spawn(request, child) : 2;
  }
  int OpenWithShell(const std::wstring& target) override {
    opened.push_back(target);
    return 0;
  }
  int ShowInFileManager(const std::wstring&) override { return 0; }
  std::vector<std::wstring> RunningExecutableNames() override { return running; }

 private:
  platform::SystemProcesses system_;
};

// The real file system whose free-space answer can be fixed; it remembers the
// paths it was asked about. Thread-safe.
class SpaceFileSystem : public platform::FileSystem {
 public:
  explicit SpaceFileSystem(const platform::FileSystem& real) : platform::FileSystem(real) {}
  // Empty: the real answer.
  void SetFreeBytes(std::optional<int64_t> bytes);
  std::vector<std::wstring> asked() const;
  int64_t FreeBytes(const std::wstring& path) const override;

 private:
  mutable std::mutex mutex_;
  std::optional<int64_t> freeBytes_;
  mutable std::vector<std::wstring> asked_;
};

// The main window as tests own it (its owner deletes it, as wWinMain does).
using OwnedMainWnd = InstallUIMainWnd;

class WindowFixture : public testing::Test {
 public:
  WindowFixture() : WindowFixture(nullptr) {}
  // `adjust` may replace Env parts before the Env is made; a replaced clock leaves
  // clock_ null.
  explicit WindowFixture(const std::function<void(platform::EnvParts&)>& adjust);
  ~WindowFixture() override;

  // Services over this fixture's Env and recorder, without network threads.
  MainWindowServices Services();
  // Creates the window as the entry point does and lets its posted work run.
  template <class Window = OwnedMainWnd, class... Args>
  std::unique_ptr<Window> OpenAs(MainWindowServices services, Args&&... args) {
    auto window =
        std::make_unique<Window>(*toolkit_, std::move(services), std::forward<Args>(args)...);
    Show(*window);
    return window;
  }
  std::unique_ptr<OwnedMainWnd> Open(MainWindowServices services) {
    return OpenAs(std::move(services));
  }
  std::unique_ptr<OwnedMainWnd> Open() { return Open(Services()); }

  platform::Env& env() { return *env_; }
  ui::HeadlessHost& host() { return *host_; }
  std::wstring Path(const std::string& relative) const {
    return root_.wpath() + L"/" + platform::FromUtf8(relative);
  }
  ui::Size ClientSize(ui::WindowImplBase& window) {
    return window.GetPaintManager().GetClientSize();
  }
  static int TabPage(ui::WindowImplBase& window, const wchar_t* name);
  // The message box open now, or nullptr.
  MessageBoxWnd* OpenBox();
  // Runs `step` once the next modal loop is idle.
  void WhenIdle(std::function<void()> step) { host_->AddIdleStep(std::move(step)); }

  // Creates `window`'s native window and lets its posted work run.
  void Show(InstallUIMainWnd& window);

  testing_support::TempDir root_;
  testing_support::ManualClock* clock_ = nullptr;
  testing_support::FakeOsInfo* os_ = nullptr;
  FakeProcesses* processes_ = nullptr;
  testing_support::FakeServiceControl* serviceControl_ = nullptr;
  SpaceFileSystem* files_ = nullptr;
  std::unique_ptr<platform::Env> env_;
  std::unique_ptr<ui::HeadlessHost> host_;
  std::unique_ptr<ui::Toolkit> toolkit_;
  RecordingTracker events_;
  int endedProcess_ = 0;
  int workerStarts_ = 0;
  // One per window, made by Services(); they go before what they use.
  std::vector<std::unique_ptr<InstallSession>> sessions_;
};

}  // namespace window_test
