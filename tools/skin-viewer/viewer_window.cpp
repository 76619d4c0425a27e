/*
 * Carries out the viewer's command-line changes on a live layout window. Apply finds a control by
 * name and routes the property to the matching setter, with Select covering the kinds of control
 * that can be selected. ApplyLanguage loads a second, temporary layout and copies its label texts
 * over by name. Both look controls up in the window, so its own layout has to be loaded first. A
 * click on the close button closes the window, and the final message then ends the message loop.
 */
#include "viewer_window.h"

#include <iostream>

#include "platform/code_page.h"
#include "ui/combo.h"
#include "ui/layout_loader.h"
#include "ui/option.h"
#include "ui/progress.h"
#include "ui/tab_layout.h"

namespace viewer {

namespace {

bool ToInt(const std::string& text, int* out) { return ui::ParseInt(text, out); }

// Keeps the first match in ForEach order; the walk goes on after it, but later duplicates are
// ignored.
ui::Control* FindIn(ui::Control& root, const std::wstring& name) {
  ui::Control* found = nullptr;
  root.ForEach([&](ui::Control& c) {
    if (!found && c.GetName() == name) found = &c;
  });
  return found;
}

// Tab page, combo item or option state.
bool Select(ui::Control& control, const std::string& value) {
  int index = 0;
  if (auto* tab = dynamic_cast<ui::TabLayout*>(&control)) {
    return ToInt(value, &index) && tab->SelectItem(index);
  }
  if (auto* combo = dynamic_cast<ui::Combo*>(&control)) {
    return ToInt(value, &index) && combo->SelectItem(index);
  }
  if (auto* option = dynamic_cast<ui::Option*>(&control)) {
    option->Selected(ui::ParseBool(value));
    return true;
  }
  return false;
}

}  // namespace

void ViewerWindow::OnClick(ui::Notification& msg) {
  if (msg.sender->GetName() == L"closebtn") Close(ui::kIdCancel);
  if (msg.sender->GetName() == L"minbtn") SendMessage(ui::kWmSysCommand, ui::kScMinimize);
}

void ViewerWindow::OnFinalMessage() { toolkit().PostQuitMessage(0); }

bool ViewerWindow::ApplyLanguage(const std::string& file) {
  ui::PaintManager texts(toolkit(), GetPaintManager().skin(), GetPaintManager().skinFolder());
  // Declared after `texts`, so this tree is destroyed before the paint manager it was loaded with.
  std::unique_ptr<ui::Control> root = ui::LayoutLoader(texts).Load(file);
  ui::Control* page = root ? FindIn(*root, L"install_page") : nullptr;
  auto* labels = dynamic_cast<ui::Container*>(page);
  if (!labels) return false;
  // Walks backwards, so if two labels share a name the one with the lower index is set last and
  // its text stays. Labels with no counterpart in the window are skipped.
  for (int i = labels->GetCount() - 1; i >= 0; --i) {
    ui::Control* label = labels->GetItemAt(i);
    if (ui::Control* target = FindControl(label->GetName())) target->SetText(label->GetText());
  }
  return true;
}

bool ViewerWindow::Apply(const Setting& s) {
  int number = 0;
  if (s.control == "window") {
    ui::Size size = GetPaintManager().GetClientSize();
    if ((s.property != "width" && s.property != "height") || !ToInt(s.value, &number)) {
      std::cerr << "skin-viewer: window takes width and height\n";
      return false;
    }
    // The dimension not named keeps its current client size.
    ResizeClient(s.property == "width" ? number : size.cx,
                 s.property == "height" ? number : size.cy);
    return true;
  }
  ui::Control* control = FindControl(platform::FromUtf8(s.control));
  if (!control) {
    std::cerr << "skin-viewer: no control named " << s.control << "\n";
    return false;
  }
  bool ok = true;
  if (s.property == "text") {
    control->SetText(platform::FromUtf8(s.value));
  } else if (s.property == "visible") {
    control->SetVisible(ui::ParseBool(s.value));
  } else if (s.property == "enabled") {
    control->SetEnabled(ui::ParseBool(s.value));
  } else if (s.property == "bkimage") {
    control->SetBkImage(platform::FromUtf8(s.value));
  } else if (s.property == "height" && (ok = ToInt(s.value, &number))) {
    // Reached only with a valid number: "abc" makes the condition false, and the chain falls
    // through to the last branch and the error message.
    control->SetFixedHeight(number);
  } else if (s.property == "width" && (ok = ToInt(s.value, &number))) {
    control->SetFixedWidth(number);
  } else if (s.property == "value") {
    auto* progress = dynamic_cast<ui::Progress*>(control);
    ok = progress && ToInt(s.value, &number);
    if (ok) progress->SetValue(number);
  } else if (s.property == "selected") {
    ok = Select(*control, s.value);
  } else {
    ok = false;
  }
  if (!ok) std::cerr << "skin-viewer: cannot set " << s.control << "." << s.property << "\n";
  return ok;
}

}  // namespace viewer
