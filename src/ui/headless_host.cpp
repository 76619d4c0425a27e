/*
 * Runs the toolkit without a display, keeping windows, timers and scripted answers in memory. A
 * Loop calls RunOne until it is told to quit; RunOne prefers a posted task to a due timer, and
 * Idle takes over when there is neither. The loops share the host's one task queue and timer list,
 * so a nested loop started by a task goes on serving both. Windows belong to their callers and
 * enter themselves in windows_ only as plain pointers, so the host must outlive them.
 */
#include "ui/headless_host.h"

#include <algorithm>

#include "platform/paths.h"
#include "ui/contained_call.h"
#include "ui/image_cache.h"
#include "ui/off_screen.h"

namespace ui {

namespace {

// The wait is kept short so that a loop soon looks at the timers and its quit flag again.
constexpr int kIdleWaitMs = 5;

}  // namespace

class HeadlessHost::Window : public NativeWindow {
 public:
  Window(HeadlessHost& host, NativeWindowClient& client, const NativeWindowParams& params)
      : host_(host), client_(client), bounds_(params.bounds), title_(params.caption) {}
  ~Window() override { host_.Forget(this); }

  void Show(bool show, bool focus) override {
    shown_ = show;
    if (show) minimized_ = false;
    // Unlike a real window system, activation is reported inside the call.
    if (show && focus) client_.OnActivate(true);
  }
  bool IsShown() const override { return shown_; }
  Rect GetBounds() const override { return bounds_; }
  int Scale() const override { return host_.scale_; }
  void SetBounds(const Rect& bounds) override {
    bool resized = bounds.width() != bounds_.width() || bounds.height() != bounds_.height();
    bounds_ = bounds;
    // Sent after bounds_ is stored, so the client reads the new bounds; a plain move sends
    // nothing.
    if (resized) client_.OnSizeChanged(Size{bounds.width(), bounds.height()});
  }
  void Invalidate(const Rect&) override {}
  void PaintNow(const Rect&) override {}
  void Minimize() override { minimized_ = true; }
  void Restore() override { minimized_ = false; }
  bool IsMinimized() const override { return minimized_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool IsEnabled() const override { return enabled_; }
  void Focus() override { client_.OnActivate(true); }
  void SetTitle(const std::wstring& title) override { title_ = title; }
  void SetToolTip(const std::wstring& text) override { toolTip_ = text; }
  std::wstring GetToolTip() const override { return toolTip_; }
  void SetDialogMessage(const std::wstring& message) override { dialogMessage_ = message; }
  std::wstring GetDialogMessage() const override { return dialogMessage_; }
  // The icon is not kept; the result only tells whether the PNG could be decoded.
  bool SetIcon(std::span<const unsigned char> png) override { return DecodePng(png) != nullptr; }
  void SetRoundCorners(Size) override {}
  // False means no native field was opened; the callbacks in the parameters are never called.
  bool ShowTextField(const TextFieldParams&) override { return false; }
  void HideTextField() override {}
  bool SaveAsPng(const std::string& path) override {
    return PaintToPng(client_, Size{bounds_.width(), bounds_.height()}, Scale(), path);
  }

 private:
  HeadlessHost& host_;
  NativeWindowClient& client_;
  Rect bounds_;
  std::wstring title_;
  std::wstring toolTip_;
  std::wstring dialogMessage_;
  bool shown_ = false;
  bool minimized_ = false;
  bool enabled_ = true;
};

class HeadlessHost::Loop : public HostLoop {
 public:
  explicit Loop(HeadlessHost& host) : host_(host) {}
  void Run() override {
    // Resetting the flag lets a loop run again, so a Quit before Run has no effect. A Quit during
    // a task takes hold once that task returns.
    quit_ = false;
    while (!quit_) {
      if (!host_.RunOne()) host_.Idle();
    }
  }
  void Quit() override { quit_ = true; }

