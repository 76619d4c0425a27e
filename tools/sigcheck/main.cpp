// sigcheck [--ca FILE] FILE
//
// Checks the embedded signature of FILE against the build's trust anchors (or the
// certificates of --ca FILE) and prints the verification log line. Exit 0 for a valid
// signature, 1 for any other verdict, 2 for a usage error or an unreadable CA file.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/code_page.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "system/embedded_signature.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: sigcheck [--ca FILE] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  platform::Env::Default();  // the user's codeset for path conversions
  std::string caFile, file;
  bool haveCa = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ca") == 0 && i + 1 < argc && !haveCa) {
      caFile = argv[++i];
      haveCa = true;
    } else if (file.empty() && argv[i][0] != '\0' && std::strncmp(argv[i], "--", 2) != 0) {
      file = argv[i];
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();
  std::unique_ptr<trust::SignatureVerifier> verifier;
  if (haveCa) {
    std::unique_ptr<trust::TrustAnchors> anchors = trust::TrustAnchors::Load(caFile);
    if (!anchors) {
      std::fprintf(stderr, "sigcheck: cannot read certificates from %s\n", caFile.c_str());
      return 2;
    }
    verifier = std::make_unique<trust::SignatureVerifier>(std::move(anchors));
  } else {
    verifier = trust::SignatureVerifier::ForBuild();
  }
  return FuntionImpl::VerifyEmbeddedSignature(*verifier, platform::FromNativePath(file)) ? 0 : 1;
}
