/*
 * Runs one window's control tree: layout, painting, input, focus, timers and notifications.
 * Changes only mark the layout as stale through NeedUpdate; painting and hit testing call
 * LayoutIfNeeded first, so they work on current positions. Input is routed with the plain pointers
 * hover_, pushed_, focus_ and overlay_, which ReapControl must clear before a control goes away.
 * Timer callbacks and tasks from other threads hold a weak reference to alive_ and do nothing once
 * the manager is gone.
 */
#include "ui/paint_manager.h"

#include <algorithm>

#include "platform/diag_log.h"
#include "ui/host.h"
#include "ui/label.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace ui {

namespace {

// Outside the control, with a gap, so that it shows on images of the same colour.
constexpr int kFocusRingGap = 2;
constexpr int kFocusRingWidth = 2;

// Grows the rectangle by gap plus width, 4 on each side: {10, 10, 50, 30} becomes {6, 6, 54, 34}.
Rect AroundWithGap(const Rect& r) {
  constexpr int out = kFocusRingGap + kFocusRingWidth;
  return Rect{r.left - out, r.top - out, r.right + out, r.bottom + out};
}

}  // namespace

PaintManager::PaintManager(Toolkit& toolkit, const SkinStore* skin, std::string skinFolder)
    : toolkit_(toolkit),
      skin_(skin),
      skinFolder_(std::move(skinFolder)),
      alive_(std::make_shared<bool>(true)) {}

PaintManager::~PaintManager() {
  // Dropped first, so that a callback or posted task still waiting finds the manager gone. The
  // overlay pointer is cleared before the tree it may point into is destroyed.
  alive_.reset();
  for (const Timer& timer : timers_) toolkit_.host().StopTimer(timer.hostId);
  timers_.clear();
  overlay_ = nullptr;
  root_.reset();
}

void PaintManager::SetDefaultAttributes(const std::string& element, const std::string& list) {
  defaults_[AsciiLower(element)] = list;
}

// Points at the stored string, so a later SetDefaultAttributes for the same element changes what
// the caller sees.
const std::string* PaintManager::DefaultAttributes(const std::string& element) const {
  auto it = defaults_.find(AsciiLower(element));
  return it == defaults_.end() ? nullptr : &it->second;
}

void PaintManager::AttachRoot(std::unique_ptr<Control> root) {
  root_ = std::move(root);
  if (root_) root_->SetManager(this, nullptr);
  NeedUpdate();
}

Control* PaintManager::FindControl(const std::wstring& name) const {
  auto it = names_.find(name);
  return it == names_.end() ? nullptr : it->second;
}

void PaintManager::RegisterName(Control* control) {
  if (!control->GetName().empty()) names_.emplace(control->GetName(), control);
}

// Drops each reference to the control without sending it leave or kill-focus events. Names are
// matched by pointer, so an entry of the same name that belongs to another control stays.
void PaintManager::ReapControl(Control* control) {
  for (auto it = names_.begin(); it != names_.end();) {
    it = it->second == control ? names_.erase(it) : std::next(it);
  }
  if (focus_ == control) {
    focus_ = nullptr;
    focusLink_ = -1;
  }
  if (hover_ == control) {
    hover_ = nullptr;
    if (native_) native_->SetToolTip(std::wstring());
  }
  if (pushed_ == control) pushed_ = nullptr;
  if (overlay_ == control) overlay_ = nullptr;
  KillTimersOf(control);
  if (observer_) observer_->OnControlRemoved(*control);
}

void PaintManager::SetClientSize(Size size) {
  if (size == clientSize_) return;
  clientSize_ = size;
  NeedUpdate();
}

// Only sets the flag and asks for a repaint, so several changes in a row cost one layout.
void PaintManager::NeedUpdate() {
  needUpdate_ = true;
  Invalidate(Rect{0, 0, clientSize_.cx, clientSize_.cy});
}

void PaintManager::Invalidate(const Rect& rect) {
  if (native_) native_->Invalidate(rect);
}

