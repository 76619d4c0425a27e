// The verification and run of a downloaded product installer: the second half of
// the install worker. On the worker's thread it checks the installer's MD5 digest
// and signature (and each companion's signature), reports a failed check to the
// alert service, runs the installer silently with the chosen folder and language,
// waits for it with a time limit, runs the companion installers, and brings the main
// window to its finish page, or to the failure page with a message box.
//
// A companion installer whose signature check fails is not run. An installer that
// cannot be started, or whose command line cannot be built safely, ends like one
// that does not finish in time; one that ends with a non-zero exit code ends on the
// failure page too.
//
// RunInstallation returns when the run is over; the progress tickers it starts are
// joined before it returns. The session must outlive the call. No lock is held while
// the report, a process wait or a message box is in progress. A session cancelled
// while the installer runs stops the wait and leaves the installer running.
#pragma once

#include <cstdint>
#include <string>

#include "Common/install_handover.h"
#include "build_settings.h"
#include "engine/libcurl_tool.h"
#include "platform/env.h"
#include "telemetry/event_tracker.h"

struct InstallRunTimings {
  uint32_t verifyStepMs = 2000;   // ticker 1
  uint32_t installStepMs = 5000;  // ticker 2
  uint32_t pollMs = 1000;         // one wait for the installer
  // The installer has timed out when a wait times out after this many.
  int pollLimit = 240;
};

struct InstallRunServices {
  platform::Env* env = nullptr;    // REQUIRES: set
  EventTracker* events = nullptr;  // REQUIRES: set
  // The anchors signatures must chain to (empty: the system's authorities); tests
  // name the CA that signed their installers.
  std::string codesignTrustFile = settings::kCodesignTrustFile;
  // Where the integrity exception report goes, and the client's trust and limits.
  std::string alertUrl = DefaultAlertUrl();
  CurlSettings curl;
  InstallRunTimings timings;
  // The running downloader's own path (its file name may become the tracking id);
  // empty: the Env's executable path.
  std::wstring ownPath;

  static std::string DefaultAlertUrl();
};

// REQUIRES: handover.session, request, view and download set.
void RunInstallation(InstallHandover& handover, const InstallRunServices& services);
