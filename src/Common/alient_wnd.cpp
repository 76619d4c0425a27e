/*
 * Plays a ring animation in a modal window while a second thread starts a program and sleeps out
 * the display time. InitWindow sets both going: timer messages lead to NextFrame on the main
 * thread, and LaunchThreadFunc finishes by posting kMsgEndProcess, which HandleMessage turns into
 * the endProcess call. A failed start replaces the sleep with a message box, then takes the same
 * way out.
 */
#include "Common/alient_wnd.h"

#include <cwchar>
#include <utility>

#include "Common/skin_language.h"
#include "platform/code_page.h"
#include "platform/diag_log.h"
#include "system/process_launch.h"

namespace {

constexpr int kFrameTimer = 1000;
constexpr uint32_t kFramePeriodMs = 50;
// Frames 0 to 20; at 50 ms each, one turn of the ring takes 1050 ms.
constexpr int kFrameCount = 21;
// From the launch thread: the overlay's time is up.
constexpr uint32_t kMsgEndProcess = ui::kWmUser + 2;

// Numbers the ring's frames for the whole process; main thread only.
int frameCounter = 0;

}  // namespace

CAlientWnd::CAlientWnd(ui::Toolkit& toolkit, int adminFlag, std::wstring command,
                       std::wstring title, int overlayDuration, int languageIndex,
                       AlientServices services)
    : WindowImplBase(toolkit),
      adminFlag_(adminFlag),
      command_(std::move(command)),
      title_(std::move(title)),
      overlayDuration_(overlayDuration),
      languageIndex_(languageIndex),
      services_(std::move(services)) {}

CAlientWnd::~CAlientWnd() {
  // The thread works through a raw pointer to this object, so it must end before the members go.
  // It is not joinable when InitWindow never ran.
  if (launchThread_.joinable()) launchThread_.join();
}

bool CAlientWnd::Open(CAlientWnd* window) {
  // Shown by the modal loop once centred, not where it is made.
  constexpr uint32_t kStyle = ui::kWsPopup | ui::kWsBorder | ui::kWsSysMenu | ui::kWsDlgFrame |
                              ui::kWsClipSiblings | ui::kWsClipChildren;
  if (!window->Create(nullptr, window->title_, kStyle, 0, 0, 600, 400)) {
    LOG(INFO) << " The overlay window could not be created";
    delete window;
    return false;
  }
  window->CenterWindow();
  window->ShowModal();
  if (window->IsWindow()) delete window;
  return true;
}

std::wstring CAlientWnd::FrameImage(int frame) {
  wchar_t name[32];
  // The number is padded to two digits: frame 22 gives 22 % 21 = 1, so "skin/gif/bg01.png".
  std::swprintf(name, sizeof name / sizeof name[0], L"skin/gif/bg%.2d.png", frame % kFrameCount);
  return name;
}

void CAlientWnd::InitWindow() {
  foreImage_ = FindControl(L"foreImage");
  if (!foreImage_) LOG(INFO) << " The overlay has no ring layer \"foreImage\"";
  SetTimer(kFrameTimer, kFramePeriodMs);
  launchThread_ = std::thread(LaunchThreadFunc, this);
}

void CAlientWnd::OnFinalMessage() { delete this; }

int64_t CAlientWnd::HandleMessage(uint32_t msg, int64_t wParam, int64_t lParam) {
  if (msg == ui::kWmTimer) {
    NextFrame();
  } else if (msg == kMsgEndProcess) {
    services_.endProcess();
  }
  return WindowImplBase::HandleMessage(msg, wParam, lParam);
}

int64_t CAlientWnd::OnSysCommand(int64_t command, int64_t lParam, bool& handled) {
  if (command != ui::kScClose) return WindowImplBase::OnSysCommand(command, lParam, handled);
  handled = true;
  return 0;
}

void CAlientWnd::NextFrame() {
  std::wstring image = FrameImage(frameCounter);
  // Counted even when nothing can be drawn, so a missing frame still takes up its 50 ms.
  ++frameCounter;
  if (!foreImage_) return;
  ui::PaintManager& pm = GetPaintManager();
  // A frame the skin lacks (logged once by the cache) keeps the previous one.
  if (!toolkit().images().Exists(pm.skin(), pm.skinFolder(), platform::ToUtf8(image))) return;
  foreImage_->SetBkImage(image);
}

void CAlientWnd::ShowStartFailure() {
  toolkit().CallOnMain([this] {
    lang::LanguageFile file;
    std::wstring text;
    // If the language file cannot be loaded the text stays empty and the box is shown all the
    // same.
    if (lang::LoadLanguageFile(GetPaintManager().skin(), languageIndex_, &file)) {
      text = file.Text(L"message_page", L"ClickShortcutToLaunchText");
    }
    toolkit().host().ShowSystemMessage(nullptr, L"", text);
  });
}

void CAlientWnd::LaunchThreadFunc(CAlientWnd* window) {
  platform::Env& env = *window->services_.env;
  if (FuntionImpl::StartTargetMainExe(env, *window->services_.events, window->command_,
                                      window->adminFlag_) == -1) {
    window->ShowStartFailure();
  } else {
    // The duration is in seconds: 5 becomes 5000 ms.
    env.clock().SleepMs(static_cast<uint32_t>(window->overlayDuration_) * 1000u);
  }
  // Sent before the post, because handling that message calls endProcess.
  window->services_.events->TrackEvent("CrashRate", "Close", "", true);
  window->PostMessage(kMsgEndProcess);
}
