#include "worker_fixture.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "installer_service.h"
#include "support/fixture_product.h"
#include "telemetry_services.h"
#include "test_server.h"
#include "ui/window_driver.h"
#include "update_service.h"

namespace window_test {
namespace {

// Bounds both the window loop in RunWindowUntil() and the wait of a held range on the server, so a
// hang ends as a failed test.
constexpr auto kAttemptLimit = std::chrono::seconds(90);

// Test bytes that differ at every offset modulo a prime, so a misplaced range shows.
std::string PatternBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // With seed 7 the bytes start 7, 38, 69, and offset 8 gives 255 % 251 = 4. The pattern repeats
  // after 251 bytes, so a shift by a power of two, which 251 never divides, changes the bytes.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed) % 251);
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next step reads it. Binary mode keeps the bytes as they are.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Only quotes and backslashes are escaped: a"b becomes "a\"b". The text must therefore hold no
    // raw line breaks or other control characters.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The fixture product's entry as its vendor-sim.json gives it.
std::map<std::string, std::string> ProductEntry() {
  // The names in braces are left as they stand for the server to fill in. SetProductField() lays
  // its values over this map.
  return {
      {"Downloader_id", "159"},
      {"Software_id", "0"},
      {"Site_id", "10"},
      {"Downloader_type", "1"},
      {"Software_name", "Velmora Screen Recorder"},
      {"Software_version", "1.0.0.0"},
      {"Process_name", "VelmoraScreenRecorder.exe"},
      {"Download_url", "{cdn}/velmora/screenrecorder_velmora.exe"},
      {"Extra_download_url", "{https}/downloads/extra/screenrecorder_velmora.exe"},
      {"Md5", "{md5}"},
      {"Filesize", "{size}"},
  };
}

// A file on a full disk: no room can be reserved.
class FullDiskFile : public platform::PositionedFile {
 public:
  explicit FullDiskFile(std::unique_ptr<platform::PositionedFile> file) : file_(std::move(file)) {}
  int64_t WriteAt(const char* data, size_t size, int64_t offset) override {
    return file_->WriteAt(data, size, offset);
  }
  // Reports a full disk without asking the wrapped file; writes and syncs still reach the real
  // one.
  int Reserve(int64_t) override { return ENOSPC; }
  int SyncData() override { return file_->SyncData(); }

