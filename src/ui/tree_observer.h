// TreeObserver: hears the changes of a window's control tree that an assistive
// technology follows. A paint manager has at most one (the host's accessibility
// bridge, made only when such a technology asks); calls come on the main thread,
// after the change.
#pragma once

namespace ui {

class Control;

class TreeObserver {
 public:
  virtual ~TreeObserver() = default;
  // The text, enabled or selected state, or value of `control` changed.
  virtual void OnControlChanged(Control& control) = 0;
  // What every control's state says may have changed: the focus moved (to another
  // control, or another link of a text), or the window was enabled or disabled.
  virtual void OnStatesChanged() = 0;
  // The tree was laid out again: pages, panels and controls may have come, gone or moved.
  virtual void OnLayout() = 0;
  // `control` leaves the tree and is destroyed next.
  virtual void OnControlRemoved(Control& control) = 0;
};

}  // namespace ui
