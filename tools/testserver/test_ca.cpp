/*
 * Builds a small certificate chain with OpenSSL and writes it out as PEM files. Make generates two
 * keys, has NewCert issue a self-signed authority certificate and then a server certificate signed
 * with the authority's key, and saves both certificates and the server key. The authority's key is
 * never written: it is freed when Make returns, so nothing more can be signed with it. The smart
 * pointers release whatever was made when a step fails.
 */
#include "test_ca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

namespace testserver {
namespace {

struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(FILE* p) const { fclose(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Free>;
using CertPtr = std::unique_ptr<X509, Free>;
using FilePtr = std::unique_ptr<FILE, Free>;

KeyPtr NewKey() { return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")); }

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  // X509_add_ext stores a copy, so `ext` is freed here whether or not it was added.
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate for `key` named `commonName`, signed by `issuerKey` (self-signed
// when `issuer` is null).
CertPtr NewCert(EVP_PKEY* key, const char* commonName, long serial, X509* issuer,
                EVP_PKEY* issuerKey, const std::string& altNames) {
  CertPtr cert(X509_new());
  if (!cert) return nullptr;
  // The field counts from zero: 2 means X.509 version 3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starts an hour in the past, so a client whose clock is slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  // Comes before the extensions: "hash" below is computed from this public key.
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  // In the self-signed case the certificate is its own issuer, so its subject name must be filled
  // in by now.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  bool ok;
  if (issuer) {
    ok = AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(cert.get(), signer, NID_subject_alt_name, altNames.c_str()) &&
         AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  } else {
    ok = AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
         AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  }
  // Signing comes last because the signature covers the fields set above.
  if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0) return nullptr;
  return cert;
}

bool WriteCert(const std::string& path, X509* cert) {
  FilePtr f(fopen(path.c_str(), "wb"));
  return f && PEM_write_X509(f.get(), cert) == 1;
}

bool WriteKey(const std::string& path, EVP_PKEY* key) {
  FilePtr f(fopen(path.c_str(), "wb"));
  return f && PEM_write_PrivateKey(f.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

}  // namespace

bool TestCa::Make(const std::string& folder, TestCa* out, const std::string& altNames) {
  KeyPtr caKey = NewKey();
  KeyPtr serverKey = NewKey();
  if (!caKey || !serverKey) return false;
  CertPtr caCert = NewCert(caKey.get(), "Downloader Test CA", 1, nullptr, caKey.get(), "");
  if (!caCert) return false;
  CertPtr serverCert = NewCert(serverKey.get(), "server", 2, caCert.get(), caKey.get(), altNames);
  if (!serverCert) return false;
  // `out` is assigned after all three writes succeed; on failure it is untouched, though some
  // files may already exist.
  TestCa made{folder + "/ca.pem", folder + "/server.pem", folder + "/server.key"};
  if (!WriteCert(made.caFile, caCert.get()) || !WriteCert(made.certFile, serverCert.get()) ||
      !WriteKey(made.keyFile, serverKey.get())) {
    return false;
  }
  *out = made;
  return true;
}

}  // namespace testserver
