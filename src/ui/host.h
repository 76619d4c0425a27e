// Host: the window system under the toolkit. Two implementations share this
// interface: GtkHost (real windows on GTK 3) and HeadlessHost (no output, a task
// queue, a controllable clock; tests drive it).
//
// The host belongs to the main thread (the thread that built it). Post() is the
// only call any thread may make: tasks run on the main thread in the order posted.
// Every other call is made on the main thread. Windows are owned by their callers
// (NativeWindow objects); a window's client must outlive it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "ui/font_table.h"
#include "ui/geometry.h"

namespace ui {

class PaintManager;

// What a native window reports to the toolkit (the window implementation).
class NativeWindowClient {
 public:
  virtual ~NativeWindowClient() = default;
  // Draw the client area into `cr` (origin at the window's top left).
  virtual void OnPaint(cairo_t* cr, const Rect& dirty) = 0;
  virtual void OnSizeChanged(Size size) = 0;
  virtual void OnMouseMove(Point p, int modifiers) = 0;
  virtual void OnMouseLeave() = 0;
  virtual void OnButtonDown(Point p, int modifiers) = 0;
  virtual void OnButtonUp(Point p, int modifiers) = 0;
  virtual void OnScroll(Point p, int delta) = 0;
  // True when the key was consumed.
  virtual bool OnKeyDown(int virtualKey, int modifiers) = 0;
  virtual void OnChar(wchar_t c) = 0;
  virtual void OnActivate(bool active) = 0;
  // The system asked to close the window (Alt+F4, the task bar).
  virtual void OnSystemClose() = 0;
  // True when a press at `p` starts dragging the window.
  virtual bool IsCaptionAt(Point p) = 0;
  // The controls an assistive technology reads; nullptr for none.
  virtual PaintManager* AccessibleTree() { return nullptr; }
};

// A text field the host lays over an Edit control while it is edited.
struct TextFieldParams {
  Rect rect;  // client coordinates
  std::wstring text;
  FontSpec font;
  uint32_t textColor = 0xFF000000u;
  bool password = false;
  bool readOnly = false;
  int maxChars = 0;  // 0: no limit
  std::function<void(const std::wstring&)> onChanged;
  std::function<void()> onReturn;
  std::function<void()> onDone;  // focus left the field
};

struct NativeWindowParams {
  std::wstring caption;
  class NativeWindow* owner = nullptr;
  Rect bounds;  // screen coordinates
  bool transparent = false;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual void Show(bool show, bool focus) = 0;
  virtual bool IsShown() const = 0;
  // Screen position and client size, in layout pixels.
  virtual Rect GetBounds() const = 0;
  // Device pixels to a layout pixel (GDK_SCALE, the monitor's scale).
  virtual int Scale() const = 0;
  virtual void SetBounds(const Rect& bounds) = 0;
  virtual void Invalidate(const Rect& rect) = 0;
  // Paints `rect` at once, without waiting for the loop (an animation that holds
  // the main thread between its frames).
  virtual void PaintNow(const Rect& rect) = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  virtual bool IsMinimized() const = 0;
  // A disabled window takes no input (its modal child is open).
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void Focus() = 0;
  virtual void SetTitle(const std::wstring& title) = 0;
  // The tip shown while the pointer rests on the window; empty for none.
  virtual void SetToolTip(const std::wstring& text) = 0;
  virtual std::wstring GetToolTip() const = 0;
  // Assistive technologies present the window as a dialog saying `message`.
  virtual void SetDialogMessage(const std::wstring& message) = 0;
  virtual std::wstring GetDialogMessage() const = 0;
  // PNG bytes of the icon; false when they are not an image.
  virtual bool SetIcon(std::span<const unsigned char> png) = 0;
  // Round corners of `round` pixels; {0,0} for square ones.
  virtual void SetRoundCorners(Size round) = 0;
  // False when this host edits text in the control itself.
  virtual bool ShowTextField(const TextFieldParams& params) = 0;
  virtual void HideTextField() = 0;
  // What the window shows now, as a PNG file.
  virtual bool SaveAsPng(const std::string& path) = 0;
};

// A (possibly nested) event loop.
class HostLoop {
 public:
  virtual ~HostLoop() = default;
  // Runs until Quit(); REQUIRES: not running.
  virtual void Run() = 0;
  virtual void Quit() = 0;
};

class Host {
 public:
  Host() : mainThread_(std::this_thread::get_id()) {}
  virtual ~Host() = default;

  bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

  virtual std::unique_ptr<NativeWindow> CreateNativeWindow(NativeWindowClient& client,
                                                           const NativeWindowParams& params) = 0;
  // Thread-safe: runs `task` on the main thread after the tasks posted before it.
  virtual void Post(std::function<void()> task) = 0;
  virtual std::unique_ptr<HostLoop> NewLoop() = 0;
  // A repeating timer on the main thread; returns its id (never 0).
  virtual int StartTimer(uint32_t periodMs, std::function<void()> fire) = 0;
  virtual void StopTimer(int id) = 0;
  // The folder picker, opened on `startFolder` (the picker's own choice when empty);
  // false when cancelled.
  virtual bool PickFolder(NativeWindow* owner, const std::wstring& startFolder,
                          std::wstring* folder) = 0;
  // The system's own message box with an OK button; returns when it is closed.
  virtual void ShowSystemMessage(NativeWindow* owner, const std::wstring& title,
                                 const std::wstring& text) = 0;

 private:
  std::thread::id mainThread_;
};

}  // namespace ui
