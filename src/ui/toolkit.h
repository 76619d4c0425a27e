// Toolkit: what all windows of the program share: the Env, the host, the skins and
// the image cache; the main thread's message loop and the calls other threads make
// into it.
//
// Built once on the main thread (the host's) and kept until every window is gone.
// PostToMain, CallOnMain and PostQuitMessage may be called from any thread; the
// rest from the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/mutex.h"
#include "ui/host.h"
#include "ui/image_cache.h"
#include "ui/skin_store.h"

namespace ui {

class WindowImplBase;

class Toolkit {
 public:
  Toolkit(platform::Env& env, Host& host);
  ~Toolkit();

  platform::Env& env() const { return env_; }
  Host& host() const { return host_; }
  ImageCache& images() { return images_; }

  // The skin a window names by resource type and id, opened on first use; nullptr
  // (logged) when it does not exist. A store set with SetSkinStore replaces them all.
  const SkinStore* Skin(ResourceType type, int resourceId);
  void SetSkinStore(std::unique_ptr<SkinStore> store);

  // Windows by id (the toolkit's window handles); main thread only. Ids are
  // never reused, so a message for a window that is gone finds nothing.
  int RegisterWindow(WindowImplBase* window);
  void UnregisterWindow(int id);
  WindowImplBase* FindWindow(int id) const;

  bool IsMainThread() const { return host_.IsMainThread(); }
  // Runs `task` on the main thread after everything posted before it.
  void PostToMain(std::function<void()> task) { host_.Post(std::move(task)); }
  // Runs `task` on the main thread and waits for it; on the main thread it runs at
  // once. REQUIRES: the main thread runs (or will run) a message loop.
  void CallOnMain(const std::function<void()>& task);

  // Runs the main loop until a quit message arrives; returns its exit code.
  int MessageLoop();
  // Runs `loop` (a nested loop of a modal window) unless a quit is under way.
  void RunLoop(HostLoop& loop);
  // Ends every running loop, the nested ones first, and the main loop.
  void PostQuitMessage(int exitCode = 0);
  bool QuitRequested() const;

 private:
  void QuitAllLoops();

  platform::Env& env_;
  Host& host_;
  ImageCache images_;
  std::unique_ptr<SkinStore> override_;
  std::map<std::pair<int, int>, std::unique_ptr<SkinStore>> skins_;
  std::vector<HostLoop*> running_;          // main thread only
  std::map<int, WindowImplBase*> windows_;  // main thread only
  int nextWindowId_ = 1;
  mutable platform::Mutex quitMutex_;
  bool quit_ GUARDED_BY(quitMutex_) = false;
  int exitCode_ GUARDED_BY(quitMutex_) = 0;
};

}  // namespace ui
