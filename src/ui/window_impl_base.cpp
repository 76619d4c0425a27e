/*
 * Ties a native window, its paint manager and the toolkit's id table into one window life. Create
 * builds them in order, host events go straight to pm_, and DestroyWindow takes them apart and
 * posts OnFinalMessage. Calls from other threads are either posted by id, and dropped if the
 * window has gone, or run through CallOnMain when a result is needed. Messages pass the
 * overridable hooks first and reach the default handling only if those leave them unhandled.
 */
#include "ui/window_impl_base.h"

#include <algorithm>

#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "ui/layout_loader.h"

namespace ui {

// Shared between ShowModal and DestroyWindow, so the loop and the result outlive the window's own
// modal_ pointer.
struct WindowImplBase::ModalState {
  std::unique_ptr<HostLoop> loop;
  bool closed = false;
  int result = 0;
};

WindowImplBase::WindowImplBase(Toolkit& toolkit) : toolkit_(toolkit) {}

// Covers a window deleted without DestroyWindow: timers, registration and native window are
// released here. Clearing the shared alive flag cancels an OnFinalMessage that is still queued.
WindowImplBase::~WindowImplBase() {
  *alive_ = false;
  if (native_) {
    for (const WindowTimer& timer : timers_) toolkit_.host().StopTimer(timer.hostId);
    toolkit_.UnregisterWindow(id_);
    if (pm_) pm_->SetNativeWindow(nullptr);
    native_.reset();
  }
}

std::unique_ptr<Control> WindowImplBase::CreateControl(const std::string&) { return nullptr; }

Control* WindowImplBase::FindControl(const std::wstring& name) const {
  return pm_ ? pm_->FindControl(name) : nullptr;
}

bool WindowImplBase::Create(WindowImplBase* owner, const std::wstring& caption, uint32_t style,
                            int x, int y, int cx, int cy) {
  if (!toolkit_.IsMainThread()) {
    bool created = false;
    toolkit_.CallOnMain([&] { created = Create(owner, caption, style, x, y, cx, cy); });
    return created;
  }
  // A window that already exists is left as it is. After DestroyWindow native_ is null, so Create
  // may run again.
  if (native_) return false;
  const SkinStore* skin = toolkit_.Skin(GetResourceType(), GetResourceID());
  pm_ = std::make_unique<PaintManager>(toolkit_, skin, platform::ToUtf8(GetSkinFolder()));
  LayoutLoader loader(*pm_, [this](const std::string& element) { return CreateControl(element); });
  std::unique_ptr<Control> root = loader.Load(platform::ToUtf8(GetSkinFile()));
  if (!root) LOG(INFO) << " Window without a layout: " << platform::ToUtf8(GetSkinFile());
  pm_->AttachRoot(std::move(root));

  const WindowAttributes& attributes = pm_->attributes();
  // The layout's size counts only when both sides are positive; 300 by 0 falls back to cx and cy.
  Size size = attributes.size.cx > 0 && attributes.size.cy > 0 ? attributes.size : Size{cx, cy};
  NativeWindowParams params;
  params.caption = caption;
  params.owner = owner ? owner->native() : nullptr;
  params.bounds = Rect{x, y, x + size.cx, y + size.cy};
  params.transparent = attributes.bkTrans;
  native_ = toolkit_.host().CreateNativeWindow(*this, params);
  if (!native_) return false;
  ownerId_ = owner ? owner->GetId() : 0;
  // Registration comes before InitWindow, because messages and timers set up there find the window
  // by this id.
  id_ = toolkit_.RegisterWindow(this);
  native_->SetRoundCorners(attributes.roundCorner);
  pm_->SetNativeWindow(native_.get());
  pm_->SetClientSize(size);
  pm_->AddNotifier(this);
  InitWindow();
  // InitWindow, ShowWindow or the notification may lead to the window being destroyed, so native_
  // is checked again before each step and decides the result.
  if (native_ && (style & kWsVisible)) ShowWindow(true, true);
  if (native_) pm_->SendNotify(pm_->GetRoot(), kNotifyWindowInit);
  return native_ != nullptr;
}

// True means the task was queued and the caller must return at once; false means this is the main
// thread and the caller does the work itself. The task holds the id instead of this, so it does
// nothing if the window has been unregistered by then.
bool WindowImplBase::ForwardToMain(std::function<void(WindowImplBase&)> task) {
  if (toolkit_.IsMainThread()) return false;
  int id = id_;
  Toolkit* toolkit = &toolkit_;
  toolkit_.PostToMain([toolkit, id, task = std::move(task)] {
    if (WindowImplBase* window = toolkit->FindWindow(id)) task(*window);
  });
  return true;
}

void WindowImplBase::ShowWindow(bool show, bool takeFocus) {
  if (ForwardToMain([show, takeFocus](WindowImplBase& w) { w.ShowWindow(show, takeFocus); })) {
    return;
  }
  if (native_) native_->Show(show, takeFocus);
}

// Returns -1 when there is no native window or it is already modal. Otherwise it blocks in a
// nested loop until DestroyWindow stores a result and quits the loop. The result stays 0 if the
// loop ends through a program quit.
int WindowImplBase::ShowModal() {
  if (!toolkit_.IsMainThread()) {
    int result = 0;
    toolkit_.CallOnMain([&] { result = ShowModal(); });
    return result;
  }
  if (!native_ || modal_) return -1;
  auto state = std::make_shared<ModalState>();
  state->loop = toolkit_.host().NewLoop();
  modal_ = state;
  int ownerId = ownerId_;
  // The owner takes no input while the loop runs. It is looked up again by id afterwards, since it
  // may have been destroyed in the meantime.
  if (WindowImplBase* owner = toolkit_.FindWindow(ownerId)) owner->EnableWindow(false);
  ShowWindow(true, true);
  toolkit_.RunLoop(*state->loop);
  // This window may be gone now (its final message may have deleted it).
  if (WindowImplBase* owner = toolkit_.FindWindow(ownerId)) {
    // Enabling comes before focusing, as a disabled window cannot properly take the focus.
    owner->EnableWindow(true);
    if (owner->native()) owner->native()->Focus();
  }
  return state->result;
}

// The close is only queued, so code running in the window's handlers finishes first. The result
// travels as wParam.
void WindowImplBase::Close(int result) { PostMessage(kWmClose, result, 0); }

// Gives the area to centre in: the owner's bounds when it is on screen, else the primary display
// in scaled units. A mode of 3840 by 2160 at scale 2 gives 1920 by 1080, and a scale of zero or
// less counts as 1.
Rect WindowImplBase::ScreenArea() const {
  if (WindowImplBase* owner = toolkit_.FindWindow(ownerId_)) {
    NativeWindow* native = owner->native();
    if (native && native->IsShown() && !native->IsMinimized()) return native->GetBounds();
  }
  platform::DisplayMode mode = toolkit_.env().display().PrimaryMode();
  double scale = mode.scale > 0 ? mode.scale : 1.0;
  return Rect{0, 0, static_cast<int>(mode.width / scale), static_cast<int>(mode.height / scale)};
}

void WindowImplBase::CenterWindow() {
  if (ForwardToMain([](WindowImplBase& w) { w.CenterWindow(); })) return;
  if (!native_) return;
  Rect bounds = native_->GetBounds();
  Rect area = ScreenArea();
  // In an area from 0 to 1920 a window 400 wide gets x = 760. A window larger than the area sticks
  // out equally on both sides.
  int x = area.left + (area.width() - bounds.width()) / 2;
  int y = area.top + (area.height() - bounds.height()) / 2;
  native_->SetBounds(Rect{x, y, x + bounds.width(), y + bounds.height()});
}

void WindowImplBase::ResizeClient(int cx, int cy) {
  if (ForwardToMain([cx, cy](WindowImplBase& w) { w.ResizeClient(cx, cy); })) return;
  if (!native_) return;
  Rect bounds = native_->GetBounds();
  native_->SetBounds(Rect{bounds.left, bounds.top, bounds.left + cx, bounds.top + cy});
  pm_->SetClientSize(Size{cx, cy});
}

void WindowImplBase::EnableWindow(bool enable) {
  if (ForwardToMain([enable](WindowImplBase& w) { w.EnableWindow(enable); })) return;
  if (!native_) return;
  // Both sides need the state: the native window for the host's input, the paint manager for
  // controls and the main button.
  native_->SetEnabled(enable);
  pm_->SetEnabled(enable);
}

void WindowImplBase::SetIcon(int resourceId) {
  if (ForwardToMain([resourceId](WindowImplBase& w) { w.SetIcon(resourceId); })) return;
  auto bytes = toolkit_.env().resources().Find(platform::kIconResourceType, resourceId);
  if (native_ && !bytes.empty() && !native_->SetIcon(bytes)) {
    LOG(INFO) << " Icon resource " << resourceId << " is not an image";
  }
}

bool WindowImplBase::SaveAsPng(const std::string& path) {
  if (!toolkit_.IsMainThread()) {
    bool saved = false;
    toolkit_.CallOnMain([&] { saved = SaveAsPng(path); });
    return saved;
  }
  return native_ && native_->SaveAsPng(path);
}

// Queued even when called on the main thread, so the message is handled after everything posted
// earlier.
void WindowImplBase::PostMessage(uint32_t msg, int64_t wParam, int64_t lParam) {
  int id = id_;
  Toolkit* toolkit = &toolkit_;
  toolkit_.PostToMain([toolkit, id, msg, wParam, lParam] {
    if (WindowImplBase* window = toolkit->FindWindow(id))
      window->HandleMessage(msg, wParam, lParam);
  });
}

// Runs the handler before returning, on whichever thread it is called. The lookup makes sure that
// this window is still registered; if not, the result is 0.
int64_t WindowImplBase::SendMessage(uint32_t msg, int64_t wParam, int64_t lParam) {
  int64_t result = 0;
  toolkit_.CallOnMain([&] {
    if (toolkit_.FindWindow(id_) == this) result = HandleMessage(msg, wParam, lParam);
  });
  return result;
}

void WindowImplBase::SetTimer(int id, uint32_t periodMs) {
  if (ForwardToMain([id, periodMs](WindowImplBase& w) { w.SetTimer(id, periodMs); })) return;
  if (!native_) return;
  // Setting a timer whose id is in use restarts it; otherwise two host timers would report the
  // same id.
  KillTimer(id);
  int windowId = id_;
  Toolkit* toolkit = &toolkit_;
  // The callback looks the window up by id, so a late tick for an unregistered window does
  // nothing.
  int hostId = toolkit_.host().StartTimer(periodMs, [toolkit, windowId, id] {
    if (WindowImplBase* window = toolkit->FindWindow(windowId)) {
      window->HandleMessage(kWmTimer, id, 0);
    }
  });
  timers_.push_back(WindowTimer{id, hostId});
}

void WindowImplBase::KillTimer(int id) {
  if (ForwardToMain([id](WindowImplBase& w) { w.KillTimer(id); })) return;
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->id == id) {
      toolkit_.host().StopTimer(it->hostId);
      timers_.erase(it);
      // The erase has invalidated the iterator, so the loop must stop here. One match is enough,
      // since SetTimer keeps ids unique.
      return;
    }
  }
}