void PaintManager::LayoutIfNeeded() {
  if (!needUpdate_ || !root_) return;
  // Cleared before SetPos, so that a NeedUpdate raised during the layout is kept for the next
  // pass.
  needUpdate_ = false;
  root_->SetPos(Rect{0, 0, clientSize_.cx, clientSize_.cy});
  // The layout may have hidden the control under the pointer; it gets its leave event here,
  // without waiting for a mouse move.
  if (hover_ && !hover_->IsReallyVisible()) SetHover(nullptr, Point{-1, -1});
  if (observer_) observer_->OnLayout();
}

// The order is the stacking: tree, focus ring, then the overlay above both.
void PaintManager::Paint(cairo_t* cr, const Rect& dirty) {
  LayoutIfNeeded();
  Painter painter(cr, *this, dirty);
  if (root_ && root_->IsVisible()) root_->DoPaint(painter);
  PaintFocusRing(painter);
  if (overlay_) overlay_->DoPaint(painter);
}

void PaintManager::PaintNow(const Rect& rect) {
  LayoutIfNeeded();
  if (native_) native_->PaintNow(rect);
}

void PaintManager::SetRightToLeft(bool rightToLeft) {
  if (rightToLeft == rightToLeft_) return;
  rightToLeft_ = rightToLeft;
  NeedUpdate();
}

int PaintManager::Scale() const { return native_ ? std::max(1, native_->Scale()) : 1; }

// Returns null for an empty client area or when no surface can be made; otherwise the caller must
// release the result with cairo_surface_destroy.
cairo_surface_t* PaintManager::Render() {
  if (clientSize_.cx <= 0 || clientSize_.cy <= 0) return nullptr;
  Surface surface = NewScaledSurface(clientSize_, Scale());
  if (!surface) return nullptr;
  cairo_t* cr = cairo_create(surface.get());
  Paint(cr, Rect{0, 0, clientSize_.cx, clientSize_.cy});
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  // The caller's own reference; `surface` drops the one it holds.
  return cairo_surface_reference(surface.get());
}

Control* PaintManager::ControlAt(Point p) {
  LayoutIfNeeded();
  // The overlay lies on top, so its whole rectangle hides the tree from the pointer.
  if (overlay_ && overlay_->GetPos().Contains(p)) return overlay_;
  return root_ ? root_->FindControlAt(p) : nullptr;
}

void PaintManager::SetHover(Control* control, Point p) {
  if (control == hover_) return;
  Control* old = hover_;
  // Changed before the events go out, so that a handler already sees the new hover. hover_ is read
  // again after the leave event, whose handler may have changed it.
  hover_ = control;
  // Icon-only buttons have nothing else to say what they do.
  std::wstring tip = hover_ ? hover_->GetToolTip() : std::wstring();
  if (native_ && tip != (old ? old->GetToolTip() : std::wstring())) native_->SetToolTip(tip);
  if (old) old->DoEvent(UiEvent{EventType::kMouseLeave, p});
  if (hover_) hover_->DoEvent(UiEvent{EventType::kMouseEnter, p});
}

void PaintManager::OnMouseMove(Point p, int modifiers) {
  if (!enabled_) return;
  SetHover(ControlAt(p), p);
  // While a button is held, moves go to the pressed control even outside its area, so it can
  // follow a drag.
  Control* target = pushed_ ? pushed_ : hover_;
  if (target) target->DoEvent(UiEvent{EventType::kMouseMove, p, 0, modifiers});
}

void PaintManager::OnMouseLeave() { SetHover(nullptr, Point{-1, -1}); }

void PaintManager::OnButtonDown(Point p, int modifiers) {
  if (!enabled_) return;
  // A press outside the overlay only closes it; the control below does not get the click.
  if (overlay_ && !overlay_->GetPos().Contains(p)) {
    HideOverlay();
    return;
  }
  ShowFocusRing(false);
  Control* target = ControlAt(p);
  SetHover(target, p);
  if (!target) return;
  // A press on something that takes no focus clears the focus, but a press in the overlay leaves
  // it where it was.
  if (target != overlay_) SetFocus(target->WantsFocus() && target->IsEnabled() ? target : nullptr);
  if (!target->IsEnabled()) return;
  pushed_ = target;
  target->DoEvent(UiEvent{EventType::kButtonDown, p, 0, modifiers});
}

