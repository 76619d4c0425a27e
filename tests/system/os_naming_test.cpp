/*
 * Pins the rules that turn version numbers, a build number text and a machine name into answers:
 * the Windows display name, whether a build counts as Windows 11, and whether a machine is 64-bit.
 * Reported fills the reported half of a version record and Kernel adds the kernel half, so a row
 * of the naming table spells out little more than the fields it depends on.
 */
#include "system/os_naming.h"

#include <gtest/gtest.h>

namespace FuntionImpl {
namespace {

using P = WindowsPlatform;
using T = WindowsProductType;

// The defaults make an NT workstation, so a row with two numbers is the plain desktop case; the
// kernel half stays unset.
WindowsVersionRecord Reported(uint32_t major, uint32_t minor, P platform = P::kNt,
                              T type = T::kWorkstation, bool x64 = false, bool r2 = false) {
  WindowsVersionRecord v;
  v.reportedKnown = true;
  v.major = major;
  v.minor = minor;
  v.platform = platform;
  v.productType = type;
  v.x64Processor = x64;
  v.serverR2 = r2;
  return v;
}

// Takes the record by value and returns the changed copy, so calls nest: Kernel(10, 0, Reported(6,
// 2)) holds both versions.
WindowsVersionRecord Kernel(uint32_t major, uint32_t minor, WindowsVersionRecord v) {
  v.kernelKnown = true;
  v.kernelMajor = major;
  v.kernelMinor = minor;
  return v;
}

struct NameCase {
  WindowsVersionRecord version;
  bool windows11;
  const char* name;
};

TEST(WindowsDisplayName, FollowsTheNamingTableInOrder) {
  // Order decides: the Windows 11 flag wins even over an empty record, then kernel 10.0 beats a
  // reported 6.2, which alone would be Windows 8. The unnamed minors 4.3, 5.3 and 6.3 give an
  // empty string, while reported 3.51 and 10.0 give "Error".
  const NameCase cases[] = {
      {Kernel(10, 0, Reported(6, 2)), true, "Windows 11"},
      {WindowsVersionRecord{}, true, "Windows 11"},
      {Kernel(10, 0, Reported(6, 2)), false, "Windows 10"},
      {Kernel(6, 3, Reported(6, 2)), false, "Windows 8.1"},
      // Kernel numbers the first steps do not name fall through to the reported version.
      {Kernel(6, 1, Reported(6, 1)), false, "Windows 7"},
      {Reported(4, 0, P::kNt), false, "Windows NT 4.0"},
      {Reported(4, 0, P::k9x), false, "Windows 95"},
      {Reported(4, 10, P::k9x), false, "Windows 98"},
      {Reported(4, 90, P::k9x), false, "Microsoft Windows Me"},
      {Reported(5, 0), false, "Windows 2000"},
      {Reported(5, 1), false, "Windows XP"},
      {Reported(5, 2, P::kNt, T::kWorkstation, true), false, "Windows XP Professional x64 Edition"},
      {Reported(5, 2, P::kNt, T::kWorkstation, false), false, "Windows Server 2003"},
      {Reported(5, 2, P::kNt, T::kServer, true), false, "Windows Server 2003"},
      {Reported(5, 2, P::kNt, T::kServer, true, true), false, "Windows Server 2003 R2"},
      {Reported(6, 0), false, "Windows Vista"},
      {Reported(6, 0, P::kNt, T::kServer), false, "Windows Server 2008"},
      {Reported(6, 1), false, "Windows 7"},
      {Reported(6, 1, P::kNt, T::kServer), false, "Windows Server 2008 R2"},
      {Reported(6, 2), false, "Windows 8"},
      {Reported(6, 2, P::kNt, T::kServer), false, "Windows Server 2012"},
      {Reported(3, 51), false, "Error"},
      {Reported(10, 0), false, "Error"},
      {Reported(4, 3), false, ""},
      {Reported(5, 3), false, ""},
      {Reported(6, 3), false, ""},
      {WindowsVersionRecord{}, false, ""},
      {Kernel(6, 1, WindowsVersionRecord{}), false, ""},
  };
  for (const NameCase& c : cases) {
    const WindowsVersionRecord& v = c.version;
    EXPECT_EQ(WindowsDisplayName(v, c.windows11), c.name)
        << "kernel " << v.kernelMajor << "." << v.kernelMinor << ", reported " << v.major << "."
        << v.minor << ", windows11 " << c.windows11;
  }
}

TEST(IsWindows11Build, ComparesTheIntegerPartWithTheFirstWindows11Build) {
  // The text is read as a number up to the first character that does not fit, and a fraction does
  // not round up: 21999.9 stays below 22000, while 1e5 counts as 100000. Overflow and nan give
  // false.
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"22000", true},    {L"22621", true},   {L"21999", false},  {L"19045", false},
      {L"21999.9", false}, {L"22000.1", true}, {L"  22000", true}, {L"22000abc", true},
      {L"", false},        {L"abc", false},    {L"-22000", false}, {L"1e400", false},
      {L"nan", false},     {L"1e5", true},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(IsWindows11Build(text), expected) << text;
  }
}

TEST(Is64BitMachine, KnowsCommonArchitectures) {
  // s390x has no "64" in its name, so a search for that text would not be enough.
  for (const char* machine : {"x86_64", "aarch64", "ppc64le", "s390x", "riscv64"}) {
    EXPECT_TRUE(Is64BitMachine(machine)) << machine;
  }
  for (const char* machine : {"i686", "armv7l", "", "s390"}) {
    EXPECT_FALSE(Is64BitMachine(machine)) << machine;
  }
}

}  // namespace
}  // namespace FuntionImpl
