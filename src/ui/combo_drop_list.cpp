#include "ui/combo_drop_list.h"

#include <algorithm>

#include "ui/combo.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace ui {

namespace {

constexpr Color kListBackground{0xFFFFFFFFu};
constexpr Color kListBorder{0xFFB0B0B0u};
constexpr int kWheelStep = 24;

}  // namespace

std::vector<int> ComboDropList::Listed() const {
  std::vector<int> listed;
  for (int i = 0; i < combo_.GetCount(); ++i) {
    if (combo_.GetItemAt(i)->IsVisible()) listed.push_back(i);
  }
  return listed;
}

void ComboDropList::Open(const Rect& comboRect, Size client) {
  contentHeight_ = 0;
  for (int index : Listed()) contentHeight_ += combo_.ItemHeight(*combo_.GetItemAt(index));
  int width = combo_.DropBoxSize().cx > 0 ? combo_.DropBoxSize().cx : comboRect.width();
  int height = contentHeight_ + 2;
  if (combo_.DropBoxSize().cy > 0) height = std::min(height, combo_.DropBoxSize().cy);
  Rect below{comboRect.left, comboRect.bottom, comboRect.left + width, comboRect.bottom + height};
  if (below.bottom > client.cy && comboRect.top - height >= 0) {
    below = Rect{comboRect.left, comboRect.top - height, comboRect.left + width, comboRect.top};
  }
  rect_ = below;
  hot_ = combo_.GetCurSel();
  // Keep the selected item in view.
  Rect selected = ItemRect(hot_);
  scroll_ = 0;
  if (!selected.empty() && selected.bottom > rect_.bottom - 1) {
    scroll_ = selected.bottom - (rect_.bottom - 1);
  }
}

Rect ComboDropList::ItemRect(int index) const {
  int y = rect_.top + 1 - scroll_;
  for (int listed : Listed()) {
    int h = combo_.ItemHeight(*combo_.GetItemAt(listed));
    if (listed == index) return Rect{rect_.left + 1, y, rect_.right - 1, y + h};
    y += h;
  }
  return {};
}

int ComboDropList::ItemAt(Point p) const {
  if (!rect_.Contains(p)) return -1;
  for (int index : Listed()) {
    if (ItemRect(index).Contains(p)) return index;
  }
  return -1;
}

void ComboDropList::DoPaint(Painter& painter) {
  painter.FillRect(rect_, kListBackground);
  painter.PushClip(rect_.Deflated(Rect{1, 1, 1, 1}));
  for (int index : Listed()) {
    Rect row = ItemRect(index);
    if (row.bottom < rect_.top || row.top > rect_.bottom) continue;
    if (index == combo_.GetCurSel()) {
      painter.FillRect(row, combo_.itemSelectedBkColor_);
    } else if (index == hot_) {
      painter.FillRect(row, combo_.itemHotBkColor_);
    }
    TextStyle style;
    style.font = combo_.itemFont_;
    style.color = combo_.itemTextColor_;
    painter.DrawText(row.Deflated(combo_.textPadding_),
                     PlainMarkup(combo_.GetItemAt(index)->GetText()), style);
  }
  painter.PopClip();
  painter.DrawBorder(rect_, 1, kListBorder, Size{});
}

void ComboDropList::DoEvent(const UiEvent& event) {
  switch (event.type) {
    case EventType::kMouseMove:
    case EventType::kMouseEnter: {
      int hot = ItemAt(event.point);
      if (hot != hot_) {
        hot_ = hot;
        Invalidate();
      }
      return;
    }
    case EventType::kButtonUp: {
      int index = ItemAt(event.point);
      if (index < 0) return;
      combo_.CloseDropDown();
      combo_.SelectItem(index);
      return;
    }
    case EventType::kScrollWheel: {
      int range = std::max(0, contentHeight_ - (rect_.height() - 2));
      scroll_ = std::clamp(scroll_ - (event.key > 0 ? kWheelStep : -kWheelStep), 0, range);
      Invalidate();
      return;
    }
    default:
      return;
  }
}

}  // namespace ui