// The release goes to the control that was pressed, wherever the pointer is now; the point lets
// the control decide whether it was a click.
void PaintManager::OnButtonUp(Point p, int modifiers) {
  if (!enabled_ || !pushed_) return;
  Control* target = pushed_;
  pushed_ = nullptr;
  // The handler of a click may open a modal window or close this one: touch
  // nothing of ours after it.
  target->DoEvent(UiEvent{EventType::kButtonUp, p, 0, modifiers});
}

void PaintManager::OnScroll(Point p, int delta) {
  if (!enabled_) return;
  if (Control* target = ControlAt(p)) {
    target->DoEvent(UiEvent{EventType::kScrollWheel, p, delta, 0});
  }
}

// True means the key was used. Any key shows the focus ring, and a mouse press hides it again.
bool PaintManager::OnKeyDown(int key, int modifiers) {
  if (!enabled_) return false;
  ShowFocusRing(true);
  if (overlay_ && OnOverlayKey(key, modifiers)) return true;
  if (key == kVkTab) {
    MoveFocus(modifiers & kModShift);
    return true;
  }
  if (!focus_) return false;
  // The handler of a key may open a modal window or close this one: touch
  // nothing of ours after it.
  focus_->DoEvent(UiEvent{EventType::kKeyDown, Point{}, key, modifiers});
  return true;
}

// Tab closes the overlay and returns false, so OnKeyDown goes on to move the focus; other keys
// stay with the overlay.
bool PaintManager::OnOverlayKey(int key, int modifiers) {
  if (key == kVkTab) {
    HideOverlay();
    return false;
  }
  overlay_->DoEvent(UiEvent{EventType::kKeyDown, Point{}, key, modifiers});
  return true;
}

void PaintManager::OnChar(wchar_t c) {
  if (enabled_ && focus_) focus_->DoEvent(UiEvent{EventType::kChar, Point{}, static_cast<int>(c)});
}

void PaintManager::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (observer_) observer_->OnStatesChanged();
}

bool PaintManager::IsCaptionAt(Point p) {
  const Rect& caption = attributes_.caption;
  // The right value is an inset from the right edge, the others are coordinates: a caption of {0,
  // 0, 60, 30} in a window 800 wide covers x from 0 to 740 and y from 0 to 30.
  Rect area{caption.left, caption.top, clientSize_.cx - caption.right, caption.bottom};
  if (rightToLeft_) area = area.MirroredIn(Rect{0, 0, clientSize_.cx, clientSize_.cy});
  if (!area.Contains(p)) return false;
  Control* control = ControlAt(p);
  return !control || !control->TakesCaptionClicks();
}

// Does not take ownership. A different overlay is hidden first, so that the area it covered is
// repainted.
void PaintManager::ShowOverlay(Control* overlay) {
  if (overlay_ && overlay_ != overlay) HideOverlay();
  overlay_ = overlay;
  Invalidate(overlay->GetPos());
}

void PaintManager::HideOverlay() {
  if (!overlay_) return;
  Rect area = overlay_->GetPos();
  if (hover_ == overlay_) hover_ = nullptr;
  if (pushed_ == overlay_) pushed_ = nullptr;
  overlay_ = nullptr;
  Invalidate(area);
}

void PaintManager::SetFocus(Control* control) { SetFocusStop(FocusStop{control, -1}); }

// The ring is invalidated before and after the change, to erase it at the old stop and draw it at
// the new one. A stop without a control always has link -1.
void PaintManager::SetFocusStop(const FocusStop& stop) {
  if (stop == FocusStop{focus_, focusLink_}) return;
  InvalidateFocusRing();
  Control* old = focus_;
  focus_ = stop.control;
  focusLink_ = stop.control ? stop.link : -1;
  InvalidateFocusRing();
  if (observer_) observer_->OnStatesChanged();
  if (old == stop.control) return;  // another link of the same text
  if (old) old->DoEvent(UiEvent{EventType::kKillFocus, Point{}});
  // The kill-focus handler may have moved the focus again; the event is sent only if this control
  // still has it.
  if (focus_ == stop.control && focus_) focus_->DoEvent(UiEvent{EventType::kSetFocus, Point{}});
}

