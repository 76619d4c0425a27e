/*
 * Keeps the choices as child items that it neither shows nor hit-tests in place: the closed combo
 * draws the selected text itself, and dropList_, lent to the paint manager as its overlay, draws
 * the rows. Whether the list is open is read from the manager, not stored. User choices and code
 * alike change the selection through SelectItem, which repaints and notifies.
 */
#include "ui/combo.h"

#include "platform/diag_log.h"
#include "ui/combo_drop_list.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/property_table.h"

namespace ui {

// Combo::Add reads this flag once, so the attribute must be applied before the item is added.
// SelectItem does not write it back: it tells what the layout asked for, not the current
// selection.
bool ListLabelElement::ApplyAttribute(std::string_view name, const std::string& value) {
  if (name == "selected") {
    selected_ = ParseBool(value);
    return true;
  }
  return Label::ApplyAttribute(name, value);
}

Combo::Combo() : dropList_(std::make_unique<ComboDropList>(*this)) {}

// The manager holds a plain pointer to the list while it is open, so the overlay must be taken
// down before dropList_ is destroyed.
Combo::~Combo() { CloseDropDown(); }

bool Combo::ApplyAttribute(std::string_view name, const std::string& value) {
  static const PropertyTable<Combo> table{
      {"dropboxsize", [](Combo& c, const std::string& v) { ParseSize(v, &c.dropBoxSize_); }},
      {"itemheight", [](Combo& c, const std::string& v) { ParseInt(v, &c.itemHeight_); }},
      {"itemfont", [](Combo& c, const std::string& v) { ParseInt(v, &c.itemFont_); }},
      {"itemtextcolor", [](Combo& c, const std::string& v) { ParseColor(v, &c.itemTextColor_); }},
      {"itemselectedbkcolor",
       [](Combo& c, const std::string& v) { ParseColor(v, &c.itemSelectedBkColor_); }},
      {"itemhotbkcolor", [](Combo& c, const std::string& v) { ParseColor(v, &c.itemHotBkColor_); }},
      {"textpadding", [](Combo& c, const std::string& v) { ParseRect(v, &c.textPadding_); }},
      {"font", [](Combo& c, const std::string& v) { ParseInt(v, &c.font_); }},
      {"textcolor", [](Combo& c, const std::string& v) { ParseColor(v, &c.textColor_); }},
      {"normalimage",
       [](Combo& c, const std::string& v) { c.normalImage_ = ImageDescriptor::Parse(v); }},
      {"hotimage", [](Combo& c, const std::string& v) { c.hotImage_ = ImageDescriptor::Parse(v); }},
      {"pushedimage",
       [](Combo& c, const std::string& v) { c.pushedImage_ = ImageDescriptor::Parse(v); }},
      {"disabledimage",
       [](Combo& c, const std::string& v) { c.disabledImage_ = ImageDescriptor::Parse(v); }},
  };
  return table.Apply(*this, name, value) || Container::ApplyAttribute(name, value);
}

void Combo::Add(std::unique_ptr<Control> child) {
  // GetItem casts without a check and relies on this test. A refused child is destroyed when the
  // method returns.
  auto* item = dynamic_cast<ListLabelElement*>(child.get());
  if (!item) {
    LOG(INFO) << " A Combo holds only ListLabelElement items";
    return;
  }
  // The count before the child is added is the index it will get: with two items present the new
  // one is 2. If several are marked selected, the last added wins.
  if (item->IsSelected()) selected_ = GetCount();
  Container::Add(std::move(child));
}

ListLabelElement* Combo::GetItem(int index) const {
  return static_cast<ListLabelElement*>(GetItemAt(index));
}

int Combo::ItemHeight(const Control& item) const {
  return item.GetFixedHeight() > 0 ? item.GetFixedHeight() : itemHeight_;
}

MarkupText Combo::ItemMarkup(int index) const {
  const ListLabelElement* item = GetItem(index);
  if (!item) return {};
  // The list reads left to right whatever the script of a name: the mark keeps the leading
  // blank of a right-to-left name at its left, where the other names have theirs.
  return PlainMarkup(L"\u200E" + item->GetText());
}

bool Combo::SelectItem(int index, bool takeFocus) {
  if (index < 0 || index >= GetCount()) return false;
  // On this path true means only that the call was handed to the owner; the index is checked again
  // when the lambda runs.
  if (ForwardToOwner([this, index, takeFocus] { SelectItem(index, takeFocus); })) return true;
  // Comes before the comparison, so choosing the current item again still takes the focus.
  if (takeFocus) SetFocus();
  int old = selected_;
  if (index == old) return true;
  // Stored before the notification goes out, so a handler that asks GetCurSel gets the new index.
  selected_ = index;
  if (IsDropped()) dropList_->ScrollIntoView(index);
  Invalidate();
  ReportChange();
  Notify(kNotifyItemSelect, index, old);
  return true;
}

bool Combo::IsDropped() const { return manager() && manager()->GetOverlay() == dropList_.get(); }

void Combo::ShowDropDown() {
  if (!manager() || IsDropped()) return;
  // The list is no child of the tree and gets its manager here. This must precede Open, whose
  // layout asks the manager for the scroll bar's width.
  dropList_->SetManager(manager(), nullptr);
  dropList_->Open(rect_, manager()->GetClientSize());
  manager()->ShowOverlay(dropList_.get());
}

void Combo::CloseDropDown() {
  // The test keeps the combo from hiding an overlay that is not its own list.
  if (IsDropped()) manager()->HideOverlay();
}

void Combo::Step(int direction) {
  // Skips hidden items and stops at the ends without wrapping. With nothing selected (-1), a step
  // down starts at item 0, while a step up finds nothing.
  for (int i = selected_ + direction; i >= 0 && i < GetCount(); i += direction) {
    if (GetItemAt(i)->IsVisible()) {
      SelectItem(i);
      return;
    }
  }
}

void Combo::SetPos(const Rect& rect) {
  rect_ = rect;
  // Open placed the list for the old rectangle, so a move closes it instead of leaving it behind.
  CloseDropDown();
  Invalidate();
}

Control* Combo::FindControlAt(Point p) {
  // The items are not searched: SetPos gives them no place, so their rectangles mean nothing here.
  if (!IsVisible() || !rect_.Contains(p)) return nullptr;
  return IsMouseEnabled() ? this : nullptr;
}

void Combo::DoEvent(const UiEvent& event) {
  switch (event.type) {
    case EventType::kButtonDown:
      if (!IsEnabled()) return;
      if (IsDropped()) {
        CloseDropDown();
      } else {
        ShowDropDown();
      }
      return;
    case EventType::kMouseEnter:
    case EventType::kMouseLeave:
      Invalidate();
      return;
    case EventType::kKeyDown:
      // Arrows on the closed combo would change the language at once: only the
      // open list moves with them.
      if (IsEnabled() && (event.key == kVkReturn || event.key == ' ')) ShowDropDown();
      return;
    case EventType::kKillFocus:
      CloseDropDown();
      return;
    case EventType::kScrollWheel:
      if (IsEnabled()) Step(event.key > 0 ? -1 : 1);
      return;
    default:
      Container::DoEvent(event);
  }
}

void Combo::DoPaint(Painter& painter) {
  Control::DoPaint(painter);
  bool hot = manager() && manager()->GetHover() == this;
  const ImageDescriptor* image = &normalImage_;
  // A state whose image is empty falls through to the next test and in the end to the normal
  // image.
  if (!IsEnabled() && !disabledImage_.empty()) {
    image = &disabledImage_;
  } else if (IsDropped() && !pushedImage_.empty()) {
    image = &pushedImage_;
  } else if (hot && !hotImage_.empty()) {
    image = &hotImage_;
  }
  // The arrow sits at the end of the line: flipped with it when mirrored.
  if (!image->empty()) painter.DrawImage(rect_, *image, IsMirrored());
  // With no selection (-1) GetItem returns null and the combo stays without text.
  if (!GetItem(selected_)) return;
  TextStyle style;
  style.font = font_;
  style.color = textColor_.argb ? textColor_ : manager()->attributes().defaultFontColor;
  if (!IsEnabled()) style.color = manager()->attributes().disabledFontColor;
  style.endEllipsis = true;
  if (IsMirrored()) style.align = HAlign::kRight;
  painter.DrawText(rect_.Deflated(LineInsets(textPadding_)), ItemMarkup(selected_), style);
}

}  // namespace ui
