// SigningFixture: a throw-away code-signing PKI and signed sample files, so tests need
// no stored binaries.
//
// The constructor writes into `folder`: "ca.pem" (the trusted root), and for each
// Signer a certificate and key ("<name>.pem", "<name>.key"): kGood (codeSigning),
// kWrongUsage (serverAuth only), kExpired (codeSigning, validity ended yesterday),
// kUntrusted (codeSigning, issued by a second root that is not in ca.pem), kRsa
// (codeSigning, an RSA key), kSha1Certified (codeSigning, the root signed it with
// SHA-1), kMd5Certified (codeSigning, signed with MD5 by an RSA intermediate of the
// root, which "<name>-chain.pem" holds and signatures carry), kUnderSha1Root
// (codeSigning, issued by a second root in ca.pem that signed itself with SHA-1).
// Other keys are P-256. PE
// files are signed with osslsigncode, other files with "openssl cms" in the
// module-signing layout; both tools run as real processes. Not thread-safe.
#pragma once

#include <string>

namespace testing_support {

class SigningFixture {
 public:
  enum class Signer {
    kGood,
    kWrongUsage,
    kExpired,
    kUntrusted,
    kRsa,
    kSha1Certified,
    kMd5Certified,
    kUnderSha1Root
  };

  // Certificates other than kExpired are valid for `lifetimeDays` from yesterday.
  explicit SigningFixture(const std::string& folder, long lifetimeDays = 30);
  // False when a key, certificate or file could not be made.
  bool ok() const { return ok_; }
  const std::string& caFile() const { return caFile_; }
  std::string CertificateFile(Signer signer) const;

  // A minimal PE image (headers and one section holding `ret`), PE32 or PE32+.
  static std::string TinyPe(bool pe32Plus);
  // An ELF-looking payload of `size` bytes.
  static std::string TinyElf(size_t size = 2048);

  // Writes `bytes` to `path`; false on failure.
  static bool WriteFile(const std::string& path, const std::string& bytes);
  static std::string ReadFile(const std::string& path);

  // Signs the PE file `in` into `out` (Authenticode, image and signer digest `digest`,
  // as the tool names it); false when the tool failed.
  bool SignPe(const std::string& in, const std::string& out, Signer signer,
              const std::string& digest = "sha256") const;
  // Adds to the signed PE file `in` a signature nested in its first one, into `out`.
  bool NestPe(const std::string& in, const std::string& out, Signer signer,
              const std::string& digest = "sha256") const;
  // Appends a detached CMS signature of `in` in the module-signing layout, into `out`;
  // `withCertificate` false leaves the signer's certificate out of the CMS.
  bool SignAppended(const std::string& in, const std::string& out, Signer signer,
                    bool withCertificate = true, const std::string& digest = "sha256") const;

  // Runs a program with its arguments; its exit code, or -1 when it could not run.
  static int Run(const std::string& program, const std::string& arguments);

 private:
  std::string IntermediatesFile(Signer signer) const;
  // `option` naming the signer's intermediates file for a signing tool; empty when it
  // has none.
  std::string IntermediatesOption(Signer signer, const std::string& option) const;

  std::string folder_;
  std::string caFile_;
  bool ok_ = false;
};

// `argument` quoted for a Windows-style command line.
std::string Quote(const std::string& argument);

}  // namespace testing_support
