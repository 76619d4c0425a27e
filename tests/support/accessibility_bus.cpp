/*
 * Runs a private D-Bus session bus for tests and reads or operates programs through their
 * accessibility trees with libatspi. Starting the bus puts its address into this process's
 * environment, so it has to come before the first tree access and before launching programs that
 * should appear on that bus. Reading and acting share one depth-first walk over the windows of the
 * programs with a given name. Each object met is copied into a plain AccessibleNode, so results
 * stay usable after the remote references are released.
 */
#include "support/accessibility_bus.h"

#include <atspi/atspi.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

extern char** environ;

namespace testing_support {

namespace {

// Lets unique_ptr own GObject references. unique_ptr skips the deleter for null, so g_object_unref
// is not called on an empty Ref.
struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Ref = std::unique_ptr<T, Unref>;

// A string libatspi hands over, taken and freed; empty on an error.
std::string Take(gchar* text, GError* error) {
  if (error) g_error_free(error);
  std::string taken = text ? text : "";
  // g_free accepts null, so a failed read needs no separate branch.
  g_free(text);
  return taken;
}

// No event loop runs here, so libatspi caches nothing but each object's interfaces
// and every read asks the program.
void InitOnce() {
  // The static initialiser runs the setup on the first call only; later calls find it done.
  static const bool done = [] {
    atspi_init();
    // A loaded machine answers slowly; a read that timed out is a read that failed.
    atspi_set_timeout(10000, 30000);
    return true;
  }();
  (void)done;
}

// Lists the states that are set, by the short nicknames of the enum values. An object whose state
// set cannot be had gives an empty list.
std::vector<std::string> StateNames(AtspiAccessible* accessible) {
  std::vector<std::string> names;
  Ref<AtspiStateSet> set(atspi_accessible_get_state_set(accessible));
  if (!set) return names;
  GArray* states = atspi_state_set_get_states(set.get());
  // The enum class must stay referenced while its values are looked up; the reference is released
  // after the loop.
  auto* type = static_cast<GEnumClass*>(g_type_class_ref(ATSPI_TYPE_STATE_TYPE));
  for (guint i = 0; states && i < states->len; ++i) {
    GEnumValue* value = g_enum_get_value(type, g_array_index(states, AtspiStateType, i));
    // A state number that this enum does not know is left out.
    if (value) names.push_back(value->value_nick);
  }
  g_type_class_unref(type);
  // TRUE frees the elements along with the array.
  if (states) g_array_free(states, TRUE);
  return names;
}

// The position in the result is the action's index in the interface. A name that cannot be read
// still takes its place as an empty string, because DoAccessibleAction uses the position to start
// the action.
std::vector<std::string> ActionNames(AtspiAccessible* accessible) {
  std::vector<std::string> names;
  Ref<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
  if (!action) return names;
  GError* error = nullptr;
  int count = atspi_action_get_n_actions(action.get(), &error);
  if (error) g_error_free(error);
  for (int i = 0; i < count; ++i) {
    // A GError pointer must be null before each call, and the previous error has already been
    // freed.
    error = nullptr;
    names.push_back(Take(atspi_action_get_action_name(action.get(), i, &error), error));
  }
  return names;
}

// Sets hasValue only when both the current value and the maximum were read. Objects without the
// value interface keep the node's defaults.
void ReadValue(AtspiAccessible* accessible, AccessibleNode* node) {
  Ref<AtspiValue> value(atspi_accessible_get_value_iface(accessible));
  if (!value) return;
  GError* error = nullptr;
  node->value = atspi_value_get_current_value(value.get(), &error);
  // An error already set must not be passed to another call, so the second read then runs without
  // error reporting and the first error is kept.
  node->maximum = atspi_value_get_maximum_value(value.get(), error ? nullptr : &error);
  node->hasValue = error == nullptr;
  if (error) g_error_free(error);
}

// Fills in the position and size in screen coordinates; without a component interface or on a
// failed read the node keeps its defaults.
void ReadBounds(AtspiAccessible* accessible, AccessibleNode* node) {
  Ref<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
  if (!component) return;
  GError* error = nullptr;
  AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &error);
  if (error) g_error_free(error);
  if (!rect) return;
  node->x = rect->x;
  node->y = rect->y;
  node->width = rect->width;
  node->height = rect->height;
  g_free(rect);
}

// Gathers one object through a series of separate requests. A failed request leaves only its own
// part empty, and a program that changes in between can yield a node mixing old and new state.
AccessibleNode Read(AtspiAccessible* accessible, int depth) {
  AccessibleNode node;
  node.depth = depth;
  GError* error = nullptr;
  node.role = Take(atspi_accessible_get_role_name(accessible, &error), error);
  error = nullptr;
  node.name = Take(atspi_accessible_get_name(accessible, &error), error);
  error = nullptr;
  node.description = Take(atspi_accessible_get_description(accessible, &error), error);
  node.states = StateNames(accessible);
  node.actions = ActionNames(accessible);
  ReadValue(accessible, &node);
  ReadBounds(accessible, &node);
  return node;
}

// How many children `accessible` has; 0 on an error.
int ChildCount(AtspiAccessible* accessible) {
  GError* error = nullptr;
  int count = atspi_accessible_get_child_count(accessible, &error);
  if (!error) return count;
  g_error_free(error);
  return 0;
}

// Child `i` of `accessible`; empty on an error.
Ref<AtspiAccessible> ChildAt(AtspiAccessible* accessible, int i) {
  GError* error = nullptr;
  Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(accessible, i, &error));
  if (error) g_error_free(error);
  return child;
}

