#include "options.h"

#include <cstdlib>
#include <cstring>

namespace vendor_sim {

const char kDemoInstallerPath[] = DL_DEMO_INSTALLER;

namespace {

bool ParsePort(const char* text, int* port) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
  std::vector<int> ports;
  options->installerPath = kDemoInstallerPath;
  for (int i = 1; i < argc; ++i) {
    const char* name = argv[i];
    if (i + 1 >= argc) {
      *error = std::string("missing value after ") + name;
      return false;
    }
    const char* value = argv[++i];
    int port = 0;
    if (std::strcmp(name, "--port") == 0) {
      if (!ParsePort(value, &port)) *error = "bad --port";
      ports.push_back(port);
    } else if (std::strcmp(name, "--data-dir") == 0) {
      options->dataDir = value;
    } else if (std::strcmp(name, "--ca-out") == 0) {
      options->caOutPath = value;
    } else if (std::strcmp(name, "--installer") == 0) {
      options->installerPath = value;
    } else {
      *error = std::string("unknown option ") + name;
    }
    if (!error->empty()) return false;
  }
  options->ports = ports.empty() ? kLocalPresetPorts : ports;
  return true;
}

}  // namespace vendor_sim
