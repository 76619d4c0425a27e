// Label: a single line of text (vertically centred unless told otherwise), with
// the text attributes of the dialect: align, valign, textpadding, showhtml (inline
// markup), multiline, endellipsis, textcolor, disabledtextcolor, font.
// Text: a Label that wraps and whose {a} links raise "link" with the link's index,
// on a click or on Return or Space while the link has the focus.
// Main thread only; SetText may be called from other threads (forwarded).
#pragma once

#include "ui/control.h"
#include "ui/markup.h"
#include "ui/text_layout.h"

namespace ui {

class Label : public Control {
 public:
  std::wstring GetClass() const override { return L"Label"; }

  int GetFont() const { return font_; }
  void SetFont(int font);
  void SetTextColor(Color color);
  Color GetTextColor() const { return textColor_; }
  bool IsShowHtml() const { return showHtml_; }
  const Rect& GetTextPadding() const { return textPadding_; }
  // The text as runs (markup parsed when showhtml is on).
  MarkupText GetMarkup() const;
  // The style the text is drawn with in the current state.
  virtual TextStyle CurrentTextStyle() const;
  // The rectangle the text is laid into (the control less its text padding, whose
  // sides change places in a mirrored window).
  Rect TextRect() const;

 protected:
  bool ApplyAttribute(std::string_view name, const std::string& value) override;
  void PaintText(Painter& painter) override;

  Color textColor_;
  Color disabledTextColor_;
  int font_ = -1;
  HAlign align_ = HAlign::kLeft;
  VAlign valign_ = VAlign::kCenter;
  Rect textPadding_;
  bool showHtml_ = false;
  bool multiline_ = false;
  bool endEllipsis_ = false;
};

class Text : public Label {
 public:
  Text();
  std::wstring GetClass() const override { return L"Text"; }

  void DoEvent(const UiEvent& event) override;
  bool TakesCaptionClicks() const override { return true; }
  TextStyle CurrentTextStyle() const override;
  // Where the links are now, in window coordinates.
  std::vector<LinkArea> LinkAreas() const;
  // What a click on link `link` does: "link" with its index, when enabled.
  void ActivateLink(int link);

 private:
  int LinkAt(Point p) const;

  int hoverLink_ = -1;
  int pressedLink_ = -1;
};

}  // namespace ui
