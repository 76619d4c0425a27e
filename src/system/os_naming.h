// Windows display names from a version record, and the build-number test behind
// isWindows11. Pure functions: the record is filled by whoever can ask a Windows kernel
// (tests fill it by hand); on Linux getOsName names the distribution instead.
#pragma once

#include <string>

#include "platform/windows_version.h"

namespace FuntionImpl {

// The record and the machine-word test live in the platform layer, which the
// analytics report shares; these names are the ones the system services take.
using platform::Is64BitMachine;
using platform::WindowsPlatform;
using platform::WindowsProductType;
using platform::WindowsVersionRecord;

// The display name: "Windows 11" when `windows11`, else the kernel numbers 6.3 /
// 10.0, else the reported version. "Error" for a reported major version other than
// 4, 5 and 6; empty for unknown minor versions or a failed query.
std::string WindowsDisplayName(const WindowsVersionRecord& version, bool windows11);

// Whether a "CurrentBuild" text names a build above 21999. The text is read as a
// floating-point number (leading blanks skipped, trailing text ignored) and its
// integer part compared; text that is no number counts as 0.
bool IsWindows11Build(const std::wstring& buildText);

}  // namespace FuntionImpl
