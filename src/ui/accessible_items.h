// What assistive technologies are shown of a window: one item per control a user
// reads or works (buttons, options, the edit, the combo, the progress bar, labels
// and texts with something to say) and one per link of a text, in tree order; only
// what the window shows now (visible, and within the client area, so a collapsed
// panel is left out). Read afresh from the tree when asked, like the focus chain,
// whose stops are items too. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "ui/focus_chain.h"
#include "ui/geometry.h"

namespace ui {

class Control;
class PaintManager;

using AccessibleItem = FocusStop;

enum class AccessibleRole {
  kPushButton,
  kCheckBox,
  kRadioButton,  // an option of a group
  kLink,
  kLabel,
  kText,  // a text of several lines
  kEntry,
  kComboBox,
  kProgressBar,
};

struct AccessibleStates {
  bool focusable = false;
  bool focused = false;
  bool checkable = false;
  bool checked = false;
  bool enabled = false;
  bool editable = false;
  bool operator==(const AccessibleStates&) const = default;
};

std::vector<AccessibleItem> AccessibleItems(Control& root);
AccessibleRole RoleOf(const AccessibleItem& item);
// The text it shows without markup, else its tool tip, else its name in the skin.
std::wstring NameOf(const AccessibleItem& item);
AccessibleStates StatesOf(const AccessibleItem& item, const PaintManager& manager);
// Window coordinates; a link broken over lines gets the box around its parts.
Rect BoundsOf(const AccessibleItem& item);

}  // namespace ui
