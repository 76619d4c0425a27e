// product-check [--texts] SKIN_FOLDER
//
// Checks a staged skin folder (what the skin archive packs) for the faults of a product's data
// that would otherwise show only at run time: the configuration file, the controls and images
// the layouts must hold, the labels of the language files; with --texts also whether every text
// fits its control with the fonts of this machine. Writes one line per fault to
// standard error ("<file>:<line>: <what is wrong>"). Exit 0 when there is none, 1 when there
// are, 2 for a usage error.
#include <getopt.h>

#include <cstdio>

#include "cli/usage.h"
#include "product-check/product_check.h"

namespace {

constexpr char kUsage[] = "usage: product-check [--texts] SKIN_FOLDER\n";

}  // namespace

int main(int argc, char** argv) {
  static const option kOptions[] = {
      {"texts", no_argument, nullptr, 't'}, {"help", no_argument, nullptr, 'h'}, {}};
  product_check::CheckOptions options;
  for (int opt; (opt = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    if (opt != 't') return AnswerUsage(kUsage, opt == 'h');
    options.texts = true;
  }
  if (optind + 1 != argc || argv[optind][0] == '\0') return AnswerUsage(kUsage, false);
  const product_check::Findings findings = product_check::CheckProduct(argv[optind], options);
  for (const product_check::Finding& finding : findings.all())
    std::fprintf(stderr, "%s\n", product_check::FormatFinding(finding).c_str());
  return findings.empty() ? 0 : 1;
}
