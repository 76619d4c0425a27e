/*
 * Turns a version record into a display name and tests build numbers. WindowsDisplayName asks its
 * sources in a fixed order: the Windows 11 flag, the kernel numbers, then the reported version. An
 * empty name from KernelName means "not decided here" and lets the reported version answer.
 */
#include "system/os_naming.h"

#include <charconv>
#include <cmath>

#include "platform/code_page.h"

namespace FuntionImpl {
namespace {

std::string KernelName(uint32_t major, uint32_t minor) {
  if (major == 6 && minor == 3) return "Windows 8.1";
  if (major == 10 && minor == 0) return "Windows 10";
  return {};
}

std::string Version4Name(const WindowsVersionRecord& v) {
  switch (v.minor) {
    case 0:
      return v.platform == WindowsPlatform::kNt ? "Windows NT 4.0" : "Windows 95";
    case 10:
      return "Windows 98";
    case 90:
      return "Microsoft Windows Me";
    default:
      return {};
  }
}

}  // namespace

std::string WindowsDisplayName(const WindowsVersionRecord& version, bool windows11) {
  if (windows11) return "Windows 11";
  if (version.kernelKnown) {
    std::string name = KernelName(version.kernelMajor, version.kernelMinor);
    if (!name.empty()) return name;
  }
  if (!version.reportedKnown) return {};
  switch (version.major) {
    case 4:
      return Version4Name(version);
    case 5:
    case 6:
      return platform::WindowsNtName(version.major, version.minor, version);
    default:
      return "Error";
  }
}

bool IsWindows11Build(const std::wstring& buildText) {
  std::string text = platform::ToUtf8(buildText);
  size_t start = text.find_first_not_of(" \t\n\r\f\v");
  if (start == std::string::npos) return false;
  double value = 0.0;
  // from_chars does not skip leading blanks, hence the start offset, and it does not depend on the
  // locale.
  auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  // An out-of-range number is no build number; NaN compares false below.
  if (error != std::errc()) return false;
  // Truncating first keeps "21999.9" at 21999, which is not above the limit, while "22000" is.
  return std::trunc(value) > 21999.0;
}

}  // namespace FuntionImpl
