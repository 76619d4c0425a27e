// Edit: a one-line text field. A click focuses it and places the caret; typing
// inserts at the caret (replacing a selection), Backspace/Delete remove, arrows
// with Shift select, Home/End jump, Ctrl+A selects all, Return raises "return",
// each change raises "textchanged". `readonly`, `password` and `maxchar` apply;
// typing or a paste that would pass `maxchar` is refused whole, never cut, since a
// cut text (a path, a name) is one the user never typed.
// Where the host offers a native text field (the GTK host's GtkEntry), that field
// is laid over the control while it has the focus and edits the text instead;
// otherwise the control edits itself (the headless host). Text is in characters
// (wchar_t), so non-ASCII input is one character per code point.
#pragma once

#include "ui/label.h"

namespace ui {

class Edit : public Label {
 public:
  Edit();
  std::wstring GetClass() const override { return L"Edit"; }

  void SetText(const std::wstring& text) override;
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool IsPassword() const { return password_; }
  int GetMaxChar() const { return maxChar_; }
  // 0: no limit. A text already longer is kept.
  void SetMaxChar(int maxChar) { maxChar_ = maxChar; }
  int GetCaret() const { return caret_; }
  // Selected characters [begin, end).
  std::pair<int, int> GetSelection() const;
  void SetSelection(int anchor, int caret);
  // Typing or pasting `text` as the user would: nothing changes when the result
  // would pass the limit.
  void ReplaceSelection(const std::wstring& text);
  bool IsNativeFieldShown() const { return nativeField_; }

  void DoEvent(const UiEvent& event) override;
  bool WantsFocus() const override { return true; }
  bool TakesCaptionClicks() const override { return true; }
  TextStyle CurrentTextStyle() const override;

 protected:
  bool ApplyAttribute(std::string_view name, const std::string& value) override;
  void PaintText(Painter& painter) override;

 private:
  void OnKey(int key, int modifiers);
  void MoveCaret(int to, bool extend);
  void DeleteRange(int begin, int end);
  void BeginNativeField();
  void EndNativeField();
  int Length() const { return static_cast<int>(GetText().size()); }

  bool readOnly_ = false;
  bool password_ = false;
  int maxChar_ = 255;
  int caret_ = 0;
  int anchor_ = 0;
  bool nativeField_ = false;
};

}  // namespace ui
