// PaintManager: one window's control tree and everything the controls share: the
// window attributes, fonts and Default lists of its layout, the skin it reads, the
// name index, focus/hover/pressed state, notification delivery, control timers,
// layout on resize, painting, the routing of input to controls, and the changes
// told to the tree's observer (the accessibility bridge, while one reads the window).
//
// Owned by its window; lives on the main thread. Calls from other threads reach
// it only through ForwardToOwnerThread, which forwards them (in order) while the
// manager lives and drops them once it is gone.
#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/attribute_values.h"
#include "ui/control.h"
#include "ui/focus_chain.h"
#include "ui/font_table.h"
#include "ui/geometry.h"
#include "ui/notification.h"
#include "ui/tree_observer.h"

namespace ui {

class NativeWindow;
class Painter;
class SkinStore;
class Toolkit;

// Attributes of the <Window> element.
struct WindowAttributes {
  Size size;
  Rect caption;  // left, top, right (from the right edge), bottom of the drag area
  Size roundCorner;
  Rect sizeBox;
  Size minInfo;
  Size maxInfo;
  bool bkTrans = false;
  bool showShadow = false;
  Color linkFontColor{0xFF0000FFu};
  Color linkHoverFontColor{0xFFD3215Fu};
  Color defaultFontColor{0xFF000000u};
  Color disabledFontColor{0xFFA7A6AAu};
};

class PaintManager {
 public:
  PaintManager(Toolkit& toolkit, const SkinStore* skin, std::string skinFolder);
  ~PaintManager();

  Toolkit& toolkit() const { return toolkit_; }
  const SkinStore* skin() const { return skin_; }
  const std::string& skinFolder() const { return skinFolder_; }
  WindowAttributes& attributes() { return attributes_; }
  FontTable& fonts() { return fonts_; }
  // Attribute lists of <Default name=… value=…>, by lower-case element name.
  void SetDefaultAttributes(const std::string& element, const std::string& list);
  const std::string* DefaultAttributes(const std::string& element) const;

  // The tree. The root is attached once the layout is built.
  void AttachRoot(std::unique_ptr<Control> root);
  Control* GetRoot() const { return root_.get(); }
  // The first control of that name in the tree; nullptr when none.
  Control* FindControl(const std::wstring& name) const;
  template <class T>
  T* Find(const std::wstring& name) const {
    return dynamic_cast<T*>(FindControl(name));
  }
  void RegisterName(Control* control);
  // Forgets a control leaving the tree (focus, hover, names).
  void ReapControl(Control* control);

  // The native window this tree is shown in (nullptr while none).
  void SetNativeWindow(NativeWindow* window) { native_ = window; }
  NativeWindow* nativeWindow() const { return native_; }

  // Layout and painting.
  void SetClientSize(Size size);
  Size GetClientSize() const { return clientSize_; }
  void NeedUpdate();
  // Lays the tree out now if something changed since the last layout.
  void LayoutIfNeeded();
  void Invalidate(const Rect& rect);
  // Lays out if needed and paints the tree into `cr` (origin at the client's top left).
  void Paint(cairo_t* cr, const Rect& dirty);
  // Lays out and paints `rect` on screen at once (frames of an animation that
  // keeps the main thread busy between them).
  void PaintNow(const Rect& rect);
  // Paints the whole client area into a new image at the window's scale; nullptr
  // when it is empty.
  cairo_surface_t* Render();
  // Device pixels to a layout pixel of the window (1 while there is none).
  int Scale() const;
  // A window in a language written right to left is laid out mirrored: horizontal
  // positions, the order of horizontal layouts, text alignment and padding, and the
  // images of controls whose look shows a direction (a combo's arrow, a progress
  // bar's fill). Layouts describe the left-to-right form.
  void SetRightToLeft(bool rightToLeft);
  bool IsRightToLeft() const { return rightToLeft_; }

  // Input from the host.
  void OnMouseMove(Point p, int modifiers);
  void OnMouseLeave();
  void OnButtonDown(Point p, int modifiers);
  void OnButtonUp(Point p, int modifiers);
  void OnScroll(Point p, int delta);
  // An open overlay takes every key; then Tab and Shift+Tab move along the focus
  // chain; then the focused control gets the key. False when nothing consumed it.
  bool OnKeyDown(int key, int modifiers);
  void OnChar(wchar_t c);
  bool IsCaptionAt(Point p);
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled_; }

  // A control drawn above the tree and hit first (an open drop-down list); a press
  // outside it hides it. The overlay is owned elsewhere.
  void ShowOverlay(Control* overlay);
  void HideOverlay();
  Control* GetOverlay() const { return overlay_; }

  Control* GetFocus() const { return focus_; }
  void SetFocus(Control* control);
  // The focused link of the focused Text; -1 when the focus is not on a link.
  int GetFocusLink() const { return focusLink_; }
  void SetFocusStop(const FocusStop& stop);
  // Moves the focus to the next (previous) stop of the chain, wrapping round.
  void MoveFocus(bool backward);
  // The ring shows from the first key until the next mouse press, as users of
  // the mouse do not expect it on what they just clicked.
  bool IsFocusRingShown() const { return focusRing_ && focus_; }
  Control* GetHover() const { return hover_; }
  Control* GetPushed() const { return pushed_; }

  // The observer of the tree (nullptr for none); it outlives its registration.
  void SetTreeObserver(TreeObserver* observer) { observer_ = observer; }
  // Tells the observer that `control`'s text, state or value changed.
  void ControlChanged(Control& control);

  // Notifications.
  void AddNotifier(NotifySink* sink);
  void RemoveNotifier(NotifySink* sink);
  void SendNotify(Control* sender, const wchar_t* type, int64_t wParam = 0, int64_t lParam = 0);

  // A repeating timer that sends kTimer events to `control`.
  void SetTimer(Control* control, int id, uint32_t periodMs);
  void KillTimer(Control* control, int id);

  // Off the main thread: posts `task` there (dropped if the manager is gone by then)
  // and returns true. On the main thread: returns false and leaves `task` alone.
  bool ForwardToOwnerThread(std::function<void()> task);

 private:
  Control* ControlAt(Point p);
  void SetHover(Control* control, Point p);
  void KillTimersOf(Control* control);
  bool OnOverlayKey(int key, int modifiers);
  void ShowFocusRing(bool show);
  // Where the ring of the focus is drawn (a link broken over lines has several).
  std::vector<Rect> FocusRingRects() const;
  void InvalidateFocusRing();
  void PaintFocusRing(Painter& painter);

  Toolkit& toolkit_;
  const SkinStore* skin_;
  std::string skinFolder_;
  WindowAttributes attributes_;
  FontTable fonts_;
  std::map<std::string, std::string> defaults_;
  std::unique_ptr<Control> root_;
  std::multimap<std::wstring, Control*> names_;
  NativeWindow* native_ = nullptr;
  Size clientSize_;
  bool needUpdate_ = true;
  bool enabled_ = true;
  bool rightToLeft_ = false;
  Control* focus_ = nullptr;
  int focusLink_ = -1;
  bool focusRing_ = false;
  Control* hover_ = nullptr;
  Control* pushed_ = nullptr;
  Control* overlay_ = nullptr;
  std::vector<NotifySink*> sinks_;
  TreeObserver* observer_ = nullptr;
  struct Timer {
    Control* control;
    int id;
    int hostId;
  };
  std::vector<Timer> timers_;
  std::shared_ptr<bool> alive_;
};

}  // namespace ui
