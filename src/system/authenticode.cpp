/*
 * Verifies the signature embedded in a PE image by joining three links: the image's bytes to a
 * stored hash, that hash to a PKCS#7 signature, and the signer to the trust anchors. ReadPeLayout
 * has to run first, because its offsets decide which bytes are hashed and where the certificate
 * table is read. VerifyAuthenticode then extracts the DER and passes it to VerifySignature, which
 * checks it directly or, when a primary signature uses a refused digest, goes one level down to
 * the nested ones.
 */
#include "system/authenticode.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <cstring>
#include <string>

#include "system/der_reader.h"
#include "system/signer_form.h"

namespace trust {
namespace {

constexpr uint16_t kCertificateRevision = 0x0200;
constexpr uint16_t kPkcsSignedData = 0x0002;
// Index of the Certificate Table entry among the data directories.
constexpr uint32_t kSecurityDirectory = 4;
// Real certificate tables are a few KiB; a larger claim is not read into memory.
constexpr uint32_t kMaxTableSize = 16 << 20;
constexpr char kIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
constexpr char kPeImageDataOid[] = "1.3.6.1.4.1.311.2.1.15";
constexpr char kNestedSignatureOid[] = "1.3.6.1.4.1.311.2.4.1";

// Reads a little-endian number of at most 4 bytes, from the highest byte down: the bytes 00 02
// give 2, then 2 << 8 | 0 = 0x0200. The caller must have checked that the bytes are there.
uint32_t Le(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// Compares encoded bytes with the encoding OpenSSL makes from the dotted form, so the OID need not
// be one that OpenSSL knows by name.
bool IsOid(const Element& oid, const char* dotted) {
  ASN1_OBJECT* expected = OBJ_txt2obj(dotted, 1);
  bool same = expected != nullptr && OBJ_length(expected) == static_cast<size_t>(oid.length) &&
              memcmp(OBJ_get0_data(expected), oid.content, oid.length) == 0;
  ASN1_OBJECT_free(expected);
  return same;
}

// Null when the digest is unknown or refused. The decoder expects the whole element with its tag
// and length, hence oid.start and not oid.content.
const EVP_MD* DigestOf(const Element& oid) {
  const unsigned char* der = oid.start;
  ASN1_OBJECT* object = d2i_ASN1_OBJECT(nullptr, &der, oid.end() - oid.start);
  const EVP_MD* digest =
      object && IsAcceptedDigest(OBJ_obj2nid(object)) ? EVP_get_digestbyobj(object) : nullptr;
  ASN1_OBJECT_free(object);
  return digest;
}

// SpcIndirectDataContent ::= SEQUENCE {
//   data SEQUENCE { type OBJECT IDENTIFIER, value ANY OPTIONAL },
//   messageDigest SEQUENCE { SEQUENCE { algorithm OBJECT IDENTIFIER, ANY }, OCTET STRING } }
struct IndirectData {
  Element body;  // what the signature covers: the contents of the outer SEQUENCE
  const EVP_MD* digest = nullptr;
  std::string imageHash;
};

// Walks the nested SEQUENCEs with one cursor for each level. The outer levels and the digest info
// must be used up exactly, while the data and algorithm SEQUENCEs may hold more after their OID.
// out->body points into the bytes of `der`, which must therefore outlive it.
bool ParseIndirectData(const ASN1_STRING* der, IndirectData* out) {
  const unsigned char* p = ASN1_STRING_get0_data(der);
  const unsigned char* end = p + ASN1_STRING_length(der);
  Element data, type, digestInfo, algorithm, algorithmOid, hash;
  if (!Next(&p, end, V_ASN1_SEQUENCE, &out->body) || p != end) return false;
  const unsigned char* q = out->body.content;
  if (!Next(&q, out->body.end(), V_ASN1_SEQUENCE, &data) ||
      !Next(&q, out->body.end(), V_ASN1_SEQUENCE, &digestInfo) || q != out->body.end()) {
    return false;
  }
  const unsigned char* d = data.content;
  if (!Next(&d, data.end(), V_ASN1_OBJECT, &type) || !IsOid(type, kPeImageDataOid)) return false;
  const unsigned char* m = digestInfo.content;
  if (!Next(&m, digestInfo.end(), V_ASN1_SEQUENCE, &algorithm) ||
      !Next(&m, digestInfo.end(), V_ASN1_OCTET_STRING, &hash) || m != digestInfo.end()) {
    return false;
  }
  const unsigned char* a = algorithm.content;
  if (!Next(&a, algorithm.end(), V_ASN1_OBJECT, &algorithmOid)) return false;
  out->digest = DigestOf(algorithmOid);
  out->imageHash.assign(reinterpret_cast<const char*>(hash.content), hash.length);
  // The hash must be as long as its digest's output, 32 bytes for SHA-256.
  return out->digest != nullptr &&
         out->imageHash.size() == static_cast<size_t>(EVP_MD_get_size(out->digest));
}

// Hashes the image in three runs around the two fields that signing itself changes. The offsets
// must ascend from checksum to directory entry to table, or the unsigned subtractions would wrap;
// ReadPeLayout fixes the order of the first two, and ReadSignatureBlob has already checked the
// table.
bool ImageHashMatches(const SignedFile& file, const PeLayout& layout, const IndirectData& data) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int hashLength = 0;
  // For a PE32 image whose PE header is at 128, the checksum is at 216 and the entry at 280, so
  // the runs are 0 to 216, 220 to 280, and 288 to the table.
  uint64_t afterChecksum = layout.checksumOffset + 4;
  uint64_t afterDirectory = layout.directoryOffset + 8;
  bool hashed = context != nullptr && EVP_DigestInit_ex(context, data.digest, nullptr) == 1 &&
                file.Digest(context, 0, layout.checksumOffset) &&
                file.Digest(context, afterChecksum, layout.directoryOffset - afterChecksum) &&
                file.Digest(context, afterDirectory, layout.tableOffset - afterDirectory) &&
                EVP_DigestFinal_ex(context, hash, &hashLength) == 1;
  EVP_MD_CTX_free(context);
  return hashed && hashLength == data.imageHash.size() &&
         CRYPTO_memcmp(hash, data.imageHash.data(), hashLength) == 0;
}

// The DER of the one WIN_CERTIFICATE the table holds. kSuccess, or kNoSignature for a
// table that is not there or not well formed, kBadDigest for bytes beside the
// signature that it does not cover (padding that is not zero, further entries).
uint32_t ReadSignatureBlob(const SignedFile& file, const PeLayout& layout, std::string* der) {
  std::string table;
  // The table must start behind the directory entry and end exactly with the file. The sum is made
  // in 64 bits, so a large offset and size cannot wrap round to the file's size.
  if (layout.tableSize < 8 || layout.tableSize > kMaxTableSize ||
      layout.tableOffset < layout.directoryOffset + 8 ||
      uint64_t{layout.tableOffset} + layout.tableSize != file.size() ||
      !file.Read(layout.tableOffset, layout.tableSize, &table)) {
    return kNoSignature;
  }
  uint32_t length = Le(table, 0, 4);
  // The length counts the entry's own 8-byte header, so less than 8 is malformed and the DER has
  // at most length - 8 bytes.
  if (length < 8 || length > table.size() || Le(table, 4, 2) != kCertificateRevision ||
      Le(table, 6, 2) != kPkcsSignedData) {
    return kNoSignature;
  }
  // Entries are padded to a multiple of 8. A length of 1001 rounds to 1008: a table of 1008 bytes
  // fits, a larger one holds something beyond this entry, and a smaller one is cut short.
  uint64_t rounded = (uint64_t{length} + 7) & ~uint64_t{7};
  if (rounded != table.size()) return rounded < table.size() ? kBadDigest : kNoSignature;
  const unsigned char* start = reinterpret_cast<const unsigned char*>(table.data()) + 8;
  const unsigned char* p = start;
  Element signedData;
  if (!Next(&p, start + (length - 8), V_ASN1_SEQUENCE, &signedData)) return kBadDigest;
  // Taken from the DER's own header, not from the entry's length, so padding counted inside the
  // entry is cut off as well. The zero test below then covers everything from here to the end of
  // the table.
  size_t derLength = static_cast<size_t>(signedData.end() - start);
  if (table.find_first_not_of('\0', 8 + derLength) != std::string::npos) return kBadDigest;
  der->assign(table, 8, derLength);
  return kSuccess;
}

// The signer's certificate and the intermediates the signature carries.
uint32_t CheckSigner(PKCS7* p7, const SignerForm& form, const TrustAnchors& anchors) {
  STACK_OF(X509)* signers = PKCS7_get0_signers(p7, nullptr, 0);
  uint32_t status = kBadDigest;
  if (signers != nullptr && sk_X509_num(signers) == 1 &&
      SignatureAlgorithmFits(form, sk_X509_value(signers, 0))) {
    status = anchors.CheckSigner(sk_X509_value(signers, 0), p7->d.sign->cert);
  }
  // Frees the stack alone; the certificates in it still belong to p7.
  sk_X509_free(signers);
  return status;
}

// Works from the file outwards: the image must match the stored hash, the signature must cover the
// structure holding that hash, and the signer must satisfy the anchors. Failures before the last
// step give kBadDigest.
uint32_t VerifySignedData(PKCS7* p7, const SignerForm& form, const SignedFile& file,
                          const PeLayout& layout, const TrustAnchors& anchors) {
  // The type is tested first because p7->d is a union, and its sign member means something only
  // for signed data.
  if (!PKCS7_type_is_signed(p7) || p7->d.sign == nullptr || p7->d.sign->contents == nullptr ||
      sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(p7)) != 1) {
    return kBadDigest;
  }
  PKCS7* inner = p7->d.sign->contents;
  ASN1_OBJECT* expectedType = OBJ_txt2obj(kIndirectDataOid, 1);
  // OpenSSL has no structure for this content type and keeps it as a generic value in d.other,
  // whose own type must be known before value.sequence is read.
  bool indirect = expectedType != nullptr && OBJ_cmp(inner->type, expectedType) == 0 &&
                  inner->d.other != nullptr && inner->d.other->type == V_ASN1_SEQUENCE;
  ASN1_OBJECT_free(expectedType);
  IndirectData data;
  if (!indirect || !ParseIndirectData(inner->d.other->value.sequence, &data) ||
      !ImageHashMatches(file, layout, data)) {
    return kBadDigest;
  }
  // The signature covers the SpcIndirectDataContent without its outer tag and length.
  BIO* content = BIO_new_mem_buf(data.body.content, static_cast<int>(data.body.length));
  // PKCS7_NOVERIFY leaves out only the signer's chain; the digest and the signature are still
  // checked. CheckSigner judges the chain afterwards, so that its failures keep their own status.
  bool signatureValid = content != nullptr &&
                        PKCS7_verify(p7, nullptr, nullptr, content, nullptr, PKCS7_NOVERIFY) == 1;
  BIO_free(content);
  return signatureValid ? CheckSigner(p7, form, anchors) : kBadDigest;
}

// Declared ahead because it and VerifyNested call each other; passing false for `primary` ends the
// recursion after one level.
uint32_t VerifySignature(const unsigned char* der, size_t length, const SignedFile& file,
                         const PeLayout& layout, const TrustAnchors& anchors, bool primary);

// A primary signature made with a refused digest may carry further signatures of the
// same image, nested in its unsigned attributes (dual signing, SHA-1 beside SHA-256);
// the file is accepted through the first of them that verifies.
uint32_t VerifyNested(PKCS7* p7, const SignedFile& file, const PeLayout& layout,
                      const TrustAnchors& anchors) {
  // Index 0 exists because the caller has checked that there is exactly one signer.
  PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7), 0);
  ASN1_OBJECT* nestedType = OBJ_txt2obj(kNestedSignatureOid, 1);
  uint32_t status = kBadDigest;
  // Without unsigned attributes the stack is null and its count is -1, so the loop is skipped and
  // kBadDigest stands.
  for (int i = 0; nestedType != nullptr && i < sk_X509_ATTRIBUTE_num(signer->unauth_attr); ++i) {
    X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(signer->unauth_attr, i);
    if (OBJ_cmp(X509_ATTRIBUTE_get0_object(attribute), nestedType) != 0) continue;
    // The outer loop runs on after a success, and this test keeps later values from overwriting
    // it. If none succeeds, the status is that of the last one tried.
    for (int v = 0; v < X509_ATTRIBUTE_count(attribute) && status != kSuccess; ++v) {
      ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, v);
      if (value == nullptr || value->type != V_ASN1_SEQUENCE) continue;
      // For a SEQUENCE the string holds the full encoding, tag and length included, so it can be
      // read as a ContentInfo of its own.
      const ASN1_STRING* nested = value->value.sequence;
      status = VerifySignature(ASN1_STRING_get0_data(nested), ASN1_STRING_length(nested), file,
                               layout, anchors, false);
    }
  }
  ASN1_OBJECT_free(nestedType);
  return status;
}