// Calls `visit` for `accessible` and every descendant, depth first, until it says
// stop (false).
bool Walk(AtspiAccessible* accessible, int depth,
          const std::function<bool(AtspiAccessible*, int)>& visit) {
  // The object is visited before its children, so parents come first in the results.
  if (!visit(accessible, depth)) return false;
  // The count is read once. A child that disappears during the walk comes back empty and is
  // skipped, while a false from any level ends the whole walk.
  for (int i = 0, count = ChildCount(accessible); i < count; ++i) {
    Ref<AtspiAccessible> child = ChildAt(accessible, i);
    if (child && !Walk(child.get(), depth + 1, visit)) return false;
  }
  return true;
}

// Walks the windows of every program on the bus named `app`.
void WalkApp(const std::string& app, const std::function<bool(AtspiAccessible*, int)>& visit) {
  InitOnce();
  Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
  for (int i = 0, count = ChildCount(desktop.get()); i < count; ++i) {
    Ref<AtspiAccessible> program = ChildAt(desktop.get(), i);
    if (!program) continue;
    GError* error = nullptr;
    // Several programs may share the name, and all of them are walked unless a visit stops the
    // search.
    if (Take(atspi_accessible_get_name(program.get(), &error), error) != app) continue;
    // Windows get depth 0; the program object itself is not visited.
    for (int w = 0, windows = ChildCount(program.get()); w < windows; ++w) {
      Ref<AtspiAccessible> window = ChildAt(program.get(), w);
      if (window && !Walk(window.get(), 0, visit)) return;
    }
  }
}

}  // namespace

// Starts dbus-daemon with a fresh runtime directory and waits until it has reported its address.
// On failure it returns false, and the destructor cleans up whatever was already created.
bool SessionBus::Start() {
  std::string dir = std::filesystem::temp_directory_path().string() + "/session-bus-XXXXXX";
  // mkdtemp replaces the X's in place, so dir holds the real name afterwards. runtimeDir_ is set
  // only on success, and so the destructor removes only a directory made here.
  if (!mkdtemp(dir.data())) return false;
  runtimeDir_ = dir;
  int fds[2];
  // The daemon inherits the write end under the same descriptor number, which is how
  // --print-address can name it.
  if (pipe(fds) != 0) return false;
  std::vector<std::string> args = {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                   "--print-address=" + std::to_string(fds[1])};
  // argv points into the strings of args, so args must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // What the bus starts inherits this environment.
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtimeDir_};
  for (char** e = environ; *e; ++e) {
    // Drops the inherited value, leaving the new directory as the only XDG_RUNTIME_DIR.
    if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) env.emplace_back(*e);
  }
  // Pointers are taken only after env is complete, because growing the vector could move the
  // strings.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int spawned = posix_spawnp(&pid_, "dbus-daemon", nullptr, nullptr, argv.data(), envp.data());
  // This copy of the write end must be closed before reading; otherwise a daemon that dies early
  // would leave the read waiting forever instead of reaching end of file.
  close(fds[1]);
  if (spawned != 0) {
    // Tells the destructor that there is no process to stop.
    pid_ = 0;
    close(fds[0]);
    return false;
  }
  // The address comes once the bus listens.
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
  close(fds[0]);
  // No address means that the daemon ended or closed the pipe without reporting one. pid_ stays
  // set, so the destructor still reaps it.
  if (address_.empty()) return false;
  // Replaces any address inherited from the desktop, so this process and the programs it starts
  // from now on use the private bus.
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  return true;
}

