// Container: a control that owns children. The plain Container gives every child
// its whole inner rectangle; VerticalLayout and HorizontalLayout stack them.
// Containers take `inset` (inner margin), `childpadding` (gap between stacked
// children) and `vscrollbar` (content taller than the container scrolls with the
// wheel; the licence panel). Floating children are placed by their pos, offset
// from the container's top left. Main thread only, like every control.
#pragma once

#include <memory>
#include <vector>

#include "ui/control.h"

namespace ui {

class Container : public Control {
 public:
  std::wstring GetClass() const override { return L"Container"; }

  // Takes ownership; the child joins this container's window.
  virtual void Add(std::unique_ptr<Control> child);
  int GetCount() const { return static_cast<int>(children_.size()); }
  Control* GetItemAt(int index) const;
  int GetItemIndex(const Control* child) const;

  // False for a child the container keeps out of sight (a tab's other pages).
  virtual bool IsChildShown(const Control*) const { return true; }

  const Rect& GetInset() const { return inset_; }
  int GetChildPadding() const { return childPadding_; }

  void SetPos(const Rect& rect) override;
  void DoPaint(Painter& painter) override;
  void DoEvent(const UiEvent& event) override;
  Control* FindControlAt(Point p) override;
  void SetManager(PaintManager* manager, Container* parent) override;
  void ForEach(const std::function<void(Control&)>& visit) override;

  // Scrolling (with vscrollbar="true").
  bool HasVScrollBar() const { return vscroll_; }
  int GetScrollPos() const { return scrollPos_; }
  int GetScrollRange() const { return scrollRange_; }
  void SetScrollPos(int pos);

 protected:
  bool ApplyAttribute(std::string_view name, const std::string& value) override;
  // Places the non-floating children inside `inner`; the plain container gives
  // each one all of it. Returns the height the content needs.
  virtual int LayoutChildren(const Rect& inner);
  // Places one child in `box`, honouring its padding and min/max size.
  void PlaceChild(Control& child, const Rect& box);
  // Gives `child` the rectangle `box` has in the left-to-right form, mirrored in
  // this container when the window is laid out right to left.
  void SetChildPos(Control& child, const Rect& box);
  void LayoutFloating();
  // The rectangle children are laid into (inset, scroll bar and scroll taken off).
  Rect InnerRect() const;
  int ScrollBarWidth() const;
  void PaintScrollBar(Painter& painter);

  std::vector<std::unique_ptr<Control>> children_;

 private:
  Rect inset_;
  int childPadding_ = 0;
  bool vscroll_ = false;
  int scrollPos_ = 0;
  int scrollRange_ = 0;
};

// Children one under the other; those without a fixed height share what is left.
class VerticalLayout : public Container {
 public:
  std::wstring GetClass() const override { return L"VerticalLayout"; }

 protected:
  int LayoutChildren(const Rect& inner) override;
};

// Children side by side; those without a fixed width share what is left.
class HorizontalLayout : public Container {
 public:
  std::wstring GetClass() const override { return L"HorizontalLayout"; }

 protected:
  int LayoutChildren(const Rect& inner) override;
};

}  // namespace ui
