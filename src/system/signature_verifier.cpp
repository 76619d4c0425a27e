#include "system/signature_verifier.h"

#include <openssl/err.h>

#include "platform/diag_log.h"
#include "system/appended_signature.h"
#include "system/authenticode.h"
#include "system/signed_file.h"

namespace trust {

SignatureVerifier::SignatureVerifier(std::unique_ptr<TrustAnchors> anchors)
    : anchors_(std::move(anchors)) {}

std::unique_ptr<SignatureVerifier> SignatureVerifier::FromTrustFile(const std::string& pemFile) {
  std::unique_ptr<TrustAnchors> anchors = TrustAnchors::Load(pemFile);
  if (!anchors) {
    LOG(INFO) << " Code-signing trust file unreadable: " << pemFile;
    // Verify dereferences the anchors, so an unreadable trust file is replaced by an empty set
    // rather than left null.
    anchors = TrustAnchors::Empty();
  }
  return std::make_unique<SignatureVerifier>(std::move(anchors));
}

namespace {

Result VerifyFile(const SignedFile& file, const TrustAnchors& anchors) {
  PeLayout layout;
  Result result = ReadPeLayout(file, &layout) ? VerifyAuthenticode(file, layout, anchors)
                                              : VerifyAppendedSignature(file, anchors);
  // OpenSSL's reasons are in the status; none may linger on this thread.
  ERR_clear_error();
  return result;
}

}  // namespace

Result SignatureVerifier::Verify(const std::wstring& path) const {
  int error = 0;
  std::unique_ptr<SignedFile> file = SignedFile::Open(path, &error);
  if (!file) return Result{FromErrno(error), FromErrno(error)};
  return VerifyFile(*file, *anchors_);
}

Result SignatureVerifier::Verify(const platform::PinnedFile& file) const {
  return VerifyFile(*SignedFile::Borrow(file.fd(), file.size()), *anchors_);
}

}  // namespace trust
