#include "ui/focus_chain.h"

#include <algorithm>

#include "ui/control.h"
#include "ui/label.h"

namespace ui {

namespace {

// `client`: a collapsed window keeps its lower panel in the tree but out of sight.
bool TakesKeyboard(const Control& control, const Rect& client) {
  return control.IsKeyboardEnabled() && control.IsEnabled() && control.IsReallyVisible() &&
         !control.GetPos().Intersect(client).empty();
}

// A link broken over lines has several areas but is one stop.
void AddLinkStops(Text& text, std::vector<FocusStop>* stops) {
  std::vector<int> seen;
  for (const LinkArea& area : text.LinkAreas()) {
    if (std::find(seen.begin(), seen.end(), area.link) != seen.end()) continue;
    seen.push_back(area.link);
    stops->push_back(FocusStop{&text, area.link});
  }
}

}  // namespace

std::vector<FocusStop> FocusStops(Control& root) {
  std::vector<FocusStop> stops;
  const Rect client = root.GetPos();
  root.ForEach([&stops, &client](Control& control) {
    if (!TakesKeyboard(control, client)) return;
    if (control.WantsFocus()) {
      stops.push_back(FocusStop{&control, -1});
    } else if (auto* text = dynamic_cast<Text*>(&control)) {
      AddLinkStops(*text, &stops);
    }
  });
  return stops;
}

FocusStop NextFocusStop(const std::vector<FocusStop>& stops, const FocusStop& from, bool backward) {
  if (stops.empty()) return {};
  auto it = std::find(stops.begin(), stops.end(), from);
  const int count = static_cast<int>(stops.size());
  if (it == stops.end()) return backward ? stops.back() : stops.front();
  int index = static_cast<int>(it - stops.begin()) + (backward ? -1 : 1);
  return stops[(index + count) % count];
}

}  // namespace ui