void WindowImplBase::BindNotify(const std::wstring& type, NotifyHandler handler) {
  map_.push_back(MapEntry{type, L"", std::move(handler)});
}

void WindowImplBase::BindNotify(const std::wstring& type, const std::wstring& name,
                                NotifyHandler handler) {
  map_.push_back(MapEntry{type, name, std::move(handler)});
}

// Makes two passes over map_: first the handlers bound to the sender's name, then those bound to
// the type alone. The first match ends the search, so a click on "ok" with both kinds bound
// reaches only the named handler. OnClick gets clicks that no handler took.
void WindowImplBase::Notify(Notification& msg) {
  std::wstring name = msg.sender ? msg.sender->GetName() : L"";
  for (bool byName : {true, false}) {
    for (const MapEntry& entry : map_) {
      if (entry.type != msg.type || entry.name.empty() == byName) continue;
      if (byName && entry.name != name) continue;
      entry.handler(msg);
      return;
    }
  }
  if (msg.type == kNotifyClick) OnClick(msg);
}

int64_t WindowImplBase::HandleCustomMessage(uint32_t, int64_t, int64_t, bool& handled) {
  handled = false;
  return 0;
}

int64_t WindowImplBase::OnSysCommand(int64_t, int64_t, bool& handled) {
  handled = false;
  return 0;
}

