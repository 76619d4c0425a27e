// CAlientWnd: the overlay hint window the start button opens when the product is
// started with an overlay duration. A frameless, see-through 320x320 window in the
// middle of the screen runs the ring animation (one frame of "skin/gif/bgNN.png"
// every 50 ms; a frame the skin lacks leaves the previous one in place) while its
// launch thread starts the product, waits the overlay duration (on the Env's
// clock), sends ("CrashRate", "Close") at once and posts WM_USER+2, on which the
// window ends the process with exit code 0. A product that cannot be started gets
// the system message box with the shortcut hint first; the window keeps
// animating under it.
//
// Threads: the window belongs to the main thread; the launch thread reaches it
// only through a posted message and the toolkit's CallOnMain. The object joins its
// launch thread when destroyed. The system close command is ignored: the overlay
// ends by itself, and a window gone early would leave the process running hidden.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "platform/env.h"
#include "telemetry/event_tracker.h"
#include "ui/window_impl_base.h"

// What the overlay needs from the program.
struct AlientServices {
  platform::Env* env = nullptr;
  EventTracker* events = nullptr;
  // Ends the process at once with exit code 0.
  std::function<void()> endProcess;
};

class CAlientWnd : public ui::WindowImplBase {
 public:
  // `command` is the product's executable path in double quotes; `title` the
  // software name (the window's caption).
  CAlientWnd(ui::Toolkit& toolkit, int adminFlag, std::wstring command, std::wstring title,
             int overlayDuration, int languageIndex, AlientServices services);
  ~CAlientWnd() override;

  // Opens an overlay made with new and runs its modal loop, which in the product
  // never returns (the process ends inside). False when the window could not be
  // made (the object is deleted then). When the loop ends without the window's
  // end (a quit of the whole program), the window is deleted here.
  static bool Open(CAlientWnd* window);

  // The ring frame shown for a frame count (mod 21).
  static std::wstring FrameImage(int frame);

  std::wstring GetSkinFolder() override { return L"skin\\"; }
  std::wstring GetSkinFile() override { return L"transWnd.xml"; }
  void InitWindow() override;
  void OnFinalMessage() override;
  int64_t HandleMessage(uint32_t msg, int64_t wParam, int64_t lParam) override;
  int64_t OnSysCommand(int64_t command, int64_t lParam, bool& handled) override;

 private:
  static void LaunchThreadFunc(CAlientWnd* window);
  void NextFrame();
  void ShowStartFailure();

  int adminFlag_;
  std::wstring command_;
  std::wstring title_;
  int overlayDuration_;
  int languageIndex_;
  AlientServices services_;
  ui::Control* foreImage_ = nullptr;
  std::thread launchThread_;
};