 private:
  HeadlessHost& host_;
  bool quit_ = false;
};

HeadlessHost::HeadlessHost(platform::Clock& clock) : clock_(clock) {}

HeadlessHost::~HeadlessHost() = default;

std::unique_ptr<NativeWindow> HeadlessHost::CreateNativeWindow(NativeWindowClient& client,
                                                               const NativeWindowParams& params) {
  auto window = std::make_unique<Window>(*this, client, params);
  windows_.push_back(window.get());
  return window;
}

void HeadlessHost::Forget(Window* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

std::vector<NativeWindow*> HeadlessHost::Windows() const {
  return std::vector<NativeWindow*>(windows_.begin(), windows_.end());
}

void HeadlessHost::Post(std::function<void()> task) { tasks_.Push(std::move(task)); }

std::unique_ptr<HostLoop> HeadlessHost::NewLoop() { return std::make_unique<Loop>(*this); }

int HeadlessHost::StartTimer(uint32_t periodMs, std::function<void()> fire) {
  int id = nextTimer_++;
  // The due tick may wrap past 32 bits; RunOne's comparison allows for that.
  timers_.push_back(Timer{id, periodMs, clock_.TickCount() + periodMs, std::move(fire)});
  return id;
}

void HeadlessHost::StopTimer(int id) {
  timers_.erase(
      std::remove_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; }),
      timers_.end());
}

bool HeadlessHost::RunOne() {
  // An empty function means the queue had nothing. Timers wait as long as tasks keep coming.
  if (std::function<void()> task = tasks_.Pop()) {
    RunContained("posted message", task);
    return true;
  }
  uint32_t now = clock_.TickCount();
  for (Timer& timer : timers_) {
    // The signed difference survives the wrap of the tick counter: with now at 5 and due at
    // 0xFFFFFFFB it is 10, so the timer is due. This holds while the two are less than 2^31 ms
    // apart.
    if (static_cast<int32_t>(now - timer.due) < 0) continue;
    // Like a window timer, one firing however late it is.
    timer.due = now + std::max<uint32_t>(timer.period, 1);
    // The next due tick counts from now: a 100 ms timer due at 100 but seen at 350 fires once and
    // is next due at 450.
    std::function<void()> fire = timer.fire;  // the timer may be stopped by its callback
    RunContained("timer", fire);
    // Leaves the loop at once, because the callback may have started or stopped timers and so
    // invalidated the iteration.
    return true;
  }
  return false;
}

void HeadlessHost::RunUntilIdle() {
  // Ends under a clock that stands still, since a fired timer is due at least one tick later, but
  // not while tasks keep posting new ones.
  while (RunOne()) {
  }
}

void HeadlessHost::Idle() {
  if (!idleSteps_.empty()) {
    std::function<void()> step = std::move(idleSteps_.front());
    // Removed before it runs, so a step may add steps or run a nested loop that takes the next
    // one.
    idleSteps_.pop_front();
    step();
    return;
  }
  tasks_.WaitFor(kIdleWaitMs);
}

void HeadlessHost::AddIdleStep(std::function<void()> step) {
  idleSteps_.push_back(std::move(step));
}

void HeadlessHost::AddFolderAnswer(std::optional<std::wstring> folder) {
  folderAnswers_.push_back(std::move(folder));
}

bool HeadlessHost::PickFolder(NativeWindow*, const std::wstring& startFolder,
                              std::wstring* folder) {
  // Recorded before the answer is looked up, so cancelled pickers count too; on a cancel *folder
  // is left untouched.
  pickerStarts_.push_back(startFolder);
  if (folderAnswers_.empty()) return false;
  std::optional<std::wstring> answer = std::move(folderAnswers_.front());
  folderAnswers_.pop_front();
  if (!answer) return false;
  *folder = *answer;
  return true;
}

void HeadlessHost::ShowSystemMessage(NativeWindow*, const std::wstring&, const std::wstring& text) {
  messages_.push_back(text);
}

}  // namespace ui
