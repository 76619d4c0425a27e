/*
 * Builds an identifier by joining the volume serial and a MAC address, both as hex text. The
 * adapter is chosen by route first, and the descriptive filter is used only when no route can be
 * found. A part that cannot be read is simply left out, so the id may be shorter or empty.
 */
#include "telemetry/client_id.h"

#include <cstdio>
#include <vector>

namespace telemetry {
namespace {

std::string FormatMac(const std::vector<uint8_t>& address) {
  // Guards the six index reads below. Two digits per byte plus the terminating zero make the 13
  // characters of `text`.
  if (address.size() < 6) return {};
  char text[13];
  std::snprintf(text, sizeof(text), "%02X%02X%02X%02X%02X%02X", address[0], address[1], address[2],
                address[3], address[4], address[5]);
  return text;
}

bool Qualifies(const platform::AdapterInfo& adapter) {
  const std::string& description = adapter.description;
  bool kind = description.find("PCI") != std::string::npos ||
              adapter.type == platform::kAdapterTypeEthernet ||
              adapter.type == platform::kAdapterTypeWireless;
  // Exclusion wins over kind, so an Ethernet adapter described as "Virtual" is skipped. The
  // comparisons are case-sensitive.
  bool excluded = description.find("Bluetooth") != std::string::npos ||
                  description.find("Virtual") != std::string::npos;
  return kind && !excluded && adapter.address.size() == 6;
}

}  // namespace

std::string MacText(platform::HardwareIds& ids, const std::string& routeProbeIpv4) {
  std::vector<platform::AdapterInfo> adapters;
  if (!ids.Adapters(&adapters)) return {};
  uint32_t routeIndex = 0;
  // Once a route is known its adapter is final: it is not put through Qualifies, and if no adapter
  // has that index the result is empty, without falling back to the scan below.
  if (ids.BestInterface(routeProbeIpv4, &routeIndex)) {
    for (const platform::AdapterInfo& adapter : adapters) {
      if (adapter.index == routeIndex) return FormatMac(adapter.address);
    }
    return {};
  }
  for (const platform::AdapterInfo& adapter : adapters) {
    if (Qualifies(adapter)) return FormatMac(adapter.address);
  }
  return {};
}

std::string ClientId(platform::HardwareIds& ids, const std::string& routeProbeIpv4) {
  std::string volume;
  uint32_t serial = 0;
  if (ids.SystemVolumeSerial(&serial)) {
    // Eight hex digits at most plus the terminating zero. "%X" does not pad, so serial 0x1A2B
    // gives "1A2B" and the id's length varies.
    char text[9];
    std::snprintf(text, sizeof(text), "%X", serial);
    volume = text;
  }
  return volume + MacText(ids, routeProbeIpv4);
}

}  // namespace telemetry
