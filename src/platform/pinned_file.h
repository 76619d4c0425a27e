// PinnedFile: a program opened once, so that the bytes checked and the bytes started
// are the same whatever is renamed in its folder chain afterwards.
//
// Open refuses what someone else could have written or put in place: a symbolic link
// (the last part of the path is not followed), anything but a regular file, a file
// not owned by our effective uid, and one with the group or other write bit. Only we
// can then change its bytes, and a rename of the path or of a folder above it no
// longer reaches them: read it through ReadAt or Reader, start it with
// SpawnRequest::programFd = fd().
//
// Owns its descriptor (close-on-exec, above the standard streams) and closes it when
// destroyed; it must outlive its readers and every Spawn that names it. Reads are
// positioned, so one object may be read from several threads and readers share no
// position. Failures are errno values; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/open_file.h"

namespace platform {

class PinnedFile {
 public:
  // 0 and the file, else the errno value (ELOOP a link, EINVAL not a regular file,
  // EPERM another owner or a write bit for others, or what open gave) and the
  // refusal in words in `*problem`.
  static int Open(const std::wstring& path, std::unique_ptr<PinnedFile>* file,
                  std::string* problem);
  ~PinnedFile();
  PinnedFile(const PinnedFile&) = delete;
  PinnedFile& operator=(const PinnedFile&) = delete;

  // The path it was opened by (for log lines; it may name other bytes by now).
  const std::wstring& path() const { return path_; }
  int fd() const { return fd_; }
  // The size when it was opened; only we can change it.
  uint64_t size() const { return size_; }
  // Up to `size` bytes at `offset`: the count, 0 at the end, -1 on error.
  int64_t ReadAt(char* buffer, size_t size, uint64_t offset) const;
  // Reads the file from its first byte.
  std::unique_ptr<SequentialFile> Reader() const;

 private:
  PinnedFile(std::wstring path, int fd, uint64_t size)
      : path_(std::move(path)), fd_(fd), size_(size) {}

  std::wstring path_;
  int fd_;
  uint64_t size_;
};

}  // namespace platform
