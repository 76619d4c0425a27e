// The embedded-signature check of a downloaded file: PE images as Authenticode,
// other files for an appended PKCS#7 signature. The file is written to a temporary
// folder, as the verifier reads files.
//
// Anchors: the test root of signature_ca.pem, whose signers signed the seeds and
// whose keys were then thrown away. A file the verifier accepts must therefore carry
// content that one of the genuinely signed seeds carries: any other verdict of
// success took a changed file for a signed one.
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "fuzz/fuzz_support.h"
#include "platform/paths.h"
#include "support/test_env.h"
#include "system/authenticode.h"
#include "system/signature_verifier.h"
#include "system/signed_file.h"

namespace {

constexpr char kTrailer[] = "~Module signature appended~\n";
constexpr size_t kTrailerSize = sizeof kTrailer - 1;
constexpr size_t kModuleSignatureSize = 12;

std::string Sha256(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(digest), size);
}

// What a signature vouches for: a PE image without its checksum, certificate-table
// entry and table; else the bytes before an appended signature. Empty when neither.
std::string SignedContent(const std::wstring& path, const std::string& bytes) {
  int error = 0;
  std::unique_ptr<trust::SignedFile> file = trust::SignedFile::Open(path, &error);
  trust::PeLayout layout;
  if (file && trust::ReadPeLayout(*file, &layout)) {
    std::string image = bytes.substr(0, std::min<size_t>(layout.tableOffset, bytes.size()));
    for (auto [at, width] : {std::pair<uint64_t, size_t>{layout.checksumOffset, 4},
                             std::pair<uint64_t, size_t>{layout.directoryOffset, 8}}) {
      if (at + width <= image.size()) image.replace(at, width, width, '\0');
    }
    return image;
  }
  if (bytes.size() < kTrailerSize + kModuleSignatureSize ||
      bytes.compare(bytes.size() - kTrailerSize, kTrailerSize, kTrailer) != 0) {
    return std::string();
  }
  size_t info = bytes.size() - kTrailerSize - kModuleSignatureSize;
  uint64_t cmsSize = 0;
  for (size_t i = 8; i < 12; ++i)
    cmsSize = cmsSize << 8 | static_cast<unsigned char>(bytes[info + i]);
  return cmsSize <= info ? bytes.substr(0, info - cmsSize) : std::string();
}

struct Setup {
  testing_support::TempDir folder;
  std::wstring path;
  std::unique_ptr<trust::SignatureVerifier> verifier;
  std::set<std::string> signedContents;  // digests
};

bool Write(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(platform::ToNativePath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The contents of the seeds that verify: the only ones the test root ever signed.
Setup& Init() {
  static Setup* setup = [] {
    auto s = new Setup;
    s->path = s->folder.wpath() + L"/input";
    std::unique_ptr<trust::TrustAnchors> anchors =
        trust::TrustAnchors::Load(DL_FUZZ_DIR "/signature_ca.pem");
    FUZZ_CHECK(anchors != nullptr);
    s->verifier = std::make_unique<trust::SignatureVerifier>(std::move(anchors));
    for (const auto& entry : std::filesystem::directory_iterator(DL_FUZZ_DIR "/corpus/signature")) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (!Write(s->path, bytes) || s->verifier->Verify(s->path).status != trust::kSuccess)
        continue;
      s->signedContents.insert(Sha256(SignedContent(s->path, bytes)));
    }
    FUZZ_CHECK(!s->signedContents.empty());
    return s;
  }();
  return *setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& setup = Init();
  std::string bytes = fuzz::Text(data, size);
  FUZZ_CHECK(Write(setup.path, bytes));
  trust::Result result = setup.verifier->Verify(setup.path);
  if (result.status != trust::kSuccess) return 0;
  FUZZ_CHECK(setup.signedContents.count(Sha256(SignedContent(setup.path, bytes))) == 1);
  return 0;
}
