// RunContained: the handling of one message (a posted task, a timer, an input
// event) run so that a failure inside it, an exception, is logged and the loop goes
// on with the next message instead of ending the process.
#pragma once

#include <functional>

namespace ui {

// False when `handle` failed (and the failure was logged with `what`).
bool RunContained(const char* what, const std::function<void()>& handle);

}  // namespace ui
