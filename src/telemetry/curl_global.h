// libcurl's process-wide set-up, made once before the first handle; never undone,
// since threads may still send while the process exits. Thread-safe.
#pragma once

namespace telemetry {

void EnsureCurlGlobal();

}  // namespace telemetry
