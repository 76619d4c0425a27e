// Helpers over platform GUIDs for the report service.
#pragma once

#include <string>

#include "platform/guid.h"

namespace telemetry {

// True for the all-zero GUID, which NewGuid gives when no GUID could be made.
bool IsNilGuid(const platform::Guid& guid);

// 32 hex digits without dashes, the third group in lower case (the session-id form).
std::string CompactGuidText(const platform::Guid& guid);

}  // namespace telemetry
