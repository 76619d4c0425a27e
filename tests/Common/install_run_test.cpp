// The verification and run of a downloaded installer on the headless window: the
// demo product's real installer (signed and unsigned), real processes, and the
// integrity exception report received by a loopback vendor stand-in.
#include "Common/install_run.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <utility>

#include "Common/msg_type.h"
#include "engine/download_impl.h"
#include "flow/install_run_rules.h"
#include "flow/installer_command_line.h"
#include "recorder.h"
#include "server.h"
#include "support/deadline.h"
#include "support/log_capture.h"
#include "support/other_user.h"
#include "support/setup_log.h"
#include "support/signing_fixture.h"
#include "support/stand_in_weblog.h"
#include "telemetry/user_log.h"
#include "telemetry/weblog.h"
#include "telemetry_services.h"
#include "ui/edit.h"
#include "ui/tab_layout.h"
#include "window_fixture.h"
#include "worker_fixture.h"

namespace window_test {
namespace {

namespace fs = std::filesystem;
using ui::WindowDriver;

constexpr char kAlertPath[] = "/api/exception/send";

// The product program the demo installer puts into the window's installation folder.
fs::path ProductIn(InstallUIMainWnd& window) {
  return fs::path(platform::ToNativePath(window.installFolder())) / "VelmoraScreenRecorder.exe";
}

// The main window with some configuration labels of the test's own.
class LabelledWnd : public OwnedMainWnd {
 public:
  LabelledWnd(ui::Toolkit& toolkit, MainWindowServices services,
              std::map<std::wstring, std::wstring> labels)
      : OwnedMainWnd(toolkit, std::move(services)), labels_(std::move(labels)) {}
  bool labelText(const std::wstring& name, std::wstring* text) const override {
    auto it = labels_.find(name);
    if (it == labels_.end()) return OwnedMainWnd::labelText(name, text);
    *text = it->second;
    return true;
  }

