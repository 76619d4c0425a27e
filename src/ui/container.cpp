/*
 * Places, scrolls, paints and hit-tests a control's children. SetPos drives the layout: it calls
 * the virtual LayoutChildren, which places the children and returns the content's extent, and
 * turns overflow into a scroll range and a second pass. The vertical and horizontal layouts
 * replace only that step, sharing Stack. Boxes are worked out left to right throughout, and
 * SetChildPos alone flips them for mirrored containers.
 */
#include "ui/container.h"

#include <algorithm>
#include <functional>

#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/property_table.h"
#include "ui/scroll_bar.h"

namespace ui {

namespace {

constexpr int kWheelStep = 40;

struct StackItem {
  Control* control;
  int main = 0;   // size along the stacking axis; 0 while it stretches
  int cross = 0;  // fixed size across, 0: fill
  int minMain = 0;
  int maxMain = 0;
  bool stretch = false;
};

// Shares `remaining` among the stretching items within their min/max: an item
// whose share would break its limit takes the limit and leaves the rest to the others.
void ShareRemaining(std::vector<StackItem>& items, int remaining) {
  // Points into `items`, which must not grow or shrink while the sharing runs.
  std::vector<StackItem*> open;
  for (StackItem& item : items) {
    if (item.stretch) open.push_back(&item);
  }
  bool clamped = true;
  while (clamped && !open.empty()) {
    clamped = false;
    int share = std::max(0, remaining) / static_cast<int>(open.size());
    for (auto it = open.begin(); it != open.end(); ++it) {
      StackItem* item = *it;
      // A maximum below the minimum would make clamp undefined; raising it lets the minimum win.
      int limited = std::clamp(share, item->minMain, std::max(item->minMain, item->maxMain));
      if (limited != share) {
        item->main = limited;
        // The rest is shared anew after each clamped item. With 300 for three items, one limited
        // to 50, the share is 100; that item takes 50, and the other two get 125 each. The erase
        // invalidates the iterator, hence the break.
        remaining -= limited;
        open.erase(it);
        clamped = true;
        break;
      }
    }
  }
  if (open.empty()) return;
  int count = static_cast<int>(open.size());
  int share = std::max(0, remaining) / count;
  for (int i = 0; i < count; ++i) {
    // The last item takes the rounding remainder: 100 among three gives 33, 33 and 34.
    open[i]->main = i + 1 < count ? share : std::max(0, remaining - share * (count - 1));
  }
}

// Stacks the non-floating visible children of `children` along one axis.
int Stack(const std::vector<std::unique_ptr<Control>>& children, const Rect& inner, int gap,
          int scroll, bool vertical, const std::function<void(Control&, const Rect&)>& place) {
  std::vector<StackItem> items;
  int used = 0;
  for (const auto& child : children) {
    // Skipped children take up neither room nor a gap.
    if (!child->IsVisible() || child->IsFloat()) continue;
    Size want = child->EstimateSize(Size{inner.width(), inner.height()});
    const Rect& pad = child->GetPadding();
    StackItem item{child.get()};
    item.minMain = vertical ? child->GetMinHeight() : child->GetMinWidth();
    item.maxMain = vertical ? child->GetMaxHeight() : child->GetMaxWidth();
    int fixed = vertical ? want.cy : want.cx;
    item.cross = vertical ? want.cx : want.cy;
    // No wanted size along the axis means stretch; until the sharing, only the item's padding
    // counts as used.
    item.stretch = fixed <= 0;
    if (!item.stretch)
      item.main = std::clamp(fixed, item.minMain, std::max(item.minMain, item.maxMain));
    used += item.main + (vertical ? pad.top + pad.bottom : pad.left + pad.right);
    items.push_back(item);
  }
  if (items.empty()) return 0;
  used += gap * (static_cast<int>(items.size()) - 1);
  // Fixed items may use more than there is. The negative rest counts as 0, so stretching items
  // shrink to their minimum and the content overflows.
  ShareRemaining(items, (vertical ? inner.height() : inner.width()) - used);

  int cursor = (vertical ? inner.top : inner.left) - scroll;
  int content = 0;
  for (const StackItem& item : items) {
    const Rect& pad = item.control->GetPadding();
    Rect box;
    if (vertical) {
      int width = item.cross > 0 ? item.cross : inner.width() - pad.left - pad.right;
      width = std::clamp(width, item.control->GetMinWidth(),
                         std::max(item.control->GetMinWidth(), item.control->GetMaxWidth()));
      box = Rect{inner.left + pad.left, cursor + pad.top, inner.left + pad.left + width,
                 cursor + pad.top + item.main};
      cursor = box.bottom + pad.bottom + gap;
    } else {
      int height = item.cross > 0 ? item.cross : inner.height() - pad.top - pad.bottom;
      height = std::clamp(height, item.control->GetMinHeight(),
                          std::max(item.control->GetMinHeight(), item.control->GetMaxHeight()));
      box = Rect{cursor + pad.left, inner.top + pad.top, cursor + pad.left + item.main,
                 inner.top + pad.top + height};
      cursor = box.right + pad.right + gap;
    }
    place(*item.control, box);
    // Takes back the trailing gap and the scroll shift, so the extent does not depend on the
    // scroll position. With top 10, scroll 40, gap 5 and one item of 100, the cursor ends at 75,
    // and 75 - 5 + 40 - 10 = 100.
    content = cursor - gap + scroll - (vertical ? inner.top : inner.left);
  }
  return content;
}

}  // namespace

bool Container::ApplyAttribute(std::string_view name, const std::string& value) {
  static const PropertyTable<Container> table{
      {"inset", [](Container& c, const std::string& v) { ParseRect(v, &c.inset_); }},
      {"childpadding", [](Container& c, const std::string& v) { ParseInt(v, &c.childPadding_); }},
      {"vscrollbar", [](Container& c, const std::string& v) { c.vscroll_ = ParseBool(v); }},
  };
  return table.Apply(*this, name, value) || Control::ApplyAttribute(name, value);
}

void Container::Add(std::unique_ptr<Control> child) {
  if (!child) return;
  // A container that has no manager yet passes on null; its own SetManager later reaches the
  // children already added.
  child->SetManager(manager(), this);
  children_.push_back(std::move(child));
  NeedParentUpdate();
}

Control* Container::GetItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return children_[index].get();
}

