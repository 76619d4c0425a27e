/*
 * Holds what windows share and brings work from other threads onto the main one. Windows register
 * under ids, so that posted work can look them up again instead of keeping pointers. CallOnMain
 * posts a task and blocks until it has run. RunLoop stacks the running loops in running_, and
 * PostQuitMessage sets a lasting quit flag, then ends them from the innermost outwards.
 */
#include "ui/toolkit.h"

#include <algorithm>

#include "platform/diag_log.h"
#include "ui/contained_call.h"

namespace ui {

Toolkit::Toolkit(platform::Env& env, Host& host) : env_(env), host_(host) {}

Toolkit::~Toolkit() = default;

void Toolkit::SetSkinStore(std::unique_ptr<SkinStore> store) { override_ = std::move(store); }

const SkinStore* Toolkit::Skin(ResourceType type, int resourceId) {
  if (override_) return override_.get();
  auto key = std::make_pair(static_cast<int>(type), resourceId);
  auto it = skins_.find(key);
  if (it != skins_.end()) return it->second.get();
  std::unique_ptr<SkinStore> store;
  if (type == ResourceType::kZipResource) {
    auto bytes = env_.resources().Find(platform::kSkinResourceType, resourceId);
    store = SkinStore::FromArchive(bytes);
    if (!store) LOG(INFO) << " Skin resource " << resourceId << " cannot be opened";
  } else {
    store = SkinStore::FromFolder(env_.files(), env_.files().ExecutableDir());
  }
  // A store that failed to open is cached as null too, so it is tried and logged only once per
  // key.
  return skins_.emplace(key, std::move(store)).first->second.get();
}

int Toolkit::RegisterWindow(WindowImplBase* window) {
  int id = nextWindowId_++;
  windows_[id] = window;
  return id;
}

void Toolkit::UnregisterWindow(int id) { windows_.erase(id); }

WindowImplBase* Toolkit::FindWindow(int id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second;
}

void Toolkit::CallOnMain(const std::function<void()>& task) {
  if (IsMainThread()) {
    task();
    return;
  }
  struct Completion {
    platform::Mutex mutex;
    platform::CondVar signal{&mutex};
    bool finished GUARDED_BY(mutex) = false;
  } completion;
  // Capturing by reference works because the caller's frame stays in place until finished is set.
  // Signalling under the mutex keeps the caller from returning, and so destroying completion,
  // before SignalAll is done.
  host_.Post([&completion, &task] {
    // The caller is told even when the task fails.
    RunContained("call from another thread", task);
    platform::MutexLock lock(&completion.mutex);
    completion.finished = true;
    completion.signal.SignalAll();
  });
  platform::MutexLock lock(&completion.mutex);
  while (!completion.finished) completion.signal.Wait();
}

int Toolkit::MessageLoop() {
  std::unique_ptr<HostLoop> loop = host_.NewLoop();
  RunLoop(*loop);
  platform::MutexLock lock(&quitMutex_);
  return exitCode_;
}

void Toolkit::RunLoop(HostLoop& loop) {
  // The quit flag is not cleared, so no new nested loop starts after it.
  if (QuitRequested()) return;
  running_.push_back(&loop);
  loop.Run();
  running_.erase(std::find(running_.begin(), running_.end(), &loop));
}

bool Toolkit::QuitRequested() const {
  platform::MutexLock lock(&quitMutex_);
  return quit_;
}

void Toolkit::PostQuitMessage(int exitCode) {
  // Posting lets work already queued run first and keeps running_ on the main thread.
  host_.Post([this, exitCode] {
    {
      platform::MutexLock lock(&quitMutex_);
      // The first quit decides the code: 3 followed by 5 leaves 3.
      if (!quit_) exitCode_ = exitCode;
      quit_ = true;
    }
    QuitAllLoops();
  });
}

void Toolkit::QuitAllLoops() {
  for (auto it = running_.rbegin(); it != running_.rend(); ++it) (*it)->Quit();
}

}  // namespace ui
