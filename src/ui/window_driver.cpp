/*
 * Feeds synthetic mouse and key events into a window's own handlers. The lookups by name end in a
 * point at the centre of a control, link or item, which then gets a move, a press and a release.
 * Click lays the window out first, since positions may be stale.
 */
#include "ui/window_driver.h"

#include "ui/combo.h"
#include "ui/combo_drop_list.h"
#include "ui/label.h"

namespace ui {

bool WindowDriver::ClickAt(Point p) {
  window_.OnMouseMove(p, 0);
  window_.OnButtonDown(p, 0);
  window_.OnButtonUp(p, 0);
  return true;
}

bool WindowDriver::Click(const std::wstring& name) {
  window_.GetPaintManager().LayoutIfNeeded();
  Control* control = window_.FindControl(name);
  if (!control || !control->IsReallyVisible()) return false;
  Point center = control->GetPos().Center();
  window_.OnMouseMove(center, 0);
  // The move has updated the hover control, so a mismatch means that something else lies at the
  // centre, and no button is pressed.
  if (window_.GetPaintManager().GetHover() != control) return false;
  window_.OnButtonDown(center, 0);
  window_.OnButtonUp(center, 0);
  return true;
}

bool WindowDriver::ClickLink(const std::wstring& name, int index) {
  window_.GetPaintManager().LayoutIfNeeded();
  auto* text = dynamic_cast<Text*>(window_.FindControl(name));
  if (!text || !text->IsReallyVisible()) return false;
  // A link broken over lines is clicked in its first area.
  for (const LinkArea& area : text->LinkAreas()) {
    if (area.link == index) return ClickAt(area.rect.Center());
  }
  return false;
}

bool WindowDriver::Type(const std::wstring& name, const std::wstring& text) {
  if (!Click(name)) return false;
  for (wchar_t c : text) window_.OnChar(c);
  return true;
}

bool WindowDriver::PressKey(int virtualKey, int modifiers) {
  return window_.OnKeyDown(virtualKey, modifiers);
}

bool WindowDriver::ChooseComboItem(const std::wstring& name, int index) {
  auto* combo = dynamic_cast<Combo*>(window_.FindControl(name));
  if (!combo || !Click(name) || !combo->IsDropped()) return false;
  auto* list = dynamic_cast<ComboDropList*>(window_.GetPaintManager().GetOverlay());
  if (!list) return false;
  // Scrolling must come before ItemRect, so that the click goes to where the item ends up.
  list->ScrollIntoView(index);
  Rect item = list->ItemRect(index);
  if (item.empty()) return false;
  return ClickAt(item.Center());
}

}  // namespace ui
