// WindowImplBase: the base of every skinned window. A window names its skin
// folder, skin file and resource (type and id); Create builds the layout into the
// window's paint manager, registers the window for its notifications, calls
// InitWindow and opens the native window on the host.
//
// Notifications go to Notify, which looks them up in the window's message map
// (type and control name, then type alone) and otherwise hands them to the base
// map ("click" -> OnClick). Window messages go to HandleMessage: the system close
// and minimise commands, timers (kWmTimer with the timer id), kWmClose (with the
// value a modal loop returns) and the program's own kWmUser + n messages.
// ShowModal disables the owner, runs a nested loop and returns the value of the
// first Close(n). Once the native window is destroyed, OnFinalMessage runs from
// the message loop; the object may delete itself there.
//
// Threads: a window belongs to the main thread. PostMessage and Close may be
// called from any thread; SendMessage, Create and ShowModal called from another
// thread run on the main thread while the caller waits for their result; the
// other operations (show, resize, centre, timers) are forwarded in order.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/control_factory.h"
#include "ui/host.h"
#include "ui/messages.h"
#include "ui/notification.h"
#include "ui/paint_manager.h"
#include "ui/skin_store.h"
#include "ui/toolkit.h"

namespace ui {

class WindowImplBase : public NotifySink, public NativeWindowClient {
 public:
  explicit WindowImplBase(Toolkit& toolkit);
  ~WindowImplBase() override;
  WindowImplBase(const WindowImplBase&) = delete;
  WindowImplBase& operator=(const WindowImplBase&) = delete;

  // What the window is made of.
  virtual std::wstring GetSkinFolder() = 0;
  virtual std::wstring GetSkinFile() = 0;
  virtual ResourceType GetResourceType() const { return ResourceType::kZipResource; }
  virtual int GetResourceID() const { return platform::kSkinResourceId; }
  // A window's own control classes; nullptr for the toolkit's.
  virtual std::unique_ptr<Control> CreateControl(const std::string& element);

  // Hooks.
  virtual void InitWindow() {}
  virtual void OnFinalMessage() {}
  void Notify(Notification& msg) override;
  virtual void OnClick(Notification&) {}
  virtual int64_t HandleMessage(uint32_t msg, int64_t wParam, int64_t lParam);
  virtual int64_t HandleCustomMessage(uint32_t msg, int64_t wParam, int64_t lParam, bool& handled);
  virtual int64_t OnSysCommand(int64_t command, int64_t lParam, bool& handled);
  // Return and Escape: true when the window consumed the key.
  virtual bool ResponseDefaultKeyEvent(int key);
  // The button Return presses when no control has the focus (the page's main
  // action); nullptr when there is none.
  virtual Control* GetMainButton() { return nullptr; }

  // Life of the native window. Create returns false when it cannot be made.
  bool Create(WindowImplBase* owner, const std::wstring& caption, uint32_t style, int x, int y,
              int cx, int cy);
  bool IsWindow() const { return native_ != nullptr; }
  void ShowWindow(bool show = true, bool takeFocus = true);
  int ShowModal();
  void Close(int result = kIdOk);
  void CenterWindow();
  // New client size; the top left corner stays where it is.
  void ResizeClient(int cx, int cy);
  void EnableWindow(bool enable);
  // The icon resource `resourceId` ("ICON" type) as the window icon.
  void SetIcon(int resourceId);
  bool SaveAsPng(const std::string& path);

  void PostMessage(uint32_t msg, int64_t wParam = 0, int64_t lParam = 0);
  int64_t SendMessage(uint32_t msg, int64_t wParam = 0, int64_t lParam = 0);
  // A window timer: kWmTimer with `id` every `periodMs`; a second call with the
  // same id restarts it.
  void SetTimer(int id, uint32_t periodMs);
  void KillTimer(int id);

  PaintManager& GetPaintManager() { return *pm_; }
  Control* FindControl(const std::wstring& name) const;
  NativeWindow* native() const { return native_.get(); }
  Toolkit& toolkit() const { return toolkit_; }
  int GetId() const { return id_; }

  // NativeWindowClient.
  void OnPaint(cairo_t* cr, const Rect& dirty) override;
  void OnSizeChanged(Size size) override;
  void OnMouseMove(Point p, int modifiers) override;
  void OnMouseLeave() override;
  void OnButtonDown(Point p, int modifiers) override;
  void OnButtonUp(Point p, int modifiers) override;
  void OnScroll(Point p, int delta) override;
  bool OnKeyDown(int virtualKey, int modifiers) override;
  void OnChar(wchar_t c) override;
  void OnActivate(bool active) override;
  void OnSystemClose() override;
  bool IsCaptionAt(Point p) override;
  PaintManager* AccessibleTree() override { return pm_.get(); }

 protected:
  using NotifyHandler = std::function<void(Notification&)>;
  // Message map entries: `type` from any control, or from the control `name`.
  void BindNotify(const std::wstring& type, NotifyHandler handler);
  void BindNotify(const std::wstring& type, const std::wstring& name, NotifyHandler handler);

 private:
  struct ModalState;
  struct MapEntry {
    std::wstring type;
    std::wstring name;  // empty: any control
    NotifyHandler handler;
  };
  struct WindowTimer {
    int id;
    int hostId;
  };

  // Posts `task` to the main thread for this window (dropped once it is gone);
  // false (and nothing posted) on the main thread.
  bool ForwardToMain(std::function<void(WindowImplBase&)> task);
  bool PressMainButton(int modifiers);
  void DestroyWindow(int result);
  Rect ScreenArea() const;

  Toolkit& toolkit_;
  std::unique_ptr<PaintManager> pm_;
  std::unique_ptr<NativeWindow> native_;
  std::atomic<int> id_{0};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // main thread only
  int ownerId_ = 0;
  std::shared_ptr<ModalState> modal_;
  std::vector<MapEntry> map_;
  std::vector<WindowTimer> timers_;
};

}  // namespace ui
