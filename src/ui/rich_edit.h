// RichEdit: a read-only holder and display of a longer text (the licence texts).
// It wraps from the top; with vscrollbar="true" the wheel scrolls a text taller
// than the control; transparent="false" gives it a white ground. `multiline` and
// `readonly` are accepted for the dialect's sake; the text is never edited here. SetText may come
// from any thread.
#pragma once

#include "ui/label.h"

namespace ui {

class RichEdit : public Label {
 public:
  RichEdit();
  std::wstring GetClass() const override { return L"RichEdit"; }

  bool IsReadOnly() const { return readOnly_; }
  int GetScrollPos() const { return scroll_; }
  void DoEvent(const UiEvent& event) override;
  TextStyle CurrentTextStyle() const override;

 protected:
  bool ApplyAttribute(std::string_view name, const std::string& value) override;
  void PaintText(Painter& painter) override;

 private:
  bool readOnly_ = true;
  bool vscroll_ = false;
  bool transparent_ = true;
  int scroll_ = 0;
};

}  // namespace ui
