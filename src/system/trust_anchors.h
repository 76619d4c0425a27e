// TrustAnchors: the roots a code signature must chain to, and the checks made on
// its signer's certificate.
//
// Built from a PEM file (certificates, and CRLs if present) or from the system's
// default authorities. Read-only after construction, so one object serves several
// threads at once.
#pragma once

#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>

namespace trust {

class TrustAnchors {
 public:
  // From `pemFile`, or the system's authorities when it is empty; nullptr when the
  // file cannot be read or holds no certificate.
  static std::unique_ptr<TrustAnchors> Load(const std::string& pemFile);
  // Anchors that trust nothing, for when the configured ones cannot be loaded.
  static std::unique_ptr<TrustAnchors> Empty();
  ~TrustAnchors();
  TrustAnchors(const TrustAnchors&) = delete;
  TrustAnchors& operator=(const TrustAnchors&) = delete;

  // The file's certificates: candidates for a signer a signature does not carry.
  STACK_OF(X509) * certificates() const { return certificates_; }

  // The signer chains to an anchor (with `intermediates` as helpers) at the current
  // time, through certificates signed with accepted digests (kCertSignature for MD5 or
  // SHA-1 below the anchor), is not revoked by a CRL we hold (no CRL is not an error),
  // and may sign code (extended key usage codeSigning; digitalSignature when key usage
  // is present). kSuccess or the failing status.
  uint32_t CheckSigner(X509* signer, STACK_OF(X509) * intermediates) const;

 private:
  TrustAnchors(X509_STORE* store, STACK_OF(X509) * certificates)
      : store_(store), certificates_(certificates) {}
  X509_STORE* store_;
  STACK_OF(X509) * certificates_;
};

}  // namespace trust
