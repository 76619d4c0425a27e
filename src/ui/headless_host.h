// HeadlessHost: a host with no screen and no input devices, for tests and for
// rendering layouts to PNG. Its loops run posted tasks in order and fire timers
// by the ticks of the clock it is given (a ManualClock makes time move only when
// the test says so). When a loop has nothing to do it runs the next step of the
// idle script, if any, else waits briefly for work from other threads.
// The folder picker answers from a queue of scripted answers (none: cancelled)
// and records the folder it was opened on;
// system message boxes are recorded and return at once. Windows keep their
// bounds and state in memory and paint only when saved as PNG.
// Main thread only, except Post.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "ui/host.h"
#include "ui/task_queue.h"

namespace ui {

class HeadlessHost : public Host {
 public:
  explicit HeadlessHost(platform::Clock& clock);
  ~HeadlessHost() override;

  std::unique_ptr<NativeWindow> CreateNativeWindow(NativeWindowClient& client,
                                                   const NativeWindowParams& params) override;
  void Post(std::function<void()> task) override;
  std::unique_ptr<HostLoop> NewLoop() override;
  int StartTimer(uint32_t periodMs, std::function<void()> fire) override;
  void StopTimer(int id) override;
  bool PickFolder(NativeWindow* owner, const std::wstring& startFolder,
                  std::wstring* folder) override;
  void ShowSystemMessage(NativeWindow* owner, const std::wstring& title,
                         const std::wstring& text) override;

  // Runs one posted task or one due timer; false when there was none.
  bool RunOne();
  // Runs tasks and due timers until none is left.
  void RunUntilIdle();

  // Steps run, one each time a loop has nothing else to do.
  void AddIdleStep(std::function<void()> step);
  // Answers of the folder picker, in order; std::nullopt is a cancel.
  void AddFolderAnswer(std::optional<std::wstring> folder);
  // The folders the picker was opened on, in order.
  const std::vector<std::wstring>& PickerStartFolders() const { return pickerStarts_; }
  // Texts of the system message boxes shown so far.
  const std::vector<std::wstring>& SystemMessages() const { return messages_; }
  // The scale the windows report (1 unless set), as GDK_SCALE sets it.
  void SetScale(int scale) { scale_ = scale; }
  // Native windows alive now, in creation order.
  std::vector<NativeWindow*> Windows() const;

 private:
  class Window;
  class Loop;
  struct Timer {
    int id;
    uint32_t period;
    uint32_t due;
    std::function<void()> fire;
  };

  // Runs an idle step or waits a little; used by loops with nothing to do.
  void Idle();
  void Forget(Window* window);

  platform::Clock& clock_;
  TaskQueue tasks_;
  std::vector<Timer> timers_;
  int nextTimer_ = 1;
  int scale_ = 1;
  std::deque<std::function<void()>> idleSteps_;
  std::deque<std::optional<std::wstring>> folderAnswers_;
  std::vector<std::wstring> pickerStarts_;
  std::vector<std::wstring> messages_;
  std::vector<Window*> windows_;
};

}  // namespace ui
