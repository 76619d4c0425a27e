/*
 * Places, paints and works the open list of a combo. Row positions are not stored: ItemRect adds
 * up the heights of the visible items less the scroll offset, and painting, hit-testing and
 * scrolling all go by it. Indices are the combo's own, hidden items included in the count, so they
 * can go straight to SelectItem. Open sets the size, content height and highlight that the other
 * methods build on.
 */
#include "ui/combo_drop_list.h"

#include <algorithm>

#include "ui/combo.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"

namespace ui {

namespace {

constexpr Color kListBackground{0xFFFFFFFFu};
constexpr Color kListBorder{0xFFB0B0B0u};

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
  // The 2 makes room for the one-pixel border that ListArea takes off at top and bottom.
  int height = contentHeight_ + 2;
  // Ten rows of 24 need 242; a drop box of 150 leaves an area of 148 and a scroll range of 240 -
  // 148 = 92.
  if (combo_.DropBoxSize().cy > 0) height = std::min(height, combo_.DropBoxSize().cy);
  Rect below{comboRect.left, comboRect.bottom, comboRect.left + width, comboRect.bottom + height};
  // Goes above only if it overruns the bottom and fits above whole; with room on neither side it
  // stays below.
  if (below.bottom > client.cy && comboRect.top - height >= 0) {
    below = Rect{comboRect.left, comboRect.top - height, comboRect.left + width, comboRect.top};
  }
  rect_ = below;
  hot_ = combo_.GetCurSel();
  dragOffset_ = -1;
  // Drops the offset of the last opening. ScrollIntoView comes last because it needs the new rect_
  // and contentHeight_.
  scroll_ = 0;
  ScrollIntoView(hot_);
}

ScrollBar ComboDropList::Bar() const {
  Rect area = ListArea();
  ScrollBar bar{area, area.height(), std::max(0, contentHeight_ - area.height()), scroll_};
  // Without a range the track has no width and starts at the right edge, so rows take the full
  // width and ItemAt loses no clicks to a bar.
  bar.track.left = bar.range > 0 ? area.right - ScrollBar::Width(manager()) : area.right;
  return bar;
}

Rect ComboDropList::ItemRect(int index) const {
  Rect area = ListArea();
  int right = Bar().track.left;
  int y = area.top - scroll_;
  for (int listed : Listed()) {
    int h = combo_.ItemHeight(*combo_.GetItemAt(listed));
    if (listed == index) return Rect{area.left, y, right, y + h};
    y += h;
  }
  return {};
}

int ComboDropList::ItemAt(Point p) const {
  // Rows scrolled out still have rectangles beyond the border, so the area is tested before the
  // rows.
  if (!ListArea().Contains(p) || p.x >= Bar().track.left) return -1;
  for (int index : Listed()) {
    if (ItemRect(index).Contains(p)) return index;
  }
  return -1;
}

void ComboDropList::SetScrollPos(int pos) {
  pos = std::clamp(pos, 0, Bar().range);
  if (pos == scroll_) return;
  scroll_ = pos;
  Invalidate();
}

void ComboDropList::ScrollIntoView(int index) {
  Rect row = ItemRect(index);
  if (row.empty()) return;
  Rect area = ListArea();
  if (row.top < area.top) SetScrollPos(scroll_ - (area.top - row.top));
  // With ten rows of 24 in an area 148 high and no scroll, row 6 ends at 168, so the offset grows
  // by 20.
  if (row.bottom > area.bottom) SetScrollPos(scroll_ + (row.bottom - area.bottom));
}

void ComboDropList::PaintItem(Painter& painter, int index, const Rect& row) {
  // The selected row keeps its colour even while it is highlighted.
  if (index == combo_.GetCurSel()) {
    painter.FillRect(row, combo_.itemSelectedBkColor_);
  } else if (index == hot_) {
    painter.FillRect(row, combo_.itemHotBkColor_);
  }
  TextStyle style;
  style.font = combo_.itemFont_;
  style.color = combo_.itemTextColor_;
  if (combo_.IsMirrored()) style.align = HAlign::kRight;
  painter.DrawText(row.Deflated(combo_.LineInsets(combo_.textPadding_)), combo_.ItemMarkup(index),
                   style);
}

void ComboDropList::DoPaint(Painter& painter) {
  painter.FillRect(rect_, kListBackground);
  Rect area = ListArea();
  painter.PushClip(area);
  for (int index : Listed()) {
    Rect row = ItemRect(index);
    if (!row.Intersect(area).empty()) PaintItem(painter, index, row);
  }
  ScrollBar bar = Bar();
  if (bar.range > 0) bar.Paint(painter, manager());
  painter.PopClip();
  // Drawn after the clip is lifted, since the border lies outside the list area.
  painter.DrawBorder(rect_, 1, kListBorder, Size{});
}

void ComboDropList::OnButtonDown(Point p) {
  ScrollBar bar = Bar();
  if (bar.range == 0 || !bar.track.Contains(p)) return;
  Rect thumb = bar.Thumb();
  if (thumb.Contains(p)) {
    // Remembers where the thumb was gripped, so it follows the pointer without jumping its top to
    // it.
    dragOffset_ = p.y - thumb.top;
  } else {
    SetScrollPos(scroll_ + (p.y < thumb.top ? -bar.visible : bar.visible));
  }
}

void ComboDropList::MoveHot(int direction) {
  // The keys go on from the row under the pointer, or from the selection when no row is
  // highlighted.
  int from = hot_ >= 0 ? hot_ : combo_.GetCurSel();
  for (int i = from + direction; i >= 0 && i < combo_.GetCount(); i += direction) {
    if (!combo_.GetItemAt(i)->IsVisible()) continue;
    hot_ = i;
    ScrollIntoView(i);
    Invalidate();
    return;
  }
}

void ComboDropList::OnKey(int key) {
  switch (key) {
    case kVkDown:
      MoveHot(1);
      return;
    case kVkUp:
      MoveHot(-1);
      return;
    case kVkEscape:
      combo_.CloseDropDown();
      return;
    case kVkReturn:
    case ' ': {
      int picked = hot_;
      // Closed before selecting, so the list is already gone when the combo raises its
      // notification.
      combo_.CloseDropDown();
      if (picked >= 0) combo_.SelectItem(picked);
      return;
    }
    default:
      return;
  }
}

void ComboDropList::DoEvent(const UiEvent& event) {
  switch (event.type) {
    case EventType::kMouseMove:
      if (dragOffset_ >= 0) {
        SetScrollPos(Bar().PosForThumbTop(event.point.y - dragOffset_));
        return;
      }
      [[fallthrough]];
    case EventType::kMouseEnter: {
      int hot = ItemAt(event.point);
      if (hot != hot_) {
        hot_ = hot;
        Invalidate();
      }
      return;
    }
    case EventType::kButtonDown:
      OnButtonDown(event.point);
      return;
    case EventType::kButtonUp: {
      // A release that ends a thumb drag must not pick the row beneath it, even if the pointer has
      // strayed over one.
      bool dragged = dragOffset_ >= 0;
      dragOffset_ = -1;
      int index = dragged ? -1 : ItemAt(event.point);
      if (index < 0) return;
      combo_.CloseDropDown();
      combo_.SelectItem(index);
      return;
    }
    case EventType::kScrollWheel:
      // A notch moves by the combo's item height, also when a row has a fixed height of its own;
      // SetScrollPos keeps the result in range.
      SetScrollPos(scroll_ - (event.key > 0 ? 1 : -1) * combo_.itemHeight_);
      return;
    case EventType::kKeyDown:
      OnKey(event.key);
      return;
    default:
      return;
  }
}

}  // namespace ui
