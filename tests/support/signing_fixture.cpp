/*
 * Makes a small certificate hierarchy with OpenSSL, writes it out as PEM files, and uses those
 * files to sign sample binaries. The constructor issues each issuer before the certificates under
 * it and folds every failure into one flag. The signing methods find a signer's files by name in
 * the folder and pass them to command-line tools, whose exit code they check. The folder must
 * therefore exist before construction and stay in place while signatures are made.
 */
#include "support/signing_fixture.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "platform/process.h"

namespace testing_support {
namespace {

constexpr long kDay = 24 * 3600;

// Owns a key and its certificate. A copy would free both twice, so it is passed by pointer or
// reference.
struct Issued {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  ~Issued() {
    EVP_PKEY_free(key);
    X509_free(cert);
  }
};

// X509_add_ext stores a copy, so the extension made here is freed whether or not it was added;
// position -1 puts it after those already there.
bool AddExtension(X509* cert, X509V3_CTX* context, int nid, const char* value) {
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value);
  bool added = extension != nullptr && X509_add_ext(cert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for a fresh key (P-256, or RSA when `rsa`), signed with `digest`;
// self-signed when `issuer` is null, a CA's when `extendedUsage` is null.
bool Issue(const char* commonName, const Issued* issuer, const char* extendedUsage,
           long notBeforeSeconds, long notAfterSeconds, long serial, Issued* out, bool rsa = false,
           const EVP_MD* digest = EVP_sha256()) {
  out->key = rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
  out->cert = X509_new();
  if (out->key == nullptr || out->cert == nullptr) return false;
  X509* cert = out->cert;
  // Version numbers are stored from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer->cert) : name);
  X509_gmtime_adj(X509_getm_notBefore(cert), notBeforeSeconds);
  X509_gmtime_adj(X509_getm_notAfter(cert), notAfterSeconds);
  X509_set_pubkey(cert, out->key);
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer ? issuer->cert : cert, cert, nullptr, nullptr, 0);
  // The order matters: "hash" is computed from the public key set above, and in a self-signed
  // certificate the authority identifier is taken from the subject identifier just added to the
  // same certificate.
  bool ok = AddExtension(cert, &context, NID_subject_key_identifier, "hash") &&
            AddExtension(cert, &context, NID_authority_key_identifier, "keyid:always");
  if (extendedUsage == nullptr) {
    ok = ok && AddExtension(cert, &context, NID_basic_constraints, "critical,CA:TRUE") &&
         AddExtension(cert, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    ok = ok && AddExtension(cert, &context, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(cert, &context, NID_key_usage, "critical,digitalSignature") &&
         AddExtension(cert, &context, NID_ext_key_usage, extendedUsage);
  }
  // Signing comes last because the signature covers all fields and extensions. The digest is used
  // with the issuer's key, so it is that key's type that must support it. X509_sign returns the
  // signature's length, 0 on failure.
  return ok && X509_sign(cert, issuer ? issuer->key : out->key, digest) > 0;
}

// The key goes beside the certificate, with the last four characters of `path` replaced:
// "good.pem" gives "good.key". `path` must therefore end in a four-character extension such as
// ".pem".
bool WritePem(const std::string& path, const Issued& issued, bool withKey) {
  FILE* certFile = fopen(path.c_str(), "w");
  bool ok = certFile != nullptr && PEM_write_X509(certFile, issued.cert) == 1;
  if (certFile) fclose(certFile);
  if (!withKey || !ok) return ok;
  FILE* keyFile = fopen((path.substr(0, path.size() - 4) + ".key").c_str(), "w");
  ok = keyFile != nullptr &&
       PEM_write_PrivateKey(keyFile, issued.key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (keyFile) fclose(keyFile);
  return ok;
}

const char* NameOf(SigningFixture::Signer signer) {
  switch (signer) {
    case SigningFixture::Signer::kGood:
      return "good";
    case SigningFixture::Signer::kWrongUsage:
      return "wrong-usage";
    case SigningFixture::Signer::kExpired:
      return "expired";
    case SigningFixture::Signer::kUntrusted:
      return "untrusted";
    case SigningFixture::Signer::kRsa:
      return "rsa";
    case SigningFixture::Signer::kSha1Certified:
      return "sha1-certified";
    case SigningFixture::Signer::kMd5Certified:
      return "md5-certified";
    case SigningFixture::Signer::kUnderSha1Root:
      return "under-sha1-root";
  }
  return "";
}

// Writes the low `width` bytes of `value`, lowest first, as PE fields are stored: 0x8664 with
// width 2 becomes 64 86. The string must already reach to `at + width`.
void Put(std::string* bytes, size_t at, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
}

}  // namespace

std::string Quote(const std::string& argument) {
  return platform::ToNativePath(platform::QuoteArgument(platform::FromNativePath(argument)));
}

SigningFixture::SigningFixture(const std::string& folder, long lifetimeDays)
    : folder_(folder), caFile_(folder + "/ca.pem") {
  const long until = lifetimeDays * kDay;
  Issued root, otherRoot, good, wrongUsage, expired, untrusted, rsa, rsaCa, sha1Certified,
      md5Certified, sha1Root, underSha1Root;
  const std::string sha1RootFile = folder + "/sha1-root.pem";
  // The chain stops at the first failure. The expired certificate runs from three days ago to one
  // day ago. In the last step both reads finish before WriteFile truncates the same file, which
  // leaves ca.pem holding two roots.
  ok_ = Issue("Velmora Test Root", nullptr, nullptr, -kDay, until, 1, &root) &&
        Issue("Other Test Root", nullptr, nullptr, -kDay, until, 2, &otherRoot) &&
        Issue("Velmora Code Signing", &root, "codeSigning", -kDay, until, 10, &good) &&
        Issue("Velmora Web Server", &root, "serverAuth", -kDay, until, 11, &wrongUsage) &&
        Issue("Velmora Old Signing", &root, "codeSigning", -3 * kDay, -kDay, 12, &expired) &&
        Issue("Stranger Signing", &otherRoot, "codeSigning", -kDay, until, 13, &untrusted) &&
        Issue("Velmora RSA Signing", &root, "codeSigning", -kDay, until, 14, &rsa, true) &&
        // P-256 keys cannot sign with MD5: an RSA intermediate issues that one.
        Issue("Velmora RSA Intermediate", &root, nullptr, -kDay, until, 15, &rsaCa, true) &&
        Issue("Velmora SHA-1 Certified", &root, "codeSigning", -kDay, until, 16, &sha1Certified,
              false, EVP_sha1()) &&
        Issue("Velmora MD5 Certified", &rsaCa, "codeSigning", -kDay, until, 17, &md5Certified,
              false, EVP_md5()) &&
        Issue("Velmora SHA-1 Root", nullptr, nullptr, -kDay, until, 3, &sha1Root, false,
              EVP_sha1()) &&
        Issue("Velmora Signing Under SHA-1 Root", &sha1Root, "codeSigning", -kDay, until, 18,
              &underSha1Root) &&
        WritePem(caFile_, root, false) && WritePem(CertificateFile(Signer::kGood), good, true) &&
        WritePem(CertificateFile(Signer::kWrongUsage), wrongUsage, true) &&
        WritePem(CertificateFile(Signer::kExpired), expired, true) &&
        WritePem(CertificateFile(Signer::kUntrusted), untrusted, true) &&
        WritePem(CertificateFile(Signer::kRsa), rsa, true) &&
        WritePem(CertificateFile(Signer::kSha1Certified), sha1Certified, true) &&
        WritePem(CertificateFile(Signer::kMd5Certified), md5Certified, true) &&
        WritePem(IntermediatesFile(Signer::kMd5Certified), rsaCa, false) &&
        WritePem(CertificateFile(Signer::kUnderSha1Root), underSha1Root, true) &&
        WritePem(sha1RootFile, sha1Root, false) &&
        WriteFile(caFile_, ReadFile(caFile_) + ReadFile(sha1RootFile));
}

std::string SigningFixture::CertificateFile(Signer signer) const {
  return folder_ + "/" + NameOf(signer) + ".pem";
}

std::string SigningFixture::IntermediatesFile(Signer signer) const {
  return folder_ + "/" + NameOf(signer) + "-chain.pem";
}

// The file's presence decides: the constructor writes a chain for kMd5Certified alone, so other
// signers get an empty string. The leading space lets callers append the result straight to a
// command.
std::string SigningFixture::IntermediatesOption(Signer signer, const std::string& option) const {
  std::string chain = IntermediatesFile(signer);
  return std::ifstream(chain).good() ? " " + option + " " + Quote(chain) : "";
}

// The image is 0x400 bytes: headers in the first 0x200, the section's data in the second. The
// optional header starts at 0x58, after the 4-byte signature at 0x40 and the 20-byte file header.
// The section table follows it, at 0x148 for PE32+ and at 0x138 for PE32.
std::string SigningFixture::TinyPe(bool pe32Plus) {
  std::string pe(0x400, '\0');
  const size_t optional = 0x58;
  const size_t sections = optional + (pe32Plus ? 0xF0 : 0xE0);
  pe[0] = 'M';
  pe[1] = 'Z';
  Put(&pe, 0x3C, 0x40, 4);
  pe.replace(0x40, 4, std::string("PE\0\0", 4));
  Put(&pe, 0x44, pe32Plus ? 0x8664 : 0x14C, 2);  // machine
  Put(&pe, 0x46, 1, 2);                          // one section
  Put(&pe, 0x54, pe32Plus ? 0xF0 : 0xE0, 2);     // size of the optional header
  Put(&pe, 0x56, pe32Plus ? 0x0022 : 0x0102, 2);
  Put(&pe, optional, pe32Plus ? 0x20B : 0x10B, 2);
  Put(&pe, optional + 4, 0x200, 4);    // size of code
  Put(&pe, optional + 16, 0x1000, 4);  // entry point
  Put(&pe, optional + 20, 0x1000, 4);  // base of code
  if (pe32Plus) {
    Put(&pe, optional + 24, 0x140000000, 8);
  } else {
    Put(&pe, optional + 28, 0x400000, 4);
  }
  Put(&pe, optional + 32, 0x1000, 4);  // section alignment
  Put(&pe, optional + 36, 0x200, 4);   // file alignment
  Put(&pe, optional + 40, 6, 2);       // OS version
  Put(&pe, optional + 48, 6, 2);       // subsystem version
  Put(&pe, optional + 56, 0x2000, 4);  // size of image
  Put(&pe, optional + 60, 0x200, 4);   // size of headers
  Put(&pe, optional + 68, 3, 2);       // console subsystem
  // Stack reserve, stack commit, heap reserve and heap commit follow one another, 8 bytes each in
  // PE32+ and 4 in PE32. That difference moves the later fields: the directory count is at 72 + 4
  // * 8 + 4 = 108 or 72 + 4 * 4 + 4 = 92.
  size_t stack = optional + 72;
  int width = pe32Plus ? 8 : 4;
  Put(&pe, stack, 0x100000, width);
  Put(&pe, stack + width, 0x1000, width);
  Put(&pe, stack + 2 * width, 0x100000, width);
  Put(&pe, stack + 3 * width, 0x1000, width);
  Put(&pe, optional + (pe32Plus ? 108 : 92), 16, 4);  // data directories
  pe.replace(sections, 5, ".text");
  Put(&pe, sections + 8, 1, 4);        // virtual size
  Put(&pe, sections + 12, 0x1000, 4);  // virtual address
  Put(&pe, sections + 16, 0x200, 4);   // size of raw data
  Put(&pe, sections + 20, 0x200, 4);   // pointer to raw data
  Put(&pe, sections + 36, 0x60000020, 4);
  // File offset 0x200 is loaded at 0x1000, the entry point, so this `ret` is the first instruction
  // run.
  pe[0x200] = static_cast<char>(0xC3);
  return pe;
}

std::string SigningFixture::TinyElf(size_t size) {
  std::string elf(size, '\0');
  // The literal is split because \x would take the E as another hex digit.
  elf.replace(0, 4,
              "\x7f"
              "ELF");
  // Bytes 4 to 63 stay zero. The rest follow a fixed pattern that repeats every 251 bytes, so the
  // payload is the same on every run; byte 64 is 64 * 31 % 251 = 227.
  for (size_t i = 64; i < size; ++i) elf[i] = static_cast<char>(i * 31 % 251);
  return elf;
}

bool SigningFixture::WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string SigningFixture::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int SigningFixture::Run(const std::string& program, const std::string& arguments) {
  platform::SystemProcesses processes;
  platform::SpawnRequest request;
  request.commandLine = platform::FromNativePath(Quote(program) + " " + arguments);
  std::unique_ptr<platform::ChildProcess> child;
  // -1 stands for a failed start as well as for a child that did not exit within the wait.
  if (processes.Spawn(request, &child) != 0 ||
      child->Wait(120000) != platform::ChildProcess::WaitResult::kExited) {
    return -1;
  }
  return child->ExitCode();
}

bool SigningFixture::SignPe(const std::string& in, const std::string& out, Signer signer,
                            const std::string& digest) const {
  std::string cert = CertificateFile(signer);
  std::string key = cert.substr(0, cert.size() - 4) + ".key";
  // Removing an earlier output keeps a failed run from leaving it to be taken for the new one.
  // `in` and `out` must be different files, or the input is deleted here.
  std::remove(out.c_str());
  return Run("osslsigncode", "sign -certs " + Quote(cert) + IntermediatesOption(signer, "-ac") +
                                 " -key " + Quote(key) + " -h " + digest + " -in " + Quote(in) +
                                 " -out " + Quote(out)) == 0;
}

bool SigningFixture::NestPe(const std::string& in, const std::string& out, Signer signer,
                            const std::string& digest) const {
  std::string cert = CertificateFile(signer);
  std::string key = cert.substr(0, cert.size() - 4) + ".key";
  std::remove(out.c_str());
  return Run("osslsigncode", "sign -nest -certs " + Quote(cert) + " -key " + Quote(key) + " -h " +
                                 digest + " -in " + Quote(in) + " -out " + Quote(out)) == 0;
}

bool SigningFixture::SignAppended(const std::string& in, const std::string& out, Signer signer,
                                  bool withCertificate, const std::string& digest) const {
  std::string cert = CertificateFile(signer);
  std::string key = cert.substr(0, cert.size() - 4) + ".key";
  std::string signature = out + ".p7s";
  // -binary keeps the tool from translating line endings, so the signature covers the exact bytes
  // of `in`; -noattr signs the content directly, without signed attributes. The detached signature
  // stays on disk beside `out`.
  if (Run("openssl", "cms -sign -binary -noattr -md " + digest + " -signer " + Quote(cert) +
                         " -inkey " + Quote(key) + " -in " + Quote(in) + " -outform DER -out " +
                         Quote(signature) + (withCertificate ? "" : " -nocerts") +
                         IntermediatesOption(signer, "-certfile")) != 0) {
    return false;
  }
  std::string der = ReadFile(signature);
  // The 12-byte trailer is eight bytes of which only the third is set, then the signature's
  // length, highest byte first: 1500 bytes give 00 00 05 DC.
  std::string trailer("\0\0\x02\0\0\0\0\0", 8);
  for (int shift = 24; shift >= 0; shift -= 8)
    trailer.push_back(static_cast<char>(der.size() >> shift));
  return !der.empty() &&
         WriteFile(out, ReadFile(in) + der + trailer + "~Module signature appended~\n");
}

}  // namespace testing_support
