/*
 * Signs tiny PE and ELF samples, damages them at chosen places and checks the status that
 * trust::SignatureVerifier returns. SignedPe or SignedElf produces the bytes, then VerifyBytes
 * applies a mutation, writes the file and verifies it. The offset helpers follow the headers or
 * search for DER encodings, so that a mutation hits the intended field. One folder, signing
 * fixture and verifier serve the whole suite, and file names are reused from case to case. Further
 * tests cover special files, the log line and the message texts.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/signing_fixture.h"
#include "system/embedded_signature.h"
#include "system/signature_verifier.h"
#include "system_test_support.h"

namespace {

using testing_support::SigningFixture;
using Signer = SigningFixture::Signer;
using Mutation = std::function<void(std::string*)>;

// Reads four bytes, lowest first; at + 3 must lie inside the string. The casts to unsigned char
// stop sign extension, as a plain char 0x80 could turn into 0xFFFFFF80 and set all the higher
// bits. The top byte is widened to uint32_t first because shifting it by 24 as an int could
// overflow.
uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
         static_cast<unsigned char>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
// Writes the lowest byte first, so 0x1234 is stored as 34 12 00 00.
void SetLe32(std::string* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * i));
}

// Where the signed tiny PE keeps its CheckSum and certificate table.
size_t PeOffset(const std::string& pe) { return Le32(pe, 0x3C); }
// Finds the certificate table's entry in the data directory. The optional header starts 24 bytes
// after the PE offset (4 for the signature, 20 for the file header). The directories start 96
// bytes into it for PE32 and 112 for PE32+, and this is the fifth entry of 8 bytes: 24 + 96 + 32 =
// 152 and 24 + 112 + 32 = 168.
size_t DirectoryOffset(const std::string& pe) {
  // The magic is a 16-bit field, hence the mask on the 32-bit read.
  bool pe32Plus = (Le32(pe, PeOffset(pe) + 24) & 0xFFFF) == 0x20B;
  return PeOffset(pe) + (pe32Plus ? 168 : 152);
}
// Unlike the other directory entries, this one holds a file offset and not a virtual address, so
// it can index the string directly.
size_t TableOffset(const std::string& pe) { return Le32(pe, DirectoryOffset(pe)); }
size_t TableSize(const std::string& pe) { return Le32(pe, DirectoryOffset(pe) + 4); }

// The same WIN_CERTIFICATE with 8 more bytes of `fill` after its DER.
void PadSignature(std::string* pe, char fill) {
  // Appending extends the table because the table is the last thing in the file. The length in the
  // entry and the size in the directory must both grow by 8, or the file would be malformed in a
  // different way than the case intends. Eight bytes also keep the table's 8-byte alignment.
  size_t table = TableOffset(*pe);
  pe->append(8, fill);
  SetLe32(pe, table, Le32(*pe, table) + 8);
  SetLe32(pe, DirectoryOffset(*pe) + 4, static_cast<uint32_t>(TableSize(*pe) + 8));
}

// Places in the signature's DER, found by their encodings: the SHA-256 and
// ecdsa-with-SHA256 identifiers and the INTEGER 1 of the version fields.
const std::string kSha256Oid("\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01", 11);
const std::string kEcdsaSha256Oid("\x06\x08\x2A\x86\x48\xCE\x3D\x04\x03\x02", 10);
const std::string kVersionOne("\x02\x01\x01", 3);
const std::string kEcPublicKeyOid("\x06\x07\x2A\x86\x48\xCE\x3D\x02\x01", 9);

// Where the DER of the signature starts, in a signed PE or an appended-signature file.
size_t DerStart(const std::string& b) {
  // A WIN_CERTIFICATE starts with 8 bytes of length, revision and type.
  if (b.compare(0, 2, "MZ") == 0) return TableOffset(b) + 8;
  // An appended signature is laid out as DER, a 12-byte trailer and a 28-byte marker, with the DER
  // length in the trailer's last four bytes, highest byte first. In a file of 1000 bytes with a
  // length of 300, the length is read at 968 to 971, the trailer starts at 960 and the DER at 660.
  size_t lengthEnd = b.size() - 28;
  uint32_t length = 0;
  for (size_t i = lengthEnd - 4; i < lengthEnd; ++i) {
    length = length << 8 | static_cast<unsigned char>(b[i]);
  }
  return lengthEnd - 12 - length;
}
// The digest identifier listed for the whole SignedData comes first, the signer's last.
size_t ListedDigest(const std::string& b) { return b.find(kSha256Oid, DerStart(b)); }
size_t SignerDigest(const std::string& b) { return b.rfind(kSha256Oid); }
size_t SignerVersion(const std::string& b) {
  // The signer's version is followed by the SEQUENCE (0x30) of issuer and serial number, which
  // tells it from other INTEGER 1 values. The search runs backwards from the signer's digest, and
  // adding 2 skips tag and length to reach the value byte.
  return b.rfind(kVersionOne + '\x30', SignerDigest(b)) + 2;
}

// One row of a matrix; a null mutate leaves the signed bytes as they are.
struct Case {
  const char* name;
  Signer signer;
  Mutation mutate;
  uint32_t status;
};

class SignatureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The order matters: the fixture works in the folder, and the verifier loads the CA file that
    // the fixture made.
    dir_ = new testing_support::TempDir();
    fixture_ = new SigningFixture(dir_->path());
    ASSERT_TRUE(fixture_->ok());
    verifier_ = new trust::SignatureVerifier(trust::TrustAnchors::Load(fixture_->caFile()));
  }
  static void TearDownTestSuite() {
    // Reverse order of creation. If the fixture was not ok, verifier_ is still null and deleting
    // it does nothing.
    delete verifier_;
    delete fixture_;
    delete dir_;
  }

  static std::string Path(const std::string& name) { return dir_->path() + "/" + name; }

  // Writes `bytes` (after `mutate`) to a file and verifies it.
  static trust::Result VerifyBytes(const std::string& name, std::string bytes,
                                   const Mutation& mutate = nullptr) {
    // bytes was passed by value, so the mutation changes a copy and a caller can use one signed
    // sample for many cases.
    if (mutate) mutate(&bytes);
    EXPECT_TRUE(SigningFixture::WriteFile(Path(name), bytes));
    return verifier_->Verify(platform::FromNativePath(Path(name)));
  }

  static std::string SignedPe(bool pe32Plus, Signer signer, const std::string& digest = "sha256") {
    std::string plain = Path(pe32Plus ? "plain64.exe" : "plain32.exe");
    std::string out = Path("signed.exe");
    // EXPECT rather than ASSERT, since ASSERT macros return without a value and do not compile in
    // a function that returns a string.
    EXPECT_TRUE(SigningFixture::WriteFile(plain, SigningFixture::TinyPe(pe32Plus)));
    EXPECT_TRUE(fixture_->SignPe(plain, out, signer, digest));
    // The content is returned, not the path, because the next call overwrites signed.exe.
    return SigningFixture::ReadFile(out);
  }

  static std::string SignedElf(Signer signer, bool withCertificate = true,
                               const std::string& digest = "sha256") {
    std::string plain = Path("plain.bin");
    std::string out = Path("signed.bin");
    EXPECT_TRUE(SigningFixture::WriteFile(plain, SigningFixture::TinyElf()));
    EXPECT_TRUE(fixture_->SignAppended(plain, out, signer, withCertificate, digest));
    return SigningFixture::ReadFile(out);
  }

  static testing_support::TempDir* dir_;
  static SigningFixture* fixture_;
  static trust::SignatureVerifier* verifier_;
};

testing_support::TempDir* SignatureTest::dir_ = nullptr;
SigningFixture* SignatureTest::fixture_ = nullptr;
trust::SignatureVerifier* SignatureTest::verifier_ = nullptr;

TEST_F(SignatureTest, ReferenceToolAcceptsTheSignedSample) {
  std::string signedPe = SignedPe(false, Signer::kGood);
  // A check of the samples themselves: if an independent tool accepts the unchanged file, the
  // refusals in the matrices come from the mutations and not from a badly made signature.
  ASSERT_TRUE(SigningFixture::WriteFile(Path("oracle.exe"), signedPe));
  EXPECT_EQ(SigningFixture::Run("osslsigncode",
                                "verify -CAfile " + testing_support::Quote(fixture_->caFile()) +
                                    " -in " + testing_support::Quote(Path("oracle.exe"))),
            0);
}

TEST_F(SignatureTest, PeMatrix) {
  // Damage that keeps the signature from being located gives kNoSignature, while damage to a
  // located signature or to the signed content gives kBadDigest. The CheckSum field (PE offset +
  // 24 + 64 = 88) is left out of the Authenticode digest, so changing it still succeeds. In "der
  // length lying", byte 10 of the entry is the high byte of a two-byte DER length, so 0xFF claims
  // at least 65280 bytes.
  const Case cases[] = {
      {"valid", Signer::kGood, nullptr, trust::kSuccess},
      {"code byte changed", Signer::kGood, [](std::string* b) { (*b)[0x200] ^= 1; },
       trust::kBadDigest},
      {"header byte changed", Signer::kGood, [](std::string* b) { (*b)[PeOffset(*b) + 8] ^= 1; },
       trust::kBadDigest},
      {"checksum changed", Signer::kGood,
       [](std::string* b) { SetLe32(b, PeOffset(*b) + 88, 0x1234); }, trust::kSuccess},
      {"pkcs7 byte changed", Signer::kGood, [](std::string* b) { (*b)[b->size() - 40] ^= 0x55; },
       trust::kBadDigest},
      {"zero padding after the der", Signer::kGood, [](std::string* b) { PadSignature(b, '\0'); },
       trust::kSuccess},
      {"non-zero padding after the der", Signer::kGood,
       [](std::string* b) { PadSignature(b, 'X'); }, trust::kBadDigest},
      {"bytes appended after the table", Signer::kGood, [](std::string* b) { b->append(8, 'A'); },
       trust::kNoSignature},
      {"untrusted root", Signer::kUntrusted, nullptr, trust::kUntrustedRoot},
      {"expired leaf", Signer::kExpired, nullptr, trust::kExpired},
      {"leaf without code signing", Signer::kWrongUsage, nullptr, trust::kWrongUsage},
      {"truncated inside the table", Signer::kGood,
       [](std::string* b) { b->resize(b->size() - 100); }, trust::kNoSignature},
      {"truncated headers", Signer::kGood, [](std::string* b) { b->resize(0x90); },
       trust::kNoSignature},
      {"directory entry outside the file", Signer::kGood,
       [](std::string* b) { SetLe32(b, DirectoryOffset(*b), 0x7FFFFF00); }, trust::kNoSignature},
      {"huge certificate size", Signer::kGood,
       [](std::string* b) { SetLe32(b, DirectoryOffset(*b) + 4, 0xFFFFFFF8); },
       trust::kNoSignature},
      {"entry length beyond the table", Signer::kGood,
       [](std::string* b) { SetLe32(b, TableOffset(*b), 0x7FFFFFFF); }, trust::kNoSignature},
      {"garbage der", Signer::kGood,
       [](std::string* b) {
         // Starts after the 8-byte entry header, which stays valid, so the signature is found and
         // fails on its content.
         for (size_t i = TableOffset(*b) + 8; i < b->size(); ++i)
           (*b)[i] = static_cast<char>(i * 7);
       },
       trust::kBadDigest},
      {"der length lying", Signer::kGood,
       [](std::string* b) { (*b)[TableOffset(*b) + 10] = static_cast<char>(0xFF); },
       trust::kBadDigest},
  };
  // Both layouts run through every row because their directory entries sit at different offsets.
  for (bool pe32Plus : {false, true}) {
    for (const Case& c : cases) {
      trust::Result result = VerifyBytes("case.exe", SignedPe(pe32Plus, c.signer), c.mutate);
      EXPECT_EQ(result.status, c.status) << c.name << (pe32Plus ? " (PE32+)" : " (PE32)");
    }
  }
}

TEST_F(SignatureTest, AppendedSignatureMatrix) {
  // Sizes of the marker at the very end and of the trailer before it; the mutations count back
  // from the end of the file with them. The signature length is the trailer's last field, so its
  // high byte is at marker - 4 and its low byte at marker - 1. Setting the high byte to 0x7F
  // points far outside the file, whereas flipping 0x10 in the low byte moves the start by 16 and
  // leaves something that does not parse.
  const size_t kMarker = 28, kTrailer = 12;
  const Case cases[] = {
      {"valid", Signer::kGood, nullptr, trust::kSuccess},
      {"content byte changed", Signer::kGood, [](std::string* b) { (*b)[100] ^= 1; },
       trust::kBadDigest},
      {"header byte changed", Signer::kGood, [](std::string* b) { (*b)[1] ^= 1; },
       trust::kBadDigest},
      {"cms byte changed", Signer::kGood,
       [&](std::string* b) { (*b)[b->size() - kMarker - kTrailer - 20] ^= 0x55; },
       trust::kBadDigest},
      {"bytes appended", Signer::kGood, [](std::string* b) { b->append("\0\0\0\0", 4); },
       trust::kNoSignature},
      {"sig_len beyond the file", Signer::kGood,
       [&](std::string* b) { (*b)[b->size() - kMarker - 4] = 0x7F; }, trust::kNoSignature},
      {"sig_len off by 16", Signer::kGood,
       [&](std::string* b) { (*b)[b->size() - kMarker - 1] ^= 0x10; }, trust::kBadDigest},
      {"non-zero trailer field", Signer::kGood,
       [&](std::string* b) { (*b)[b->size() - kMarker - kTrailer] = 1; }, trust::kNoSignature},
      {"garbage der", Signer::kGood,
       [&](std::string* b) {
         size_t end = b->size() - kMarker - kTrailer;
         // Overwrites the last 300 bytes before the trailer and leaves trailer and marker intact,
         // so the signature is still located.
         for (size_t i = end - 300; i < end; ++i) (*b)[i] = static_cast<char>(i * 13);
       },
       trust::kBadDigest},
      {"untrusted root", Signer::kUntrusted, nullptr, trust::kUntrustedRoot},
      {"expired leaf", Signer::kExpired, nullptr, trust::kExpired},
      {"leaf without code signing", Signer::kWrongUsage, nullptr, trust::kWrongUsage},
      {"truncated", Signer::kGood, [](std::string* b) { b->resize(b->size() - 5); },
       trust::kNoSignature},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerifyBytes("case.bin", SignedElf(c.signer), c.mutate).status, c.status) << c.name;
  }
}

TEST_F(SignatureTest, SignerLeftOutIsFoundAmongTheAnchors) {
  std::string bytes = SignedElf(Signer::kGood, false);
  // Without the signer's certificate in the signature or among the anchors there is no key to
  // check with, which counts as a bad signature and not as a missing one.
  EXPECT_EQ(VerifyBytes("nocerts.bin", bytes).status, trust::kBadDigest);
  std::string anchors = Path("ca-and-signer.pem");
  ASSERT_TRUE(SigningFixture::WriteFile(
      anchors, SigningFixture::ReadFile(fixture_->caFile()) +
                   SigningFixture::ReadFile(fixture_->CertificateFile(Signer::kGood))));
  // A separate verifier, so that the extra certificate does not reach the anchors shared by the
  // other tests. It checks the nocerts.bin written above, unchanged.
  trust::SignatureVerifier withSigner(trust::TrustAnchors::Load(anchors));
  EXPECT_EQ(withSigner.Verify(platform::FromNativePath(Path("nocerts.bin"))).status,
            trust::kSuccess);
}

TEST_F(SignatureTest, DigestAlgorithms) {
  // P-256 keys cannot sign with MD5, so the MD5 rows use the RSA signer.
  const struct {
    const char* digest;
    Signer signer;
    uint32_t status;
  } cases[] = {
      {"sha384", Signer::kGood, trust::kSuccess}, {"sha512", Signer::kGood, trust::kSuccess},
      {"sha256", Signer::kRsa, trust::kSuccess},  {"sha1", Signer::kGood, trust::kBadDigest},
      {"sha1", Signer::kRsa, trust::kBadDigest},  {"md5", Signer::kRsa, trust::kBadDigest},
  };
  // The SHA-1 rows use both kinds of key, which shows that the refusal depends on the digest and
  // not on the key. Each row runs on both signature formats.
  for (const auto& c : cases) {
    EXPECT_EQ(VerifyBytes("digest.exe", SignedPe(false, c.signer, c.digest)).status, c.status)
        << "PE " << c.digest;
    EXPECT_EQ(VerifyBytes("digest.bin", SignedElf(c.signer, true, c.digest)).status, c.status)
        << "appended " << c.digest;
  }
}

// How the certificates between the signer and the anchor were signed; the anchor's
// own signature does not count.
TEST_F(SignatureTest, CertificateDigests) {
  const struct {
    const char* name;
    Signer signer;
    uint32_t status;
  } cases[] = {
      {"signer certified with SHA-1", Signer::kSha1Certified, trust::kCertSignature},
      {"signer certified with MD5", Signer::kMd5Certified, trust::kCertSignature},
      {"root signed itself with SHA-1", Signer::kUnderSha1Root, trust::kSuccess},
  };
  // The files are signed with the default SHA-256, so a failure here comes from the certificates;
  // it has its own status, kCertSignature, instead of kBadDigest.
  for (const auto& c : cases) {
    EXPECT_EQ(VerifyBytes("chain.exe", SignedPe(false, c.signer)).status, c.status)
        << "PE " << c.name;
    EXPECT_EQ(VerifyBytes("chain.bin", SignedElf(c.signer)).status, c.status)
        << "appended " << c.name;
  }
}

// A primary signature with a refused digest and signatures nested in it (dual signing):
// the file stands or falls with a nested signature of an accepted digest.
TEST_F(SignatureTest, NestedSignatures) {
  struct Signing {
    Signer signer;
    const char* digest;
  };
  const struct {
    const char* name;
    Signing primary;
    std::vector<Signing> nested;
    Mutation mutate;
    uint32_t status;
  } cases[] = {
      {"sha1 with sha256 nested",
       {Signer::kGood, "sha1"},
       {{Signer::kGood, "sha256"}},
       nullptr,
       trust::kSuccess},
      {"md5 with sha256 nested",
       {Signer::kRsa, "md5"},
       {{Signer::kGood, "sha256"}},
       nullptr,
       trust::kSuccess},
      {"sha1 alone", {Signer::kGood, "sha1"}, {}, nullptr, trust::kBadDigest},
      {"sha1 with sha1 nested",
       {Signer::kGood, "sha1"},
       {{Signer::kRsa, "sha1"}},
       nullptr,
       trust::kBadDigest},
      {"sha1 with sha1 and sha512 nested",
       {Signer::kGood, "sha1"},
       {{Signer::kRsa, "sha1"}, {Signer::kGood, "sha512"}},
       nullptr,
       trust::kSuccess},
      {"code changed after dual signing",
       {Signer::kGood, "sha1"},
       {{Signer::kGood, "sha256"}},
       [](std::string* b) { (*b)[0x200] ^= 1; },
       trust::kBadDigest},
      {"nested signer untrusted",
       {Signer::kGood, "sha1"},
       {{Signer::kUntrusted, "sha256"}},
       nullptr,
       trust::kUntrustedRoot},
      // Only a refused primary digest leads to the nested signatures.
      {"sha256 primary untrusted",
       {Signer::kUntrusted, "sha256"},
       {{Signer::kGood, "sha256"}},
       nullptr,
       trust::kUntrustedRoot},
  };
  // For "sha1 with sha1 and sha512 nested", the primary and the first nested signature are refused
  // for their digest and the SHA-512 one decides: success. If the deciding nested signature has an
  // untrusted signer, its status becomes the file's status.
  for (const auto& c : cases) {
    std::string file = Path("dual.exe");
    ASSERT_TRUE(
        SigningFixture::WriteFile(file, SignedPe(false, c.primary.signer, c.primary.digest)));
    for (const Signing& nested : c.nested) {
      ASSERT_TRUE(fixture_->NestPe(file, Path("nested.exe"), nested.signer, nested.digest))
          << c.name;
      // NestPe writes to another file, so the result is copied back; the next round then adds to a
      // file that already holds the earlier nested signatures.
      ASSERT_TRUE(SigningFixture::WriteFile(file, SigningFixture::ReadFile(Path("nested.exe"))));
    }
    // The mutation is applied after all signing, so it breaks the primary and the nested digests
    // alike.
    EXPECT_EQ(VerifyBytes("dual.exe", SigningFixture::ReadFile(file), c.mutate).status, c.status)
        << c.name;
  }
}

// Changes to the wrapper around the signature, with the signed content intact.
TEST_F(SignatureTest, WrapperMatrix) {
  auto set = [](size_t (*where)(const std::string&), int shift, char value) {
    // Captured by value because the returned mutation outlives this call. The position is looked
    // up when the mutation runs, as PE and appended files keep the field at different offsets.
    return [=](std::string* b) { (*b)[where(*b) + shift] = value; };
  };
  // Shift 10 is the last byte of the 11-byte digest identifier, which turns it into an unknown
  // one. Shift 11 is the tag of the parameter behind it; replacing the NULL tag with OCTET STRING
  // leaves a valid empty element, so the DER still parses and the parameter's type alone is wrong.
  // The public key row adds 40 to pass the two identifiers (9 and 10 bytes) and the bit string
  // header, and lands inside the key's coordinates.
  const struct {
    const char* name;
    Mutation mutate;
    uint32_t status;
    bool peOnly;  // the appended signature carries no parameters to change
  } cases[] = {
      {"signed data version 2",
       [](std::string* b) { (*b)[b->find(kVersionOne, DerStart(*b)) + 2] = 2; }, trust::kBadDigest,
       false},
      {"signer version 2", set(SignerVersion, 0, 2), trust::kBadDigest, false},
      {"signer version 3 with issuer and serial", set(SignerVersion, 0, 3), trust::kBadDigest,
       false},
      {"unknown signer digest", set(SignerDigest, 10, 0x7F), trust::kBadDigest, false},
      {"listed digest unknown", set(ListedDigest, 10, 0x7F), trust::kBadDigest, false},
      {"signer digest parameter not NULL", set(SignerDigest, 11, V_ASN1_OCTET_STRING),
       trust::kBadDigest, true},
      {"listed digest parameter not NULL", set(ListedDigest, 11, V_ASN1_OCTET_STRING),
       trust::kBadDigest, true},
      {"certificate public key", [](std::string* b) { (*b)[b->find(kEcPublicKeyOid) + 40] ^= 4; },
       trust::kBadDigest, false},
  };
  // Signed once and kept const, since VerifyBytes mutates copies.
  const std::string signedPe = SignedPe(false, Signer::kGood);
  const std::string signedElf = SignedElf(Signer::kGood);
  for (const auto& c : cases) {
    EXPECT_EQ(VerifyBytes("wrapper.exe", signedPe, c.mutate).status, c.status) << "PE " << c.name;
    if (c.peOnly) continue;
    EXPECT_EQ(VerifyBytes("wrapper.bin", signedElf, c.mutate).status, c.status)
        << "appended " << c.name;
  }
  // Every byte of the signature algorithm's identifier (ecdsa-with-SHA256).
  for (size_t i = 2; i < kEcdsaSha256Oid.size(); ++i) {
    // The last occurrence is the signer's; certificates stand earlier in the signature and can
    // carry the same identifier.
    auto flip = [i](std::string* b) { (*b)[b->rfind(kEcdsaSha256Oid) + i] ^= 1; };
    EXPECT_EQ(VerifyBytes("wrapper.exe", signedPe, flip).status, trust::kBadDigest)
        << "PE signature algorithm byte " << i;
    EXPECT_EQ(VerifyBytes("wrapper.bin", signedElf, flip).status, trust::kBadDigest)
        << "appended signature algorithm byte " << i;
  }
}

TEST_F(SignatureTest, FifoIsRefusedAtOnce) {
  std::string fifo = Path("installer.exe.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer comes, so the call runs on its own thread,
  // where the wait can be limited.
  auto verdict = std::async(
      std::launch::async, [&] { return verifier_->Verify(platform::FromNativePath(fifo)).status; });
  if (verdict.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Release the blocked reader so the test ends.
    int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // With O_NONBLOCK the open fails instead of blocking when no reader is there, which gives a
    // negative descriptor.
    if (writer >= 0) close(writer);
    ADD_FAILURE() << "the verifier waited on a FIFO";
  }
  // A system error is reported as 0x80070000 plus the errno value, here 0x16, which is 22.
  EXPECT_EQ(verdict.get(), 0x80070016u);  // EINVAL: not a regular file
}

TEST_F(SignatureTest, FilesWithoutSignature) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"unsigned.exe", SigningFixture::TinyPe(false)},
      {"unsigned64.exe", SigningFixture::TinyPe(true)},
      {"unsigned.bin", SigningFixture::TinyElf()},
      {"empty", ""},
      {"MZ only", "MZ"},
  };
  for (const auto& c : cases) {
    // The two shortest inputs end before the field at 0x3C that leads to the PE header; they must
    // count as unsigned and not as a read error.
    trust::Result result = VerifyBytes(c.name, c.bytes);
    EXPECT_EQ(result.status, trust::kNoSignature) << c.name;
    EXPECT_EQ(result.lastError, trust::kNoSignature) << c.name;
  }
  trust::Result missing = verifier_->Verify(platform::FromNativePath(Path("missing.exe")));
  // A file that cannot be read is told apart from an unsigned one: errno 2 (ENOENT) for the
  // missing file, and 0x15, which is 21 (EISDIR), for the folder below.
  EXPECT_EQ(missing.status, 0x80070002u);
  EXPECT_EQ(verifier_->Verify(platform::FromNativePath(dir_->path())).status, 0x80070015u);
}

TEST_F(SignatureTest, LogLineNamesTheVerdict) {
  testing_support::TempDir logDir;
  // The capture must exist before the calls whose lines it is to collect.
  system_tests::LogCapture log(logDir);
  std::string valid = Path("Velmora Setup ü.exe");
  std::string plain = Path("plain setup.exe");
  ASSERT_TRUE(SigningFixture::WriteFile(valid, SignedPe(false, Signer::kGood)));
  ASSERT_TRUE(SigningFixture::WriteFile(plain, SigningFixture::TinyPe(false)));
  std::string tampered = SignedPe(false, Signer::kGood);
  tampered[0x200] ^= 1;
  ASSERT_TRUE(SigningFixture::WriteFile(Path("tampered.exe"), tampered));

  // The boolean is true just for the verified file; the log line carries the details. It prints
  // the status as a signed 32-bit number, so 0x80096010 appears as -2146869232.
  EXPECT_TRUE(FuntionImpl::VerifyEmbeddedSignature(*verifier_, platform::FromNativePath(valid)));
  EXPECT_FALSE(FuntionImpl::VerifyEmbeddedSignature(*verifier_, platform::FromNativePath(plain)));
  EXPECT_FALSE(FuntionImpl::VerifyEmbeddedSignature(
      *verifier_, platform::FromNativePath(Path("tampered.exe"))));
  std::string text = log.Text();
  EXPECT_NE(text.find(" VerifyEmbeddedSignature result is 0, The file \"" + valid +
                      "\" is signed and the signature was verified.\n"),
            std::string::npos);
  EXPECT_NE(text.find(" VerifyEmbeddedSignature result is -2146762496, The file \"" + plain +
                      "\" is not signed.\n"),
            std::string::npos);
  EXPECT_NE(text.find(" VerifyEmbeddedSignature result is -2146869232, Error is: 0x80096010.\n"),
            std::string::npos);
}

TEST(SignatureMessageTest, MessageTable) {
  const std::wstring path = L"/tmp/a.exe";
  // For kNoSignature the text depends on lastError as well: with one of the codes for an unknown
  // format the file is called unsigned, while another error, such as 0x80070002, gives the
  // unknown-error text. A status without a text of its own falls back to its hexadecimal code.
  const struct {
    trust::Result result;
    std::wstring message;
  } cases[] = {
      {{trust::kNoSignature, trust::kSubjectFormUnknown},
       L"The file \"/tmp/a.exe\" is not signed."},
      {{trust::kNoSignature, trust::kProviderUnknown}, L"The file \"/tmp/a.exe\" is not signed."},
      {{trust::kNoSignature, 0x80070002},
       L"An unknown error occurred trying to verify the signature of the \"/tmp/a.exe\" file."},
      {trust::Verdict(trust::kExplicitDistrust),
       L"The signature is present, but specifically disallowed."},
      {trust::Verdict(trust::kSubjectNotTrusted), L"The signature is present, but not trusted."},
      {trust::Verdict(trust::kSecuritySettings),
       L"CRYPT_E_SECURITY_SETTINGS - The hash representing the subject or the publisher wasn't "
       L"explicitly trusted by the admin and admin policy has disabled user trust. No signature, "
       L"publisher or timestamp errors."},
      {trust::Verdict(trust::kUntrustedRoot), L"Error is: 0x800b0109."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FuntionImpl::SignatureMessage(c.result, path), c.message);
  }
  // A path of 400 characters does not fit: the message is cut to 255 characters, and the beginning
  // is what remains.
  std::wstring longPath(400, L'x');
  std::wstring message = FuntionImpl::SignatureMessage(trust::Verdict(trust::kSuccess), longPath);
  EXPECT_EQ(message.size(), 255u);
  EXPECT_EQ(message.substr(0, 10), L"The file \"");
}

}  // namespace
