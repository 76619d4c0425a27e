#include "system/signed_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/paths.h"

namespace trust {
namespace {

constexpr size_t kChunk = 1 << 20;

// The state behind one BIO: the next byte to read and the end, which is exclusive. The descriptor
// is borrowed from the SignedFile, so RangeDestroy frees the Range without closing it.
struct Range {
  int fd;
  uint64_t position;
  uint64_t end;
};

int RangeRead(BIO* bio, char* out, int length) {
  auto* range = static_cast<Range*>(BIO_get_data(bio));
  uint64_t left = range->end - range->position;
  if (left == 0 || length <= 0) return 0;
  size_t wanted = static_cast<size_t>(std::min<uint64_t>(left, static_cast<uint64_t>(length)));
  ssize_t got;
  do {
    got = pread(range->fd, out, wanted, static_cast<off_t>(range->position));
  } while (got < 0 && errno == EINTR);
  // Reading 0 bytes before the range's end means the file has shrunk. That is an error, not an end
  // of data, so shortened content cannot pass as complete.
  if (got <= 0) return -1;
  range->position += static_cast<uint64_t>(got);
  return static_cast<int>(got);
}

long RangeControl(BIO* bio, int command, long, void*) {
  auto* range = static_cast<Range*>(BIO_get_data(bio));
  switch (command) {
    case BIO_CTRL_EOF:
      return range->position == range->end;
    // There is nothing to flush in a read-only source, so success is reported.
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

int RangeCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

int RangeDestroy(BIO* bio) {
  delete static_cast<Range*>(BIO_get_data(bio));
  BIO_set_data(bio, nullptr);
  return 1;
}

// Made once and kept for the life of the process.
const BIO_METHOD* RangeMethod() {
  // A function-local static is initialised once even when several threads arrive together.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "file range");
    BIO_meth_set_read(m, RangeRead);
    BIO_meth_set_ctrl(m, RangeControl);
    BIO_meth_set_create(m, RangeCreate);
    BIO_meth_set_destroy(m, RangeDestroy);
    return m;
  }();
  return method;
}

}  // namespace

std::unique_ptr<SignedFile> SignedFile::Open(const std::wstring& path, int* error) {
  // Non-blocking, so that opening a FIFO returns at once and is refused below; reads of
  // a regular file are not affected.
  int fd = open(platform::ToNativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  struct stat info;
  bool measured = fstat(fd, &info) == 0;
  if (!measured || !S_ISREG(info.st_mode)) {
    *error = !measured ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<SignedFile>(new SignedFile(fd, static_cast<uint64_t>(info.st_size), true));
}

std::unique_ptr<SignedFile> SignedFile::Borrow(int fd, uint64_t size) {
  return std::unique_ptr<SignedFile>(new SignedFile(fd, size, false));
}

SignedFile::~SignedFile() {
  if (owned_) close(fd_);
}

bool SignedFile::Contains(uint64_t offset, uint64_t length) const {
  // Subtracting avoids the overflow of offset + length. With size 100, offset 10 and length 2^64 -
  // 5 the sum would wrap to 5 and pass; here the length is compared with 90 and refused.
  return offset <= size_ && length <= size_ - offset;
}

bool SignedFile::Read(uint64_t offset, uint64_t length, std::string* bytes) const {
  if (!Contains(offset, length)) return false;
  // The range check comes first, so a huge length from the file cannot cause a huge allocation.
  bytes->resize(length);
  uint64_t done = 0;
  while (done < length) {
    ssize_t got = pread(fd_, bytes->data() + done, length - done, offset + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<uint64_t>(got);
  }
  return true;
}

bool SignedFile::Digest(EVP_MD_CTX* digest, uint64_t offset, uint64_t length) const {
  if (!Contains(offset, length)) return false;
  // An empty range gives an empty buffer, skips the loop and succeeds. After a failure the digest
  // may already have taken in part of the range, so it must not be used.
  std::vector<unsigned char> buffer(std::min<uint64_t>(length, kChunk));
  while (length > 0) {
    size_t wanted = static_cast<size_t>(std::min<uint64_t>(length, buffer.size()));
    ssize_t got = pread(fd_, buffer.data(), wanted, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || EVP_DigestUpdate(digest, buffer.data(), static_cast<size_t>(got)) != 1) {
      return false;
    }
    offset += static_cast<uint64_t>(got);
    length -= static_cast<uint64_t>(got);
  }
  return true;
}

BIO* SignedFile::RangeBio(uint64_t offset, uint64_t length) const {
  BIO* bio = BIO_new(RangeMethod());
  // The end is computed unchecked, which is why the caller must have tested the range with
  // Contains.
  if (bio != nullptr) BIO_set_data(bio, new Range{fd_, offset, offset + length});
  return bio;
}

}  // namespace trust
