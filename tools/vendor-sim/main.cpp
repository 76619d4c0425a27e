// vendor-sim: the local stand-in for the vendor's outside services, on 127.0.0.1.
//
//   vendor-sim [--port N]... [--product DIR]... [--data-dir DIR] [--ca-out FILE]
//              [--installer FILE] [--companion FILE]
//
// Each port speaks both HTTP and HTTPS; without --port the stand-in listens on the
// ports of the build's `local` preset; without --installer and --companion it serves the
// build's signed demo installers of the product and of a companion program (tools/demo-product),
// at the download paths of each --product folder's vendor-sim.json (update_data.h). Prints one line
// per port with its two base addresses, then serves until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>

#include "cli/usage.h"
#include "control.h"
#include "installer_service.h"
#include "options.h"
#include "recorder.h"
#include "server.h"
#include "telemetry_services.h"
#include "update_data.h"
#include "update_service.h"

namespace {

bool RegisterServices(vendor_sim::Server& server, vendor_sim::Recorder& recorder,
                      const vendor_sim::Options& options, std::string* error) {
  vendor_sim::Downloads downloads;
  vendor_sim::UpdateData data;
  if (!vendor_sim::LoadInstaller(options.installerPath, &downloads.product, error) ||
      !vendor_sim::LoadInstaller(options.companionPath, &downloads.companion, error) ||
      !vendor_sim::LoadUpdateData(options, downloads, &data, error)) {
    return false;
  }
  vendor_sim::RegisterControl(server, recorder, options);
  vendor_sim::RegisterTelemetryServices(server, recorder, options);
  vendor_sim::RegisterUpdateService(server, data);
  vendor_sim::RegisterInstallerService(server, downloads.product, data.installerPaths);
  vendor_sim::RegisterInstallerService(server, downloads.companion, data.companionPaths);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vendor_sim::Options options;
  std::string error;
  if (!vendor_sim::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "vendor-sim: %s\n", error.c_str());
    return AnswerUsage(vendor_sim::kUsage, false);
  }
  if (options.help) return AnswerUsage(vendor_sim::kUsage, true);
  // Block the stop signals before any thread starts, so only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  vendor_sim::Recorder recorder;
  vendor_sim::Server server(options, recorder);
  if (!RegisterServices(server, recorder, options, &error) || !server.Start(&error)) {
    std::fprintf(stderr, "vendor-sim: %s\n", error.c_str());
    return 1;
  }
  for (int port : server.Ports()) {
    std::printf("vendor-sim: http://127.0.0.1:%d https://127.0.0.1:%d\n", port, port);
  }
  std::fflush(stdout);
  int received = 0;
  sigwait(&stopSignals, &received);
  server.Stop();
  return 0;
}
