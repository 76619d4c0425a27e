/*
 * Implements the open-file interfaces with one system call or a short sequence of them on a
 * descriptor the object owns and closes.
 */
#include "platform/open_file_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

PosixPositionedFile::~PosixPositionedFile() { close(fd_); }

// pwrite leaves the descriptor's own position alone, so concurrent writers need no lock.
int64_t PosixPositionedFile::WriteAt(const char* data, size_t size, int64_t offset) {
  return pwrite(fd_, data, size, static_cast<off_t>(offset));
}

int PosixPositionedFile::Reserve(int64_t size) {
  struct stat info;
  if (fstat(fd_, &info) != 0) return errno;
  if (info.st_size >= size) return 0;
  // Mode 0 also raises the file's size and keeps the data already in it.
  if (fallocate(fd_, 0, 0, static_cast<off_t>(size)) == 0) return 0;
  // File systems without allocation get a sparse file; a full disk is final.
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  return ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int PosixPositionedFile::SyncData() { return fdatasync(fd_) == 0 ? 0 : errno; }

PosixSequentialFile::~PosixSequentialFile() { close(fd_); }

int64_t PosixSequentialFile::Read(char* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(fd_, buffer, size);
    // Only an interrupted read is repeated; errno means something only when n is negative.
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace platform
