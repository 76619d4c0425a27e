/*
 * Loads root certificates into an OpenSSL store and judges a signer's certificate against them.
 * Load fills two things: the store that chains are verified with, and a separate stack of the
 * file's certificates that callers can search. CheckSigner runs OpenSSL's chain verification with
 * a callback that tolerates missing CRLs, then applies its own digest and usage tests to a chain
 * that passed. The first failing stage decides the status returned.
 */
#include "system/trust_anchors.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "system/signer_form.h"
#include "system/trust_status.h"

namespace trust {
namespace {

// Revocation is checked for the end certificate only, and only against the CRLs we
// have: without one the check passes.
int SoftFailRevocation(int ok, X509_STORE_CTX* context) {
  // Returning 1 lets verification go on, but the context may keep this error code even when the
  // chain passes. CheckSigner therefore goes by the result of X509_verify_cert and uses the error
  // only on failure.
  if (!ok && X509_STORE_CTX_get_error(context) == X509_V_ERR_UNABLE_TO_GET_CRL) return 1;
  return ok;
}

// Folds OpenSSL's many errors into the few provider statuses; whatever is not listed, such as an
// expired CRL, becomes kChaining.
uint32_t StatusOfChainError(int error) {
  switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return kExpired;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_CERT_UNTRUSTED:
      return kUntrustedRoot;
    case X509_V_ERR_CERT_REVOKED:
      return kRevoked;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
      return kCertSignature;
    case X509_V_ERR_CERT_REJECTED:
      return kExplicitDistrust;
    case X509_V_ERR_INVALID_PURPOSE:
      return kWrongUsage;
    default:
      return kChaining;
  }
}

bool MaySignCode(X509* signer) {
  uint32_t flags = X509_get_extension_flags(signer);
  // The flag must be tested as well as the bits: OpenSSL reports all bits set when the extension
  // is absent, which would read as permission. Here a missing extended key usage refuses the
  // signer, while a missing key usage below does not.
  bool codeSigning =
      (flags & EXFLAG_XKUSAGE) && (X509_get_extended_key_usage(signer) & XKU_CODE_SIGN);
  bool digitalSignature =
      !(flags & EXFLAG_KUSAGE) || (X509_get_key_usage(signer) & KU_DIGITAL_SIGNATURE);
  return codeSigning && digitalSignature;
}

// Every certificate below the anchor is signed with an accepted digest; the anchor's
// own signature vouches for nothing and is not looked at.
bool ChainDigestsAccepted(STACK_OF(X509) * chain) {
  // The chain runs from the signer at index 0 to the anchor at the end. With three certificates,
  // indexes 0 and 1 are checked; a chain of one has nothing to check.
  for (int i = 0; i + 1 < sk_X509_num(chain); ++i) {
    int digest = NID_undef;
    // A signature whose details OpenSSL cannot determine is refused just like one with an
    // unaccepted digest.
    if (X509_get_signature_info(sk_X509_value(chain, i), &digest, nullptr, nullptr, nullptr) != 1 ||
        !IsAcceptedDigest(digest)) {
      return false;
    }
  }
  return true;
}

STACK_OF(X509) * ReadCertificates(const std::string& pemFile) {
  BIO* in = BIO_new_file(pemFile.c_str(), "r");
  if (in == nullptr) return nullptr;
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  if (infos == nullptr) return nullptr;
  STACK_OF(X509)* certificates = sk_X509_new_null();
  for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
    X509_INFO* info = sk_X509_INFO_value(infos, i);
    // The info entry owns its certificate and releases it when `infos` is freed below, so the
    // returned stack needs a reference of its own.
    if (info->x509 != nullptr && X509_up_ref(info->x509) == 1) {
      sk_X509_push(certificates, info->x509);
    }
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  return certificates;
}

}  // namespace

std::unique_ptr<TrustAnchors> TrustAnchors::Load(const std::string& pemFile) {
  X509_STORE* store = X509_STORE_new();
  // With the system's authorities the stack stays empty, so certificates() then offers no
  // candidates.
  STACK_OF(X509)* certificates = pemFile.empty() ? sk_X509_new_null() : ReadCertificates(pemFile);
  bool loaded = store != nullptr && certificates != nullptr &&
                (pemFile.empty() ? X509_STORE_set_default_paths(store) == 1
                                 : sk_X509_num(certificates) > 0 &&
                                       X509_STORE_load_file(store, pemFile.c_str()) == 1);
  // Either object may be null here; both free functions accept that, so one path cleans up every
  // partial failure.
  if (!loaded) {
    X509_STORE_free(store);
    sk_X509_pop_free(certificates, X509_free);
    return nullptr;
  }
  return std::unique_ptr<TrustAnchors>(new TrustAnchors(store, certificates));
}

std::unique_ptr<TrustAnchors> TrustAnchors::Empty() {
  // With no root in the store, no chain can end at an anchor, so CheckSigner cannot return
  // kSuccess.
  return std::unique_ptr<TrustAnchors>(new TrustAnchors(X509_STORE_new(), sk_X509_new_null()));
}

// The object owns both the store and a reference to each certificate, which is why copying is
// deleted.
TrustAnchors::~TrustAnchors() {
  X509_STORE_free(store_);
  sk_X509_pop_free(certificates_, X509_free);
}

uint32_t TrustAnchors::CheckSigner(X509* signer, STACK_OF(X509) * intermediates) const {
  X509_STORE_CTX* context = X509_STORE_CTX_new();
  if (context == nullptr || X509_STORE_CTX_init(context, store_, signer, intermediates) != 1) {
    X509_STORE_CTX_free(context);
    return kChaining;
  }
  // OpenSSL has no code-signing purpose: the chain is checked for any purpose and the
  // signer's usage below.
  X509_STORE_CTX_set_purpose(context, X509_PURPOSE_ANY);
  X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(context), X509_V_FLAG_CRL_CHECK);
  X509_STORE_CTX_set_verify_cb(context, SoftFailRevocation);
  bool chained = X509_verify_cert(context) == 1;
  int error = X509_STORE_CTX_get_error(context);
  // The chain is borrowed from the context, so it must be examined before the context is freed;
  // the error is read beforehand for the same reason.
  bool strongChain = chained && ChainDigestsAccepted(X509_STORE_CTX_get0_chain(context));
  X509_STORE_CTX_free(context);
  if (!chained) return StatusOfChainError(error);
  if (!strongChain) return kCertSignature;
  return MaySignCode(signer) ? kSuccess : kWrongUsage;
}

}  // namespace trust
