/*
 * Keeps a one-line text together with two character indexes, the caret and the anchor, whose span
 * is the selection. Key and character events go through DoEvent to helpers that change the text by
 * Label::SetText, set both indexes anew and then notify. While a native field is shown, its
 * callbacks feed the text instead and PaintText draws nothing. Gaining the focus starts that field
 * and losing it ends it, so both events must reach DoEvent.
 */
#include "ui/edit.h"

#include <algorithm>

#include "ui/host.h"
#include "ui/paint_manager.h"
#include "ui/painter.h"
#include "ui/property_table.h"

namespace ui {

namespace {

constexpr Color kSelectionColor{0xFF3399FFu};

}  // namespace

Edit::Edit() { textPadding_ = Rect{2, 0, 2, 0}; }

bool Edit::ApplyAttribute(std::string_view name, const std::string& value) {
  static const PropertyTable<Edit> table{
      {"readonly", [](Edit& e, const std::string& v) { e.readOnly_ = ParseBool(v); }},
      {"password", [](Edit& e, const std::string& v) { e.password_ = ParseBool(v); }},
      {"maxchar", [](Edit& e, const std::string& v) { ParseInt(v, &e.maxChar_); }},
  };
  // The edit's own names are tried first, and Label sees only the others. A maxchar that does not
  // parse leaves the limit as it was.
  return table.Apply(*this, name, value) || Label::ApplyAttribute(name, value);
}

void Edit::SetText(const std::wstring& text) {
  // Off the main thread the call stops here, so the caret and the native field are touched only by
  // the forwarded run.
  if (ForwardToOwner([this, text] { SetText(text); })) return;
  Label::SetText(text);
  caret_ = anchor_ = std::min(caret_, Length());
  // Shows the native field again with the new text, which it would otherwise not have.
  if (nativeField_) BeginNativeField();
}

std::pair<int, int> Edit::GetSelection() const {
  // The anchor may lie after the caret: anchor 5 and caret 2 give {2, 5}.
  return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

void Edit::SetSelection(int anchor, int caret) {
  anchor_ = std::clamp(anchor, 0, Length());
  caret_ = std::clamp(caret, 0, Length());
  Invalidate();
}

TextStyle Edit::CurrentTextStyle() const {
  TextStyle style = Label::CurrentTextStyle();
  // The caret and clicks are mapped by x alone, which needs the text on a single line.
  style.wrap = false;
  style.password = password_;
  return style;
}

void Edit::ReplaceSelection(const std::wstring& text) {
  if (readOnly_) return;
  auto [begin, end] = GetSelection();
  std::wstring current = GetText();
  size_t result = current.size() - static_cast<size_t>(end - begin) + text.size();
  // The last test lets a text already over the limit be edited as long as it does not grow: with a
  // limit of 5, replacing 3 of 8 characters by 1 gives 6 and is accepted.
  if (maxChar_ > 0 && result > static_cast<size_t>(maxChar_) && result > current.size()) return;
  current.replace(begin, end - begin, text);
  Label::SetText(current);
  caret_ = anchor_ = begin + static_cast<int>(text.size());
  Notify(kNotifyTextChanged);
}

void Edit::DeleteRange(int begin, int end) {
  // An empty range ends here without a notification, as with Backspace at the start or Delete at
  // the end.
  if (readOnly_ || begin >= end) return;
  std::wstring current = GetText();
  current.erase(begin, end - begin);
  Label::SetText(current);
  caret_ = anchor_ = begin;
  Notify(kNotifyTextChanged);
}

void Edit::MoveCaret(int to, bool extend) {
  caret_ = std::clamp(to, 0, Length());
  if (!extend) anchor_ = caret_;
  Invalidate();
}

void Edit::OnKey(int key, int modifiers) {
  bool shift = modifiers & kModShift;
  auto [begin, end] = GetSelection();
  switch (key) {
    case kVkLeft:
      // Without Shift a selection collapses to its left edge: with [2, 5) selected the caret goes
      // to 2. A step below 0 is clamped by MoveCaret.
      MoveCaret(!shift && begin != end ? begin : caret_ - 1, shift);
      return;
    case kVkRight:
      MoveCaret(!shift && begin != end ? end : caret_ + 1, shift);
      return;
    case kVkHome:
      MoveCaret(0, shift);
      return;
    case kVkEnd:
      MoveCaret(Length(), shift);
      return;
    case kVkBack:
      DeleteRange(begin != end ? begin : std::max(0, caret_ - 1), end);
      return;
    case kVkDelete:
      DeleteRange(begin, begin != end ? end : std::min(Length(), caret_ + 1));
      return;
    case kVkReturn:
      Notify(kNotifyReturn);
      return;
    default:
      if ((modifiers & kModControl) && (key == 'A' || key == 'a')) SetSelection(0, Length());
  }
}

void Edit::DoEvent(const UiEvent& event) {
  switch (event.type) {
    case EventType::kButtonDown: {
      if (!IsEnabled()) return;
      // Laid out from the same text, style and rectangle as in PaintText, so the click finds the
      // character drawn there.
      MarkupText plain = PlainMarkup(GetText());
      int at = TextLayout(plain, CurrentTextStyle(), manager()->fonts(), TextRect())
                   .CharacterAt(event.point.x);
      MoveCaret(at, event.modifiers & kModShift);
      return;
    }
    case EventType::kSetFocus:
      BeginNativeField();
      Notify(kNotifySetFocus);
      Invalidate();
      return;
    case EventType::kKillFocus:
      EndNativeField();
      Notify(kNotifyKillFocus);
      Invalidate();
      return;
    case EventType::kKeyDown:
      OnKey(event.key, event.modifiers);
      return;
    case EventType::kChar:
      // Control characters are dropped, and so are characters typed with Ctrl, or Ctrl+A could
      // replace the text it selects.
      if (event.key >= 0x20 && event.key != 0x7F && !(event.modifiers & kModControl)) {
        ReplaceSelection(std::wstring(1, static_cast<wchar_t>(event.key)));
      }
      return;
    default:
      Label::DoEvent(event);
  }
}

void Edit::BeginNativeField() {
  NativeWindow* native = manager() ? manager()->nativeWindow() : nullptr;
  if (!native) return;
  TextFieldParams params;
  params.rect = rect_;
  params.text = GetText();
  params.font = manager()->fonts().Get(GetFont());
  params.textColor = CurrentTextStyle().color.argb;
  params.password = password_;
  params.readOnly = readOnly_;
  params.maxChars = maxChar_;
  params.onChanged = [this](const std::wstring& text) {
    // Edit::SetText would start the native field again on each change, so the base version is
    // called.
    Label::SetText(text);
    caret_ = anchor_ = Length();
    Notify(kNotifyTextChanged);
  };
  params.onReturn = [this] { Notify(kNotifyReturn); };
  params.onDone = [this] {
    if (IsFocused()) manager()->SetFocus(nullptr);
  };
  nativeField_ = native->ShowTextField(params);
}

void Edit::EndNativeField() {
  if (!nativeField_) return;
  // Cleared before hiding, so a nested call returns at the check above.
  nativeField_ = false;
  if (NativeWindow* native = manager() ? manager()->nativeWindow() : nullptr) {
    native->HideTextField();
  }
}

void Edit::PaintText(Painter& painter) {
  if (nativeField_) return;  // the native field draws itself
  std::wstring text = GetText();
  TextStyle style = CurrentTextStyle();
  Rect box = TextRect();
  MarkupText plain = PlainMarkup(text);
  auto [begin, end] = GetSelection();
  // The highlight is filled before the text is drawn, or it would cover the characters.
  if (IsFocused() && begin != end) {
    TextLayout layout(plain, style, manager()->fonts(), box);
    Rect selection{layout.CaretX(begin), box.top + 2, layout.CaretX(end), box.bottom - 2};
    painter.FillRect(selection, kSelectionColor);
  }
  if (!text.empty()) painter.DrawText(box, plain, style);
  if (IsFocused() && !readOnly_) {
    TextLayout layout(plain, style, manager()->fonts(), box);
    int x = layout.CaretX(caret_);
    painter.FillRect(Rect{x, box.top + 3, x + 1, box.bottom - 3}, style.color);
  }
}

}  // namespace ui
