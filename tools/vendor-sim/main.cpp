// vendor-sim: the local stand-in for the vendor's outside services, on 127.0.0.1.
//
//   vendor-sim [--http-port N] [--https-port N] [--data-dir DIR] [--ca-out FILE]
//
// Prints the two base addresses, then serves until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>

#include "control.h"
#include "options.h"
#include "recorder.h"
#include "server.h"
#include "telemetry_services.h"
#include "update_service.h"

namespace {

void RegisterServices(vendor_sim::Server& server, vendor_sim::Recorder& recorder,
                      const vendor_sim::Options& options) {
  vendor_sim::RegisterControl(server, recorder, options);
  vendor_sim::RegisterTelemetryServices(server, recorder, options);
  vendor_sim::RegisterUpdateService(server, recorder, options);
}

}  // namespace

int main(int argc, char** argv) {
  vendor_sim::Options options;
  std::string error;
  if (!vendor_sim::ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "vendor-sim: %s\n", error.c_str());
    return 2;
  }
  // Block the stop signals before any thread starts, so only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  vendor_sim::Recorder recorder;
  vendor_sim::Server server(options, recorder);
  RegisterServices(server, recorder, options);
  if (!server.Start(&error)) {
    std::fprintf(stderr, "vendor-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("vendor-sim: %s %s\n", server.HttpBase().c_str(), server.HttpsBase().c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&stopSignals, &received);
  server.Stop();
  return 0;
}
