/*
 * Reads the outline of a DER-encoded CMS signature and accepts one narrow shape: a single signer
 * and a single listed digest algorithm, with no trailing bytes at the levels it walks.
 * ReadSignerForm unwraps the outer layers, ReadSignedData checks the lists, and ReadSignerInfo
 * fills in the two algorithm numbers. The form may be partly filled on failure, so it counts only
 * after true. IsAcceptedDigest and SignatureAlgorithmFits are separate tests, not called from
 * here.
 */
#include "system/signer_form.h"

#include <openssl/evp.h>
#include <openssl/objects.h>

#include "system/der_reader.h"

namespace trust {
namespace {

constexpr long kIssuerAndSerialVersion = 1;
constexpr long kKeyIdentifierVersion = 3;

// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER, parameters NULL OPTIONAL }
// The NID of the algorithm; NID_undef when malformed, unknown or with other parameters.
int AlgorithmOf(const Element& identifier) {
  const unsigned char* p = identifier.content;
  Element oid, parameters;
  if (!Next(&p, identifier.end(), V_ASN1_OBJECT, &oid)) return NID_undef;
  // Parameters may be absent or an empty NULL. An algorithm that carries others, such as
  // RSASSA-PSS, is therefore reported as NID_undef.
  if (p != identifier.end() && (!Next(&p, identifier.end(), V_ASN1_NULL, &parameters) ||
                                parameters.length != 0 || p != identifier.end())) {
    return NID_undef;
  }
  // d2i_ASN1_OBJECT needs the element with its tag and length, hence start rather than content.
  const unsigned char* der = oid.start;
  ASN1_OBJECT* object = d2i_ASN1_OBJECT(nullptr, &der, oid.end() - oid.start);
  int nid = object ? OBJ_obj2nid(object) : NID_undef;
  ASN1_OBJECT_free(object);
  return nid;
}

// SignerInfo ::= SEQUENCE { version, sid, digestAlgorithm, [0] signedAttrs OPTIONAL,
//   signatureAlgorithm, signature OCTET STRING, [1] unsignedAttrs OPTIONAL }
// The signer's version (-1 when malformed).
long ReadSignerInfo(const Element& info, SignerForm* form) {
  const unsigned char* p = info.content;
  const unsigned char* end = info.end();
  Element version, sid, digest, attributes, signature, value, unsignedAttributes;
  if (!Next(&p, end, V_ASN1_INTEGER, &version)) return -1;
  long expectedVersion = kIssuerAndSerialVersion;
  // A signer named by issuer and serial number is a SEQUENCE and needs version 1; one named by key
  // identifier is tagged [0] and needs version 3.
  if (!Next(&p, end, V_ASN1_SEQUENCE, &sid)) {
    if (!Next(&p, end, 0, &sid, V_ASN1_CONTEXT_SPECIFIC)) return -1;
    expectedVersion = kKeyIdentifierVersion;
  }
  if (!Next(&p, end, V_ASN1_SEQUENCE, &digest)) return -1;
  // Optional fields are tried and the answer ignored, which relies on Next leaving p in place when
  // the tag differs. A key identifier also has tag [0]; only the order tells the two apart.
  Next(&p, end, 0, &attributes, V_ASN1_CONTEXT_SPECIFIC);
  if (!Next(&p, end, V_ASN1_SEQUENCE, &signature) || !Next(&p, end, V_ASN1_OCTET_STRING, &value)) {
    return -1;
  }
  Next(&p, end, 1, &unsignedAttributes, V_ASN1_CONTEXT_SPECIFIC);
  // Leftover bytes are refused here, so an unexpected field cannot go unnoticed.
  if (p != end || SmallInteger(version) != expectedVersion) return -1;
  form->digest = AlgorithmOf(digest);
  form->signature = AlgorithmOf(signature);
  return expectedVersion;
}

// SignedData ::= SEQUENCE { version, digestAlgorithms SET, encapContentInfo,
//   [0] certificates OPTIONAL, [1] crls OPTIONAL, signerInfos SET }
bool ReadSignedData(const Element& signedData, SignerForm* form) {
  const unsigned char* p = signedData.content;
  const unsigned char* end = signedData.end();
  Element version, digests, content, certificates, crls, signers, listed, signer;
  if (!Next(&p, end, V_ASN1_INTEGER, &version) || !Next(&p, end, V_ASN1_SET, &digests) ||
      !Next(&p, end, V_ASN1_SEQUENCE, &content)) {
    return false;
  }
  Next(&p, end, 0, &certificates, V_ASN1_CONTEXT_SPECIFIC);
  Next(&p, end, 1, &crls, V_ASN1_CONTEXT_SPECIFIC);
  if (!Next(&p, end, V_ASN1_SET, &signers) || p != end) return false;
  const unsigned char* s = signers.content;
  // Exactly one signer is allowed, and its version must equal that of the SignedData: 1 with 1 or
  // 3 with 3.
  if (!Next(&s, signers.end(), V_ASN1_SEQUENCE, &signer) || s != signers.end() ||
      ReadSignerInfo(signer, form) != SmallInteger(version)) {
    return false;
  }
  const unsigned char* d = digests.content;
  // The listed digest must be the signer's own. Two unknown digests would compare equal as
  // NID_undef, so the lookup of a real digest is needed to refuse them.
  return Next(&d, digests.end(), V_ASN1_SEQUENCE, &listed) && d == digests.end() &&
         AlgorithmOf(listed) == form->digest && EVP_get_digestbynid(form->digest) != nullptr &&
         form->signature != NID_undef;
}

}  // namespace

bool ReadSignerForm(const unsigned char* der, size_t length, SignerForm* form) {
  const unsigned char* p = der;
  const unsigned char* end = der + length;
  Element contentInfo, type, explicitContent, signedData;
  // The outer SEQUENCE has to fill the input exactly, so callers must pass the length without
  // padding.
  if (!Next(&p, end, V_ASN1_SEQUENCE, &contentInfo) || p != end) return false;
  const unsigned char* c = contentInfo.content;
  if (!Next(&c, contentInfo.end(), V_ASN1_OBJECT, &type) ||
      !Next(&c, contentInfo.end(), 0, &explicitContent, V_ASN1_CONTEXT_SPECIFIC) ||
      c != contentInfo.end()) {
    return false;
  }
  const unsigned char* s = explicitContent.content;
  return Next(&s, explicitContent.end(), V_ASN1_SEQUENCE, &signedData) &&
         s == explicitContent.end() && ReadSignedData(signedData, form);
}

// Accepts these four SHA-2 digests; others, SHA-1 and MD5 among them, are refused.
bool IsAcceptedDigest(int nid) {
  switch (nid) {
    case NID_sha224:
    case NID_sha256:
    case NID_sha384:
    case NID_sha512:
      return true;
    default:
      return false;
  }
}

bool SignatureAlgorithmFits(const SignerForm& form, X509* signer) {
  // The key still belongs to the certificate and must not be freed here.
  EVP_PKEY* key = X509_get0_pubkey(signer);
  if (key == nullptr) return false;
  int keyType = EVP_PKEY_get_base_id(key);
  int digest = NID_undef, keyOfSignature = NID_undef;
  // A combined algorithm such as sha256WithRSAEncryption splits into SHA-256 and RSA, and both
  // halves must match the form's digest and the signer's key. A plain key algorithm such as
  // rsaEncryption has no such split and is compared with the key type directly.
  if (OBJ_find_sigid_algs(form.signature, &digest, &keyOfSignature) == 1) {
    return digest == form.digest && keyOfSignature == keyType;
  }
  return form.signature == keyType;
}

}  // namespace trust
