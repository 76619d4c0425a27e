// Combo: a drop-down choice among ListLabelElement items (its children). The
// closed combo draws its state image and the selected item's text; a click opens
// the drop-down list over the window (below the combo, or above it when there is
// no room), which lists the visible items; choosing one selects it. From the
// keyboard, Return or Space opens the list, where Up and Down move the highlight,
// Return or Space picks and Escape closes. "itemselect" (wParam new index, lParam old index) is
// raised only when the index really changes. SelectItem may be called from any thread (forwarded);
// GetCurSel is safe from any thread.
#pragma once

#include <atomic>
#include <memory>

#include "ui/container.h"
#include "ui/label.h"

namespace ui {

class ListLabelElement : public Label {
 public:
  std::wstring GetClass() const override { return L"ListLabelElement"; }
  bool IsSelected() const { return selected_; }

 protected:
  bool ApplyAttribute(std::string_view name, const std::string& value) override;

 private:
  bool selected_ = false;
};

class ComboDropList;

class Combo : public Container {
 public:
  Combo();
  ~Combo() override;
  std::wstring GetClass() const override { return L"Combo"; }

  // An item added with selected="true" becomes the selection (no notification).
  void Add(std::unique_ptr<Control> child) override;
  int GetCurSel() const { return selected_; }
  // False when `index` is not an item. Hidden items can be selected from code.
  bool SelectItem(int index, bool takeFocus = false);
  ListLabelElement* GetItem(int index) const;
  bool IsDropped() const;
  void ShowDropDown();
  void CloseDropDown();

  void SetPos(const Rect& rect) override;
  void DoPaint(Painter& painter) override;
  void DoEvent(const UiEvent& event) override;
  Control* FindControlAt(Point p) override;
  bool IsChildShown(const Control*) const override { return false; }
  bool WantsFocus() const override { return true; }
  bool TakesCaptionClicks() const override { return true; }

  int ItemHeight(const Control& item) const;
  // The text of item `index` as drawn in the combo and its list.
  MarkupText ItemMarkup(int index) const;
  const Size& DropBoxSize() const { return dropBoxSize_; }

 protected:
  bool ApplyAttribute(std::string_view name, const std::string& value) override;

 private:
  friend class ComboDropList;
  void Step(int direction);

  std::atomic<int> selected_{-1};
  Size dropBoxSize_{0, 150};
  int itemHeight_ = 24;
  int itemFont_ = -1;
  Color itemTextColor_{0xFF000000u};
  Color itemSelectedBkColor_{0xFFC1E3FFu};
  Color itemHotBkColor_{0xFFE9F5FFu};
  Rect textPadding_{4, 0, 4, 0};
  int font_ = -1;
  Color textColor_;
  ImageDescriptor normalImage_;
  ImageDescriptor hotImage_;
  ImageDescriptor pushedImage_;
  ImageDescriptor disabledImage_;
  std::unique_ptr<ComboDropList> dropList_;
};

}  // namespace ui
