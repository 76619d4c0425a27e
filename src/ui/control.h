// Control: the base of every element of a window's control tree.
//
// A control carries the common attributes of the layout dialect (name, text, pos,
// float, padding, fixed/min/max size, colours, border, background image, visible,
// enabled, mouse, keyboard), its computed rectangle, and hooks for layout, painting
// and input. Attributes reach it through SetAttribute and one property table per
// class (ApplyAttribute); an unknown attribute is logged and skipped.
//
// Ownership: a container owns its children; the tree belongs to a PaintManager,
// which the control reaches through manager(). Threads: controls belong to the
// main thread. The setters that other threads may call (text, visible, enabled and
// the ones subclasses mark so) are forwarded to the main thread and applied there
// in the order made; their getters are safe from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "platform/mutex.h"
#include "ui/attribute_values.h"
#include "ui/geometry.h"
#include "ui/image_descriptor.h"
#include "ui/notification.h"

namespace ui {

class Container;
class PaintManager;
class Painter;

class Control {
 public:
  Control();
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Class name as written in layouts ("Button"); used by Default lists and logs.
  virtual std::wstring GetClass() const { return L"Control"; }

  // Applies one layout attribute; unknown names are logged and skipped.
  void SetAttribute(std::string_view name, const std::string& value);
  // Applies an attribute list written as name="value" pairs (a Default's value).
  void ApplyAttributeList(const std::string& list);

  const std::wstring& GetName() const { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  std::wstring GetText() const;
  virtual void SetText(const std::wstring& text);
  const std::wstring& GetToolTip() const { return tooltip_; }
  const std::wstring& GetUserData() const { return userdata_; }

  bool IsVisible() const { return visible_; }
  // Visible and every parent visible.
  bool IsReallyVisible() const;
  virtual void SetVisible(bool visible);
  bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  bool IsMouseEnabled() const { return mouse_; }
  bool IsKeyboardEnabled() const { return keyboard_; }
  bool IsFocused() const;
  void SetFocus();

  // Geometry.
  const Rect& GetPos() const { return rect_; }
  // Places the control (window coordinates) and lays its content out.
  virtual void SetPos(const Rect& rect);
  bool IsFloat() const { return float_; }
  const Rect& GetFloatPos() const { return pos_; }
  const Rect& GetPadding() const { return padding_; }
  int GetFixedWidth() const { return fixedWidth_; }
  int GetFixedHeight() const { return fixedHeight_; }
  void SetFixedWidth(int cx);
  // Forwarded from other threads (a window's panel height changes with the language).
  void SetFixedHeight(int cy);
  int GetMinWidth() const { return minWidth_; }
  int GetMaxWidth() const { return maxWidth_; }
  int GetMinHeight() const { return minHeight_; }
  int GetMaxHeight() const { return maxHeight_; }
  // The size this control asks for within `available`; 0 in a dimension means "stretch".
  virtual Size EstimateSize(Size available);

  // Background image (a name or an image string); forwarded from other threads.
  void SetBkImage(const std::wstring& image);
  const ImageDescriptor& GetBkImage() const { return bkImage_; }
  void SetBkColor(Color c);

  // Painting: background colour, image, state images, text, border.
  virtual void DoPaint(Painter& painter);

  // Input, from the paint manager.
  virtual void DoEvent(const UiEvent& event);
  // The deepest visible control at `p` (window coordinates) that takes the mouse.
  virtual Control* FindControlAt(Point p);
  // True for controls under which a window's caption area does not drag.
  virtual bool TakesCaptionClicks() const { return false; }
  // True when it can take the keyboard focus by a click.
  virtual bool WantsFocus() const { return false; }
  // True when the skin gives the control an image of its own for the focused state;
  // the toolkit draws a focus ring around the others.
  virtual bool HasFocusedImage() const { return false; }

  // Tree.
  Container* GetParent() const { return parent_; }
  PaintManager* manager() const { return manager_; }
  // Whether the window is laid out right to left (PaintManager::SetRightToLeft).
  bool IsMirrored() const;
  // `insets` as the line direction places them: left and right exchanged when mirrored.
  Rect LineInsets(const Rect& insets) const;
  // Called when the control joins a window's tree (children follow).
  virtual void SetManager(PaintManager* manager, Container* parent);
  // Calls `visit` for this control and every descendant, depth first.
  virtual void ForEach(const std::function<void(Control&)>& visit);

  // Redraws the control; asks the parent to lay out again.
  void Invalidate();
  void NeedParentUpdate();

 protected:
  // One property table per class: true when this class (or a base) knows `name`.
  virtual bool ApplyAttribute(std::string_view name, const std::string& value);
  // Runs `task` now on the main thread, else forwards it there (in order) and
  // returns true so the caller stops.
  bool ForwardToOwner(std::function<void()> task);
  // Sends a notification through the window.
  void Notify(const wchar_t* type, int64_t wParam = 0, int64_t lParam = 0);
  // Tells the window's tree observer that what this control says changed.
  void ReportChange();

  void PaintBkColor(Painter& painter);
  void PaintBkImage(Painter& painter);
  virtual void PaintStatusImage(Painter&) {}
  virtual void PaintText(Painter&) {}
  void PaintBorder(Painter& painter);

  Rect rect_;

 private:
  std::wstring name_;
  mutable platform::Mutex textMutex_;
  std::wstring text_ GUARDED_BY(textMutex_);
  std::wstring tooltip_;
  std::wstring userdata_;
  Rect pos_;
  bool float_ = false;
  Rect padding_;
  int fixedWidth_ = 0;
  int fixedHeight_ = 0;
  int minWidth_ = 0;
  int maxWidth_ = 9999;
  int minHeight_ = 0;
  int maxHeight_ = 9999;
  Color bkColor_;
  Color bkColor2_;
  Color borderColor_;
  int borderSize_ = 0;
  Size borderRound_;
  ImageDescriptor bkImage_;
  std::atomic<bool> visible_{true};
  std::atomic<bool> enabled_{true};
  bool mouse_ = true;
  bool keyboard_ = true;
  Container* parent_ = nullptr;
  PaintManager* manager_ = nullptr;
};

}  // namespace ui
