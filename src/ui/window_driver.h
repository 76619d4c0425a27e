// WindowDriver: drives a window the way a user would, by control name: a click is
// a press and a release at the control's centre, typing is one character event per
// character, keys are key events. Everything goes through the window's own input
// path (hit testing, focus, notifications), on any host. Main thread only.
#pragma once

#include <string>

#include "ui/window_impl_base.h"

namespace ui {

class WindowDriver {
 public:
  explicit WindowDriver(WindowImplBase& window) : window_(window) {}

  // False when no visible control of that name is hit at its centre.
  bool Click(const std::wstring& name);
  bool ClickAt(Point p);
  // Clicks link `index` of the Text `name`; false when it has no such link.
  bool ClickLink(const std::wstring& name, int index);
  // Focuses `name` with a click, then types `text`.
  bool Type(const std::wstring& name, const std::wstring& text);
  bool PressKey(int virtualKey, int modifiers = 0);
  // Opens the Combo `name` and clicks its item `index`.
  bool ChooseComboItem(const std::wstring& name, int index);

 private:
  WindowImplBase& window_;
};

}  // namespace ui
