/*
 * Maps a software id to a service name, and stops a named service with one request followed by a
 * bounded polling loop. The caller gets no result whether the service stopped or not.
 */
#include "flow/companion_service.h"

#include "platform/code_page.h"
#include "platform/diag_log.h"

namespace companion_service {
namespace {

// Running counts too, because the status held when the loop starts was read before the stop
// request; without it the loop would end before the first poll.
bool StillStopping(platform::ServiceState state) {
  return state == platform::ServiceState::kRunning || state == platform::ServiceState::kStopping ||
         state == platform::ServiceState::kStarting;
}

}  // namespace

std::wstring CompanionServiceName(int32_t softwareId) {
  switch (softwareId) {
    case 6:
      return L"HalvestromWinAdService";
    case 105:
      return L"HalvestromDataRecoveryService";
    default:
      return L"";
  }
}

void StopCompanionService(platform::ServiceControl& services, platform::Clock& clock,
                          const std::wstring& name, uint32_t limitMs) {
  platform::ServiceStatus status = services.QueryStatus(name);
  if (status.state != platform::ServiceState::kRunning) return;
  // Polling a service that was never asked to stop would only wait out the limit.
  if (!services.RequestStop(name)) {
    LOG(INFO) << " Service " << platform::ToUtf8(name) << " could not be asked to stop";
    return;
  }
  const uint32_t start = clock.TickCount();
  while (StillStopping(status.state)) {
    // Checked before each sleep, so a limit of 0 returns without sleeping, while the last wait
    // hint can carry the call past the limit.
    if (clock.TickCount() - start >= limitMs) {
      LOG(INFO) << " Service " << platform::ToUtf8(name) << " did not stop within " << limitMs
                << " ms";
      return;
    }
    clock.SleepMs(status.waitHintMs);
    status = services.QueryStatus(name);
  }
}

}  // namespace companion_service
