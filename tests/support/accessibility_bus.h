// What real-window tests need to read windows as a screen reader does: a D-Bus
// session of the test's own, on which the accessibility bus starts when first asked
// for and ends with the session (its socket in a runtime folder of the session's
// own, not in the user's), and the accessibles of a program read through it
// (libatspi without an event loop, so that every read is what the program says now).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class SessionBus {
 public:
  // Starts a session bus and points DBUS_SESSION_BUS_ADDRESS at it; false when none
  // started. Start it before the programs that are to use it.
  bool Start();
  // Ends the bus; the accessibility bus it started notices and ends too.
  ~SessionBus();
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = 0;
  std::string address_;
  std::string runtimeDir_;
};

// One accessible as read at one moment.
struct AccessibleNode {
  int depth = 0;     // 0 for a window of the program
  std::string role;  // "push button", "check box", ...
  std::string name;
  std::string description;
  std::vector<std::string> states;  // "checked", "focused", ...
  std::vector<std::string> actions;
  bool hasValue = false;
  double value = 0;
  double maximum = 0;
  int x = 0, y = 0, width = 0, height = 0;  // on the screen

  bool Has(const std::string& state) const;
  bool Acts(const std::string& action) const;
};

// The accessibles of the windows of the program `app` (its program name), depth
// first; empty while it is not on the bus. Uses the session bus of the process.
std::vector<AccessibleNode> ReadAccessibles(const std::string& app);
// The nodes as indented lines: role "name" [states] actions value bounds.
std::string DumpAccessibles(const std::vector<AccessibleNode>& nodes);
// The first node with `role` and `name`, nullptr when none.
const AccessibleNode* FindAccessible(const std::vector<AccessibleNode>& nodes,
                                     const std::string& role, const std::string& name);
// Runs `action` of the first accessible of `app` with `role` and `name`; false when
// there is none or it refused.
bool DoAccessibleAction(const std::string& app, const std::string& role, const std::string& name,
                        const std::string& action);

}  // namespace testing_support
