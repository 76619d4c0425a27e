/*
 * Workers cycle between two lists: dispatch moves one to busy_, the worker itself sets finished_
 * when its task is done, and reclaimFinished moves it back to idle_. A finished worker therefore
 * cannot get new work until the controller has called reclaimFinished.
 */
#include "engine/thread_manager.h"

#include "platform/sync.h"

CThreadManager::CThreadManager() : writeLock_(platform::NamedMutex("mutex_for_downloadthread")) {}

CThreadManager::~CThreadManager() { endWorkers(); }

int CThreadManager::createThreads(int count) {
  for (int i = 0; i < count; ++i) addWorker(std::make_unique<CThread>(writeLock_));
  return count;
}

void CThreadManager::addWorker(std::unique_ptr<CThread> worker) {
  // Must precede start(), since the worker's thread reads the pointer without a lock.
  worker->signalWhenIdle(&finished_);
  worker->start();
  idle_.push_back(std::move(worker));
}

int CThreadManager::dispatch(Task* task) {
  if (idle_.empty()) return 0;
  std::unique_ptr<CThread> worker = std::move(idle_.back());
  idle_.pop_back();
  worker->assign(task);
  busy_.push_back(std::move(worker));
  return 1;
}

void CThreadManager::reclaimFinished() {
  std::vector<std::unique_ptr<CThread>> stillBusy;
  for (auto& worker : busy_) {
    if (worker->state() == ThreadIdle) {
      idle_.push_back(std::move(worker));
    } else {
      stillBusy.push_back(std::move(worker));
    }
  }
  busy_ = std::move(stillBusy);
}

void CThreadManager::stopAll() {
  for (auto& worker : idle_) worker->requestExit();
}

void CThreadManager::endWorkers() {
  for (auto* list : {&idle_, &busy_}) {
    // Every worker is asked to end before the first join, so running tasks wind down side by side
    // instead of one after another.
    for (auto& worker : *list) worker->requestExit();
  }
  for (auto* list : {&idle_, &busy_}) {
    for (auto& worker : *list) worker->join();
    list->clear();
  }
}