bool WindowImplBase::ResponseDefaultKeyEvent(int) { return false; }

// A hook that sets handled replaces the default action and supplies the result. The default for
// kScClose goes through Close, so kWmClose arrives later as a message of its own that
// HandleCustomMessage can still take.
int64_t WindowImplBase::HandleMessage(uint32_t msg, int64_t wParam, int64_t lParam) {
  bool handled = false;
  int64_t result = msg == kWmSysCommand ? OnSysCommand(wParam, lParam, handled)
                                        : HandleCustomMessage(msg, wParam, lParam, handled);
  if (handled) return result;
  if (msg == kWmClose) {
    DestroyWindow(static_cast<int>(wParam));
  } else if (msg == kWmSysCommand && native_) {
    if (wParam == kScClose) Close(0);
    if (wParam == kScMinimize) native_->Minimize();
    if (wParam == kScRestore) native_->Restore();
  }
  return 0;
}

// A second call finds native_ null and does nothing. The window is unregistered before the rest is
// taken down, so queued messages no longer reach it, and pm_ lets go of the native window before
// that is destroyed. pm_ itself stays.
void WindowImplBase::DestroyWindow(int result) {
  if (!native_) return;
  if (modal_) {
    if (!modal_->closed) {
      modal_->closed = true;
      modal_->result = result;
      // Quit only asks the loop to end; ShowModal goes on once the current message has returned.
      modal_->loop->Quit();
    }
    modal_.reset();
  }
  for (const WindowTimer& timer : timers_) toolkit_.host().StopTimer(timer.hostId);
  timers_.clear();
  toolkit_.UnregisterWindow(id_);
  pm_->SetFocus(nullptr);
  pm_->SetNativeWindow(nullptr);
  native_.reset();
  // After the current message, so that nothing on the stack touches a window
  // that deletes itself.
  WindowImplBase* self = this;
  // The posted task shares this flag with the destructor, so it can tell that the window was
  // deleted before the task ran without reading the window itself.
  std::shared_ptr<bool> alive = alive_;
  toolkit_.PostToMain([self, alive] {
    if (*alive) self->OnFinalMessage();
  });
}

