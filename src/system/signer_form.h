// SignerForm: the strict reading of the wrapper around one signature, a PKCS#7 / CMS
// SignedData with exactly one signer, before any cryptography is done with it.
//
// OpenSSL verifies such a signature with the digest it finds and the key of the
// certificate, and ignores the version fields, the algorithm parameters and the
// signature algorithm's identifier; a strict verifier does not. Stateless functions.
#pragma once

#include <openssl/x509.h>

#include <cstddef>

namespace trust {

struct SignerForm {
  int digest = 0;     // NID of the signer's digest algorithm
  int signature = 0;  // NID of the signer's signature algorithm
};

// Reads the ContentInfo DER `der`; true when it is a SignedData with one signer whose
// versions agree with its signer identifier, whose digest algorithm is known and the
// only one listed, and whose algorithm identifiers carry no parameters but NULL.
// Whether that digest may be trusted is IsAcceptedDigest's answer.
bool ReadSignerForm(const unsigned char* der, size_t length, SignerForm* form);

// The SHA-2 family. MD5 and SHA-1 are refused (collisions can be made for both), and
// so is anything unknown.
bool IsAcceptedDigest(int nid);

// Whether the signature algorithm names the key type of `signer`, and when it names a
// digest too, the signer's digest.
bool SignatureAlgorithmFits(const SignerForm& form, X509* signer);

}  // namespace trust
