/*
 * Makes sure one executable has an enabled entry in the registry's list of authorised
 * applications. authorizeInFirewall opens the list, looks the path up and adds an entry when none
 * is found or the one found is not enabled. Open has to succeed before Find or Add, because both
 * use the key it builds. Errors travel as HRESULT-style numbers, zero meaning success, and end as
 * printed lines; only a failed Open changes the return value.
 */
#include "system/firewall.h"

#include <cstdio>

#include "platform/code_page.h"
#include "system/com_apartment.h"

namespace FuntionImpl {
namespace {

constexpr wchar_t kPolicyKey[] =
    L"SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy";
constexpr wchar_t kApplicationName[] = L"Halvestrom_steup1.0.0.1";
constexpr long kInvalidArgument = static_cast<long>(0x80070057);  // E_INVALIDARG

// Puts a Win32 code under the 0x8007 prefix, so 2 becomes 0x80070002. Where long has 64 bits the
// result is positive, so callers must test for non-zero, not for a negative value.
long FromRegistry(long code) {
  return code == platform::kRegOk ? 0 : static_cast<long>(0x80070000 | code);
}

std::string Narrow(const std::wstring& text) { return platform::ToUtf8(text); }

void PrintStatus(const std::wstring& path, const char* state) {
  std::printf("Authorized application %s is %s in the firewall.\n", Narrow(path).c_str(), state);
}

// The authorised applications of the current profile.
class AuthorizedApplications {
 public:
  explicit AuthorizedApplications(platform::RegistryStore& registry) : registry_(registry) {}

  // Reads which profile is current.
  long Open() {
    std::wstring profile;
    long code = registry_.ReadString(platform::Hive::kLocalMachine, kPolicyKey, L"CurrentProfile",
                                     &profile);
    // A missing value means the standard profile. Any other name than the two known ones is
    // refused, because the name becomes part of the key path below.
    if (code == platform::kRegNotFound)
      profile = L"StandardProfile";
    else if (code != platform::kRegOk)
      return FromRegistry(code);
    else if (profile != L"StandardProfile" && profile != L"DomainProfile") {
      return FromRegistry(platform::kRegInvalidData);
    }
    listKey_ = std::wstring(kPolicyKey) + L"\\" + profile + L"\\AuthorizedApplications\\List";
    return 0;
  }

  // *found is false when `path` has no entry; else *enabled tells its state.
  long Find(const std::wstring& path, bool* found, bool* enabled) {
    std::wstring entry;
    long code = registry_.ReadString(platform::Hive::kLocalMachine, listKey_, path, &entry);
    *found = code != platform::kRegNotFound;
    // *enabled is not written on this path, so the caller has to preset it.
    if (!*found) return 0;
    std::wstring prefix = path + L":";
    // The search starts behind the prefix because the path may itself contain colons. For
    // "/opt/a:*:Enabled:X" the prefix is 7 long, the colon after the scope is at 8 and the state
    // is read from 9.
    size_t status = entry.find(L':', prefix.size());  // after "<path>:<scope>"
    if (code != platform::kRegOk || entry.compare(0, prefix.size(), prefix) != 0 ||
        status == std::wstring::npos) {
      return FromRegistry(code != platform::kRegOk ? code : platform::kRegInvalidData);
    }
    *enabled = entry.compare(status + 1, 8, L"Enabled:") == 0;
    return 0;
  }

  long Add(const std::wstring& path) {
    return FromRegistry(registry_.WriteString(platform::Hive::kLocalMachine, listKey_, path,
                                              path + L":*:Enabled:" + kApplicationName));
  }

 private:
  platform::RegistryStore& registry_;
  std::wstring listKey_;
};

// A path without an entry counts as disabled with result 0, which is what leads the caller on to
// AddApp.
long AppIsEnabled(AuthorizedApplications& list, const std::wstring& path, bool* enabled) {
  bool found = false;
  *enabled = false;
  long result = list.Find(path, &found, enabled);
  if (result != 0) {
    std::printf("get_Enabled failed: 0x%08lx\n", static_cast<unsigned long>(result));
    return result;
  }
  PrintStatus(path, *enabled ? "enabled" : "disabled");
  return 0;
}

void AddApp(AuthorizedApplications& list, const std::wstring& path) {
  // The entry is keyed by an absolute path, as the firewall refused anything else.
  if (path.empty() || path[0] != L'/') {
    std::printf("put_ProcessImageFileName failed: 0x%08lx\n",
                static_cast<unsigned long>(kInvalidArgument));
    return;
  }
  if (long result = list.Add(path)) {
    std::printf("Add failed: 0x%08lx\n", static_cast<unsigned long>(result));
    return;
  }
  PrintStatus(path, "now enabled");
}

}  // namespace

int authorizeInFirewall(platform::Env& env, const std::wstring& path) {
  long joined = com::CoInitializeEx(com::Apartment::kSingleThreaded);
  AuthorizedApplications list(env.registry());
  int result = 0;
  if (long opened = list.Open()) {
    std::printf("get_CurrentProfile failed: 0x%08lx\n", static_cast<unsigned long>(opened));
    std::printf("WindowsFirewallInitialize failed: 0x%08lx\n", static_cast<unsigned long>(opened));
    result = -1;
  } else {
    bool enabled = false;
    // A failed lookup, such as a malformed entry, skips AddApp, so that entry stays as it is and
    // the result stays 0.
    if (long failed = AppIsEnabled(list, path, &enabled)) {
      std::printf("WindowsFirewallAppIsEnabled failed: 0x%08lx\n",
                  static_cast<unsigned long>(failed));
    } else if (!enabled) {
      AddApp(list, path);
    }
  }
  // A successful join must be balanced by one CoUninitialize. With kChangedMode this call joined
  // nothing, so balancing it would undo somebody else's join.
  if (joined != com::kChangedMode) com::CoUninitialize();
  std::fflush(stdout);
  return result;
}

}  // namespace FuntionImpl
