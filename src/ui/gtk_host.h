// GtkHost: the toolkit's windows on GTK 3. Posted tasks run from GLib idle
// sources one at a time in the order posted, timers are GLib timeouts, nested
// loops are GMainLoops on the default context, and the folder picker and the
// message box are GTK's own dialogs.
//
// Create() opens the display (nullptr when there is none) and puts the real
// monitor into the Env. Build it on the thread that will run the loops.
#pragma once

#include <map>
#include <memory>

#include "platform/env.h"
#include "ui/host.h"
#include "ui/task_queue.h"

namespace ui {

class GtkHost : public Host {
 public:
  static std::unique_ptr<GtkHost> Create(platform::Env& env);
  ~GtkHost() override;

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

 private:
  GtkHost() = default;
  static int RunOneTask(void* self);

  TaskQueue tasks_;
  std::map<int, unsigned> timers_;  // our id -> GLib source id
  int nextTimer_ = 1;
};

}  // namespace ui
