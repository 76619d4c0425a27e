// The open files of the real file system: one descriptor each, closed on destruction.
#pragma once

#include "platform/open_file.h"

namespace platform {

class PosixPositionedFile : public PositionedFile {
 public:
  explicit PosixPositionedFile(int fd) : fd_(fd) {}
  ~PosixPositionedFile() override;
  int64_t WriteAt(const char* data, size_t size, int64_t offset) override;
  int Reserve(int64_t size) override;
  int SyncData() override;

 private:
  int fd_;
};

class PosixSequentialFile : public SequentialFile {
 public:
  explicit PosixSequentialFile(int fd) : fd_(fd) {}
  ~PosixSequentialFile() override;
  int64_t Read(char* buffer, size_t size) override;

 private:
  int fd_;
};

}  // namespace platform
