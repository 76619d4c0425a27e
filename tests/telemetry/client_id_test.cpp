/*
 * Checks how the client id is built: the volume serial in hex, followed by the hardware address of
 * one adapter. FakeHardwareIds supplies serial, adapters and route, so the tests control which
 * adapter can be chosen; the last test asks the real machine. A known route decides by its index,
 * otherwise the first suitable adapter is taken. A part that cannot be had is left out, so the id
 * may be short or empty.
 */
#include "telemetry/client_id.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include "sim_fixture.h"

namespace telemetry_test {
namespace {

platform::AdapterInfo Adapter(uint32_t index, const char* description, uint32_t type,
                              std::vector<uint8_t> address) {
  platform::AdapterInfo adapter;
  adapter.index = index;
  adapter.description = description;
  adapter.type = type;
  adapter.address = std::move(address);
  return adapter;
}

const std::vector<uint8_t> kMacA = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
const std::vector<uint8_t> kMacB = {0xA0, 0xB1, 0xC2, 0xD3, 0xE4, 0xF5};

TEST(ClientIdTest, RouteAdapterWinsWhenTheRouteIsKnown) {
  FakeHardwareIds ids;
  ids.volumeSerial = 0xBEEF;
  ids.adapters = {Adapter(2, "PCI eth0", platform::kAdapterTypeEthernet, kMacA),
                  Adapter(3, "Virtual tun0", platform::kAdapterTypeOther, kMacB)};
  ids.routeKnown = true;
  // Index 3 is a virtual adapter that would be passed over without a route; a known route
  // overrides that filter.
  ids.routeIndex = 3;
  EXPECT_EQ(telemetry::ClientId(ids, "192.0.2.1"), "BEEFA0B1C2D3E4F5");
  // With no adapter of index 9 the address is left out; eth0 does not step in.
  ids.routeIndex = 9;
  EXPECT_EQ(telemetry::ClientId(ids, "192.0.2.1"), "BEEF") << "route to no listed adapter";
}

TEST(ClientIdTest, WithoutRouteTheFirstRealAdapterIsTaken) {
  FakeHardwareIds ids;
  ids.volumeSerial = 0x1A2B3C4D;
  // The entries before eth0 must be passed over: the first two for their description, as their
  // type is Ethernet, wwan0 and ib0 although their descriptions are not virtual. The first three
  // share kMacB, so a wrong pick shows in the id.
  ids.adapters = {
      Adapter(2, "Virtual docker0", platform::kAdapterTypeEthernet, kMacB),
      Adapter(3, "Bluetooth bnep0", platform::kAdapterTypeEthernet, kMacB),
      Adapter(4, "wwan0", platform::kAdapterTypeOther, kMacB),
      Adapter(5, "PCI ib0", platform::kAdapterTypeOther, {1, 2, 3, 4, 5, 6, 7, 8}),
      Adapter(6, "PCI eth0", platform::kAdapterTypeEthernet, kMacA),
  };
  EXPECT_EQ(telemetry::ClientId(ids, "192.0.2.1"), "1A2B3C4D0A0B0C0D0E0F");
  EXPECT_EQ(telemetry::MacText(ids, "192.0.2.1"), "0A0B0C0D0E0F");
  // Entry 4 is the former eth0, the one adapter here that qualifies.
  ids.adapters[4].type = platform::kAdapterTypeWireless;
  ids.adapters[4].description = "wlan0";
  EXPECT_EQ(telemetry::MacText(ids, "192.0.2.1"), "0A0B0C0D0E0F") << "IEEE 802.11 qualifies";
}

TEST(ClientIdTest, PartsMayBeEmpty) {
  FakeHardwareIds ids;
  ids.volumeKnown = false;
  ids.adapters = {Adapter(2, "PCI eth0", platform::kAdapterTypeEthernet, kMacA)};
  EXPECT_EQ(telemetry::ClientId(ids, "192.0.2.1"), "0A0B0C0D0E0F");
  ids.adaptersKnown = false;
  EXPECT_EQ(telemetry::ClientId(ids, "192.0.2.1"), "");
  ids.adaptersKnown = true;
  ids.adapters = {Adapter(2, "Virtual veth0", platform::kAdapterTypeEthernet, kMacA)};
  EXPECT_EQ(telemetry::ClientId(ids, "192.0.2.1"), "");
}

TEST(SystemHardwareIdsTest, RouteToLoopbackIsTheLoopbackInterfaceWhichIsNoAdapter) {
  platform::SystemHardwareIds ids;
  uint32_t index = 0;
  ASSERT_TRUE(ids.BestInterface("127.0.0.1", &index));
  EXPECT_EQ(index, if_nametoindex("lo"));
  EXPECT_FALSE(ids.BestInterface("not an address", &index));
  std::vector<platform::AdapterInfo> adapters;
  ASSERT_TRUE(ids.Adapters(&adapters));
  // Loopback is not listed, so a route to it matches no adapter, like index 9 above.
  for (const platform::AdapterInfo& adapter : adapters) EXPECT_NE(adapter.index, index);
  uint32_t serial = 0;
  EXPECT_TRUE(ids.SystemVolumeSerial(&serial));
}

}  // namespace
}  // namespace telemetry_test
