// Putting our executable on the firewall's list of authorised applications.
//
// The list lives in the registry store, per profile, as the Windows firewall kept it:
//   HKLM\SYSTEM\CurrentControlSet\Services\SharedAccess\Parameters\FirewallPolicy
//     CurrentProfile = "StandardProfile" (the default) or "DomainProfile"
//     <profile>\AuthorizedApplications\List: value <path> = "<path>:*:Enabled:<name>"
// Linux enforces nothing from it; the list keeps the record the product expects.
// Progress and failures are printed to standard output and otherwise swallowed.
// Thread-safe as far as the registry store is; the apartment state is per thread.
#pragma once

#include <string>

#include "platform/env.h"

namespace FuntionImpl {

// 0 when the list could be reached (whatever happened to the entry), -1 when the set-up
// failed. Joins the single-threaded apartment for the call (a thread already in the
// multi-threaded one proceeds and is left in it).
int authorizeInFirewall(platform::Env& env, const std::wstring& path);

}  // namespace FuntionImpl
