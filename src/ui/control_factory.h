// The controls of the layout dialect by element name (case-insensitive), and the
// hook through which a window may add its own. Thread-safe (no state).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/control.h"

namespace ui {

// A window's own controls: nullptr for names it does not know.
using CustomControlFactory = std::function<std::unique_ptr<Control>(const std::string& element)>;

// A new control for `element` (any case); nullptr when the dialect has none.
std::unique_ptr<Control> CreateBuiltinControl(const std::string& element);

}  // namespace ui
