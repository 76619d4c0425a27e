#include "options.h"

#include <getopt.h>

#include <cstdlib>

namespace vendor_sim {

const char kDemoInstallerPath[] = DL_DEMO_INSTALLER;
const char kDemoCompanionPath[] = DL_DEMO_COMPANION;

namespace {

bool ParsePort(const char* text, int* port) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // `end == text` means no digits were read, and `*end` catches trailing text as in "80x".
  if (end == text || *end != '\0' || value < 0 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}

}  // namespace

const char kUsage[] =
    "usage: vendor-sim [--port N]... [--product DIR]... [--data-dir DIR] [--ca-out FILE]\n"
    "                  [--installer FILE] [--companion FILE]\n";

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  static const option kOptions[] = {
      {"port", required_argument, nullptr, 'p'},    {"data-dir", required_argument, nullptr, 'd'},
      {"ca-out", required_argument, nullptr, 'c'},  {"installer", required_argument, nullptr, 'i'},
      {"product", required_argument, nullptr, 'r'}, {"companion", required_argument, nullptr, 'o'},
      {"help", no_argument, nullptr, 'h'},          {}};
  std::vector<int> ports;
  options->installerPath = kDemoInstallerPath;
  options->companionPath = kDemoCompanionPath;
  optind = 0;  // a fresh scan, also when a test parses twice in one process
  opterr = 0;  // the error is reported with the usage
  for (int opt; (opt = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1;) {
    int port = 0;
    switch (opt) {
      case 'p':
        if (!ParsePort(optarg, &port)) *error = "bad --port";
        ports.push_back(port);
        break;
      case 'r':
        options->productDirs.push_back(optarg);
        break;
      case 'd':
        options->dataDir = optarg;
        break;
      case 'c':
        options->caOutPath = optarg;
        break;
      case 'i':
        options->installerPath = optarg;
        break;
      case 'o':
        options->companionPath = optarg;
        break;
      case 'h':
        options->help = true;
        return true;
      case ':':
        *error = std::string("missing value after ") + argv[optind - 1];
        break;
      default:
        *error = std::string("unknown option ") + argv[optind - 1];
        break;
    }
    if (!error->empty()) return false;
  }
  if (optind < argc) {
    *error = std::string("unexpected argument ") + argv[optind];
    return false;
  }
  options->ports = ports.empty() ? kLocalPresetPorts : ports;
  return true;
}

}  // namespace vendor_sim