void PaintManager::MoveFocus(bool backward) {
  if (!root_) return;
  LayoutIfNeeded();
  SetFocusStop(NextFocusStop(FocusStops(*root_), FocusStop{focus_, focusLink_}, backward));
}

// InvalidateFocusRing does nothing while the ring is not shown, hence one call before the flag is
// cleared and one after it is set.
void PaintManager::ShowFocusRing(bool show) {
  if (show == focusRing_) return;
  if (!show) InvalidateFocusRing();  // where it was drawn
  focusRing_ = show;
  InvalidateFocusRing();
}

// Empty when the control has its own focused image or cannot be seen. A focused link gives one
// rectangle for each of its areas, as a link may have several.
std::vector<Rect> PaintManager::FocusRingRects() const {
  if (!focus_ || focus_->HasFocusedImage() || !focus_->IsReallyVisible()) return {};
  if (focusLink_ < 0) return {AroundWithGap(focus_->GetPos())};
  std::vector<Rect> rects;
  if (auto* text = dynamic_cast<const Text*>(focus_)) {
    for (const LinkArea& area : text->LinkAreas()) {
      if (area.link == focusLink_) rects.push_back(AroundWithGap(area.rect));
    }
  }
  return rects;
}

void PaintManager::InvalidateFocusRing() {
  if (!IsFocusRingShown()) return;  // nothing drawn, nothing to draw
  for (const Rect& rect : FocusRingRects()) Invalidate(rect);
}

void PaintManager::PaintFocusRing(Painter& painter) {
  if (!IsFocusRingShown()) return;
  // The skin's accent: the colour it gives its links.
  for (const Rect& rect : FocusRingRects()) {
    painter.DrawBorder(rect, kFocusRingWidth, attributes_.linkFontColor, Size{});
  }
}

void PaintManager::ControlChanged(Control& control) {
  if (observer_) observer_->OnControlChanged(control);
}

void PaintManager::AddNotifier(NotifySink* sink) {
  // A sink added twice is still told only once.
  if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void PaintManager::RemoveNotifier(NotifySink* sink) {
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void PaintManager::SendNotify(Control* sender, const wchar_t* type, int64_t wParam,
                              int64_t lParam) {
  Notification msg{type, sender, wParam, lParam};
  // Works on a copy, so a sink may add or remove sinks while it is being notified. All sinks get
  // the same msg, so a change one makes is seen by the next.
  std::vector<NotifySink*> sinks = sinks_;
  for (NotifySink* sink : sinks) sink->Notify(msg);
}

void PaintManager::SetTimer(Control* control, int id, uint32_t periodMs) {
  // Restarts a timer with the same id, which keeps at most one entry per control and id; KillTimer
  // relies on that when it stops at the first match.
  KillTimer(control, id);
  std::weak_ptr<bool> alive = alive_;
  int hostId = toolkit_.host().StartTimer(periodMs, [alive, control, id] {
    // alive covers only the manager; the control pointer stays valid because ReapControl stops the
    // control's timers.
    if (alive.lock()) control->DoEvent(UiEvent{EventType::kTimer, Point{}, id});
  });
  timers_.push_back(Timer{control, id, hostId});
}

void PaintManager::KillTimer(Control* control, int id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->control == control && it->id == id) {
      toolkit_.host().StopTimer(it->hostId);
      timers_.erase(it);
      return;
    }
  }
}

void PaintManager::KillTimersOf(Control* control) {
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->control == control) {
      toolkit_.host().StopTimer(it->hostId);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

// False means the caller is already on the main thread and must do the work itself; true means the
// task was posted and the caller should return. Whether the manager still exists is checked when
// the task runs, not when it is posted.
bool PaintManager::ForwardToOwnerThread(std::function<void()> task) {
  if (toolkit_.IsMainThread()) return false;
  std::weak_ptr<bool> alive = alive_;
  toolkit_.PostToMain([alive, task = std::move(task)] {
    if (alive.lock()) task();
  });
  return true;
}

}  // namespace ui
