// sigcheck [--ca FILE] FILE
//
// Checks the embedded signature of FILE against the build's trust anchors (or the
// certificates of --ca FILE) and prints the verification log line. Exit 0 for a valid
// signature, 1 for any other verdict, 2 for a usage error or an unreadable CA file.
#include <getopt.h>

#include <cstdio>
#include <string>

#include "cli/usage.h"
#include "platform/code_page.h"
#include "platform/env.h"
#include "platform/paths.h"
#include "system/embedded_signature.h"

namespace {

constexpr char kUsage[] = "usage: sigcheck [--ca FILE] FILE\n";

}  // namespace

int main(int argc, char** argv) {
  platform::Env::Default();  // the user's codeset for path conversions
  static const option kOptions[] = {
      {"ca", required_argument, nullptr, 'c'}, {"help", no_argument, nullptr, 'h'}, {}};
  std::string caFile, file;
  bool haveCa = false;
  for (int opt; (opt = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    if (opt == 'h') return AnswerUsage(kUsage, true);
    if (opt != 'c' || haveCa) return AnswerUsage(kUsage, false);
    caFile = optarg;
    haveCa = true;
  }
  if (optind + 1 != argc || argv[optind][0] == '\0') return AnswerUsage(kUsage, false);
  file = argv[optind];
  std::wstring path = platform::FromNativePath(file);
  if (!haveCa) return FuntionImpl::VerifyEmbeddedSignature(path) ? 0 : 1;
  std::unique_ptr<trust::TrustAnchors> anchors = trust::TrustAnchors::Load(caFile);
  if (!anchors) {
    std::fprintf(stderr, "sigcheck: cannot read certificates from %s\n", caFile.c_str());
    return 2;
  }
  trust::SignatureVerifier verifier(std::move(anchors));
  return FuntionImpl::VerifyEmbeddedSignature(verifier, path) ? 0 : 1;
}
