// SignedFile: read-only access to one file whose embedded signature is checked.
//
// Every read is bounded by the file's size as measured when it was opened, so a
// length taken from the file itself can never read outside it. Owns the descriptor it
// opened (a borrowed one stays its owner's); reads use pread, so one object may be
// read from several threads.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>

namespace trust {

class SignedFile {
 public:
  // nullptr and the errno in *error when the file cannot be opened as a regular file.
  static std::unique_ptr<SignedFile> Open(const std::wstring& path, int* error);
  // Reads the open regular file `fd` of `size` bytes, which is not closed.
  // REQUIRES: the descriptor stays open for the life of this object.
  static std::unique_ptr<SignedFile> Borrow(int fd, uint64_t size);
  ~SignedFile();
  SignedFile(const SignedFile&) = delete;
  SignedFile& operator=(const SignedFile&) = delete;

  uint64_t size() const { return size_; }
  // Whether [offset, offset + length) lies inside the file.
  bool Contains(uint64_t offset, uint64_t length) const;
  // The bytes of the range; false when it is outside the file or cannot be read.
  bool Read(uint64_t offset, uint64_t length, std::string* bytes) const;
  // Feeds the range to `digest`; false when it is outside the file or a read fails.
  bool Digest(EVP_MD_CTX* digest, uint64_t offset, uint64_t length) const;
  // A source BIO over the range (for CMS content); the caller frees it with BIO_free.
  // REQUIRES: Contains(offset, length), and this object outlives the BIO.
  BIO* RangeBio(uint64_t offset, uint64_t length) const;

 private:
  SignedFile(int fd, uint64_t size, bool owned) : fd_(fd), size_(size), owned_(owned) {}
  int fd_;
  uint64_t size_;
  bool owned_;
};

}  // namespace trust