void WindowImplBase::OnPaint(cairo_t* cr, const Rect& dirty) { pm_->Paint(cr, dirty); }
void WindowImplBase::OnSizeChanged(Size size) { pm_->SetClientSize(size); }
void WindowImplBase::OnMouseMove(Point p, int modifiers) { pm_->OnMouseMove(p, modifiers); }
void WindowImplBase::OnMouseLeave() { pm_->OnMouseLeave(); }
void WindowImplBase::OnButtonDown(Point p, int modifiers) { pm_->OnButtonDown(p, modifiers); }
void WindowImplBase::OnButtonUp(Point p, int modifiers) { pm_->OnButtonUp(p, modifiers); }
void WindowImplBase::OnScroll(Point p, int delta) { pm_->OnScroll(p, delta); }
void WindowImplBase::OnChar(wchar_t c) { pm_->OnChar(c); }
void WindowImplBase::OnActivate(bool) {}
bool WindowImplBase::IsCaptionAt(Point p) { return pm_->IsCaptionAt(p); }

// Enter and Escape go first to ResponseDefaultKeyEvent, then, like other keys, to the paint
// manager. Only an Enter that neither used presses the main button, so a focused control can keep
// it for itself.
bool WindowImplBase::OnKeyDown(int virtualKey, int modifiers) {
  // An open drop list has the keys to itself.
  bool defaultKey = virtualKey == kVkReturn || virtualKey == kVkEscape;
  if (!pm_->GetOverlay() && defaultKey && ResponseDefaultKeyEvent(virtualKey)) return true;
  if (pm_->OnKeyDown(virtualKey, modifiers)) return true;
  return virtualKey == kVkReturn && PressMainButton(modifiers);
}

// Applies the checks that a real press would meet: window enabled, button visible and enabled. It
// sends the button a key event rather than a click, and returns true once that is sent.
bool WindowImplBase::PressMainButton(int modifiers) {
  Control* main = GetMainButton();
  if (!pm_->IsEnabled() || !main || !main->IsReallyVisible() || !main->IsEnabled()) return false;
  main->DoEvent(UiEvent{EventType::kKeyDown, Point{}, kVkReturn, modifiers});
  return true;
}

// Sent rather than posted, so OnSysCommand has decided before this returns. Unless it handles the
// command, the closing itself is queued.
void WindowImplBase::OnSystemClose() { SendMessage(kWmSysCommand, kScClose, 0); }

}  // namespace ui
