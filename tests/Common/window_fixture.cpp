/*
 * Builds a headless installer window for tests and records what it does. The constructor swaps
 * fakes into the Env parts, keeps raw pointers to them for the tests and then makes the Env, the
 * host and the toolkit in that order, as each uses the one before. A test takes Services(), opens
 * a window with them and drives it through the host's loop. The event recorder and the file system
 * guard their state with a mutex, so they can be used from other threads.
 */
#include "window_fixture.h"

#include <filesystem>

#include "platform/resources.h"
#include "ui/skin_store.h"
#include "ui/tab_layout.h"

namespace window_test {

void RecordingTracker::TrackEvent(const std::string& category, const std::string& action,
                                  const std::string& label, bool sendNow) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(Event{category, action, label, sendNow});
}

std::vector<Event> RecordingTracker::events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<std::string> RecordingTracker::actions() {
  std::vector<std::string> actions;
  // events() returns a copy, so the mutex is free again while the loop runs.
  for (const Event& e : events()) actions.push_back(e.action);
  return actions;
}

void RecordingTracker::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
}

void SpaceFileSystem::SetFreeBytes(std::optional<int64_t> bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  freeBytes_ = bytes;
}

std::vector<std::wstring> SpaceFileSystem::asked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return asked_;
}

int64_t SpaceFileSystem::FreeBytes(const std::wstring& path) const {
  std::optional<int64_t> fixed;
  {
    // The path is noted whether or not an answer is fixed. The lock ends with this block, so the
    // real query runs without it.
    std::lock_guard<std::mutex> lock(mutex_);
    asked_.push_back(path);
    fixed = freeBytes_;
  }
  return fixed ? *fixed : platform::FileSystem::FreeBytes(path);
}

WindowFixture::WindowFixture(const std::function<void(platform::EnvParts&)>& adjust) {
  std::filesystem::create_directories(root_.path() + "/tmp");
  std::filesystem::permissions(root_.path() + "/tmp", std::filesystem::perms::owner_all);
  platform::EnvParts parts = testing_support::TempRootParts(root_);
  // Built from the current file system before the assignment below replaces it.
  auto files = std::make_unique<SpaceFileSystem>(*parts.files);
  files_ = files.get();
  parts.files = std::move(files);
  auto clock = std::make_unique<testing_support::ManualClock>();
  clock_ = clock.get();
  parts.clock = std::move(clock);
  auto os = std::make_unique<testing_support::FakeOsInfo>();
  os->record.sysname = "Linux";
  os->record.prettyName = "Debian GNU/Linux 12 (bookworm)";
  os->record.machine = "x86_64";
  os_ = os.get();
  parts.os = std::move(os);
  auto processes = std::make_unique<FakeProcesses>();
  processes_ = processes.get();
  parts.processes = std::move(processes);
  parts.display = std::make_unique<platform::HeadlessDisplay>();
  auto serviceControl = std::make_unique<testing_support::FakeServiceControl>();
  serviceControl_ = serviceControl.get();
  parts.services = std::move(serviceControl);
  if (adjust) {
    adjust(parts);
    // A replaced clock has destroyed the manual one, so the pointer must not be kept.
    if (parts.clock.get() != clock_) clock_ = nullptr;
  }
  env_ = std::make_unique<platform::Env>(std::move(parts));
  host_ = std::make_unique<ui::HeadlessHost>(env_->clock());
  toolkit_ = std::make_unique<ui::Toolkit>(*env_, *host_);
  std::span<const unsigned char> archive =
      env_->resources().Find(platform::kSkinResourceType, platform::kSkinResourceId);
  toolkit_->SetSkinStore(ui::SkinStore::FromArchive(archive));
}

WindowFixture::~WindowFixture() = default;

MainWindowServices WindowFixture::Services() {
  MainWindowServices services;
  // The fixture owns the session and the window gets a plain pointer, so each call adds a new one
  // and earlier windows keep theirs.
  sessions_.push_back(std::make_unique<InstallSession>());
  services.session = sessions_.back().get();
  services.env = env_.get();
  services.events = &events_;
  services.startBackgroundThreads = false;
  // The process would end here; the test ends every loop instead.
  services.endProcess = [this] {
    ++endedProcess_;
    toolkit_->PostQuitMessage(0);
  };
  return services;
}

void WindowFixture::Show(InstallUIMainWnd& window) {
  EXPECT_TRUE(window.Create(nullptr, L"Velmora Screen Recorder",
                            ui::kWsPopup | ui::kWsSysMenu | ui::kWsMinimizeBox, 0, 0, 600, 400));
  window.CenterWindow();
  window.ShowWindow(true, true);
  host_->RunUntilIdle();
}

int WindowFixture::TabPage(ui::WindowImplBase& window, const wchar_t* name) {
  // Gives -1 when the control is missing or is not a tab layout.
  auto* tab = dynamic_cast<ui::TabLayout*>(window.FindControl(name));
  return tab ? tab->GetCurSel() : -1;
}

MessageBoxWnd* WindowFixture::OpenBox() {
  // Looks through window ids 1 to 63 and returns the message box with the lowest id.
  for (int id = 1; id < 64; ++id) {
    if (auto* box = dynamic_cast<MessageBoxWnd*>(toolkit_->FindWindow(id))) return box;
  }
  return nullptr;
}

}  // namespace window_test
