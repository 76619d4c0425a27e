// The companion service some products run beside them, stopped before their
// installer replaces its files. The installer's window calls this on its own thread;
// a service that never reports stopped holds the window only up to kCompanionStopLimitMs.
// Thread-safe (the parts are).
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/service_control.h"

namespace companion_service {

inline constexpr uint32_t kCompanionStopLimitMs = 30000;

// The service of the product with `softwareId`; empty when it has none.
std::wstring CompanionServiceName(int32_t softwareId);

// When `name` exists and runs: asks it to stop, then polls its status, sleeping its
// wait hint on `clock` between polls, until it reports stopped, its status can no
// longer be read, or `limitMs` passed. Failures are logged and otherwise ignored.
void StopCompanionService(platform::ServiceControl& services, platform::Clock& clock,
                          const std::wstring& name, uint32_t limitMs = kCompanionStopLimitMs);

}  // namespace companion_service
