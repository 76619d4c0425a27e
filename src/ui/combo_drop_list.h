// ComboDropList: the open list of a Combo, shown as the paint manager's overlay
// (painted above the tree and hit first). It lists the combo's visible items; when
// they are taller than the combo's drop box, the list scrolls with the wheel (a row
// a notch) and with a scroll bar at its right (drag the thumb, or click the rail
// for a page). Up and Down move its highlight, Return or Space picks the
// highlighted item, Escape closes it. It belongs to its combo and lives on the
// main thread.
#pragma once

#include <vector>

#include "ui/control.h"
#include "ui/scroll_bar.h"

namespace ui {

class Combo;

class ComboDropList : public Control {
 public:
  explicit ComboDropList(Combo& combo) : combo_(combo) {}
  std::wstring GetClass() const override { return L"ComboDropList"; }

  // Places the list for the combo's current position within `client`, with the
  // selected item in view.
  void Open(const Rect& comboRect, Size client);
  // The item index (of the combo) at `p`; -1 when none (or on the scroll bar).
  int ItemAt(Point p) const;
  // Where item `index` is drawn now (empty when it is not listed); it may lie
  // outside the list when scrolled out of view.
  Rect ItemRect(int index) const;
  // Scrolls as little as needed to show item `index` whole.
  void ScrollIntoView(int index);
  // The scroll bar; its range is 0 when everything fits.
  ScrollBar Bar() const;
  int GetScrollPos() const { return scroll_; }
  // The item (of the combo) under the pointer or the arrow keys; -1 when none.
  int GetHighlight() const { return hot_; }

  void DoPaint(Painter& painter) override;
  void DoEvent(const UiEvent& event) override;
  // The list may open over the window's caption area: its clicks choose, they do not drag.
  bool TakesCaptionClicks() const override { return true; }

 private:
  std::vector<int> Listed() const;
  Rect ListArea() const { return rect_.Deflated(Rect{1, 1, 1, 1}); }
  void SetScrollPos(int pos);
  void OnButtonDown(Point p);
  void OnKey(int key);
  // Moves the highlight to the next listed item in `direction` (+1 down, -1 up).
  void MoveHot(int direction);
  void PaintItem(Painter& painter, int index, const Rect& row);

  Combo& combo_;
  int hot_ = -1;
  int scroll_ = 0;
  int contentHeight_ = 0;
  int dragOffset_ = -1;  // pointer y minus thumb top while the thumb is dragged
};

}  // namespace ui
