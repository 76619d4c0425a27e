/*
 * Runs authorizeInFirewall against a test registry and checks the text it prints, the entry it
 * leaves in the firewall list and the COM apartment state of the thread afterwards. Authorize
 * captures stdout around one call and Entry reads the value back, so a test can look at both sides
 * of the same call. Several tests seed or break the registry first to steer the call into a
 * certain branch.
 */
#include "system/firewall.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/paths.h"
#include "support/test_env.h"
#include "system/com_apartment.h"

namespace {

using platform::Hive;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

const wchar_t kList[] =
    L"SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\"
    L"StandardProfile\\AuthorizedApplications\\List";
const wchar_t kPolicy[] =
    L"SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy";

class FirewallTest : public ::testing::Test {
 protected:
  std::string Authorize(platform::Env& env, int expected = 0) {
    CaptureStdout();
    EXPECT_EQ(FuntionImpl::authorizeInFirewall(env, path_), expected);
    return GetCapturedStdout();
  }
  std::string Authorize() { return Authorize(env_.env()); }
  // The read status is dropped; a missing value comes back as an empty string, which
  // EntriesArePerProfile relies on.
  std::wstring Entry() {
    std::wstring value;
    env_.env().registry().ReadString(Hive::kLocalMachine, kList, path_, &value);
    return value;
  }

  testing_support::TestEnv env_;
  std::wstring path_ = L"/opt/Velmora Downloader/velmora-downloader_ü";
  // Built from path_, so it must stay declared after it; a test that changes path_ later does not
  // change this one.
  std::string narrowPath_ = platform::ToNativePath(path_);
};

TEST_F(FirewallTest, FirstStartAddsTheEntrySecondStartFindsIt) {
  EXPECT_EQ(Authorize(), "Authorized application " + narrowPath_ +
                             " is disabled in the firewall.\nAuthorized application " +
                             narrowPath_ + " is now enabled in the firewall.\n");
  // The path is both the value's name and the start of its data.
  EXPECT_EQ(Entry(), path_ + L":*:Enabled:Halvestrom_steup1.0.0.1");
  EXPECT_EQ(Authorize(),
            "Authorized application " + narrowPath_ + " is enabled in the firewall.\n");
  EXPECT_EQ(env_.env().registry().ValueNames(Hive::kLocalMachine, kList).size(), 1u);
}

TEST_F(FirewallTest, DisabledEntryIsEnabledAgain) {
  env_.env().registry().WriteString(Hive::kLocalMachine, kList, path_,
                                    path_ + L":*:Disabled:Halvestrom_steup1.0.0.1");
  EXPECT_EQ(Authorize(), "Authorized application " + narrowPath_ +
                             " is disabled in the firewall.\nAuthorized application " +
                             narrowPath_ + " is now enabled in the firewall.\n");
  EXPECT_EQ(Entry(), path_ + L":*:Enabled:Halvestrom_steup1.0.0.1");
}

TEST_F(FirewallTest, EntriesArePerProfile) {
  env_.env().registry().WriteString(Hive::kLocalMachine, kPolicy, L"CurrentProfile",
                                    L"DomainProfile");
  Authorize();
  // Entry looks in StandardProfile, which must stay untouched once CurrentProfile names the other
  // profile.
  EXPECT_EQ(Entry(), L"");
  std::wstring domain;
  EXPECT_EQ(
      env_.env().registry().ReadString(
          Hive::kLocalMachine,
          std::wstring(kPolicy) + L"\\DomainProfile\\AuthorizedApplications\\List", path_, &domain),
      platform::kRegOk);
}

TEST_F(FirewallTest, FailuresArePrintedAndSwallowed) {
  env_.env().registry().WriteString(Hive::kLocalMachine, kPolicy, L"CurrentProfile", L"..\\x");
  EXPECT_EQ(
      Authorize(env_.env(), -1),
      "get_CurrentProfile failed: 0x8007000d\nWindowsFirewallInitialize failed: 0x8007000d\n");
  // Removed so the next step gets past the profile lookup and fails on the entry instead.
  env_.env().registry().DeleteValue(Hive::kLocalMachine, kPolicy, L"CurrentProfile");

  // A list of strings where text is expected makes the read fail; unlike after the profile
  // failure, the call still returns 0.
  env_.env().registry().WriteMultiString(Hive::kLocalMachine, kList, path_, {L"a", L"b"});
  EXPECT_EQ(Authorize(),
            "get_Enabled failed: 0x8007000d\n"
            "WindowsFirewallAppIsEnabled failed: 0x8007000d\n");
  env_.env().registry().DeleteValue(Hive::kLocalMachine, kList, path_);

  path_ = L"relative/app";
  EXPECT_EQ(Authorize(),
            "Authorized application relative/app is disabled in the firewall.\n"
            "put_ProcessImageFileName failed: 0x80070057\n");
}

TEST_F(FirewallTest, AddFailsWhenTheListCannotBeWritten) {
  testing_support::TempDir dir;
  std::string blocker = dir.path() + "/file";
  FILE* file = fopen(blocker.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fclose(file);
  platform::EnvParts parts = platform::Env::SystemParts();
  // The store's folder would lie below a regular file, so it cannot be created, whatever rights
  // the test runs with.
  parts.registry =
      std::make_unique<platform::RegistryStore>(platform::FromNativePath(blocker + "/registry"));
  platform::Env env(std::move(parts));
  std::string out = Authorize(env);
  std::string disabled =
      "Authorized application " + narrowPath_ + " is disabled in the firewall.\n";
  EXPECT_EQ(out.substr(0, disabled.size()), disabled);
  // Just the failure prefix is compared; the rest of the code is left open.
  EXPECT_EQ(out.substr(disabled.size(), 15), "Add failed: 0x8");
  EXPECT_EQ(out.find("now enabled"), std::string::npos);
}

TEST_F(FirewallTest, ApartmentJoinedForTheCallOnly) {
  Authorize();
  // kOk means the thread was in no apartment, so the first call left the one it joined.
  EXPECT_EQ(com::CoInitializeEx(com::Apartment::kMultiThreaded), com::kOk);
  // Already in the other apartment: the call proceeds and leaves it joined.
  EXPECT_EQ(Authorize(),
            "Authorized application " + narrowPath_ + " is enabled in the firewall.\n");
  EXPECT_EQ(com::CoInitializeEx(com::Apartment::kSingleThreaded), com::kChangedMode);
  // One leave is enough: the refused join above did not count.
  com::CoUninitialize();
  // Same apartment already joined: joined once more by the call and left once.
  EXPECT_EQ(com::CoInitializeEx(com::Apartment::kSingleThreaded), com::kOk);
  Authorize();
  EXPECT_EQ(com::CoInitializeEx(com::Apartment::kSingleThreaded), com::kAlreadyInitialized);
  com::CoUninitialize();
  com::CoUninitialize();
  // Joining the other kind works only when the earlier joins are all undone; one left over by
  // Authorize would give kChangedMode here.
  EXPECT_EQ(com::CoInitializeEx(com::Apartment::kMultiThreaded), com::kOk);
  com::CoUninitialize();
}

}  // namespace
