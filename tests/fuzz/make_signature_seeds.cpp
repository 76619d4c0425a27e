// Makes the seeds of the signature target: a throw-away test root (kept with the
// good signer's certificate as signature_ca.pem; the keys are discarded) and small files signed
// under it in both layouts and with each accepted digest, plus signed files the check must refuse.
// Run by hand when the seeds must be made anew: make_signature_seeds <tests/fuzz>.
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/signing_fixture.h"
#include "support/test_env.h"

namespace {

using testing_support::SigningFixture;
using Signer = SigningFixture::Signer;

// Long enough for the stored seeds to stay valid as long as this code lives.
constexpr long kLifetimeDays = 10000;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_signature_seeds <tests/fuzz folder>\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/corpus/signature/";
  testing_support::TempDir work;
  SigningFixture fixture(work.path(), kLifetimeDays);
  if (!fixture.ok()) return 1;
  std::filesystem::create_directories(out);
  // The good signer's certificate beside the root: a signature that leaves it out
  // is checked against it.
  if (!SigningFixture::WriteFile(
          std::string(argv[1]) + "/signature_ca.pem",
          SigningFixture::ReadFile(fixture.caFile()) +
              SigningFixture::ReadFile(fixture.CertificateFile(Signer::kGood)))) {
    return 1;
  }
  const std::string pe32 = work.path() + "/pe32.exe", pe64 = work.path() + "/pe64.exe";
  const std::string elf = work.path() + "/payload";
  bool ok = SigningFixture::WriteFile(pe32, SigningFixture::TinyPe(false)) &&
            SigningFixture::WriteFile(pe64, SigningFixture::TinyPe(true)) &&
            SigningFixture::WriteFile(elf, SigningFixture::TinyElf(256));
  // Signed in the work folder, which also takes the signing tools' side files.
  auto keep = [&](const std::string& name) {
    std::error_code error;
    return std::filesystem::copy_file(work.path() + "/" + name, out + name,
                                      std::filesystem::copy_options::overwrite_existing, error);
  };
  auto pe = [&](const std::string& in, const std::string& name, Signer signer,
                const std::string& digest) {
    return fixture.SignPe(in, work.path() + "/" + name, signer, digest) && keep(name);
  };
  auto appended = [&](const std::string& name, Signer signer, bool withCertificate,
                      const std::string& digest) {
    return fixture.SignAppended(elf, work.path() + "/" + name, signer, withCertificate, digest) &&
           keep(name);
  };
  ok = ok && pe(pe32, "pe32-sha256", Signer::kGood, "sha256") &&
       pe(pe64, "pe64-sha256", Signer::kGood, "sha256") &&
       pe(pe32, "pe32-sha1-rsa", Signer::kRsa, "sha1") &&
       pe(pe64, "pe64-sha512", Signer::kGood, "sha512") &&
       pe(pe32, "pe32-md5-rsa", Signer::kRsa, "md5") &&
       pe(pe32, "pe32-wrong-usage", Signer::kWrongUsage, "sha256") &&
       pe(pe64, "pe64-untrusted", Signer::kUntrusted, "sha256") &&
       appended("appended-sha256", Signer::kGood, true, "sha256") &&
       appended("appended-rsa-sha384", Signer::kRsa, true, "sha384") &&
       appended("appended-no-certificate", Signer::kGood, false, "sha256") &&
       appended("appended-md5-rsa", Signer::kRsa, true, "md5") &&
       SigningFixture::WriteFile(out + "pe32-unsigned", SigningFixture::TinyPe(false));
  return ok ? 0 : 1;
}
