/*
 * Turns the text printed by systemctl into a ServiceState and checks service names. The output is
 * first split into a property map, so line order does not matter, and the load state is judged
 * before the active state.
 */
#include "platform/service_control.h"

#include <map>
#include <string_view>

namespace platform {
namespace {

// "Key=Value" lines of systemctl show.
std::map<std::string, std::string> Properties(const std::string& output) {
  std::map<std::string, std::string> properties;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    size_t equals = line.find('=');
    // Only the first "=" splits, so "A=b=c" gives "A" the value "b=c"; a line without one is
    // ignored.
    if (equals != std::string::npos) properties[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 1;
  }
  return properties;
}

ServiceState FromActiveState(const std::string& active) {
  static const std::map<std::string_view, ServiceState> kStates = {
      {"active", ServiceState::kRunning},        {"reloading", ServiceState::kRunning},
      {"refreshing", ServiceState::kRunning},    {"activating", ServiceState::kStarting},
      {"deactivating", ServiceState::kStopping}, {"inactive", ServiceState::kStopped},
      {"failed", ServiceState::kStopped},        {"maintenance", ServiceState::kStopped},
  };
  auto found = kStates.find(active);
  // A state name outside the table is reported as unreadable rather than guessed to be stopped.
  return found == kStates.end() ? ServiceState::kUnreadable : found->second;
}

}  // namespace

ServiceState ServiceStateFromShow(const std::string& output) {
  std::map<std::string, std::string> properties = Properties(output);
  auto load = properties.find("LoadState");
  auto active = properties.find("ActiveState");
  if (load == properties.end() || load->second.empty() || active == properties.end()) {
    return ServiceState::kUnreadable;
  }
  // Must come before the active state: systemd reports a unit it cannot find as inactive, which
  // would read as kStopped.
  if (load->second == "not-found") return ServiceState::kNotFound;
  return FromActiveState(active->second);
}

bool IsServiceName(const std::wstring& name) {
  if (name.empty()) return false;
  for (wchar_t c : name) {
    bool alnum = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
    if (!alnum && std::wstring_view(L":_.@-\\").find(c) == std::wstring_view::npos) return false;
  }
  return true;
}

}  // namespace platform
