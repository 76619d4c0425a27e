#include "Common/wWndMain.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "Common/downloader_id.h"
#include "Common/install_run.h"
#include "Common/install_ui_mainwnd.h"
#include "Common/install_worker.h"
#include "config/number_text.h"
#include "flow/system_info_probe.h"
#include "platform/code_page.h"
#include "platform/curl_handle.h"
#include "platform/diag_log.h"
#include "platform/instance_lock.h"
#include "platform/instance_name.h"
#include "platform/product_identity.h"
#include "platform/stop_signals.h"
#include "system/com_apartment.h"
#include "system/firewall.h"
#include "system/proxy_config.h"
#include "telemetry/user_log.h"
#include "ui/gtk_host.h"

namespace {

constexpr const char* kActivateRequest = "activate";
// How long the end waits for a running install attempt after it was cancelled.
constexpr uint32_t kWorkerStopMs = 10000;

InstallUIMainWnd* MainWindow(ui::Toolkit& toolkit, int windowId) {
  // Null also when the id belongs to a window of another type, so callers have to test the result.
  return dynamic_cast<InstallUIMainWnd*>(toolkit.FindWindow(windowId));
}

// The first instance's window, raised when a second start asks for it.
void RaiseWindow(ui::Toolkit& toolkit, int windowId) {
  // The lookup happens when the task runs, since the window may have gone between posting and
  // running.
  toolkit.PostToMain([&toolkit, windowId] {
    if (InstallUIMainWnd* window = MainWindow(toolkit, windowId)) window->BringToFront();
  });
}

// SIGINT and SIGTERM end the program as the close button would; SIGTERM (a log-out,
// kill) also reports the close.
std::unique_ptr<platform::StopSignals> WatchStopSignals(ui::Toolkit& toolkit,
                                                        const std::atomic<int>& windowId) {
  // The callback holds references to the toolkit and the id, so the returned object has to be
  // released before either of them.
  return platform::StopSignals::Watch([&toolkit, &windowId](int signal) {
    LOG(INFO) << " Signal " << signal << " received, the installer ends";
    toolkit.PostToMain([&toolkit, &windowId, signal] {
      if (InstallUIMainWnd* window = MainWindow(toolkit, windowId)) {
        // Follows the shell's convention for signals: SIGINT (2) gives exit code 130, SIGTERM (15)
        // gives 143.
        window->Quit(128 + signal, signal == SIGTERM);
      } else {
        toolkit.PostQuitMessage(128 + signal);
      }
    });
  });
}

MainWindowServices ProductServices(platform::Env& env, SystemProbe& probe,
                                   InstallSession& session) {
  MainWindowServices services;
  services.session = &session;
  services.env = &env;
  services.events = &telemetry::UserLog::Instance();
  services.setProductContext = [](int siteId, const std::string& name, const std::string& url,
                                  bool special) {
    telemetry::UserLog::Instance().SetProductContext(siteId, name, url, special);
  };
  services.system = &probe;
  auto worker = std::make_shared<InstallWorkerServices>();
  worker->env = &env;
  worker->events = services.events;
  worker->system = &probe;
  worker->detectProxy = [] { GetIEProxyConfig(); };
  InstallRunServices run;
  run.env = &env;
  run.events = services.events;
  // The run services are captured by value because the local is gone when the worker calls this;
  // the env and event pointers inside still have to outlive the worker.
  worker->verifyAndRun = [run](InstallHandover& handover) { RunInstallation(handover, run); };
  services.installWorker = std::move(worker);
  services.startInstallWorker = [](InstallUIMainWnd& window) { window.StartInstallThread(); };
  return services;
}

// A window name another user holds costs only the raising of this window by a second
// start; it is logged once the log exists.
void LogForeignHolder(const std::string& name, const platform::NameHolder& holder) {
  if (holder.kind == platform::NameHolder::Kind::kOtherUser) {
    LOG(INFO) << " Instance name " << name << " is held by another user (uid " << holder.uid
              << "), going on without it";
  } else if (holder.kind == platform::NameHolder::Kind::kNoAnswer) {
    LOG(INFO) << " Instance name " << name
              << " is held by a process that does not answer, going on without it";
  }
}

// The single-instance rule per user: true when another process of this user holds the
// product's name. A lock we cannot make (logged) never keeps the installer from starting.
bool AnotherInstanceRuns(int id, std::unique_ptr<platform::InstanceLock>* lock) {
  return platform::InstanceLock::Acquire(platform::InstanceLock::PrivateFolder(),
                                         "ZKM_Downloader_" + std::to_string(id),
                                         lock) == platform::InstanceLock::Result::kHeld;
}

}  // namespace