 private:
  std::unique_ptr<platform::PositionedFile> file_;
};

}  // namespace

std::unique_ptr<platform::PositionedFile> SwitchableFiles::OpenForUpdate(const std::wstring& path,
                                                                         bool* created,
                                                                         int* error) const {
  int fault = openFault ? openFault(path) : 0;
  if (fault != 0 && fault != ENOSPC) {
    *error = fault;
    return nullptr;
  }
  std::unique_ptr<platform::PositionedFile> file =
      SpaceFileSystem::OpenForUpdate(path, created, error);
  if (!file || (!full && fault == 0)) return file;
  return std::make_unique<FullDiskFile>(std::move(file));
}

WorkerFixture::WorkerFixture()
    : WindowFixture([this](platform::EnvParts& parts) {
        parts.files = std::make_unique<SwitchableFiles>(*parts.files);
        parts.network = std::make_unique<SwitchableNetwork>();
        // Downloads measure stalls and request counts by the clock's ticks.
        parts.clock = std::make_unique<platform::SystemClock>();
      }),
      worker_(std::make_shared<InstallWorkerServices>()) {
  // The environment owns both objects; these pointers only let tests reach the switches.
  ramFiles_ = dynamic_cast<SwitchableFiles*>(&env().files());
  files_ = ramFiles_;
  network_ = dynamic_cast<SwitchableNetwork*>(&env().network());
  // 2621440 bytes, which is deliberately not a whole number of MiB.
  installerBytes_ = PatternBytes(2 * 1048576 + 524288, 7);
  installerFile_ = root_.path() + "/installer.bin";
  WriteBytes(installerFile_, installerBytes_);
  // The folder has to exist before StartSim() writes into it, as an output stream creates no
  // directories.
  std::filesystem::create_directories(root_.path() + "/sim");
  worker_->env = &env();
  worker_->events = &events_;
  worker_->system = &system_;
  // A test may put its own function here before the attempt; handovers_ then stays empty.
  worker_->verifyAndRun = [this](InstallHandover& handover) { RecordHandover(handover); };
}

WorkerFixture::~WorkerFixture() {
  // Released first, so a handler waiting on a held range returns within about 10 ms and not after
  // up to 90 seconds.
  ReleaseHeldRanges();
  if (sim_) sim_->Stop();
}

void WorkerFixture::ServeInstaller(const std::string& path) {
  // Path and bytes change together: StartSim() loads the installer by its path, while the stall
  // and held routes answer from the bytes.
  installerFile_ = path;
  installerBytes_ = testing_support::ReadFileBytes(path);
}

void WorkerFixture::SetDownloader(const std::string& id, const std::string& jsonObject) {
  downloaders_[id] = jsonObject;
}

void WorkerFixture::SetProductField(const std::string& name, const std::string& value) {
  productFields_[name] = value;
  std::map<std::string, std::string> entry = ProductEntry();
  // Earlier calls are kept in productFields_, so two calls for different names both take effect.
  // The result replaces any entry set for "159" before.
  for (const auto& [key, text] : productFields_) entry[key] = text;
  std::string object = "{";
  for (const auto& [key, text] : entry) {
    if (object.size() > 1) object += ",";
    object += JsonText(key) + ":" + JsonText(text);
  }
  SetDownloader("159", object + "}");
}

void WorkerFixture::SetPortalPage(const std::string& html) { portal_ = html; }

void WorkerFixture::StartSim() {
  std::string json = "{\"downloaders\":{";
  for (const auto& [id, object] : downloaders_) {
    if (json.back() != '{') json += ",";
    json += JsonText(id) + ":" + object;
  }
  json += "}";
  if (!portal_.empty()) json += ",\"portal\":" + JsonText(portal_);
  WriteBytes(root_.path() + "/sim/" + vendor_sim::kUpdateDataFile, json + "}");

  vendor_sim::Options options;
  options.productDirs = testing_support::FixtureProductDirs();
  options.dataDir = root_.path() + "/sim";
  options.installerPath = installerFile_;
  sim_ = std::make_unique<vendor_sim::Server>(options, recorder_);
  vendor_sim::Downloads downloads;
  vendor_sim::UpdateData data;
  std::string error;
  ASSERT_TRUE(vendor_sim::LoadInstaller(options.installerPath, &downloads.product, &error))
      << error;
  ASSERT_TRUE(vendor_sim::LoadUpdateData(options, downloads, &data, &error)) << error;
  installerMd5_ = downloads.product.md5;
  vendor_sim::RegisterTelemetryServices(*sim_, recorder_, options);
  vendor_sim::RegisterUpdateService(*sim_, data);
  vendor_sim::RegisterInstallerService(*sim_, downloads.product, data.installerPaths);
  // Answers the size at once, and a range only after kStallMs without a byte.
  sim_->Get(kStallPath, [this](const httplib::Request& request, httplib::Response& response) {
    if (request.method != "HEAD") {
      std::this_thread::sleep_for(std::chrono::milliseconds(kStallMs));
      response.status = 503;
      return;
    }
    response.set_content(installerBytes_, "application/octet-stream");
  });
  sim_->Get(kLoopPath, [](const httplib::Request&, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", kLoopPath);
  });
  auto served = std::make_shared<const std::string>(installerBytes_);
  sim_->Get(kHeldPath,
            [this, served](const httplib::Request& request, httplib::Response& response) {
              bool fromStart = request.get_header_value("Range").rfind("bytes=0-", 0) == 0;
              if (request.method != "HEAD" && !fromStart) {
                auto limit = std::chrono::steady_clock::now() + kAttemptLimit;
                while (!rangesReleased_ && std::chrono::steady_clock::now() < limit) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
              }
              testserver::TestServer::ServeContent(request, response, served);
            });
  auto other = std::make_shared<const std::string>(PatternBytes(100000, 99));
  sim_->Get(kOtherFilePath, [other](const httplib::Request& request, httplib::Response& response) {
    testserver::TestServer::ServeContent(request, response, other);
  });
  ASSERT_TRUE(sim_->Start(&error)) << error;
}

// Needs the server, so call it only after StartSim() or Open().
std::string WorkerFixture::Https() const { return sim_->HttpsBase(); }
std::string WorkerFixture::Http() const { return sim_->HttpBase(); }

std::unique_ptr<OwnedMainWnd> WorkerFixture::Open() {
  if (!sim_) StartSim();
  MainWindowServices services = Services();
  services.startBackgroundThreads = backgroundThreads_;
  std::string port = std::to_string(sim_->HttpsPort());
  services.hosts = UpdateHosts{"127.0.0.1:" + port, "localhost:" + port};
  services.curl.caFile = sim_->CaFile();
  services.curl.requestSilenceSeconds = 10;
  services.curl.requestConnectTimeoutMs = 3000;
  services.curl.rangeTimeoutMs = 10000;
  services.system = &system_;
  if (tracker_) services.events = worker_->events = tracker_;
  services.installWorker = worker_;
  services.startInstallWorker = [this](InstallUIMainWnd& window) {
    ++workersStarted_;
    window.StartInstallThread();
  };
  if (adjustServices_) adjustServices_(services);
  std::unique_ptr<OwnedMainWnd> window = WindowFixture::Open(std::move(services));
  window->FindControl(L"install_file_path_edit")->SetText(Path("apps"));
  return window;
}

void WorkerFixture::RunAttempt(OwnedMainWnd& window, const wchar_t* control) {
  WhenIdle([this] {
    if (MessageBoxWnd* box = OpenBox()) {
      boxKinds_.push_back(box->kind());
      boxTexts_.push_back(box->FindControl(L"msg_describe")->GetText());
      ui::WindowDriver(*box).Click(L"btn_yes");
    }
  });
  int startedBefore = workersStarted_;
  ASSERT_TRUE(ui::WindowDriver(window).Click(control));
  ASSERT_EQ(workersStarted_, startedBefore + 1) << "no worker started";
  ASSERT_TRUE(WaitUntilTheWorkerEnded(window)) << "the worker did not end";
}

bool WorkerFixture::RunWindowUntil(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + kAttemptLimit;
  while (!condition() && std::chrono::steady_clock::now() < deadline) {
    // Sleeps only when the loop had nothing to run. The condition is evaluated again and again, so
    // it should have no side effects.
    if (!host().RunOne()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

bool WorkerFixture::WaitUntilTheWorkerEnded(OwnedMainWnd& window) {
  bool ended = RunWindowUntil([&window] { return !window.InstallThreadRunning(); });
  // Drains what the worker queued before it ended, so tests see the window's final state.
  host().RunUntilIdle();
  return ended;
}

// The text is fixed and does not follow values given to SetProductField().
std::wstring WorkerFixture::InstallerPath() const {
  return Path("tmp/screenrecorder_velmora/screenrecorder_velmora_1.0.0.0.exe");
}

std::vector<Event> WorkerFixture::WorkerEvents() {
  std::vector<Event> all = events_.events();
  auto begin = std::find_if(all.begin(), all.end(),
                            [](const Event& e) { return e.action == "BeginDownload001"; });
  // Without such an event `begin` equals the end and the result is empty.
  return std::vector<Event>(begin, all.end());
}

void WorkerFixture::RecordHandover(InstallHandover& handover) {
  Handover kept;
  kept.installerPath = handover.installerPath;
  kept.retryLabel = handover.retryLabel;
  // Read now, because the file may be changed or deleted after the hand-over.
  kept.bytes = testing_support::ReadFileBytes(platform::ToNativePath(handover.installerPath));
  CConfigure& config = handover.session->configure();
  std::wstring md5;
  std::wstring md5Extra;
  {
    // The digests are copied in a scope of their own, so the record is not locked while checkMD5()
    // works on the file.
    platform::RecursiveMutexLock lock(&config.mutex);
    md5 = config.Md5;
    md5Extra = config.Md5_extra;
  }
  kept.md5Check = handover.download->checkMD5(handover.installerPath, md5, md5Extra, L"1.0.0.0");
  handovers_.push_back(kept);
}

}  // namespace window_test
