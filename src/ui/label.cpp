/*
 * Holds the text attributes of a control, builds a TextStyle from them whenever one is needed, and
 * lets Text react to its links. Drawing and link lookup take the markup, style and rectangle from
 * the same methods, so the areas that respond follow the text as drawn. Text remembers the link
 * under the pointer and the link last pressed, with -1 for none.
 */
#include "ui/label.h"

#include "platform/diag_log.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/property_table.h"

namespace ui {

namespace {

void ParseColorAttr(const std::string& value, Color* out) {
  if (!ParseColor(value, out)) LOG(INFO) << " Bad colour '" << value << "'";
}

}  // namespace

bool Label::ApplyAttribute(std::string_view name, const std::string& value) {
  static const PropertyTable<Label> table{
      {"align",
       [](Label& l, const std::string& v) {
         // Words other than "center" and "right" mean left, so an unknown value resets the
         // alignment instead of keeping the earlier one.
         l.align_ = v == "center" ? HAlign::kCenter : v == "right" ? HAlign::kRight : HAlign::kLeft;
       }},
      {"valign",
       [](Label& l, const std::string& v) {
         l.valign_ = v == "top" ? VAlign::kTop : v == "bottom" ? VAlign::kBottom : VAlign::kCenter;
       }},
      {"textpadding", [](Label& l, const std::string& v) { ParseRect(v, &l.textPadding_); }},
      {"showhtml", [](Label& l, const std::string& v) { l.showHtml_ = ParseBool(v); }},
      {"multiline", [](Label& l, const std::string& v) { l.multiline_ = ParseBool(v); }},
      {"endellipsis", [](Label& l, const std::string& v) { l.endEllipsis_ = ParseBool(v); }},
      {"textcolor", [](Label& l, const std::string& v) { ParseColorAttr(v, &l.textColor_); }},
      {"disabledtextcolor",
       [](Label& l, const std::string& v) { ParseColorAttr(v, &l.disabledTextColor_); }},
      {"font", [](Label& l, const std::string& v) { ParseInt(v, &l.font_); }},
  };
  // The text attributes are tried first, and Control sees only the names that this table did not
  // take.
  return table.Apply(*this, name, value) || Control::ApplyAttribute(name, value);
}

void Label::SetFont(int font) {
  font_ = font;
  Invalidate();
}

void Label::SetTextColor(Color color) {
  textColor_ = color;
  Invalidate();
}

Rect Label::TextRect() const { return rect_.Deflated(LineInsets(textPadding_)); }

MarkupText Label::GetMarkup() const {
  return showHtml_ ? ParseMarkup(GetText()) : PlainMarkup(GetText());
}

TextStyle Label::CurrentTextStyle() const {
  TextStyle style;
  style.font = font_;
  style.align = align_;
  // Left and right change places in a mirrored window; centred text has no side to change.
  if (IsMirrored() && align_ != HAlign::kCenter) {
    style.align = align_ == HAlign::kLeft ? HAlign::kRight : HAlign::kLeft;
  }
  style.valign = valign_;
  style.wrap = multiline_;
  style.endEllipsis = endEllipsis_;
  // The fallback colours belong to the window. Without a manager only the label's own text colour
  // is applied, and the disabled state does not alter it.
  if (PaintManager* pm = manager()) {
    const WindowAttributes& window = pm->attributes();
    // A value of 0 means not set. Opaque black is 0xFF000000, so it counts as a chosen colour.
    style.color = textColor_.argb ? textColor_ : window.defaultFontColor;
    if (!IsEnabled()) {
      // A disabled label does not fall back to its own textcolor: if only that is set, the
      // window's disabled colour is used.
      style.color = disabledTextColor_.argb ? disabledTextColor_ : window.disabledFontColor;
    }
    style.linkColor = window.linkFontColor;
    style.linkHoverColor = window.linkHoverFontColor;
  } else if (textColor_.argb) {
    style.color = textColor_;
  }
  return style;
}

void Label::PaintText(Painter& painter) {
  MarkupText markup = GetMarkup();
  if (markup.runs.empty()) return;
  painter.DrawText(TextRect(), markup, CurrentTextStyle());
}

Text::Text() { multiline_ = true; }

TextStyle Text::CurrentTextStyle() const {
  TextStyle style = Label::CurrentTextStyle();
  // The multiline attribute may have cleared the flag set in the constructor, so wrapping is
  // forced here.
  style.wrap = true;
  style.hoverLink = hoverLink_;
  return style;
}

std::vector<LinkArea> Text::LinkAreas() const {
  if (!manager() || !IsShowHtml()) return {};
  // The layout is computed anew at each call. Nothing has to be refreshed when the text or size
  // changes, but each mouse move over a text with markup costs a layout.
  return TextLayout(GetMarkup(), CurrentTextStyle(), manager()->fonts(), TextRect()).LinkAreas();
}

void Text::ActivateLink(int link) {
  if (IsEnabled()) Notify(kNotifyLink, link);
}

int Text::LinkAt(Point p) const {
  for (const LinkArea& area : LinkAreas()) {
    if (area.rect.Contains(p)) return area.link;
  }
  return -1;
}

void Text::DoEvent(const UiEvent& event) {
  switch (event.type) {
    case EventType::kMouseMove:
    case EventType::kMouseEnter: {
      int link = LinkAt(event.point);
      // Mouse moves come often, so the text is redrawn only when the pointer enters, leaves or
      // changes a link.
      if (link != hoverLink_) {
        hoverLink_ = link;
        Invalidate();
      }
      return;
    }
    case EventType::kMouseLeave:
      if (hoverLink_ >= 0) Invalidate();
      hoverLink_ = -1;
      return;
    case EventType::kButtonDown:
      // A press while disabled records -1, which no link matches at the release.
      pressedLink_ = IsEnabled() ? LinkAt(event.point) : -1;
      return;
    case EventType::kButtonUp: {
      int link = LinkAt(event.point);
      // Press and release must hit the same link: pressing link 0 and releasing over link 1 raises
      // nothing.
      if (link >= 0 && link == pressedLink_) Notify(kNotifyLink, link);
      pressedLink_ = -1;
      return;
    }
    case EventType::kKeyDown: {
      // The manager keeps the link that has the keyboard focus; it is independent of the hovered
      // link.
      int link = manager() ? manager()->GetFocusLink() : -1;
      if (link >= 0 && (event.key == kVkReturn || event.key == ' ')) ActivateLink(link);
      return;
    }
    default:
      // Only events not listed above reach the base class, since the other cases return.
      Label::DoEvent(event);
  }
}

}  // namespace ui