int wWinMain(const std::string& commandLine) {
  platform::StopSignals::Block();
  bool debug = commandLine == "debug";
  platform::SetLogToStandardOutput(debug);
  // The debug console shows each line as it is written.
  if (debug) std::cout << std::unitbuf << "test" << std::endl;

  platform::Env& env = platform::Env::Default();
  std::string idText;
  bool hasArchive = startup::ReadDownloaderId(env.resources(), &idText) !=
                    startup::DownloaderIdResult::kNoResource;
  std::string className = "QX_UI_Frame_" + idText;
  InstallUIMainWnd::SetWindowClassName(platform::FromAnsi(className));
  if (hasArchive && platform::SendToInstance(className, kActivateRequest)) return 0;

  std::unique_ptr<ui::GtkHost> host = ui::GtkHost::Create(env);
  if (!host) {
    std::cerr << platform::LinkedProductIdentity().packageName
              << ": no display to show the installer on" << std::endl;
    return 0;
  }
  if (com::CoInitializeEx(com::Apartment::kSingleThreaded) < 0) return 0;
  FuntionImpl::authorizeInFirewall(env, env.files().ExecutablePath());

  ui::Toolkit toolkit(env, *host);
  SystemInfoProbe probe(env);
  InstallSession session;
  std::atomic<int> windowId{0};
  // Released by the window's first paint; a second is far beyond any first frame.
  platform::HoldCurlLoading(std::chrono::seconds(1));
  MainWindowServices services = ProductServices(env, probe, session);
  services.endProcess = [&toolkit, &windowId] {
    if (InstallUIMainWnd* window = MainWindow(toolkit, windowId)) window->Quit(0, false);
  };
  auto window = std::make_unique<InstallUIMainWnd>(toolkit, std::move(services));
  platform::NameHolder classHolder;
  std::unique_ptr<platform::InstanceName> windowClass = platform::InstanceName::Claim(
      className,
      [&toolkit, &windowId](const std::string& request) {
        if (request == kActivateRequest) RaiseWindow(toolkit, windowId);
      },
      &classHolder);
  constexpr uint32_t kStyle = ui::kWsPopup | ui::kWsSysMenu | ui::kWsMinimizeBox;
  // The window exists before any record does, so its caption is a fact of the build.
  window->Create(nullptr, platform::FromUtf8(platform::LinkedProductIdentity().caption), kStyle, 0,
                 0, 600, 400);
  windowId = window->GetId();
  if (!windowClass) LogForeignHolder(className, classHolder);

  int id = window->downloaderId();
  std::unique_ptr<platform::InstanceLock> mutex;
  if (AnotherInstanceRuns(id, &mutex)) {
    LOG(INFO) << " Already exist instance, id is: " << id;
    return 0;
  }
  window->CenterWindow();
  window->ShowWindow(true, true);
  std::unique_ptr<platform::StopSignals> signals = WatchStopSignals(toolkit, windowId);
  int exitCode = toolkit.MessageLoop();
  signals.reset();
  if (!session.Stop(kWorkerStopMs)) {
    // Freeing what the worker still uses would be worse than leaving at once.
    LOG(INFO) << " The install worker did not end within " << kWorkerStopMs
              << " ms; the process ends without it";
    std::_Exit(exitCode);
  }
  window.reset();
  com::CoUninitialize();
  return exitCode;
}