 private:
  std::map<std::wstring, std::wstring> labels_;
};

std::string Md5Of(const std::string& path) {
  std::string bytes = testing_support::ReadFileBytes(path);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

bool Has(const std::vector<std::string>& lines, const std::string& wanted) {
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

bool Visible(ui::WindowImplBase& window, const wchar_t* name) {
  ui::Control* control = window.FindControl(name);
  return control && control->IsVisible();
}

std::wstring Text(ui::WindowImplBase& window, const wchar_t* name) {
  ui::Control* control = window.FindControl(name);
  return control ? control->GetText() : L"<missing>";
}

// Processes whose command line mentions `marker`.
std::vector<pid_t> ProcessesMentioning(const std::string& marker) {
  std::vector<pid_t> found;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline = testing_support::ReadFileBytes(entry.path() / "cmdline");
    if (cmdline.find(marker) != std::string::npos) found.push_back(std::stoi(name));
  }
  return found;
}

struct Outcome {
  int boxKind = -1;  // the message box shown, -1 for none
};

class InstallRun : public WindowFixture {
 protected:
  InstallRun() = default;
  explicit InstallRun(const std::function<void(platform::EnvParts&)>& adjust)
      : WindowFixture(adjust) {}

  void SetUp() override {
    processes_->spawnForReal = true;
    sim_ = std::make_unique<vendor_sim::Server>(vendor_sim::Options(), recorder_);
    vendor_sim::RegisterTelemetryServices(*sim_, recorder_, sim_->options());
    std::string error;
    ASSERT_TRUE(sim_->Start(&error)) << error;
    fs::create_directories(root_.path() + "/dl");
  }

  void TearDown() override {
    unsetenv("VELMORA_SETUP_TEST");
    // An installer left running on purpose (time-out) ends with its test.
    for (pid_t pid : ProcessesMentioning(root_.path())) kill(pid, SIGKILL);
    sim_->Stop();
  }

  // The window on the running page, as the install button leaves it, with the
  // record loaded from the configuration file and then `record` applied.
  std::unique_ptr<LabelledWnd> OpenRunning(std::map<std::wstring, std::wstring> labels = {},
                                           std::function<void(CConfigure&)> record = {}) {
    MainWindowServices services = Services();
    services.startInstallWorker = [](InstallUIMainWnd&) {};
    auto window = OpenAs<LabelledWnd>(std::move(services), std::move(labels));
    CConfigure& config = window->configure();
    {
      platform::RecursiveMutexLock lock(&config.mutex);
      config.loadFromLayout(*window);
      config.loadSource = UpdateService;
      if (record) record(config);
    }
    window->FindControl(L"install_file_path_edit")->SetText(Path("apps"));
    EXPECT_TRUE(WindowDriver(*window).Click(L"install_btn"));
    host().RunUntilIdle();
    events_.clear();
    downloadEndTick_ = env().clock().TickCount();
    return window;
  }

  // A copy of the demo installer (signed or not) in the download folder.
  std::wstring Installer(bool signedCopy, const std::string& name = "screenrecorder_velmora.exe") {
    std::string path = root_.path() + "/dl/" + name;
    fs::copy_file(signedCopy ? DL_DEMO_INSTALLER : DL_DEMO_UNSIGNED_INSTALLER, path);
    fs::permissions(path, fs::perms(0644));  // as downloaded
    return platform::FromNativePath(path);
  }

  InstallRunServices RunServices() {
    InstallRunServices services;
    services.env = &env();
    services.events = &events_;
    services.alertUrl = sim_->HttpsBase() + kAlertPath;
    services.curl.caFile = sim_->CaFile();
    services.codesignTrustFile = DL_DEMO_CA_FILE;
    services.timings = {5, 5, 20, 500};
    return services;
  }

  // Runs the verification and run on a worker thread while this thread runs the
  // window; a message box is answered with its yes button.
  Outcome Run(InstallUIMainWnd& window, const std::wstring& installer,
              const InstallRunServices& services) {
    CDownLoadImpl download(window.engineContext(), env().network());
    InstallRequest request;
    request.languageIndex = window.languageIndex();
    request.installFolder = window.installFolder();
    InstallHandover handover;
    handover.session = &window.session();
    handover.request = &request;
    handover.view = &window;
    handover.download = &download;
    handover.installerPath = installer;
    handover.downloadEndTick = downloadEndTick_;
    handover.retryLabel = "First";
    Outcome outcome;
    WhenIdle([&] {
      if (MessageBoxWnd* box = OpenBox()) {
        outcome.boxKind = box->kind();
        WindowDriver(*box).Click(L"btn_yes");
      }
    });
    testing_support::BoundedThread worker("the installation run",
                                          [&] { RunInstallation(handover, services); });
    worker.Join([this] {
      host().RunUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    host().RunUntilIdle();
    return outcome;
  }

  // The setup log the product installer wrote into the temporary folder.
  std::vector<std::string> SetupLog() {
    for (const fs::directory_entry& entry : fs::directory_iterator(root_.path() + "/tmp")) {
      if (entry.path().filename().string().find("_Setup_") != std::string::npos) {
        return testing_support::SetupLogLines(entry.path());
      }
    }
    return {};
  }

  std::vector<std::string> Reports() {
    std::vector<std::string> bodies;
    for (const vendor_sim::RecordedRequest& request : recorder_.To(kAlertPath)) {
      EXPECT_EQ(request.scheme, "https");
      EXPECT_EQ(request.method, "POST");
      bodies.push_back(request.body);
    }
    return bodies;
  }

  bool OnFailurePage(InstallUIMainWnd& window) {
    return TabPage(window, L"main_tablayout") == 0 && Visible(window, L"text_fail_retry") &&
           !Visible(window, L"finish_label");
  }

  uint32_t downloadEndTick_ = 0;
  testing_support::LogCapture log_;
  vendor_sim::Recorder recorder_;
  std::unique_ptr<vendor_sim::Server> sim_;
};

TEST_F(InstallRun, SignedInstallerInstallsAndTheFinishPageFollows) {
  auto window = OpenRunning();
  std::wstring installer = Installer(true);
  {
    platform::RecursiveMutexLock lock(&window->configure().mutex);
    window->configure().Md5 = platform::FromUtf8(Md5Of(platform::ToNativePath(installer)));
  }
  // Descriptors of ours that a careless start would hand on: a file without
  // close-on-exec (the stand-in's sockets and the log are open too).
  int stray = open((root_.path() + "/stray").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(stray, 3);
  clock_->Advance(90000);  // the installation takes a minute and a half
  Outcome outcome = Run(*window, installer, RunServices());
  close(stray);

  EXPECT_EQ(outcome.boxKind, -1);
  EXPECT_TRUE(fs::exists(ProductIn(*window)));
  std::vector<std::string> setup = SetupLog();
  EXPECT_TRUE(Has(setup, "Inherited descriptors: 0 1 2"));
  EXPECT_TRUE(Has(setup, "Language: en"));
  EXPECT_TRUE(Has(setup, "Tracking id: null"));
  EXPECT_TRUE(Has(setup, "Setup finished: installed"));
  std::vector<Event> expected = {{"DownloaderInfo00", "DownloadSuccess001", ""},
                                 {"DownloaderInfo", "BeginInstall001", ""},
                                 {"Download", "4.DownFinsh", "First"},
                                 {"Other", "SPTrackingGetID", ""},
                                 {"Download", "5.ProgramInstall", "First"},
                                 {"DownloaderInfo00", "InstallFinish001", ""},
                                 {"Download", "6.ProgramFinsh", "First"},
                                 {"DownloaderInfo00", "InstalllProgramTime", "1.5"}};
  EXPECT_EQ(events_.events(), expected);
  EXPECT_TRUE(Reports().empty());
  // The digest record the next run reads.
  EXPECT_EQ(testing_support::ReadFileBytes(platform::ToNativePath(installer) + ".db"),
            "1.0.0.0###" + Md5Of(platform::ToNativePath(installer)));
  EXPECT_EQ(log_.Starting(" [Start Install CmdLine]:  /VERYSILENT /SP- /NORESTART /DIR=\"").size(),
            1u);
  EXPECT_EQ(log_.Starting(" Cmd Finished, nWaitSeconds: ").size(), 1u);

  EXPECT_EQ(TabPage(*window, L"main_tablayout"), 0);
  EXPECT_TRUE(Visible(*window, L"finish_label"));
  EXPECT_TRUE(Visible(*window, L"start_app"));
  EXPECT_FALSE(Visible(*window, L"text_startshortcut"));
  EXPECT_TRUE(Text(*window, L"text_startshortcut").starts_with(L"{f 18}"));
  EXPECT_NE(Text(*window, L"install_label").find(L"100"), std::wstring::npos);
  EXPECT_EQ(window->closePromptKind(), MsgFinish);
  EXPECT_TRUE(processes_->opened.empty()) << "no product page in the configuration";
}

// A failed check is reported with its code; only a bad signature stops the run.
TEST_F(InstallRun, FailedChecksAreReportedAndABadSignatureEndsTheRun) {
  struct Case {
    const char* name;
    bool signedInstaller;
    bool digestMatches;
    ConfigSource source;
    const char* report;
  } cases[] = {
      {"bad signature", false, true, UpdateService,
       "pid=159&type=2&exception_code=Hash_Check_Fail_Cfg1"},
      {"both bad", false, false, UpdateService,
       "pid=159&type=2&exception_code=MD5_Hash_Check_Fail_Cfg1"},
      // A record from the configuration file has no digest to compare with.
      {"bad signature, file record", false, false, LayoutFile,
       "pid=159&type=2&exception_code=Hash_Check_Fail_Cfg2"},
      // An empty digest from the service fails; a valid signature lets it go on.
      {"bad digest", true, false, UpdateService,
       "pid=159&type=2&exception_code=MD5_Check_Fail_Cfg1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.Clear();
    fs::remove_all(root_.path() + "/dl");
    fs::remove_all(root_.path() + "/apps");
    fs::create_directories(root_.path() + "/dl");
    std::wstring installer = Installer(c.signedInstaller);
    std::string digest = c.digestMatches ? Md5Of(platform::ToNativePath(installer)) : "";
    auto window = OpenRunning({}, [&](CConfigure& config) {
      config.loadSource = c.source;
      config.Md5 = platform::FromUtf8(digest);
      config.Md5_extra = L"";
    });
    Outcome outcome = Run(*window, installer, RunServices());

    EXPECT_EQ(Reports(), std::vector<std::string>{c.report});
    EXPECT_TRUE(log_.Has(std::string(" Send error report: ") + c.report + ", response is " +
                         vendor_sim::kAlertAnswer + ", return 0"));
    EXPECT_EQ(fs::exists(platform::ToNativePath(installer) + ".db"), c.source != LayoutFile);
    std::vector<std::string> actions = events_.actions();
    if (c.signedInstaller) {
      EXPECT_EQ(outcome.boxKind, -1);
      EXPECT_TRUE(fs::exists(ProductIn(*window)));
      EXPECT_TRUE(Visible(*window, L"finish_label"));
    } else {
      EXPECT_EQ(outcome.boxKind, MsgMd5Fail);
      EXPECT_FALSE(fs::exists(ProductIn(*window))) << "the installer must not run";
      EXPECT_TRUE(OnFailurePage(*window));
      EXPECT_EQ(window->closePromptKind(), MsgFinish);
      std::vector<std::string> expected = {"DownloaderFailed", "8.DownFail"};
      EXPECT_EQ(actions, expected);
      EXPECT_EQ(events_.events()[0].label, "-5");
    }
  }
}

// An alert service that cannot be reached costs the log line only.
TEST_F(InstallRun, UndeliveredReportIsOnlyLogged) {
  auto window = OpenRunning();
  InstallRunServices services = RunServices();
  services.curl.caFile = "";  // the stand-in's certificate is then not trusted
  Run(*window, Installer(true), services);
  EXPECT_TRUE(Reports().empty());
  std::vector<std::string> lines = log_.Starting(
      " Send error report: pid=159&type=2&exception_code=MD5_Check_Fail_Cfg1, response is , "
      "return ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0],
            " Send error report: pid=159&type=2&exception_code=MD5_Check_Fail_Cfg1, "
            "response is , return 0");
  EXPECT_TRUE(Visible(*window, L"finish_label"));
}

// An installer that does not end in time, ends badly or cannot be started ends on
// the failure page with the installation-time box; one left running keeps running.
TEST_F(InstallRun, InstallerThatDoesNotFinishWellEndsOnTheFailurePage) {
  struct Case {
    const char* name;
    const char* mode;      // VELMORA_SETUP_TEST
    std::wstring ownPath;  // the downloader's own path (tracking id)
    int pollLimit;
    const char* logLine;  // a line the run logs
    bool leftRunning;
  } cases[] = {
      {"hangs", "hang", L"", 3, " Cmd nWaitSeconds timed out: 4", true},
      {"fails", "fail", L"", 500, " Installer ended with exit code 3", false},
      {"crashes", "crash", L"", 500, " Installer ended with exit code 134", false},
      // A tracking id that makes the line too long: nothing is started.
      {"line too long", "", L"/bin/velmora_" + std::wstring(1000, L'x') + L".exe", 500,
       " Install CmdLine refused, longer than 1023 characters", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_.path() + "/dl");
    fs::remove_all(root_.path() + "/apps");
    fs::create_directories(root_.path() + "/dl");
    setenv("VELMORA_SETUP_TEST", c.mode, 1);
    auto window = OpenRunning();
    std::wstring installer = Installer(true);
    InstallRunServices services = RunServices();
    services.timings.pollLimit = c.pollLimit;
    services.ownPath = c.ownPath;
    Outcome outcome = Run(*window, installer, services);

    EXPECT_EQ(outcome.boxKind, MsgInstallTimeout);
    EXPECT_TRUE(log_.Has(c.logLine));
    EXPECT_TRUE(OnFailurePage(*window));
    EXPECT_EQ(events_.events().back(), (Event{"Download", "8.DownFail", "First"}));
    std::vector<std::string> actions = events_.actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "InstallFailed"), 1);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "InstallFinish001"), 0);
    EXPECT_FALSE(fs::exists(ProductIn(*window)));
    EXPECT_EQ(ProcessesMentioning(root_.path()).empty(), !c.leftRunning);
    for (pid_t pid : ProcessesMentioning(root_.path())) kill(pid, SIGKILL);
  }
}

// The program ends while the product installer runs: the wait stops, the installer
// keeps running, and the window is left as it is.
TEST_F(InstallRun, AnEndDuringTheInstallerLeavesItRunning) {
  setenv("VELMORA_SETUP_TEST", "hang", 1);
  auto window = OpenRunning();
  std::wstring installer = Installer(true);
  window->session().Cancel();
  Outcome outcome = Run(*window, installer, RunServices());

  EXPECT_EQ(outcome.boxKind, -1);
  EXPECT_TRUE(log_.Has(" Install attempt cancelled, the product installer is left running"));
  EXPECT_FALSE(ProcessesMentioning(root_.path()).empty()) << "the installer still runs";
  EXPECT_EQ(TabPage(*window, L"main_tablayout"), 1) << "no ending page";
  std::vector<std::string> actions = events_.actions();
  EXPECT_EQ(std::count(actions.begin(), actions.end(), "InstallFailed"), 0);
  EXPECT_EQ(std::count(actions.begin(), actions.end(), "InstallFinish001"), 0);
}

// The tracking id goes to the installer only while the package-suffix switch is
// set, and only a file name with "_".
TEST_F(InstallRun, TrackingIdFollowsTheSwitchAndTheFileName) {
  struct Case {
    std::wstring ownPath;
    bool packageSuffix;
    std::vector<std::string> trackingEvents;
    const char* setupLine;
  } cases[] = {
      {L"/home/u/velmora_setup_web.exe",
       true,
       {"SPTrackingGetID", "SPTrackingWriteID"},
       "Tracking id: velmora_setup_web.exe"},
      {L"/home/u_1/setup.exe", true, {"SPTrackingGetID"}, "Tracking id: null"},
      {L"/home/u/velmora_setup_web.exe", false, {}, "Tracking id: null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.ownPath) + (c.packageSuffix ? " set" : " cleared"));
    fs::remove_all(root_.path() + "/dl");
    fs::remove_all(root_.path() + "/tmp");
    fs::create_directories(root_.path() + "/dl");
    fs::create_directories(root_.path() + "/tmp");
    fs::permissions(root_.path() + "/tmp", fs::perms::owner_all);
    auto window = OpenRunning();
    window->windowState().packageSuffix = c.packageSuffix;
    InstallRunServices services = RunServices();
    services.ownPath = c.ownPath;
    Run(*window, Installer(true), services);
    std::vector<std::string> tracking;
    for (const std::string& action : events_.actions()) {
      if (action.starts_with("SPTracking")) tracking.push_back(action);
    }
    EXPECT_EQ(tracking, c.trackingEvents);
    EXPECT_TRUE(Has(SetupLog(), c.setupLine));
  }
}

// The finish page by the need-start flag, and the product page when the language
// has one.
TEST_F(InstallRun, FinishPageFollowsTheNeedStartFlagAndOpensTheProductPage) {
  struct Case {
    std::map<std::wstring, std::wstring> labels;
    bool startShown;
    std::vector<std::wstring> opened;
  } cases[] = {
      {{{L"NeedStart_flag", L"1"}}, true, {}},
      {{{L"NeedStart_flag", L"0"}, {L"product_url_english", L"https://velmora.example/thanks"}},
       false,
       {L"https://velmora.example/thanks"}},
      // Another language's page is not this language's.
      {{{L"NeedStart_flag", L"1"}, {L"product_url_german", L"https://velmora.example/danke"}},
       true,
       {}},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_.path() + "/dl");
    fs::create_directories(root_.path() + "/dl");
    processes_->opened.clear();
    auto window = OpenRunning(c.labels);
    Run(*window, Installer(true), RunServices());
    EXPECT_TRUE(Visible(*window, L"finish_label"));
    EXPECT_EQ(Visible(*window, L"start_app"), c.startShown);
    EXPECT_EQ(Visible(*window, L"text_startshortcut"), !c.startShown);
    EXPECT_EQ(processes_->opened, c.opened);
  }
}

// A toolkit downloader runs its companion installers after the product's; one whose
// signature fails is not run.
TEST_F(InstallRun, CompanionsRunOnlyWithAValidSignature) {
  auto window = OpenRunning({{L"Downloader_id", L"277"}});
  std::wstring good = Installer(true, "toolkit_setup.exe");
  std::wstring bad = Installer(false, "recovery_setup.exe");
  {
    InstallWindowState& state = window->windowState();
    platform::MutexLock lock(&state.companionMutex);
    ASSERT_EQ(state.companionNames.size(), 2u);
    state.companionPaths = {good, bad};
  }
  Run(*window, Installer(true), RunServices());

  fs::path folder = platform::ToNativePath(window->installFolder());
  EXPECT_TRUE(fs::exists(ProductIn(*window)));
  EXPECT_TRUE(fs::exists(folder / "Halvestrom Toolkit" / "VelmoraScreenRecorder.exe"));
  std::vector<std::string> companionLog =
      testing_support::SetupLogLines(platform::ToNativePath(good) + ".install.log");
  EXPECT_TRUE(Has(companionLog, "Tracking id: null"));
  EXPECT_TRUE(Has(companionLog, "Language: en"));
  EXPECT_FALSE(fs::exists(folder / "Halvestrom Data Recovery"));
  EXPECT_FALSE(fs::exists(platform::ToNativePath(bad) + ".install.log"));
  EXPECT_TRUE(
      log_.Has(" SubProgram not run, its signature check failed: " + platform::ToNativePath(bad)));
  EXPECT_TRUE(Visible(*window, L"finish_label"));
  EXPECT_TRUE(Reports().size() == 1u) << "the product's empty digest only";
}

// The real file system that runs a step once, just before the first digest record is
// written: after the installer's digest, before its signature check.
class DigestHookFileSystem : public SpaceFileSystem {
 public:
  using platform::FileSystem::WriteFileAtomic;
  using SpaceFileSystem::SpaceFileSystem;
  void BeforeDigestRecord(std::function<void()> step) { step_ = std::move(step); }
  bool WriteFileAtomic(const std::wstring& path,
                       const std::function<bool(FILE*)>& write) const override {
    if (path.ends_with(L".db") && step_) std::exchange(step_, nullptr)();
    return SpaceFileSystem::WriteFileAtomic(path, write);
  }

 private:
  mutable std::function<void()> step_;
};

// The fixture's processes with a step run once just before the start of one program.
class SpawnHookProcesses : public platform::Processes {
 public:
  explicit SpawnHookProcesses(std::unique_ptr<platform::Processes> inner)
      : inner_(std::move(inner)) {}
  void BeforeStartOf(const std::wstring& application, std::function<void()> step) {
    application_ = application;
    step_ = std::move(step);
  }
  int Spawn(const platform::SpawnRequest& request,
            std::unique_ptr<platform::ChildProcess>* child) override {
    if (step_ && request.application == application_) std::exchange(step_, nullptr)();
    return inner_->Spawn(request, child);
  }
  int OpenWithShell(const std::wstring& target) override { return inner_->OpenWithShell(target); }
  int ShowInFileManager(const std::wstring& path) override {
    return inner_->ShowInFileManager(path);
  }
  std::vector<std::wstring> RunningExecutableNames() override {
    return inner_->RunningExecutableNames();
  }

 private:
  std::unique_ptr<platform::Processes> inner_;
  std::wstring application_;
  std::function<void()> step_;
};

// Another user's program as the swap puts it in place of an installer: a script that
// carries a valid signature of the product's signer, so that only the bytes decide,
// and records that it ran in `marker`.
bool WriteSignedScript(const std::string& path, const std::string& marker) {
  std::string plain = path + ".plain";
  if (!testing_support::SigningFixture::WriteFile(
          plain, "#!/bin/sh\nid -u > '" + marker + "'\nexit 0\n")) {
    return false;
  }
  fs::path pki = fs::path(DL_DEMO_CA_FILE).parent_path();
  using testing_support::Quote;
  int signedWith = testing_support::SigningFixture::Run(
      "sh", Quote(testing_support::SourceDir() + "/tools/demo-product/sign-appended.sh") + " " +
                Quote(pki / "signer.pem") + " " + Quote(pki / "signer.key") + " " + Quote(plain) +
                " " + Quote(path));
  fs::remove(plain);
  return signedWith == 0;
}

class SwappedInstaller : public InstallRun {
 protected:
  SwappedInstaller()
      : InstallRun([this](platform::EnvParts& parts) {
          auto files = std::make_unique<DigestHookFileSystem>(*parts.files);
          files_ = files.get();
          parts.files = std::move(files);
          parts.processes = std::make_unique<SpawnHookProcesses>(std::move(parts.processes));
        }) {}

  DigestHookFileSystem& files() { return dynamic_cast<DigestHookFileSystem&>(env().files()); }
  SpawnHookProcesses& processes() { return dynamic_cast<SpawnHookProcesses&>(env().processes()); }
};

// Someone who can rename entries in the download folder's chain swaps an installer's
// path for a signed script of its own once the run has opened it: the bytes that were
// checked are the bytes that run.
TEST_F(SwappedInstaller, ASwapAfterTheChecksCannotChangeWhatRuns) {
  enum class Moment { kAfterTheDigest, kAtTheStart };
  enum class Swap { kFileRenamedOver, kFolderReplaced };
  struct Case {
    const char* name;
    Moment moment;
    Swap swap;
    bool companion;  // the swapped path is a companion installer's
  } cases[] = {
      {"file renamed over, after the digest", Moment::kAfterTheDigest, Swap::kFileRenamedOver,
       false},
      {"folder replaced, after the digest", Moment::kAfterTheDigest, Swap::kFolderReplaced, false},
      {"file renamed over, at the start", Moment::kAtTheStart, Swap::kFileRenamedOver, false},
      {"folder replaced, at the start", Moment::kAtTheStart, Swap::kFolderReplaced, false},
      {"companion renamed over, at its start", Moment::kAtTheStart, Swap::kFileRenamedOver, true},
  };
  const std::string other = root_.path() + "/other";
  const std::string marker = root_.path() + "/swapped-script-ran";
  fs::create_directories(other);
  ASSERT_TRUE(WriteSignedScript(other + "/script", marker));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"/dl", "/dl-away", "/apps"}) fs::remove_all(root_.path() + folder);
    fs::create_directories(root_.path() + "/dl");
    fs::remove(marker);
    auto window =
        OpenRunning(c.companion ? std::map<std::wstring, std::wstring>{{L"Downloader_id", L"277"}}
                                : std::map<std::wstring, std::wstring>{});
    std::wstring installer = Installer(true);
    std::wstring companion = Installer(true, "toolkit_setup.exe");
    if (c.companion) {
      InstallWindowState& state = window->windowState();
      platform::MutexLock lock(&state.companionMutex);
      state.companionPaths = {companion};
    }
    std::string checked = Md5Of(platform::ToNativePath(installer));
    {
      platform::RecursiveMutexLock lock(&window->configure().mutex);
      window->configure().Md5 = platform::FromUtf8(checked);
    }
    std::string target = platform::ToNativePath(c.companion ? companion : installer);
    auto swap = [&] {
      if (c.swap == Swap::kFileRenamedOver) {
        fs::copy_file(other + "/script", target + ".new");
        fs::rename(target + ".new", target);
      } else {
        fs::rename(root_.path() + "/dl", root_.path() + "/dl-away");
        fs::create_directories(root_.path() + "/dl");
        fs::copy_file(other + "/script", target);
      }
    };
    if (c.moment == Moment::kAfterTheDigest) {
      files().BeforeDigestRecord(swap);
    } else {
      processes().BeforeStartOf(platform::FromNativePath(target), swap);
    }
    Outcome outcome = Run(*window, installer, RunServices());

