/*
 * Puts a layer over the real file system so that tests can provoke a full disk or a broken read
 * and see what the last sync made durable. The overrides let the base class do the work, then wrap
 * the opened file or run a hook around the call. An update file asks its owner for the capacity at
 * each write and reports successful syncs back, so the owner must outlive it.
 */
#include "faulty_file_system.h"

#include <errno.h>

#include <algorithm>

namespace enginetest {
namespace {

class FaultyPositionedFile : public platform::PositionedFile {
 public:
  FaultyPositionedFile(std::unique_ptr<platform::PositionedFile> real,
                       const FaultyFileSystem& owner, std::wstring path)
      : real_(std::move(real)), owner_(owner), path_(std::move(path)) {}

  int64_t WriteAt(const char* data, size_t size, int64_t offset) override {
    // With a capacity of 100, 30 bytes at offset 90 are cut to the 10 that fit; the next write, at
    // 100, has no room and fails.
    int64_t room = owner_.capacity - offset;
    if (room <= 0) {
      errno = ENOSPC;
      return -1;
    }
    return real_->WriteAt(data, static_cast<size_t>(std::min<int64_t>(room, size)), offset);
  }
  int Reserve(int64_t size) override {
    return size > owner_.capacity ? ENOSPC : real_->Reserve(size);
  }
  int SyncData() override {
    int error = real_->SyncData();
    // A failed flush keeps the earlier snapshot, since its bytes may not have reached the disk.
    if (error == 0) owner_.RecordSync(path_);
    return error;
  }

 private:
  std::unique_ptr<platform::PositionedFile> real_;
  const FaultyFileSystem& owner_;
  std::wstring path_;
};

class FailingReadFile : public platform::SequentialFile {
 public:
  explicit FailingReadFile(std::unique_ptr<platform::SequentialFile> real)
      : real_(std::move(real)) {}
  int64_t Read(char* buffer, size_t size) override {
    // The second call fails even when the first took the whole file, so looking for the end fails
    // too.
    if (reads_++ > 0) return -1;
    return real_->Read(buffer, size);
  }

 private:
  std::unique_ptr<platform::SequentialFile> real_;
  int reads_ = 0;
};

}  // namespace

std::unique_ptr<platform::PositionedFile> FaultyFileSystem::OpenForUpdate(const std::wstring& path,
                                                                          bool* created,
                                                                          int* error) const {
  if (beforeOpenForUpdate) beforeOpenForUpdate(path);
  auto real = platform::FileSystem::OpenForUpdate(path, created, error);
  if (!real) return nullptr;
  return std::make_unique<FaultyPositionedFile>(std::move(real), *this, path);
}

std::unique_ptr<platform::SequentialFile> FaultyFileSystem::OpenForReading(
    const std::wstring& path) const {
  auto real = platform::FileSystem::OpenForReading(path);
  if (!real || !failReads) return real;
  return std::make_unique<FailingReadFile>(std::move(real));
}

bool FaultyFileSystem::WriteFileAtomic(const std::wstring& path,
                                       const std::function<bool(FILE*)>& write) const {
  bool written = platform::FileSystem::WriteFileAtomic(path, write);
  if (written && afterAtomicWrite) afterAtomicWrite(path);
  return written;
}

void FaultyFileSystem::RecordSync(const std::wstring& path) const {
  std::string bytes;
  ReadFile(path, &bytes);
  // The lock guards only the snapshot, not the reading. One snapshot serves all paths: syncing
  // another file replaces it.
  std::lock_guard<std::mutex> lock(mutex_);
  durable_ = std::move(bytes);
}

std::string FaultyFileSystem::Durable() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return durable_;
}

std::unique_ptr<platform::Env> EnvWithFiles(std::unique_ptr<platform::FileSystem> files) {
  platform::EnvParts parts = platform::Env::SystemParts();
  parts.files = std::move(files);
  return std::make_unique<platform::Env>(std::move(parts));
}

}  // namespace enginetest
