// The install worker end to end on the headless window: the real main window and
// worker, on the real clock, against the vendor stand-in on loopback (update service, installer
// download paths and a few misbehaving installer routes of this fixture), with the
// verification and run replaced by a recorder unless a test sets its own.
//
// Use: adjust `sim` (installer file, update data, faults) and `worker` (limits,
// sleep, verifyAndRun) first, then Open() and RunAttempt(). Message boxes the
// worker opens are answered with their yes button and their kinds recorded.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/install_worker.h"
#include "recorder.h"
#include "server.h"
#include "support/log_capture.h"
#include "window_fixture.h"

namespace window_test {

// A file system whose temp folder can be declared RAM-backed, and whose disk can
// be declared full (no room for a download's file).
class SwitchableFiles : public SpaceFileSystem {
 public:
  using SpaceFileSystem::SpaceFileSystem;
  std::atomic<bool> ramBacked{false};
  std::atomic<bool> full{false};
  // Before Open(): per path of a file opened for update, 0 or the errno value its open
  // fails with; ENOSPC opens it on a full disk instead.
  std::function<int(const std::wstring& path)> openFault;
  bool IsRamBacked(const std::wstring&) const override { return ramBacked; }
  std::unique_ptr<platform::PositionedFile> OpenForUpdate(const std::wstring& path, bool* created,
                                                          int* error) const override;
};

class SwitchableNetwork : public platform::NetworkProbe {
 public:
  std::atomic<bool> alive{true};
  bool IsNetworkAlive(const std::string&) override { return alive; }
};

class FixedSystemProbe : public SystemProbe {
 public:
  std::atomic<bool> wow64{false};
  bool isWow64() override { return wow64; }
  bool hasLocalConfigFile() override { return false; }
};

// What the recorder kept of one hand-over to the verification and run.
struct Handover {
  std::wstring installerPath;
  std::string retryLabel;
  std::string bytes;  // the installer file when it was handed over
  int md5Check = -1;  // the facade's checkMD5 against the record's digests
};

class WorkerFixture : public WindowFixture {
 public:
  // Paths of the fixture's own installer routes on the stand-in.
  static constexpr const char kStallPath[] = "/stall/screenrecorder_velmora.exe";
  static constexpr int kStallMs = 400;
  static constexpr const char kLoopPath[] = "/loop/screenrecorder_velmora.exe";
  static constexpr const char kOtherFilePath[] = "/other/screenrecorder_velmora.exe";
  // Serves the installer, but holds every range that does not start at 0 until
  // ReleaseHeldRanges(): a download on it gets some bytes and cannot end.
  static constexpr const char kHeldPath[] = "/held/screenrecorder_velmora.exe";
  void ReleaseHeldRanges() { rangesReleased_ = true; }

  WorkerFixture();
  ~WorkerFixture() override;

  // Before Open(): the installer the stand-in serves (default: 2.5 MiB of test bytes)
  // and entries of its update data file (JSON members of "downloaders"; texts may use
  // {http}, {https}, {md5}, {size}).
  void ServeInstaller(const std::string& path);
  void SetDownloader(const std::string& id, const std::string& jsonObject);
  // The shipped product's entry with the child `name` set to `value`.
  void SetProductField(const std::string& name, const std::string& value);
  void SetPortalPage(const std::string& html);

  // Starts the stand-in (Open() does, unless a test did before).
  void StartSim();
  // Starts the stand-in, opens the window wired to it and types an install folder.
  std::unique_ptr<OwnedMainWnd> Open();
  // Clicks `control` and runs the window until the worker started by it has ended.
  void RunAttempt(OwnedMainWnd& window, const wchar_t* control = L"install_btn");
  // Runs the window's loop until `condition` holds; false when it did not within a
  // generous guard against a hang.
  bool RunWindowUntil(const std::function<bool()>& condition);
  bool WaitUntilTheWorkerEnded(OwnedMainWnd& window);

  // The stand-in's base addresses.
  std::string Https() const;
  std::string Http() const;
  // Where the installer lands in install mode without a RAM-backed temp folder.
  std::wstring InstallerPath() const;
  // Events from the worker's first one ("BeginDownload001") on.
  std::vector<Event> WorkerEvents();

  vendor_sim::Recorder recorder_;
  std::unique_ptr<vendor_sim::Server> sim_;
  std::shared_ptr<InstallWorkerServices> worker_;
  std::vector<Handover> handovers_;
  std::vector<int> boxKinds_;
  std::vector<std::wstring> boxTexts_;  // what each box said ("msg_describe")
  // Workers the window started (a fast one may have ended before the click returns).
  int workersStarted_ = 0;
  // Before Open(): where the window and the worker report events (default: events_),
  // and whether the window starts its query, companion and cross-end threads.
  EventTracker* tracker_ = nullptr;
  bool backgroundThreads_ = false;
  // Before Open(): a last change to the window's services (hosts, client limits).
  std::function<void(MainWindowServices&)> adjustServices_;
  std::string installerBytes_;
  std::string installerMd5_;  // lower-case hex, known once Open() started the stand-in
  SwitchableFiles* ramFiles_;
  SwitchableNetwork* network_;
  FixedSystemProbe system_;
  testing_support::LogCapture log_;

 private:
  void RecordHandover(InstallHandover& handover);

  std::atomic<bool> rangesReleased_{false};
  std::string installerFile_;
  std::map<std::string, std::string> downloaders_;
  std::map<std::string, std::string> productFields_;
  std::string portal_;
};

}  // namespace window_test
