// InstallHandover: what the download half of the install worker hands to the
// verification and run once the installer is on disk in install mode. Plain data,
// used on the worker's thread only.
#pragma once

#include <cstdint>
#include <string>

class CDownLoadImpl;
class InstallSession;
class InstallView;
struct InstallRequest;

struct InstallHandover {
  // The attempt's session (record, shared state, labels), what was asked for and
  // where it is shown.
  InstallSession* session = nullptr;
  const InstallRequest* request = nullptr;
  InstallView* view = nullptr;
  // The run's download facade: its checkMD5 verifies the installer and writes the
  // digest record the next run reads.
  CDownLoadImpl* download = nullptr;
  // The installer path (download folder + the installer's file name).
  std::wstring installerPath;
  // Tick count at the end of the download phase; the installation time counts
  // from here.
  uint32_t downloadEndTick = 0;
  // "Retry" or "First": the label of the run's retry-dependent events.
  std::string retryLabel;
};
