/*
 * Lays out wrapped text from the top and lets the wheel change a scroll position. Measuring and
 * painting both use CurrentTextStyle, so the height behind the scroll range comes from the same
 * line breaks as the painted text. Events not handled here go on to Label.
 */
#include "ui/rich_edit.h"

#include <algorithm>

#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/property_table.h"

namespace ui {

namespace {

constexpr int kWheelStep = 40;

}  // namespace

RichEdit::RichEdit() {
  multiline_ = true;
  valign_ = VAlign::kTop;
}

bool RichEdit::ApplyAttribute(std::string_view name, const std::string& value) {
  static const PropertyTable<RichEdit> table{
      {"readonly", [](RichEdit& r, const std::string& v) { r.readOnly_ = ParseBool(v); }},
      {"vscrollbar", [](RichEdit& r, const std::string& v) { r.vscroll_ = ParseBool(v); }},
      {"transparent", [](RichEdit& r, const std::string& v) { r.transparent_ = ParseBool(v); }},
  };
  return table.Apply(*this, name, value) || Label::ApplyAttribute(name, value);
}

TextStyle RichEdit::CurrentTextStyle() const {
  TextStyle style = Label::CurrentTextStyle();
  style.wrap = true;
  style.valign = VAlign::kTop;
  return style;
}

void RichEdit::DoEvent(const UiEvent& event) {
  if (event.type == EventType::kScrollWheel && vscroll_ && manager()) {
    Rect box = TextRect();
    TextLayout layout(GetMarkup(), CurrentTextStyle(), manager()->fonts(), box);
    // Text 500 high in a box of 300 gives a range of 200, so a step of 40 down from 180 stops at
    // 200. Text that fits gives 0.
    int range = std::max(0, layout.PixelSize().cy - box.height());
    int next = std::clamp(scroll_ - (event.key > 0 ? kWheelStep : -kWheelStep), 0, range);
    if (next != scroll_) {
      scroll_ = next;
      Invalidate();
    }
    // The wheel is consumed even at either end of the range, so Label does not get it.
    return;
  }
  Label::DoEvent(event);
}

void RichEdit::PaintText(Painter& painter) {
  MarkupText markup = GetMarkup();
  if (markup.runs.empty() && transparent_) return;
  Rect box = TextRect();
  if (!transparent_) painter.FillRect(rect_, Color{0xFFFFFFFFu});
  painter.PushClip(box);
  painter.DrawText(box.Offset(0, -scroll_), markup, CurrentTextStyle());
  painter.PopClip();
}

}  // namespace ui