// One ContentInfo DER. Only a primary signature is searched for nested ones.
uint32_t VerifySignature(const unsigned char* der, size_t length, const SignedFile& file,
                         const PeLayout& layout, const TrustAnchors& anchors, bool primary) {
  SignerForm form;
  if (!ReadSignerForm(der, length, &form)) return kBadDigest;
  const unsigned char* p = der;
  PKCS7* p7 = d2i_PKCS7(nullptr, &p, static_cast<long>(length));
  uint32_t status = kBadDigest;
  // The parser must consume the whole DER, leaving no unexamined bytes behind the structure.
  if (p7 != nullptr && p == der + length) {
    // With an accepted digest the primary signature decides alone: if it fails, nested ones are
    // not tried.
    if (IsAcceptedDigest(form.digest)) {
      status = VerifySignedData(p7, form, file, layout, anchors);
    } else if (primary && PKCS7_type_is_signed(p7) &&
               sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(p7)) == 1) {
      status = VerifyNested(p7, file, layout, anchors);
    }
  }
  PKCS7_free(p7);
  return status;
}

}  // namespace

bool ReadPeLayout(const SignedFile& file, PeLayout* layout) {
  std::string dos, headers;
  if (!file.Read(0, 64, &dos) || dos.compare(0, 2, "MZ") != 0) return false;
  // The DOS header stores the file offset of the PE header at 0x3C.
  uint64_t peOffset = Le(dos, 0x3C, 4);
  // Signature, file header, and the optional header up to its data directories.
  if (!file.Read(peOffset, 24 + 112, &headers) || headers.compare(0, 4, std::string("PE\0\0", 4))) {
    return false;
  }
  uint32_t optionalSize = Le(headers, 20, 2);
  uint32_t magic = Le(headers, 24, 2);
  uint32_t directories;  // offset of the data directories in the optional header
  // PE32; the other accepted value is PE32+, whose wider fields push the directories 16 bytes
  // further.
  if (magic == 0x10B) {
    directories = 96;
  } else if (magic == 0x20B) {
    directories = 112;
  } else {
    return false;
  }
  // The count is the 4 bytes just before the directories. For PE32+ it ends at 24 + 112 = 136,
  // exactly the size of the block read above.
  uint32_t directoryCount = Le(headers, 24 + directories - 4, 4);
  // Entries take 8 bytes each, so this one starts at 96 + 32 = 128 in PE32 and at 144 in PE32+.
  uint32_t entry = directories + kSecurityDirectory * 8;
  std::string certificateEntry;
  // Both the directory count and the optional header's size must reach the entry, or the bytes
  // there would be something else.
  if (directoryCount <= kSecurityDirectory || optionalSize < entry + 8 ||
      !file.Read(peOffset + 24 + entry, 8, &certificateEntry)) {
    return false;
  }
  // The 24 bytes are the 4-byte signature and the 20-byte file header; CheckSum lies 64 bytes into
  // the optional header in both formats.
  layout->checksumOffset = peOffset + 24 + 64;
  layout->directoryOffset = peOffset + 24 + entry;
  // This directory holds a file offset, not an address in the loaded image, so it needs no mapping
  // through the sections.
  layout->tableOffset = Le(certificateEntry, 0, 4);
  layout->tableSize = Le(certificateEntry, 4, 4);
  return true;
}

Result VerifyAuthenticode(const SignedFile& file, const PeLayout& layout,
                          const TrustAnchors& anchors) {
  if (layout.tableOffset == 0 && layout.tableSize == 0) return Verdict(kNoSignature);
  std::string der;
  // The bare test relies on kSuccess being zero: a non-zero status returns early.
  if (uint32_t status = ReadSignatureBlob(file, layout, &der)) return Verdict(status);
  return Verdict(VerifySignature(reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                                 file, layout, anchors, true));
}

}  // namespace trust
