// Button: a Label that takes clicks. It draws the image of its state (normal,
// hot, pushed, focused, disabled), then its fore image and text, and raises
// "click" when the mouse is released over it after a press there, or when Return
// or Space is pressed while it has the focus.
// Main thread only; SetText/SetEnabled/SetVisible are forwarded from other threads.
#pragma once

#include "ui/label.h"

namespace ui {

class Button : public Label {
 public:
  std::wstring GetClass() const override { return L"Button"; }

  void DoEvent(const UiEvent& event) override;
  bool TakesCaptionClicks() const override { return true; }
  bool WantsFocus() const override { return true; }
  bool HasFocusedImage() const override { return !focusedImage_.empty(); }
  TextStyle CurrentTextStyle() const override;

  bool IsHot() const;
  bool IsPushed() const;
  void SetNormalImage(const std::wstring& image);

  // What a click does: "click" (subclasses add their own change after it).
  virtual void Activate();

 protected:
  bool ApplyAttribute(std::string_view name, const std::string& value) override;
  void PaintStatusImage(Painter& painter) override;
  // The first image that exists among `images`, drawn; false when none.
  bool DrawFirst(Painter& painter, std::initializer_list<const ImageDescriptor*> images);

  ImageDescriptor normalImage_;
  ImageDescriptor hotImage_;
  ImageDescriptor pushedImage_;
  ImageDescriptor focusedImage_;
  ImageDescriptor disabledImage_;
  ImageDescriptor foreImage_;
  Color hotTextColor_;
  Color pushedTextColor_;
  Color hotBkColor_;
};

}  // namespace ui
