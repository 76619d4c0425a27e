/*
 * Keeps one selected page and makes layout, hit testing and painting look at that page alone.
 * SelectItem changes the selection and, when a direction is set, loads frame_ and starts a timer.
 * DoEvent counts frame_ down on each tick and sets the position again, while LayoutChildren turns
 * the remaining frames into an offset that shrinks to zero. frame_ is the state they share: above
 * zero it shifts the page and keeps mouse hits from reaching it.
 */
#include "ui/tab_layout.h"

#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/property_table.h"

namespace ui {

bool TabLayout::ApplyAttribute(std::string_view name, const std::string& value) {
  static const PropertyTable<TabLayout> table{
      {"selectedid",
       [](TabLayout& t, const std::string& v) {
         int index = 0;
         if (ParseInt(v, &index)) t.selected_ = index;
       }},
      {"animation_direction",
       [](TabLayout& t, const std::string& v) {
         t.direction_ = v == "vertical"     ? Direction::kVertical
                        : v == "horizontal" ? Direction::kHorizontal
                                            : Direction::kNone;
       }},
  };
  return table.Apply(*this, name, value) || Container::ApplyAttribute(name, value);
}

bool TabLayout::SelectItem(int index) {
  // The range check comes before forwarding, so a call from another thread gets true once it is
  // queued, not once the page has changed.
  if (index < 0 || index >= GetCount()) return false;
  if (ForwardToOwner([this, index] { SelectItem(index); })) return true;
  if (index == selected_) return true;
  selected_ = index;
  PaintManager* pm = manager();
  // selected_ already names the new page, so this catches a focused control that went out of sight
  // with the old one.
  if (pm && pm->GetFocus() && !pm->GetFocus()->IsReallyVisible()) pm->SetFocus(nullptr);
  if (pm && direction_ != Direction::kNone && IsReallyVisible()) {
    frame_ = kAnimationFrames;
    pm->SetTimer(this, kAnimationTimer, kAnimationFrameMs);
  }
  NeedParentUpdate();
  return true;
}

bool TabLayout::IsChildShown(const Control* child) const {
  return GetItemIndex(child) == selected_;
}

int TabLayout::LayoutChildren(const Rect& inner) {
  Control* page = GetItemAt(selected_);
  if (!page || !page->IsVisible()) return inner.height();
  Rect box = inner;
  if (frame_ > 0) {
    // The new page enters from below (or the right) and settles in place.
    int dy = direction_ == Direction::kVertical ? inner.height() * frame_ / kAnimationFrames : 0;
    // With a width of 400, frame 10 starts the page 400 to the right, frame 9 gives 360 and frame
    // 1 gives 40.
    int dx = direction_ == Direction::kHorizontal ? inner.width() * frame_ / kAnimationFrames : 0;
    box = inner.Offset(dx, dy);
  }
  PlaceChild(*page, box);
  return inner.height();
}

void TabLayout::DoEvent(const UiEvent& event) {
  if (event.type == EventType::kTimer && event.key == kAnimationTimer) {
    if (--frame_ <= 0) {
      frame_ = 0;
      if (manager()) manager()->KillTimer(this, kAnimationTimer);
    }
    SetPos(rect_);
    return;
  }
  Container::DoEvent(event);
}

Control* TabLayout::FindControlAt(Point p) {
  if (!IsVisible() || !rect_.Contains(p)) return nullptr;
  Control* page = GetItemAt(selected_);
  if (page && page->IsVisible() && frame_ == 0) {
    if (Control* hit = page->FindControlAt(p)) return hit;
  }
  return IsMouseEnabled() ? this : nullptr;
}

void TabLayout::DoPaint(Painter& painter) {
  // Calls Control's painting rather than Container's, then paints the selected page itself. The
  // clip hides the part of a sliding page that lies outside rect_.
  Control::DoPaint(painter);
  Control* page = GetItemAt(selected_);
  if (!page || !page->IsVisible()) return;
  painter.PushClip(rect_);
  page->DoPaint(painter);
  painter.PopClip();
}

}  // namespace ui
