// The sigcheck tool, run as a real process.
#include <gtest/gtest.h>

#include <string>

#include "build_settings.h"
#include "support/signing_fixture.h"
#include "system_test_support.h"

namespace {

using testing_support::Quote;
using testing_support::SigningFixture;

// The shell splits the argument text given to Sigcheck, so the tests put paths in single quotes.
// Each call overwrites the same capture file.
class SigcheckTest : public ::testing::Test {
 protected:
  // sigcheck's exit code; its standard output in *out.
  int Sigcheck(const std::string& arguments, std::string* out) {
    std::string capture = dir_.path() + "/out.txt";
    std::string sigcheck = system_tests::ProgramFolder() + "/sigcheck";
    // exec replaces the shell with sigcheck, so the exit code comes straight from the tool.
    // Standard error is not captured.
    std::string script = "exec " + sigcheck + " " + arguments + " > " + capture;
    // Quote keeps the whole script together as the single argument that sh expects after -c.
    int code = SigningFixture::Run("sh", "-c " + Quote(script));
    *out = testing_support::ReadFileBytes(capture);
    return code;
  }

  testing_support::TempDir dir_;
  // Declared after dir_ because it is built from that folder's path.
  SigningFixture fixture_{dir_.path()};
};

TEST_F(SigcheckTest, ExitCodeFollowsTheVerdict) {
  ASSERT_TRUE(fixture_.ok());
  std::string plain = dir_.path() + "/plain.exe", signedPe = dir_.path() + "/signed.exe";
  ASSERT_TRUE(SigningFixture::WriteFile(plain, SigningFixture::TinyPe(false)));
  ASSERT_TRUE(fixture_.SignPe(plain, signedPe, SigningFixture::Signer::kGood));
  std::string out;
  std::string ca = "--ca '" + fixture_.caFile() + "' ";

  EXPECT_EQ(Sigcheck(ca + "'" + signedPe + "'", &out), 0);
  EXPECT_NE(out.find(" VerifyEmbeddedSignature result is 0, The file \"" + signedPe +
                     "\" is signed and the signature was verified."),
            std::string::npos)
      << out;
  EXPECT_EQ(Sigcheck(ca + "'" + plain + "'", &out), 1);
  EXPECT_NE(out.find("is not signed."), std::string::npos) << out;
  std::string sha1Pe = dir_.path() + "/sha1.exe";
  // The same good signer is used, so the refusal comes from the SHA-1 digest; it is reported with
  // the same code as a changed file.
  ASSERT_TRUE(fixture_.SignPe(plain, sha1Pe, SigningFixture::Signer::kGood, "sha1"));
  EXPECT_EQ(Sigcheck(ca + "'" + sha1Pe + "'", &out), 1);
  EXPECT_NE(out.find("Error is: 0x80096010."), std::string::npos) << out;
  // Without --ca the test root is not trusted.
  EXPECT_EQ(Sigcheck("'" + signedPe + "'", &out), 1);
  EXPECT_NE(out.find("Error is: 0x800b0109."), std::string::npos) << out;

  // Exit code 2 means that no verdict was reached: no file, --ca without a value, two files, an
  // unknown option, or a CA file that does not exist. Code 1 is kept for files that were checked
  // and refused.
  EXPECT_EQ(Sigcheck("", &out), 2);
  EXPECT_EQ(Sigcheck("--ca", &out), 2);
  EXPECT_EQ(Sigcheck("a b", &out), 2);
  EXPECT_EQ(Sigcheck("--bogus '" + signedPe + "'", &out), 2);
  EXPECT_EQ(Sigcheck("--help", &out), 0);
  EXPECT_NE(out.find("usage: sigcheck [--ca FILE] FILE"), std::string::npos) << out;
  EXPECT_EQ(Sigcheck("--ca /nonexistent/ca.pem '" + signedPe + "'", &out), 2);
}

// The demo product's installers, signed at build time with the demo CA.
TEST_F(SigcheckTest, AcceptsTheSignedDemoInstallerOnlyWithTheDemoCa) {
  std::string tampered = dir_.path() + "/tampered.exe";
  std::string bytes = SigningFixture::ReadFile(DL_DEMO_INSTALLER);
  ASSERT_GT(bytes.size(), 4096u);
  // Flipping one bit in the middle keeps the size and the headers' layout, so the signature is
  // still found but no longer matches the content.
  bytes[bytes.size() / 2] ^= 1;
  ASSERT_TRUE(SigningFixture::WriteFile(tampered, bytes));
  std::string demoCa = "--ca '" + std::string(DL_DEMO_CA_FILE) + "' ";
  struct Case {
    std::string arguments;
    int exitCode;
    std::string message;
  } cases[] = {
      {demoCa + "'" DL_DEMO_INSTALLER "'", 0, "is signed and the signature was verified."},
      {demoCa + "'" DL_DEMO_UNSIGNED_INSTALLER "'", 1, "is not signed."},
      {demoCa + "'" + tampered + "'", 1, "Error is: 0x80096010."},
      // Another authority does not vouch for it.
      {"--ca '" + fixture_.caFile() + "' '" DL_DEMO_INSTALLER "'", 1, "Error is: 0x800b0109."},
  };
  // The last row needs the fixture's CA file, so the fixture is checked before any row runs.
  ASSERT_TRUE(fixture_.ok());
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Sigcheck(c.arguments, &out), c.exitCode) << c.arguments;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

// The local build trusts the demo CA through its code-signing trust setting.
TEST_F(SigcheckTest, TheLocalBuildTrustsTheDemoCa) {
  // The test applies only if the trust file built into the program is the demo CA; other builds
  // would rightly refuse the installer without --ca.
  if (std::string(settings::kCodesignTrustFile) != DL_DEMO_CA_FILE) {
    GTEST_SKIP() << "this build does not trust the demo CA";
  }
  std::string out;
  EXPECT_EQ(Sigcheck("'" DL_DEMO_INSTALLER "'", &out), 0) << out;
  EXPECT_EQ(Sigcheck("'" DL_DEMO_UNSIGNED_INSTALLER "'", &out), 1) << out;
}

}  // namespace
