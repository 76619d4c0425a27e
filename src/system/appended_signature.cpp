/*
 * Checks a CMS signature that sits at the end of a file, behind the content it signs. The trailer
 * is located first, then the wrapper is read strictly, and only then does OpenSSL parse it and
 * verify the content; the signer goes to the trust anchors last. Without a well-formed trailer the
 * file counts as unsigned, while later failures give kBadDigest or the status the anchors return.
 */
#include "system/appended_signature.h"

#include <openssl/cms.h>

#include <string>

#include "system/signer_form.h"

namespace trust {
namespace {

constexpr char kMarker[] = "~Module signature appended~\n";
// Leaves out the terminating NUL, which is not in the file: 28 bytes.
constexpr uint64_t kMarkerLength = sizeof kMarker - 1;
constexpr uint64_t kTrailerLength = 12;
constexpr unsigned char kIdPkcs7 = 2;
constexpr uint32_t kMaxSignatureSize = 16 << 20;

// Where the CMS lies, from the trailer; false when there is no well-formed trailer.
bool FindSignature(const SignedFile& file, uint64_t* offset, uint32_t* length) {
  std::string tail;
  if (file.size() < kTrailerLength + kMarkerLength ||
      !file.Read(file.size() - kTrailerLength - kMarkerLength, kTrailerLength + kMarkerLength,
                 &tail) ||
      tail.compare(kTrailerLength, kMarkerLength, kMarker) != 0) {
    return false;
  }
  const auto* trailer = reinterpret_cast<const unsigned char*>(tail.data());
  for (int i = 0; i < 8; ++i) {
    if (trailer[i] != (i == 2 ? kIdPkcs7 : 0)) return false;
  }
  *length = uint32_t{trailer[8]} << 24 | uint32_t{trailer[9]} << 16 | uint32_t{trailer[10]} << 8 |
            trailer[11];
  uint64_t available = file.size() - kTrailerLength - kMarkerLength;
  // Bounding the length by what is available keeps the subtraction below from wrapping. In a file
  // of 1040 bytes, 1040 - 12 - 28 = 1000 are available; a length of 500 puts the CMS at offset
  // 500, which is also the size of the signed content.
  if (*length == 0 || *length > available || *length > kMaxSignatureSize) return false;
  *offset = available - *length;
  return true;
}

// Must run after CMS_verify has succeeded, because that call is what matches the signer to a
// certificate.
uint32_t CheckSigner(CMS_ContentInfo* cms, const SignerForm& form, const TrustAnchors& anchors) {
  STACK_OF(X509)* signers = CMS_get0_signers(cms);
  STACK_OF(X509)* carried = CMS_get1_certs(cms);
  uint32_t status = kBadDigest;
  if (signers != nullptr && sk_X509_num(signers) == 1 &&
      SignatureAlgorithmFits(form, sk_X509_value(signers, 0))) {
    status = anchors.CheckSigner(sk_X509_value(signers, 0), carried);
  }
  // The signers stack only borrows its certificates, while the carried stack holds references of
  // its own, so just the latter is freed with its elements.
  sk_X509_free(signers);
  sk_X509_pop_free(carried, X509_free);
  return status;
}

uint32_t VerifyCms(CMS_ContentInfo* cms, const SignerForm& form, const SignedFile& file,
                   uint64_t contentLength, const TrustAnchors& anchors) {
  if (OBJ_obj2nid(CMS_get0_type(cms)) != NID_pkcs7_signed || CMS_is_detached(cms) != 1 ||
      sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms)) != 1) {
    return kBadDigest;
  }
  BIO* content = file.RangeBio(0, contentLength);
  // The chain is checked apart, to tell its failures from a bad signature.
  bool valid =
      content != nullptr && CMS_verify(cms, anchors.certificates(), nullptr, content, nullptr,
                                       CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
  BIO_free(content);
  return valid ? CheckSigner(cms, form, anchors) : kBadDigest;
}

}  // namespace

Result VerifyAppendedSignature(const SignedFile& file, const TrustAnchors& anchors) {
  uint64_t offset = 0;
  uint32_t length = 0;
  std::string der;
  if (!FindSignature(file, &offset, &length)) return Verdict(kNoSignature);
  if (!file.Read(offset, length, &der)) return Verdict(kBadDigest);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  SignerForm form;
  if (!ReadSignerForm(p, der.size(), &form) || !IsAcceptedDigest(form.digest)) {
    return Verdict(kBadDigest);
  }
  CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size()));
  uint32_t status = kBadDigest;
  // The parser moves p past what it consumed; bytes left over within the stated length would
  // belong to neither content nor signature, so they are refused.
  if (cms != nullptr && p == reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
    status = VerifyCms(cms, form, file, offset, anchors);
  }
  CMS_ContentInfo_free(cms);
  return Verdict(status);
}

}  // namespace trust
