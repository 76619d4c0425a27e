// FaultyFileSystem: the real file system, but its open files can be made to fail
// as a full disk and a broken read do, and it remembers what a power loss would
// leave of a target file (its bytes as of its last SyncData).
//
// Set the switches before the files are opened; the counters may be read at any time.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "platform/env.h"
#include "platform/file_system.h"

namespace enginetest {

class FaultyFileSystem : public platform::FileSystem {
 public:
  FaultyFileSystem() : platform::FileSystem(platform::KnownFolders()) {}

  // Files may not grow past this: a write stops short at it and then fails with
  // ENOSPC, and Reserve beyond it fails with ENOSPC.
  int64_t capacity = std::numeric_limits<int64_t>::max();
  // Reads fail (-1) after the first block.
  bool failReads = false;
  // Called with the path of every file about to be opened for update.
  std::function<void(const std::wstring& path)> beforeOpenForUpdate;
  // Called with the path of every file just replaced by an atomic write, on the
  // writing thread.
  std::function<void(const std::wstring& path)> afterAtomicWrite;

  std::unique_ptr<platform::PositionedFile> OpenForUpdate(const std::wstring& path, bool* created,
                                                          int* error) const override;
  std::unique_ptr<platform::SequentialFile> OpenForReading(const std::wstring& path) const override;
  using platform::FileSystem::WriteFileAtomic;
  bool WriteFileAtomic(const std::wstring& path,
                       const std::function<bool(FILE*)>& write) const override;

  // The target's bytes as they stood at its last SyncData (empty before the first).
  std::string Durable() const;

  // Called by the files it hands out.
  void RecordSync(const std::wstring& path) const;

 private:
  mutable std::mutex mutex_;
  mutable std::string durable_;
};

// An Env of the real system whose file part is `files` (owned by the Env).
std::unique_ptr<platform::Env> EnvWithFiles(std::unique_ptr<platform::FileSystem> files);

}  // namespace enginetest
