/*
 * Collects machine facts from statfs, the socket calls and sysfs. Adapters walks the kernel's
 * interface list and, for each name that is not loopback, asks the small helpers for bus, type and
 * address; these read /sys/class/net afresh on each call and keep no state. A sysfs entry that
 * cannot be read weakens one field of an adapter but does not fail the list.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/hardware_ids.h"

namespace platform {
namespace {

// A file that cannot be opened gives an empty line, which the callers treat as no match or no
// address.
std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Where the device sits, from the target of /sys/class/net/<name>.
std::string Description(const std::string& name) {
  // With an error_code a missing link yields an empty path instead of an exception, and the bare
  // name is returned at the end.
  std::error_code error;
  std::string device =
      std::filesystem::read_symlink("/sys/class/net/" + name, error).generic_string();
  if (device.find("/devices/virtual/") != std::string::npos) return "Virtual " + name;
  // The order matters: a USB adapter's path usually runs through its PCI host controller, as in
  // /devices/pci0000:00/.../usb1/..., and a Bluetooth one may contain both, so the most specific
  // bus is tested first.
  if (device.find("/bluetooth/") != std::string::npos) return "Bluetooth " + name;
  if (device.find("/usb") != std::string::npos) return "USB " + name;
  if (device.find("/pci") != std::string::npos) return "PCI " + name;
  return name;
}

uint32_t AdapterType(const std::string& name) {
  std::error_code error;
  // Wireless interfaces usually report the Ethernet type number too, so this test has to come
  // before the comparison below.
  if (std::filesystem::exists("/sys/class/net/" + name + "/wireless", error) ||
      std::filesystem::exists("/sys/class/net/" + name + "/phy80211", error)) {
    return kAdapterTypeWireless;
  }
  return ReadFirstLine("/sys/class/net/" + name + "/type") == std::to_string(ARPHRD_ETHER)
             ? kAdapterTypeEthernet
             : kAdapterTypeOther;
}

// "aa:bb:cc:dd:ee:ff" into bytes; an address that does not parse gives none.
std::vector<uint8_t> HardwareAddress(const std::string& name) {
  std::string text = ReadFirstLine("/sys/class/net/" + name + "/address");
  std::vector<uint8_t> bytes;
  // Two digits are read and the separator skipped: the 17 characters of a six-byte address are
  // read at 0, 3, 6, 9, 12 and 15.
  for (size_t pos = 0; pos + 2 <= text.size(); pos += 3) {
    unsigned value = 0;
    if (std::sscanf(text.c_str() + pos, "%2x", &value) != 1) return {};
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

bool IsLoopback(const std::string& name) {
  return ReadFirstLine("/sys/class/net/" + name + "/type") == std::to_string(ARPHRD_LOOPBACK);
}

}  // namespace

bool SystemHardwareIds::SystemVolumeSerial(uint32_t* serial) {
  struct statfs info;
  if (statfs("/", &info) != 0) return false;
  int words[2];
  static_assert(sizeof(words) == sizeof(info.f_fsid));
  // Copying the bytes avoids relying on the member names of f_fsid, and the assertion above stops
  // the build if its size is not that of two ints.
  std::memcpy(words, &info.f_fsid, sizeof(words));
  *serial = static_cast<uint32_t>(words[0]);
  return true;
}

bool SystemHardwareIds::BestInterface(const std::string& ipv4, uint32_t* index) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(53);
  // Takes dotted IPv4 text only; a host name ends here, before a socket is opened.
  if (inet_pton(AF_INET, ipv4.c_str(), &target.sin_addr) != 1) return false;
  int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return false;
  sockaddr_in local{};
  socklen_t length = sizeof(local);
  bool routed = connect(sock, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == 0 &&
                getsockname(sock, reinterpret_cast<sockaddr*>(&local), &length) == 0;
  close(sock);
  if (!routed) return false;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
    // Interfaces without an address have a null ifa_addr, so that is checked before the family is
    // read.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    auto* address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr);
    if (address->sin_addr.s_addr != local.sin_addr.s_addr) continue;
    *index = if_nametoindex(entry->ifa_name);
    // The index is 0 if the interface has gone since the list was taken; the search then goes on,
    // and *index may be left 0 on a false return.
    found = *index != 0;
  }
  freeifaddrs(list);
  return found;
}

bool SystemHardwareIds::Adapters(std::vector<AdapterInfo>* adapters) {
  struct if_nameindex* names = if_nameindex();
  if (!names) return false;
  // Cleared only once the list is there, so a failure leaves the caller's vector as it was.
  adapters->clear();
  for (struct if_nameindex* entry = names; entry->if_index != 0; ++entry) {
    std::string name = entry->if_name;
    if (IsLoopback(name)) continue;
    AdapterInfo adapter;
    adapter.index = entry->if_index;
    adapter.description = Description(name);
    adapter.type = AdapterType(name);
    adapter.address = HardwareAddress(name);
    adapters->push_back(std::move(adapter));
  }
  if_freenameindex(names);
  return true;
}

}  // namespace platform
