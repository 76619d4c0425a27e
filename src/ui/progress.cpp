/*
 * Keeps a bar's value and paints the fore image over the matching share of the control. Other
 * threads may set the value: SetValue then reposts itself to the owner thread, where it clamps,
 * stores and repaints. PaintStatusImage takes the area from FilledRect and clips to it.
 */
#include "ui/progress.h"

#include <algorithm>

#include "ui/painter.h"
#include "ui/property_table.h"

namespace ui {

bool Progress::ApplyAttribute(std::string_view name, const std::string& value) {
  static const PropertyTable<Progress> table{
      {"hor", [](Progress& p, const std::string& v) { p.horizontal_ = ParseBool(v); }},
      {"min", [](Progress& p, const std::string& v) { ParseInt(v, &p.min_); }},
      {"max", [](Progress& p, const std::string& v) { ParseInt(v, &p.max_); }},
      {"value",
       [](Progress& p, const std::string& v) {
         int parsed = 0;
         if (ParseInt(v, &parsed)) p.value_ = parsed;
       }},
      {"foreimage",
       [](Progress& p, const std::string& v) { p.foreImage_ = ImageDescriptor::Parse(v); }},
  };
  return table.Apply(*this, name, value) || Label::ApplyAttribute(name, value);
}

void Progress::SetValue(int value) {
  if (ForwardToOwner([this, value] { SetValue(value); })) return;
  // The limits are sorted because std::clamp is undefined when the lower one exceeds the upper.
  value = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
  if (value == value_) return;
  value_ = value;
  Invalidate();
  ReportChange();
}

Rect Progress::FilledRect() const {
  Rect filled = rect_;
  int span = max_ - min_;
  if (span <= 0) return Rect{rect_.left, rect_.top, rect_.left, rect_.bottom};
  int value = std::clamp(value_.load(), min_, max_) - min_;
  if (horizontal_) {
    // With a width of 200 and limits 0 to 100, a value of 25 fills 200 * 25 / 100 = 50 pixels; 64
    // bits keep the product from overflowing.
    filled.right = rect_.left + static_cast<int>(int64_t{rect_.width()} * value / span);
    if (IsMirrored()) filled = filled.MirroredIn(rect_);
  } else {
    filled.top = rect_.bottom - static_cast<int>(int64_t{rect_.height()} * value / span);
  }
  return filled;
}

void Progress::PaintStatusImage(Painter& painter) {
  if (foreImage_.empty()) return;
  Rect filled = FilledRect();
  if (filled.empty()) return;
  // Clipping uncovers an image laid out over the whole control instead of squeezing it into the
  // filled part.
  painter.PushClip(filled);
  // A horizontal bar fills from the start of the line: its image turns with it.
  painter.DrawImage(rect_, foreImage_, horizontal_ && IsMirrored());
  painter.PopClip();
}

}  // namespace ui
