// The controls the program looks up by name in each layout of the skin, with the element each
// must be: a layout without one of them builds and loads, and the window then fails when it
// reaches for the control. The one table of these names; the product check and the skin
// tests read it. Immutable data.
#pragma once

#include <string>
#include <vector>

namespace product_check {

struct LookedUpControl {
  const char* name;
  const char* element;  // the element name the control must have in the layout
};

// A window's layout (includes resolved): each control exactly once, of its element.
struct WindowLookups {
  const char* layout;
  std::vector<LookedUpControl> controls;
};

// A page file the main window switches in: the controls that must sit in that file.
struct PagePlacement {
  const char* layout;
  std::vector<const char*> controls;
};

const std::vector<WindowLookups>& LookedUpControls();
const std::vector<PagePlacement>& PagePlacements();

// The controls looked up in `layout`, or nullptr when the program looks none up there.
const std::vector<LookedUpControl>* ControlsLookedUpIn(const std::string& layout);

}  // namespace product_check
