// HardwareIds: the machine facts a client id is made of: the system volume's serial
// number, the network adapters with their hardware addresses, and the adapter of
// the route towards an address (what GetVolumeInformation, GetAdaptersInfo and
// GetBestInterface answer on Windows).
//
// SystemHardwareIds: the serial is the root file system's id (statfs f_fsid, low
// word); adapters come from if_nameindex() in index order with /sys/class/net
// details (loopback left out, as Windows lists no loopback adapter); the route's
// interface is found by connecting a UDP socket (nothing is sent) and matching the
// local address it gets. Tests hand in a fake. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr uint32_t kAdapterTypeOther = 1;
inline constexpr uint32_t kAdapterTypeEthernet = 6;
inline constexpr uint32_t kAdapterTypeWireless = 71;

struct AdapterInfo {
  uint32_t index = 0;
  // "PCI <name>" when the device sits on a PCI bus, "Virtual <name>" for a
  // software device, "Bluetooth <name>" / "USB <name>" by bus, else the name.
  std::string description;
  uint32_t type = kAdapterTypeOther;
  std::vector<uint8_t> address;  // hardware address, usually 6 bytes
};

class HardwareIds {
 public:
  virtual ~HardwareIds() = default;
  // False when the volume cannot be queried.
  virtual bool SystemVolumeSerial(uint32_t* serial) = 0;
  // Interface index of the best route towards `ipv4`; false when there is none.
  virtual bool BestInterface(const std::string& ipv4, uint32_t* index) = 0;
  // Adapters in system order; false when the list cannot be read.
  virtual bool Adapters(std::vector<AdapterInfo>* adapters) = 0;
};

class SystemHardwareIds : public HardwareIds {
 public:
  bool SystemVolumeSerial(uint32_t* serial) override;
  bool BestInterface(const std::string& ipv4, uint32_t* index) override;
  bool Adapters(std::vector<AdapterInfo>* adapters) override;
};

}  // namespace platform
