/*
 * Describes the window to assistive technology as a flat list of items, each a control or one link
 * inside a text. AccessibleItems walks the control tree and keeps what is visible and meaningful;
 * the other functions then work out role, name, states and bounds of a single item on demand.
 * Nothing is cached, so the answers follow the controls' current state. Items hold plain pointers
 * to controls and must not be used after those are destroyed.
 */
#include "ui/accessible_items.h"

#include <algorithm>
#include <cwctype>

#include "ui/button.h"
#include "ui/combo.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/option.h"
#include "ui/paint_manager.h"
#include "ui/progress.h"
#include "ui/rich_edit.h"

namespace ui {

namespace {

// Blanks and the marks that only steer the text's direction say nothing.
std::wstring Trimmed(const std::wstring& text) {
  // Besides white space this covers the left-to-right and right-to-left marks, embeddings,
  // overrides and isolates.
  auto blank = [](wchar_t c) {
    return std::iswspace(c) != 0 || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
  };
  auto begin = std::find_if_not(text.begin(), text.end(), blank);
  auto end = std::find_if_not(text.rbegin(), text.rend(), blank).base();
  // In a text of blanks only, the forward search stops at the end and the backward one at the
  // start, so begin lies after end; the comparison keeps that from forming an invalid range.
  return begin < end ? std::wstring(begin, end) : std::wstring();
}

// A link may be spread over several runs, for instance where its style changes, so all runs with
// its number are joined.
std::wstring LinkText(const Label& text, int link) {
  std::wstring shown;
  for (const TextRun& run : text.GetMarkup().runs) {
    if (run.style.link == link) shown += run.text;
  }
  return shown;
}

// What the control shows as text: markup taken off, a password never.
std::wstring ShownText(const Control& control) {
  if (auto* combo = dynamic_cast<const Combo*>(&control)) {
    return combo->ItemMarkup(combo->GetCurSel()).PlainText();
  }
  if (auto* edit = dynamic_cast<const Edit*>(&control)) {
    // Returning nothing for a password makes NameOf fall back to the tooltip or the control's
    // name.
    return edit->IsPassword() ? std::wstring() : edit->GetText();
  }
  if (auto* label = dynamic_cast<const Label*>(&control)) return label->GetMarkup().PlainText();
  return std::wstring();
}

// Controls a user works with; labels and texts only when they say something, as
// the skin draws much of its decoration with empty ones.
bool IsItem(const Control& control) {
  if (dynamic_cast<const Button*>(&control) || dynamic_cast<const Combo*>(&control) ||
      dynamic_cast<const Edit*>(&control) || dynamic_cast<const Progress*>(&control)) {
    return true;
  }
  return dynamic_cast<const Label*>(&control) && !Trimmed(ShownText(control)).empty();
}

// A control lying wholly outside the root's area is left out even if it is marked visible.
bool IsShown(const Control& control, const Rect& client) {
  return control.IsReallyVisible() && !control.GetPos().Intersect(client).empty();
}

}  // namespace

std::vector<AccessibleItem> AccessibleItems(Control& root) {
  std::vector<AccessibleItem> items;
  const Rect client = root.GetPos();
  root.ForEach([&items, &client](Control& control) {
    if (!IsShown(control, client) || !IsItem(control)) return;
    // Link -1 stands for the control itself. The links of a text follow directly after it, which
    // keeps them next to each other in the list.
    items.push_back(AccessibleItem{&control, -1});
    if (auto* text = dynamic_cast<Text*>(&control)) {
      std::vector<AccessibleItem> links = LinkStops(*text);
      items.insert(items.end(), links.begin(), links.end());
    }
  });
  return items;
}

// The order of the tests matters: a link comes before the text that holds it, and an option before
// the plain button, so that a control matching both is announced as a check box or radio button.
AccessibleRole RoleOf(const AccessibleItem& item) {
  const Control* c = item.control;
  if (item.link >= 0) return AccessibleRole::kLink;
  if (auto* option = dynamic_cast<const Option*>(c)) {
    // Options in a group exclude one another and so act as radio buttons; one without a group is
    // switched on its own.
    return option->GetGroup().empty() ? AccessibleRole::kCheckBox : AccessibleRole::kRadioButton;
  }
  if (dynamic_cast<const Button*>(c)) return AccessibleRole::kPushButton;
  if (dynamic_cast<const Combo*>(c)) return AccessibleRole::kComboBox;
  if (dynamic_cast<const Edit*>(c)) return AccessibleRole::kEntry;
  if (dynamic_cast<const Progress*>(c)) return AccessibleRole::kProgressBar;
  if (dynamic_cast<const Text*>(c) || dynamic_cast<const RichEdit*>(c))
    return AccessibleRole::kText;
  return AccessibleRole::kLabel;
}

// Takes the first non-empty of shown text, tooltip and control name. The item must have a control,
// as only StatesOf checks for null.
std::wstring NameOf(const AccessibleItem& item) {
  auto* label = dynamic_cast<const Label*>(item.control);
  std::wstring name =
      Trimmed(item.link >= 0 && label ? LinkText(*label, item.link) : ShownText(*item.control));
  if (name.empty()) name = item.control->GetToolTip();
  if (name.empty()) name = item.control->GetName();
  return name;
}

AccessibleStates StatesOf(const AccessibleItem& item, const PaintManager& manager) {
  AccessibleStates states;
  if (!item.control) return states;
  const Control& c = *item.control;
  states.focusable = item.link >= 0 || c.WantsFocus();
  // Control and link must both match: while a link has the focus, the item of its surrounding text
  // does not report it.
  states.focused = item == AccessibleItem{manager.GetFocus(), manager.GetFocusLink()};
  if (auto* option = dynamic_cast<const Option*>(&c)) {
    states.checkable = true;
    states.checked = option->IsSelected();
  }
  // A disabled window makes each of its items report disabled, whatever the control itself says.
  states.enabled = c.IsEnabled() && manager.IsEnabled();
  auto* edit = dynamic_cast<const Edit*>(&c);
  states.editable = edit && !edit->IsReadOnly();
  return states;
}

// A link that wraps has one area per piece, and the result is the smallest rectangle around them.
// Areas (10,0,100,20) and (0,20,40,40), given as left, top, right, bottom, yield (0,0,100,40).
Rect BoundsOf(const AccessibleItem& item) {
  auto* text = dynamic_cast<const Text*>(item.control);
  if (item.link < 0 || !text) return item.control->GetPos();
  Rect box;
  for (const LinkArea& area : text->LinkAreas()) {
    if (area.link != item.link) continue;
    // The first area is taken as it is; merging it with the empty start rectangle could stretch
    // the result to that rectangle's corner.
    box = box.empty()
              ? area.rect
              : Rect{std::min(box.left, area.rect.left), std::min(box.top, area.rect.top),
                     std::max(box.right, area.rect.right), std::max(box.bottom, area.rect.bottom)};
  }
  // Still empty when the text currently has no area for this link.
  return box;
}

}  // namespace ui
