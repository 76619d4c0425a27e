// Option: a Button with a selected state. Options of one `group` exclude each
// other: selecting one clears the others. A click raises "click" first and then
// changes the state; "selectchanged" is raised only when the state really changes
// (in a group, by the option that became selected), so clicking the selected
// option of a group gives "click" alone. CheckBox is an Option without a group
// that toggles. IsSelected is safe from any thread; Selected is forwarded.
#pragma once

#include <atomic>

#include "ui/button.h"

namespace ui {

class Option : public Button {
 public:
  std::wstring GetClass() const override { return L"Option"; }

  bool IsSelected() const { return selected_; }
  // Sets the state; with `notify`, a real change raises "selectchanged".
  void Selected(bool selected, bool notify = true);
  const std::wstring& GetGroup() const { return group_; }

  void Activate() override;
  TextStyle CurrentTextStyle() const override;

 protected:
  bool ApplyAttribute(std::string_view name, const std::string& value) override;
  void PaintStatusImage(Painter& painter) override;

 private:
  std::wstring group_;
  std::atomic<bool> selected_{false};
  ImageDescriptor selectedImage_;
  ImageDescriptor selectedHotImage_;
  Color selectedTextColor_;
  Color selectedBkColor_;
};

class CheckBox : public Option {
 public:
  std::wstring GetClass() const override { return L"CheckBox"; }
};

}  // namespace ui