    EXPECT_FALSE(fs::exists(marker)) << "the swapped-in script ran";
    EXPECT_EQ(outcome.boxKind, -1);
    EXPECT_TRUE(fs::exists(ProductIn(*window)));
    if (c.companion) {
      fs::path folder = platform::ToNativePath(window->installFolder());
      EXPECT_TRUE(fs::exists(folder / "Halvestrom Toolkit" / "VelmoraScreenRecorder.exe"));
    }
    EXPECT_TRUE(Has(SetupLog(), "Setup finished: installed"));
    EXPECT_TRUE(log_.Has(" MD5 of file " + platform::ToNativePath(installer) + " is " + checked));
    EXPECT_TRUE(Visible(*window, L"finish_label"));
  }
}

// A download folder where nothing may be started (a noexec mount refuses the start
// of a file that is ours and executable, with EACCES or EPERM): the verified installer
// moves to the next download folder and starts from there, once, without a box.
TEST_F(InstallRun, AFolderWhereNothingStartsMovesTheInstallerOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> refusing;  // folders under the root where no start works
    int error;
    int boxKind;
  } cases[] = {
      {"noexec temp folder (EACCES)", {"tmp"}, EACCES, -1},
      {"noexec temp folder (EPERM)", {"tmp"}, EPERM, -1},
      // Nowhere to go: the installer could not be started, as before.
      {"noexec everywhere", {"tmp", "cache"}, EACCES, MsgInstallTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"/tmp", "/cache", "/apps"}) fs::remove_all(root_.path() + folder);
    processes_->refuse = [&](const platform::SpawnRequest& request) {
      for (const std::string& folder : c.refusing) {
        if (request.application.starts_with(Path(folder) + L"/")) return c.error;
      }
      return 0;
    };
    std::size_t movesBefore = log_.Starting(" Installer moved to: ").size();
    std::size_t refusalsBefore =
        log_.Starting(" CreateProcess failed, error " + std::to_string(c.error) + ", nothing")
            .size();
    auto window = OpenRunning();
    std::wstring folder = window->session().DownloadFolder();
    ASSERT_EQ(folder, Path("tmp/screenrecorder_velmora"));
    ASSERT_TRUE(env().files().CreateDirectories(folder));
    std::string installer = platform::ToNativePath(folder + L"/" + window->DownloadFileName());
    fs::copy_file(DL_DEMO_INSTALLER, installer);
    fs::permissions(installer, fs::perms(0644));
    {
      platform::RecursiveMutexLock lock(&window->configure().mutex);
      window->configure().Md5 = platform::FromUtf8(Md5Of(installer));
    }
    Outcome outcome = Run(*window, platform::FromNativePath(installer), RunServices());
    processes_->refuse = nullptr;

    EXPECT_EQ(outcome.boxKind, c.boxKind);
    EXPECT_EQ(log_.Starting(" CreateProcess failed, error " + std::to_string(c.error) + ", nothing")
                  .size(),
              refusalsBefore + 1)
        << "one move at most";
    std::string moved = root_.path() + "/cache/screenrecorder_velmora/" +
                        platform::ToUtf8(window->DownloadFileName());
    if (c.boxKind == -1) {
      EXPECT_TRUE(fs::exists(ProductIn(*window)));
      EXPECT_TRUE(Visible(*window, L"finish_label"));
      EXPECT_EQ(log_.Starting(" Installer moved to: ").size(), movesBefore + 1);
      EXPECT_FALSE(fs::exists(installer)) << "moved, not copied";
      EXPECT_EQ(Md5Of(moved), Md5Of(DL_DEMO_INSTALLER));
      EXPECT_EQ(testing_support::ReadFileBytes(moved + ".db"), "1.0.0.0###" + Md5Of(moved))
          << "the next run finds its digest record beside it";
      EXPECT_EQ(window->session().DownloadFolder(), Path("cache/screenrecorder_velmora"));
    } else {
      EXPECT_FALSE(fs::exists(ProductIn(*window)));
      EXPECT_TRUE(OnFailurePage(*window));
    }
  }
}

