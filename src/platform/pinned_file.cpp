#include "platform/pinned_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/paths.h"

namespace platform {
namespace {

class PinnedReader : public SequentialFile {
 public:
  explicit PinnedReader(const PinnedFile& file) : file_(file) {}
  int64_t Read(char* buffer, size_t size) override {
    int64_t got = file_.ReadAt(buffer, size, position_);
    if (got > 0) position_ += static_cast<uint64_t>(got);
    return got;
  }

 private:
  const PinnedFile& file_;
  uint64_t position_ = 0;
};

// 0 when `info` is a file only we can have written, else the errno and why not.
int Refusal(const struct stat& info, std::string* problem) {
  char text[96];
  if (!S_ISREG(info.st_mode)) {
    *problem = "not a regular file";
    return EINVAL;
  }
  if (info.st_uid != geteuid()) {
    snprintf(text, sizeof text, "owned by uid %u, not by uid %u", info.st_uid, geteuid());
    *problem = text;
    return EPERM;
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    snprintf(text, sizeof text, "writable by group or others (mode %04o)", info.st_mode & 07777);
    *problem = text;
    return EPERM;
  }
  return 0;
}

// `fd` moved to 3 or above, so that a child's standard streams can never land on it.
int LiftAboveStandardStreams(int fd) {
  if (fd > 2) return fd;
  int lifted = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return lifted;
}

}  // namespace

int PinnedFile::Open(const std::wstring& path, std::unique_ptr<PinnedFile>* file,
                     std::string* problem) {
  // Non-blocking, so that a FIFO put in its place returns at once and is refused.
  int fd = open(ToNativePath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) fd = LiftAboveStandardStreams(fd);
  if (fd < 0) {
    int error = errno;
    *problem =
        error == ELOOP ? "a symbolic link" : "cannot be opened, errno " + std::to_string(error);
    return error;
  }
  struct stat info;
  int error = fstat(fd, &info) == 0 ? Refusal(info, problem) : errno;
  if (error != 0) {
    if (problem->empty()) *problem = "cannot be examined, errno " + std::to_string(error);
    close(fd);
    return error;
  }
  file->reset(new PinnedFile(path, fd, static_cast<uint64_t>(info.st_size)));
  return 0;
}

PinnedFile::~PinnedFile() { close(fd_); }

int64_t PinnedFile::ReadAt(char* buffer, size_t size, uint64_t offset) const {
  for (;;) {
    ssize_t got = pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

std::unique_ptr<SequentialFile> PinnedFile::Reader() const {
  return std::make_unique<PinnedReader>(*this);
}

}  // namespace platform
