// The client id of an analytics hit: the system volume's serial number ("%X") and
// the MAC address of the machine's main adapter (12 upper-case hex digits). The MAC
// is that of the adapter of the best route towards `routeProbeIpv4`; when no route
// is known, the first PCI, Ethernet or wireless adapter that is neither Bluetooth nor
// virtual and has a 6-byte address. Either part may be empty. Computed afresh on
// every call; thread-safe as far as `ids` is.
#pragma once

#include <string>

#include "platform/hardware_ids.h"

namespace telemetry {

std::string MacText(platform::HardwareIds& ids, const std::string& routeProbeIpv4);
std::string ClientId(platform::HardwareIds& ids, const std::string& routeProbeIpv4);

}  // namespace telemetry
