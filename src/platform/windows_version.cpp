/*
 * Turns a version number and the facts in the version record into a product name, and recognises
 * 64-bit machine strings. Versions told apart by product type alone come from a table, while 5.2
 * is decided in code first.
 */
#include "platform/windows_version.h"

namespace platform {
namespace {

struct NtName {
  uint32_t major;
  uint32_t minor;
  const char* workstation;
  const char* server;
};

// 5.2 is missing: its name depends on more than the product type.
constexpr NtName kNtNames[] = {
    {5, 0, "Windows 2000", "Windows 2000"},         {5, 1, "Windows XP", "Windows XP"},
    {6, 0, "Windows Vista", "Windows Server 2008"}, {6, 1, "Windows 7", "Windows Server 2008 R2"},
    {6, 2, "Windows 8", "Windows Server 2012"},
};

}  // namespace

std::string WindowsNtName(uint32_t major, uint32_t minor, const WindowsVersionRecord& record) {
  const bool workstation = record.productType == WindowsProductType::kWorkstation;
  if (major == 5 && minor == 2) {
    if (workstation && record.x64Processor) return "Windows XP Professional x64 Edition";
    return record.serverR2 ? "Windows Server 2003 R2" : "Windows Server 2003";
  }
  for (const NtName& name : kNtNames) {
    if (name.major == major && name.minor == minor) {
      return workstation ? name.workstation : name.server;
    }
  }
  // Reached for a pair outside the table, such as 10.0.
  return {};
}

bool Is64BitMachine(const std::string& machine) {
  // s390x is a 64-bit machine without the digits 64 in its name, so the substring test would miss
  // it.
  return machine.find("64") != std::string::npos || machine == "s390x";
}

}  // namespace platform