SessionBus::~SessionBus() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Reaps the daemon and makes sure it has ended before its directory is deleted.
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  // Failure to delete is reported in the error code and dropped, instead of being thrown out of a
  // destructor.
  if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_, ignored);
}

bool AccessibleNode::Has(const std::string& state) const {
  for (const std::string& s : states) {
    if (s == state) return true;
  }
  return false;
}

bool AccessibleNode::Acts(const std::string& action) const {
  for (const std::string& a : actions) {
    if (a == action) return true;
  }
  return false;
}

// Returns the trees flattened, parents before children, with depth telling the nesting. The result
// is empty when no program of that name is on the bus.
std::vector<AccessibleNode> ReadAccessibles(const std::string& app) {
  std::vector<AccessibleNode> nodes;
  WalkApp(app, [&nodes](AtspiAccessible* accessible, int depth) {
    nodes.push_back(Read(accessible, depth));
    return true;
  });
  return nodes;
}

// Writes one line per node for failure messages, indented by two spaces per level. A button at
// depth 1 might read: push button "OK" [enabled visible] action:click @10,20 80x24.
std::string DumpAccessibles(const std::vector<AccessibleNode>& nodes) {
  std::string out;
  for (const AccessibleNode& node : nodes) {
    out += std::string(static_cast<size_t>(node.depth) * 2, ' ') + node.role + " \"" + node.name +
           "\"";
    if (!node.description.empty()) out += " description=\"" + node.description + "\"";
    out += " [";
    for (size_t i = 0; i < node.states.size(); ++i) out += (i ? " " : "") + node.states[i];
    out += "]";
    for (const std::string& action : node.actions) out += " action:" + action;
    if (node.hasValue) {
      char value[64];
      snprintf(value, sizeof value, " value=%g/%g", node.value, node.maximum);
      out += value;
    }
    char bounds[64];
    snprintf(bounds, sizeof bounds, " @%d,%d %dx%d", node.x, node.y, node.width, node.height);
    out += std::string(bounds) + "\n";
  }
  return out;
}

// Returns the first exact match in walk order, or null. The pointer refers into `nodes`, so it is
// valid only while that vector lives unchanged.
const AccessibleNode* FindAccessible(const std::vector<AccessibleNode>& nodes,
                                     const std::string& role, const std::string& name) {
  for (const AccessibleNode& node : nodes) {
    if (node.role == role && node.name == name) return &node;
  }
  return nullptr;
}

// Acts on the first object with this role and name. The result is false when there is no such
// object, when it lacks the action, or when the call fails.
bool DoAccessibleAction(const std::string& app, const std::string& role, const std::string& name,
                        const std::string& action) {
  bool done = false;
  WalkApp(app, [&](AtspiAccessible* accessible, int) {
    AccessibleNode node = Read(accessible, 0);
    if (node.role != role || node.name != name) return true;
    Ref<AtspiAction> actions(atspi_accessible_get_action_iface(accessible));
    for (int i = 0; actions && i < static_cast<int>(node.actions.size()); ++i) {
      if (node.actions[static_cast<size_t>(i)] != action) continue;
      GError* error = nullptr;
      done = atspi_action_do_action(actions.get(), i, &error);
      if (error) g_error_free(error);
    }
    // Ends the walk at the first match, even if that object lacks the action; later objects with
    // the same role and name are not tried.
    return false;
  });
  return done;
}

}  // namespace testing_support
