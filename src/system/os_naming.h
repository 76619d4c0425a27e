// Windows display names from a version record, and the machine-word test behind
// isWow64. Pure functions: the record is filled by whoever can ask a Windows kernel
// (tests fill it by hand); on Linux getOsName names the distribution instead.
#pragma once

#include <cstdint>
#include <string>

namespace FuntionImpl {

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

// The display name: "Windows 11" when `windows11`, else the kernel numbers 6.3 /
// 10.0, else the reported version. "Error" for a reported major version other than
// 4, 5 and 6; empty for unknown minor versions or a failed query.
std::string WindowsDisplayName(const WindowsVersionRecord& version, bool windows11);

// Whether a "CurrentBuild" text names a build above 21999. The text is read as a
// floating-point number (leading blanks skipped, trailing text ignored) and its
// integer part compared; text that is no number counts as 0.
bool IsWindows11Build(const std::wstring& buildText);

// Whether uname's machine field names a 64-bit architecture ("x86_64", "aarch64",
// "ppc64le", "s390x", ...).
bool Is64BitMachine(const std::string& machine);

}  // namespace FuntionImpl
