/*
 * Builds the list of keyboard stops by walking the control tree, and finds the neighbour of a
 * given stop in such a list. Stops are compared by control and link index rather than by position,
 * so one remembered from an earlier list can be looked up in a newly built one.
 */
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

}  // namespace

// A link broken over lines has several areas but is one stop.
std::vector<FocusStop> LinkStops(Text& text) {
  std::vector<FocusStop> stops;
  for (const LinkArea& area : text.LinkAreas()) {
    FocusStop stop{&text, area.link};
    if (std::find(stops.begin(), stops.end(), stop) == stops.end()) stops.push_back(stop);
  }
  return stops;
}

std::vector<FocusStop> FocusStops(Control& root) {
  std::vector<FocusStop> stops;
  const Rect client = root.GetPos();
  root.ForEach([&stops, &client](Control& control) {
    if (!TakesKeyboard(control, client)) return;
    // This test comes first: a Text that wants the focus itself is one stop with link -1, and its
    // links are not listed.
    if (control.WantsFocus()) {
      stops.push_back(FocusStop{&control, -1});
    } else if (auto* text = dynamic_cast<Text*>(&control)) {
      std::vector<FocusStop> links = LinkStops(*text);
      stops.insert(stops.end(), links.begin(), links.end());
    }
  });
  return stops;
}

FocusStop NextFocusStop(const std::vector<FocusStop>& stops, const FocusStop& from, bool backward) {
  if (stops.empty()) return {};
  auto it = std::find(stops.begin(), stops.end(), from);
  const int count = static_cast<int>(stops.size());
  if (it == stops.end()) return backward ? stops.back() : stops.front();
  // With 3 stops, backward from index 0 gives -1, and (-1 + 3) % 3 is 2. Without adding count the
  // remainder would stay negative.
  int index = static_cast<int>(it - stops.begin()) + (backward ? -1 : 1);
  return stops[(index + count) % count];
}

}  // namespace ui
