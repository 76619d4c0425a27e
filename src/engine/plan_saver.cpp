/*
 * One thread takes the latest snapshot from a single slot and writes it with the mutex released,
 * so queueing does not wait for the disk. The counters number the snapshots: queued_ ahead of
 * taken_ means work for the thread, and written_ releases a caller waiting in saveAndWait.
 */
#include "engine/plan_saver.h"

PlanSaver::PlanSaver(const platform::FileSystem& files, std::wstring path,
                     std::function<bool()> makeDurable)
    : files_(files), path_(std::move(path)), makeDurable_(std::move(makeDurable)) {
  thread_ = std::thread([this] { run(); });
}

PlanSaver::~PlanSaver() { finish(); }

void PlanSaver::save(std::string snapshot) { queue(std::move(snapshot)); }

void PlanSaver::saveAndWait(std::string snapshot) {
  uint64_t ticket = queue(std::move(snapshot));
  platform::MutexLock lock(&mutex_);
  while (written_ < ticket) changed_.Wait();
}

void PlanSaver::finish() {
  {
    platform::MutexLock lock(&mutex_);
    stopping_ = true;
  }
  changed_.SignalAll();
  if (thread_.joinable()) thread_.join();
}

uint64_t PlanSaver::queue(std::string snapshot) {
  uint64_t ticket;
  {
    platform::MutexLock lock(&mutex_);
    pending_ = std::move(snapshot);
    ticket = ++queued_;
  }
  changed_.SignalAll();
  return ticket;
}

void PlanSaver::run() {
  for (;;) {
    std::string snapshot;
    uint64_t ticket;
    {
      platform::MutexLock lock(&mutex_);
      while (taken_ == queued_ && !stopping_) changed_.Wait();
      // Stopping ends the loop only when nothing is left to take, so a snapshot queued before
      // finish() still gets its turn.
      if (taken_ == queued_) return;
      snapshot = std::move(pending_);
      // If 3 and 4 were queued while 2 was being written, the slot holds 4, and written_ then goes
      // from 2 to 4.
      ticket = taken_ = queued_;
    }
    write(snapshot);
    {
      platform::MutexLock lock(&mutex_);
      written_ = ticket;
    }
    changed_.SignalAll();
  }
}

void PlanSaver::write(const std::string& snapshot) {
  if (makeDurable_()) files_.WriteFileAtomic(path_, snapshot);
}
