// The keyboard's stops in a window, in layout (tree) order: every visible,
// enabled control within the window's client area that takes the keyboard and
// wants the focus (buttons, options,
// the edit, the combo), and each link of a Text as a stop of its own. The chain is
// read afresh from the tree when asked, so pages that come and go need no
// bookkeeping. Main thread only.
#pragma once

#include <vector>

namespace ui {

class Control;
class Text;

struct FocusStop {
  Control* control = nullptr;
  int link = -1;  // the link index within a Text; -1 for the control as a whole
  bool operator==(const FocusStop&) const = default;
};

std::vector<FocusStop> FocusStops(Control& root);
// One stop per link of `text`, in the order they are drawn.
std::vector<FocusStop> LinkStops(Text& text);

// The stop after `from` (before it when `backward`), wrapping round; the first
// (last) stop when `from` is not in `stops`; an empty stop when there are none.
FocusStop NextFocusStop(const std::vector<FocusStop>& stops, const FocusStop& from, bool backward);

}  // namespace ui
