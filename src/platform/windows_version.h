// The version record a Windows kernel answers (RtlGetNtVersionNumbers, GetVersionEx,
// the processor and the SM_SERVERR2 metric), the names both the system information
// and the analytics report give to the NT versions they share, and the machine-word
// test. Pure functions: the record is filled by whoever can ask a Windows kernel
// (tests fill it by hand). Thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class WindowsPlatform { kNt, k9x };
// Domain controllers count as servers: the names only tell workstations apart.
enum class WindowsProductType { kWorkstation, kServer };

struct WindowsVersionRecord {
  // The kernel's own numbers; they are right even where the reported version is
  // capped at 6.2 for programs without a compatibility manifest.
  bool kernelKnown = false;
  uint32_t kernelMajor = 0;
  uint32_t kernelMinor = 0;
  // The reported (extended) version; reportedKnown is false when that query failed.
  bool reportedKnown = false;
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  WindowsPlatform platform = WindowsPlatform::kNt;
  WindowsProductType productType = WindowsProductType::kWorkstation;
  bool x64Processor = false;
  bool serverR2 = false;  // the SM_SERVERR2 metric
};

// The name of version `major`.`minor` from 5.0 to 6.2 ("Windows XP", "Windows
// Server 2008 R2", ...), told apart by the record's product type, processor and R2
// metric; empty for any other version.
std::string WindowsNtName(uint32_t major, uint32_t minor, const WindowsVersionRecord& record);

// Whether uname's machine field names a 64-bit architecture ("x86_64", "aarch64",
// "ppc64le", "s390x", ...).
bool Is64BitMachine(const std::string& machine);

}  // namespace platform
