// PositionedFile and SequentialFile: open files handed out by FileSystem, so that a
// test Env can put a full disk or a failing read behind them.
//
// A PositionedFile is written at explicit offsets; several threads may write it at
// once (each write is one call of the system). A SequentialFile is read from the
// start in blocks by one thread. Both close their file when destroyed. Failures
// return -1 or an errno value; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class PositionedFile {
 public:
  virtual ~PositionedFile() = default;
  // Writes up to `size` bytes at `offset`; the count written (a full disk writes
  // fewer), or -1 with errno set.
  virtual int64_t WriteAt(const char* data, size_t size, int64_t offset) = 0;
  // Makes the file at least `size` bytes long: the room is allocated where the file
  // system can, else the file is extended sparsely. 0, or the errno value (ENOSPC
  // when the room is not there).
  virtual int Reserve(int64_t size) = 0;
  // Puts the written data on stable storage. 0, or the errno value.
  virtual int SyncData() = 0;
};

class SequentialFile {
 public:
  virtual ~SequentialFile() = default;
  // Reads the next bytes into `buffer`; the count read, 0 at the end, -1 on error.
  virtual int64_t Read(char* buffer, size_t size) = 0;
};

}  // namespace platform
