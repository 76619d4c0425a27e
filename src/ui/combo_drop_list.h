// ComboDropList: the open list of a Combo, shown as the paint manager's overlay
// (painted above the tree and hit first). It belongs to its combo and lives on the
// main thread.
#pragma once

#include <vector>

#include "ui/control.h"

namespace ui {

class Combo;

class ComboDropList : public Control {
 public:
  explicit ComboDropList(Combo& combo) : combo_(combo) {}
  std::wstring GetClass() const override { return L"ComboDropList"; }

  // Places the list for the combo's current position within `client`.
  void Open(const Rect& comboRect, Size client);
  // The item index (of the combo) at `p`; -1 when none.
  int ItemAt(Point p) const;
  // Where item `index` is drawn now (empty when it is not listed).
  Rect ItemRect(int index) const;

  void DoPaint(Painter& painter) override;
  void DoEvent(const UiEvent& event) override;

 private:
  std::vector<int> Listed() const;

  Combo& combo_;
  int hot_ = -1;
  int scroll_ = 0;
  int contentHeight_ = 0;
};

}  // namespace ui
