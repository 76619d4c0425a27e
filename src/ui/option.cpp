/*
 * A button that keeps a selected state, alone or as one of a group. Activate and outside callers
 * change the state through Selected, which clears the rest of the group before it notifies;
 * painting and text style then read selected_ and fall back to Button where no selected look
 * applies.
 */
#include "ui/option.h"

#include "platform/code_page.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/property_table.h"

namespace ui {

bool Option::ApplyAttribute(std::string_view name, const std::string& value) {
  // "selected" sets the flag directly: no other option of the group is cleared and nothing is
  // notified.
  static const PropertyTable<Option> table{
      {"group", [](Option& o, const std::string& v) { o.group_ = platform::FromUtf8(v); }},
      {"selected", [](Option& o, const std::string& v) { o.selected_ = ParseBool(v); }},
      {"selectedimage",
       [](Option& o, const std::string& v) { o.selectedImage_ = ImageDescriptor::Parse(v); }},
      {"selectedhotimage",
       [](Option& o, const std::string& v) { o.selectedHotImage_ = ImageDescriptor::Parse(v); }},
      {"selectedtextcolor",
       [](Option& o, const std::string& v) { ParseColor(v, &o.selectedTextColor_); }},
      {"selectedbkcolor",
       [](Option& o, const std::string& v) { ParseColor(v, &o.selectedBkColor_); }},
  };
  return table.Apply(*this, name, value) || Button::ApplyAttribute(name, value);
}

void Option::Selected(bool selected, bool notify) {
  if (ForwardToOwner([this, selected, notify] { Selected(selected, notify); })) return;
  if (selected_ == selected) return;
  // Set before the walk over the group, so a nested call for this option with the same state
  // returns at once.
  selected_ = selected;
  Invalidate();
  ReportChange();
  if (!group_.empty() && manager()) {
    // Options cleared by the walk below leave here, so a change of A to B notifies once, from B,
    // when A is already off.
    if (!selected) return;  // the option that became selected speaks for the group
    manager()->GetRoot()->ForEach([this, notify](Control& c) {
      auto* other = dynamic_cast<Option*>(&c);
      if (other && other != this && other->group_ == group_) other->Selected(false, notify);
    });
  }
  if (notify) Notify(kNotifySelectChanged);
}

void Option::Activate() {
  Button::Activate();
  if (!IsEnabled()) return;
  // In a group a click can only select; on the selected option Selected then finds no change and
  // returns.
  Selected(group_.empty() ? !selected_ : true);
}

TextStyle Option::CurrentTextStyle() const {
  TextStyle style = Button::CurrentTextStyle();
  // A colour value of 0 counts as not set and keeps the button's own.
  if (selected_ && selectedTextColor_.argb && IsEnabled()) style.color = selectedTextColor_;
  return style;
}

void Option::PaintStatusImage(Painter& painter) {
  if (!selected_) {
    Button::PaintStatusImage(painter);
    return;
  }
  if (selectedBkColor_.visible()) painter.FillRect(rect_, selectedBkColor_);
  // A hot option tries its hot image, then the plain selected one; if neither is drawn, the
  // button's normal status image is used. The fore image goes on last, over all of them.
  bool drawn = IsHot() && IsEnabled() && DrawFirst(painter, {&selectedHotImage_, &selectedImage_});
  if (!drawn && !DrawFirst(painter, {&selectedImage_})) Button::PaintStatusImage(painter);
  if (!foreImage_.empty()) painter.DrawImage(rect_, foreImage_);
}

}  // namespace ui