int Container::GetItemIndex(const Control* child) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (children_[i].get() == child) return i;
  }
  return -1;
}

int Container::ScrollBarWidth() const { return ScrollBar::Width(manager()); }

Rect Container::InnerRect() const {
  Rect inner = rect_.Deflated(inset_);
  if (vscroll_ && scrollRange_ > 0)
    inner.right = std::max(inner.left, inner.right - ScrollBarWidth());
  return inner;
}

void Container::SetPos(const Rect& rect) {
  rect_ = rect;
  // Makes InnerRect leave out the scroll bar, so the first pass measures at full width.
  scrollRange_ = 0;
  int content = LayoutChildren(InnerRect());
  if (vscroll_) {
    int range = std::max(0, content - rect_.Deflated(inset_).height());
    if (range > 0) {
      scrollRange_ = range;
      // The position is kept across layouts and cut back only when the content has become shorter.
      scrollPos_ = std::clamp(scrollPos_, 0, scrollRange_);
      // Now that there is a range, InnerRect is narrower by the scroll bar, and the children must
      // be placed again to clear it.
      LayoutChildren(InnerRect());
    } else {
      scrollPos_ = 0;
    }
  }
  // Floating children are shifted by scrollPos_, so they wait until it is settled.
  LayoutFloating();
  Invalidate();
}

// Children are laid over one another, each offered the whole inner box. Returning that box's
// height gives SetPos a range of 0, so this layout does not scroll.
int Container::LayoutChildren(const Rect& inner) {
  for (const auto& child : children_) {
    if (child->IsVisible() && !child->IsFloat()) PlaceChild(*child, inner);
  }
  return inner.height();
}

