// PlanSaver: writes the resume file of one download off the controller's path.
//
// A snapshot is the plan's text as it stood at a save point, so it counts only bytes
// the workers had written to the target by then. The saver's thread first makes the
// target durable (`makeDurable`, false when the flush failed: the snapshot is then
// dropped) and only then replaces the resume file atomically, so a saved plan never
// counts bytes the disk has not got. Saves are written in order; a snapshot that a
// newer one overtakes before its turn is skipped.
//
// The downloader owns it. The thread starts with the object and ends in finish() (or
// the destructor), after what is queued is written. save() and saveAndWait() are
// called from one thread (the controller), and not after finish().
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/file_system.h"
#include "platform/mutex.h"

class PlanSaver {
 public:
  // `files` is not owned; `path` is the resume file.
  PlanSaver(const platform::FileSystem& files, std::wstring path,
            std::function<bool()> makeDurable);
  ~PlanSaver();
  PlanSaver(const PlanSaver&) = delete;
  PlanSaver& operator=(const PlanSaver&) = delete;

  // Queues `snapshot` and returns at once.
  void save(std::string snapshot);
  // Queues `snapshot` and returns once it is written (or dropped).
  void saveAndWait(std::string snapshot);
  // Writes what is queued and ends the thread.
  void finish();

 private:
  uint64_t queue(std::string snapshot);
  void run();
  void write(const std::string& snapshot);

  const platform::FileSystem& files_;
  std::wstring path_;
  std::function<bool()> makeDurable_;
  platform::Mutex mutex_;
  platform::CondVar changed_{&mutex_};
  std::string pending_ GUARDED_BY(mutex_);
  uint64_t queued_ GUARDED_BY(mutex_) = 0;   // number of the latest snapshot queued
  uint64_t taken_ GUARDED_BY(mutex_) = 0;    // ... taken by the thread
  uint64_t written_ GUARDED_BY(mutex_) = 0;  // ... whose write ended
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};
