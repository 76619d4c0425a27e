#include "platform/env.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "platform/paths.h"
#include "platform/product_identity.h"

namespace platform {

Env::Env(EnvParts parts) : parts_(std::move(parts)) {}

Env::~Env() = default;

EnvParts Env::SystemParts() {
  EnvParts parts;
  parts.clock = std::make_unique<SystemClock>();
  std::string product = LinkedProductIdentity().packageName;
  parts.files = std::make_unique<FileSystem>(
      FileSystem::SystemKnownFolders(product.empty() ? kProgramFolderName : product));
  parts.registry = std::make_unique<RegistryStore>(RegistryStore::SystemRootFolder());
  parts.os = std::make_unique<SystemOsInfo>();
  parts.resources = std::make_unique<Resources>(Resources::LinkedTable());
  parts.display = std::make_unique<HeadlessDisplay>();
  parts.processes = std::make_unique<SystemProcesses>();
  parts.network = std::make_unique<SystemNetworkProbe>();
  parts.hardwareIds = std::make_unique<SystemHardwareIds>();
  parts.services = std::make_unique<SystemServiceControl>();
  return parts;
}

Env& Env::Default() {
  // Never destroyed: background threads may still use it while the process exits.
  static Env* env = [] {
    // Code-page conversions follow the user's codeset as the ANSI code page would;
    // number formatting stays "C" (LC_NUMERIC untouched).
    std::setlocale(LC_CTYPE, "");
    // A bare "C" locale would make every non-ASCII path and log text unrepresentable.
    if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0) {
      std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    return new Env(SystemParts());
  }();
  return *env;
}

void Env::SetDisplay(std::unique_ptr<Display> display) { parts_.display = std::move(display); }

}  // namespace platform