// An installer that is a link, or that someone else could have written, is not
// checked or started: the run ends as a failed signature check does.
TEST_F(InstallRun, AnInstallerSomeoneElseControlsIsRefused) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
  } cases[] = {
      // The row that needs root comes last: it skips the test where it cannot run.
      {"a symbolic link",
       [this](const std::string& path) {
         std::string real = root_.path() + "/elsewhere.exe";
         fs::rename(path, real);
         fs::create_symlink(real, path);
       }},
      {"writable by its group", [](const std::string& path) { chmod(path.c_str(), 0664); }},
      {"writable by others", [](const std::string& path) { chmod(path.c_str(), 0646); }},
      {"another user's",
       [](const std::string& path) {
         EXPECT_EQ(chown(path.c_str(), testing_support::kOtherUid, testing_support::kOtherUid), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's" && !testing_support::CanSwitchUser()) {
      GTEST_SKIP() << "only root can give a file to another uid";
    }
    for (const char* folder : {"/dl", "/apps"}) fs::remove_all(root_.path() + folder);
    fs::remove(root_.path() + "/elsewhere.exe");
    fs::create_directories(root_.path() + "/dl");
    recorder_.Clear();
    std::size_t refusalsBefore = log_.Starting(" Installer refused, ").size();
    auto window = OpenRunning();
    std::wstring installer = Installer(true);
    {
      platform::RecursiveMutexLock lock(&window->configure().mutex);
      window->configure().Md5 = platform::FromUtf8(Md5Of(platform::ToNativePath(installer)));
    }
    c.make(platform::ToNativePath(installer));
    Outcome outcome = Run(*window, installer, RunServices());

    EXPECT_EQ(outcome.boxKind, MsgMd5Fail);
    EXPECT_FALSE(fs::exists(ProductIn(*window))) << "the installer must not run";
    EXPECT_TRUE(OnFailurePage(*window));
    EXPECT_EQ(log_.Starting(" Installer refused, ").size(), refusalsBefore + 1);
    EXPECT_EQ(Reports(),
              std::vector<std::string>{"pid=159&type=2&exception_code=MD5_Hash_Check_Fail_Cfg1"});
    std::vector<std::string> actions = events_.actions();
    EXPECT_EQ(actions, (std::vector<std::string>{"DownloaderFailed", "8.DownFail"}));
  }
}

// The whole flow: the real worker downloads the demo installer from the stand-in and
// hands it to the verification and run.
struct FlowCase {
  const char* name;
  const char* installer;
  const char* md5;   // the service's digest; {md5} is the real one
  const char* mode;  // VELMORA_SETUP_TEST
  std::vector<std::string> reports;
  std::vector<int> boxKinds;
  bool installed;
  bool leftRunning;
};

// The real worker hands over to the real verification and run, which installs for real.
class RealRunFixture : public WorkerFixture {
 protected:
  // `pollLimit`: the installer's waits before it counts as timed out.
  explicit RealRunFixture(int pollLimit) {
    processes_->spawnForReal = true;
    worker_->verifyAndRun = [this, pollLimit](InstallHandover& handover) {
      InstallRunServices services;
      services.env = &env();
      services.events = tracker_ ? tracker_ : &events_;
      services.alertUrl = Https() + kAlertPath;
      services.curl.caFile = sim_->CaFile();
      services.codesignTrustFile = DL_DEMO_CA_FILE;
      services.timings = {5, 5, 20, pollLimit};
      RunInstallation(handover, services);
    };
  }
  ~RealRunFixture() override {
    unsetenv("VELMORA_SETUP_TEST");
    for (pid_t pid : ProcessesMentioning(root_.path())) kill(pid, SIGKILL);
  }
};

class InstallFlow : public RealRunFixture, public testing::WithParamInterface<FlowCase> {
 protected:
  InstallFlow() : RealRunFixture(*GetParam().mode ? 3 : 500) {}
};

TEST_P(InstallFlow, VerificationAndRunAfterTheDownload) {
  const FlowCase& c = GetParam();
  ServeInstaller(c.installer);
  SetProductField("Md5", c.md5);
  if (*c.mode) setenv("VELMORA_SETUP_TEST", c.mode, 1);
  auto window = Open();
  RunAttempt(*window);

  std::vector<std::string> reports;
  for (const vendor_sim::RecordedRequest& request : recorder_.To(kAlertPath)) {
    reports.push_back(request.body);
  }
  EXPECT_EQ(reports, c.reports);
  EXPECT_EQ(boxKinds_, c.boxKinds);
  EXPECT_EQ(fs::exists(ProductIn(*window)), c.installed);
  EXPECT_EQ(Visible(*window, L"finish_label"), c.installed);
  EXPECT_EQ(Visible(*window, L"text_fail_retry"), !c.installed);
  EXPECT_EQ(TabPage(*window, L"main_tablayout"), 0);
  EXPECT_EQ(ProcessesMentioning(root_.path()).empty(), !c.leftRunning);
  std::vector<std::string> actions;
  for (const Event& event : WorkerEvents()) actions.push_back(event.action);
  auto count = [&actions](const char* action) {
    return std::count(actions.begin(), actions.end(), action);
  };
  EXPECT_EQ(count("InstallFinish001"), c.installed ? 1 : 0);
  EXPECT_EQ(count("BeginInstall001"), c.boxKinds == std::vector<int>{MsgMd5Fail} ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InstallFlow,
    testing::Values(FlowCase{"DigestDiffersSignatureValid",
                             DL_DEMO_INSTALLER,
                             "0123456789abcdef0123456789abcdef",
                             "",
                             {"pid=159&type=2&exception_code=MD5_Check_Fail_Cfg1"},
                             {},
                             true,
                             false},
                    FlowCase{"BadSignature",
                             DL_DEMO_UNSIGNED_INSTALLER,
                             "{md5}",
                             "",
                             {"pid=159&type=2&exception_code=Hash_Check_Fail_Cfg1"},
                             {MsgMd5Fail},
                             false,
                             false},
                    FlowCase{"InstallerHangs",
                             DL_DEMO_INSTALLER,
                             "{md5}",
                             "hang",
                             {},
                             {MsgInstallTimeout},
                             false,
                             true}),
    [](const testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

// An absolute folder of exactly `length` characters: `base`, components of 99
// characters, then "/" and `name`. REQUIRES: length >= base.size() + 1 + name.size().
std::wstring FolderOfLength(const std::wstring& base, const std::wstring& name, size_t length) {
  std::wstring filler(length - base.size() - 1 - name.size(), L'd');
  for (size_t i = 0; i + 1 < filler.size(); i += 100) filler[i] = L'/';
  return base + filler + L"/" + name;
}

// The folder the product installer's command line carries at most: pasted into the
// path edit, it installs with a line that fills the buffer; one character more, also
// by the number a folder pending removal gets, is refused at the click with kind 4,
// and nothing is downloaded.
struct LongFolderCase {
  const char* name;
  int pastTheLimit;
  bool pendingRemoval;
  bool installed;
};

class LongFolder : public RealRunFixture, public testing::WithParamInterface<LongFolderCase> {
 protected:
  LongFolder() : RealRunFixture(500) {}
};

TEST_P(LongFolder, RefusedAtTheClickOnlyPastWhatTheInstallerLineCarries) {
  const LongFolderCase& c = GetParam();
  ServeInstaller(DL_DEMO_INSTALLER);
  auto window = Open();
  std::wstring product;
  ASSERT_TRUE(window->labelText(L"Software_name", &product));
  flow::InstallerCommandLineInput parts;
  parts.languageCode = flow::InstallerLanguageCode(window->languageIndex(), window->downloaderId());
  parts.tempFolder = env().files().UserTempDir() + L"/";
  parts.setupLogName = flow::SetupLogName(product, {});
  parts.trackingId = flow::TrackingIdOf(env().files().ExecutablePath());
  size_t longest = flow::LongestInstallFolder(parts);
  ASSERT_GT(longest, 600u) << "the test folder's own path leaves room";
  std::wstring folder = FolderOfLength(Path("apps"), product, longest + c.pastTheLimit);
  if (c.pendingRemoval) {
    env().registry().WriteMultiString(
        platform::Hive::kLocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager",
        L"PendingFileRenameOperations", {L"\\??\\" + folder + L"/old.dll", L""});
  }

  auto* edit = dynamic_cast<ui::Edit*>(window->FindControl(L"install_file_path_edit"));
  ASSERT_NE(edit, nullptr);
  edit->SetSelection(0, static_cast<int>(edit->GetText().size()));
  edit->ReplaceSelection(folder);
  ASSERT_EQ(edit->GetText(), folder) << "the edit takes the folder whole";

  auto downloads = [this] {
    auto all = recorder_.All();
    return std::count_if(all.begin(), all.end(), [](const vendor_sim::RecordedRequest& r) {
      return r.path.ends_with("/screenrecorder_velmora.exe");
    });
  };
  if (c.installed) {
    RunAttempt(*window);
    EXPECT_EQ(window->installFolder(), folder);
    EXPECT_TRUE(fs::exists(ProductIn(*window)));
    std::vector<std::string> lines = log_.Starting(" [Start Install CmdLine]: ");
    ASSERT_EQ(lines.size(), 1u);
    std::wstring line =
        platform::FromUtf8(lines[0].substr(std::string(" [Start Install CmdLine]: ").size()));
    EXPECT_EQ(line.size(), flow::kInstallerCommandLineBuffer - 1) << "the line fills the buffer";
    EXPECT_GT(downloads(), 0);
  } else {
    WhenIdle([this] {
      if (MessageBoxWnd* box = OpenBox()) {
        boxKinds_.push_back(box->kind());
        WindowDriver(*box).Click(L"btn_yes");
      }
    });
    ASSERT_TRUE(WindowDriver(*window).Click(L"install_btn"));
    ASSERT_TRUE(WaitUntilTheWorkerEnded(*window)) << "a worker started would download";
    EXPECT_EQ(boxKinds_, std::vector<int>{MsgPathError});
    EXPECT_EQ(workersStarted_, 0);
    EXPECT_EQ(TabPage(*window, L"main_tablayout"), 0);
    if (!c.pendingRemoval) {
      EXPECT_FALSE(env().files().Exists(folder)) << "a refused folder is not created";
    }
    EXPECT_EQ(downloads(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LongFolder,
                         testing::Values(LongFolderCase{"AtTheLimit", 0, false, true},
                                         LongFolderCase{"OneCharacterPast", 1, false, false},
                                         // " 1" makes it one character past.
                                         LongFolderCase{"NumberedPastTheLimit", -1, true, false}),
                         [](const testing::TestParamInfo<LongFolderCase>& info) {
                           return std::string(info.param.name);
                         });

// Every event goes to the recorder and to the real event tracking.
class TeeTracker : public EventTracker {
 public:
  TeeTracker(EventTracker& first, EventTracker& second) : first_(first), second_(second) {}
  void TrackEvent(const std::string& category, const std::string& action, const std::string& label,
                  bool sendNow) override {
    first_.TrackEvent(category, action, label, sendNow);
    second_.TrackEvent(category, action, label, sendNow);
  }

 private:
  EventTracker& first_;
  EventTracker& second_;
};

// (category, action, label) of the Universal Analytics hits the stand-in received, in order.
std::vector<std::string> ReceivedEvents(const vendor_sim::Recorder& recorder) {
  auto field = [](const std::string& body, const std::string& name) {
    size_t begin = body.find("&" + name + "=");
    if (begin == std::string::npos) return std::string("?");
    begin += name.size() + 2;
    return body.substr(begin, body.find('&', begin) - begin);
  };
  std::vector<std::string> events;
  for (const vendor_sim::RecordedRequest& hit : recorder.To("/collect")) {
    if (hit.body.rfind("v=1&", 0) != 0) continue;  // the JSON collector shares the path
    events.push_back(field(hit.body, "ec") + "/" + field(hit.body, "ea") + "/" +
                     field(hit.body, "el"));
  }
  return events;
}

// The whole installer in one process: the window with its background threads, the
// worker, the download engine, the verification and run with its tickers, and the
// event tracking delivering to the stand-in. ThreadSanitizer runs this test too.
class WholeFlow : public RealRunFixture {
 protected:
  WholeFlow() : RealRunFixture(500) {}

  std::unique_ptr<telemetry::UserLog> StartEventTracking() {
    std::filesystem::create_directories(root_.path() + "/work");
    telemetry::UserLog::Service service{
        [this]() -> IWebLog* {
          return new telemetry::WebLog(env(), env().hardwareIds(),
                                       testing_support::StandInWebLogConfig(*sim_, Path("work")));
        },
        [](IWebLog* service) { delete static_cast<telemetry::WebLog*>(service); }};
    telemetry::UserLog::Options options;
    options.lockName = "WholeFlowTest";
    options.uaPropertyId = "UA-TEST-1";
    options.ga4MeasurementId = "G-TEST";
    options.idlePollMs = 20;
    // Sanitizers slow every thread down: no event may be dropped or left queued.
    options.lockWaitMs = 30000;
    options.exitWaitMs = 120000;
    telemetry::UserLogFacts facts{"1.0.3.159", "Debian GNU/Linux 12 (bookworm) 64bit",
                                  "English_United States"};
    return std::make_unique<telemetry::UserLog>(facts, service, options);
  }
};

TEST_F(WholeFlow, InstallsAndTheStandInReceivesTheRunsEventsInOrder) {
  ServeInstaller(DL_DEMO_INSTALLER);
  StartSim();
  auto tracking = StartEventTracking();
  TeeTracker tee(events_, *tracking);
  tracker_ = &tee;
  backgroundThreads_ = true;
  auto window = Open();
  RunAttempt(*window);
  EXPECT_TRUE(fs::exists(ProductIn(*window)));
  EXPECT_TRUE(Visible(*window, L"finish_label"));
  window.reset();
  sessions_.clear();  // its background threads report to the tracking
  tracking.reset();   // delivers what is still queued

  std::vector<std::string> received = ReceivedEvents(recorder_);
  std::vector<std::string> sent;
  for (const Event& e : events_.events()) {
    sent.push_back(e.category + "/" + e.action + "/" + e.label);
  }
  std::vector<std::string> delivered = received;
  std::erase(delivered, "DownloaderInfo00/launchDownloader001/");  // the tracking's own
  std::sort(delivered.begin(), delivered.end());
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(delivered, sent) << "every event arrived, once";

  // The run's own events, from the worker's first one to the run's last, without the download
  // engine's, the tracking's own (sent when its sender first starts) and those that depend on
  // the background threads' timing.
  auto begin = std::find(received.begin(), received.end(), "DownloaderInfo/BeginDownload001/");
  auto end = std::find_if(begin, received.end(), [](const std::string& event) {
    return event.starts_with("DownloaderInfo00/InstalllProgramTime/");
  });
  ASSERT_NE(end, received.end()) << testing::PrintToString(received);
  std::vector<std::string> run;
  for (auto it = begin; it != end + 1; ++it) {
    static const char* const kLeftOut[] = {
        "GetSize/",          "DownloadSpeed/",      "/TotalRequestTimes/",  "/DownloadRateMin/",
        "/DownloadRateMax/", "/NoDownloadSpeed/",   "/SyncGetCbsTime/",     "/AsyncGetCbsTime/",
        "/SPTrackingGetID/", "/SPTrackingWriteID/", "/launchDownloader001/"};
    bool leftOut = std::any_of(std::begin(kLeftOut), std::end(kLeftOut), [&](const char* part) {
      return it->find(part) != std::string::npos;
    });
    if (!leftOut) run.push_back(*it);
  }
  ASSERT_EQ(run.size(), 11u) << testing::PrintToString(received);
  auto labelOf = [](const std::string& event) { return event.substr(event.rfind('/') + 1); };
  const std::vector<std::string> expected = {
      "DownloaderInfo/BeginDownload001/",
      "Download/3.Downloading.../First",
      "Download/IsToolKit/2",
      "DownloadTime/Server/" + labelOf(run[3]),
      "DownloaderInfo00/DownloadSuccess001/",
      "DownloaderInfo/BeginInstall001/",
      "Download/4.DownFinsh/First",
      "Download/5.ProgramInstall/First",
      "DownloaderInfo00/InstallFinish001/",
      "Download/6.ProgramFinsh/First",
      "DownloaderInfo00/InstalllProgramTime/" + labelOf(run[10])};
  EXPECT_EQ(run, expected);
}

}  // namespace
}  // namespace window_test
