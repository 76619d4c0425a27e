/*
 * Handles the input, look and attributes of a push button. Hot and pushed are not stored but asked
 * of the paint manager each time, so most events only invalidate and the next paint works out
 * image and text colour afresh. Mouse and keyboard meet in the virtual Activate, which sends the
 * click.
 */
#include "ui/button.h"

#include "platform/code_page.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/property_table.h"

namespace ui {

bool Button::ApplyAttribute(std::string_view name, const std::string& value) {
  // Built on first use and shared by all buttons, which is why the lambdas take the button as an
  // argument.
  static const PropertyTable<Button> table{
      {"normalimage",
       [](Button& b, const std::string& v) { b.normalImage_ = ImageDescriptor::Parse(v); }},
      {"hotimage",
       [](Button& b, const std::string& v) { b.hotImage_ = ImageDescriptor::Parse(v); }},
      {"pushedimage",
       [](Button& b, const std::string& v) { b.pushedImage_ = ImageDescriptor::Parse(v); }},
      {"focusedimage",
       [](Button& b, const std::string& v) { b.focusedImage_ = ImageDescriptor::Parse(v); }},
      {"disabledimage",
       [](Button& b, const std::string& v) { b.disabledImage_ = ImageDescriptor::Parse(v); }},
      {"foreimage",
       [](Button& b, const std::string& v) { b.foreImage_ = ImageDescriptor::Parse(v); }},
      {"hottextcolor", [](Button& b, const std::string& v) { ParseColor(v, &b.hotTextColor_); }},
      {"pushedtextcolor",
       [](Button& b, const std::string& v) { ParseColor(v, &b.pushedTextColor_); }},
      {"hotbkcolor", [](Button& b, const std::string& v) { ParseColor(v, &b.hotBkColor_); }},
  };
  return table.Apply(*this, name, value) || Label::ApplyAttribute(name, value);
}

bool Button::IsHot() const { return manager() && manager()->GetHover() == this; }

// Being the manager's pushed control is not enough: when the pointer is dragged off, IsHot fails
// and the pushed look goes.
bool Button::IsPushed() const { return manager() && manager()->GetPushed() == this && IsHot(); }

void Button::SetNormalImage(const std::wstring& image) {
  normalImage_ = ImageDescriptor::Parse(platform::ToUtf8(image));
  Invalidate();
}

void Button::Activate() { Notify(kNotifyClick); }

void Button::DoEvent(const UiEvent& event) {
  switch (event.type) {
    case EventType::kMouseEnter:
    case EventType::kMouseLeave:
    case EventType::kButtonDown:
    case EventType::kSetFocus:
    case EventType::kKillFocus:
      Invalidate();
      return;
    case EventType::kButtonUp:
      Invalidate();
      // A release outside the button does not click. Enabled is tested now, at the release,
      // because the state may have changed since the press.
      if (IsEnabled() && rect_.Contains(event.point)) Activate();
      return;
    case EventType::kKeyDown:
      if ((event.key == ' ' || event.key == kVkReturn) && IsEnabled()) Activate();
      return;
    default:
      Label::DoEvent(event);
  }
}

TextStyle Button::CurrentTextStyle() const {
  TextStyle style = Label::CurrentTextStyle();
  if (!IsEnabled()) return style;
  // A colour of 0 counts as not set and leaves the Label's colour in place.
  if (IsPushed() && pushedTextColor_.argb) {
    style.color = pushedTextColor_;
  } else if (IsHot() && hotTextColor_.argb) {
    style.color = hotTextColor_;
  }
  return style;
}

// An empty descriptor, or one that DrawImage reports as not drawn, passes the turn to the next, so
// callers list the most specific image first and the normal one last.
bool Button::DrawFirst(Painter& painter, std::initializer_list<const ImageDescriptor*> images) {
  for (const ImageDescriptor* image : images) {
    if (!image->empty() && painter.DrawImage(rect_, *image)) return true;
  }
  return false;
}

void Button::PaintStatusImage(Painter& painter) {
  // The order of the tests ranks the states. A pushed button is hot as well, so pushed has to be
  // asked before hot; focus shows only when neither holds.
  if (!IsEnabled()) {
    DrawFirst(painter, {&disabledImage_, &normalImage_});
  } else if (IsPushed()) {
    DrawFirst(painter, {&pushedImage_, &hotImage_, &normalImage_});
  } else if (IsHot()) {
    if (hotBkColor_.visible()) painter.FillRect(rect_, hotBkColor_);
    DrawFirst(painter, {&hotImage_, &normalImage_});
  } else if (IsFocused()) {
    DrawFirst(painter, {&focusedImage_, &normalImage_});
  } else {
    DrawFirst(painter, {&normalImage_});
  }
  if (!foreImage_.empty()) painter.DrawImage(rect_, foreImage_);
}

}  // namespace ui