void Container::PlaceChild(Control& child, const Rect& box) {
  const Rect& pad = child.GetPadding();
  Rect r = box.Deflated(pad);
  Size want = child.EstimateSize(Size{r.width(), r.height()});
  // A wanted size above 0 replaces the box's, and 0 fills it; the limits apply to either. A
  // filling child with maximum width 120 in a box of 200 becomes 120 wide, at the left.
  if (want.cx > 0) r.right = r.left + want.cx;
  if (want.cy > 0) r.bottom = r.top + want.cy;
  r.right = r.left + std::clamp(r.width(), child.GetMinWidth(),
                                std::max(child.GetMinWidth(), child.GetMaxWidth()));
  r.bottom = r.top + std::clamp(r.height(), child.GetMinHeight(),
                                std::max(child.GetMinHeight(), child.GetMaxHeight()));
  SetChildPos(child, r);
}

void Container::SetChildPos(Control& child, const Rect& box) {
  // Mirrors within the whole container, not the inner box, so the insets and the room left for the
  // scroll bar change sides too.
  child.SetPos(IsMirrored() ? box.MirroredIn(rect_) : box);
}

void Container::LayoutFloating() {
  for (const auto& child : children_) {
    if (!child->IsVisible() || !child->IsFloat()) continue;
    const Rect& pos = child->GetFloatPos();
    // Float positions count from the container's corner, with the inset ignored.
    int left = rect_.left + pos.left;
    int top = rect_.top + pos.top - scrollPos_;
    SetChildPos(*child, Rect{left, top, left + pos.width(), top + pos.height()});
  }
}

void Container::SetScrollPos(int pos) {
  pos = std::clamp(pos, 0, scrollRange_);
  if (pos == scrollPos_) return;
  scrollPos_ = pos;
  // Scrolling is a new layout with the same rectangle: it moves the children and repaints.
  SetPos(rect_);
}

void Container::DoPaint(Painter& painter) {
  Control::DoPaint(painter);
  painter.PushClip(rect_.Deflated(inset_));
  for (const auto& child : children_) {
    if (!child->IsVisible()) continue;
    if (child->GetPos().Intersect(painter.dirty()).empty()) continue;
    child->DoPaint(painter);
  }
  painter.PopClip();
  // Painted after the children and outside their clip, so the bar lies on top.
  if (vscroll_ && scrollRange_ > 0) PaintScrollBar(painter);
}

void Container::PaintScrollBar(Painter& painter) {
  Rect track = rect_.Deflated(inset_);
  track.left = track.right - ScrollBarWidth();
  ScrollBar{track, track.height(), scrollRange_, scrollPos_}.Paint(painter, manager());
}

void Container::DoEvent(const UiEvent& event) {
  if (event.type == EventType::kScrollWheel && vscroll_ && scrollRange_ > 0) {
    // A positive wheel value scrolls towards the top. Without a range the event goes on to Control
    // instead.
    SetScrollPos(scrollPos_ - (event.key > 0 ? kWheelStep : -kWheelStep));
    return;
  }
  Control::DoEvent(event);
}

Control* Container::FindControlAt(Point p) {
  if (!IsVisible() || !rect_.Contains(p)) return nullptr;
  // Later children are painted over earlier ones, so the search runs backwards to hit the topmost
  // first.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if (Control* hit = (*it)->FindControlAt(p)) return hit;
  }
  return IsMouseEnabled() ? this : nullptr;
}

void Container::SetManager(PaintManager* manager, Container* parent) {
  Control::SetManager(manager, parent);
  for (const auto& child : children_) child->SetManager(manager, this);
}

void Container::ForEach(const std::function<void(Control&)>& visit) {
  // Visits a parent before its children. `visit` must not add or remove children of a container
  // being walked, as that would invalidate the loop.
  visit(*this);
  for (const auto& child : children_) child->ForEach(visit);
}

int VerticalLayout::LayoutChildren(const Rect& inner) {
  // The stacked height returned here is what SetPos turns into the scroll range.
  return Stack(children_, inner, GetChildPadding(), GetScrollPos(), true,
               [this](Control& child, const Rect& box) { SetChildPos(child, box); });
}

int HorizontalLayout::LayoutChildren(const Rect& inner) {
  // The first child gets the leftmost box, which SetChildPos moves to the right end when mirrored.
  return Stack(children_, inner, GetChildPadding(), 0, false,
               [this](Control& child, const Rect& box) { SetChildPos(child, box); });
}

}  // namespace ui
